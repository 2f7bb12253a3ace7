/*
 * Turns the login dialog's fields into an open named connection for the administration tools, and
 * keeps what the tools read afterwards. The free functions map a source name to its list index,
 * label, dialect and database user, and read or write the tool's ini values.
 * TSessaoFerramenta::Entra chains them: it checks the fields, lets the optional plug-in swap the
 * credentials, opens the connection, then reads OX_USU, OX_IDF and OX_ARQ in that order. Once the
 * connection is open, each refusal closes it and stores a message and a title. SetValores must
 * come before Entra, since Entra reads the schema prefix and the version switch.
 */
#include "tools/qvusenha.h"

#include "core/qvufnger_log.h"
#include "core/qvusessao.h"
#include "platform/inifile.h"
#include "platform/paths.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
const QString CRLF = QStringLiteral("\r\n");
const QString GERAL = QStringLiteral("GERAL");

// Reads a flag column that may hold a number or a letter. A numeric text is true when not zero ("
// 1 " true, "0" false). Otherwise T, TRUE, S or Y in any case is true and anything else, such as
// "N", is false. Null is false.
bool comoBooleano(const QVariant &v)
{
    if (v.isNull())
        return false;
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    if (ok)
        return n != 0;
    const QString t = v.toString().trimmed().toUpper();
    return t == QLatin1String("T") || t == QLatin1String("TRUE") || t == QLatin1String("S") || t == QLatin1String("Y");
}
} // namespace

QStringList FontesDados()
{
    return {QStringLiteral("Oracle"), QStringLiteral("SQL Server"), QStringLiteral("InterBase"),
            QStringLiteral("PostgreSQL"), QStringLiteral("MySQL")};
}

// An empty name gives index 1, "SQL Server" in FontesDados' order. Any other name gives its
// position, e.g. "MySQL" gives 4, or -1 from indexOf when it is absent.
int IndiceFonteDados(const QString &Nome)
{
    if (Nome.isEmpty())
        return 1;
    return int(FontesDados().indexOf(Nome));
}

QString RotuloEndereco(const QString &Fonte)
{
    if (Fonte == QLatin1String("Oracle"))
        return QStringLiteral("Servidor:");
    if (Fonte == QLatin1String("MySQL"))
        return QStringLiteral("Servidor:Database:");
    return QStringLiteral("Servidor/Database:");
}

TCodigoDialeto DialetoDaFonte(const QString &Fonte)
{
    // The same five names as the workstation's kinds.
    return DialetoDoTipoBanco(Fonte);
}

// Only the first "/" is replaced: "host/base/x" becomes "host:base/x". A text without one comes
// back unchanged.
QString EnderecoRemoto(const QString &Servidor)
{
    QString r = Servidor;
    const qsizetype i = r.indexOf(QLatin1Char('/'));
    if (i >= 0)
        r[i] = QLatin1Char(':');
    return r;
}

QString UsuarioBancoDe(const QString &Fonte, const QString &Usuario)
{
    return Fonte == QLatin1String("MySQL") ? Usuario : Usuario.toUpper();
}

bool EhUsuarioSenhaInvalida(const QSqlError &Erro)
{
    const QString m = Erro.text().toUpper();
    static const char *const frases[] = {"INVALID USERNAME/PASSWORD", "PASSWORD AUTHENTICATION", "ACCESS DENIED",
                                         "LOGIN FAILED", "USER NAME AND PASSWORD ARE NOT DEFINED"};
    for (const char *f : frases)
        if (m.contains(QLatin1String(f)))
            return true;
    // Servers that answer in another language still give their code.
    static const char *const codigos[] = {"28P01", "28000", "1045", "335544472"};
    // The native code is compared whole after trimming, so "1045" matches but "10450" does not.
    const QString c = Erro.nativeErrorCode().trimmed();
    for (const char *k : codigos)
        if (c == QLatin1String(k))
            return true;
    return false;
}

QString ArquivoIniFerramenta(const QString &Nome)
{
    // The ini beside the program is used only when that file exists. Otherwise the per-user path
    // is returned whether or not a file is there.
    const QString junto = ombrix::paths::programDir() + Nome;
    if (QFileInfo::exists(junto))
        return junto;
    return ombrix::paths::configDir() + Nome;
}

TConfigFerramenta LeConfigFerramenta(const QString &ArquivoIni, bool LeSchema)
{
    ombrix::IniFile ini(ArquivoIni);
    TConfigFerramenta c;
    c.FonteDados = ini.ReadString(GERAL, QStringLiteral("BANCO_DADOS"), QStringLiteral("Oracle"));
    c.Usuario = ini.ReadString(GERAL, QStringLiteral("USERNAME"));
    c.Servidor = ini.ReadString(GERAL, QStringLiteral("SERVIDOR"));
    if (LeSchema) {
        c.Schema = ini.ReadString(GERAL, QStringLiteral("SCHEMA"));
        // The prefix is glued straight before table names, so a schema "DBO" becomes "DBO." and an
        // empty one stays empty, giving bare names.
        if (!c.Schema.isEmpty())
            c.Schema += QLatin1Char('.');
    }
    return c;
}

