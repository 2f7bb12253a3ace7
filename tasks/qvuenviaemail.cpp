/*
 * Queues e-mails for a mail sender by writing one OX_MAI row per mail and one OX_ANX row per
 * stored attachment. The body comes from corpoEmail, which picks between the error cause, the link
 * list, the cube notice and the plain attachment text. AssuntoEmail trims the subject to its
 * column, and CorpoEmail repeats an over-long subject at the top of the body. insereEmail checks
 * the recipients, reads the number and branch with the dialect's statement, and inserts the mail
 * row and then its attachment rows. EnfileiraEmail runs it in its own transaction under a watched
 * wait, InsereEmailNaTransacao runs it inside the caller's transaction, and EnvieEmail wraps
 * EnfileiraEmail and turns its failure into a logged, reported false.
 */
#include "tasks/qvuenviaemail.h"

#include "core/qvuesperabanco.h"
#include "core/qvufnger_log.h"
#include "formats/ucompact.h"
#include "platform/erro.h"
#include "platform/machine.h"
#include "platform/transactionguard.h"
#include "tasks/qvuproximaexecucao.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <optional>

using ombrix::Erro;
using ombrix::TipoErro;

namespace {
// Raises a Banco error with the driver's text, or a fixed message when that text is blank. It
// never returns, so a call can end any error path.
[[noreturn]] void falha(const QSqlError &e)
{
    const QString t = e.text().trimmed();
    throw Erro(t.isEmpty() ? QStringLiteral("Erro ao gravar o e-mail.") : t, TipoErro::Banco);
}

// Logs the statement as literal text, then runs it on the same connection, so the attachment
// inserts join whatever transaction is open there.
void executa(QSqlDatabase &Conexao, const TContextoSessao &Contexto, const TComandoSQL &c)
{
    GravaLog(TextoComandoLiteral(c, Contexto), false, true);
    QSqlQuery q(Conexao);
    ExecutaComandoSQL(q, c);
}

// Backslashes become slashes first, so a Windows path yields its file name on any platform:
// "C:\out\a b.pdf" gives "a b.pdf".
QString nomeArquivo(const QString &Caminho)
{
    QString c = Caminho;
    c.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QFileInfo(c).fileName();
}
} // namespace

QString CorpoEmailAnexos()
{
    return QStringLiteral("Segue(m) em anexo o(s) arquivo(s) gerado(s) via Agendador de Tarefas.");
}

QString CorpoEmailErro(const QString &Causa)
{
    // Escaping comes before the "<BR>" tags are inserted, so the tags survive. CRLF is replaced
    // before a lone LF, so each CRLF gives a single "<BR>".
    QString c = Causa.trimmed().toHtmlEscaped();
    c.replace(QStringLiteral("\r\n"), QStringLiteral("<BR>"));
    c.replace(QLatin1Char('\n'), QStringLiteral("<BR>"));
    return QStringLiteral("A tarefa agendada não foi concluída.<BR>Erro: ") + c;
}

QString CorpoEmailCuboSemAnexos()
{
    return QStringLiteral("Não foi possível incluir os anexos ou links no e-mail, pois não existem dimensões "
                          "posicionadas no Cubo.");
}

QString CorpoEmailLinks(const QStringList &Caminhos)
{
    QString t = QStringLiteral("Segue link do(s) arquivo(s) gerado(s) via Agendador de Tarefas: <BR>");
    for (const QString &c : Caminhos) {
        QString href = c;
        // Only the href gets its blanks encoded, while the visible text keeps the path as written:
        // "C:/a b.pdf" becomes href "C:/a%20b.pdf".
        href.replace(QLatin1Char(' '), QStringLiteral("%20"));
        t += QStringLiteral("<BR> <a href = ") + href + QLatin1Char('>') + c + QStringLiteral("</a>");
    }
    return t;
}

