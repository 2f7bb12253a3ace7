// Dravik's runner on the workstation's main form, on each test server: due tasks whose
// analysis is damaged or whose printer does not exist fail under their own task while the
// next ones run; a cube task writes each saved view of its analysis' cube as a spreadsheet;
// the run log gets the record of the query the task ran; a box a step answers stands under
// its task. In OmbrixBI the library's "Tarefas agendadas" node shows the task editor.
#include "core/qvdmain.h"
#include "shell/qvfmain.h"
#include "core/qvfimage.h"
#include "core/qvfmensageiro.h"
#include "core/qvufnger_tipos.h"
#include "core/qvufnger_log.h"
#include "tests/common/leitores.h"
#include "editions/workstation/tarefasbiblioteca.h"
#include "formats/qvfpaginas_formatos.h"
#include "platform/interaction.h"
#include "tests/common/estacao.h"
#include "tests/common/testdb.h"
#include "tasks/qvftaref.h"
#include "tasks/qvfpainel_tarefas.h"
#include "tests/tasks/apoiotarefas.h"
#include "tests/common/componentes.h"
#include "tests/common/filacups.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QHeaderView>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QProcess>
#include <QTableWidget>
#include <QSqlError>
#include <QTemporaryDir>
#include <QTimer>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

#include <sys/stat.h>

using ombrix::test::Server;

namespace {
// The sample analysis with a cube of two saved views (the build takes its dimensions from
// the first one).
const char *const CuboDuasVisoes = R"(  <CUBO>
    <VISOES>
      <VISAOSELECIONADA>Por UF</VISAOSELECIONADA>
      <VISAO>
        <NOME>Por UF</NOME>
        <COLUNAS>
          <COLUNA><NOME>CLI.UF</NOME><TIPO>LINHA</TIPO><VERTOTAL>S</VERTOTAL><ORDEM>1</ORDEM></COLUNA>
          <COLUNA><NOME>CLI.LIMCRE</NOME><TIPO>SUMARIO</TIPO><FUNCAO>0</FUNCAO><SUBFUNCAO>0</SUBFUNCAO></COLUNA>
        </COLUNAS>
        <DIM_COLUNAS_ABERTA>+;</DIM_COLUNAS_ABERTA>
        <DIM_LINHAS_ABERTA>+;</DIM_LINHAS_ABERTA>
      </VISAO>
      <VISAO>
        <NOME>UF nas colunas</NOME>
        <COLUNAS>
          <COLUNA><NOME>CLI.UF</NOME><TIPO>COLUNA</TIPO><VERTOTAL>S</VERTOTAL><ORDEM>1</ORDEM></COLUNA>
          <COLUNA><NOME>CLI.LIMCRE</NOME><TIPO>SUMARIO</TIPO><FUNCAO>0</FUNCAO><SUBFUNCAO>0</SUBFUNCAO></COLUNA>
        </COLUNAS>
        <DIM_COLUNAS_ABERTA>+;</DIM_COLUNAS_ABERTA>
        <DIM_LINHAS_ABERTA>+;</DIM_LINHAS_ABERTA>
      </VISAO>
    </VISOES>
  </CUBO>
)";

// Runs Sql and returns the first column of its first row as an int, or -1 when the query fails or
// gives no row, so a count of zero stays apart from an error.
int conta(QSqlDatabase &db, const QString &Sql)
{
    QSqlQuery q(db);
    return q.exec(Sql) && q.next() ? q.value(0).toInt() : -1;
}
} // namespace

