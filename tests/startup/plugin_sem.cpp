// A customer plug-in for the tests without GetUsuario.
extern "C" __attribute__((visibility("default"))) int OutraFuncao() { return 1; }