QString AssuntoEmail(const QString &Assunto)
{
    // Counts characters, stepping two UTF-16 units over a valid surrogate pair and one unit
    // otherwise. With 253 plain characters followed by an emoji, the loop ends at n=254 with
    // i=255, so the emoji is kept whole.
    qsizetype i = 0;
    for (int n = 0; n < TamanhoAssuntoEmail && i < Assunto.size(); ++n)
        i += Assunto.at(i).isHighSurrogate() && i + 1 < Assunto.size() && Assunto.at(i + 1).isLowSurrogate() ? 2 : 1;
    return Assunto.left(i);
}

namespace {
QString corpoEmail(const TEmailTarefa &Email);
} // namespace

QString CorpoEmail(const TEmailTarefa &Email)
{
    const QString corpo = corpoEmail(Email);
    // Equal lengths mean AssuntoEmail cut nothing, so the body stays without the subject header.
    if (AssuntoEmail(Email.Assunto).size() == Email.Assunto.size())
        return corpo;
    return QStringLiteral("Assunto: ") + Email.Assunto.toHtmlEscaped() + QStringLiteral("<BR><BR>") + corpo;
}

namespace {
QString corpoEmail(const TEmailTarefa &Email)
{
    if (!Email.Erro.isEmpty())
        return CorpoEmailErro(Email.Erro);
    if (Email.ModoLink()) {
        QStringList caminhos = Email.Anexos.value_or(QStringList());
        // A link mail with no listed paths names the path that follows the 8-character "::LINK::"
        // prefix.
        if (caminhos.isEmpty())
            caminhos << Email.Link.mid(8);
        return CorpoEmailLinks(caminhos);
    }
    const bool vazia = !Email.Anexos || Email.Anexos->isEmpty();
    // This branch is reached only when there is no error cause and the mail is not in link mode.
    // The subject is matched case-insensitively, and the logs record which of the two empty cases
    // applied.
    if (vazia && Email.Assunto.toUpper().contains(QLatin1String("DECISOR"))) {
        GravaLog(QStringLiteral("UpperCase(pAssunto) = ") + Email.Assunto.toUpper());
        GravaLog(Email.Anexos ? QStringLiteral("Assigned(pListaArquivos) = True")
                              : QStringLiteral("Assigned(pListaArquivos) = False"));
        if (Email.Anexos)
            GravaLog(QStringLiteral("pListaArquivos.Count = ") + QString::number(Email.Anexos->size()));
        return CorpoEmailCuboSemAnexos();
    }
    return CorpoEmailAnexos();
}
} // namespace

QString ComandoSequenciaEmail(const TContextoSessao &Contexto)
{
    const QString &s = Contexto.Schema;
    // Each statement returns the number and OX_IDF's CODLOJ in one row. Oracle, InterBase and
    // PostgreSQL draw from the SQMAI sequence. SQL Server and MySQL take MAX(SEQUEN)+1, which
    // gives NULL on an empty table and becomes "1" in SequenciaEmail.
    switch (Contexto.codigo()) {
    case TCodigoDialeto::Oracle:
        return QStringLiteral("SELECT ") + s + QStringLiteral("SQMAI.NEXTVAL SEQUEN, CODLOJ CODFIL FROM ") + s +
               QStringLiteral("OX_IDF");
    case TCodigoDialeto::InterBase:
        return QStringLiteral("SELECT ") + s + QStringLiteral("GEN_ID(SQMAI, 1) SEQUEN, CODLOJ CODFIL FROM ") + s +
               QStringLiteral("OX_IDF");
    case TCodigoDialeto::PostgreSQL:
        return QStringLiteral("SELECT NEXTVAL('") + s + QStringLiteral("SQMAI') AS SEQUEN, CODLOJ AS CODFIL FROM ") +
               s + QStringLiteral("OX_IDF");
    case TCodigoDialeto::SQLServer:
    case TCodigoDialeto::MySQL:
        // The table's own casing and prefix: names are case-sensitive on MariaDB under Linux.
        return QStringLiteral("SELECT (SELECT MAX(SEQUEN)+1 FROM ") + s +
               QStringLiteral("OX_MAI) AS SEQUEN, CODLOJ AS CODFIL FROM ") + s + QStringLiteral("OX_IDF");
    default:
        return {};
    }
}