bool GravaConfigFerramenta(const QString &ArquivoIni, const QString &Fonte, const QString &Usuario,
                           const QString &Servidor, QString *Erro)
{
    // The ini's folder goes through makePrivatePath before the file is opened. The result is
    // UpdateFile's, with its text in *Erro.
    ombrix::paths::makePrivatePath(QFileInfo(ArquivoIni).absolutePath());
    ombrix::IniFile ini(ArquivoIni);
    ini.WriteString(GERAL, QStringLiteral("BANCO_DADOS"), Fonte);
    ini.WriteString(GERAL, QStringLiteral("USERNAME"), Usuario);
    ini.WriteString(GERAL, QStringLiteral("SERVIDOR"), Servidor);
    return ini.UpdateFile(Erro);
}

// ---------------------------------------------------------------------------

TSessaoFerramenta::TSessaoFerramenta(const QString &NomeConexao) : m_nome(NomeConexao) {}

// The connection is closed first, and its name is released only if it was registered, so
// destroying a session that never connected removes nothing.
TSessaoFerramenta::~TSessaoFerramenta()
{
    Desconecta();
    if (QSqlDatabase::contains(m_nome))
        QSqlDatabase::removeDatabase(m_nome);
}

void TSessaoFerramenta::SetValores(const QString &Schema, bool ChecaVersao, const TPluginCliente *Plugin)
{
    m_schema = Schema;
    m_checaVersao = ChecaVersao;
    m_plugin = Plugin;
}

QSqlDatabase TSessaoFerramenta::Conexao() const { return QSqlDatabase::database(m_nome, false); }

bool TSessaoFerramenta::Conectado() const { return QSqlDatabase::contains(m_nome) && Conexao().isOpen(); }

void TSessaoFerramenta::Desconecta()
{
    if (QSqlDatabase::contains(m_nome))
        Conexao().close();
}

// Stores the refusal's texts and hands back its code, so each check can refuse in a single return.
TResultadoSenha TSessaoFerramenta::recusa(TResultadoSenha r, const QString &msg, const QString &titulo)
{
    m_mensagem = msg;
    m_titulo = titulo;
    return r;
}

