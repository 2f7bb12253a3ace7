// ombrix_consulta: builds a query with the wizard's logic and runs it, printing the
// statement and the rows (see query/qvuconsultacli.h for the options).
#include "core/qvufnger_tipos.h"
#include "editions/consulta/consulta.h"
#include "platform/traducaoqt.h"
#include "query/qvuconsultacli.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    ombrix::installQtTranslations();
    DefineEdicao(TEdicao::OmbrixBI);
    QTextStream saida(stdout);
    QTextStream erros(stderr);
    QStringList argumentos = QCoreApplication::arguments();
    argumentos.removeFirst();
    return ExecutaConsultaCli(argumentos, saida, erros, [] { return QTextStream(stdin).readLine(); });
}
