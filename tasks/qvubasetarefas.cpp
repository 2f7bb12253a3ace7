#include "tasks/qvubasetarefas.h"

#include "core/qvucache_sql.h"
#include "core/qvuesperabanco.h"
#include "core/qvufnger_log.h"
#include "platform/erro.h"
#include "platform/leitura.h"
#include "platform/transactionguard.h"
#include "tasks/qvuexecutortarefas_comum.h"
#include "tasks/qvugravalogconsulta.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cerrno>
#include <signal.h>
#include <utility>

using ombrix::Erro;
using ombrix::TipoErro;
using ombrix::vigiado;
using ombrix::tarefas::chave;

namespace {
// An empty text that a driver binds as '' (a null QString is bound as NULL, which no
// condition "= ?" meets).
QString naoNulo(const QString &Texto) { return Texto.isNull() ? QString(QLatin1String("")) : Texto; }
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