QString SequenciaEmail(const QVariant &Valor)
{
    QString t = Valor.isNull() ? QString() : Valor.toString().trimmed();
    bool ok = false;
    // A numeric value is truncated to an integer, so 42.0 gives "42", which is padded to "
    // 42". Non-numeric text is kept trimmed, and a longer text is not cut by rightJustified.
    const double n = t.toDouble(&ok);
    if (ok)
        t = QString::number(qint64(n));
    if (t.isEmpty())
        t = QStringLiteral("1");
    return t.rightJustified(10, QLatin1Char(' '));
}

TComandoSQL ComandoInsereEmail(const TContextoSessao &Contexto, const TEmailTarefa &Email, const QString &Filial,
                               const QString &Sequencia, const QDateTime &Agora)
{
    TComandoSQL c;
    // DATSOL is written as a literal of Agora. The other eight columns are bound in the order of
    // the column list, which Parametros follows: EXCLUI "T", MAI_TO, MAI_FR, ASSUNT, TEXTOS,
    // CODFIL, TIPMSG "H", SEQUEN.
    c.Texto = QStringLiteral("INSERT INTO ") + Contexto.Schema +
              QStringLiteral("OX_MAI (DATSOL, EXCLUI, MAI_TO, MAI_FR, ASSUNT, TEXTOS, CODFIL, TIPMSG, SEQUEN)\r\n"
                             "            VALUES(") +
              LiteralMomentoTarefa(Contexto, TMomentoTarefa::De(Agora)) + QStringLiteral(", ?, ?, ?, ?, ?, ?, ?, ?)");
    c.Parametros = {QStringLiteral("T"), Email.Destinatarios, Email.Remetente, AssuntoEmail(Email.Assunto), CorpoEmail(Email),
                    Filial,              QStringLiteral("H"),  Sequencia};
    return c;
}

QList<TComandoSQL> ComandosInsereAnexos(const TContextoSessao &Contexto, const TEmailTarefa &Email,
                                        const QString &Filial, const QString &Sequencia)
{
    QList<TComandoSQL> l;
    // No rows are written for an error mail (empty Arquivo), for link mode, or for an absent list.
    if (Email.Arquivo.isEmpty() || Email.ModoLink() || !Email.Anexos)
        return l;
    for (const QString &anexo : *Email.Anexos) {
        TComandoSQL c;
        c.Texto = QStringLiteral("INSERT INTO ") + Contexto.Schema +
                  QStringLiteral("OX_ANX (CODFIL,SEQMAI,NOMANX,ANEXO)\r\n     VALUES (?, ?, ?, ?)");
        // NOMANX takes the bare file name, and ANEXO takes the stored path as given.
        c.Parametros = {Filial, Sequencia, nomeArquivo(anexo), anexo};
        l << c;
    }
    return l;
}

bool ChaveDuplicada(const QSqlError &Erro)
{
    // MySQL/MariaDB ER_DUP_ENTRY; SQL Server: unique constraint, unique index.
    const QString c = Erro.nativeErrorCode();
    // The native code is compared as text, so a duplicate reported by any other driver does not
    // match and is never retried.
    return c == QLatin1String("1062") || c == QLatin1String("2627") || c == QLatin1String("2601");
}

