/*
 * Opens and checks a database login. Autentica checks the typed fields and takes the database
 * credentials from the customer plug-in when one is usable, or else from the entry. It then opens
 * the named connection, probes the dictionary, picks the password scheme by whether OX_USU has a
 * SENHA column, reads and checks the user's row, reads the dictionary version and runs the
 * caller's hooks. Each refusal goes through recusa, which keeps the message, type and title the
 * login window shows. Autentica also sets the session's dialect, user and scheme, which Reconecta,
 * SetUsuarioTmpUID and PreparaSessaoTrabalho read afterwards.
 */
#include "core/qvusessao.h"

#include "core/qvucache_sql.h"
#include "core/qvuconfig.h"
#include "core/qvuesperabanco.h"
#include "core/qvufnger_cripto.h"
#include "core/qvufnger_geral.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "platform/machine.h"
#include "platform/paths.h"
#include "platform/transactionguard.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

#include <optional>

#include <sys/stat.h>

namespace {
const QString CRLF = QStringLiteral("\r\n");

// Every byte up to the longer length is compared, whatever the first difference, so the loop's
// length does not depend on where the texts differ. A length mismatch sets dif before the loop
// starts, so "ab" against "ab" plus a NUL still fails.
bool iguaisTempoConstante(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8(), y = b.toUtf8();
    unsigned char dif = x.size() == y.size() ? 0 : 1;
    const qsizetype n = qMax(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char cx = i < x.size() ? static_cast<unsigned char>(x[i]) : 0;
        const unsigned char cy = i < y.size() ? static_cast<unsigned char>(y[i]) : 0;
        dif |= cx ^ cy;
    }
    return dif == 0;
}

// Flags of the user table may be stored as "T"/"S"/"1" texts or as numbers.
bool valorLogico(const QVariant &v)
{
    if (v.isNull())
        return false;
    const QString t = v.toString().trimmed().toUpper();
    if (t.isEmpty())
        return false;
    bool ok = false;
    // A numeric text counts by its value: "0" and "0.0" are false, "1" and "-1" are true. Any
    // other text is true only as T, S, TRUE or Y after upper-casing, so "t" is true and "N" is
    // false.
    const double d = t.toDouble(&ok);
    if (ok)
        return d != 0;
    return t == QLatin1String("T") || t == QLatin1String("S") || t == QLatin1String("TRUE") || t == QLatin1String("Y");
}

QString texto(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

QString chaveODBC(const QString &v)
{
    QString t = v;
    // A closing brace is doubled inside the braces, so a value holding ";" or "}" stays one ODBC
    // attribute: "a}b" becomes "{a}}b}".
    t.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + t + QLatin1Char('}');
}
} // namespace

// Reads "host[:port][/database]" or "host:database". "srv:5432/db" gives host srv, port 5432 and
// database db. "srv:db" gives host srv and database db. A text with neither "/" nor ":" is a bare
// database name with no host.
TEnderecoBanco InterpretaEndereco(const QString &Endereco)
{
    TEnderecoBanco r;
    const QString e = Endereco.trimmed();
    QString servidor;
    const qsizetype barra = e.indexOf(QLatin1Char('/'));
    if (barra >= 0) {
        servidor = e.left(barra);
        r.Banco = e.mid(barra + 1);
    } else if (e.contains(QLatin1Char(':'))) {
        servidor = e;
    } else {
        r.Banco = e;
        return r;
    }
    const qsizetype dp = servidor.indexOf(QLatin1Char(':'));
    if (dp < 0) {
        r.Host = servidor;
        return r;
    }
    r.Host = servidor.left(dp);
    const QString resto = servidor.mid(dp + 1);
    bool ok = false;
    const int porta = resto.toInt(&ok);
    // A number outside 1 to 65535 is not taken as a port. Without a "/" the text after ":" becomes
    // the database; with a "/" it is dropped, so "srv:0/db" keeps only the host and the database.
    if (ok && porta > 0 && porta < 65536)
        r.Porta = porta;
    else if (barra < 0)
        r.Banco = resto; // "host:database"
    return r;
}

QString DigestoMD5(const QString &Texto)
{
    // The user administration writes the digest of the password's Windows-1252 bytes; a
    // text outside that code page is digested as UTF-8.
    QByteArray bytes;
    bytes.reserve(Texto.size());
    // The first character with no code in that page, or with code 0, switches the whole text to
    // UTF-8, so a text is never digested half in each encoding.
    for (const QChar c : Texto) {
        const int codigo = ombrix::texto::codigoAnsi(c);
        if (codigo <= 0) {
            bytes = Texto.toUtf8();
            break;
        }
        bytes.append(static_cast<char>(codigo));
    }
    // The answer is 32 upper-case hex digits, and the stored CSENHA is compared with it exactly,
    // case included.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}

bool EhRecusaDeLogin(const QString &MensagemErro)
{
    // The lower-cased message is searched for known refusal texts of the drivers, in English and
    // Portuguese. Any other failure counts as a general connection error.
    const QString m = MensagemErro.toLower();
    static const char *const textos[] = {"invalid username/password", "senha/nome do usuário inválido",
                                         "password authentication", "access denied", "login failed",
                                         "user name and password are not defined"};
    for (const char *t : textos)
        if (m.contains(QString::fromUtf8(t)))
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Customer plug-in

TPluginCliente::TPluginCliente() = default;
TPluginCliente::~TPluginCliente() { Libera(); }

TPluginCliente::Estado TPluginCliente::Carrega(const QString &Pasta)
{
    // A new load first drops any library that is already loaded, so one instance holds at most one
    // library.
    Libera();
    QString pasta = Pasta.isEmpty() ? ombrix::paths::programDir() : Pasta;
    if (!pasta.endsWith(QLatin1Char('/')))
        pasta += QLatin1Char('/');
    m_arquivo = pasta + NomeArquivo();
    struct stat st {};
    // A file that stat cannot read counts as absent, not as an error.
    if (stat(QFile::encodeName(m_arquivo).constData(), &st) != 0)
        return m_estado = Estado::Ausente;
    // Foreign code that receives every password: only from a file that nobody else may
    // change.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 || (st.st_uid != 0 && st.st_uid != geteuid())) {
        GravaLog(QStringLiteral("InicieQuorvia - ") + NomeArquivo() +
                     QStringLiteral(" recusada: o arquivo pode ser alterado por outros usuarios"),
                 true, true);
        return m_estado = Estado::Recusado;
    }
    m_lib = std::make_unique<QLibrary>(m_arquivo);
    if (!m_lib->load()) {
        GravaLog(QStringLiteral("InicieQuorvia - Erro ao carregar ") + NomeArquivo() + QStringLiteral(": ") +
                     m_lib->errorString(),
                 true, true);
        m_lib.reset();
        return m_estado = Estado::Ausente;
    }
    // A library without GetUsuario leaves the state SemFuncao with m_funcao null.
    m_funcao = reinterpret_cast<TGetUsuario>(m_lib->resolve("GetUsuario"));
    return m_estado = m_funcao ? Estado::Pronto : Estado::SemFuncao;
}

void TPluginCliente::Libera()
{
    m_funcao = nullptr;
    if (m_lib) {
        m_lib->unload();
        m_lib.reset();
    }
    // Libera always leaves the state Ausente, also when nothing was loaded.
    m_estado = Estado::Ausente;
}

bool TPluginCliente::ObtemUsuario(const QString &UsuarioSistema, const QString &SenhaSistema,
                                  QString *UsuarioBanco, QString *SenhaBanco) const
{
    if (!Utilizavel())
        return false;
    QByteArray usu = UsuarioSistema.toUpper().toUtf8();
    QByteArray senha = SenhaSistema.toUtf8();
    char *pUsu = usu.data();
    char *pDbUsu = nullptr;
    char *pDbSenha = nullptr;
    m_funcao(&pUsu, senha.data(), &pDbUsu, &pDbSenha);
    // Both texts are copied at once.
    const QString u = pDbUsu ? QString::fromUtf8(pDbUsu) : QString();
    const QString s = pDbSenha ? QString::fromUtf8(pDbSenha) : QString();
    // The local copy of the password is zeroed once the call has returned.
    senha.fill('\0');
    if (UsuarioBanco)
        *UsuarioBanco = u;
    if (SenhaBanco)
        *SenhaBanco = s;
    // The answer is true whenever the plug-in was usable, even when it left both texts null; in
    // that case they come back empty.
    return true;
}

// ---------------------------------------------------------------------------
// Session

TSessaoBanco::TSessaoBanco(const QString &NomeConexao) : m_nomeConexao(NomeConexao) {}

TSessaoBanco::~TSessaoBanco()
{
    // The connection is closed before its name leaves Qt's connection registry, so a destroyed
    // session leaves no name behind for a new one to clash with.
    Desconecta();
    if (QSqlDatabase::contains(m_nomeConexao))
        QSqlDatabase::removeDatabase(m_nomeConexao);
}

// With open false the handle is returned without trying to open a closed connection.
QSqlDatabase TSessaoBanco::Conexao() const { return QSqlDatabase::database(m_nomeConexao, false); }

bool TSessaoBanco::Conectado() const
{
    return QSqlDatabase::contains(m_nomeConexao) && Conexao().isOpen();
}

void TSessaoBanco::Desconecta()
{
    if (QSqlDatabase::contains(m_nomeConexao)) {
        QSqlDatabase db = Conexao();
        db.close();
    }
}

bool TSessaoBanco::Reconecta(QString *Erro)
{
    // Without a registered connection there is nothing to reopen, and the text says so.
    if (!QSqlDatabase::contains(m_nomeConexao)) {
        if (Erro)
            *Erro = QStringLiteral("Não há sessão aberta.");
        return false;
    }
    QSqlDatabase db = Conexao();
    db.close();
    QSqlError e;
    if (!AbraConexaoVigiada(db, m_dialeto, &e)) {
        if (Erro)
            *Erro = e.text().trimmed();
        return false;
    }
    TEsperaBanco espera(db);
    // The new connection is watched by a wait limit. The user is registered in TMP_UID again only
    // under the digest scheme and only once a user has logged in.
    if (m_digesto && !m_usuarioLogado.isEmpty())
        SetUsuarioTmpUID(m_usuarioLogado.toUpper());
    return true;
}

// Stores what the login window shows and hands r back, so each refusal is a single return
// statement.
TResultadoLogin TSessaoBanco::recusa(TResultadoLogin r, const QString &msg, TTipoMensagem tipo, const QString &titulo)
{
    m_mensagem = msg;
    m_tipoMensagem = tipo;
    m_tituloMensagem = titulo;
    return r;
}

bool AbreConexaoBanco(const QString &NomeConexao, TCodigoDialeto dialeto, const TEnderecoBanco &end,
                      const QString &Usuario, const QString &Senha, QSqlError *Erro, const QString &Opcoes)
{
    // A connection already registered under the name is closed and dropped, so the new settings
    // replace it instead of sitting beside it.
    if (QSqlDatabase::contains(NomeConexao)) {
        QSqlDatabase::database(NomeConexao, false).close();
        QSqlDatabase::removeDatabase(NomeConexao);
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(DriverQtDialeto(dialeto), NomeConexao);
    db.setUserName(Usuario);
    db.setPassword(Senha);
    // "ENABLE BCD=FALSE": numbers come as doubles.
    db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    // SQL Server goes through ODBC with a connection string in which every value is braced by
    // chaveODBC, and the port and database are added only when given. For example, host srv, port
    // 1433 and database db give "DRIVER={...};SERVER={srv};PORT=1433;DATABASE={db}".
    if (dialeto == TCodigoDialeto::SQLServer) {
        QString cs = QStringLiteral("DRIVER=") + chaveODBC(QString::fromUtf8(DialetoSQL(dialeto).DriverOdbc)) +
                     QStringLiteral(";SERVER=") + chaveODBC(end.Host);
        if (end.Porta > 0)
            cs += QStringLiteral(";PORT=") + QString::number(end.Porta);
        if (!end.Banco.isEmpty())
            cs += QStringLiteral(";DATABASE=") + chaveODBC(end.Banco);
        db.setDatabaseName(cs);
    } else {
        db.setHostName(end.Host);
        if (end.Porta > 0)
            db.setPort(end.Porta);
        db.setDatabaseName(end.Banco);
    }
    // The options are joined with ";": the InterBase character set, then the wait limit's option
    // when OpcoesLimiteConexao gives one, then the caller's Opcoes last.
    QStringList opcoes;
    if (dialeto == TCodigoDialeto::InterBase)
        opcoes << QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"); // "SQL DIALECT=3" is the driver's own
    // The opening has a limit of its own (a host that takes the connection and never answers).
    if (const QString limite = OpcoesLimiteConexao(db.driverName(), LimiteEsperaBanco()); !limite.isEmpty())
        opcoes << limite;
    if (!Opcoes.isEmpty())
        opcoes << Opcoes;
    if (!opcoes.isEmpty())
        db.setConnectOptions(opcoes.join(QLatin1Char(';')));
    return AbraConexaoVigiada(db, dialeto, Erro);
}

bool TSessaoBanco::abreConexao(TCodigoDialeto dialeto, const TEnderecoBanco &end, QString *erro)
{
    // Any open connection is closed first, and AbreConexaoBanco then replaces its registration.
    Desconecta();
    QSqlError e;
    if (AbreConexaoBanco(m_nomeConexao, dialeto, end, m_usuarioBanco, m_senhaBanco, &e))
        return true;
    if (erro)
        *erro = e.text();
    return false;
}

bool TSessaoBanco::confereSenha(const QSqlRecord &linha, const TEntradaLogin &e) const
{
    if (m_digesto) {
        // There are two schemes. Under the digest scheme CSENHA holds DigestoMD5 of the typed
        // password. Otherwise SENHA holds Criptograr of it in upper case, so the older scheme
        // ignores letter case. QUALDONO comes from the query's QualDono() call; in the owner case
        // the typed system password must equal the typed database password.
        const QString dono = texto(linha.value(QStringLiteral("QUALDONO"))).trimmed().toUpper();
        const QString usuario = e.UsuarioSistema.toUpper();
        // The schema owner logs in with the database password only when the connection
        // really is the owner's.
        if (!dono.isEmpty() && usuario == dono && m_usuarioBanco.toUpper() == dono)
            return iguaisTempoConstante(e.SenhaBanco, e.SenhaSistema);
        const QString guardado = texto(linha.value(QStringLiteral("CSENHA"))).trimmed();
        return iguaisTempoConstante(guardado, DigestoMD5(e.SenhaSistema));
    }
    const QString guardado = texto(linha.value(QStringLiteral("SENHA"))).trimmed();
    return iguaisTempoConstante(guardado, Criptograr(e.SenhaSistema.toUpper()));
}

TResultadoLogin TSessaoBanco::Autentica(const TEntradaLogin &e)
{
    // Each call starts from a clean message and the Erro type, so nothing from a previous attempt
    // is shown.
    m_mensagem.clear();
    m_tituloMensagem.clear();
    m_tipoMensagem = TTipoMensagem::Erro;
    m_mostrarCamposBanco = false;
    GravaLog(QStringLiteral("TrataSenha - Inicio"));
    // The hook runs first on every attempt, before any field is checked.
    if (Ganchos.EsqueceSenhaEmail)
        Ganchos.EsqueceSenhaEmail();

    // Fields
    const bool temBanco = !e.UsuarioBanco.isEmpty() && !e.SenhaBanco.isEmpty();
    const bool temSistema = !e.UsuarioSistema.isEmpty() && !e.SenhaSistema.isEmpty();
    // Both pairs are needed. With only the database pair filled the answer is FaltaSistema with no
    // text. Otherwise the answer is FaltaBanco, which asks to show the database fields and gives
    // its text only when they were hidden.
    if (!(temBanco && temSistema)) {
        if (temBanco)
            return recusa(TResultadoLogin::FaltaSistema, {}, TTipoMensagem::Erro);
        m_mostrarCamposBanco = true;
        return recusa(TResultadoLogin::FaltaBanco,
                      e.CamposBancoVisiveis ? QString() : QStringLiteral("Informe o usuário e a senha do banco de dados!"),
                      TTipoMensagem::Informacao);
    }

    // Credentials
    const bool mysql = e.Tipo == QLatin1String("MySQL");
    // A usable plug-in supplies the database user and password from the system login, and the
    // typed database fields are then not used.
    if (m_plugin && m_plugin->Utilizavel()) {
        m_plugin->ObtemUsuario(e.UsuarioSistema, e.SenhaSistema, &m_usuarioBanco, &m_senhaBanco);
        GravaLog(QStringLiteral("TrataSenha - **** Obtendo usuario de conexao da DLL QVCustom.dll ****"));
    } else {
        // Outside MySQL the database user goes to upper case; MySQL keeps the typed case.
        m_usuarioBanco = mysql ? e.UsuarioBanco : e.UsuarioBanco.toUpper();
        m_senhaBanco = e.SenhaBanco;
    }
    m_endereco = e.Endereco;

    const TCodigoDialeto dialeto = DialetoDoTipoBanco(e.Tipo);
    // The type is checked and the driver found before any connection is tried.
    if (dialeto == TCodigoDialeto::Outro)
        return recusa(TResultadoLogin::TipoDesconhecido,
                      QStringLiteral("Tipo de banco de dados desconhecido: \"%1\".").arg(e.Tipo), TTipoMensagem::Erro);
    QString erroDriver;
    if (!DriverDisponivel(dialeto, &erroDriver))
        return recusa(TResultadoLogin::DriverAusente, erroDriver, TTipoMensagem::Erro);
    m_dialeto = dialeto;
    // The context takes the dialect and the date format before connecting. The schema prefix also
    // names every dictionary table below.
    m_contexto->DefineConexao(dialeto, m_usaFormatoData, m_formatoData);
    m_contexto->Schema = m_prefixo;
    m_computador = ::NomeComputador(ArquivoConfiguracao()); // the computer's, not this session's (still empty)
    m_flagServidor = EhServidor() ? QStringLiteral("T") : QStringLiteral("F");
    m_usuarioLogado = mysql ? e.UsuarioSistema : e.UsuarioSistema.toUpper();

    // Every wait of the login on the server has a limit (the program's configuration).
    LeLimiteEsperaBanco(ArquivoConfiguracao());
    QString erro;
    if (!abreConexao(dialeto, InterpretaEndereco(e.Endereco), &erro)) {
        m_mostrarCamposBanco = true;
        // A refusal of the credentials is a warning with a fixed text. Any other failure shows the
        // driver's text, with the address as the title.
        if (EhRecusaDeLogin(erro))
            return recusa(TResultadoLogin::ConexaoRecusada,
                          QStringLiteral("Dados de conexão incorretos. Verifique o usuário e senha do banco de dados."),
                          TTipoMensagem::Aviso);
        return recusa(TResultadoLogin::ErroConexao, QStringLiteral("Não foi possível conectar o banco de dados:") + CRLF + erro,
                      TTipoMensagem::Erro, e.Endereco);
    }
    // The connection settings are saved only when the database fields were shown, and a failed
    // save shows them again.
    if (e.CamposBancoVisiveis && Ganchos.GravaConexao && !Ganchos.GravaConexao())
        m_mostrarCamposBanco = true;
    if (Ganchos.Conectado)
        Ganchos.Conectado();

    // The watch is held in an optional, so it can be dropped while the cache hook runs under its
    // longer limit and then set up again.
    QSqlDatabase db = Conexao();
    // The login's statements are watched: a limit, and the end signal (see
    // core/qvuesperabanco.h). One cut short fails as a database that cannot be reached.
    std::optional<TEsperaBanco> espera(std::in_place, db);
    auto semResposta = [&](const TEsperaBanco &Espera) {
        Desconecta();
        return recusa(TResultadoLogin::ErroConexao,
                      QStringLiteral("Não foi possível conectar o banco de dados:") + CRLF + Espera.Motivo(),
                      TTipoMensagem::Erro, e.Endereco);
    };
    // When the watch cut a statement short, the refusal gives the watcher's reason and
    // disconnects. Otherwise it gives the server's error and leaves the connection open.
    auto falhaSql = [&](const QSqlQuery &q) {
        if (espera && espera->Interrompida())
            return semResposta(*espera);
        return recusa(TResultadoLogin::Erro, q.lastError().text(), TTipoMensagem::Erro);
    };

    // Dictionary probe
    {
        // WHERE 1 = 0 returns no rows but still gives the columns; a dictionary without APELID is
        // refused as older.
        const QString sql = QStringLiteral("SELECT * FROM ") + m_prefixo + QStringLiteral("OX_ARQ WHERE 1 = 0");
        GravaLog(sql, false);
        QSqlQuery q(db);
        if (!q.exec(sql))
            return falhaSql(q);
        if (q.record().indexOf(QStringLiteral("APELID")) < 0)
            return recusa(TResultadoLogin::VersaoAntiga,
                          QStringLiteral("Base de Dados, está numa versão mais antiga do que a suportada por essa versão!\r\n"
                                         "Utilize a versão 3.2a nessa Base de Dados ou migre a Base de Dados!"),
                          TTipoMensagem::Erro, QStringLiteral("Erro"));
    }
    GravaLog(QStringLiteral("TrataSenha - Usuario ") + m_usuarioBanco +
             QStringLiteral(" conectado com sucesso ao banco de dados!"));

    // Password scheme
    {
        const QString sql = QStringLiteral("SELECT * ") + CRLF + QStringLiteral("  FROM ") + m_prefixo +
                            QStringLiteral("OX_USU") + CRLF + QStringLiteral(" WHERE APEUSU = 'TESTE CAMPO SENHA'");
        GravaLog(sql, false);
        QSqlQuery q(db);
        if (!q.exec(sql))
            return falhaSql(q);
        // No SENHA column in OX_USU means the digest scheme, which reads CSENHA and the owner and
        // registers the user in TMP_UID further on.
        m_digesto = q.record().indexOf(QStringLiteral("SENHA")) < 0;
        GravaLog(m_digesto ? QStringLiteral("Nao encotrada coluna SENHA na tabela de usuarios. Ativando controles com "
                                            "recursos exclusivos da OMBRIX...")
                           : QStringLiteral("Encontrada coluna SENHA na tabela de usuarios. Escondendo alguns controles "
                                            "do ombrix bi nao usados..."));
    }

    // The user's row; the name is a bound parameter, the log shows it as a literal.
    m_usaQVB = m_ediQVB = m_ageQVB = false;
    // The user's fields are reset, so a failed attempt keeps nothing of an earlier user.
    m_pastaFormatos.clear();
    m_filUsu.clear();
    m_codUsu.clear();
    QSqlRecord linha;
    bool achou = false;
    int nUsuarios = 0;
    {
        const QString inicio = QStringLiteral("SELECT USAQVB,EDIQVB,PATQVB,AGEQVB,FILUSU,CODUSU") +
                               (m_digesto ? QStringLiteral(",CSENHA,QualDono() AS QUALDONO") : QStringLiteral(",SENHA")) +
                               CRLF + QStringLiteral("  FROM ") + m_prefixo + QStringLiteral("OX_USU") + CRLF +
                               QStringLiteral(" WHERE APEUSU = ");
        // LiteralTextoSQL only shapes the logged text; the query itself binds the name.
        GravaLog(inicio + LiteralTextoSQL(e.UsuarioSistema.toUpper()), false);
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.prepare(inicio + QStringLiteral(":APEUSU")))
            return falhaSql(q);
        q.bindValue(QStringLiteral(":APEUSU"), e.UsuarioSistema.toUpper());
        if (!q.exec())
            return falhaSql(q);
        int n = 0;
        // Every row is counted, but only the first one is kept.
        while (q.next()) {
            if (n == 0)
                linha = q.record();
            ++n;
        }
        achou = n > 0;
        nUsuarios = n;
        GravaLog(QStringLiteral("TrataSenha - Quantidade de registros retornados: ") + QString::number(n));
    }
    // An unknown user passes the password check here. With no row m_usaQVB stays false, so the
    // login ends in SemPermissao.
    const bool confere = !achou || confereSenha(linha, e);
    // Two users under one nickname: taking either would shut the other out, depending on
    // the order the server gives them in.
    if (nUsuarios > 1) {
        Desconecta();
        return recusa(TResultadoLogin::Erro,
                      QStringLiteral("Há mais de um usuário com o apelido %1. Peça ao administrador que corrija o cadastro "
                                     "de usuários.")
                          .arg(e.UsuarioSistema.toUpper()),
                      TTipoMensagem::Erro);
    }
    if (achou) {
        m_usaQVB = valorLogico(linha.value(QStringLiteral("USAQVB")));
        m_ediQVB = valorLogico(linha.value(QStringLiteral("EDIQVB")));
        m_ageQVB = valorLogico(linha.value(QStringLiteral("AGEQVB")));
        m_filUsu = texto(linha.value(QStringLiteral("FILUSU"))).trimmed();
        m_codUsu = texto(linha.value(QStringLiteral("CODUSU"))).trimmed();
        const QString pasta = texto(linha.value(QStringLiteral("PATQVB"))).trimmed();
        // A folder that is not an absolute local path (a Windows drive path, a relative
        // one) is ignored rather than created below the working folder.
        if (!pasta.isEmpty() && !QDir::isAbsolutePath(ombrix::paths::fromStoredPath(pasta))) {
            GravaLog(QStringLiteral("TrataSenha - Diretorio do usuario ignorado (nao e um caminho local): ") + pasta);
        } else if (!pasta.isEmpty()) {
            GravaLog(QStringLiteral("TrataSenha - Certificando existencia diretorio: ") + pasta);
            m_pastaFormatos = ombrix::paths::fromStoredPath(pasta);
            GravaLog(QStringLiteral("TrataSenha - Diretorio preparado!"));
        }
    }
    // The password is judged after the flags were read, so a wrong password clears the flags
    // again.
    if (!confere) {
        m_usaQVB = m_ediQVB = m_ageQVB = false;
        Desconecta();
        return recusa(TResultadoLogin::SenhaIncorreta, QStringLiteral("Senha incorreta para este usuário!"), TTipoMensagem::Erro);
    }
    // A user whose USAQVB flag is false is disconnected and refused.
    if (!m_usaQVB) {
        Desconecta();
        return recusa(TResultadoLogin::SemPermissao, QStringLiteral("Usuário não tem permissão para usar o OMBRIX BI!"), TTipoMensagem::Erro);
    }
    // Only under the digest scheme is the user registered in the session's TMP_UID table.
    if (m_digesto)
        SetUsuarioTmpUID(e.UsuarioSistema.toUpper());

    // Dictionary version and cache: the cache reads the server's version itself and hands
    // it back (DefineDadosVersao); without a cache the session reads it.
    if (Ganchos.AtualizaCache) {
        // A rebuild of the cache copies whole tables of the dictionary: ten times the limit.
        espera.reset();
        TEsperaBanco esperaCache(db, TEsperaBanco::Tipo::Comando, 10 * LimiteEsperaBanco());
        const bool ok = Ganchos.AtualizaCache();
        // A cut wait takes precedence over the hook's own answer.
        if (esperaCache.Interrompida())
            return semResposta(esperaCache);
        if (!ok) {
            Desconecta();
            return recusa(TResultadoLogin::FalhaCache, {}, TTipoMensagem::Erro);
        }
        // The normal watch resumes for the steps that remain.
        espera.emplace(db);
    } else {
        GravaLog(QStringLiteral("TrataSenha - Verificando versao metadados"));
        // Without a cache hook the version query runs here, and a cut wait reports the watcher's
        // reason.
        if (!LeVersaoServidor()) {
            if (espera->Interrompida())
                return semResposta(*espera);
            Desconecta();
            return recusa(TResultadoLogin::FalhaCache,
                          QStringLiteral("Não foi possível conectar o banco de dados:") + CRLF + m_erroVersao, TTipoMensagem::Erro,
                          e.Endereco);
        }
    }
    if (Ganchos.PreparaTabelaColunas)
        Ganchos.PreparaTabelaColunas();
    if (Ganchos.DefineDiretorioFormatos) {
        // The formats folder is handed on with a trailing "/", so an empty folder becomes "/".
        QString p = m_pastaFormatos;
        if (!p.endsWith(QLatin1Char('/')))
            p += QLatin1Char('/');
        Ganchos.DefineDiretorioFormatos(p);
    }
    if (Ganchos.LePreferencias)
        Ganchos.LePreferencias();
    // The printer list is published to OX_IMP only on the server machine.
    if (EhServidor())
        PublicaImpressoras(ombrix::machine().printerNames());
    if (Ganchos.ReiniciaContadoresRelatorio)
        Ganchos.ReiniciaContadoresRelatorio();
    return TResultadoLogin::Ok;
}

QString TSessaoBanco::TabelaTmpUID(TCodigoDialeto Dialeto)
{
    // SQL Server keeps session tables under a "#" name.
    return Dialeto == TCodigoDialeto::SQLServer ? QStringLiteral("#TMP_UID") : QStringLiteral("TMP_UID");
}

QStringList TSessaoBanco::ComandosTmpUID(TCodigoDialeto Dialeto)
{
    // {existence check (empty: create unconditionally), create statement}
    // The classic text for the other dialects is Oracle's (USER_TABLES, VARCHAR2). MariaDB
    // takes PostgreSQL's session table; Firebird keeps one global temporary table whose
    // rows belong to the connection (looked up in RDB$RELATIONS); SQL Server gets a "#"
    // table, which lives as long as the session.
    switch (Dialeto) {
    case TCodigoDialeto::PostgreSQL:
    case TCodigoDialeto::MySQL:
        return {QString(), QStringLiteral("CREATE TEMPORARY TABLE IF NOT EXISTS TMP_UID (CODUID NUMERIC, APEUSU "
                                          "VARCHAR(10), ASSINS VARCHAR(1) DEFAULT 'T' )")};
    case TCodigoDialeto::InterBase:
        return {QStringLiteral("SELECT COUNT(*) AS C FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'TMP_UID'"),
                QStringLiteral("CREATE GLOBAL TEMPORARY TABLE TMP_UID (CODUID NUMERIC(18,0), APEUSU VARCHAR(10), "
                               "ASSINS VARCHAR(1) DEFAULT 'T') ON COMMIT PRESERVE ROWS")};
    case TCodigoDialeto::SQLServer:
        return {QStringLiteral("SELECT CASE WHEN OBJECT_ID('tempdb..#TMP_UID') IS NULL THEN 0 ELSE 1 END AS C"),
                QStringLiteral("CREATE TABLE #TMP_UID (CODUID NUMERIC, APEUSU VARCHAR(10), ASSINS VARCHAR(1) DEFAULT 'T')")};
    default:
        return {QStringLiteral("SELECT COUNT(*) AS C FROM USER_TABLES WHERE TABLE_NAME = 'TMP_UID'"),
                QStringLiteral("CREATE GLOBAL TEMPORARY TABLE TMP_UID (CODUID Number, APEUSU VARCHAR2(10), ASSINS "
                               "VARCHAR2(1) DEFAULT 'T') ON COMMIT PRESERVE ROWS")};
    }
}

bool TSessaoBanco::RegistraUsuarioTmpUID(QSqlDatabase &Conexao, TCodigoDialeto Dialeto, const QString &Usuario,
                                         QString *Erro)
{
    const QStringList cmds = ComandosTmpUID(Dialeto);
    QSqlQuery q(Conexao);
    auto erro = [&]() {
        if (Erro)
            *Erro = q.lastError().text();
        return false;
    };
    // The table is created when there is no check, when the check returns no row, or when it
    // returns a count of zero or less.
    bool cria = true;
    if (!cmds[0].isEmpty()) {
        if (!q.exec(cmds[0]))
            return erro();
        cria = !q.next() || q.value(0).toInt() <= 0;
    }
    if (cria && !q.exec(cmds[1]))
        return erro();
    // Only APEUSU is filled; CODUID stays null and ASSINS takes its default 'T'.
    if (!q.prepare(QStringLiteral("INSERT INTO ") + TabelaTmpUID(Dialeto) + QStringLiteral(" (APEUSU) VALUES (:APEUSU)")))
        return erro();
    // The name is upper-cased again, so callers may pass it in any case.
    q.bindValue(QStringLiteral(":APEUSU"), Usuario.toUpper());
    if (!q.exec())
        return erro();
    return true;
}

void TSessaoBanco::SetUsuarioTmpUID(const QString &Usuario)
{
    QSqlDatabase db = Conexao();
    QString m;
    // A failure is only logged, and the caller carries on without the registration.
    if (!RegistraUsuarioTmpUID(db, m_dialeto, Usuario, &m)) {
        GravaLog(QStringLiteral("TrataSenha - Erro ao registrar usuário na tabela temporária (TMP_UID): ") + m);
        return;
    }
    GravaLog(QStringLiteral("TrataSenha - Usuário registrado na tabela temporária (TMP_UID): ") + Usuario.toUpper());
}

std::function<bool(QSqlDatabase &, QString *)> TSessaoBanco::PreparaSessaoTrabalho() const
{
    // The lambda copies the user and the dialect, so later changes to the session do not reach it.
    // Each work connection gets the user registered when there is one, and the lambda always
    // answers true, logging any failure.
    return [usuario = m_usuarioLogado, dialeto = m_dialeto](QSqlDatabase &Conexao, QString *) {
        QString erro;
        if (!usuario.isEmpty() && !RegistraUsuarioTmpUID(Conexao, dialeto, usuario, &erro))
            GravaLog(QStringLiteral("FimGroups - Erro ao registrar usuário na tabela temporária (TMP_UID): ") + erro);
        return true;
    };
}

void TSessaoBanco::PublicaImpressoras(const QStringList &Impressoras)
{
    QSqlDatabase db = Conexao();
    // All printers are replaced in one transaction: the old rows are deleted, then one row is
    // inserted per printer with CODTAB 0, 1, 2 in list order. The first failure stops the loop,
    // and no commit is made.
    ombrix::TransactionGuard transacao(db);
    // When no transaction could be opened, the table is left as it is.
    if (!transacao.aberta())
        return;
    QSqlQuery q(db);
    bool ok = q.exec(QStringLiteral("DELETE  FROM ") + m_prefixo + QStringLiteral("OX_IMP"));
    for (int i = 0; ok && i < Impressoras.size(); ++i) {
        ok = q.prepare(QStringLiteral("INSERT INTO ") + m_prefixo + QStringLiteral("OX_IMP (CODTAB,PATH) ") +
                       QStringLiteral("            VALUES (:CODTAB,                    :PATH)"));
        if (ok) {
            q.bindValue(QStringLiteral(":CODTAB"), i);
            q.bindValue(QStringLiteral(":PATH"), Impressoras.at(i));
            ok = q.exec();
        }
    }
    if (ok)
        transacao.commit();
}

void TSessaoBanco::DefineDadosVersao(const QString &Versao, const QString &Empresa, const QVariant &DataCarga,
                                     const QString &Logo)
{
    m_versaoServidor = Versao;
    m_nomeEmpresa = Empresa;
    m_datCar = DataCarga;
    // The logo path goes through fromStoredPath, as it does in LeVersaoServidor.
    m_logo = ombrix::paths::fromStoredPath(Logo);
}

bool TSessaoBanco::LeVersaoServidor()
{
    m_erroVersao.clear();
    const QString sql = SQLVersaoServidor(m_prefixo, m_digesto);
    GravaLog(sql, false);
    QSqlQuery q(Conexao());
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        m_erroVersao = q.lastError().text();
        return false;
    }
    // No row still counts as success and leaves the earlier version data as it was.
    if (q.next()) {
        // Only trailing blanks are cut from the version, while the company name and the logo are
        // trimmed on both sides.
        static const QRegularExpression fimBrancos(QStringLiteral("\\s+$"));
        m_versaoServidor = texto(q.value(0)).remove(fimBrancos);
        m_nomeEmpresa = texto(q.value(1)).trimmed();
        m_datCar = q.value(2);
        m_logo = ombrix::paths::fromStoredPath(texto(q.value(3)).trimmed());
    }
    return true;
}
