// The runner's pass: due tasks in DATHOR order, a failing task marked failed with its next
// run stored while the next task runs, the start record of a run and the report of one
// that never ended, the error mail and its cause, faults of printing, filing and the mail
// queue, cube views, names from the analysis that would leave their folder, a clock that
// changes; and a pass on each server with two due tasks where the first fails.
#include "apoiotarefas.h"
#include "core/qvusalvaarqservidor.h"
#include "tasks/qvuconexaotarefas.h"
#include "tasks/qvuexecutortarefas.h"
#include "tests/common/espera.h"
#include "tests/common/testdb.h"

#include <QDirIterator>
#include <QProcess>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QSqlError>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>

using ombrix::test::Server;

namespace {
// The run tree as text lines: "tarefa", "  mensagem [imagem]".
struct Arvore {
    QStringList linhas;
    QList<int> imagens;
    TArvoreExecucao ligacoes()
    {
        TArvoreExecucao a;
        a.IncluiTarefa = [this](const QString &t) { linhas << t; imagens << 28; return int(linhas.size() - 1); };
        a.IncluiMensagem = [this](int, const QString &t, int i) {
            linhas << QStringLiteral("  ") + t;
            imagens << i;
            return int(linhas.size() - 1);
        };
        a.DefineImagem = [this](int no, int i) { imagens[no] = i; };
        a.DefineTexto = [this](int no, const QString &t) { linhas[no] = QStringLiteral("  ") + t; };
        return a;
    }
    QString texto() const
    {
        QStringList l;
        for (int i = 0; i < linhas.size(); ++i)
            l << linhas[i] + QStringLiteral(" [") + QString::number(imagens[i]) + QLatin1Char(']');
        return l.join(QLatin1Char('\n'));
    }
};

// Tasks in memory; a task claimed by another server first when asked.
struct BaseMemoria : TBaseTarefas {
    std::vector<TDadosAgenda> tarefas;
    QStringList movidasNaExecucao, logs, emails;
    QList<QStringList> anexos;
    QList<TEmailTarefa> mensagens;
    QList<TLogConsulta> registros;
    std::vector<TExecucaoTarefa> inicios; // start records not ended
    std::vector<TExecucaoTarefa> alheias; // those of other computers, with their sign of life
    QStringList sinais; // the sign of life of the runs: "inicia <title>", "encerra"
    bool recusaEmail = false; // the queue refuses every mail
    bool recusaRegistro = false; // the run log refuses a run's row
    std::function<void()> antesDaReserva; // may throw, as a claim whose wait was cut
    int cortaConclusao = 0; // the next ends of runs cut by the limit (a locked mail queue)
    // The connection: why it is lost (empty: it answers), whether it opens again, how often
    // it was opened; the next end written whose answer the lost connection never brings.
    QString perda;
    bool reabre = true;
    int reaberturas = 0;
    bool perdeRespostaDoFim = false;
    // The next end fails before it writes, telling of a lost session, while the check
    // finds the connection answering (a session the driver opened again meanwhile).
    bool perdeFimSoNaMensagem = false;
    QString VerificaConexao() override { return perda; }
    bool ReabreConexao(QString *Erro) override
    {
        if (!reabre) {
            *Erro = QStringLiteral("servidor fora do ar");
            return false;
        }
        perda.clear();
        ++reaberturas;
        return true;
    }
    static bool mesmo(const TExecucaoTarefa &a, const TExecucaoTarefa &b)
    {
        return a.Processo == b.Processo && a.Computador == b.Computador;
    }
    bool InicioPendente(const TExecucaoTarefa &e) override
    {
        const auto deE = [&e](const TExecucaoTarefa &i) { return mesmo(i, e); };
        return std::any_of(inicios.begin(), inicios.end(), deE) || std::any_of(alheias.begin(), alheias.end(), deE);
    }
    void ConcluiExecucao(const TLogConsulta *l, const QList<TEmailTarefa> &m, const TExecucaoTarefa &e) override
    {
        if (!perda.isEmpty())
            throw ombrix::Erro(perda, ombrix::TipoErro::Banco);
        if (perdeFimSoNaMensagem) {
            perdeFimSoNaMensagem = false;
            throw ombrix::Erro(QStringLiteral("Lost connection to server during query"), ombrix::TipoErro::Banco);
        }
        if (cortaConclusao > 0) {
            --cortaConclusao;
            throw ombrix::Erro(QStringLiteral("Um registro ou tabela está bloqueado por outra sessão."),
                               ombrix::TipoErro::Cancelado);
        }
        if (l && recusaRegistro)
            throw TErroConclusao(ombrix::Erro(QStringLiteral("valor longo demais para OX_HND")),
                                 TEtapaConclusao::Registro);
        TBaseTarefas::ConcluiExecucao(l, m, e);
        if (perdeRespostaDoFim) {
            perdeRespostaDoFim = false;
            perda = QStringLiteral("server closed the connection unexpectedly");
            throw ombrix::Erro(perda, ombrix::TipoErro::Banco);
        }
    }
    bool ReservaTarefa(const TDadosAgenda &t, const TProximaExecucao &p, const TExecucaoTarefa &e) override
    {
        if (antesDaReserva)
            antesDaReserva();
        return TBaseTarefas::ReservaTarefa(t, p, e);
    }
    std::vector<TDadosAgenda> LeAgenda() override
    {
        std::vector<TDadosAgenda> l;
        for (const auto &t : tarefas)
            l.push_back(t);
        std::stable_sort(l.begin(), l.end(), [](const auto &a, const auto &b) { return a.DataHora < b.DataHora; });
        return l;
    }
    TDadosAgenda *acha(const TDadosAgenda &t)
    {
        for (auto &x : tarefas)
            if (x.Sequen == t.Sequen)
                return &x;
        return nullptr;
    }
    bool GravaProximaExecucao(const TDadosAgenda &t, const TProximaExecucao &p, const TMomentoTarefa &) override
    {
        if (movidasNaExecucao.contains(t.Titulo))
            return false;
        acha(t)->DataHora = p.Momento;
        return true;
    }
    void RegistraInicio(const TExecucaoTarefa &e) override { inicios.push_back(e); }
    void RegistraFim(const TExecucaoTarefa &e) override
    {
        std::erase_if(inicios, [&e](const TExecucaoTarefa &i) { return mesmo(i, e); });
        std::erase_if(alheias, [&e](const TExecucaoTarefa &i) { return mesmo(i, e); });
    }
    std::vector<TExecucaoTarefa> LeInterrompidas() override { return inicios; }
    std::vector<TExecucaoTarefa> LeExecucoesAlheias() override { return alheias; }
    void IniciaSinalVida(const TExecucaoTarefa &e) override { sinais << QStringLiteral("inicia ") + e.Titulo; }
    void EncerraSinalVida() override { sinais << QStringLiteral("encerra"); }
    // The claim given back: DATHOR returns to the due moment while it holds the claimed one.
    // A run whose start record is gone was told by another program.
    bool RegistraInterrompida(const TLogConsulta &l, const TExecucaoTarefa &e) override
    {
        if (!perda.isEmpty())
            throw ombrix::Erro(perda, ombrix::TipoErro::Banco);
        if (!InicioPendente(e))
            return false;
        for (auto &x : tarefas)
            if (x.Sequen == e.Sequen && e.Devida.valido() && x.DataHora == e.Proxima)
                x.DataHora = e.Devida;
        return TBaseTarefas::RegistraInterrompida(l, e);
    }
    bool SuspendeTarefa(const TDadosAgenda &t) override
    {
        acha(t)->DataHora = TMomentoTarefa{QDate(9999, 1, 1), {}};
        return true;
    }
    void GravaLogExecucao(const TLogConsulta &l) override
    {
        logs << l.Nome;
        registros << l;
    }
    bool EnfileiraEmail(const TEmailTarefa &e, QString *Motivo) override
    {
        if (recusaEmail) {
            if (Motivo)
                *Motivo = QStringLiteral("fila recusada");
            return false;
        }
        mensagens << e;
        anexos << e.Anexos.value_or(QStringList());
        emails << e.Assunto + QStringLiteral(" -> ") + e.Destinatarios;
        return true;
    }
};

// The tasks of a server whose title begins with marca only (a test's own).
struct BaseMarcada : TBaseTarefasSQL {
    using TBaseTarefasSQL::TBaseTarefasSQL;
    QString marca;
    std::vector<TDadosAgenda> LeAgenda() override
    {
        std::vector<TDadosAgenda> l;
        for (auto &t : TBaseTarefasSQL::LeAgenda())
            if (t.Titulo.startsWith(marca))
                l.push_back(t);
        return l;
    }
};

// The run of task T (its analysis Ok.QVF) that another process began at Inicio, its claim
// storing the next run (*Proxima) at 7:00 on 14/12/2026.
TExecucaoTarefa execucaoDe(const TDadosAgenda &T, const QDateTime &Inicio, TProximaExecucao *Proxima)
{
    TExecucaoTarefa e;
    e.Inicio = Inicio;
    e.Titulo = T.Titulo;
    e.Nome = QStringLiteral("Ok.QVF");
    e.CodFil = T.CodFil;
    e.Sequen = T.Sequen;
    e.Processo = QCoreApplication::applicationPid() + 1;
    e.Devida = T.DataHora;
    Proxima->Momento = {QDate(2026, 12, 14), QTime(7, 0)};
    e.Proxima = Proxima->Momento;
    return e;
}

TDadosAgenda tarefa(int Seq, const QString &Titulo, const QString &NomCon, const QString &Pasta, QTime Hora)
{
    TDadosAgenda a;
    a.Sequen = Seq;
    a.Titulo = Titulo;
    a.NomCon = NomCon;
    a.PastaFormatos = Pasta;
    a.DataHora = {QDate(2026, 12, 13), Hora};
    a.Repeticao.Agenda = 0;
    a.Consulta = true;
    a.ForSal = QStringLiteral("T");
    a.Salvar = Pasta + QStringLiteral("/saida/") + Titulo + QStringLiteral(".txt");
    a.EmaErr = QStringLiteral("suporte@x");
    return a;
}
} // namespace