bool EnderecoEmailValido(const QString &Endereco)
{
    const qsizetype arroba = Endereco.lastIndexOf(QLatin1Char('@'));
    // lastIndexOf leaves the domain free of "@". The rule asks for a local part of 1 to 64
    // characters, a non-empty domain and at most 254 characters in all.
    if (arroba <= 0 || arroba > 64 || arroba == Endereco.size() - 1 || Endereco.size() > 254)
        return false;
    const QStringView local = QStringView(Endereco).left(arroba), dominio = QStringView(Endereco).mid(arroba + 1);
    static const QString especiais = QStringLiteral("!#$%&'*+/=?^_`{|}~.-");
    for (const QChar c : local)
        if (!(c.isLetterOrNumber() || especiais.contains(c)))
            return false;
    // The local part may hold only letters, digits and the listed specials, with no dot at either
    // end and no double dot.
    if (local.startsWith(u'.') || local.endsWith(u'.') || local.contains(QLatin1String("..")))
        return false;
    // Each dot-separated label must have 1 to 63 characters drawn from letters, digits and
    // hyphens, with no hyphen at either end. An empty label, as in "a@b..c" or "a@b.", rejects the
    // address.
    for (const QStringView rotulo : dominio.split(u'.')) {
        if (rotulo.isEmpty() || rotulo.size() > 63 || rotulo.startsWith(u'-') || rotulo.endsWith(u'-'))
            return false;
        for (const QChar c : rotulo)
            if (!(c.isLetterOrNumber() || c == u'-'))
                return false;
    }
    return true;
}

QStringList EnderecosEmailInvalidos(const QString &Destinatarios)
{
    QStringList r;
    for (const QString &d : Destinatarios.split(QLatin1Char(';'))) {
        const QString e = d.trimmed();
        if (!e.isEmpty() && !EnderecoEmailValido(e))
            r << e;
    }
    return r;
}

QString TextoDestinatariosInvalidos(const QString &Destinatarios)
{
    const QStringList ruins = EnderecosEmailInvalidos(Destinatarios);
    if (ruins.isEmpty())
        return {};
    QStringList mostrados;
    for (const QString &r : ruins)
        mostrados << u'"' + TCompactFile::NomeVisivel(r) + u'"';
    return QStringLiteral("Endereço de e-mail inválido: %1.").arg(mostrados.join(QStringLiteral(", ")));
}

