// A customer plug-in for the tests: maps every system user to the test servers' account
// (OMBRIX_DB_USER / OMBRIX_DB_PASSWORD), or to "DB_" + user and password + "_db".
#include <cstdlib>
#include <string>

extern "C" __attribute__((visibility("default"))) void GetUsuario(char **Usuario, char *Senha, char **UsuarioBanco,
                                                                  char **SenhaBanco)
{
    static std::string usuario, senha;
    const char *u = std::getenv("OMBRIX_PLUGIN_DB_USER");
    const char *s = std::getenv("OMBRIX_PLUGIN_DB_PASSWORD");
    usuario = u ? std::string(u) : std::string("DB_") + *Usuario;
    senha = s ? std::string(s) : std::string(Senha) + "_db";
    *UsuarioBanco = usuario.data();
    *SenhaBanco = senha.data();
}