class TstExecutorEstacao : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;
    // The queue "PDF" the cube report is printed on (the test's own CUPS server).
    ombrix::test::FilaCups m_cups;
    // Empty once the PDF queue is up; otherwise the reason it is not, which later lets the
    // printing task fail.
    QString m_motivoCups;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Every test here starts from the Dravik edition; editorNaBiblioteca switches to OmbrixBI
        // and back.
        ombrix::test::iniciaEstacao(m_home, TEdicao::Dravik);
        m_motivoCups = m_cups.Inicie(QStringLiteral("PDF"));
        // Without the queue the test goes on only when FilaCups::PodePular allows it.
        QVERIFY2(m_motivoCups.isEmpty() || ombrix::test::FilaCups::PodePular(),
                 qPrintable(QStringLiteral("no CUPS queue: ") + m_motivoCups));
    }
    // Stops the test's CUPS server after the last test.
    void cleanupTestCase() { m_cups.Pare(); }

    // One row per test server, read as the int column servidor and cast to Server.
    void passagem_data() { ombrix::test::umaLinhaPorServidor(); }
    void passagem()
    {
        QFETCH(int, servidor);
        const auto banco = Server(servidor);
        OMBRIX_OPEN_SERVER_OR_SKIP(db, banco, QStringLiteral("estacao_") + ombrix::test::serverName(banco));
        const TContextoSessao ctx = ContextoDoDialeto(ombrix::test::dialectCode(banco));
        QTemporaryDir trabalho;
        QVERIFY(trabalho.isValid());
        const QString antes = QDir::currentPath();
        // The format folder and the output paths below are resolved against the current folder, so
        // it is moved into the temporary folder and restored by the guard on every exit.
        QDir::setCurrent(trabalho.path());
        const auto volta = qScopeGuard([&] { QDir::setCurrent(antes); });

        // The formats in ANA's format folder (relative to the working folder).
        QString pasta;
        {
            QSqlQuery q(db);
            // PATQVB of user 002 in branch 001, the owner given to each task below; QDir::filePath
            // keeps an absolute path and puts a relative one under the working folder.
            QVERIFY(q.exec(QStringLiteral("SELECT PATQVB FROM OX_USU WHERE FILUSU = '001' AND CODUSU = '002'")) && q.next());
            pasta = QDir(trabalho.path()).filePath(q.value(0).toString().trimmed());
        }
        QVERIFY(QDir().mkpath(pasta));
        QFile origem(ombrix::test::analiseExemplo());
        QVERIFY(origem.open(QIODevice::ReadOnly));
        const QByteArray analise = origem.readAll();
        // True only when the file opens and all of the content is written.
        auto grava = [&](const QString &Nome, const QByteArray &Conteudo) {
            QFile f(QDir(pasta).filePath(Nome));
            return f.open(QIODevice::WriteOnly) && f.write(Conteudo) == Conteudo.size();
        };
        QByteArray cubo = analise;
        // The two-view cube goes in just before the ABC element; if the sample lacks that exact
        // text, Cubo.QVF is the plain analysis.
        cubo.replace("  <ABC>", QByteArray(CuboDuasVisoes) + "  <ABC>");
        QVERIFY(grava(QStringLiteral("Clientes.QVF"), analise));
        QVERIFY(grava(QStringLiteral("Cubo.QVF"), cubo));
        // A file cut off inside its header.
        QVERIFY(grava(QStringLiteral("Danificado.QVF"), "<?xml version=\"1.0\"?>\n<OMBRIXBI><CABECALHO><VERS"));

        // The other active tasks of the database (the sample's) wait while this pass runs.
        const ombrix::test::TarefasEmEspera espera(banco);
        // An empty text means the other tasks were set aside.
        QVERIFY2(espera.erro().isEmpty(), qPrintable(espera.erro()));
        // A title unique to this run; each task's title is it, a space and the task's name.
        const QString marca = tituloUnico(QStringLiteral("Estação"));
        const QString saida = trabalho.filePath(QStringLiteral("saida/"));
        // A moment already past, so every task is due; the task given minute N is due N minutes
        // after it.
        const QDateTime cedo(QDate(2025, 12, 31), QTime(7, 0));
        auto tarefa = [&](const QString &Titulo, int Minuto, QVariantMap Valores) {
            Valores[QStringLiteral("TITTAR")] = marca + QLatin1Char(' ') + Titulo;
            Valores[QStringLiteral("DATHOR")] = cedo.addSecs(60 * Minuto);
            Valores[QStringLiteral("FILUSU")] = QStringLiteral("001");
            // The same owner as the PATQVB read above, so NOMCON names resolve in that folder.
            Valores[QStringLiteral("CODUSU")] = QStringLiteral("002");
            return insereTarefa(db, ctx, Valores);
        };
        QVariantList tarefas;
        // The damaged analysis' recipients: an address of this run only.
        const QString destino = QStringLiteral("d") + tituloUnico(QString()).trimmed().toLower() +
                                QStringLiteral("@aurora.example");
        // FORSAL codes as the checks below read them back: T text, E spreadsheet, A PDF, B page
        // bitmaps, N viewer package, P Paradox; SALVAR gives the output's base name.
        tarefas << tarefa("Danificado", 0, {{"NOMCON", "Danificado.QVF"}, {"CONSUL", "T"}, {"FORSAL", "T"},
                                            {"SALVAR", saida + "Danificado.txt"}, {"FORMAI", "T"}, {"E_MAIL", destino},
                                            {"EMAERR", "erro." + destino}})
                << tarefa("Impressora", 5, {{"NOMCON", "Clientes.QVF"}, {"CONSUL", "T"}, {"IMPRIM", "Impressora Inexistente"}})
                << tarefa("Cubo", 10, {{"NOMCON", "Cubo.QVF"}, {"DECISO", "T"}, {"FORSAL", "E"},
                                       {"SALVAR", saida + "Cubo.xls"}})
                // The cube report: as PDF, as page images, printed.
                << tarefa("CuboPdf", 11, {{"NOMCON", "Cubo.QVF"}, {"DECISO", "T"}, {"FORSAL", "A"},
                                          {"SALVAR", saida + "CuboPdf.pdf"}})
                << tarefa("CuboImagem", 12, {{"NOMCON", "Cubo.QVF"}, {"DECISO", "T"}, {"FORSAL", "B"},
                                             {"SALVAR", saida + "CuboImagem.bmp"}})
                << tarefa("CuboImprime", 13, {{"NOMCON", "Cubo.QVF"}, {"DECISO", "T"}, {"IMPRIM", "PDF"}, {"NUMCOP", 1}})
                << tarefa("Certa", 15, {{"NOMCON", "Clientes.QVF"}, {"CONSUL", "T"}, {"FORSAL", "T"},
                                        {"SALVAR", saida + "Certa.txt"}})
                // The editor's viewer-package and Paradox kinds: the analysis itself.
                << tarefa("Pacote", 20, {{"NOMCON", "Clientes.QVF"}, {"CONSUL", "T"}, {"FORSAL", "N"},
                                         {"SALVAR", saida + "Pacote.qvd"}})
                << tarefa("Paradox", 25, {{"NOMCON", "Clientes.QVF"}, {"CONSUL", "T"}, {"FORSAL", "P"},
                                          {"SALVAR", saida + "Paradox.db"}})
                // Its output's name taken by a pipe: the save refused, the pipe left as it is.
                << tarefa("Fila", 30, {{"NOMCON", "Clientes.QVF"}, {"CONSUL", "T"}, {"FORSAL", "T"},
                                       {"SALVAR", saida + "Fila.txt"}, {"EMAERR", "fila." + destino}});
        // The output folder must exist before the pipe is made in it.
        QVERIFY(QDir().mkpath(saida));
        // Fila.txt is saved as "Fila (Consulta).TXT": SALVAR's base, the kind in brackets and an
        // upper-case extension, so the pipe takes exactly that name.
        const QString fila = saida + QStringLiteral("Fila (Consulta).TXT");
        // mkfifo returns 0 on success; mode 0600 opens the pipe to this user only.
        QCOMPARE(::mkfifo(QFile::encodeName(fila).constData(), 0600), 0);
        for (const QVariant &s : tarefas)
            QVERIFY(s.isValid());
        // Deletes every inserted task on any exit, by its sequence.
        const auto exclui = qScopeGuard([&] {
            for (const QVariant &s : tarefas)
                GravaTarefa(db, ctx, ComandoExcluiTarefa(ctx, QString(), s));
        });
        // Run-log rows of Clientes.QVF that returned rows, counted before the pass so only this
        // pass's additions are compared at the end.
        const QString contaLog = QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE NOMCON = 'Clientes.QVF' AND QTDLIN > 0");
        const int logsAntes = conta(db, contaLog);

        ombrix::TestResponder resposta;
        // The printer the cube report goes to (a server without printers names one so).
        qputenv("OMBRIX_DEFAULT_PRINTER", "PDF");
        const auto semImpressora = qScopeGuard([] { qunsetenv("OMBRIX_DEFAULT_PRINTER"); });
        DefineLogAtivo(true);
        const auto logDesliga = qScopeGuard([] { DefineLogAtivo(false); });
        // Marks this run's start in the log file, where the step order is read back later.
        GravaLog(QStringLiteral("Teste - ") + marca);
        ombrix::test::EstacaoLogada estacao(banco);
        TfrmLogoAppForm &form = estacao.Form;
        QVERIFY(estacao.Entrou);
        // The checks read the results right after this emit, so the pass has ended when it
        // returns; the timer is then stopped so it fires no more during the checks.
        emit form.TarefasLiberadas();
        ombrix::test::componente<QTimer>(form, "TimerServer")->stop();

        // The run tree: "task" / "  message [image]".
        QStringList linhas;
        // Child lines of each task of this pass, keyed by the task's name.
        QMap<QString, QStringList> porTarefa;
        bool daPassagem = false;
        for (int i = 0; i < ombrix::test::componente<QTreeWidget>(form, "TreeViewServer")->topLevelItemCount(); ++i) {
            QTreeWidgetItem *t = ombrix::test::componente<QTreeWidget>(form, "TreeViewServer")->topLevelItem(i);
            // Turns true at the first top-level item of this pass and stays true, so earlier items
            // are not held to the check below.
            daPassagem = daPassagem || t->text(0).startsWith(marca);
            // No task line of this pass may end in " (Ok)" or " (Sim)".
            if (daPassagem)
                QVERIFY2(!t->text(0).endsWith(QLatin1String(" (Ok)")) && !t->text(0).endsWith(QLatin1String(" (Sim)")),
                         qPrintable(t->text(0)));
            QStringList filhos;
            // Walks all descendants depth first; each line is indented two spaces per level and
            // ends with the item's RoleImagemArvore value in brackets, as in "  message [22]".
            std::function<void(QTreeWidgetItem *, int)> desce = [&](QTreeWidgetItem *No, int Nivel) {
                for (int k = 0; k < No->childCount(); ++k) {
                    QTreeWidgetItem *c = No->child(k);
                    filhos << QString(Nivel * 2, u' ') + c->text(0) + QStringLiteral(" [") +
                                  c->data(0, RoleImagemArvore).toString() + u']';
                    desce(c, Nivel + 1);
                }
            };
            desce(t, 1);
            linhas << t->text(0) << filhos;
            if (t->text(0).startsWith(marca))
                porTarefa.insert(t->text(0).section(u' ', 2, 2), filhos);
        }
        const QString arvore = linhas.join(u'\n');
        // All ten inserted tasks ran and have an entry.
        QCOMPARE(porTarefa.size(), 10);
        // True when a line of the task contains Texto and ends with image 22; an empty Texto
        // matches any line with that image.
        auto falhou = [&](const QString &Tarefa, const QString &Texto) {
            for (const QString &l : porTarefa.value(Tarefa))
                if (l.contains(Texto) && l.endsWith(QLatin1String(" [22]")))
                    return true;
            return false;
        };
        // The damaged analysis fails with a read error under its own entry.
        QVERIFY2(falhou(QStringLiteral("Danificado"), QStringLiteral("Danificado.QVF\" não pôde ser lido: ")),
                 qPrintable(arvore));
        // It ends before its actions: one error mail titled by the task, nothing to its
        // recipients, and its row in the run log.
        QCOMPARE(conta(db, QStringLiteral("SELECT COUNT(*) FROM OX_MAI WHERE MAI_TO = '") + destino + u'\''), 0);
        // Exactly one error mail, to the task's error address and titled with its full title.
        QCOMPARE(conta(db, QStringLiteral("SELECT COUNT(*) FROM OX_MAI WHERE MAI_TO = 'erro.") + destino +
                               QStringLiteral("' AND ASSUNT = 'Erro: ") + marca + QStringLiteral(" Danificado'")),
                 1);
        // Its run-log row, with no rows, whose LOGCON starts with the task's title and a bracket.
        QCOMPARE(conta(db, QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE NOMCON = 'Danificado.QVF' AND QTDLIN = 0 "
                                          "AND LOGCON LIKE '") + marca + QStringLiteral(" Danificado (%'")),
                 1);
        // A printer that does not exist fails the line that sends the query.
        QVERIFY2(falhou(QStringLiteral("Impressora"), QStringLiteral("Enviando consulta")), qPrintable(arvore));
        // Each cube task has lines and none of them with image 22; only CuboImprime may have one,
        // when no CUPS queue was started.
        for (const char *t : {"Cubo", "CuboPdf", "CuboImagem", "CuboImprime"})
            QVERIFY2((!falhou(QString::fromLatin1(t), QString()) || (t == QByteArrayView("CuboImprime") && !m_motivoCups.isEmpty()))
                         && !porTarefa.value(QString::fromLatin1(t)).isEmpty(),
                     qPrintable(QString::fromLatin1(t) + u'\n' + porTarefa.value(QString::fromLatin1(t)).join(u'\n')));
        // Without a print service (no root for the test's own), printing fails and says why.
        if (!m_motivoCups.isEmpty())
            QVERIFY2(falhou(QStringLiteral("CuboImprime"), QStringLiteral("o serviço de impressão")), qPrintable(arvore));
        // The plain text task and the package and Paradox tasks finish without such a line.
        QVERIFY2(!falhou(QStringLiteral("Certa"), QString()), qPrintable(arvore));
        QVERIFY2(!falhou(QStringLiteral("Pacote"), QString()), qPrintable(arvore));
        QVERIFY2(!falhou(QStringLiteral("Paradox"), QString()), qPrintable(arvore));
        // A save the system refuses fails the task with the reason, and sends its error mail.
        QVERIFY2(falhou(QStringLiteral("Fila"), QStringLiteral("não é um arquivo comum (é um pipe)")), qPrintable(arvore));
        // Its error mail is queued to the task's error address.
        QCOMPARE(conta(db, QStringLiteral("SELECT COUNT(*) FROM OX_MAI WHERE MAI_TO = 'fila.") + destino +
                               QStringLiteral("' AND ASSUNT LIKE 'Erro: %'")),
                 1);
        struct stat no {};
        // lstat checks the name itself, so a regular file put in the pipe's place would fail
        // S_ISFIFO.
        QCOMPARE(::lstat(QFile::encodeName(fila).constData(), &no), 0);
        QVERIFY(S_ISFIFO(no.st_mode));

        // One spreadsheet per saved view, named with SALVAR's base, "Cubo" and the view's name.
        QFile porUF(saida + QStringLiteral("Cubo (Cubo) (Visão - Por UF).XLS"));
        QFile porCidade(saida + QStringLiteral("Cubo (Cubo) (Visão - UF nas colunas).XLS"));
        QVERIFY2(porUF.open(QIODevice::ReadOnly) && porCidade.open(QIODevice::ReadOnly), qPrintable(arvore));
        const QByteArray uf = porUF.readAll(), cidade = porCidade.readAll();
        QVERIFY(!uf.isEmpty() && !cidade.isEmpty());
        // The two views lay UF out differently, so the files must differ.
        QVERIFY(uf != cidade);
        // The text output of the task that ran without fault.
        QVERIFY(QFileInfo(saida + QStringLiteral("Certa (Consulta).TXT")).size() > 0);
        // The cube report of each view as PDF, read back: its row labels and totals.
        OMBRIX_REQUIRE_PROGRAM("pdftotext", "poppler-utils");
        QStringList textosPdf;
        // One PDF per view, turned back into text by pdftotext, which must exit with 0 within 60
        // s.
        for (const QString &v : {QStringLiteral("Por UF"), QStringLiteral("UF nas colunas")}) {
            const QString pdf = saida + QStringLiteral("CuboPdf (Cubo) (Visão - ") + v + QStringLiteral(").PDF");
            QVERIFY2(QFileInfo::exists(pdf), qPrintable(QDir(saida).entryList().join(u'|') + u'\n' + arvore));
            QProcess p;
            p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
            QVERIFY(p.waitForFinished(60000) && p.exitCode() == 0);
            const QString texto = QString::fromUtf8(p.readAllStandardOutput());
            QVERIFY2(texto.contains(QStringLiteral("Total")) && texto.contains(QStringLiteral("1/A")), qPrintable(texto));
            textosPdf << texto;
        }
        // The two views give different text.
        QVERIFY(textosPdf[0] != textosPdf[1]);
        // The pages as images: every file a bitmap.
        const QStringList imagens =
            QDir(saida).entryList({QStringLiteral("CuboImagem (Cubo) (Visão - Por UF)*")}, QDir::Files);
        QVERIFY2(!imagens.isEmpty(), qPrintable(QDir(saida).entryList().join(u'|')));
        for (const QString &i : imagens) {
            QFile f(saida + i);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // Each file starts with BM, the bitmap signature.
            QCOMPARE(f.read(2), QByteArray("BM"));
        }
        // The run tree names the pages as they were written.
        const QString linhasImagem = porTarefa.value(QStringLiteral("CuboImagem")).join(u'\n');
        // Each page's full path appears in the task's tree lines.
        for (const QString &i : imagens)
            QVERIFY2(linhasImagem.contains(saida + i), qPrintable(linhasImagem));
        // The cube report's steps in the log, in order, for each pass.
        QFile log(ArquivoLog());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString todo = QString::fromUtf8(log.readAll());
        // Only the text after this run's last marker is searched, so earlier runs in the same log
        // do not match.
        const QString desta = todo.mid(todo.lastIndexOf(QStringLiteral("Teste - ") + marca));
        // The search starts at the CuboPdf task's title line.
        qsizetype at = desta.indexOf(QStringLiteral("TITTAR : ") + marca + QStringLiteral(" CuboPdf"));
        QVERIFY(at >= 0);
        // Two passes, one per saved view: each step must be found strictly after the one before,
        // so a missing or reordered step fails.
        for (int passe = 0; passe < 2; ++passe)
            for (const QString &l : {QStringLiteral("InicializaServer - Abre a página do Cubo"),
                                     QStringLiteral("InicializaServer - Restaura a Visão"),
                                     QStringLiteral("InicializaServer - CubeGrid.Perform"),
                                     QStringLiteral("InicializaServer - IrParaPagina 4"),
                                     QStringLiteral("InicializaServer - Ação Salvar e Salvar para E-Mail")}) {
                const qsizetype proxima = desta.indexOf(l, at);
                QVERIFY2(proxima > at, qPrintable(l));
                at = proxima;
            }
        // A viewer package (an archive) and the analysis under the Paradox name.
        QFile pacote(saida + QStringLiteral("Pacote (Consulta).QVD"));
        // The package file exists and is not empty.
        QVERIFY2(pacote.open(QIODevice::ReadOnly) && pacote.size() > 0, qPrintable(arvore));
        QFile paradox(saida + QStringLiteral("Paradox (Consulta).DB"));
        QVERIFY2(paradox.open(QIODevice::ReadOnly), qPrintable(arvore));
        // The Paradox output holds the analysis itself, with its OMBRIXBI element.
        QVERIFY(paradox.readAll().contains("<OMBRIXBI>"));
        // The tasks that ran without fault are logged with their query's rows.
        QCOMPARE(conta(db, contaLog), logsAntes + 3);
    }

    // Dravik's own "Agendamento" page: "..." beside the format chooses in the owner's
    // format folder (the sample's relative "Formatos/ANA", resolved as the runner does),
    // and the task saved there runs at the next pass.
    void tarefaCriadaNoDravik()
    {
        // PostgreSQL only.
        const Server s = Server::PostgreSQL;
        OMBRIX_OPEN_SERVER_OR_SKIP(db, s, QStringLiteral("criada_pg"));
        QTemporaryDir trabalho;
        QVERIFY(trabalho.isValid());
        const QString antes = QDir::currentPath();
        QDir::setCurrent(trabalho.path());
        const auto volta = qScopeGuard([&] { QDir::setCurrent(antes); });
        QString pasta;
        {
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("SELECT PATQVB FROM OX_USU WHERE FILUSU = '001' AND CODUSU = '002'")) && q.next());
            // The sample's format folder must be relative, the case this test covers.
            QVERIFY(QDir::isRelativePath(q.value(0).toString().trimmed()));
            pasta = QDir(trabalho.path()).filePath(q.value(0).toString().trimmed());
        }
        QVERIFY(QDir().mkpath(pasta));
        // The sample analysis goes into that folder as Clientes.QVF.
        QVERIFY(QFile::copy(ombrix::test::analiseExemplo(), QDir(pasta).filePath(QStringLiteral("Clientes.QVF"))));
        const ombrix::test::TarefasEmEspera espera(s);
        QVERIFY2(espera.erro().isEmpty(), qPrintable(espera.erro()));
        const QString marca = tituloUnico(QStringLiteral("Criada"));
        const QString saida = trabalho.filePath(QStringLiteral("saida/"));
        // The editor assigns the sequence, so the row is deleted by its unique title.
        const auto exclui = qScopeGuard([&] {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("DELETE FROM OX_TAR WHERE TITTAR = ?"));
            q.addBindValue(marca);
            q.exec();
        });
        ombrix::TestResponder resposta;
        ombrix::test::EstacaoLogada estacao(s);
        TfrmLogoAppForm &form = estacao.Form;
        QVERIFY(estacao.Entrou);
        // The task panel is a tab widget; its Agendamento tab holds the editor.
        auto *painel = dynamic_cast<QTabWidget *>(form.PainelTarefas());
        QVERIFY(painel);
        int aba = -1;
        for (int i = 0; i < painel->count(); ++i)
            if (painel->tabText(i) == QLatin1String("Agendamento"))
                aba = i;
        QVERIFY(aba >= 0);
        painel->setCurrentIndex(aba);
        // The TfrmTarefas under the panel; the last one found is used.
        TfrmTarefas *editor = nullptr;
        for (QWidget *w : painel->findChildren<QWidget *>())
            if (auto *e = dynamic_cast<TfrmTarefas *>(w))
                editor = e;
        QVERIFY(editor);
        QStringList avisos;
        // Warnings are collected instead of shown.
        editor->Mensagem = [&avisos](const QString &, const QString &Texto) { avisos << Texto; };
        QString oferecida;
        // Replaces the file chooser: records the folder it is offered and returns Clientes.QVF in
        // that folder.
        editor->EscolheFormato = [&](const QString &Pasta) {
            oferecida = Pasta;
            return QDir(Pasta).filePath(QStringLiteral("Clientes.QVF"));
        };
        editor->bt_NovoClick();
        editor->ed_Titulo->setText(marca);
        // The button asks EscolheFormato for a file.
        QVERIFY(ombrix::test::clique(editor->bt_Consulta));
        QVERIFY2(avisos.isEmpty(), qPrintable(avisos.join(u'\n')));
        // Canonical paths compare the folder offered with the owner's folder whatever relative
        // form either has.
        QCOMPARE(QFileInfo(oferecida).canonicalFilePath(), QFileInfo(pasta).canonicalFilePath());
        // The field keeps only the file name, not the folder.
        QCOMPARE(editor->ed_Consulta->text(), QStringLiteral("Clientes.QVF"));
        editor->ck_Consulta->setChecked(true);
        // The text output, FORSAL T.
        editor->cb_FormatoSalvar->setCurrentIndex(editor->cb_FormatoSalvar->findData(QStringLiteral("T")));
        editor->ed_SalvarEm->setText(saida + QStringLiteral("Criada.txt"));
        // A past due moment, so the next pass runs it.
        editor->ed_DataHora->setDateTime(QDateTime(QDate(2025, 12, 31), QTime(7, 0)));
        // bt_OkClick returns true when the task is saved; the collected warnings explain a false.
        QVERIFY2(editor->bt_OkClick(), qPrintable(avisos.join(u'\n')));
        // Saved once with that title and format.
        QCOMPARE(conta(db, QStringLiteral("SELECT COUNT(*) FROM OX_TAR WHERE NOMCON = 'Clientes.QVF' AND TITTAR = '") +
                               marca + u'\''),
                 1);

        // The next pass runs it: its file and its run log.
        DefineLogAtivo(true);
        const auto logDesliga = qScopeGuard([] { DefineLogAtivo(false); });
        // A pass over the due tasks, with the timer stopped after it as in passagem.
        emit form.TarefasLiberadas();
        ombrix::test::componente<QTimer>(form, "TimerServer")->stop();
        // Criada.txt becomes "Criada (Consulta).TXT", as in passagem.
        QVERIFY(QFileInfo(saida + QStringLiteral("Criada (Consulta).TXT")).size() > 0);
        // One logged run with rows, whose LOGCON starts with the mark and a bracket.
        QCOMPARE(conta(db, QStringLiteral("SELECT COUNT(*) FROM OX_HND WHERE NOMCON = 'Clientes.QVF' AND QTDLIN > 0 "
                                          "AND LOGCON LIKE '") + marca + QStringLiteral(" (%'")),
                 1);
        // The run tree: lines wider than the window scroll sideways; a queued e-mail shows
        // an envelope (the mail button's, with the queue's mark).
        QTreeWidget *arvore = ombrix::test::componente<QTreeWidget>(form, "TreeViewServer");
        // The column sizes to its contents and the last section is not stretched, so long lines
        // get a horizontal scroll bar instead of being cut.
        QCOMPARE(arvore->header()->sectionResizeMode(0), QHeaderView::ResizeToContents);
        QVERIFY(!arvore->header()->stretchLastSection());
        QCOMPARE(arvore->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        const auto &imagens = TfrmImage::Instancia().il_ImagensAtivas;
        // Both images are taken at 16 by 16 pixels.
        const QImage enfileirado = imagens.value(ImagemAtiva::EmailEnfileirado).pixmap(16, 16).toImage();
        // The envelope's outline: its top left corner and its flap, drawn as on the button.
        const QImage botao = imagens.value(ImagemAtiva::Email).pixmap(16, 16).toImage();
        // The 9 by 8 pixel top left corner is the same in both images; the rest may differ by the
        // queue's mark.
        QCOMPARE(enfileirado.copy(0, 0, 9, 8), botao.copy(0, 0, 9, 8));
    }

    // The node shows the user's tasks in the editor, made once; leaving and coming back
    // keeps it.
    void editorNaBiblioteca()
    {
        // PostgreSQL only; the test is skipped without it.
        const Server s = Server::PostgreSQL;
        OMBRIX_SERVER_OR_SKIP(s);
        // The node is shown in OmbrixBI; the guard returns to Dravik, the edition the other tests
        // use.
        DefineEdicao(TEdicao::OmbrixBI);
        const auto volta = qScopeGuard([] { DefineEdicao(TEdicao::Dravik); });
        ombrix::TestResponder resposta;
        ombrix::test::EstacaoLogada estacao(s);
        TfrmLogoAppForm &form = estacao.Form;
        QVERIFY(estacao.Entrou);
        auto *biblioteca = dynamic_cast<TPaginaAbreFormato *>(form.Pagina(TIdPagina::pgAbreFormato));
        QVERIFY(biblioteca);
        // An empty root with one folder, Vendas, for the library to show.
        QTemporaryDir raiz;
        QVERIFY(QDir().mkpath(raiz.filePath(QStringLiteral("Vendas"))));
        biblioteca->DefinaRaiz(raiz.path());
        QVERIFY(biblioteca->MostraFormatos());
        // The node is the library tree's last top-level item.
        QTreeWidgetItem *no = ombrix::test::componente<QTreeWidget>(*biblioteca, "AbreFormato")->topLevelItem(ombrix::test::componente<QTreeWidget>(*biblioteca, "AbreFormato")->topLevelItemCount() - 1);
        QCOMPARE(no->text(0), QStringLiteral("Tarefas agendadas"));
        // No editor exists until the node is chosen.
        QVERIFY(!EditorTarefasBiblioteca(*biblioteca));
        // Twice: choosing the node again must find the editor made the first time.
        for (int vez = 0; vez < 2; ++vez) {
            ombrix::test::componente<QTreeWidget>(*biblioteca, "AbreFormato")->setCurrentItem(no);
            TfrmTarefas *editor = EditorTarefasBiblioteca(*biblioteca);
            QVERIFY(editor);
            // The node's page is index 1 of PageArvore.
            QCOMPARE(ombrix::test::componente<QTabWidget>(*biblioteca, "PageArvore")->currentIndex(), 1);
            // the editor's title field took the frame's place
            QCOMPARE(biblioteca->findChildren<QLineEdit *>(QStringLiteral("ed_Titulo")), QList<QLineEdit *>{editor->ed_Titulo});
            QVERIFY(editor->gd_Principal->rowCount() >= 2); // the sample's tasks
            QVERIFY(editor->ed_Titulo->isEnabled());
            // Ok starts disabled.
            QVERIFY(!editor->bt_Ok->isEnabled());
            // Choosing the first item goes back to page 0.
            ombrix::test::componente<QTreeWidget>(*biblioteca, "AbreFormato")->setCurrentItem(ombrix::test::componente<QTreeWidget>(*biblioteca, "AbreFormato")->topLevelItem(0));
            QCOMPARE(ombrix::test::componente<QTabWidget>(*biblioteca, "PageArvore")->currentIndex(), 0);
        }
        // Nothing reached the responder as a message box.
        QVERIFY2(resposta.messages.isEmpty(), qPrintable(resposta.messages.value(0).text));
    }
};

// A full application object, since the form's widgets need one.
QTEST_MAIN(TstExecutorEstacao)
#include "tst_executorestacao.moc"
