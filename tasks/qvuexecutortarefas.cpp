#include "tasks/qvuexecutortarefas.h"

#include "core/qvuesperabanco.h"
#include "core/qvucache_sql.h"
#include "core/qvufnger_email.h"
#include "core/qvufnger_log.h"
#include "platform/erro.h"
#include "platform/machine.h"
#include "platform/leitura.h"
#include "platform/transactionguard.h"
#include "tasks/qvuconexaotarefas.h"
#include "tasks/qvugravalogconsulta.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cerrno>
#include <signal.h>
#include <utility>

using ombrix::Erro;
using ombrix::TipoErro;
using ombrix::vigiado;

namespace {
const int ImagemTarefa = 28;
const int ImagemFalha = 22;
// The subject's start of the mail of a run's warning (an error mail's is "Erro: ").
const QLatin1String PrefixoAviso("Aviso: ");

QString indisponivel(const QString &Oque) { return Oque + QStringLiteral(" não está disponível."); }

QString chave(const TDadosAgenda &T) { return T.CodFil + QLatin1Char('|') + T.Sequen.toString(); }

// An empty text that a driver binds as '' (a null QString is bound as NULL, which no
// condition "= ?" meets).
QString naoNulo(const QString &Texto) { return Texto.isNull() ? QString(QLatin1String("")) : Texto; }

bool caminhoSeguro(const QString &Caminho)
{
    QString c = Caminho;
    c.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return !c.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

// The cube report's link path of view Visao: its file name up to the first "." +
// " (Visão - <view>)." + the extension, in the link's folder.
QString linkDaVisao(const QString &Caminho, const QString &Visao, const QString &Extensao)
{
    QFileInfo f(Caminho);
    return QDir(f.path()).filePath(f.fileName().section(QLatin1Char('.'), 0, 0) + QStringLiteral(" (Visão - ") +
                                   NomeArquivoSaida(Visao) + QStringLiteral(").") + Extensao);
}

QString semArquivo(const QString &Arquivo, const QString &Pasta)
{
    return QStringLiteral("O nome do arquivo \"") + Arquivo + QStringLiteral("\" sairia da pasta \"") + Pasta +
           QStringLiteral("\": nada foi gravado.");
}

void copiaSobrescrevendo(const QString &Origem, const QString &Destino)
{
    if (!caminhoSeguro(Destino))
        throw Erro(QStringLiteral("Caminho inválido: ") + Destino);
    QDir().mkpath(QFileInfo(Destino).absolutePath());
    // The copy goes to the mail: read within an attachment's bound, written through the one
    // writer (the earlier copy stays when this one fails).
    if (QString motivo; !ombrix::CopieArquivo(Origem, Destino, MaximoBytesAnexo, &motivo))
        throw Erro(QStringLiteral("Não foi possível copiar o arquivo ") + Origem + QStringLiteral(" para ") + Destino
                   + QStringLiteral(": ") + motivo);
}
} // namespace

QString TextoInicioExecucao(const TExecucaoTarefa &E)
{
    return QStringLiteral("Execução iniciada da tarefa ") + E.Titulo + QStringLiteral(" (") + E.CodFil +
           QLatin1Char('/') + E.Sequen.toString() + QLatin1Char(')');
}

bool LeTextoInicioExecucao(const QString &Texto, TExecucaoTarefa *E)
{
    static const QRegularExpression re(
        QStringLiteral("^Execução iniciada da tarefa (.*) \\(([^()/]*)/([^()/]*)\\)$"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(Texto.trimmed());
    if (!m.hasMatch())
        return false;
    E->Titulo = m.captured(1);
    E->CodFil = m.captured(2);
    E->Sequen = m.captured(3);
    return true;
}

QString TextoExecucaoInterrompida(const TExecucaoTarefa &E, const QString &Motivo)
{
    const QString inicio = QStringLiteral("Execução interrompida: a tarefa ") + E.Titulo +
                           QStringLiteral(" começou em ") + E.Inicio.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    if (Motivo.isEmpty())
        return inicio + QStringLiteral(" e não terminou (o programa foi encerrado durante a execução).");
    QString motivo = Motivo.trimmed();
    if (!motivo.endsWith(QLatin1Char('.')) && !motivo.endsWith(QLatin1Char('!')))
        motivo += QLatin1Char('.');
    return inicio + QStringLiteral(" e não terminou: ") + motivo +
           QStringLiteral(" Nenhum e-mail da execução foi enviado; a tarefa será executada novamente.");
}

QString TextoExecucaoAbandonada(const TExecucaoTarefa &E)
{
    return QStringLiteral("O Dravik do computador ") + E.Computador +
           QStringLiteral(" deixou de dar sinal de vida durante a execução (último sinal em ") +
           E.Sinal.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) + QLatin1Char(')');
}

QString TextoMomentoColuna(TCodigoDialeto Dialeto, const QString &Coluna)
{
    switch (Dialeto) {
    case TCodigoDialeto::PostgreSQL:
    case TCodigoDialeto::Oracle:
        return QStringLiteral("TO_CHAR(") + Coluna + QStringLiteral(", 'YYYY-MM-DD HH24:MI:SS')");
    case TCodigoDialeto::MySQL: return QStringLiteral("DATE_FORMAT(") + Coluna + QStringLiteral(", '%Y-%m-%d %H:%i:%s')");
    case TCodigoDialeto::InterBase: return QStringLiteral("CAST(") + Coluna + QStringLiteral(" AS VARCHAR(30))");
    case TCodigoDialeto::SQLServer: return QStringLiteral("CONVERT(VARCHAR(19), ") + Coluna + QStringLiteral(", 120)");
    default: return {};
    }
}

bool RecusaPorConcorrencia(TCodigoDialeto Dialeto, const QSqlError &Erro)
{
    const QString c = Erro.nativeErrorCode().trimmed();
    switch (Dialeto) {
    case TCodigoDialeto::PostgreSQL: // serialization_failure, deadlock_detected
        return c == QLatin1String("40001") || c == QLatin1String("40P01");
    case TCodigoDialeto::MySQL: // ER_LOCK_DEADLOCK, ER_CHECKREAD
        return c == QLatin1String("1213") || c == QLatin1String("1020");
    case TCodigoDialeto::InterBase: // "deadlock; update conflicts with concurrent update"
        return c == QLatin1String("-913") ||
               Erro.text().contains(QLatin1String("concurrent update"), Qt::CaseInsensitive);
    case TCodigoDialeto::Oracle: // ORA-08177 can't serialize access, ORA-00060 deadlock
        return Erro.text().contains(QLatin1String("ORA-08177")) || Erro.text().contains(QLatin1String("ORA-00060"));
    case TCodigoDialeto::SQLServer: // deadlock victim, snapshot update conflict
        return c == QLatin1String("1205") || c == QLatin1String("3960");
    default: return false;
    }
}

namespace {
QString leArquivoProc(const QString &Caminho)
{
    // A line or two of the system's.
    const std::optional<QByteArray> bytes = ombrix::LeiaArquivo(Caminho, 64 * 1024);
    return bytes ? QString::fromLatin1(*bytes).trimmed() : QString();
}
} // namespace

QString IdentidadeProcesso(qint64 Processo)
{
    if (Processo <= 0)
        return {};
    // The start time (field 22 of stat, in clock ticks since boot) follows the name, which
    // may hold blanks and parentheses: the fields are counted from its closing one.
    const QString stat = leArquivoProc(QStringLiteral("/proc/") + QString::number(Processo) + QStringLiteral("/stat"));
    const qsizetype fim = stat.lastIndexOf(QLatin1Char(')'));
    if (fim < 0)
        return {};
    const QStringList campos = stat.mid(fim + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // campos[0] is field 3 (the state).
    if (campos.size() < 20)
        return {};
    const QString boot = leArquivoProc(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    return (boot.isEmpty() ? QStringLiteral("-") : boot) + QLatin1Char('/') + campos.at(19);
}

bool ExecucaoEmOutroProcesso(const TExecucaoTarefa &E)
{
    if (E.Processo <= 0 || E.Processo == QCoreApplication::applicationPid())
        return false;
    if (!E.Instancia.isEmpty())
        return IdentidadeProcesso(E.Processo) == E.Instancia;
    // A record of an older program: a process of this program's name.
    if (::kill(pid_t(E.Processo), 0) != 0 && errno != EPERM)
        return false;
    const QString nome = leArquivoProc(QStringLiteral("/proc/") + QString::number(E.Processo) + QStringLiteral("/comm"));
    const QString proprio = leArquivoProc(QStringLiteral("/proc/self/comm"));
    return nome.isEmpty() || proprio.isEmpty() || nome == proprio;
}

QString TextoProcessoExecucao(const TExecucaoTarefa &E)
{
    QString t = QStringLiteral("PID ") + QString::number(E.Processo);
    if (!E.Instancia.isEmpty())
        t += QStringLiteral(" INSTANCIA ") + E.Instancia;
    if (E.Devida.valido() && E.Proxima.valido()) {
        auto m = [](const TMomentoTarefa &M) {
            return M.Data.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T') +
                   M.Hora.toString(QStringLiteral("HH:mm:ss"));
        };
        t += QStringLiteral(" DEVIDA ") + m(E.Devida) + QStringLiteral(" PROXIMA ") + m(E.Proxima);
        if (E.Suspensa)
            t += QStringLiteral(" SUSPENSA");
    }
    return t;
}

bool LeTextoProcessoExecucao(const QString &Texto, TExecucaoTarefa *E)
{
    static const QRegularExpression re(QStringLiteral(
        "^PID (\\d+)(?: INSTANCIA (\\S+))?(?: DEVIDA (\\d{4}-\\d\\d-\\d\\d)T(\\d\\d:\\d\\d:\\d\\d) PROXIMA (\\d{4}-\\d\\d-\\d\\d)T(\\d\\d:\\d\\d:\\d\\d)( SUSPENSA)?)?$"));
    const QRegularExpressionMatch m = re.match(Texto.trimmed());
    if (!m.hasMatch())
        return false;
    E->Processo = m.captured(1).toLongLong();
    E->Instancia = m.captured(2);
    E->Devida = {QDate::fromString(m.captured(3), QStringLiteral("yyyy-MM-dd")),
                 QTime::fromString(m.captured(4), QStringLiteral("HH:mm:ss"))};
    E->Proxima = {QDate::fromString(m.captured(5), QStringLiteral("yyyy-MM-dd")),
                  QTime::fromString(m.captured(6), QStringLiteral("HH:mm:ss"))};
    E->Suspensa = m.hasCaptured(7);
    return true;
}

TBaseTarefas::~TBaseTarefas() = default;

bool TBaseTarefas::ReservaTarefa(const TDadosAgenda &Tarefa, const TProximaExecucao &Proxima,
                                 const TExecucaoTarefa &Execucao)
{
    if (!GravaProximaExecucao(Tarefa, Proxima, Execucao.Devida))
        return false;
    RegistraInicio(Execucao);
    return true;
}

void TBaseTarefas::ConcluiExecucao(const TLogConsulta *Log, const QList<TEmailTarefa> &Emails,
                                   const TExecucaoTarefa &Execucao)
{
    for (const TEmailTarefa &e : Emails) {
        QString motivo;
        if (!EnfileiraEmail(e, &motivo))
            throw TErroConclusao(Erro(motivo.isEmpty() ? QStringLiteral("Erro desconhecido.") : motivo),
                                 TEtapaConclusao::Emails);
    }
    if (Log)
        GravaLogExecucao(*Log);
    RegistraFim(Execucao);
}

bool TBaseTarefas::RegistraInterrompida(const TLogConsulta &Log, const TExecucaoTarefa &Execucao)
{
    GravaLogExecucao(Log);
    RegistraFim(Execucao);
    return true;
}

std::vector<TExecucaoTarefa> TBaseTarefas::LeExecucoesAlheias() { return {}; }

void TBaseTarefas::IniciaSinalVida(const TExecucaoTarefa &) {}

void TBaseTarefas::EncerraSinalVida() {}

QString TBaseTarefas::VerificaConexao() { return {}; }

bool TBaseTarefas::ReabreConexao(QString *Erro)
{
    if (Erro)
        *Erro = QStringLiteral("A conexão não pode ser reaberta.");
    return false;
}

bool TBaseTarefas::InicioPendente(const TExecucaoTarefa &) { return true; }

TBaseTarefasSQL::TBaseTarefasSQL(QSqlDatabase Conexao, const TContextoSessao &Contexto)
    : m_conexao(std::move(Conexao)), m_contexto(Contexto)
{
}

std::vector<TDadosAgenda> TBaseTarefasSQL::LeAgenda()
{
    TEsperaBanco espera(m_conexao);
    QSqlQuery q(m_conexao);
    q.setForwardOnly(true);
    if (!q.exec(SQLAgenda(m_contexto.codigo(), m_contexto.Schema))) {
        const QString m = TextoErroConsulta(q, QStringLiteral("Erro ao ler a agenda."));
        if (espera.Interrompida())
            throw Erro(espera.Motivo() + QLatin1Char(' ') + m, TipoErro::Cancelado);
        throw Erro(m, TipoErro::Banco);
    }
    std::vector<TDadosAgenda> l;
    while (q.next())
        l.push_back(TDadosAgenda::DoRegistro(q.record()));
    q.finish();
    // The driver hands DATHOR over as a local time: one that the clock skips (the spring
    // gap) comes back an hour later, and the claim, which matches the stored value to the
    // second, would never find it. The stored parts are read as text instead.
    const QString texto = TextoMomentoColuna(m_contexto.codigo(), QStringLiteral("DATHOR"));
    if (l.empty() || texto.isEmpty())
        return l;
    QSqlQuery t(m_conexao);
    t.setForwardOnly(true);
    if (!t.exec(QStringLiteral("SELECT CODFIL, SEQUEN, ") + texto + QStringLiteral(" FROM ") + m_contexto.Schema +
                QStringLiteral("OX_TAR WHERE FLGEST = 0"))) {
        const QString m = TextoErroConsulta(t, QStringLiteral("Erro ao ler a agenda."));
        if (espera.Interrompida())
            throw Erro(espera.Motivo() + QLatin1Char(' ') + m, TipoErro::Cancelado);
        throw Erro(m, TipoErro::Banco);
    }
    QHash<QString, TMomentoTarefa> momentos;
    while (t.next()) {
        const QString v = t.value(2).toString().trimmed();
        const TMomentoTarefa m{QDate::fromString(v.left(10), QStringLiteral("yyyy-MM-dd")),
                               QTime::fromString(v.mid(11, 8), QStringLiteral("HH:mm:ss"))};
        if (m.Data.isValid() && m.Hora.isValid())
            momentos.insert(t.value(0).toString().trimmed() + QLatin1Char('|') + t.value(1).toString(), m);
    }
    for (TDadosAgenda &a : l)
        if (const auto i = momentos.constFind(chave(a)); i != momentos.cend())
            a.DataHora = *i;
    return l;
}

bool TBaseTarefasSQL::GravaProximaExecucao(const TDadosAgenda &Tarefa, const TProximaExecucao &Proxima,
                                           const TMomentoTarefa &Agora)
{
    // Whole seconds in the literal: a DATHOR with milliseconds is still due.
    const TMomentoTarefa limite{Agora.Data, QTime(Agora.Hora.hour(), Agora.Hora.minute(), Agora.Hora.second())};
    const TMomentoTarefa vencida = limite.Hora.addSecs(1) < limite.Hora
                                       ? TMomentoTarefa{limite.Data.addDays(1), QTime(0, 0)}
                                       : TMomentoTarefa{limite.Data, limite.Hora.addSecs(1)};
    GravaLog(QStringLiteral("ProximaDataExecucao - Inicio"));
    try {
        const int linhas = ExecutaComandoTarefa(
            m_conexao, m_contexto, ComandoProximaExecucao(m_contexto, Proxima, Tarefa.CodFil, Tarefa.Sequen, vencida));
        GravaLog(QStringLiteral("ProximaDataExecucao - Fim"));
        return linhas == 1;
    } catch (const Erro &e) {
        GravaLog(QStringLiteral("ProximaDataExecucao - ") + e.mensagem(), true, true);
        throw;
    }
}

bool TBaseTarefasSQL::SuspendeTarefa(const TDadosAgenda &Tarefa)
{
    return ExecutaComandoTarefa(m_conexao, m_contexto,
                                ComandoSuspendeTarefa(m_contexto, Tarefa.CodFil, Tarefa.Sequen, Tarefa.DataHora)) == 1;
}

void TBaseTarefasSQL::GravaLogExecucao(const TLogConsulta &Log)
{
    vigiado(m_conexao, [&](const TEsperaBanco &) {
        ombrix::TransactionGuard transacao(m_conexao);
        insereLog(Log);
        if (transacao.aberta() && !transacao.commit())
            throw Erro(m_conexao.lastError().text().trimmed(), TipoErro::Banco);
    });
}

void TBaseTarefasSQL::insereLog(const TLogConsulta &Log)
{
    TLogConsulta l = Log;
    if (l.NomeComputador.isEmpty() && l.FilialUsuario.isEmpty() && l.CodigoUsuario.isEmpty()) {
        l.NomeComputador = naoNulo(Computador);
        l.FilialUsuario = naoNulo(FilialUsuario);
        l.CodigoUsuario = naoNulo(CodigoUsuario);
        l.Servidor = true;
    }
    InsereLogConsulta(m_conexao, m_contexto, l);
}

namespace {

// The condition on the start records of this server, or of whose record E is (another
// computer's or user's).
QString condicaoInicios(const TBaseTarefasSQL &B, QVariantList &Parametros, const TExecucaoTarefa *E = nullptr)
{
    if (E && !E->Computador.isEmpty())
        Parametros << E->Computador << naoNulo(E->FilialUsuario) << naoNulo(E->CodigoUsuario);
    else
        Parametros << naoNulo(B.Computador) << naoNulo(B.FilialUsuario) << naoNulo(B.CodigoUsuario);
    return QStringLiteral("QTDLIN = ") + QString::number(LinhasInicioExecucao) +
           QStringLiteral(" AND SERVER = 'T' AND NOMCOM = ? AND FILUSU = ? AND CODUSU = ?");
}
} // namespace

namespace {
TLogConsulta logInicio(const TExecucaoTarefa &E)
{
    TLogConsulta l;
    l.DataHora = E.Inicio;
    l.Nome = E.Nome;
    l.Linhas = LinhasInicioExecucao;
    // Kept alive from its start (QTDMIN, whole minutes of the record: the sign given at once).
    l.Milissegundos = qint64(CodigoSinalVida(0)) * 60000;
    l.Sql = TextoProcessoExecucao(E);
    l.Mensagens = TextoInicioExecucao(E);
    return l;
}
} // namespace

void TBaseTarefasSQL::RegistraInicio(const TExecucaoTarefa &E) { GravaLogExecucao(logInicio(E)); }

void TBaseTarefasSQL::RegistraFim(const TExecucaoTarefa &E)
{
    const auto pausa = m_sinal ? m_sinal->Pausa() : std::unique_lock<std::mutex>();
    vigiado(m_conexao, [&](const TEsperaBanco &) {
        ombrix::TransactionGuard transacao(m_conexao);
        removeInicio(E);
        if (transacao.aberta() && !transacao.commit())
            throw Erro(m_conexao.lastError().text().trimmed(), TipoErro::Banco);
    });
}

int TBaseTarefasSQL::removeInicio(const TExecucaoTarefa &E)
{
    QSqlQuery q(m_conexao);
    return removeInicio(E, q);
}

int TBaseTarefasSQL::removeInicio(const TExecucaoTarefa &E, QSqlQuery &q)
{
    TComandoSQL c;
    c.Texto = QStringLiteral("DELETE FROM ") + m_contexto.Schema + QStringLiteral("OX_HND WHERE ") +
              condicaoInicios(*this, c.Parametros, &E) + QStringLiteral(" AND SQLTXT = ?");
    c.Parametros << TextoProcessoExecucao(E);
    GravaLog(TextoComandoLiteral(c, m_contexto), false, true);
    ExecutaComandoSQL(q, c);
    return q.numRowsAffected();
}

QString TBaseTarefasSQL::VerificaConexao() { return Verifica ? Verifica() : QString(); }

bool TBaseTarefasSQL::ReabreConexao(QString *Erro) { return Reabre ? Reabre(Erro) : TBaseTarefas::ReabreConexao(Erro); }

bool TBaseTarefasSQL::InicioPendente(const TExecucaoTarefa &E)
{
    TComandoSQL c;
    c.Texto = QStringLiteral("SELECT COUNT(*) FROM ") + m_contexto.Schema + QStringLiteral("OX_HND WHERE ") +
              condicaoInicios(*this, c.Parametros) + QStringLiteral(" AND SQLTXT = ?");
    c.Parametros << TextoProcessoExecucao(E);
    return vigiado(m_conexao, [&](const TEsperaBanco &) {
        QSqlQuery q(m_conexao);
        q.setForwardOnly(true);
        ExecutaComandoSQL(q, c);
        return q.next() && q.value(0).toInt() > 0;
    });
}

bool TBaseTarefasSQL::ReservaTarefa(const TDadosAgenda &Tarefa, const TProximaExecucao &Proxima,
                                    const TExecucaoTarefa &Execucao)
{
    GravaLog(QStringLiteral("ProximaDataExecucao - Inicio"));
    const TComandoSQL c = ComandoReservaTarefa(m_contexto, Proxima, Tarefa.CodFil, Tarefa.Sequen, Execucao.Devida);
    GravaLog(TextoComandoLiteral(c, m_contexto), false, true);
    // One try: true claimed, false the row was not the one read; none when the server
    // refused the update because another transaction changed the row meanwhile (conflito
    // then says how).
    QString conflito;
    const auto tenta = [&]() -> std::optional<bool> {
        return vigiado(m_conexao, [&](const TEsperaBanco &espera) -> std::optional<bool> {
            // The statement outlives the transaction: a failed one is freed on the server
            // after the rollback (PostgreSQL refuses to free it in the aborted transaction).
            QSqlQuery q(m_conexao);
            ombrix::TransactionGuard transacao(m_conexao);
            int linhas = 0;
            try {
                ExecutaComandoSQL(q, c);
            } catch (const Erro &e) {
                // The runner tells a claim that fails (once while the same fault lasts).
                GravaLog(QStringLiteral("ProximaDataExecucao - ") + e.mensagem());
                // A wait that the limit or the end signal cut is no claim of another.
                if (espera.Interrompida())
                    throw;
                if (RecusaPorConcorrencia(m_contexto.codigo(), q.lastError())) {
                    conflito = e.mensagem();
                    return std::nullopt;
                }
                // Any other refusal (a trigger, a right taken away, a constraint, a
                // connection that is gone) is this claim's failure.
                throw Erro(QStringLiteral("O banco de dados recusou a gravação da próxima execução: ") + e.mensagem(),
                           TipoErro::Banco);
            }
            linhas = q.numRowsAffected();
            if (linhas != 1)
                return false;
            insereLog(logInicio(Execucao));
            if (transacao.aberta() && !transacao.commit())
                throw Erro(m_conexao.lastError().text().trimmed(), TipoErro::Banco);
            return true;
        });
    };
    // A server that keeps a snapshot per transaction (Firebird) refuses the update of a row
    // that another transaction changed and committed while the claim waited on it (a
    // deadlock does the same elsewhere), though nobody may have claimed it: the editor saved
    // the task, say. The row is read again as it stands: another server's claim shows there
    // (DATHOR moved on, the task is another's), else it is claimed again. A row that
    // conflicts at every try fails the claim.
    constexpr int ConflitosMaximos = 3;
    for (int conflitos = 1;; ++conflitos) {
        if (const std::optional<bool> reservada = tenta()) {
            GravaLog(QStringLiteral("ProximaDataExecucao - Fim"));
            return *reservada;
        }
        // The server's text of the conflict (a transaction's number, say) changes from try to
        // try: it goes to the log, the fault is told in words that last.
        GravaLog(QStringLiteral("ProximaDataExecucao - Conflito com outra transação: ") + conflito.simplified());
        if (conflitos >= ConflitosMaximos)
            throw Erro(QStringLiteral("a tarefa foi alterada por outra transação do banco de dados ao mesmo tempo em "
                                      "%1 tentativas seguidas.")
                           .arg(ConflitosMaximos),
                       TipoErro::Banco);
        const TComandoSQL leitura = ComandoTarefaDevida(m_contexto, Tarefa.CodFil, Tarefa.Sequen, Execucao.Devida);
        GravaLog(TextoComandoLiteral(leitura, m_contexto), false, true);
        const bool devida = vigiado(m_conexao, [&](const TEsperaBanco &) {
            QSqlQuery q(m_conexao);
            q.setForwardOnly(true);
            ExecutaComandoSQL(q, leitura);
            return q.next() && q.value(0).toInt() > 0;
        });
        if (!devida) {
            GravaLog(QStringLiteral("ProximaDataExecucao - Fim"));
            return false;
        }
        GravaLog(QStringLiteral("ProximaDataExecucao - A tarefa ainda não foi reservada; nova tentativa"));
    }
}

void TBaseTarefasSQL::ConcluiExecucao(const TLogConsulta *Log, const QList<TEmailTarefa> &Emails,
                                      const TExecucaoTarefa &Execucao)
{
    // Each step names itself when the database refuses it.
    const auto etapa = [](TEtapaConclusao Etapa, const auto &Passo) {
        try {
            Passo();
        } catch (const TErroConclusao &) {
            throw;
        } catch (const Erro &e) {
            throw TErroConclusao(e, Etapa);
        }
    };
    const auto pausa = m_sinal ? m_sinal->Pausa() : std::unique_lock<std::mutex>();
    vigiado(m_conexao, [&](const TEsperaBanco &) {
        ombrix::TransactionGuard transacao(m_conexao);
        etapa(TEtapaConclusao::Emails, [&] {
            for (const TEmailTarefa &e : Emails)
                InsereEmailNaTransacao(m_conexao, m_contexto, e);
        });
        if (Log)
            etapa(TEtapaConclusao::Registro, [&] { insereLog(*Log); });
        etapa(TEtapaConclusao::Inicio, [&] {
            if (removeInicio(Execucao) == 0)
                throw TErroConclusao(Erro(QStringLiteral("O registro de início da execução não estava mais no banco "
                                                         "de dados: outro servidor a deu por interrompida e a "
                                                         "executará de novo; nada dela foi enviado.")),
                                     TEtapaConclusao::Assumida);
        });
        if (transacao.aberta() && !transacao.commit())
            throw Erro(m_conexao.lastError().text().trimmed(), TipoErro::Banco);
    });
}

bool TBaseTarefasSQL::RegistraInterrompida(const TLogConsulta &Log, const TExecucaoTarefa &Execucao)
{
    const auto pausa = m_sinal ? m_sinal->Pausa() : std::unique_lock<std::mutex>();
    return vigiado(m_conexao, [&](const TEsperaBanco &espera) {
        QSqlQuery q(m_conexao);
        ombrix::TransactionGuard transacao(m_conexao);
        try {
            // Another program that removed it first (or holds it, and removes it) told it.
            if (removeInicio(Execucao, q) != 1)
                return false;
        } catch (const Erro &) {
            if (!espera.Interrompida() && RecusaPorConcorrencia(m_contexto.codigo(), q.lastError()))
                return false;
            throw;
        }
        insereLog(Log);
        if (Execucao.Devida.valido() && Execucao.Proxima.valido()) {
            const TComandoSQL c = ComandoDevolveTarefa(m_contexto, Execucao.CodFil, Execucao.Sequen, Execucao.Proxima,
                                                       Execucao.Suspensa, Execucao.Devida);
            GravaLog(TextoComandoLiteral(c, m_contexto), false, true);
            ExecutaComandoSQL(q, c);
        }
        if (transacao.aberta() && !transacao.commit())
            throw Erro(m_conexao.lastError().text().trimmed(), TipoErro::Banco);
        return true;
    });
}

std::vector<TExecucaoTarefa> TBaseTarefasSQL::leInicios(bool Alheios)
{
    // The start's moment as the text of its stored parts (the local time it was written
    // in), where the dialect can tell it.
    const QString texto = TextoMomentoColuna(m_contexto.codigo(), QStringLiteral("DATHOR"));
    TComandoSQL c;
    c.Texto = QStringLiteral("SELECT DATHOR, NOMCON, LOGCON, SQLTXT, QTDMIN, NOMCOM, FILUSU, CODUSU") +
              (texto.isEmpty() ? QString() : QStringLiteral(", ") + texto) + QStringLiteral(" FROM ") +
              m_contexto.Schema + QStringLiteral("OX_HND WHERE ");
    if (Alheios) {
        // Those with a sign of life, of another computer or user.
        c.Parametros << naoNulo(Computador) << naoNulo(FilialUsuario) << naoNulo(CodigoUsuario);
        c.Texto += QStringLiteral("QTDLIN = ") + QString::number(LinhasInicioExecucao) +
                   QStringLiteral(" AND SERVER = 'T' AND QTDMIN < 0 AND NOT (NOMCOM = ? AND FILUSU = ? AND CODUSU = ?)");
    } else {
        c.Texto += condicaoInicios(*this, c.Parametros);
    }
    c.Texto += QStringLiteral(" ORDER BY DATHOR");
    TEsperaBanco espera(m_conexao);
    QSqlQuery q(m_conexao);
    q.setForwardOnly(true);
    ExecutaComandoSQL(q, c);
    std::vector<TExecucaoTarefa> l;
    while (q.next()) {
        TExecucaoTarefa e;
        if (!LeTextoInicioExecucao(q.value(2).toString(), &e))
            e.Titulo = q.value(1).toString();
        e.Inicio = q.value(0).toDateTime();
        if (!texto.isEmpty()) {
            const QString v = q.value(8).toString().trimmed();
            const QDateTime lido(QDate::fromString(v.left(10), QStringLiteral("yyyy-MM-dd")),
                                 QTime::fromString(v.mid(11, 8), QStringLiteral("HH:mm:ss")));
            if (lido.isValid())
                e.Inicio = lido;
        }
        e.Nome = q.value(1).toString();
        e.Sinal = MomentoSinalVida(e.Inicio, q.value(4).toLongLong());
        if (Alheios) {
            e.Computador = q.value(5).toString();
            e.FilialUsuario = q.value(6).toString();
            e.CodigoUsuario = q.value(7).toString();
            // A record that names no process is none of this program's kind.
            if (!LeTextoProcessoExecucao(q.value(3).toString(), &e) || e.Computador.isEmpty())
                continue;
            l.push_back(e);
            continue;
        }
        const bool ok = LeTextoProcessoExecucao(q.value(3).toString(), &e);
        // Another instance's run in progress (another user of this computer logged in as
        // the same user) is not an interrupted one.
        const bool ativo = ok && e.Processo != QCoreApplication::applicationPid() &&
                           (ProcessoAtivo ? ProcessoAtivo(e) : ExecucaoEmOutroProcesso(e));
        if (!ativo)
            l.push_back(e);
    }
    return l;
}

std::vector<TExecucaoTarefa> TBaseTarefasSQL::LeInterrompidas() { return leInicios(false); }

std::vector<TExecucaoTarefa> TBaseTarefasSQL::LeExecucoesAlheias() { return leInicios(true); }

void TBaseTarefasSQL::IniciaSinalVida(const TExecucaoTarefa &E)
{
    m_sinal.reset();
    TComandoSQL c;
    c.Texto = QStringLiteral("UPDATE ") + m_contexto.Schema + QStringLiteral("OX_HND SET QTDMIN = ? WHERE ") +
              condicaoInicios(*this, c.Parametros) + QStringLiteral(" AND SQLTXT = ?");
    c.Parametros << TextoProcessoExecucao(E);
    m_sinal = std::make_unique<TSinalVidaExecucao>(m_conexao.connectionName(), m_contexto.codigo(), std::move(c),
                                                   E.Inicio, IntervaloSinal);
}

void TBaseTarefasSQL::EncerraSinalVida() { m_sinal.reset(); }

bool TBaseTarefasSQL::EnfileiraEmail(const TEmailTarefa &Email, QString *Motivo)
{
    return EnvieEmail(m_conexao, m_contexto, Email, Motivo);
}

TExecutorTarefas::TExecutorTarefas(TBaseTarefas &Base, TAcoesExecucao Acoes, TArvoreExecucao Arvore)
    : m_base(Base), m_acoes(std::move(Acoes)), m_arvore(std::move(Arvore))
{
}

int TExecutorTarefas::mensagem(int No, const QString &Texto, int Imagem)
{
    m_mensagens << Texto;
    if (Imagem == ImagemFalha) {
        GravaLog(QStringLiteral("InicializaServer - ") + Texto, true, true);
        if (m_primeiraFalha.isEmpty())
            m_primeiraFalha = Texto;
    }
    return m_arvore.IncluiMensagem ? m_arvore.IncluiMensagem(No, Texto, Imagem) : -1;
}

int TExecutorTarefas::ExecutaPassagem()
{
    int executadas = 0;
    // Tasks this pass already handled without moving them (claimed by another server, or
    // a row the update does not reach): left alone until the next pass.
    QSet<QString> deLado;
    // The agenda is read, its due tasks run in DATHOR order, and it is read again until
    // nothing is due: each claim checks in the database that its task is still active and
    // due, so a change made meanwhile by the editor or another server is respected.
    while (!fechando()) {
        const TMomentoTarefa agora = TMomentoTarefa::De(ombrix::agora());
        std::vector<TDadosAgenda> vencidas;
        for (TDadosAgenda &t : m_base.LeAgenda()) {
            if (!t.DataHora.valido() || deLado.contains(chave(t)))
                continue;
            if (agora < t.DataHora)
                break;
            vencidas.push_back(std::move(t));
        }
        if (vencidas.empty())
            break;
        for (const TDadosAgenda &tarefa : vencidas) {
            if (fechando())
                break;
            if (executaTarefa(tarefa, agora, deLado))
                ++executadas;
        }
    }
    return executadas;
}

bool TExecutorTarefas::executaTarefa(const TDadosAgenda &tarefa, const TMomentoTarefa &agora, QSet<QString> &deLado)
{
    deLado.insert(chave(tarefa));
    m_primeiraFalha.clear();
    const int falhasAntes = m_falhas;
    // The task's last result, once it ran here (or failed before its run); a task that
    // another server claimed or changed keeps the result it had.
    auto resultado = qScopeGuard([&] { m_ultimas.insert(chave(tarefa), m_falhas > falhasAntes); });

    std::optional<TProximaExecucao> seguinte;
    QString erro;
    try {
        seguinte = CalculaProximaExecucao(agora, tarefa.DataHora, tarefa.Repeticao, tarefa.DataMaxima);
    } catch (const Erro &e) {
        erro = e.mensagem();
    }
    if (!seguinte) {
        // Settings the editor never saves: the task is suspended so it cannot run on every
        // pass, and told by the server whose suspension changed the row.
        try {
            if (!m_base.SuspendeTarefa(tarefa)) {
                resultado.dismiss();
                GravaLog(QStringLiteral("TimerServerTimer - tarefa já suspensa por outro servidor ou alterada, "
                                        "deixada de lado: ") +
                         tarefa.Titulo);
                return false;
            }
        } catch (const Erro &e) {
            GravaLog(QStringLiteral("TimerServerTimer - ") + e.mensagem(), true, true);
        }
        ++m_falhas;
        const int no = m_arvore.IncluiTarefa ? m_arvore.IncluiTarefa(tarefa.Titulo) : -1;
        const QString texto = erro + QStringLiteral(" A tarefa foi suspensa.");
        m_mensagens.clear();
        m_textoTarefa = tarefa.Titulo;
        mensagem(no, texto, ImagemFalha);
        TLogConsulta log;
        log.Nome = TituloPadraoTarefa(tarefa.NomCon);
        gravaLog(log, no);
        m_textoTarefa.clear();
        emailErro(tarefa, QStringLiteral("Erro: ") + tarefa.Titulo, texto);
        if (ExecucaoComFalha)
            ExecucaoComFalha(tarefa.Titulo, texto, false);
        return false;
    }

    // The claim and the start record come first: of two servers one runs the task, and a
    // run that never ends leaves its start record behind.
    TExecucaoTarefa execucao;
    const QDateTime inicio = ombrix::agora();
    execucao.Inicio = QDateTime(inicio.date(), QTime(inicio.time().hour(), inicio.time().minute(), inicio.time().second()));
    execucao.Nome = QFileInfo(CaminhoFormatoTarefa(tarefa.PastaFormatos, tarefa.NomCon)).fileName();
    if (execucao.Nome.isEmpty())
        execucao.Nome = TituloPadraoTarefa(tarefa.NomCon);
    execucao.Titulo = tarefa.Titulo;
    execucao.CodFil = tarefa.CodFil;
    execucao.Sequen = tarefa.Sequen;
    execucao.Processo = QCoreApplication::applicationPid();
    static const QString instancia = IdentidadeProcesso(execucao.Processo);
    execucao.Instancia = instancia;
    execucao.Devida = tarefa.DataHora;
    execucao.Proxima = seguinte->Momento;
    execucao.Suspensa = seguinte->Suspende;
    bool reservada = false;
    try {
        reservada = m_base.ReservaTarefa(tarefa, *seguinte, execucao);
    } catch (const Erro &e) {
        // The claim failed or its wait was cut (the task's row held by someone else, a
        // trigger or a constraint that refuses it, the program asked to end): nothing of
        // the run was written, and the task, still due, runs at a later pass or the next
        // start. It did not run now: a failure, named with the task.
        ++m_falhas;
        const Erro erro(QStringLiteral("Não foi possível reservar a tarefa ") + tarefa.Titulo +
                            QStringLiteral(" para a execução: ") + e.mensagem(),
                        e.tipo());
        if (fechando()) {
            GravaLog(QStringLiteral("TimerServerTimer - ") + erro.mensagem(), true, true);
            return false;
        }
        // A database that went away (and does not come back at once) fails the pass: every
        // claim would fail alike (its caller logs it). A refused or held claim is this
        // task's own fault: it is left aside and the pass goes on with the other due tasks;
        // whoever hears FalhaReserva logs it (once while the same fault lasts), else the log
        // gets it here.
        QString causa;
        if (!conexaoPronta(&causa))
            throw Erro(erro.mensagem() + QLatin1Char(' ') + causa, TipoErro::Banco);
        if (FalhaReserva)
            FalhaReserva(chave(tarefa), erro.mensagem());
        else
            GravaLog(QStringLiteral("TimerServerTimer - ") + erro.mensagem(), true, true);
        return false;
    }
    if (!reservada) {
        resultado.dismiss();
        GravaLog(QStringLiteral("TimerServerTimer - tarefa já executada por outro servidor ou alterada, deixada de "
                                "lado: ") +
                 tarefa.Titulo);
        return false;
    }
    m_reservadas.insert(chave(tarefa));
    m_execucao = &execucao;
    m_tarefa = &tarefa;
    m_concluida = false;
    m_pendentes.clear();
    m_erroPendente.reset();
    m_causasErro.clear();
    m_interrupcao.reset();
    // Its start record gives a sign of life while the run lasts: a computer that stops
    // during it leaves the run to the others.
    m_base.IniciaSinalVida(execucao);
    struct Fim {
        TExecutorTarefas &e;
        ~Fim()
        {
            e.m_base.EncerraSinalVida();
            e.m_execucao = nullptr;
            e.m_tarefa = nullptr;
            e.m_pendentes.clear();
            e.m_erroPendente.reset();
            e.m_causasErro.clear();
            e.m_interrupcao.reset();
        }
    } fimExecucao{*this};

    if (AntesDaTarefa)
        AntesDaTarefa();
    m_textoTarefa =
        tarefa.Titulo + QStringLiteral(" (") + inicio.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) + QLatin1Char(')');
    const int no = m_arvore.IncluiTarefa ? m_arvore.IncluiTarefa(m_textoTarefa) : -1;
    bool certo = false;
    try {
        certo = InicializaServer(tarefa, no);
    } catch (const std::exception &e) {
        const QString m = QString::fromUtf8(e.what());
        GravaLog(QStringLiteral("TimerServerTimer - ") + m, true, true);
        mensagem(no, m, ImagemFalha);
        emailErro(tarefa, QStringLiteral("Erro: ") + tarefa.Titulo, m);
        // A run that an exception cut short is a failed run too.
        if (!fechando()) {
            TLogConsulta log;
            log.Nome = execucao.Nome;
            gravaLog(log, no);
        }
    }
    m_textoTarefa.clear();
    if (!certo)
        ++m_falhas;
    // The task's runs that lost their connection in a row: it fails after a few.
    if (Pendentes) {
        if (m_concluida)
            Pendentes->PerdasSeguidas.remove(chave(tarefa));
    }
    // A closing program ends the run where it stands, and a run whose end the database cut
    // short (its mails not queued: a locked queue past the limit; its connection lost) did
    // not end either: the run is told as interrupted now and gives its claim back (the task
    // runs again at a later pass or the next start), unless its end was already written.
    // When the database cannot take that now, the start record stays: a later check (the
    // connection back), or the next start, tells it with its cause.
    if ((fechando() || m_interrupcao) && !m_concluida) {
        const TInterrupcao interrupcao = m_interrupcao.value_or(TInterrupcao{});
        QString causa;
        try {
            if (conexaoPronta(&causa))
                informaInterrompida(execucao, &tarefa, no, interrupcao);
            else
                throw Erro(causa, TipoErro::Banco);
        } catch (const Erro &e) {
            GravaLog(QStringLiteral("TimerServerTimer - ") + e.mensagem(), true, true);
            if (Pendentes && m_interrupcao) {
                Pendentes->Motivos.insert(TextoProcessoExecucao(execucao), interrupcao);
                Pendentes->Novas = true;
            }
            // Not told in the database yet: told here all the same.
            if (ExecucaoComFalha)
                ExecucaoComFalha(tarefa.Titulo, TextoExecucaoInterrompida(execucao, interrupcao.Motivo), true);
        }
    } else if (!certo && ExecucaoComFalha) {
        ExecucaoComFalha(tarefa.Titulo, m_primeiraFalha.isEmpty() ? QStringLiteral("Erro desconhecido.") : m_primeiraFalha,
                         false);
    }
    return true;
}

bool TExecutorTarefas::conexaoPronta(QString *Causa)
{
    const QString perda = m_base.VerificaConexao();
    if (perda.isEmpty())
        return true;
    GravaLog(QStringLiteral("TimerServerTimer - Conexão com o banco de dados perdida: ") + perda, true, true);
    QString erro;
    // Also at the program's end: the watcher then gives the opening a moment only, and none
    // to a server that took no cancel.
    if (m_base.ReabreConexao(&erro)) {
        GravaLog(QStringLiteral("TimerServerTimer - Conexão com o banco de dados restabelecida."), true, true);
        return true;
    }
    *Causa = QStringLiteral("A conexão com o banco de dados foi perdida (") + perda.trimmed() +
             QStringLiteral(") e não pôde ser restabelecida") +
             (erro.trimmed().isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + erro.trimmed());
    return false;
}

void TExecutorTarefas::descartaPendentes()
{
    for (const TEmailPendente &p : std::as_const(m_pendentes))
        if (!p.Email.ModoLink())
            removeAnexos(p.Email.Anexos.value_or(QStringList()));
    m_pendentes.clear();
    m_erroPendente.reset();
}

bool TExecutorTarefas::interrompePorPerda(const QString &Causa)
{
    GravaLog(QStringLiteral("TimerServerTimer - ") + Causa, true, true);
    descartaPendentes();
    m_interrupcao = TInterrupcao{Causa, true};
    if (Pendentes && m_tarefa)
        ++Pendentes->PerdasSeguidas[chave(*m_tarefa)];
    return false;
}

void TExecutorTarefas::emailErro(const TDadosAgenda &Tarefa, const QString &Assunto, const QString &Causa, bool Agora)
{
    if (Tarefa.EmaErr.isEmpty())
        return;
    const QString causa = Causa.isEmpty() ? QStringLiteral("Erro desconhecido.") : Causa;
    if (!Agora && m_execucao && !m_concluida) {
        // Queued with the run's end, an error address that the queue refuses would take the
        // run's other mails down with it: it is told in the log instead.
        if (const QString invalidos = TextoDestinatariosInvalidos(Tarefa.EmaErr); !invalidos.isEmpty()) {
            GravaLog(QStringLiteral("Erro ao enviar Email: ") + invalidos, true, true);
            return;
        }
        if (!m_erroPendente) {
            m_erroPendente.emplace();
            m_erroPendente->Destinatarios = Tarefa.EmaErr;
            m_erroPendente->Assunto = Assunto;
            m_erroPendente->Remetente = Tarefa.EMailRemetente;
        } else if (m_erroPendente->Assunto.startsWith(PrefixoAviso) && !Assunto.startsWith(PrefixoAviso)) {
            // A warning's mail becomes the error mail when a failure follows.
            m_erroPendente->Assunto = Assunto;
        }
        if (!m_causasErro.contains(causa))
            m_causasErro << causa;
        m_erroPendente->Erro = m_causasErro.join(QStringLiteral("\r\n"));
        return;
    }
    TEmailTarefa e;
    e.Destinatarios = Tarefa.EmaErr;
    e.Assunto = Assunto;
    e.Remetente = Tarefa.EMailRemetente;
    e.Erro = causa;
    m_base.EnfileiraEmail(e, nullptr);
}

int TExecutorTarefas::VerificaInterrompidas()
{
    if (Pendentes)
        Pendentes->Novas = false;
    const std::vector<TExecucaoTarefa> interrompidas = m_base.LeInterrompidas();
    // The runs of other computers (or users) whose sign of life is too old: their program
    // stopped (its computer may be down for good), and nobody else tells them.
    std::vector<TExecucaoTarefa> abandonadas = m_base.LeExecucoesAlheias();
    const QDateTime agora = ombrix::agora();
    std::erase_if(abandonadas,
                  [&](const TExecucaoTarefa &e) { return !SinalVidaVencido(e.Sinal, agora, TempoAbandonada); });
    if (interrompidas.empty() && abandonadas.empty())
        return 0;
    const std::vector<TDadosAgenda> agenda = m_base.LeAgenda();
    const auto daAgenda = [&agenda](const TExecucaoTarefa &e) {
        const TDadosAgenda *tarefa = nullptr;
        for (const TDadosAgenda &t : agenda)
            if (t.CodFil == e.CodFil && t.Sequen.toString() == e.Sequen.toString())
                tarefa = &t;
        return tarefa;
    };
    int informadas = 0;
    for (const TExecucaoTarefa &e : interrompidas) {
        const TDadosAgenda *tarefa = daAgenda(e);
        // A run of this very program ended before its end for a reason it kept; one it
        // did not keep (none is expected) is told as such, not as a program that ended.
        const QString processo = TextoProcessoExecucao(e);
        TInterrupcao interrupcao;
        if (Pendentes && Pendentes->Motivos.contains(processo))
            interrupcao = Pendentes->Motivos.value(processo);
        else if (e.Processo == QCoreApplication::applicationPid() && e.Instancia == IdentidadeProcesso(e.Processo))
            interrupcao.Motivo = QStringLiteral("O fim da execução não pôde ser gravado no banco de dados.");
        if (informaInterrompida(e, tarefa, -1, interrupcao))
            ++informadas;
        if (Pendentes)
            Pendentes->Motivos.remove(processo);
    }
    // Only the runs of the tasks that this program could run (active ones of its agenda).
    for (const TExecucaoTarefa &e : abandonadas)
        if (const TDadosAgenda *tarefa = daAgenda(e);
            tarefa && informaInterrompida(e, tarefa, -1, TInterrupcao{TextoExecucaoAbandonada(e), true}))
            ++informadas;
    return informadas;
}

bool TExecutorTarefas::informaInterrompida(const TExecucaoTarefa &E, const TDadosAgenda *Tarefa, int No,
                                           const TInterrupcao &Interrupcao)
{
    const QString texto = TextoExecucaoInterrompida(E, Interrupcao.Motivo);
    TLogConsulta log;
    log.DataHora = ombrix::agora();
    log.Nome = E.Nome;
    log.Mensagens = texto;
    if (!m_base.RegistraInterrompida(log, E)) {
        GravaLog(QStringLiteral("TimerServerTimer - execução interrompida já informada por outro servidor: ") + E.Titulo);
        return false;
    }
    const int no = No >= 0 || !m_arvore.IncluiTarefa ? No : m_arvore.IncluiTarefa(E.Titulo);
    m_mensagens.clear();
    mensagem(no, texto, ImagemFalha);
    if (ExecucaoComFalha)
        ExecucaoComFalha(E.Titulo, texto, true);
    // The run's own failures are not mailed: it runs again. A queue that held the run's
    // mails past the limit would hold this one too: the run log tells it.
    if (Tarefa && Interrupcao.Email)
        emailErro(*Tarefa, QStringLiteral("Erro: Execução interrompida da tarefa ") + E.Titulo, texto, true);
    return true;
}

void TExecutorTarefas::salveArquivosEmail(const TTarefa &Acao, const QString &Link, const QStringList &Gerados,
                                          const QStringList &Visoes, int Indice, QStringList &Anexos)
{
    const QString arquivo = ObtemNomeArquivoVisao(Acao, Visoes, Indice) + QLatin1Char('.') + Acao.Extensao;
    const bool dados = Acao.Extensao == QLatin1String("TXT") || Acao.Extensao == QLatin1String("QVD");
    if (Link.startsWith(QLatin1String("::LINK::"))) {
        QString caminho = Link.mid(8);
        if (Acao.TipoPagina == TTipoPaginaTarefa::RelatorioCubo && Visoes.size() > 1 && !dados)
            caminho = linkDaVisao(caminho, Visoes.value(Indice), Acao.Extensao);
        const QString pasta = QFileInfo(Link.mid(8)).path();
        if (!ArquivoDentroDaPasta(caminho, pasta))
            throw Erro(semArquivo(caminho, pasta));
        // The copies under the link are what the mail names: the plain files written for
        // it in the temporary folder go.
        auto removeTemporario = [this](const QString &f) {
            if (!PastaTemporaria.isEmpty() && ArquivoDentroDaPasta(f, PastaTemporaria))
                QFile::remove(f);
        };
        if (dados || Gerados.isEmpty()) {
            copiaSobrescrevendo(arquivo, caminho);
            Anexos << caminho;
            removeTemporario(arquivo);
            return;
        }
        const QStringList nomes = NomesCopiasLink(caminho, Acao.Extensao, int(Gerados.size()));
        for (int i = 0; i < Gerados.size(); ++i) {
            copiaSobrescrevendo(Gerados.at(i), nomes.at(i));
            Anexos << nomes.at(i);
            removeTemporario(Gerados.at(i));
        }
        return;
    }
    if (!m_acoes.ArquivaAnexo)
        throw Erro(indisponivel(QStringLiteral("O arquivo de anexos do servidor")));
    // Filing reads the public folder from the database: on a live connection (the server
    // may have ended it while the report was written).
    if (QString causa; m_execucao && !conexaoPronta(&causa))
        throw Erro(causa, TipoErro::Banco);
    const QStringList lista = dados || Gerados.isEmpty() ? QStringList{arquivo} : Gerados;
    for (const QString &f : lista) {
        Anexos << m_acoes.ArquivaAnexo(f);
        // The filed copy is the one the mail takes (encrypted when the archive is): the
        // plain one written for it in the temporary folder goes.
        if (!PastaTemporaria.isEmpty() && ArquivoDentroDaPasta(f, PastaTemporaria))
            QFile::remove(f);
    }
}

bool TExecutorTarefas::InicializaServer(const TDadosAgenda &Tarefa, int No)
{
    GravaLog(QStringLiteral("InicializaServer - Inicio"));
    struct Fim { ~Fim() { GravaLog(QStringLiteral("InicializaServer - Fim")); } } fim;
    m_mensagens.clear();

    const QString formato = CaminhoFormatoTarefa(Tarefa.PastaFormatos, Tarefa.NomCon);
    // A name that leads to nothing is not found; one that leads to something other than a
    // regular file (a pipe, a device, a folder) is refused by the reading below, which
    // says what it is.
    if (formato.isEmpty() || !QFileInfo::exists(formato)) {
        const QString mostrado = formato.isEmpty() ? Tarefa.PastaFormatos + Tarefa.NomCon : formato;
        return falhaTarefa(Tarefa, No,
                           QStringLiteral("Não foi possível executar esta tarefa pois o arquivo \"") + mostrado +
                               QStringLiteral("\" não foi encontrado!"));
    }
    // An analysis that cannot be read ends the task here: its actions would each fail (and
    // warn) on their own, and its e-mail would go out with nothing attached.
    if (const QString motivo = m_acoes.VerificaFormato ? m_acoes.VerificaFormato(formato) : QString();
        !motivo.isEmpty())
        return falhaTarefa(Tarefa, No,
                           QStringLiteral("Não foi possível executar esta tarefa pois o arquivo \"") + formato +
                               QStringLiteral("\" não pôde ser lido: ") + motivo);
    const QString padrao = TituloPadraoTarefa(Tarefa.NomCon);
    const QString titulo = m_acoes.TituloFormato ? m_acoes.TituloFormato(formato, padrao) : padrao;
    if (Tarefa.Consulta || Tarefa.Decisor) {
        GravaLog(QStringLiteral("InicializaServer - TITTAR : ") + Tarefa.Titulo);
        GravaLog(QStringLiteral("InicializaServer - APEUSU : ") + Tarefa.ApeUsu);
        GravaLog(QStringLiteral("InicializaServer - FORMATO: ") + formato);
    }
    const std::vector<TTarefa> acoes =
        MontaAcoesTarefa(Tarefa, formato, titulo, PastaTemporaria,
                         CaminhoFormatoTarefa(PastaFormatosServidor, Tarefa.NomCon));
    if (acoes.empty())
        return falhaTarefa(Tarefa, No,
                           QStringLiteral("Não foi possível executar a tarefa pois não foram configurados e-mail ou "
                                          "caminho para salvar!"));

    bool registraLog = true, tudoCerto = true;
    const int passo = 100 / int(acoes.size());
    QString aberto;
    QStringList anexos;
    // The file for the e-mail was not made, or was made but could not be filed or copied.
    bool falhouSalvarEmail = false, falhouAnexar = false, cuboSemDimensoes = false;
    // The attachments in hand were filed in the public folder (not copies under a link).
    bool anexosArquivados = false;
    for (size_t i = 0; i < acoes.size(); ++i) {
        const TTarefa &a = acoes[i];
        // Each action on a live connection: one that the server ended meanwhile (its idle
        // limit, an administrator) is opened again before the action may need it.
        if (m_execucao) {
            QString causa;
            if (!conexaoPronta(&causa)) {
                if (anexosArquivados)
                    removeAnexos(anexos);
                return interrompePorPerda(causa);
            }
        }
        const qsizetype linhaAcao = m_mensagens.size();
        const int noAcao = mensagem(No, a.Mensagem, -1);
        // The files a document engine wrote under names of its own (the pages of an image
        // export): the action's line names them instead of the one it announced.
        QStringList escritos;
        QString erro;
        bool avisado = false; // the error address already heard of this failure
        auto falha = [&erro](const QString &m) { erro = m.isEmpty() ? QStringLiteral("Erro desconhecido.") : m; };
        // A message that several steps reported (a cancelled query told by each layer it
        // went through) stands once on the action's line.
        auto semRepeticoes = [](const QString &Texto) {
            QStringList vistas;
            for (const QString &l : Texto.split(QRegularExpression(QStringLiteral("\\r?\\n")))) {
                QString t = l.trimmed();
                if (t.endsWith(QLatin1String(" (Ok)")))
                    t.chop(5);
                if (!t.isEmpty() && !vistas.contains(t))
                    vistas << t;
            }
            return vistas.isEmpty() ? Texto : vistas.join(QStringLiteral("\r\n"));
        };
        try {
            if (a.Acao != TAcaoTarefa::EnviarEmail && a.Formato != aberto) {
                if (!m_acoes.AbreFormato)
                    falha(indisponivel(QStringLiteral("A execução de formatos salvos")));
                else if (m_acoes.AbreFormato(a.Formato, &erro)) {
                    aberto = a.Formato;
                    if (const QString aviso = m_acoes.AvisoFormato ? m_acoes.AvisoFormato() : QString();
                        !aviso.isEmpty()) {
                        m_mensagens << aviso;
                        GravaLog(QStringLiteral("InicializaServer - ") + aviso, true, true);
                        emailErro(Tarefa, PrefixoAviso + Tarefa.Titulo, aviso);
                    }
                } else
                    falha(erro);
            }
            auto irPara = [&](TTipoPaginaTarefa p) {
                if (!erro.isEmpty())
                    return false;
                GravaLog(QStringLiteral("InicializaServer - IrParaPagina ") + QString::number(int(p)));
                if (!m_acoes.IrParaPagina) {
                    falha(indisponivel(QStringLiteral("A página de destino da ação")));
                    return false;
                }
                if (!m_acoes.IrParaPagina(p, &erro)) {
                    falha(erro);
                    return false;
                }
                return true;
            };
            if (erro.isEmpty()) {
                switch (a.Acao) {
                case TAcaoTarefa::Imprimir:
                    if (irPara(a.TipoPagina)) {
                        if (!m_acoes.Imprime)
                            falha(indisponivel(QStringLiteral("A impressão")));
                        else if (!m_acoes.Imprime(a.Destino, a.Copias, &erro))
                            falha(erro);
                    }
                    break;
                case TAcaoTarefa::Salvar:
                case TAcaoTarefa::SalvarEmail: {
                    const bool cubo = a.TipoPagina == TTipoPaginaTarefa::Cubo ||
                                      a.TipoPagina == TTipoPaginaTarefa::RelatorioCubo;
                    QStringList visoes;
                    int passes = 1;
                    if (cubo) {
                        GravaLog(QStringLiteral("InicializaServer - Percorre todas as visões do cubo"));
                        visoes = m_acoes.VisoesCubo ? m_acoes.VisoesCubo() : QStringList();
                        passes = int(visoes.size());
                        if (!passes) {
                            falha(a.Acao == TAcaoTarefa::Salvar
                                      ? QStringLiteral("Não foi possível realizar a gravação do arquivo, pois não "
                                                       "existem dimensões posicionadas no Cubo.")
                                      : QStringLiteral("Não foi possível realizar o envio do e-mail, pois não existem "
                                                       "dimensões posicionadas no Cubo."));
                            cuboSemDimensoes = a.Acao == TAcaoTarefa::SalvarEmail;
                        }
                    }
                    const QString link = i + 1 < acoes.size() ? acoes[i + 1].Link : QString();
                    for (int j = 0; j < passes && erro.isEmpty(); ++j) {
                        if (a.TipoPagina == TTipoPaginaTarefa::RelatorioCubo && m_acoes.RestauraVisao &&
                            !m_acoes.RestauraVisao(j, &erro)) {
                            falha(erro);
                            break;
                        }
                        if (!irPara(a.TipoPagina))
                            break;
                        GravaLog(QStringLiteral("InicializaServer - Ação Salvar e Salvar para E-Mail"));
                        QStringList gerados;
                        if (!m_acoes.Salva) {
                            falha(indisponivel(QStringLiteral("A gravação de arquivos")));
                            break;
                        }
                        // Names taken from the analysis (its title, the view names) never
                        // lead the file out of the action's folder.
                        const QString nome = ObtemNomeArquivoVisao(a, visoes, j);
                        if (!a.Pasta.isEmpty() &&
                            !ArquivoDentroDaPasta(nome + QLatin1Char('.') + a.Extensao, a.Pasta)) {
                            falha(semArquivo(nome + QLatin1Char('.') + a.Extensao, a.Pasta));
                            break;
                        }
                        if (!m_acoes.Salva(nome, a.Extensao, &gerados, &erro)) {
                            falha(erro);
                            break;
                        }
                        escritos << (gerados.isEmpty() ? QStringList{nome + QLatin1Char('.') + a.Extensao} : gerados);
                        if (a.Acao == TAcaoTarefa::SalvarEmail) {
                            try {
                                anexosArquivados = !link.startsWith(QLatin1String("::LINK::"));
                                salveArquivosEmail(a, link, gerados, visoes, j, anexos);
                            } catch (const Erro &e) {
                                falha(QStringLiteral("Erro ao salvar arquivo: ") + e.mensagem());
                                falhouAnexar = true;
                            }
                        }
                    }
                    if (a.Acao == TAcaoTarefa::SalvarEmail)
                        falhouSalvarEmail = !erro.isEmpty();
                    break;
                }
                case TAcaoTarefa::EnviarEmail: {
                    // A mail whose file could not be made is not sent (the error mail tells),
                    // except a cube without dimensions, whose mail says so itself.
                    if (falhouSalvarEmail && !cuboSemDimensoes) {
                        falha(falhouAnexar
                                  ? QStringLiteral("O e-mail não foi enviado porque o arquivo gerado não pôde ser "
                                                   "anexado.")
                                  : QStringLiteral("O e-mail não foi enviado porque o arquivo não foi gerado."));
                        falhouSalvarEmail = falhouAnexar = false;
                        avisado = true; // by the failed save for it
                        break;
                    }
                    // Never the attachment body with nothing attached.
                    if (!cuboSemDimensoes && !a.Link.startsWith(QLatin1String("::LINK::")) && anexos.isEmpty()) {
                        falha(QStringLiteral("O e-mail não foi enviado porque nenhum arquivo foi anexado."));
                        break;
                    }
                    GravaLog(QStringLiteral("InicializaServer - Ação Enviar E-Mail"));
                    TEmailTarefa e;
                    e.Arquivo = cuboSemDimensoes ? QString() : a.Arquivo;
                    e.Destinatarios = a.Destino;
                    e.Anexos = anexos;
                    e.Link = a.Link;
                    e.Assunto = a.Assunto;
                    e.Remetente = a.Extensao;
                    // A recipient that is no address refuses the mail at once. In a claimed
                    // run the mail waits for the run's end, queued with its row.
                    QString motivo = TextoDestinatariosInvalidos(e.Destinatarios);
                    if (motivo.isEmpty() && m_execucao) {
                        m_pendentes.append({e, noAcao, a.Mensagem});
                    } else if (!motivo.isEmpty() || !m_base.EnfileiraEmail(e, &motivo)) {
                        falha(QStringLiteral("Erro ao enviar Email: ") +
                              (motivo.isEmpty() ? QStringLiteral("Erro desconhecido.") : motivo));
                        // The files filed for a mail that was not queued go.
                        if (!e.ModoLink())
                            removeAnexos(anexos);
                    }
                    anexos.clear();
                    anexosArquivados = false;
                    falhouSalvarEmail = falhouAnexar = cuboSemDimensoes = false;
                    break;
                }
                case TAcaoTarefa::ExportarSAC:
                    if (irPara(TTipoPaginaTarefa::Grade)) {
                        if (!m_acoes.ExportaSAC)
                            falha(indisponivel(QStringLiteral("A exportação para o SAC")));
                        else if (!m_acoes.ExportaSAC(&erro))
                            falha(erro);
                    }
                    break;
                }
            }
        } catch (const std::exception &e) {
            falha(QString::fromUtf8(e.what()));
        }
        const QString anunciado = QStringLiteral(" Para arquivo: ");
        if (const qsizetype p = a.Mensagem.lastIndexOf(anunciado);
            p >= 0 && !escritos.isEmpty() && escritos != QStringList{a.Destino + QLatin1Char('.') + a.Extensao}) {
            const QString texto = a.Mensagem.left(p) + anunciado + escritos.join(QStringLiteral(", "));
            if (linhaAcao < m_mensagens.size())
                m_mensagens[linhaAcao] = texto;
            if (m_arvore.DefineTexto)
                m_arvore.DefineTexto(noAcao, texto);
        }
        if (!erro.isEmpty())
            erro = semRepeticoes(erro);
        // The database went away during the action (a restart, its sessions ended from
        // outside): the run did not fail, it was cut short, and runs again; a task whose
        // runs keep losing it fails after a few. The session lost may be the action's own
        // (the query's, which its worker opens for it and drops with it) while the main
        // one still answers: the run is cut short all the same, and the next query opens
        // a session of its own again. A main connection that was lost too is opened again
        // before the run is told.
        if (!erro.isEmpty() && m_execucao && Pendentes && !fechando() && PareceConexaoPerdida(erro) &&
            Pendentes->PerdasSeguidas.value(chave(Tarefa)) + 1 < PerdasMaximas) {
            const QString perda = m_base.VerificaConexao();
            GravaLog(perda.isEmpty() ? QStringLiteral("TimerServerTimer - Sessão da ação perdida (a conexão principal "
                                                      "responde): ") + LinhaConexaoPerdida(erro)
                                     : QStringLiteral("TimerServerTimer - Conexão com o banco de dados perdida: ") + perda,
                     true, true);
            mensagem(No, erro, ImagemFalha);
            if (m_arvore.DefineImagem)
                m_arvore.DefineImagem(noAcao, ImagemFalha);
            if (anexosArquivados)
                removeAnexos(anexos);
            return interrompePorPerda(QStringLiteral("A conexão com o banco de dados foi perdida durante a "
                                                     "execução: ") +
                                      LinhaConexaoPerdida(erro));
        }
        if (!erro.isEmpty()) {
            GravaLog(QStringLiteral("InicializaServer - Houve Erro Critico - Form Esta Fechando? ") +
                     (fechando() ? QStringLiteral("-1") : QStringLiteral("0")));
            registraLog = false;
            tudoCerto = false;
            mensagem(No, erro, ImagemFalha);
            if (m_arvore.DefineImagem)
                m_arvore.DefineImagem(noAcao, ImagemFalha);
            // An action that the program's end cut short (its query cancelled) is told by
            // the mail of the interrupted run alone. A send that failed is told like the
            // others: the error mail goes by its own row of the queue.
            if (!fechando() && !avisado)
                emailErro(Tarefa, QStringLiteral("Erro: ") + a.Mensagem, erro);
        } else {
            GravaLog(QStringLiteral("InicializaServer - Não Houve Erro Critico"));
            if (m_arvore.DefineImagem)
                m_arvore.DefineImagem(noAcao, ImagemAcaoTarefa(a.Acao));
        }
        if (m_arvore.Progresso)
            m_arvore.Progresso(int(i + 1) * passo);
        if (fechando())
            return false;
    }
    if (m_arvore.Progresso)
        m_arvore.Progresso(-1);
    TLogConsulta log;
    if (registraLog) {
        GravaLog(QStringLiteral("InicializaServer - Grava Log Consulta"));
        log = m_acoes.LogConsulta ? m_acoes.LogConsulta() : TLogConsulta();
    }
    // A failed run has no query of its own to log: its row holds the format and what the
    // run tree said.
    if (!registraLog || !log.DataHora.isValid())
        log.Nome = QFileInfo(formato).fileName();
    return gravaLog(log, No) && tudoCerto;
}

bool TExecutorTarefas::falhaTarefa(const TDadosAgenda &Tarefa, int No, const QString &Texto)
{
    mensagem(No, Texto, ImagemFalha);
    emailErro(Tarefa, QStringLiteral("Erro: ") + Tarefa.Titulo, Texto);
    TLogConsulta log;
    log.Nome = QFileInfo(CaminhoFormatoTarefa(Tarefa.PastaFormatos, Tarefa.NomCon)).fileName();
    if (log.Nome.isEmpty())
        log.Nome = TituloPadraoTarefa(Tarefa.NomCon);
    gravaLog(log, No);
    return false;
}

void TExecutorTarefas::removeAnexos(const QStringList &Anexos)
{
    if (!m_acoes.RemoveAnexo)
        return;
    for (const QString &g : Anexos) {
        try {
            m_acoes.RemoveAnexo(g);
        } catch (const std::exception &x) {
            GravaLog(QStringLiteral("InicializaServer - ") + QString::fromUtf8(x.what()), true, true);
        }
    }
}

bool TExecutorTarefas::gravaLog(TLogConsulta Log, int No)
{
    if (!Log.DataHora.isValid()) {
        // No query record of this run: the task's format, now.
        Log.DataHora = ombrix::agora();
        Log.Servidor = true;
    }
    // The task's node first: two tasks of one analysis are told apart.
    QStringList linhas = m_mensagens;
    if (!m_textoTarefa.isEmpty())
        linhas.prepend(m_textoTarefa);
    Log.Mensagens = linhas.join(QStringLiteral("\r\n"));
    // A run's row ends it: written with its mails and the removal of its start record, so
    // that it counts as done or, cut short before, as interrupted, never both.
    if (m_execucao && !m_concluida)
        return concluiExecucao(std::move(Log), No);
    try {
        m_base.GravaLogExecucao(Log);
        return true;
    } catch (const Erro &e) {
        mensagem(No, e.mensagem(), ImagemFalha);
        return false;
    }
}

bool TExecutorTarefas::concluiExecucao(TLogConsulta Log, int No)
{
    const auto textoLog = [this] {
        QStringList l = m_mensagens;
        if (!m_textoTarefa.isEmpty())
            l.prepend(m_textoTarefa);
        return l.join(QStringLiteral("\r\n"));
    };
    const auto emailsDaExecucao = [this] {
        QList<TEmailTarefa> l;
        for (const TEmailPendente &p : std::as_const(m_pendentes))
            l << p.Email;
        if (m_erroPendente)
            l << *m_erroPendente;
        return l;
    };
    bool certo = true, comEmails = true, comRegistro = true, reaberta = false;
    // The error mail that goes on its own once the end is written (the queue refused the
    // run's mails): its subject and causes.
    std::optional<std::pair<QString, QString>> erroAParte;
    for (;;) {
        // The end goes on a live connection: one lost meanwhile (a restart, a session that
        // the server or an administrator ended while the report was written) is opened
        // again first.
        QString causa;
        if (!conexaoPronta(&causa))
            return interrompePorPerda(causa);
        const QList<TEmailTarefa> emails = comEmails ? emailsDaExecucao() : QList<TEmailTarefa>();
        try {
            m_base.ConcluiExecucao(comRegistro ? &Log : nullptr, emails, *m_execucao);
            break;
        } catch (const Erro &e) {
            // The limit or the end signal cut the end short (a mail queue held locked by
            // someone else): nothing of it was kept, so the run did not end. It is told
            // interrupted and runs again, its mails then queued once.
            if (e.tipo() == TipoErro::Cancelado) {
                descartaPendentes();
                m_interrupcao = TInterrupcao{e.mensagem(), false};
                return false;
            }
            // The connection was lost during the end (the check finds it gone, or the
            // failure tells of it while a session answers again): once open again, the end
            // is written once (a commit whose answer was lost has written it already).
            if (!reaberta && (PareceConexaoPerdida(e.mensagem()) || !m_base.VerificaConexao().isEmpty())) {
                reaberta = true;
                if (!conexaoPronta(&causa))
                    return interrompePorPerda(causa);
                try {
                    if (!m_base.InicioPendente(*m_execucao))
                        break;
                } catch (const Erro &x) {
                    return interrompePorPerda(x.mensagem());
                }
                continue;
            }
            const auto *conclusao = dynamic_cast<const TErroConclusao *>(&e);
            const std::optional<TEtapaConclusao> etapa =
                conclusao ? std::optional<TEtapaConclusao>(conclusao->etapa()) : std::nullopt;
            if (etapa == TEtapaConclusao::Emails && comEmails && !emails.isEmpty()) {
                // The queue refused the mails: each send is told failed with the reason
                // (tree, run log, its filed attachments removed), the run ends without them,
                // and the error address hears it by a mail of its own.
                const QString texto = QStringLiteral("Erro ao enviar Email: ") + e.mensagem();
                for (const TEmailPendente &p : std::as_const(m_pendentes)) {
                    mensagem(No, texto, ImagemFalha);
                    if (m_arvore.DefineImagem)
                        m_arvore.DefineImagem(p.No, ImagemFalha);
                }
                if (m_pendentes.isEmpty())
                    mensagem(No, texto, ImagemFalha);
                const QString assunto = m_erroPendente          ? m_erroPendente->Assunto
                                        : m_pendentes.isEmpty() ? QString()
                                                                : QStringLiteral("Erro: ") + m_pendentes.first().Mensagem;
                descartaPendentes();
                m_causasErro << texto;
                erroAParte.emplace(assunto, m_causasErro.join(QStringLiteral("\r\n")));
                // A failed run's row: no rows, no statement of its own.
                Log.Mensagens = textoLog();
                Log.Linhas = 0;
                Log.Sql.clear();
                comEmails = false;
                certo = false;
                continue;
            }
            if (etapa == TEtapaConclusao::Assumida) {
                // Another server took the run over meanwhile: the end was rolled back whole,
                // so its report goes once, from the run there.
                GravaLog(QStringLiteral("TimerServerTimer - ") + e.mensagem(), true, true);
                mensagem(No, e.mensagem(), ImagemFalha);
                descartaPendentes();
                m_concluida = true;
                return false;
            }
            if (etapa == TEtapaConclusao::Registro && comRegistro) {
                // The run-log row refused (a trigger, a constraint): the run ends without
                // it, its report goes, and the failure is told in the tree and to the error
                // address.
                const QString texto =
                    QStringLiteral("Erro ao gravar o registro da execução no banco de dados: ") + e.mensagem();
                mensagem(No, texto, ImagemFalha);
                if (erroAParte)
                    erroAParte->second += QStringLiteral("\r\n") + texto;
                else if (m_tarefa)
                    emailErro(*m_tarefa, QStringLiteral("Erro: ") + m_tarefa->Titulo, texto);
                comRegistro = false;
                certo = false;
                continue;
            }
            // The end could not be written: its start record stays, and the run is told
            // interrupted with this reason once the database takes it.
            const QString texto = QStringLiteral("O fim da execução não pôde ser gravado no banco de dados: ") +
                                  e.mensagem();
            mensagem(No, texto, ImagemFalha);
            descartaPendentes();
            if (Pendentes) {
                Pendentes->Motivos.insert(TextoProcessoExecucao(*m_execucao), TInterrupcao{texto, true});
                Pendentes->Novas = true;
            }
            return false;
        }
    }
    m_pendentes.clear();
    m_erroPendente.reset();
    m_concluida = true;
    if (erroAParte && m_tarefa)
        emailErro(*m_tarefa, erroAParte->first.isEmpty() ? QStringLiteral("Erro: ") + m_tarefa->Titulo : erroAParte->first,
                  erroAParte->second, true);
    return certo;
}
