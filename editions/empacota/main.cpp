// ombrix_empacota: writes a viewer package from a saved analysis run on the database.
#include "editions/workstation/empacota.h"

int main(int argc, char *argv[]) { return ExecutaEmpacotamento(argc, argv); }