TResultadoSenha TSessaoFerramenta::Entra(const TEntradaSenha &e)
{
    const QString aviso = QStringLiteral("Aviso");
    m_mensagem.clear();
    m_titulo.clear();
    // Blank fields are refused in dialog order (source, server, user) before any connection is
    // touched. The first blank one decides the result.
    if (e.Fonte.trimmed().isEmpty())
        return recusa(TResultadoSenha::FaltaFonte, QStringLiteral("Informe Fonte de Dados!"), aviso);
    if (e.Servidor.trimmed().isEmpty())
        return recusa(TResultadoSenha::FaltaServidor, QStringLiteral("Informe o nome do Servidor!"), aviso);
    if (e.Usuario.trimmed().isEmpty())
        return recusa(TResultadoSenha::FaltaUsuario, QStringLiteral("Informe o Usuario!"), aviso);

    // Credentials: the plug-in's, or the typed ones.
    QString senhaBanco = e.Senha;
    // The database user defaults to the typed one, upper-cased except on MySQL. A usable plug-in
    // gets the upper-cased typed user and the typed password, and may overwrite both.
    m_usuarioBanco = UsuarioBancoDe(e.Fonte, e.Usuario);
    if (m_plugin && m_plugin->Utilizavel())
        m_plugin->ObtemUsuario(e.Usuario.toUpper(), e.Senha, &m_usuarioBanco, &senhaBanco);

    Desconecta();
    const TCodigoDialeto novo = DialetoDaFonte(e.Fonte);
    m_dialeto = novo;

    // Each database failure is logged and split in two: an error that EhUsuarioSenhaInvalida
    // recognises becomes SenhaInvalida, and anything else becomes FonteInvalida.
    const auto falha = [&](const QSqlError &erro) {
        GravaLog(QStringLiteral("Login - ") + erro.text());
        if (EhUsuarioSenhaInvalida(erro))
            return recusa(TResultadoSenha::SenhaInvalida, QStringLiteral("Usuário ou senha inválida. Conexão cancelada!"),
                          QStringLiteral("Atenção"));
        return recusa(TResultadoSenha::FonteInvalida,
                      QStringLiteral("Fonte de dados ou servidor inválido. Conexão cancelada!"), QStringLiteral("Atenção"));
    };

    QString erroDriver;
    // An unknown source or an unavailable driver goes through falha with the driver's text,
    // without any connect being tried.
    if (novo == TCodigoDialeto::Outro || !DriverDisponivel(novo, &erroDriver))
        return falha(QSqlError(erroDriver));
    // The address as the dialog shows it ("host:port/base"); the remote text with the
    // first "/" made ":" is what the original client library took, and is only logged.
    GravaLog(QStringLiteral("Login - ") + EnderecoRemoto(e.Servidor.trimmed()));
    QSqlError erro;
    // MySQL counts the rows a change found (not only those it changed), so that the
    // editor can tell a row that another user removed from one that was already equal.
    const QString opcoes = novo == TCodigoDialeto::MySQL ? QStringLiteral("CLIENT_FOUND_ROWS") : QString();
    if (!AbreConexaoBanco(m_nome, novo, InterpretaEndereco(e.Servidor.trimmed()), m_usuarioBanco, senhaBanco, &erro,
                          opcoes))
        return falha(erro);
    QSqlDatabase db = Conexao();

    // The user's row: the metadata right and the password generation.
    m_usaQvc = false;
    {
        // The nickname is bound rather than pasted into the SQL. A prepare or exec error closes
        // the connection before falha classifies it.
        QSqlQuery q(db);
        const QString sql = QStringLiteral("SELECT *") + CRLF + QStringLiteral("  FROM ") + m_schema +
                            QStringLiteral("OX_USU") + CRLF + QStringLiteral(" WHERE APEUSU = ?");
        GravaLog(sql, false);
        if (!q.prepare(sql)) {
            const QSqlError er = q.lastError();
            Desconecta();
            return falha(er);
        }
        q.addBindValue(m_usuarioBanco);
        if (!q.exec()) {
            const QSqlError er = q.lastError();
            Desconecta();
            return falha(er);
        }
        // No row for this user leaves m_usaQvc false, so an unknown user ends as SemPermissao
        // below.
        if (q.next()) {
            m_usaQvc = comoBooleano(q.value(QStringLiteral("USAQVC")));
            // The row is read with SELECT *, so the absence of a SENHA column alone marks the
            // newer generation.
            m_geracaoNova = q.record().indexOf(QStringLiteral("SENHA")) < 0;
        }
    }
    if (!m_usaQvc) {
        Desconecta();
        return recusa(TResultadoSenha::SemPermissao,
                      QStringLiteral("Usuário não tem permissão para alterar o MetaDados!"), aviso);
    }

    // Only the newer generation is version-checked, and only when SetValores asked for it.
    if (m_checaVersao && m_geracaoNova) {
        QSqlQuery q(db);
        const QString sql = QStringLiteral("SELECT *") + CRLF + QStringLiteral("  FROM ") + m_schema + QStringLiteral("OX_IDF");
        GravaLog(sql, false);
        int versao = 0;
        if (!q.exec(sql)) {
            const QSqlError er = q.lastError();
            Desconecta();
            return falha(er);
        }
        if (q.next())
            versao = q.value(QStringLiteral("VERBAS")).toInt();
        // A missing OX_IDF row leaves versao at 0. A version of 239 is refused and 240 passes,
        // matching the minimum the message names.
        if (versao <= 239) {
            Desconecta();
            return recusa(TResultadoSenha::VersaoLGPD,
                          QStringLiteral("Versão da base [") + QString::number(versao) +
                              QStringLiteral("] não compatível com as novas regras da LGPD.") + CRLF + CRLF +
                              QStringLiteral("Favor solicite um executável antigo do Mendrel ou migre a base de dados "
                                             "para a versão mínima [240]!"),
                          aviso);
        }
    }

    {
        QSqlQuery q(db);
        // This query only probes whether OX_ARQ has a GERAL column, and its rows are ignored. Any
        // failure is taken as an older base instead of going through falha.
        const QString sql = QStringLiteral("SELECT DISTINCT GERAL FROM ") + m_schema + QStringLiteral("OX_ARQ");
        GravaLog(sql, false);
        if (!q.exec(sql)) {
            Desconecta();
            return recusa(TResultadoSenha::VersaoAntiga,
                          QStringLiteral("Base de Dados, está numa versão mais antiga do que a suportada por essa versão!") +
                              CRLF + QStringLiteral("Utilize a versão 3.2a nessa Base de Dados ou migre a Base de Dados!"),
                          aviso);
        }
    }
    return TResultadoSenha::Ok;
}

QString SufixoBloqueioLinhas(TCodigoDialeto Dialeto)
{
    // SQL Server, Firebird and any other dialect get an empty suffix.
    switch (Dialeto) {
    case TCodigoDialeto::Oracle:
    case TCodigoDialeto::PostgreSQL:
    case TCodigoDialeto::MySQL:
        return QStringLiteral(" FOR UPDATE");
    default:
        return {};
    }
}