class TstExecutorTarefas : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    RelogioTeste m_relogio;

    // The rows of a test that runs on each server (column "servidor").
    static void linhasDosServidores()
    {
        QTest::addColumn<Server>("servidor");
        for (Server s : ombrix::test::allServers())
            QTest::newRow(qPrintable(ombrix::test::serverName(s))) << s;
    }

    QString formato(const QString &Nome)
    {
        QFile f(m_dir.filePath(Nome));
        f.open(QIODevice::WriteOnly);
        f.write("<QVF/>");
        return Nome;
    }

    // Saving writes the file (the title "Falha" fails).
    TAcoesExecucao acoes(QStringList *Feito)
    {
        TAcoesExecucao a;
        a.AbreFormato = [Feito](const QString &f, QString *erro) {
            *Feito << QStringLiteral("abre ") + QFileInfo(f).fileName();
            if (f.contains(QLatin1String("Falha"))) {
                *erro = QStringLiteral("Erro ao executar a consulta.");
                return false;
            }
            return true;
        };
        a.IrParaPagina = [](TTipoPaginaTarefa, QString *) { return true; };
        a.Salva = [Feito](const QString &arq, const QString &ext, QStringList *, QString *erro) {
            QDir().mkpath(QFileInfo(arq).path());
            QFile f(arq + QLatin1Char('.') + ext);
            *Feito << QStringLiteral("salva ") + QFileInfo(f.fileName()).fileName();
            if (f.open(QIODevice::WriteOnly) && f.write("dados") == 5)
                return true;
            *erro = f.errorString();
            return false;
        };
        return a;
    }
    // acoes, the attachments filed under "Emails/".
    TAcoesExecucao acoesComAnexos(QStringList *Feito)
    {
        TAcoesExecucao a = acoes(Feito);
        a.ArquivaAnexo = [](const QString &f) { return QStringLiteral("Emails/") + QFileInfo(f).fileName(); };
        return a;
    }
    // A task of analysis Formato, due at 8:00, that mails its report to a@x in ForMai's
    // form and saves no file.
    TDadosAgenda tarefaPorEmail(int Seq, const QString &Titulo, const QString &Formato = QStringLiteral("Ok.QVF"),
                                const QString &ForMai = QStringLiteral("T"))
    {
        TDadosAgenda t = tarefa(Seq, Titulo, formato(Formato), m_dir.path(), QTime(8, 0));
        t.Salvar.clear();
        t.EMail = QStringLiteral("a@x");
        t.ForMai = ForMai;
        return t;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_relogio.Agora = QDateTime(QDate(2026, 12, 13), QTime(9, 0));
        ombrix::setMachine(&m_relogio);
    }
    void cleanupTestCase() { ombrix::setMachine(nullptr); }

    void passagem()
    {
        BaseMemoria base;
        base.tarefas = {tarefa(2, "Segunda", formato("Ok.QVF"), m_dir.path(), QTime(8, 0)),
                        tarefa(1, "Primeira", formato("Falha.QVF"), m_dir.path(), QTime(7, 0)),
                        tarefa(3, "Futura", "Ok.QVF", m_dir.path(), QTime(10, 0)),
                        tarefa(4, "Sumida", "Nao/Existe.QVF", m_dir.path(), QTime(8, 30))};
        QStringList feito;
        Arvore arvore;
        TAcoesExecucao a = acoes(&feito);
        // Each run's start record is there while it works.
        const auto abre = a.AbreFormato;
        a.AbreFormato = [&](const QString &f, QString *erro) {
            feito << QString::number(base.inicios.size()) + QStringLiteral(" início");
            return abre(f, erro);
        };
        TExecutorTarefas e(base, a, arvore.ligacoes());
        QCOMPARE(e.ExecutaPassagem(), 3);
        QCOMPARE(e.Falhas(), 2);
        QVERIFY(base.inicios.empty());
        QCOMPARE(feito, (QStringList{"1 início", "abre Falha.QVF", "1 início", "abre Ok.QVF",
                                     "salva Segunda (Consulta).TXT"}));
        const QString esperado =
            "Primeira (13/12/2026 09:00:00) [28]\n"
            "  Exportando consulta Falha Para arquivo: " + m_dir.path() + "/saida/Primeira (Consulta).TXT [22]\n"
            "  Erro ao executar a consulta. [22]\n"
            "Segunda (13/12/2026 09:00:00) [28]\n"
            "  Exportando consulta Ok Para arquivo: " + m_dir.path() + "/saida/Segunda (Consulta).TXT [2]\n"
            "Sumida (13/12/2026 09:00:00) [28]\n"
            "  Não foi possível executar esta tarefa pois o arquivo \"" + m_dir.path() +
            "/Nao/Existe.QVF\" não foi encontrado! [22]";
        QCOMPARE(arvore.texto(), esperado);
        // Every due task got its next run (tomorrow), the failed ones too; the future one not.
        for (const auto &t : base.tarefas)
            QCOMPARE(t.DataHora.Data, t.Titulo == QLatin1String("Futura") ? QDate(2026, 12, 13) : QDate(2026, 12, 14));
        // Every run has its row, the failed ones too, with its task's node first.
        QCOMPARE(base.logs, (QStringList{"Falha.QVF", "Ok.QVF", "Existe.QVF"}));
        QCOMPARE(base.registros.at(0).Linhas, 0);
        QVERIFY(base.registros.at(0).Mensagens.startsWith(QStringLiteral("Primeira (13/12/2026 09:00:00)\r\n")));
        QVERIFY(base.registros.at(0).Mensagens.endsWith(QStringLiteral("\r\nErro ao executar a consulta.")));
        QVERIFY(base.registros.at(1).Mensagens.startsWith(QStringLiteral("Segunda (13/12/2026 09:00:00)\r\n")));
        QVERIFY(base.registros.at(2).Mensagens.contains(QStringLiteral("não foi encontrado!")));
        // The failed action and the missing analysis each warn the error address, with
        // the cause in the body and no word of attached files.
        QCOMPARE(base.emails, (QStringList{"Erro: Exportando consulta Falha Para arquivo: " + m_dir.path() +
                                               "/saida/Primeira (Consulta).TXT -> suporte@x",
                                           "Erro: Sumida -> suporte@x"}));
        QCOMPARE(CorpoEmail(base.mensagens.at(0)),
                 QStringLiteral("A tarefa agendada não foi concluída.<BR>Erro: Erro ao executar a consulta."));
        QVERIFY(CorpoEmail(base.mensagens.at(1)).contains(QStringLiteral("/Nao/Existe.QVF&quot; não foi encontrado!")));
        for (const TEmailTarefa &m : base.mensagens)
            QVERIFY(!CorpoEmail(m).contains(QStringLiteral("Segue")));
        // Nothing is due any more.
        QCOMPARE(e.ExecutaPassagem(), 0);
    }

    // A run that a kill cut short left its start record: the next start tells it in the
    // run tree, the run log and an error mail, clears the record, and the task (its next
    // run given back) runs again. A task that another server claimed first is left to it.
    void execucaoInterrompida()
    {
        BaseMemoria base;
        base.tarefas = {tarefa(7, "Noturna", formato("Ok.QVF"), m_dir.path(), QTime(2, 0)),
                        tarefa(8, "Movida", "Ok.QVF", m_dir.path(), QTime(2, 30))};
        base.tarefas[0].CodFil = QStringLiteral("01");
        base.movidasNaExecucao << QStringLiteral("Movida");
        TExecucaoTarefa morta;
        morta.Inicio = QDateTime(QDate(2026, 12, 13), QTime(2, 0, 5));
        morta.Nome = QStringLiteral("Ok.QVF");
        morta.Titulo = QStringLiteral("Noturna (diária)");
        morta.CodFil = QStringLiteral("01");
        morta.Sequen = 7;
        morta.Processo = 99999999;
        // The record as the run log stores it reads back.
        TExecucaoTarefa lida;
        QVERIFY(LeTextoInicioExecucao(TextoInicioExecucao(morta), &lida));
        QCOMPARE(lida.Titulo, morta.Titulo);
        QCOMPARE(lida.CodFil, QStringLiteral("01"));
        QCOMPARE(lida.Sequen.toString(), QStringLiteral("7"));
        QVERIFY(!LeTextoInicioExecucao(QStringLiteral("Enviando Consulta X por Email"), &lida));
        // The process and the claim kept beside it read back; an older record names the
        // process alone.
        TExecucaoTarefa reservada = morta;
        reservada.Devida = {QDate(2026, 12, 13), QTime(2, 0)};
        reservada.Proxima = {QDate(2026, 12, 14), QTime(2, 0)};
        reservada.Suspensa = true;
        TExecucaoTarefa processo;
        QVERIFY(LeTextoProcessoExecucao(TextoProcessoExecucao(reservada), &processo));
        QCOMPARE(processo.Processo, reservada.Processo);
        QVERIFY(processo.Devida == reservada.Devida && processo.Proxima == reservada.Proxima && processo.Suspensa);
        QVERIFY(LeTextoProcessoExecucao(QStringLiteral("PID 12"), &processo));
        QCOMPARE(processo.Processo, qint64(12));
        QVERIFY(!processo.Devida.valido());
        QVERIFY(!LeTextoProcessoExecucao(QStringLiteral("SELECT 1"), &processo));
        base.inicios = {morta};

        QStringList feito;
        Arvore arvore;
        TExecutorTarefas e(base, acoes(&feito), arvore.ligacoes());
        QCOMPARE(e.VerificaInterrompidas(), 1);
        const QString aviso = QStringLiteral("Execução interrompida: a tarefa Noturna (diária) começou em 13/12/2026 "
                                             "02:00:05 e não terminou (o programa foi encerrado durante a execução).");
        QCOMPARE(arvore.texto(), QStringLiteral("Noturna (diária) [28]\n  ") + aviso + QStringLiteral(" [22]"));
        QCOMPARE(base.registros.size(), 1);
        QCOMPARE(base.registros.first().Mensagens, aviso);
        QCOMPARE(base.registros.first().Nome, QStringLiteral("Ok.QVF"));
        QCOMPARE(base.emails, QStringList{"Erro: Execução interrompida da tarefa Noturna (diária) -> suporte@x"});
        QVERIFY(CorpoEmail(base.mensagens.first()).endsWith(aviso));
        QVERIFY(base.inicios.empty());
        QCOMPARE(e.VerificaInterrompidas(), 0);
        // A record that another program told first (gone by the time it is told here):
        // nothing told twice.
        {
            struct Alheia : BaseMemoria {
                TExecucaoTarefa lida;
                std::vector<TExecucaoTarefa> LeInterrompidas() override { return {lida}; }
            } alheia;
            alheia.tarefas = base.tarefas;
            alheia.lida = morta;
            Arvore vazia;
            TExecutorTarefas x(alheia, acoes(&feito), vazia.ligacoes());
            QCOMPARE(x.VerificaInterrompidas(), 0);
            QVERIFY(vazia.linhas.isEmpty() && alheia.registros.isEmpty() && alheia.emails.isEmpty());
        }

        // The task that another server claimed first (its row no longer the one read) is
        // left to it: not run here, its DATHOR untouched.
        QCOMPARE(e.ExecutaPassagem(), 1);
        QCOMPARE(base.tarefas[0].DataHora.Data, QDate(2026, 12, 14));
        QCOMPARE(base.tarefas[1].DataHora, (TMomentoTarefa{QDate(2026, 12, 13), QTime(2, 30)}));
        QVERIFY(!arvore.texto().contains(QStringLiteral("Movida")));
        QVERIFY(base.inicios.empty());
        // Only the task run here has a last result.
        QCOMPARE(e.UltimasExecucoes().keys(), QList<QString>{QStringLiteral("01|7")});

        // The claim's wait cut (the end signal, or the limit): nothing of the run is
        // written and the task stays due, with no result; at the program's end the pass
        // stops there, else the task is told and left aside (see reservaRecusadaNaoPara).
        for (const bool fechando : {true, false}) {
            BaseMemoria presa;
            presa.tarefas = {tarefa(10, "Retida", "Ok.QVF", m_dir.path(), QTime(4, 0))};
            bool fecha = false;
            presa.antesDaReserva = [&] {
                fecha = fechando;
                throw ombrix::Erro(QStringLiteral("Espera no banco de dados interrompida."), ombrix::TipoErro::Cancelado);
            };
            Arvore nada;
            TExecutorTarefas x(presa, acoes(&feito), nada.ligacoes());
            x.Fechando = [&fecha] { return fecha; };
            QStringList avisos;
            x.FalhaReserva = [&avisos](const QString &Chave, const QString &Texto) { avisos << Chave + ": " + Texto; };
            QCOMPARE(x.ExecutaPassagem(), 0);
            // The failure names the task and keeps the reason.
            QCOMPARE(avisos, fechando ? QStringList()
                                      : QStringList{QStringLiteral("|10: Não foi possível reservar a tarefa Retida para a "
                                                                   "execução: Espera no banco de dados interrompida.")});
            QCOMPARE(presa.tarefas[0].DataHora, (TMomentoTarefa{QDate(2026, 12, 13), QTime(4, 0)}));
            QVERIFY(presa.inicios.empty() && presa.registros.isEmpty() && presa.emails.isEmpty());
            QVERIFY(nada.linhas.isEmpty());
            // It did not run: a failure of the pass (the program's status says so).
            QCOMPARE(x.UltimasExecucoes().value(QStringLiteral("|10")), true);
            QCOMPARE(x.Falhas(), 1);
        }

        // The program is asked to end during a run: the run is told interrupted at once,
        // under its task, and gives its claim back (it runs at the next start). Its
        // query cancelled by that end fails the action: the interrupted run's mail alone
        // tells it.
        for (const bool cancelada : {false, true}) {
            bool fecha = false;
            TAcoesExecucao a = acoes(&feito);
            const auto abre = a.AbreFormato;
            a.AbreFormato = [&](const QString &f, QString *erro) {
                fecha = true;
                if (!cancelada)
                    return abre(f, erro);
                *erro = TextoConsultaCancelada();
                return false;
            };
            BaseMemoria longa;
            longa.tarefas = {tarefa(9, "Longa", "Ok.QVF", m_dir.path(), QTime(3, 0))};
            Arvore outra;
            TExecutorTarefas fechada(longa, a, outra.ligacoes());
            fechada.Fechando = [&fecha] { return fecha; };
            QCOMPARE(fechada.ExecutaPassagem(), 1);
            QCOMPARE(longa.tarefas[0].DataHora, (TMomentoTarefa{QDate(2026, 12, 13), QTime(3, 0)}));
            QVERIFY(longa.inicios.empty());
            QCOMPARE(longa.registros.size(), 1);
            QVERIFY(longa.registros.first().Mensagens.startsWith(QStringLiteral("Execução interrompida: a tarefa Longa ")));
            QCOMPARE(longa.emails, QStringList{"Erro: Execução interrompida da tarefa Longa -> suporte@x"});
            QVERIFY2(outra.texto().startsWith(QStringLiteral("Longa (13/12/2026 09:00:00) [28]\n")),
                     qPrintable(outra.texto()));
            QVERIFY2(outra.texto().endsWith(QStringLiteral("(o programa foi encerrado durante a execução). [22]")),
                     qPrintable(outra.texto()));
        }
    }

    // The sign of life kept in a start record's QTDMIN reads back; how often it is given.
    void sinalDeVida()
    {
        const QDateTime inicio(QDate(2026, 12, 13), QTime(2, 0, 5));
        QCOMPARE(CodigoSinalVida(0), -1);
        QCOMPARE(CodigoSinalVida(30), -31);
        QCOMPARE(CodigoSinalVida(-5), -1);
        QCOMPARE(MomentoSinalVida(inicio, CodigoSinalVida(0)), inicio);
        QCOMPARE(MomentoSinalVida(inicio, CodigoSinalVida(3600)), inicio.addSecs(3600));
        // An older program's record: no sign.
        QVERIFY(!MomentoSinalVida(inicio, 0).isValid());
        QVERIFY(!MomentoSinalVida(QDateTime(), -31).isValid());
        QCOMPARE(IntervaloSinalVida(TempoExecucaoAbandonadaPadrao), 30);
        QCOMPARE(IntervaloSinalVida(60), 12);
        QCOMPARE(IntervaloSinalVida(5), 1);
        QCOMPARE(IntervaloSinalVida(1), 1);
    }

    // A run of another computer is taken over once its sign of life is older than the
    // limit, and only when its task is one of the agenda: told once (tree, run log, the
    // error mail), its claim given back, and run again here. A record without a sign (an
    // older program's) or with a recent one is left alone.
    void execucaoAbandonada_data()
    {
        QTest::addColumn<bool>("comSinal");
        QTest::addColumn<int>("idade"); // seconds since the sign
        QTest::addColumn<int>("tempo"); // TempoAbandonada
        QTest::addColumn<bool>("naAgenda");
        QTest::addColumn<bool>("assumida");
        QTest::newRow("sinal recente") << true << 299 << 300 << true << false;
        QTest::newRow("no limite") << true << 300 << 300 << true << false;
        QTest::newRow("vencido") << true << 301 << 300 << true << true;
        QTest::newRow("tempo curto") << true << 6 << 5 << true << true;
        QTest::newRow("sinal adiante (outro relógio)") << true << -600 << 5 << true << false;
        QTest::newRow("sem sinal (programa antigo)") << false << 100000 << 300 << true << false;
        QTest::newRow("tarefa fora da agenda") << true << 1000 << 300 << false << false;
    }
    void execucaoAbandonada()
    {
        QFETCH(bool, comSinal);
        QFETCH(int, idade);
        QFETCH(int, tempo);
        QFETCH(bool, naAgenda);
        QFETCH(bool, assumida);
        BaseMemoria base;
        base.tarefas = {tarefa(7, "Noturna", formato("Ok.QVF"), m_dir.path(), QTime(2, 0))};
        base.tarefas[0].CodFil = QStringLiteral("01");
        // Claimed by the other computer: its next run stored.
        const TMomentoTarefa devida{QDate(2026, 12, 13), QTime(2, 0)}, proxima{QDate(2026, 12, 14), QTime(2, 0)};
        base.tarefas[0].DataHora = proxima;
        TExecucaoTarefa alheia;
        alheia.Inicio = QDateTime(QDate(2026, 12, 13), QTime(2, 0, 5));
        alheia.Nome = QStringLiteral("Ok.QVF");
        alheia.Titulo = QStringLiteral("Noturna");
        alheia.CodFil = QStringLiteral("01");
        alheia.Sequen = naAgenda ? 7 : 70;
        alheia.Processo = 4242;
        alheia.Devida = devida;
        alheia.Proxima = proxima;
        alheia.Computador = QStringLiteral("servidor-a");
        alheia.FilialUsuario = QStringLiteral("001");
        alheia.CodigoUsuario = QStringLiteral("002");
        if (comSinal)
            alheia.Sinal = m_relogio.Agora.addSecs(-idade);
        base.alheias = {alheia};
        QStringList feito;
        Arvore arvore;
        TExecutorTarefas e(base, acoes(&feito), arvore.ligacoes());
        e.TempoAbandonada = tempo;
        QCOMPARE(e.VerificaInterrompidas(), assumida ? 1 : 0);
        if (!assumida) {
            QCOMPARE(int(base.alheias.size()), 1);
            QVERIFY(base.registros.isEmpty() && base.emails.isEmpty() && arvore.linhas.isEmpty());
            QCOMPARE(base.tarefas[0].DataHora, proxima);
            QCOMPARE(e.ExecutaPassagem(), 0);
            QVERIFY(feito.isEmpty());
            return;
        }
        const QString aviso =
            QStringLiteral("Execução interrompida: a tarefa Noturna começou em 13/12/2026 02:00:05 e não terminou: O "
                           "Dravik do computador servidor-a deixou de dar sinal de vida durante a execução (último "
                           "sinal em ") +
            alheia.Sinal.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) +
            QStringLiteral("). Nenhum e-mail da execução foi enviado; a tarefa será executada novamente.");
        QCOMPARE(arvore.texto(), QStringLiteral("Noturna [28]\n  ") + aviso + QStringLiteral(" [22]"));
        QCOMPARE(base.registros.size(), 1);
        QCOMPARE(base.registros.first().Mensagens, aviso);
        QCOMPARE(base.emails, QStringList{"Erro: Execução interrompida da tarefa Noturna -> suporte@x"});
        QVERIFY(CorpoEmail(base.mensagens.first()).endsWith(aviso));
        QVERIFY(base.alheias.empty());
        QCOMPARE(base.tarefas[0].DataHora, devida);
        // Once.
        QCOMPARE(e.VerificaInterrompidas(), 0);
        // Run again here, its start record kept alive while it runs.
        QCOMPARE(e.ExecutaPassagem(), 1);
        QCOMPARE(base.sinais, (QStringList{"inicia Noturna", "encerra"}));
        QCOMPARE(feito, (QStringList{"abre Ok.QVF", "salva Noturna (Consulta).TXT"}));
        QCOMPARE(base.tarefas[0].DataHora.Data, QDate(2026, 12, 14));
        QVERIFY(base.inicios.empty());
    }

    // The pages that an image export wrote under names of its own are what the run tree
    // and the run log name. In link mode the plain file written for the mail leaves the
    // temporary folder once copied under the link.
    void arquivosComoGravados()
    {
        BaseMemoria base;
        TDadosAgenda t = tarefa(1, "Paginas", formato("Ok.QVF"), m_dir.path(), QTime(8, 0));
        t.ForSal = QStringLiteral("J");
        t.Salvar = m_dir.path() + QStringLiteral("/saida/Paginas.jpeg");
        TDadosAgenda l = tarefa(2, "Ligada", "Ok.QVF", m_dir.path(), QTime(8, 10));
        l.Link = true;
        l.EMail = QStringLiteral("a@x");
        l.ForMai = QStringLiteral("T");
        l.Salvar = m_dir.path() + QStringLiteral("/links/Ligada.txt");
        base.tarefas = {t, l};
        QStringList feito;
        TAcoesExecucao a = acoes(&feito);
        const auto salva = a.Salva;
        a.Salva = [salva](const QString &arq, const QString &ext, QStringList *gerados, QString *erro) {
            if (ext != QLatin1String("JPEG"))
                return salva(arq, ext, gerados, erro);
            QDir().mkpath(QFileInfo(arq).path());
            for (int i = 1; i <= 2; ++i) {
                QFile f(arq + QStringLiteral("%1.").arg(i, 4, 10, QLatin1Char('0')) + ext);
                if (!f.open(QIODevice::WriteOnly))
                    return false;
                *gerados << f.fileName();
            }
            return true;
        };
        Arvore arvore;
        TExecutorTarefas e(base, a, arvore.ligacoes());
        e.PastaTemporaria = m_dir.filePath(QStringLiteral("tmp-links"));
        QCOMPARE(e.ExecutaPassagem(), 2);
        const QString pasta = m_dir.path() + QStringLiteral("/saida/Paginas (Consulta)");
        const QString escritos = QStringLiteral("Exportando relatório Ok Para arquivo: ") + pasta +
                                 QStringLiteral("0001.JPEG, ") + pasta + QStringLiteral("0002.JPEG");
        QVERIFY2(arvore.texto().contains(QStringLiteral("  ") + escritos + QStringLiteral(" [2]")), qPrintable(arvore.texto()));
        QVERIFY(base.registros.first().Mensagens.contains(escritos));
        QVERIFY(QFileInfo(m_dir.path() + QStringLiteral("/links/Ligada (Consulta).TXT")).size() > 0);
        QCOMPARE(QDir(e.PastaTemporaria).entryList(QDir::Files), QStringList());
        QCOMPARE(base.emails, QStringList{"Consulta: Ok -> a@x"});
    }

    // A cancelled query that several layers reported stands once on its action's line and
    // in the run log.
    void erroRepetidoUmaVez()
    {
        BaseMemoria base;
        base.tarefas = {tarefa(1, "Repetida", formato("Ok.QVF"), m_dir.path(), QTime(8, 0))};
        QStringList feito;
        TAcoesExecucao a = acoes(&feito);
        const QString c = TextoConsultaCancelada();
        a.AbreFormato = [c](const QString &, QString *erro) {
            *erro = c + QStringLiteral(" (Ok)\r\n") + c + QStringLiteral("\r\n") + c;
            return false;
        };
        Arvore arvore;
        TExecutorTarefas e(base, a, arvore.ligacoes());
        QCOMPARE(e.ExecutaPassagem(), 1);
        QVERIFY2(arvore.linhas.contains(QStringLiteral("  ") + c), qPrintable(arvore.texto()));
        QCOMPARE(base.registros.first().Mensagens.count(c), 1);
    }

    // A run whose analysis warns though it ran (a calculated column that failed on some
    // records) names it in the log, its run-log row and a mail to the error address: "Aviso:
    // <task>" when the run went well (it counts as done), the error mail's subject when an
    // action failed after it (both causes in it).
    void avisoDaAnalise_data()
    {
        QTest::addColumn<bool>("falhaDepois");
        QTest::newRow("só o aviso") << false;
        QTest::newRow("aviso e falha") << true;
    }
    void avisoDaAnalise()
    {
        QFETCH(bool, falhaDepois);
        BaseMemoria base;
        base.tarefas = {tarefa(1, "Calculada", formato("Ok.QVF"), m_dir.path(), QTime(8, 0))};
        QStringList feito;
        TAcoesExecucao a = acoes(&feito);
        const QString aviso = QStringLiteral("Ocorreu um erro ao apresentar a coluna virtual \"Metade do valor\".");
        a.AvisoFormato = [aviso] { return aviso; };
        if (falhaDepois)
            a.Salva = [](const QString &, const QString &, QStringList *, QString *erro) {
                *erro = QStringLiteral("Disco cheio.");
                return false;
            };
        Arvore arvore;
        TExecutorTarefas e(base, a, arvore.ligacoes());
        QStringList falhas;
        e.ExecucaoComFalha = [&falhas](const QString &Titulo, const QString &Causa, bool) { falhas << Titulo + ": " + Causa; };
        QCOMPARE(e.ExecutaPassagem(), 1);
        QCOMPARE(e.Falhas(), falhaDepois ? 1 : 0);
        QCOMPARE(base.registros.size(), 1);
        QCOMPARE(base.registros.first().Mensagens.count(aviso), 1);
        QCOMPARE(base.mensagens.size(), 1);
        QCOMPARE(base.mensagens.first().Destinatarios, QStringLiteral("suporte@x"));
        QVERIFY2(base.mensagens.first().Assunto.startsWith(falhaDepois ? QStringLiteral("Erro: ") : QStringLiteral("Aviso: Calculada")),
                 qPrintable(base.mensagens.first().Assunto));
        const QString corpo = CorpoEmail(base.mensagens.first());
        QCOMPARE(corpo.count(QStringLiteral("Metade do valor")), 1);
        QCOMPARE(corpo.contains(QStringLiteral("Disco cheio.")), falhaDepois);
        QCOMPARE(falhas, falhaDepois ? QStringList{QStringLiteral("Calculada: Disco cheio.")} : QStringList{});
    }

    // Each run that failed or was told interrupted is told once, with its cause: a missing
    // analysis, a run whose end the limit cut (told interrupted), the run told at the start
    // that a killed program left; a run that went well is not.
    void execucaoComFalhaUmaVez()
    {
        BaseMemoria base;
        base.tarefas = {tarefa(1, "Sumida", "NaoExiste.QVF", m_dir.path(), QTime(7, 0)),
                        tarefa(2, "Cortada", formato("Ok.QVF"), m_dir.path(), QTime(7, 10)),
                        tarefa(3, "Certa", "Ok.QVF", m_dir.path(), QTime(7, 20))};
        // The second run's end cut by the limit.
        int reservas = 0;
        base.antesDaReserva = [&] {
            if (++reservas == 2)
                base.cortaConclusao = 1;
        };
        QStringList feito, falhas;
        Arvore arvore;
        TExecutorTarefas e(base, acoes(&feito), arvore.ligacoes());
        e.ExecucaoComFalha = [&falhas](const QString &Titulo, const QString &Causa, bool Interrompida) {
            falhas << (Interrompida ? QStringLiteral("interrompida ") : QStringLiteral("falha ")) + Titulo + QStringLiteral(": ") + Causa;
        };
        QCOMPARE(e.ExecutaPassagem(), 3);
        QCOMPARE(falhas.size(), 2);
        QVERIFY2(falhas[0].startsWith(QStringLiteral("falha Sumida: Não foi possível executar esta tarefa pois o arquivo")) &&
                     falhas[0].endsWith(QStringLiteral("não foi encontrado!")),
                 qPrintable(falhas.join(u'\n')));
        QVERIFY2(falhas[1].startsWith(QStringLiteral("interrompida Cortada: Execução interrompida: a tarefa Cortada começou em ")),
                 qPrintable(falhas.join(u'\n')));

        // A start record that a killed program left, told at the start.
        falhas.clear();
        TExecucaoTarefa morta;
        morta.Inicio = QDateTime(QDate(2026, 12, 13), QTime(6, 0));
        morta.Titulo = QStringLiteral("Morta");
        morta.Nome = QStringLiteral("Ok.QVF");
        morta.Sequen = 3;
        morta.Processo = 999999;
        base.inicios = {morta};
        TExecutorTarefas x(base, acoes(&feito), arvore.ligacoes());
        x.ExecucaoComFalha = e.ExecucaoComFalha;
        QCOMPARE(x.VerificaInterrompidas(), 1);
        QCOMPARE(falhas.size(), 1);
        QVERIFY2(falhas[0].startsWith(QStringLiteral("interrompida Morta: Execução interrompida: a tarefa Morta começou em ")),
                 qPrintable(falhas.join(u'\n')));
    }

    // A task whose every action fails for one cause (a filter the analysis can no longer
    // apply): one error mail for the run, the first failed action's subject, the cause once.
    void umEmailDeErroPorExecucao()
    {
        BaseMemoria base;
        TDadosAgenda t = tarefa(1, "Filtrada", formato("Ok.QVF"), m_dir.path(), QTime(8, 0));
        t.EMail = QStringLiteral("a@x");
        t.ForMai = QStringLiteral("T");
        base.tarefas = {t};
        QStringList feito;
        TAcoesExecucao a = acoes(&feito);
        const QString causa = QStringLiteral("Filtro inválido na coluna UF.");
        a.Salva = [causa](const QString &, const QString &, QStringList *, QString *erro) {
            *erro = causa;
            return false;
        };
        a.ArquivaAnexo = [](const QString &f) { return f; };
        Arvore arvore;
        TExecutorTarefas e(base, a, arvore.ligacoes());
        e.PastaTemporaria = m_dir.filePath(QStringLiteral("tmp-filtro"));
        QCOMPARE(e.ExecutaPassagem(), 1);
        QCOMPARE(base.emails.size(), 1);
        QVERIFY2(base.emails.first().startsWith(QStringLiteral("Erro: Exportando consulta Ok Para arquivo: ")),
                 qPrintable(base.emails.first()));
        QVERIFY(base.emails.first().endsWith(QStringLiteral(" -> suporte@x")));
        const QString corpo = CorpoEmail(base.mensagens.first());
        QCOMPARE(corpo.count(QStringLiteral("Filtro inválido na coluna UF.")), 1);
        QCOMPARE(base.registros.size(), 1);
        QCOMPARE(base.registros.first().Linhas, 0);
    }

    // The end of a run cut short by the limit (its mails waiting on a mail queue that
    // someone else holds locked): nothing of it was kept, so the run is told interrupted
    // with the reason, gives its claim back, and its filed attachments go. The next pass
    // runs it again and queues its report once.
    void fimCortadoPelaEspera()
    {
        BaseMemoria base;
        TDadosAgenda t = tarefaPorEmail(5, "Relatorio");
        base.tarefas = {t};
        base.cortaConclusao = 1;
        QStringList feito, removidos;
        TAcoesExecucao a = acoesComAnexos(&feito);
        a.RemoveAnexo = [&removidos](const QString &g) { removidos << g; };
        Arvore arvore;
        TExecutorTarefas e(base, a, arvore.ligacoes());
        e.PastaTemporaria = m_dir.filePath(QStringLiteral("tmp-corte"));
        QCOMPARE(e.ExecutaPassagem(), 1);
        QCOMPARE(e.Falhas(), 1);
        QVERIFY(base.emails.isEmpty());
        QCOMPARE(removidos, QStringList{QStringLiteral("Emails/Ok.TXT")});
        QCOMPARE(base.tarefas[0].DataHora, (TMomentoTarefa{QDate(2026, 12, 13), QTime(8, 0)}));
        QVERIFY(base.inicios.empty());
        QCOMPARE(base.registros.size(), 1);
        const QString texto = base.registros.first().Mensagens;
        QVERIFY2(texto.startsWith(QStringLiteral("Execução interrompida: a tarefa Relatorio começou em ")), qPrintable(texto));
        QVERIFY(texto.contains(QStringLiteral("Um registro ou tabela está bloqueado por outra sessão.")));
        QVERIFY(texto.endsWith(QStringLiteral("a tarefa será executada novamente.")));
        QVERIFY2(arvore.texto().endsWith(texto + QStringLiteral(" [22]")), qPrintable(arvore.texto()));

        QCOMPARE(e.ExecutaPassagem(), 1);
        QCOMPARE(base.emails, QStringList{"Consulta: Ok -> a@x"});
        QCOMPARE(base.tarefas[0].DataHora.Data, QDate(2026, 12, 14));
        QCOMPARE(base.registros.size(), 2);
        QCOMPARE(e.UltimasExecucoes().value(QStringLiteral("|5")), false);
    }

    // A claim that the database refuses (a trigger, a constraint) or that waits past the
    // limit stops no other task: the task is told and left aside, the pass runs the others,
    // and the failure counts. A database that went away fails the pass unless it comes back
    // at once.
    void reservaRecusadaNaoPara()
    {
        BaseMemoria base;
        base.tarefas = {tarefa(1, "Recusada", formato("Ok.QVF"), m_dir.path(), QTime(7, 0)),
                        tarefa(2, "Travada", "Ok.QVF", m_dir.path(), QTime(7, 10)),
                        tarefa(3, "Seguinte", "Ok.QVF", m_dir.path(), QTime(7, 20))};
        int reservas = 0;
        base.antesDaReserva = [&reservas] {
            ++reservas;
            if (reservas == 1)
                throw ombrix::Erro(QStringLiteral("O banco de dados recusou a gravação da próxima execução: gatilho."),
                                   ombrix::TipoErro::Banco);
            if (reservas == 2)
                throw ombrix::Erro(QStringLiteral("Um registro ou tabela está bloqueado por outra sessão."),
                                   ombrix::TipoErro::Cancelado);
        };
        QStringList feito, avisos;
        Arvore arvore;
        TExecutorTarefas e(base, acoes(&feito), arvore.ligacoes());
        e.FalhaReserva = [&avisos](const QString &Chave, const QString &Texto) { avisos << Chave + ": " + Texto; };
        QCOMPARE(e.ExecutaPassagem(), 1);
        QCOMPARE(avisos, (QStringList{QStringLiteral("|1: Não foi possível reservar a tarefa Recusada para a execução: O "
                                                     "banco de dados recusou a gravação da próxima execução: gatilho."),
                                      QStringLiteral("|2: Não foi possível reservar a tarefa Travada para a execução: Um "
                                                     "registro ou tabela está bloqueado por outra sessão.")}));
        QCOMPARE(feito, QStringList{QStringLiteral("abre Ok.QVF")} << QStringLiteral("salva Seguinte (Consulta).TXT"));
        QCOMPARE(base.tarefas[0].DataHora.Data, QDate(2026, 12, 13));
        QCOMPARE(base.tarefas[1].DataHora.Data, QDate(2026, 12, 13));
        QCOMPARE(base.tarefas[2].DataHora.Data, QDate(2026, 12, 14));
        QCOMPARE(e.Falhas(), 2);
        QCOMPARE(e.UltimasExecucoes().value(QStringLiteral("|1")), true);
        QCOMPARE(e.UltimasExecucoes().value(QStringLiteral("|2")), true);
        QCOMPARE(e.UltimasExecucoes().value(QStringLiteral("|3")), false);
        QCOMPARE(e.Reservadas(), QSet<QString>{QStringLiteral("|3")});

        // The database away: the claim's failure is the pass's, unless the connection
        // comes back at once.
        for (const bool volta : {false, true}) {
            BaseMemoria fora;
            fora.tarefas = {tarefa(1, "Primeira", "Ok.QVF", m_dir.path(), QTime(7, 0)),
                            tarefa(2, "Outra", "Ok.QVF", m_dir.path(), QTime(7, 10))};
            fora.reabre = volta;
            bool primeira = true;
            fora.antesDaReserva = [&] {
                if (!std::exchange(primeira, false))
                    return;
                fora.perda = QStringLiteral("no connection to the server");
                throw ombrix::Erro(fora.perda, ombrix::TipoErro::Banco);
            };
            Arvore nada;
            TExecutorTarefas x(fora, acoes(&feito), nada.ligacoes());
            QString motivo;
            int executadas = -1;
            try {
                executadas = x.ExecutaPassagem();
            } catch (const ombrix::Erro &erro) {
                motivo = erro.mensagem();
            }
            if (volta) {
                QCOMPARE(executadas, 1);
                QCOMPARE(fora.reaberturas, 1);
                QCOMPARE(fora.tarefas[1].DataHora.Data, QDate(2026, 12, 14));
            } else {
                QVERIFY2(motivo.startsWith(QStringLiteral("Não foi possível reservar a tarefa Primeira para a execução: "
                                                          "no connection to the server A conexão com o banco de dados "
                                                          "foi perdida")),
                         qPrintable(motivo));
                QVERIFY(motivo.endsWith(QStringLiteral("não pôde ser restabelecida: servidor fora do ar")));
                QCOMPARE(fora.tarefas[1].DataHora.Data, QDate(2026, 12, 13));
            }
        }
    }

    // The database goes away while a task's query runs (a restart, its sessions ended from
    // outside), or only the session of one of its steps is lost while the main connection
    // answers (the query's own, ended by an administrator; the filing's): the run did not
    // fail. It is told interrupted with that cause, its claim given back and its filed
    // attachment removed, its report not sent; the next pass runs it again and sends the
    // report once. A task whose runs keep losing the connection fails after a few, as any
    // failed run.
    void conexaoPerdidaNaAcao_data()
    {
        QTest::addColumn<QString>("etapa");     // the step that fails: abre, salva, arquiva
        QTest::addColumn<bool>("principal");    // the main connection is lost with it
        QTest::addColumn<QString>("mensagem");  // the step's failure
        QTest::addColumn<QString>("linha");     // the line of it that the run log names
        const QString pg = QStringLiteral("Erro ao executar a consulta:\nFATAL:  terminating connection due to "
                                          "administrator command");
        const QString linhaPg = QStringLiteral("FATAL:  terminating connection due to administrator command");
        QTest::newRow("gravação, conexão principal") << "salva" << true << pg << linhaPg;
        QTest::newRow("consulta, só a sua sessão (PostgreSQL)")
            << "abre" << false
            << QStringLiteral("FATAL:  terminating connection due to administrator command\nserver closed the "
                              "connection unexpectedly")
            << linhaPg;
        QTest::newRow("consulta, só a sua sessão (MariaDB)")
            << "abre" << false << QStringLiteral("Lost connection to server during query QMYSQL: Unable to execute query")
            << QStringLiteral("Lost connection to server during query QMYSQL: Unable to execute query");
        QTest::newRow("consulta, só a sua sessão (Firebird)")
            << "abre" << false << QStringLiteral("connection shutdown\nUnable to execute query")
            << QStringLiteral("connection shutdown");
        QTest::newRow("arquivamento, só a sua sessão")
            << "arquiva" << false << QStringLiteral("Lost connection to server during query")
            << QStringLiteral("Erro ao salvar arquivo: Lost connection to server during query");
    }
    void conexaoPerdidaNaAcao()
    {
        QFETCH(QString, etapa);
        QFETCH(bool, principal);
        QFETCH(QString, mensagem);
        QFETCH(QString, linha);
        BaseMemoria base;
        TDadosAgenda t = tarefaPorEmail(5, "Relatorio");
        base.tarefas = {t};
        const TMomentoTarefa devida{QDate(2026, 12, 13), QTime(8, 0)};
        int perdas = 1;
        QStringList feito, removidos;
        TAcoesExecucao a = acoesComAnexos(&feito);
        // The step of the row fails once per loss, as the lost session makes it.
        const auto perde = [&] {
            if (perdas <= 0)
                return false;
            --perdas;
            if (principal)
                base.perda = QStringLiteral("server closed the connection unexpectedly");
            return true;
        };
        const auto abre = a.AbreFormato;
        const auto salva = a.Salva;
        const auto arquiva = a.ArquivaAnexo;
        a.AbreFormato = [&](const QString &f, QString *erro) {
            if (etapa == QLatin1String("abre") && perde()) {
                *erro = mensagem;
                return false;
            }
            return abre(f, erro);
        };
        a.Salva = [&](const QString &arq, const QString &ext, QStringList *g, QString *erro) {
            if (etapa == QLatin1String("salva") && perde()) {
                *erro = mensagem;
                return false;
            }
            return salva(arq, ext, g, erro);
        };
        a.ArquivaAnexo = [&](const QString &f) {
            if (etapa == QLatin1String("arquiva") && perde())
                throw ombrix::Erro(mensagem, ombrix::TipoErro::Banco);
            return arquiva(f);
        };
        a.RemoveAnexo = [&removidos](const QString &g) { removidos << g; };
        TInterrupcoesPendentes pendentes;
        Arvore arvore;
        TExecutorTarefas e(base, a, arvore.ligacoes());
        e.PastaTemporaria = m_dir.filePath(QStringLiteral("tmp-perda"));
        e.Pendentes = &pendentes;
        QCOMPARE(e.ExecutaPassagem(), 1);
        QCOMPARE(base.tarefas[0].DataHora, devida);
        QVERIFY(base.inicios.empty());
        // Only a main connection that was lost is opened again.
        QCOMPARE(base.reaberturas, principal ? 1 : 0);
        QCOMPARE(base.registros.size(), 1);
        const QString texto = base.registros.first().Mensagens;
        QVERIFY2(texto.startsWith(QStringLiteral("Execução interrompida: a tarefa Relatorio começou em 13/12/2026 "
                                                 "09:00:00 e não terminou: A conexão com o banco de dados foi perdida "
                                                 "durante a execução: ") +
                                  linha + QLatin1Char('.')),
                 qPrintable(texto));
        QVERIFY(texto.endsWith(QStringLiteral("a tarefa será executada novamente.")));
        QCOMPARE(base.emails, QStringList{"Erro: Execução interrompida da tarefa Relatorio -> suporte@x"});
        QVERIFY(CorpoEmail(base.mensagens.first()).contains(QStringLiteral("perdida durante a execução")));
        // The step's failure stands in the tree, as the driver told it.
        QVERIFY2(arvore.texto().contains(mensagem.section(QLatin1Char('\n'), -1) + QStringLiteral(" [22]")),
                 qPrintable(arvore.texto()));
        QCOMPARE(e.UltimasExecucoes().value(QStringLiteral("|5")), true);
        QCOMPARE(pendentes.PerdasSeguidas.value(QStringLiteral("|5")), 1);

        // The next pass: the report once, the claim kept.
        QCOMPARE(e.ExecutaPassagem(), 1);
        QCOMPARE(base.emails.size(), 2);
        QCOMPARE(base.emails.last(), QStringLiteral("Consulta: Ok -> a@x"));
        QCOMPARE(base.mensagens.last().Anexos.value_or(QStringList()).size(), 1);
        QCOMPARE(base.tarefas[0].DataHora.Data, QDate(2026, 12, 14));
        QVERIFY(pendentes.PerdasSeguidas.isEmpty());
        QCOMPARE(e.UltimasExecucoes().value(QStringLiteral("|5")), false);
        QVERIFY(removidos.isEmpty());

        // Lost on every run: the runs are told interrupted twice, then the run fails.
        base.tarefas[0].DataHora = devida;
        base.emails.clear();
        perdas = 100;
        QCOMPARE(e.ExecutaPassagem(), 1);
        QCOMPARE(e.ExecutaPassagem(), 1);
        QCOMPARE(base.tarefas[0].DataHora, devida);
        QCOMPARE(e.ExecutaPassagem(), 1);
        QCOMPARE(base.tarefas[0].DataHora.Data, QDate(2026, 12, 14));
        QVERIFY(base.inicios.empty());
        QCOMPARE(base.emails.size(), 3);
        QVERIFY2(base.emails.last().startsWith(QStringLiteral("Erro: Exportando consulta Ok")), qPrintable(base.emails.last()));
        QVERIFY(pendentes.PerdasSeguidas.isEmpty());
    }

    // The connection ended by the server while the report was written (an idle limit
    // shorter than the task, a restart): it is opened again and the run's end written on
    // it, the report queued once; an end whose commit answer the lost connection never
    // brought is not written twice; an end that failed telling of a lost session while
    // the connection answers is written again at once. A connection that cannot come back
    // keeps the run, which is told interrupted with its cause once it does, and then runs
    // again.
    void fimNumaConexaoNova()
    {
        TDadosAgenda t = tarefaPorEmail(5, "Relatorio");
        const TMomentoTarefa devida{QDate(2026, 12, 13), QTime(8, 0)};
        for (int caso = 0; caso < 4; ++caso) {
            BaseMemoria base;
            base.tarefas = {t};
            base.perdeRespostaDoFim = caso == 1;
            base.reabre = caso != 2;
            base.perdeFimSoNaMensagem = caso == 3;
            QStringList feito;
            TAcoesExecucao a = acoesComAnexos(&feito);
            // The report was written: the session ended meanwhile.
            a.LogConsulta = [&base, caso] {
                if (caso != 3)
                    base.perda = QStringLiteral("FATAL:  terminating connection due to idle-session timeout");
                return TLogConsulta();
            };
            TInterrupcoesPendentes pendentes;
            Arvore arvore;
            TExecutorTarefas e(base, a, arvore.ligacoes());
            e.PastaTemporaria = m_dir.filePath(QStringLiteral("tmp-fim"));
            e.Pendentes = &pendentes;
            QCOMPARE(e.ExecutaPassagem(), 1);
            if (caso != 2) {
                QCOMPARE(base.emails, QStringList{"Consulta: Ok -> a@x"});
                QCOMPARE(base.registros.size(), 1);
                QVERIFY(base.inicios.empty());
                QVERIFY(pendentes.Motivos.isEmpty());
                QCOMPARE(base.reaberturas, caso == 1 ? 2 : caso == 3 ? 0 : 1);
                QCOMPARE(e.UltimasExecucoes().value(QStringLiteral("|5")), false);
                QCOMPARE(base.tarefas[0].DataHora.Data, QDate(2026, 12, 14));
                continue;
            }
            // Away: nothing sent, the start record kept with its cause.
            QVERIFY(base.emails.isEmpty());
            QVERIFY(base.registros.isEmpty());
            QCOMPARE(int(base.inicios.size()), 1);
            QCOMPARE(pendentes.Motivos.size(), 1);
            QVERIFY(pendentes.Novas);
            // Back: the check tells it with its cause and gives the claim back; the next pass
            // sends the report once.
            base.perda.clear();
            base.reabre = true;
            QCOMPARE(e.VerificaInterrompidas(), 1);
            QVERIFY(!pendentes.Novas);
            QVERIFY(pendentes.Motivos.isEmpty());
            QCOMPARE(base.tarefas[0].DataHora, devida);
            QCOMPARE(base.registros.size(), 1);
            QVERIFY2(base.registros.first().Mensagens.contains(
                         QStringLiteral("e não terminou: A conexão com o banco de dados foi perdida (FATAL:  terminating "
                                        "connection due to idle-session timeout) e não pôde ser restabelecida: servidor "
                                        "fora do ar.")),
                     qPrintable(base.registros.first().Mensagens));
            QCOMPARE(base.emails, QStringList{"Erro: Execução interrompida da tarefa Relatorio -> suporte@x"});
            QCOMPARE(e.ExecutaPassagem(), 1);
            QCOMPARE(base.emails.last(), QStringLiteral("Consulta: Ok -> a@x"));
            QCOMPARE(base.emails.size(), 2);
            QVERIFY(base.inicios.empty());
        }
    }

    // A run-log row that the database refuses (a trigger, a constraint): the run ends
    // without it, its report goes, and the failure is told as the run log's, in the tree
    // and to the error address.
    void registroRecusado()
    {
        BaseMemoria base;
        TDadosAgenda t = tarefaPorEmail(5, "Relatorio");
        base.tarefas = {t};
        base.recusaRegistro = true;
        QStringList feito;
        TAcoesExecucao a = acoesComAnexos(&feito);
        Arvore arvore;
        TExecutorTarefas e(base, a, arvore.ligacoes());
        e.PastaTemporaria = m_dir.filePath(QStringLiteral("tmp-registro"));
        QCOMPARE(e.ExecutaPassagem(), 1);
        QCOMPARE(base.emails, (QStringList{"Consulta: Ok -> a@x", "Erro: Relatorio -> suporte@x"}));
        QVERIFY(CorpoEmail(base.mensagens.last())
                    .contains(QStringLiteral("Erro ao gravar o registro da execução no banco de dados: valor longo demais")));
        QVERIFY2(arvore.texto().endsWith(QStringLiteral("Erro ao gravar o registro da execução no banco de dados: valor "
                                                        "longo demais para OX_HND [22]")),
                 qPrintable(arvore.texto()));
        QVERIFY(!arvore.texto().contains(QStringLiteral("Erro ao enviar Email")));
        QVERIFY(base.registros.isEmpty());
        QVERIFY(base.inicios.empty());
        QCOMPARE(e.Falhas(), 1);
        QCOMPARE(base.tarefas[0].DataHora.Data, QDate(2026, 12, 14));
    }

    // What tells of a lost connection, as the drivers word it.
    void conexaoPerdidaPelaMensagem_data()
    {
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<bool>("perdida");
        QTest::newRow("pg administrador") << "FATAL:  terminating connection due to administrator command\nserver "
                                             "closed the connection unexpectedly" << true;
        QTest::newRow("pg ocioso") << "FATAL:  terminating connection due to idle-session timeout" << true;
        QTest::newRow("pg sem conexão") << "no connection to the server\nQPSQL: Unable to create query" << true;
        QTest::newRow("my sumiu") << "MySQL server has gone away QMYSQL: Unable to execute query" << true;
        QTest::newRow("my perdida") << "Lost connection to server during query" << true;
        QTest::newRow("my morta") << "Connection was killed" << true;
        QTest::newRow("fb") << "Error reading data from the connection. Unable to execute query" << true;
        QTest::newRow("fb desligada") << "connection shutdown" << true;
        QTest::newRow("sintaxe") << "ERROR:  syntax error at or near \"FROM\"" << false;
        QTest::newRow("trava") << "Lock wait timeout exceeded; try restarting transaction" << false;
        QTest::newRow("cancelada") << "A consulta ao banco de dados foi cancelada!" << false;
    }
    void conexaoPerdidaPelaMensagem()
    {
        QFETCH(QString, mensagem);
        QFETCH(bool, perdida);
        QCOMPARE(PareceConexaoPerdida(mensagem), perdida);
    }

    // Only a concurrent update (or a deadlock) means that another server claimed the task;
    // every other refusal of the claim is a failure.
    void recusaPorConcorrencia_data()
    {
        QTest::addColumn<int>("dialeto");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("concorrencia");
        const int pg = int(TCodigoDialeto::PostgreSQL), my = int(TCodigoDialeto::MySQL),
                  fb = int(TCodigoDialeto::InterBase), ora = int(TCodigoDialeto::Oracle),
                  ms = int(TCodigoDialeto::SQLServer);
        QTest::newRow("pg serialização") << pg << "40001" << "could not serialize access" << true;
        QTest::newRow("pg impasse") << pg << "40P01" << "deadlock detected" << true;
        QTest::newRow("pg gatilho") << pg << "P0001" << "ERROR: recusada" << false;
        QTest::newRow("pg sem direito") << pg << "42501" << "permission denied for table ox_tar" << false;
        QTest::newRow("pg restrição") << pg << "23514" << "violates check constraint" << false;
        QTest::newRow("my impasse") << my << "1213" << "Deadlock found" << true;
        QTest::newRow("my gatilho") << my << "1644" << "recusada" << false;
        QTest::newRow("my sem direito") << my << "1142" << "UPDATE command denied" << false;
        QTest::newRow("fb concorrência") << fb << "-913" << "deadlock update conflicts with concurrent update" << true;
        QTest::newRow("fb exceção") << fb << "-836" << "exception 1 RECUSADA" << false;
        QTest::newRow("ora serialização") << ora << "" << "ORA-08177: can't serialize access" << true;
        QTest::newRow("ora gatilho") << ora << "" << "ORA-20001: recusada" << false;
        QTest::newRow("ms impasse") << ms << "1205" << "deadlock victim" << true;
        QTest::newRow("ms restrição") << ms << "547" << "CHECK constraint" << false;
    }
    void recusaPorConcorrencia()
    {
        QFETCH(int, dialeto);
        QFETCH(QString, codigo);
        QFETCH(QString, texto);
        QFETCH(bool, concorrencia);
        QCOMPARE(RecusaPorConcorrencia(TCodigoDialeto(dialeto), QSqlError(texto, texto, QSqlError::StatementError, codigo)),
                 concorrencia);
    }

    // A start record is another instance's run in progress only while its very process
    // runs: a process that took its id later (after a reboot, say) does not count.
    void processoDoInicio_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<bool>("emOutro");
        QTest::newRow("o mesmo processo") << "identidade" << true;
        QTest::newRow("outra identidade") << "outra" << false;
        QTest::newRow("registro antigo, outro programa") << "antigo" << false;
        QTest::newRow("processo que terminou") << "terminado" << false;
        QTest::newRow("este programa") << "proprio" << false;
    }
    void processoDoInicio()
    {
        QFETCH(QString, caso);
        QFETCH(bool, emOutro);
        QProcess outro;
        outro.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        QVERIFY(outro.waitForStarted());
        const auto fim = qScopeGuard([&] {
            outro.kill();
            outro.waitForFinished();
        });
        TExecucaoTarefa e;
        e.Processo = outro.processId();
        e.Instancia = IdentidadeProcesso(e.Processo);
        QVERIFY(!e.Instancia.isEmpty());
        if (caso == QLatin1String("outra"))
            e.Instancia = QStringLiteral("-/1");
        else if (caso == QLatin1String("antigo"))
            e.Instancia.clear();
        else if (caso == QLatin1String("terminado")) {
            outro.kill();
            outro.waitForFinished();
        } else if (caso == QLatin1String("proprio")) {
            e.Processo = QCoreApplication::applicationPid();
            e.Instancia = IdentidadeProcesso(e.Processo);
        }
        // The identity is kept in the record and read back.
        TExecucaoTarefa lido;
        QVERIFY(LeTextoProcessoExecucao(TextoProcessoExecucao(e), &lido));
        QCOMPARE(lido.Processo, e.Processo);
        QCOMPARE(lido.Instancia, e.Instancia);
        QCOMPARE(ExecucaoEmOutroProcesso(lido), emOutro);
    }

    // The mails of a run are queued with its end: a run ended during its last action, after
    // its mail was made, sends none, is told interrupted and gives its claim back; started
    // again it runs and mails once. A recipient that is no address fails the send with the
    // reason in the tree and the run log, mails the error address, and the attachment
    // filed for it goes.
    void emailsNoFimDaExecucao()
    {
        BaseMemoria base;
        TDadosAgenda t = tarefaPorEmail(3, "Impressa");
        t.Imprim = QStringLiteral("PDF");
        base.tarefas = {t};
        QStringList feito;
        bool fecha = false;
        TAcoesExecucao a = acoesComAnexos(&feito);
        QStringList removidos;
        a.RemoveAnexo = [&removidos](const QString &g) { removidos << g; };
        a.Imprime = [&fecha](const QString &, int, QString *) {
            fecha = true;
            return true;
        };
        {
            Arvore arvore;
            TExecutorTarefas e(base, a, arvore.ligacoes());
            e.PastaTemporaria = m_dir.filePath(QStringLiteral("tmp-fim"));
            e.Fechando = [&fecha] { return fecha; };
            QCOMPARE(e.ExecutaPassagem(), 1);
        }
        QCOMPARE(base.emails, QStringList{"Erro: Execução interrompida da tarefa Impressa -> suporte@x"});
        QCOMPARE(base.registros.size(), 1);
        QVERIFY(base.registros.first().Mensagens.startsWith(QStringLiteral("Execução interrompida")));
        QCOMPARE(base.tarefas[0].DataHora, (TMomentoTarefa{QDate(2026, 12, 13), QTime(8, 0)}));
        QVERIFY(base.inicios.empty());
        a.Imprime = [](const QString &, int, QString *) { return true; };
        {
            Arvore arvore;
            TExecutorTarefas e(base, a, arvore.ligacoes());
            e.PastaTemporaria = m_dir.filePath(QStringLiteral("tmp-fim"));
            QCOMPARE(e.ExecutaPassagem(), 1);
        }
        QCOMPARE(base.emails.count(QStringLiteral("Consulta: Ok -> a@x")), 1);
        QCOMPARE(base.registros.size(), 2);
        QCOMPARE(base.tarefas[0].DataHora.Data, QDate(2026, 12, 14));

        BaseMemoria ruim;
        TDadosAgenda r = tarefa(4, "Ruim", formato("Ok.QVF"), m_dir.path(), QTime(8, 0));
        r.Salvar.clear();
        r.EMail = QStringLiteral("nao e endereco");
        r.ForMai = QStringLiteral("T");
        ruim.tarefas = {r};
        Arvore arvore;
        TExecutorTarefas e(ruim, a, arvore.ligacoes());
        e.PastaTemporaria = m_dir.filePath(QStringLiteral("tmp-fim"));
        QCOMPARE(e.ExecutaPassagem(), 1);
        const QString motivo = QStringLiteral("Erro ao enviar Email: Endereço de e-mail inválido: \"nao e endereco\".");
        QVERIFY2(arvore.texto().contains(QStringLiteral("  ") + motivo + QStringLiteral(" [22]")), qPrintable(arvore.texto()));
        QVERIFY(ruim.registros.last().Mensagens.contains(motivo));
        QCOMPARE(ruim.emails, QStringList{"Erro: Enviando Consulta Ok por Email -> suporte@x"});
        QVERIFY(CorpoEmail(ruim.mensagens.first()).contains(QStringLiteral("nao e endereco")));
        QCOMPARE(removidos, QStringList{QStringLiteral("Emails/Ok.TXT")});
        QCOMPARE(e.Falhas(), 1);
    }

    // Names that come from the analysis (its title, a cube view) are file names inside the
    // task's folder, whatever they hold; a path that would still leave it is refused.
    void nomesDaAnaliseFicamNaPasta()
    {
        struct Caso { const char *nome, *esperado; };
        for (const Caso &c : {Caso{"Vendas", "Vendas"}, Caso{"../../../../tmp/x/fora", "___.._.._.._tmp_x_fora"},
                              Caso{"a\\b/c", "a_b_c"}, Caso{"..", "__"}, Caso{" . ", "_"}, Caso{"", "_"},
                              Caso{"v.1..", "v.1.."},
                              Caso{"linha\nnova", "linha_nova"}})
            QCOMPARE(NomeArquivoSaida(QString::fromUtf8(c.nome)), QString::fromUtf8(c.esperado));
        // A title longer than a file name takes: cut within characters and bytes, marked by
        // a digest, so that two long titles that begin alike stay apart.
        const QString longo = QString(QStringLiteral("Relação de ações çãé ")).repeated(15).left(299) + QStringLiteral("\U0001F600");
        const QString cortado = NomeArquivoSaida(longo);
        QVERIFY(cortado.size() <= MaximoCaracteresNomeSaida);
        QVERIFY(cortado.toUtf8().size() <= MaximoBytesNomeSaida);
        QVERIFY(cortado.startsWith(QStringLiteral("Relação de ações")));
        QVERIFY2(QRegularExpression(QStringLiteral(" ~[0-9a-f]{8}$")).match(cortado).hasMatch(), qPrintable(cortado));
        QVERIFY(NomeArquivoSaida(longo + QLatin1Char('x')) != cortado);
        QCOMPARE(NomeArquivoSaida(longo), cortado);
        const QString emojis = QStringLiteral("\U0001F600").repeated(100);
        const QString soEmojis = NomeArquivoSaida(emojis);
        QVERIFY(!soEmojis.left(soEmojis.size() - 10).back().isHighSurrogate());
        QVERIFY(soEmojis.toUtf8().size() <= MaximoBytesNomeSaida);
        for (const auto &[arquivo, dentro] : {std::pair{"/s/x.PDF", true}, {"/s/../x.PDF", false}, {"/s/a/../x", true},
                                              {"/sa/x", false}, {"/s", false}})
            QCOMPARE(ArquivoDentroDaPasta(QString::fromLatin1(arquivo), QStringLiteral("/s")), dentro);

        QTemporaryDir raiz;
        const QString saida = raiz.filePath(QStringLiteral("um/dois/saida"));
        const QString tmp = raiz.filePath(QStringLiteral("um/dois/tmp"));
        BaseMemoria base;
        TDadosAgenda t = tarefa(1, "Hostil", formato("Hostil.QVF"), m_dir.path(), QTime(8, 0));
        t.Consulta = false;
        t.Decisor = true;
        t.ForSal = QStringLiteral("E");
        t.Salvar = saida + QStringLiteral("/Cubo.XLS");
        t.EMail = QStringLiteral("a@x");
        t.ForMai = QStringLiteral("A");
        base.tarefas = {t};
        QStringList feito;
        TAcoesExecucao a = acoesComAnexos(&feito);
        a.TituloFormato = [](const QString &, const QString &) { return QStringLiteral("../../../../fora/titulo"); };
        a.VisoesCubo = [] { return QStringList{"../../../v1", "B"}; };
        a.RestauraVisao = [](int, QString *) { return true; };
        Arvore arvore;
        TExecutorTarefas e(base, a, arvore.ligacoes());
        e.PastaTemporaria = tmp;
        QCOMPARE(e.ExecutaPassagem(), 1);
        QCOMPARE(feito, (QStringList{"abre Hostil.QVF", "salva Cubo (Cubo) (Visão - ___.._.._v1).XLS",
                                     "salva Cubo (Cubo) (Visão - B).XLS",
                                     "salva ___.._.._.._fora_titulo (Visão - ___.._.._v1).PDF",
                                     "salva ___.._.._.._fora_titulo (Visão - B).PDF"}));
        // Everything written lies in the two folders.
        QStringList escritos;
        QDirIterator it(raiz.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            QVERIFY2(f.startsWith(saida + QLatin1Char('/')) || f.startsWith(tmp + QLatin1Char('/')), qPrintable(f));
            escritos << f;
        }
        // The mail's files, once filed, leave no plain copy in the temporary folder.
        QCOMPARE(escritos.size(), 2);
        for (const QString &f : escritos)
            QVERIFY2(f.startsWith(saida + QLatin1Char('/')), qPrintable(f));
        QCOMPARE(e.Falhas(), 0);
    }

    // A row the editor never saves is suspended instead of running on every pass; an
    // action without its implementation fails with a clear text.
    void invalidaEIndisponivel()
    {
        BaseMemoria base;
        TDadosAgenda t = tarefa(1, "Semanal sem dia", formato("Ok.QVF"), m_dir.path(), QTime(8, 0));
        t.Repeticao.Agenda = 1;
        TDadosAgenda p = tarefa(2, "Imprime", "Ok.QVF", m_dir.path(), QTime(8, 10));
        p.Salvar.clear();
        p.Imprim = QStringLiteral("HP");
        base.tarefas = {t, p};
        QStringList feito;
        Arvore arvore;
        TExecutorTarefas e(base, acoes(&feito), arvore.ligacoes());
        QCOMPARE(e.ExecutaPassagem(), 1);
        QVERIFY2(arvore.texto().contains(QStringLiteral("nenhum dia da semana marcado. A tarefa foi suspensa. [22]")),
                 qPrintable(arvore.texto()));
        QVERIFY2(arvore.texto().contains(QStringLiteral("A impressão não está disponível. [22]")),
                 qPrintable(arvore.texto()));
        QCOMPARE(base.tarefas[0].DataHora.Data, QDate(9999, 1, 1));
    }

    // Each fault fails its own task only: a printer that does not exist, a mail queue that
    // refuses, a target folder that cannot take the file (its parent is a file), a link
    // copy that cannot be written, an analysis outside the owner's folder. Every task gets its next run; the task that works after
    // them runs and its run log is the record of its query.
    void falhasNaoInterrompem()
    {
        BaseMemoria base;
        base.recusaEmail = true;
        QFile bloqueio(m_dir.filePath(QStringLiteral("ocupado")));
        QVERIFY(bloqueio.open(QIODevice::WriteOnly));
        bloqueio.close();
        const QString cheia = bloqueio.fileName() + QStringLiteral("/saida/");
        TDadosAgenda impressora = tarefa(1, "Impressora", formato("Ok.QVF"), m_dir.path(), QTime(8, 0));
        impressora.Salvar.clear();
        impressora.Imprim = QStringLiteral("Inexistente");
        TDadosAgenda fila = tarefa(2, "Fila", "Ok.QVF", m_dir.path(), QTime(8, 10));
        fila.Salvar.clear();
        fila.EMail = QStringLiteral("a@x");
        fila.ForMai = QStringLiteral("T");
        TDadosAgenda pasta = tarefa(3, "Pasta", "Ok.QVF", m_dir.path(), QTime(8, 20));
        pasta.Salvar = cheia + QStringLiteral("Pasta.txt");
        TDadosAgenda link = tarefa(4, "Link", "Ok.QVF", m_dir.path(), QTime(8, 25));
        link.Salvar = cheia + QStringLiteral("Link.txt");
        link.Link = true;
        link.EMail = QStringLiteral("a@x");
        link.ForMai = QStringLiteral("T");
        // An existing analysis named through a folder above the owner's.
        TDadosAgenda fora = tarefa(6, "Fora", "../" + QFileInfo(m_dir.path()).fileName() + "/Ok.QVF", m_dir.path(),
                                   QTime(8, 28));
        TDadosAgenda certa = tarefa(5, "Certa", "Ok.QVF", m_dir.path(), QTime(8, 30));
        base.tarefas = {impressora, fila, pasta, link, fora, certa};
        QStringList feito;
        TAcoesExecucao a = acoesComAnexos(&feito);
        a.Imprime = [](const QString &Impressora, int, QString *erro) {
            *erro = QStringLiteral("A impressora \"") + Impressora + QStringLiteral("\" não existe.");
            return false;
        };
        // The file filed for the mail that the queue refused goes.
        QStringList removidos;
        a.RemoveAnexo = [&removidos](const QString &g) { removidos << g; };
        int consultas = 0;
        a.LogConsulta = [&consultas] {
            TLogConsulta l;
            l.DataHora = QDateTime(QDate(2026, 12, 13), QTime(9, 0, 1));
            l.Nome = QStringLiteral("Registro ") + QString::number(++consultas);
            l.Sql = QStringLiteral("SELECT 1");
            l.Linhas = 3;
            return l;
        };
        Arvore arvore;
        TExecutorTarefas e(base, a, arvore.ligacoes());
        e.PastaTemporaria = m_dir.filePath(QStringLiteral("tmp"));
        QCOMPARE(e.ExecutaPassagem(), 6);
        const QString t = arvore.texto();
        for (const QString &falha :
             {QStringLiteral("  A impressora \"Inexistente\" não existe. [22]"),
              QStringLiteral("  Erro ao enviar Email: fila recusada [22]"),
              QStringLiteral("  Erro ao salvar arquivo: Não foi possível copiar o arquivo"),
              QStringLiteral("  O e-mail não foi enviado porque o arquivo gerado não pôde ser anexado. [22]"),
              QStringLiteral("../") + QFileInfo(m_dir.path()).fileName() +
                  QStringLiteral("/Ok.QVF\" não foi encontrado! [22]")})
            QVERIFY2(t.contains(falha), qPrintable(falha + QStringLiteral("\n") + t));
        QVERIFY2(t.contains(QStringLiteral("Para arquivo: ") + cheia + QStringLiteral("Pasta (Consulta).TXT [22]")),
                 qPrintable(t));
        QVERIFY2(t.endsWith(QStringLiteral("Para arquivo: ") + m_dir.path() + QStringLiteral("/saida/Certa (Consulta).TXT [2]")),
                 qPrintable(t));
        QCOMPARE(removidos, QStringList{QStringLiteral("Emails/Ok.TXT")});
        for (const auto &x : base.tarefas)
            QCOMPARE(x.DataHora.Data, QDate(2026, 12, 14));
        // One row per run: the failed ones without the query's record, the one that worked
        // with it.
        QCOMPARE(base.registros.size(), 6);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(base.registros.at(i).Linhas, 0);
            QVERIFY(base.registros.at(i).Sql.isEmpty());
        }
        // (The queue's refusal is met at the run's end, after the query of "Fila" was taken.)
        QCOMPARE(base.registros.last().Nome, QStringLiteral("Registro 2"));
        QCOMPARE(base.registros.last().Sql, QStringLiteral("SELECT 1"));
        QCOMPARE(base.registros.last().Linhas, 3);
        QVERIFY(base.registros.last().Mensagens.contains(QStringLiteral("Certa (Consulta).TXT")));
    }

    // An analysis that cannot be read ends its task before any action: one error mail,
    // titled by the task, nothing to the recipients, a row in the run log. A file that is
    // filed for the mail leaves no plain copy in the temporary folder.
    void analiseIlegivel()
    {
        BaseMemoria base;
        TDadosAgenda ruim = tarefa(1, "Ruim", formato("Truncada.QVF"), m_dir.path(), QTime(8, 0));
        TDadosAgenda boa = tarefa(2, "Boa", formato("Ok.QVF"), m_dir.path(), QTime(8, 10));
        for (TDadosAgenda *t : {&ruim, &boa}) {
            t->Salvar.clear();
            t->EMail = QStringLiteral("a@x");
            t->ForMai = QStringLiteral("T");
        }
        base.tarefas = {ruim, boa};
        QStringList feito;
        TAcoesExecucao a = acoesComAnexos(&feito);
        a.VerificaFormato = [](const QString &f) {
            return f.contains(QLatin1String("Truncada")) ? QStringLiteral("Arquivo danificado.") : QString();
        };
        Arvore arvore;
        TExecutorTarefas e(base, a, arvore.ligacoes());
        e.PastaTemporaria = m_dir.filePath(QStringLiteral("tmp"));
        QCOMPARE(e.ExecutaPassagem(), 2);
        QCOMPARE(e.Falhas(), 1);
        QCOMPARE(feito, (QStringList{"abre Ok.QVF", "salva Ok.TXT"}));
        QCOMPARE(base.emails, (QStringList{"Erro: Ruim -> suporte@x", "Consulta: Ok -> a@x"}));
        QVERIFY(CorpoEmail(base.mensagens.at(0)).contains(QStringLiteral("não pôde ser lido: Arquivo danificado.")));
        QCOMPARE(base.logs, (QStringList{"Truncada.QVF", "Ok.QVF"}));
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("tmp/Ok.TXT"))));
    }

    // A cube report e-mailed with three saved views: each view restored and written under
    // its own name, all three attached to one e-mail; a record without its end time gives
    // the default run log.
    void cuboTresVisoes()
    {
        BaseMemoria base;
        TDadosAgenda t = tarefaPorEmail(1, "Cubo", QStringLiteral("Cubo.QVF"), QStringLiteral("E"));
        t.Consulta = false;
        t.Decisor = true;
        base.tarefas = {t};
        QStringList feito;
        TAcoesExecucao a = acoesComAnexos(&feito);
        a.VisoesCubo = [] { return QStringList{"A", "B", "C"}; };
        a.RestauraVisao = [&feito](int i, QString *) {
            feito << QStringLiteral("restaura ") + QString::number(i);
            return true;
        };
        a.LogConsulta = [] { return TLogConsulta(); };
        Arvore arvore;
        TExecutorTarefas e(base, a, arvore.ligacoes());
        e.PastaTemporaria = m_dir.filePath(QStringLiteral("tmp"));
        QCOMPARE(e.ExecutaPassagem(), 1);
        QCOMPARE(feito, (QStringList{"abre Cubo.QVF", "restaura 0", "salva Cubo (Visão - A).XLS", "restaura 1",
                                     "salva Cubo (Visão - B).XLS", "restaura 2", "salva Cubo (Visão - C).XLS"}));
        QCOMPARE(base.emails, QStringList{"Relatório decisor: Cubo -> a@x"});
        QCOMPARE(base.anexos.first(), (QStringList{"Emails/Cubo (Visão - A).XLS", "Emails/Cubo (Visão - B).XLS",
                                                   "Emails/Cubo (Visão - C).XLS"}));
        QCOMPARE(base.logs, QStringList{"Cubo.QVF"});
    }

    // The clock goes back an hour (summer time ends) after a task ran: it does not run
    // again. It then jumps an hour ahead (summer time starts): the task due in the skipped
    // hour runs at the next pass.
    void relogioMuda()
    {
        BaseMemoria base;
        base.tarefas = {tarefa(1, "Uma", formato("Ok.QVF"), m_dir.path(), QTime(1, 0)),
                        tarefa(2, "Pulada", "Ok.QVF", m_dir.path(), QTime(2, 30))};
        for (auto &t : base.tarefas)
            t.DataHora.Data = QDate(2026, 10, 25);
        base.tarefas[1].DataHora.Data = QDate(2026, 10, 26);
        QStringList feito;
        Arvore arvore;
        TExecutorTarefas e(base, acoes(&feito), arvore.ligacoes());
        const QDateTime antes = m_relogio.Agora;
        m_relogio.Agora = QDateTime(QDate(2026, 10, 25), QTime(1, 30));
        QCOMPARE(e.ExecutaPassagem(), 1);
        m_relogio.Agora = QDateTime(QDate(2026, 10, 25), QTime(0, 45));
        QCOMPARE(e.ExecutaPassagem(), 0);
        QCOMPARE(base.tarefas[0].DataHora.Data, QDate(2026, 10, 26));
        QCOMPARE(base.tarefas[0].DataHora.Hora, QTime(1, 0));
        m_relogio.Agora = QDateTime(QDate(2026, 10, 26), QTime(3, 30));
        QCOMPARE(e.ExecutaPassagem(), 2);
        m_relogio.Agora = antes;
        QCOMPARE(base.tarefas[1].DataHora.Data, QDate(2026, 10, 27));
        QCOMPARE(base.tarefas[1].DataHora.Hora, QTime(2, 30));
    }

    // A task stored at a time that the local clock skips (the spring gap) or shows twice
    // (the autumn hour) reads back as stored and is claimed, once.
    void horarioDeVerao_data() { linhasDosServidores(); }
    void horarioDeVerao()
    {
        QFETCH(Server, servidor);
        OMBRIX_OPEN_SERVER_OR_SKIP(db, servidor, QStringLiteral("verao_") + ombrix::test::serverName(servidor));
        const QByteArray fuso = qgetenv("TZ");
        qputenv("TZ", "America/New_York");
        tzset();
        const TContextoSessao ctx = ContextoDoDialeto(ombrix::test::dialectCode(servidor));
        const QString marca = tituloUnico(QStringLiteral("Verao"));
        QList<QVariant> criadas;
        const auto volta = qScopeGuard([&] {
            for (const QVariant &s : std::as_const(criadas))
                GravaTarefa(db, ctx, ComandoExcluiTarefa(ctx, QString(), s));
            if (fuso.isNull())
                qunsetenv("TZ");
            else
                qputenv("TZ", fuso);
            tzset();
        });
        const std::vector<TMomentoTarefa> momentos = {{QDate(2026, 3, 8), QTime(2, 30)}, {QDate(2026, 11, 1), QTime(1, 30)}};
        for (size_t i = 0; i < momentos.size(); ++i) {
            // The parts of a UTC value are what is stored.
            criadas << insereTarefa(db, ctx, {{"TITTAR", marca + QString::number(i)}, {"NOMCON", "Ok.QVF"}, {"CONSUL", "T"},
                                              {"DATHOR", QDateTime(momentos[i].Data, momentos[i].Hora, Qt::UTC)},
                                              {"FILUSU", "001"}, {"CODUSU", "002"}});
            QVERIFY(criadas.last().isValid());
        }
        TBaseTarefasSQL base(db, ctx);
        base.Computador = marca;
        base.FilialUsuario = QStringLiteral("001");
        base.CodigoUsuario = QStringLiteral("002");
        std::vector<TDadosAgenda> lidas;
        for (TDadosAgenda &t : base.LeAgenda())
            if (t.Titulo.startsWith(marca))
                lidas.push_back(t);
        QCOMPARE(int(lidas.size()), 2);
        for (size_t i = 0; i < lidas.size(); ++i) {
            const TDadosAgenda &t = lidas[i];
            QCOMPARE(t.DataHora, momentos[i]);
            TExecucaoTarefa e;
            e.Inicio = QDateTime(QDate(2026, 12, 13), QTime(9, 0));
            e.Titulo = t.Titulo;
            e.Nome = QStringLiteral("Ok.QVF");
            e.CodFil = t.CodFil;
            e.Sequen = t.Sequen;
            e.Processo = QCoreApplication::applicationPid();
            e.Devida = t.DataHora;
            TProximaExecucao p;
            p.Momento = {QDate(2026, 12, 14), t.DataHora.Hora};
            e.Proxima = p.Momento;
            QVERIFY(base.ReservaTarefa(t, p, e));
            QVERIFY(!base.ReservaTarefa(t, p, e));
            base.RegistraFim(e);
        }
        QVERIFY(base.LeInterrompidas().empty());
    }

    void fimNoServidor_data() { linhasDosServidores(); }
    // On each server: a run's start record is pending until its end; of two programs that
    // find the run interrupted, one tells it (its row once, its claim given back); a run-log
    // row that the database refuses names that step of the end.
    void fimNoServidor()
    {
        QFETCH(Server, servidor);
        OMBRIX_OPEN_SERVER_OR_SKIP(db, servidor, QStringLiteral("fim_") + ombrix::test::serverName(servidor));
        QString erro;
        QSqlDatabase outra = ombrix::test::openServer(servidor, QStringLiteral("fim2_") + ombrix::test::serverName(servidor),
                                                      &erro);
        QVERIFY2(outra.isOpen(), qPrintable(erro));
        const TContextoSessao ctx = ContextoDoDialeto(ombrix::test::dialectCode(servidor));
        const QString marca = tituloUnico(QStringLiteral("Fim"));
        const QVariant seq = insereTarefa(db, ctx, {{"TITTAR", marca}, {"NOMCON", "Ok.QVF"}, {"CONSUL", "T"},
                                                    {"DATHOR", QDateTime(QDate(2026, 12, 13), QTime(7, 0), Qt::UTC)},
                                                    {"FILUSU", "001"}, {"CODUSU", "002"}});
        QVERIFY(seq.isValid());
        const auto fim = qScopeGuard([&] {
            GravaTarefa(db, ctx, ComandoExcluiTarefa(ctx, QString(), seq));
            QSqlQuery q(db);
            q.prepare(QStringLiteral("DELETE FROM OX_HND WHERE NOMCOM = ?"));
            q.addBindValue(marca);
            q.exec();
        });
        const auto base = [&](QSqlDatabase &Conexao) {
            auto b = std::make_unique<TBaseTarefasSQL>(Conexao, ctx);
            b->Computador = marca;
            b->FilialUsuario = QStringLiteral("001");
            b->CodigoUsuario = QStringLiteral("002");
            b->ProcessoAtivo = [](const TExecucaoTarefa &) { return false; };
            return b;
        };
        const auto a = base(db), b = base(outra);
        TDadosAgenda t;
        for (TDadosAgenda &x : a->LeAgenda())
            if (x.Titulo == marca)
                t = x;
        QCOMPARE(t.Titulo, marca);
        TProximaExecucao p;
        const TExecucaoTarefa e = execucaoDe(t, QDateTime(QDate(2026, 12, 13), QTime(7, 0, 2)), &p);
        QVERIFY(a->ReservaTarefa(t, p, e));
        QVERIFY(a->InicioPendente(e));
        QVERIFY(b->InicioPendente(e));

        // The run-log row too long for its column: the end names that step, keeps nothing.
        TLogConsulta longo;
        longo.DataHora = QDateTime(QDate(2026, 12, 13), QTime(7, 5));
        longo.Nome = QStringLiteral("x").repeated(400);
        TEtapaConclusao etapa = TEtapaConclusao::Emails;
        try {
            a->ConcluiExecucao(&longo, {}, e);
        } catch (const TErroConclusao &x) {
            etapa = x.etapa();
        }
        QCOMPARE(int(etapa), int(TEtapaConclusao::Registro));
        QVERIFY(a->InicioPendente(e));

        // Told by one of the two.
        TLogConsulta log;
        log.DataHora = QDateTime(QDate(2026, 12, 13), QTime(7, 6));
        log.Nome = QStringLiteral("Ok.QVF");
        log.Mensagens = QStringLiteral("Execução interrompida: ") + marca;
        QVERIFY(a->RegistraInterrompida(log, e));
        QVERIFY(!b->RegistraInterrompida(log, e));
        QVERIFY(!a->InicioPendente(e));
        QSqlQuery q(db);
        QVERIFY(q.prepare(QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE NOMCOM = ?")));
        q.addBindValue(marca);
        QVERIFY(q.exec() && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        q.finish();
        TDadosAgenda devolvida;
        for (TDadosAgenda &x : a->LeAgenda())
            if (x.Titulo == marca)
                devolvida = x;
        QCOMPARE(devolvida.DataHora, t.DataHora);
    }

    void sinalDeVidaNoServidor_data() { linhasDosServidores(); }
    // On each server: the start record of a run on computer A gets its sign of life from a
    // thread of A's own while nothing else runs; computer B reads it with A's name and that
    // sign, leaves it while it is recent, and once it is older than the limit tells it
    // (its row once, written by B, and the error mail), gives the claim back and removes
    // A's record.
    void sinalDeVidaNoServidor()
    {
        QFETCH(Server, servidor);
        OMBRIX_OPEN_SERVER_OR_SKIP(db, servidor, QStringLiteral("sinal_") + ombrix::test::serverName(servidor));
        const TContextoSessao ctx = ContextoDoDialeto(ombrix::test::dialectCode(servidor));
        const QString marca = tituloUnico(QStringLiteral("Sinal"));
        const QString outro = marca + QStringLiteral(" B");
        const QVariant seq = insereTarefa(db, ctx, {{"TITTAR", marca}, {"NOMCON", "Ok.QVF"}, {"CONSUL", "T"},
                                                    {"DATHOR", QDateTime(QDate(2026, 12, 13), QTime(7, 0))},
                                                    {"EMAERR", "suporte@x"}, {"FILUSU", "001"}, {"CODUSU", "002"}});
        QVERIFY(seq.isValid());
        const QDateTime relogio = m_relogio.Agora;
        BaseMarcada a(db, ctx), b(db, ctx);
        const auto fim = qScopeGuard([&] {
            a.EncerraSinalVida();
            m_relogio.Agora = relogio;
            GravaTarefa(db, ctx, ComandoExcluiTarefa(ctx, QString(), seq));
            QSqlQuery q(db);
            q.prepare(QStringLiteral("DELETE FROM OX_HND WHERE NOMCOM = ? OR NOMCOM = ?"));
            q.addBindValue(marca);
            q.addBindValue(outro);
            q.exec();
            q.prepare(QStringLiteral("DELETE FROM OX_MAI WHERE ASSUNT = ? OR ASSUNT = ?"));
            q.addBindValue(QStringLiteral("Erro: Execução interrompida da tarefa ") + marca);
            q.addBindValue(marca + QStringLiteral(" relatório"));
            q.exec();
        });
        for (auto &[x, nome] : {std::pair<BaseMarcada *, QString>{&a, marca}, {&b, outro}}) {
            x->marca = marca;
            x->Computador = nome;
            x->FilialUsuario = QStringLiteral("001");
            x->CodigoUsuario = QStringLiteral("002");
        }
        a.IntervaloSinal = 1;
        const std::vector<TDadosAgenda> agenda = a.LeAgenda();
        QCOMPARE(int(agenda.size()), 1);
        const TDadosAgenda t = agenda.front();
        TProximaExecucao p;
        const TExecucaoTarefa e = execucaoDe(t, relogio.addSecs(-60), &p);
        QVERIFY(a.ReservaTarefa(t, p, e));
        const auto lida = [&]() -> std::optional<TExecucaoTarefa> {
            for (const TExecucaoTarefa &x : b.LeExecucoesAlheias())
                if (x.Computador == marca)
                    return x;
            return std::nullopt;
        };
        // B reads it at once, with the sign of its start; it is none of B's own runs, nor of A's
        // others.
        QVERIFY(lida());
        QCOMPARE(lida()->Sinal, e.Inicio);
        QVERIFY(b.LeInterrompidas().empty());
        const std::vector<TExecucaoTarefa> deA = a.LeExecucoesAlheias();
        QVERIFY(std::none_of(deA.begin(), deA.end(), [&](const TExecucaoTarefa &x) { return x.Computador == marca; }));
        // A's thread gives the sign (the clock a minute after the start).
        a.IniciaSinalVida(e);
        QVERIFY(ombrix::test::esperaAte(
            [&] {
                const auto x = lida();
                return x && x->Sinal == relogio;
            },
            60000));
        a.EncerraSinalVida();
        const TExecucaoTarefa x = *lida();
        QCOMPARE(x.FilialUsuario, QStringLiteral("001"));
        QCOMPARE(x.CodigoUsuario, QStringLiteral("002"));
        QCOMPARE(x.Titulo, marca);
        QCOMPARE(x.Sequen.toString(), seq.toString());
        QVERIFY(x.Devida == e.Devida && x.Proxima == e.Proxima);
        QCOMPARE(x.Inicio, e.Inicio);

        // B leaves it while its sign is recent, then tells it once.
        Arvore arvore;
        QStringList feito;
        TExecutorTarefas eb(b, acoes(&feito), arvore.ligacoes());
        eb.TempoAbandonada = 300;
        m_relogio.Agora = relogio.addSecs(300);
        QCOMPARE(eb.VerificaInterrompidas(), 0);
        QVERIFY(lida());
        m_relogio.Agora = relogio.addSecs(301);
        QCOMPARE(eb.VerificaInterrompidas(), 1);
        QCOMPARE(eb.VerificaInterrompidas(), 0);
        QVERIFY(!lida());
        const auto conta = [&](const QString &Sql, const QVariantList &Valores) {
            QSqlQuery q(db);
            q.prepare(Sql);
            for (const QVariant &v : Valores)
                q.addBindValue(v);
            return q.exec() && q.next() ? q.value(0).toInt() : -1;
        };
        QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE NOMCOM = ?"), {marca}), 0);
        QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE NOMCOM = ? AND QTDLIN = 0 AND LOGCON LIKE ?"),
                       {outro, QStringLiteral("Execução interrompida: a tarefa ") + marca +
                                   QStringLiteral(" começou em 13/12/2026 08:59:00 e não terminou: O Dravik do computador ") +
                                   marca +
                                   QStringLiteral(" deixou de dar sinal de vida durante a execução (último sinal em "
                                                  "13/12/2026 09:00:00).%")}),
                 1);
        QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM OX_MAI WHERE ASSUNT = ? AND MAI_TO = 'suporte@x'"),
                       {QStringLiteral("Erro: Execução interrompida da tarefa ") + marca}),
                 1);
        QCOMPARE(b.LeAgenda().front().DataHora, t.DataHora);

        // A, alive after all, reaches its end: its start record is gone, so nothing of the
        // end is kept (the report goes once, from the run that B gave back).
        TLogConsulta fimA;
        fimA.DataHora = relogio.addSecs(302);
        fimA.Nome = QStringLiteral("Ok.QVF");
        TEmailTarefa relatorio;
        relatorio.Destinatarios = QStringLiteral("ana@x");
        relatorio.Assunto = marca + QStringLiteral(" relatório");
        relatorio.Remetente = QStringLiteral("dravik@x");
        TEtapaConclusao etapa = TEtapaConclusao::Emails;
        try {
            a.ConcluiExecucao(&fimA, {relatorio}, e);
        } catch (const TErroConclusao &x) {
            etapa = x.etapa();
        }
        QCOMPARE(int(etapa), int(TEtapaConclusao::Assumida));
        QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM OX_MAI WHERE ASSUNT = ?"), {relatorio.Assunto}), 0);
        QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE NOMCOM = ?"), {marca}), 0);
    }

    void passagemNoServidor_data() { linhasDosServidores(); }
    // Two due tasks on each server, the first failing: both get their next run, only the
    // second has a run log, its mail is queued with its filed attachment.
    void passagemNoServidor()
    {
        QFETCH(Server, servidor);
        OMBRIX_OPEN_SERVER_OR_SKIP(db, servidor, QStringLiteral("executor_") + ombrix::test::serverName(servidor));
        const TContextoSessao ctx = ContextoDoDialeto(ombrix::test::dialectCode(servidor));
        // The owner's format folder is ANA's PATQVB; the tasks name formats relative to it.
        QString pasta;
        {
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("SELECT PATQVB FROM OX_USU WHERE FILUSU = '001' AND CODUSU = '002'")) && q.next());
            pasta = q.value(0).toString();
        }
        QTemporaryDir raiz;
        const QString formatos = QDir::isAbsolutePath(pasta) ? pasta : raiz.filePath(pasta);
        QDir().mkpath(formatos);
        const QString marca = tituloUnico(QStringLiteral("Passagem"));
        for (const char *n : {"Falha.QVF", "Ok.QVF"}) {
            QFile f(QDir(formatos).filePath(QString::fromLatin1(n)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const QDir antes = QDir::current();
        QDir::setCurrent(raiz.path());
        const QVariant s1 = insereTarefa(db, ctx, {{"TITTAR", marca + " 1"}, {"NOMCON", "Falha.QVF"}, {"CONSUL", "T"},
                                                   {"DATHOR", QDateTime(QDate(2026, 12, 13), QTime(7, 0))},
                                                   {"E_MAIL", "a@x"}, {"FORMAI", "T"}, {"FILUSU", "001"}, {"CODUSU", "002"}});
        const QVariant s2 = insereTarefa(db, ctx, {{"TITTAR", marca + " 2"}, {"NOMCON", "Ok.QVF"}, {"CONSUL", "T"},
                                                   {"DATHOR", QDateTime(QDate(2026, 12, 13), QTime(7, 30))},
                                                   {"E_MAIL", "a@x\nb@x"}, {"FORMAI", "T"}, {"FILUSU", "001"}, {"CODUSU", "002"}});
        // A recipient that is no address: its error address (of this run only) hears why.
        const QString erro = QStringLiteral("e") + tituloUnico(QString()).trimmed().toLower() + QStringLiteral("@x");
        const QVariant s3 = insereTarefa(db, ctx, {{"TITTAR", marca + " 3"}, {"NOMCON", "Ok.QVF"}, {"CONSUL", "T"},
                                                   {"DATHOR", QDateTime(QDate(2026, 12, 13), QTime(7, 45))},
                                                   {"E_MAIL", "nao e endereco"}, {"EMAERR", erro}, {"FORMAI", "T"},
                                                   {"FILUSU", "001"}, {"CODUSU", "002"}});
        // Only this test's tasks: the sample's own stay untouched.
        BaseMarcada base(db, ctx);
        base.marca = marca;
        base.Computador = marca;
        base.FilialUsuario = QStringLiteral("001");
        base.CodigoUsuario = QStringLiteral("002");

        // A start record of another process: while that process runs it is another
        // instance's run in progress; once it is gone, an interrupted run that reads back
        // with its task. Only the end of its own process clears it.
        const qint64 outro = QCoreApplication::applicationPid() + 1;
        TExecucaoTarefa inicio;
        inicio.Inicio = QDateTime(QDate(2026, 12, 13), QTime(6, 59, 30));
        inicio.Nome = QStringLiteral("Ok.QVF");
        inicio.Titulo = marca + QStringLiteral(" (it's \"x\")");
        inicio.Sequen = s2;
        inicio.Processo = outro;
        base.ProcessoAtivo = [](const TExecucaoTarefa &) { return true; };
        base.RegistraInicio(inicio);
        QVERIFY(base.LeInterrompidas().empty());
        base.ProcessoAtivo = [](const TExecucaoTarefa &) { return false; };
        std::vector<TExecucaoTarefa> lidas = base.LeInterrompidas();
        QCOMPARE(int(lidas.size()), 1);
        QCOMPARE(lidas.front().Titulo, marca + QStringLiteral(" (it's 'x')"));
        QCOMPARE(lidas.front().Sequen.toString(), s2.toString());
        QCOMPARE(lidas.front().Nome, QStringLiteral("Ok.QVF"));
        QCOMPARE(lidas.front().Processo, outro);
        inicio.Processo = QCoreApplication::applicationPid();
        base.RegistraFim(inicio);
        QCOMPARE(int(base.LeInterrompidas().size()), 1);
        base.RegistraFim(lidas.front());
        QVERIFY(base.LeInterrompidas().empty());
        QStringList feito;
        TAcoesExecucao a = acoes(&feito);
        const QString publica = raiz.filePath(QStringLiteral("publica"));
        a.ArquivaAnexo = [&](const QString &arq) {
            ToxSalvaArqServidor s(db, QStringLiteral("Emails"), arq, false, true);
            s.PastaPublica = publica;
            return s.SalvaArquivo(false);
        };
        a.RemoveAnexo = [&](const QString &g) { QFile::remove(QDir(publica).filePath(g)); };
        Arvore arvore;
        TExecutorTarefas e(base, a, arvore.ligacoes());
        e.PastaTemporaria = raiz.filePath(QStringLiteral("tmp"));
        const int n = e.ExecutaPassagem();
        QDir::setCurrent(antes.path());
        QCOMPARE(n, 3);
        QCOMPARE(feito, (QStringList{"abre Falha.QVF", "abre Ok.QVF", "salva Ok.TXT", "abre Ok.QVF", "salva Ok.TXT"}));

        QSqlQuery q(db);
        QVERIFY(q.prepare(QStringLiteral("SELECT TITTAR, DATHOR FROM OX_TAR WHERE TITTAR LIKE ? ORDER BY TITTAR")));
        q.addBindValue(marca + QLatin1Char('%'));
        QVERIFY(q.exec());
        int linhas = 0;
        while (q.next()) {
            ++linhas;
            QCOMPARE(q.value(1).toDateTime().date(), QDate(2026, 12, 14));
        }
        QCOMPARE(linhas, 3);
        QSqlQuery m(db);
        QVERIFY(m.exec(QStringLiteral("SELECT M.MAI_TO, A.ANEXO FROM OX_MAI M JOIN OX_ANX A ON A.SEQMAI = M.SEQUEN "
                                      "WHERE M.ASSUNT = 'Consulta: Ok' ORDER BY M.DATSOL DESC")));
        QVERIFY(m.next());
        QCOMPARE(m.value(0).toString(), QStringLiteral("a@x;b@x"));
        QCOMPARE(m.value(1).toString(), QStringLiteral("Emails/2026/12/13/Ok.TXT"));
        QVERIFY(QFile::exists(QDir(publica).filePath(QStringLiteral("Emails/2026/12/13/Ok.TXT"))));
        QSqlQuery h(db);
        QVERIFY(h.exec(QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE NOMCON = 'Ok.QVF' AND LOGCON LIKE '%Enviando "
                                      "Consulta Ok por Email%'")) && h.next());
        QVERIFY(h.value(0).toInt() >= 1);
        // The refused send: its reason in the run log, a mail to the error address, its
        // filed attachment gone (only the queued mail's stays).
        QSqlQuery r(db);
        QVERIFY(r.prepare(QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE QTDLIN = 0 AND LOGCON LIKE ? AND LOGCON LIKE ?")));
        r.addBindValue(marca + QStringLiteral(" 3 (%"));
        r.addBindValue(QStringLiteral("%Erro ao enviar Email: Endere%o de e-mail inv%lido: 'nao e endereco'.%"));
        QVERIFY2(r.exec() && r.next(), qPrintable(r.lastError().text()));
        QCOMPARE(r.value(0).toInt(), 1);
        QSqlQuery em(db);
        QVERIFY(em.prepare(QStringLiteral("SELECT COUNT(*) FROM OX_MAI WHERE MAI_TO = ? AND ASSUNT = ?")));
        em.addBindValue(erro);
        em.addBindValue(QStringLiteral("Erro: Enviando Consulta Ok por Email"));
        QVERIFY(em.exec() && em.next());
        QCOMPARE(em.value(0).toInt(), 1);
        QCOMPARE(QDir(QDir(publica).filePath(QStringLiteral("Emails/2026/12/13"))).entryList(QDir::Files),
                 QStringList{QStringLiteral("Ok.TXT")});
        // No start record is left behind.
        QVERIFY(base.LeInterrompidas().empty());
        for (const QVariant &s : {s1, s2, s3})
            GravaTarefa(db, ctx, ComandoExcluiTarefa(ctx, QString(), s));
    }
};

QTEST_GUILESS_MAIN(TstExecutorTarefas)
#include "tst_executortarefas.moc"
