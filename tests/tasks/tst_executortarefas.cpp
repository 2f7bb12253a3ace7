// The runner's pass: due tasks in DATHOR order, a failing task marked failed with its next
// run stored while the next task runs, the claim, the error mail; and a pass on
// PostgreSQL with two due tasks where the first fails.
#include "apoiotarefas.h"
#include "core/qvusalvaarqservidor.h"
#include "tasks/qvuexecutortarefas.h"
#include "tests/common/testdb.h"

#include <QSqlError>
#include <QTemporaryDir>
#include <QtTest>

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

// Tasks in memory, with another server's claim when asked.
struct BaseMemoria : TBaseTarefas {
    std::vector<TDadosAgenda> tarefas;
    QStringList tomadasPorOutro, logs, emails;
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
    bool ReservaTarefa(const TDadosAgenda &t, const TProximaExecucao &p, const TMomentoTarefa &) override
    {
        TDadosAgenda *x = acha(t);
        x->DataHora = p.Momento;
        return !tomadasPorOutro.contains(t.Titulo);
    }
    void SuspendeTarefa(const TDadosAgenda &t) override { acha(t)->DataHora = TMomentoTarefa{QDate(9999, 1, 1), {}}; }
    void GravaLogExecucao(const TLogConsulta &l) override { logs << l.Nome; }
    bool EnfileiraEmail(const TEmailTarefa &e) override
    {
        emails << e.Assunto + QStringLiteral(" -> ") + e.Destinatarios;
        return true;
    }
};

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
        a.Salva = [Feito](const QString &arq, const QString &ext, QStringList *, QString *) {
            QDir().mkpath(QFileInfo(arq).path());
            QFile f(arq + QLatin1Char('.') + ext);
            *Feito << QStringLiteral("salva ") + QFileInfo(f.fileName()).fileName();
            return f.open(QIODevice::WriteOnly) && f.write("dados") == 5;
        };
        return a;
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
                        tarefa(4, "Sumida", "Nao/Existe.QVF", m_dir.path(), QTime(8, 30)),
                        tarefa(5, "Outro servidor", "Ok.QVF", m_dir.path(), QTime(8, 45))};
        base.tomadasPorOutro << QStringLiteral("Outro servidor");
        QStringList feito;
        Arvore arvore;
        TExecutorTarefas e(base, acoes(&feito), arvore.ligacoes());
        QCOMPARE(e.ExecutaPassagem(), 3);
        QCOMPARE(feito, (QStringList{"abre Falha.QVF", "abre Ok.QVF", "salva Segunda (Consulta).TXT"}));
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
        QCOMPARE(base.logs, QStringList{"Ok.QVF"});
        QCOMPARE(base.emails.size(), 1);
        QVERIFY(base.emails.first().startsWith(QStringLiteral("Erro: Exportando consulta Falha")));
        // Nothing is due any more.
        QCOMPARE(e.ExecutaPassagem(), 0);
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

    // Two due tasks on PostgreSQL, the first failing: both get their next run, only the
    // second has a run log, its mail is queued with its filed attachment.
    void passagemPostgreSQL()
    {
        OMBRIX_OPEN_SERVER_OR_SKIP(db, Server::PostgreSQL, QStringLiteral("executor_pg"));
        const TContextoSessao ctx = ContextoDoDialeto(TCodigoDialeto::PostgreSQL);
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
        // Only this test's tasks: the sample's own stay untouched.
        struct So : TBaseTarefasSQL {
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
        } base(db, ctx);
        base.marca = marca;
        QStringList feito;
        TAcoesExecucao a = acoes(&feito);
        const QString publica = raiz.filePath(QStringLiteral("publica"));
        a.ArquivaAnexo = [&](const QString &arq) {
            ToxSalvaArqServidor s(db, QStringLiteral("Emails"), arq, false, true);
            s.PastaPublica = publica;
            return s.SalvaArquivo(false);
        };
        Arvore arvore;
        TExecutorTarefas e(base, a, arvore.ligacoes());
        e.PastaTemporaria = raiz.filePath(QStringLiteral("tmp"));
        const int n = e.ExecutaPassagem();
        QDir::setCurrent(antes.path());
        QCOMPARE(n, 2);
        QCOMPARE(feito, (QStringList{"abre Falha.QVF", "abre Ok.QVF", "salva Ok.TXT"}));

        QSqlQuery q(db);
        QVERIFY(q.prepare(QStringLiteral("SELECT TITTAR, DATHOR FROM OX_TAR WHERE TITTAR LIKE ? ORDER BY TITTAR")));
        q.addBindValue(marca + QLatin1Char('%'));
        QVERIFY(q.exec());
        int linhas = 0;
        while (q.next()) {
            ++linhas;
            QCOMPARE(q.value(1).toDateTime().date(), QDate(2026, 12, 14));
        }
        QCOMPARE(linhas, 2);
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
        for (const QVariant &s : {s1, s2})
            GravaTarefa(db, ctx, ComandoExcluiTarefa(ctx, QString(), s));
    }
};

QTEST_GUILESS_MAIN(TstExecutorTarefas)
#include "tst_executortarefas.moc"
