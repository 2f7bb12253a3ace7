#pragma once
// The login and database session of the workstation, without widgets: the login page's
// fields go in, an open connection with the system user's rights (or the reason of the
// refusal) comes out. The main form shows the messages and moves the focus.
//
// Address of the login page, read for Qt's drivers:
//   host[:port]/database     the usual form for every kind;
//   host[:port]              no database (PostgreSQL then uses the user's database);
//   host:database            also accepted when the text after ":" is not a port number
//                            (the form the address label shows for MySQL);
//   database                 without host and "/" (an Oracle TNS alias; a Firebird alias
//                            or local path).
// For Firebird ("InterBase") the database is a path or an alias on the server: in
// "127.0.0.1:3050//srv/dados/ombrix.fdb" the database is "/srv/dados/ombrix.fdb".
// SQL Server goes through ODBC with FreeTDS; Oracle needs Qt's QOCI driver, which a
// machine may lack: the login then says so.
#include <QDate>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include "core/qvucontexto.h"
#include "core/qvufnger_dialeto.h"
#include <functional>
#include <memory>

class QLibrary;

struct TEnderecoBanco {
    QString Host;
    int Porta = -1;
    QString Banco;
};
TEnderecoBanco InterpretaEndereco(const QString &Endereco);

// Opens a connection of the dialect's driver under NomeConexao (an earlier one of that name
// is closed and replaced) to the address, through the session family's one opening
// (AbraConexaoVigiada, core/qvuesperabanco.h). False, with the driver's error in Erro, when
// the server refuses. Opcoes: further connect options of the driver ("name=value"
// separated by ";").
bool AbreConexaoBanco(const QString &NomeConexao, TCodigoDialeto Dialeto, const TEnderecoBanco &Endereco,
                      const QString &Usuario, const QString &Senha, QSqlError *Erro = nullptr,
                      const QString &Opcoes = {});

// The MD5 digest of the text's Windows-1252 bytes (the user table's peer format), as 32
// upper-case hexadecimal digits.
QString DigestoMD5(const QString &Texto);
// True when a connection error says that the server refused the user or password.
bool EhRecusaDeLogin(const QString &MensagemErro);

// The optional customer plug-in "libQVCustom.so", loaded from the program's folder by
// absolute path. Its export, with the C calling convention:
//   void GetUsuario(char **Usuario, char *Senha, char **UsuarioBanco, char **SenhaBanco);
// Usuario points to a variable that points to the upper-cased system user, Senha to the
// system password as typed; the plug-in stores in *UsuarioBanco and *SenhaBanco (null on
// entry) pointers to the database user and password, which stay valid until its next
// call; a pointer left null reads as an empty text. All texts are zero-terminated UTF-8.
extern "C" {
typedef void (*TGetUsuario)(char **Usuario, char *Senha, char **UsuarioBanco, char **SenhaBanco);
}

class TPluginCliente
{
public:
    enum class Estado { Ausente, SemFuncao, Pronto, Recusado };
    TPluginCliente();
    ~TPluginCliente();
    // Loads "<Pasta>/libQVCustom.so" (Pasta defaults to the program's folder). A file that
    // others may write is refused.
    Estado Carrega(const QString &Pasta = {});
    void Libera();
    Estado EstadoAtual() const { return m_estado; }
    bool Utilizavel() const { return m_estado == Estado::Pronto; }
    QString Arquivo() const { return m_arquivo; }
    // Calls GetUsuario; false when the plug-in is not usable.
    bool ObtemUsuario(const QString &UsuarioSistema, const QString &SenhaSistema, QString *UsuarioBanco,
                      QString *SenhaBanco) const;
    static QString NomeArquivo() { return QStringLiteral("libQVCustom.so"); }

private:
    std::unique_ptr<QLibrary> m_lib;
    TGetUsuario m_funcao = nullptr;
    Estado m_estado = Estado::Ausente;
    QString m_arquivo;
};

// What the login page holds when it is confirmed.
struct TEntradaLogin {
    QString UsuarioSistema;
    QString SenhaSistema;
    QString Tipo;
    QString Endereco;
    QString UsuarioBanco;
    QString SenhaBanco;
    bool CamposBancoVisiveis = true;
};

