// Figures of the task runner: one pass over 1,000 due tasks with stubbed actions (target
// under 2 s) and the next run of 100,000 tasks (target under 100 ms).
#include "platform/machine.h"
#include "tasks/qvuexecutortarefas.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {
struct Relogio : ombrix::MachineResponder {
    // The fixed clock reads 09:00 on the tasks' own date. Every task below is set between 00:00
    // and 01:56:33, so all of them are earlier than this clock.
    QDateTime now() override { return QDateTime(QDate(2026, 12, 13), QTime(9, 0)); }
};

// Tasks in memory; the agenda is sorted on every read, as the server would.
struct Base : TBaseTarefas {
    std::vector<TDadosAgenda> tarefas;
    int logs = 0;
    // Tasks dated in year 9999 are left out. The stable sort keeps insertion order among equal
    // times.
    std::vector<TDadosAgenda> LeAgenda() override
    {
        std::vector<TDadosAgenda> l;
        for (const auto &t : tarefas)
            if (t.DataHora.Data.year() < 9999)
                l.push_back(t);
        std::stable_sort(l.begin(), l.end(), [](const auto &a, const auto &b) { return a.DataHora < b.DataHora; });
        return l;
    }
    bool GravaProximaExecucao(const TDadosAgenda &t, const TProximaExecucao &p, const TMomentoTarefa &) override
    {
        // Sequen doubles as the index into tarefas, which holds because main sets Sequen to each
        // task's position.
        tarefas[size_t(t.Sequen.toInt())].DataHora = p.Momento;
        return true;
    }
    void RegistraInicio(const TExecucaoTarefa &) override {}
    void RegistraFim(const TExecucaoTarefa &) override {}
    std::vector<TExecucaoTarefa> LeInterrompidas() override { return {}; }
    bool SuspendeTarefa(const TDadosAgenda &t) override
    {
        // Suspension moves the date to year 9999, which LeAgenda then filters out.
        tarefas[size_t(t.Sequen.toInt())].DataHora.Data = QDate(9999, 1, 1);
        return true;
    }
    void GravaLogExecucao(const TLogConsulta &) override { ++logs; }
    bool EnfileiraEmail(const TEmailTarefa &, QString *) override { return true; }
};
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Relogio relogio;
    // The clock is installed before anything reads the time and cleared again before returning.
    ombrix::setMachine(&relogio);
    QTemporaryDir dir;
    {
        // Creates an empty file under the name that every task's NomCon gives; the inner scope
        // closes it right away.
        QFile f(dir.filePath(QStringLiteral("F.QVF")));
        f.open(QIODevice::WriteOnly);
    }

    Base base;
    const int n = 1000;
    for (int i = 0; i < n; ++i) {
        TDadosAgenda a;
        a.Sequen = i;
        a.Titulo = QStringLiteral("Tarefa %1").arg(i);
        a.NomCon = QStringLiteral("F.QVF");
        a.PastaFormatos = dir.path();
        // The time is i*7 % 32000 seconds after midnight. The largest, at i = 999, is 6993 s, that
        // is 01:56:33.
        a.DataHora = {QDate(2026, 12, 13), QTime(0, 0).addSecs(i * 7 % 32000)};
        a.Repeticao.Agenda = i % 3;
        // The day and month flags are indexed from 1: i % 7 + 1 falls in 1..7 and i % 12 + 1 in
        // 1..12.
        a.Repeticao.DiaSemana[(i % 7) + 1] = true;
        a.Repeticao.Mes[(i % 12) + 1] = true;
        a.Consulta = true;
        a.ForSal = QStringLiteral("T");
        a.Salvar = dir.filePath(QStringLiteral("saida"));
        a.EMail = QStringLiteral("a@x");
        a.ForMai = QStringLiteral("D");
        base.tarefas.push_back(a);
    }
    TAcoesExecucao acoes;
    // Every stubbed action succeeds at once, so the pass times the runner's own scheduling and
    // bookkeeping.
    acoes.AbreFormato = [](const QString &, QString *) { return true; };
    acoes.IrParaPagina = [](TTipoPaginaTarefa, QString *) { return true; };
    acoes.Salva = [](const QString &, const QString &, QStringList *, QString *) { return true; };
    acoes.ArquivaAnexo = [](const QString &a) { return a; };
    int nos = 0;
    TArvoreExecucao arvore;
    // Each tree node, task or message, gets the next integer id.
    arvore.IncluiTarefa = [&](const QString &) { return nos++; };
    arvore.IncluiMensagem = [&](int, const QString &, int) { return nos++; };
    TExecutorTarefas executor(base, acoes, arvore);
    executor.PastaTemporaria = dir.path();
    QElapsedTimer t;
    t.start();
    const int executadas = executor.ExecutaPassagem();
    const qint64 passagem = t.elapsed();
    std::printf("passagem: %d tarefas vencidas, %d executadas, %d logs, %lld ms (limite 2000 ms)\n", n, executadas,
                base.logs, static_cast<long long>(passagem));

    std::vector<TRepeticaoTarefa> repeticoes(100000);
    for (size_t i = 0; i < repeticoes.size(); ++i) {
        TRepeticaoTarefa &r = repeticoes[i];
        r.Agenda = int(i % 3);
        r.Repete = int(i % 5) + 1;
        r.DiaSemana[(i % 7) + 1] = true;
        r.Mes[(i % 12) + 1] = true;
        r.TipMes = int(i % 2);
        r.DiaMes = int(i % 31) + 1;
        // Every fifth rule (i % 5 == 4) gets week 9; the others get weeks 1 to 4.
        r.Semana = i % 5 == 4 ? 9 : int(i % 5) + 1;
        r.DiaSem = int(i % 7) + 1;
    }
    t.restart();
    qint64 soma = 0;
    for (const TRepeticaoTarefa &r : repeticoes)
        soma += CalculaProximaExecucao(QDate(2026, 12, 13), QTime(8, 30), r, std::nullopt).Momento.Data.toJulianDay();
    const qint64 calculo = t.elapsed();
    std::printf("próxima execução: %zu tarefas, %lld ms (limite 100 ms) [%lld]\n", repeticoes.size(),
                static_cast<long long>(calculo), static_cast<long long>(soma % 1000));
    ombrix::setMachine(nullptr);
    // The exit status is 0 only when both figures are under their limits.
    return passagem < 2000 && calculo < 100 ? 0 : 1;
}