namespace {
void verificaDestinatarios(const TEmailTarefa &Email)
{
    if (const QString t = TextoDestinatariosInvalidos(Email.Destinatarios); !t.isEmpty())
        throw Erro(t, TipoErro::Dados);
}

// The number, the mail and its attachments on the connection as it stands. On its own
// (Propria), each attempt is a transaction that reads the number anew. Inside a transaction
// of the caller a number another program took first is followed by the next one: the
// refused insert leaves the transaction usable where numbers are the maximum plus one
// (MySQL/MariaDB, SQL Server), but its reads keep the snapshot of its first one, so the
// maximum read again would be the same.
QString insereEmail(QSqlDatabase &Conexao, const TContextoSessao &Contexto, const TEmailTarefa &Email, bool Propria)
{
    // The check runs before any read, so an invalid recipient raises a Dados error with nothing
    // stored.
    verificaDestinatarios(Email);
    const QString leitura = ComandoSequenciaEmail(Contexto);
    if (leitura.isEmpty())
        throw Erro(QStringLiteral("O tipo de banco de dados não tem fila de e-mails."), TipoErro::Banco);
    // Where the number is the table's maximum plus one, another program queuing at the same
    // moment can draw the same number: the unique key refuses the second insert, which then
    // reads the number again.
    const bool maximoMaisUm =
        Contexto.codigo() == TCodigoDialeto::MySQL || Contexto.codigo() == TCodigoDialeto::SQLServer;
    // Sequence dialects get a single attempt, because a refused insert there is not a number clash
    // that a new draw would resolve.
    const int tentativas = maximoMaisUm ? TentativasNumeroEmail : 1;
    QString sequencia, filial;
    for (int tentativa = 1;; ++tentativa) {
        if (!Propria && tentativa > 1) {
            // Inside the caller's transaction a re-read would repeat the same maximum, so the
            // number is stepped locally: "        42" gives "        43". filial keeps the value
            // from the first read.
            sequencia = SequenciaEmail(sequencia.trimmed().toLongLong() + 1);
        } else {
            QSqlQuery q(Conexao);
            if (!q.exec(leitura))
                falha(q.lastError());
            if (q.next()) {
                sequencia = SequenciaEmail(q.value(0));
                filial = q.value(1).toString().trimmed();
            } else {
                // When no row is read, the number is "1" and the branch stays empty.
                sequencia = SequenciaEmail(QVariant());
            }
        }
        std::optional<ombrix::TransactionGuard<QSqlDatabase>> transacao;
        if (Propria) {
            // The transaction is opened per attempt after the number is read, so a retry after a
            // refused insert starts a new one.
            transacao.emplace(Conexao);
            if (!transacao->aberta())
                falha(Conexao.lastError());
        }
        const TComandoSQL mail = ComandoInsereEmail(Contexto, Email, filial, sequencia, ombrix::agora());
        GravaLog(TextoComandoLiteral(mail, Contexto), false, true);
        {
            QSqlQuery q(Conexao);
            // Values are bound positionally in Parametros order. A failed prepare or a failed exec
            // both lead to the error path below.
            bool ok = q.prepare(mail.Texto);
            if (ok) {
                for (const QVariant &v : mail.Parametros)
                    q.addBindValue(v);
                ok = q.exec();
            }
            if (!ok) {
                // A duplicate is retried only while attempts remain. On MySQL the 20th duplicate
                // raises like any other error.
                if (tentativa < tentativas && ChaveDuplicada(q.lastError())) {
                    GravaLog(QStringLiteral("EnvieEmail - número ") + sequencia.trimmed() +
                             QStringLiteral(" já usado, lendo o seguinte"));
                    continue; // its own transaction rolls back
                }
                falha(q.lastError());
            }
        }
        // The attachment rows follow the mail row with the same number and branch. A failure there
        // raises before the commit.
        for (const TComandoSQL &c : ComandosInsereAnexos(Contexto, Email, filial, sequencia))
            executa(Conexao, Contexto, c);
        // Only the function's own transaction is committed here; inside the caller's transaction,
        // committing is left to the caller.
        if (transacao && !transacao->commit())
            falha(Conexao.lastError());
        return sequencia;
    }
}
} // namespace

QString EnfileiraEmail(QSqlDatabase &Conexao, const TContextoSessao &Contexto, const TEmailTarefa &Email)
{
    // A queue that someone else holds locked is waited for within the limit, and not past
    // the program's end; a cut wait's failure is told with its reason first.
    return ombrix::vigiado(Conexao, [&](const TEsperaBanco &) { return insereEmail(Conexao, Contexto, Email, true); });
}

QString InsereEmailNaTransacao(QSqlDatabase &Conexao, const TContextoSessao &Contexto, const TEmailTarefa &Email)
{
    GravaLog(QStringLiteral("EnvieEmail - Inicio"));
    // Errors propagate, so "Fim" is logged only when the insert succeeds.
    const QString s = insereEmail(Conexao, Contexto, Email, false);
    GravaLog(QStringLiteral("EnvieEmail - Fim"));
    return s;
}

bool EnvieEmail(QSqlDatabase &Conexao, const TContextoSessao &Contexto, const TEmailTarefa &Email, QString *Motivo)
{
    GravaLog(QStringLiteral("EnvieEmail - Inicio"));
    bool ok = true;
    try {
        EnfileiraEmail(Conexao, Contexto, Email);
    } catch (const Erro &e) {
        ok = false;
        const QString texto = e.mensagem();
        if (Motivo)
            *Motivo = texto;
        const QString m = QStringLiteral("Erro ao enviar Email: ") + texto;
        GravaLog(m, true, true);
        Contexto.Mensagem(TTipoMensagem::Erro, m);
    }
    GravaLog(QStringLiteral("EnvieEmail - Fim"));
    return ok;
}