enum class TResultadoLogin {
    Ok,
    FaltaBanco,          // database user or password missing: show the database fields
    FaltaSistema,        // system user or password missing: silent refusal
    TipoDesconhecido,    // a kind outside the five names
    DriverAusente,       // the kind's Qt driver is not installed
    ConexaoRecusada,     // the server refused the database user or password
    ErroConexao,         // another connection error
    VersaoAntiga,        // dictionary without OX_ARQ.APELID
    Erro,                // a statement failed (message = its error)
    SenhaIncorreta,
    SemPermissao,
    FalhaCache,          // the cache step failed (it showed its own message)
};

// Points where later parts of the workstation join the login. Each defaults to success.
struct TGanchosLogin {
    std::function<void()> EsqueceSenhaEmail;
    // Saves the connection-key file; false when that failed (the login goes on).
    std::function<bool()> GravaConexao;
    // The connection is open; the dictionary probe and the user's checks come next.
    std::function<void()> Conectado;
    // Brings the metadata cache up to date; false when it failed (it showed its message).
    std::function<bool()> AtualizaCache;
    std::function<void()> PreparaTabelaColunas;
    std::function<void(const QString &Pasta)> DefineDiretorioFormatos;
    std::function<void()> LePreferencias;
    std::function<void()> ReiniciaContadoresRelatorio;
};

class TSessaoBanco
{
public:
    explicit TSessaoBanco(const QString &NomeConexao = QStringLiteral("ombrix_principal"));
    ~TSessaoBanco();
    TSessaoBanco(const TSessaoBanco &) = delete;
    TSessaoBanco &operator=(const TSessaoBanco &) = delete;

    // Settings
    void DefinePrefixo(const QString &Prefixo) { m_prefixo = Prefixo; }
    QString Prefixo() const { return m_prefixo; }
    void DefinePlugin(const TPluginCliente *Plugin) { m_plugin = Plugin; }
    // The date settings that the session context's date format comes from
    // ("USA_FORMATO_DATA", "FORMATO_DATA").
    void DefineFormatoData(bool Usa, const QString &Formato)
    {
        m_usaFormatoData = Usa;
        m_formatoData = Formato;
    }
    // The context that the login fills (dialect, schema, date format); the session's own
    // one until a program gives its own (the main form gives its Contexto()).
    void DefineContexto(TContextoSessao &Contexto) { m_contexto = &Contexto; }
    TContextoSessao &Contexto() { return *m_contexto; }
    const TContextoSessao &Contexto() const { return *m_contexto; }
    TGanchosLogin Ganchos;

    // The login steps from the credentials on (the main form checks nothing itself).
    TResultadoLogin Autentica(const TEntradaLogin &Entrada);
    // The message of the last refusal (empty when none is to be shown), its kind for
    // MostraMensagem and its title (empty: the program's message title).
    QString Mensagem() const { return m_mensagem; }
    TTipoMensagem TipoMensagem() const { return m_tipoMensagem; }
    QString TituloMensagem() const { return m_tituloMensagem; }
    // The key file could not be saved, or the connection failed otherwise: show the
    // database fields.
    bool MostrarCamposBanco() const { return m_mostrarCamposBanco; }

    QSqlDatabase Conexao() const;
    QString NomeConexao() const { return m_nomeConexao; }
    bool Conectado() const;
    void Desconecta();
    // Opens the logged session's connection again (after the server restarted), under the
    // same name, so that every copy of it goes on working; the session statements and the
    // session table are set up anew. False with the driver's message in *Erro.
    bool Reconecta(QString *Erro = nullptr);

    // Registers the user in the session table TMP_UID (errors only logged).
    void SetUsuarioTmpUID(const QString &Usuario);
    // The same on any connection of the dialect (the query worker's own, for instance):
    // creates the session table when needed and inserts the user in upper case. False with
    // the server's message on failure.
    static bool RegistraUsuarioTmpUID(QSqlDatabase &Conexao, TCodigoDialeto Dialeto, const QString &Usuario,
                                      QString *Erro);
    // How a query worker's own connection of this session is prepared: the logged user in
    // the session table, as on the login's connection (a failure is only logged).
    std::function<bool(QSqlDatabase &Conexao, QString *Erro)> PreparaSessaoTrabalho() const;
    // Replaces the server's printer list OX_IMP (errors roll back silently).
    void PublicaImpressoras(const QStringList &Impressoras);
    // Reads the server's dictionary version, company name, load date and logo path.
    // Throws nothing: false and ErroVersao() on failure.
    bool LeVersaoServidor();
    QString ErroVersao() const { return m_erroVersao; }

    // The statements of the session table per dialect (shown and tested as text).
    static QStringList ComandosTmpUID(TCodigoDialeto Dialeto);
    static QString TabelaTmpUID(TCodigoDialeto Dialeto);

    // Session values read by other parts of the workstation.
    TCodigoDialeto Dialeto() const { return m_dialeto; }
    QString UsuarioLogado() const { return m_usuarioLogado; }
    QString UsuarioBancoSessao() const { return m_usuarioBanco; }
    // The credentials of a loaded connection-key file, before any login.
    void DefineCredenciais(const QString &Usuario, const QString &Senha)
    {
        m_usuarioBanco = Usuario;
        m_senhaBanco = Senha;
    }
    QString SenhaBancoSessao() const { return m_senhaBanco; }
    QString Endereco() const { return m_endereco; }
    QString NomeComputador() const { return m_computador; }
    QString FlagServidor() const { return m_flagServidor; }
    bool EsquemaDigesto() const { return m_digesto; }  // OX_USU without SENHA
    bool PodeUsar() const { return m_usaQVB; }
    bool PodeEditar() const { return m_ediQVB; }
    // The user's rights as a login sets them (for forms driven without a server).
    void DefinePermissoes(bool Editar, bool Agendar)
    {
        m_ediQVB = Editar;
        m_ageQVB = Agendar;
    }
    bool PodeAgendar() const { return m_ageQVB; }
    QString PastaFormatos() const { return m_pastaFormatos; }
    QString FILUSU() const { return m_filUsu; }
    QString CODUSU() const { return m_codUsu; }
    QString NomeEmpresa() const { return m_nomeEmpresa; }
    QString LogoEmpresa() const { return m_logo; }
    QString VersaoServidor() const { return m_versaoServidor; }
    QVariant DataCargaServidor() const { return m_datCar; }
    // The dictionary version, company name, load date and logo path that the metadata
    // cache read from the server.
    void DefineDadosVersao(const QString &Versao, const QString &Empresa, const QVariant &DataCarga,
                           const QString &Logo);

private:
    TResultadoLogin recusa(TResultadoLogin r, const QString &msg, TTipoMensagem tipo, const QString &titulo = {});
    bool abreConexao(TCodigoDialeto dialeto, const TEnderecoBanco &end, QString *erro);
    bool confereSenha(const QSqlRecord &linha, const TEntradaLogin &e) const;

    QString m_nomeConexao;
    QString m_prefixo;
    const TPluginCliente *m_plugin = nullptr;
    QString m_mensagem, m_tituloMensagem, m_erroVersao;
    TTipoMensagem m_tipoMensagem = TTipoMensagem::Erro;
    bool m_mostrarCamposBanco = false;

    TCodigoDialeto m_dialeto = TCodigoDialeto::Oracle;
    TContextoSessao m_contextoProprio;
    TContextoSessao *m_contexto = &m_contextoProprio;
    bool m_usaFormatoData = false;
    QString m_formatoData;
    QString m_usuarioLogado, m_usuarioBanco, m_senhaBanco, m_endereco, m_computador, m_flagServidor;
    bool m_digesto = false, m_usaQVB = false, m_ediQVB = false, m_ageQVB = false;
    QString m_pastaFormatos, m_filUsu, m_codUsu, m_nomeEmpresa, m_logo, m_versaoServidor;
    QVariant m_datCar;
};
