// One saved analysis with every saved element (virtual columns, one of them the grid's sort,
// descending; a colouring rule; captions, positions and a hidden column; the record filter
// the grid kept, "F" on the order value, its status and a calculated column) run through every door on each test server: the
// window (the library's run, the test responder answering), ombrix_consulta --analise, the
// packer (its package opened with the package reader) and Dravik's runner (a task saving
// the result as a package). Every door gives the same columns, the same rows in the same
// order and the same values, the rows a query written by hand gives; the packages carry
// the same rules as the window. And what is no regular file given to every door as an
// analysis or a package (a pipe, a link to a device, a folder) is refused at once, naming
// the file and why.
#include "core/qvdmain.h"
#include "shell/qvfmain.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "editions/workstation/analiseaberta.h"
#include "formats/qvupacote.h"
#include "formats/qvfpaginas_formatos.h"
#include "formats/qvupacoteanalise.h"
#include "output/qvfpaginas_saida.h"
#include "output/qvuregras.h"
#include "platform/dataset/dataset.h"
#include "platform/interaction.h"
#include "tests/common/diagnostico.h"
#include "tests/common/especiais.h"
#include "tests/common/estacao.h"
#include "tests/common/programa.h"
#include "tests/common/testdb.h"
#include "tests/tasks/apoiotarefas.h"
#include "tests/common/componentes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

using ombrix::test::Server;
using ombrix::dataset::Dataset;

namespace {
const QString Fontes = QDir::cleanPath(QStringLiteral(OMBRIX_TEST_DATA_DIR "/../../.."));

// The sample "Pedidos com coluna virtual" with every saved element: the order date hidden,
// "Metade do valor" the grid's sort in descending order, and the grid's record filter on
// "Valor Total" between 1000 and 5000 (its rule paints the values above 1000), on the
// status "Faturado" (a domain's pick list) and on "Trinta por cento" between 400 and 1200.
QByteArray analiseCompleta()
{
    QFile f(Fontes + QStringLiteral("/sample/formatos/Exemplos/Pedidos com coluna virtual.QVF"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray xml = f.readAll();
    auto troca = [&xml](const QByteArray &De, const QByteArray &Para) {
        if (xml.count(De) != 1)
            qWarning() << "the sample changed:" << De;
        xml.replace(De, Para);
    };
    troca("<NOME>VALTOT</NOME>",
          "<NOME>VALTOT</NOME><FILTRODIN><FILTRO>3</FILTRO><DE>1000</DE><ATE>5000</ATE></FILTRODIN>");
    troca("<NOME>STATUS</NOME>", "<NOME>STATUS</NOME><FILTRODIN><FILTRO>1</FILTRO><DE>Faturado</DE></FILTRODIN>");
    // "Trinta por cento" (a calculated column: the evaluator's condition) filtered as an
    // interval, its filter kind given.
    troca("<POSICAO>5</POSICAO>", "<POSICAO>5</POSICAO><TIPFIL>I</TIPFIL><FILTRODIN><FILTRO>3</FILTRO><DE>400</DE>"
                                  "<ATE>1200</ATE></FILTRODIN>");
    troca("<POSICAO>1</POSICAO>\r\n          <LARGURA>16</LARGURA>\r\n          <NUMDEC>0</NUMDEC>\r\n"
          "          <EhTOTALIZAVEL>N</EhTOTALIZAVEL>\r\n          <EhVISIVEL>S</EhVISIVEL>",
          "<POSICAO>1</POSICAO>\r\n          <LARGURA>16</LARGURA>\r\n          <NUMDEC>0</NUMDEC>\r\n"
          "          <EhTOTALIZAVEL>N</EhTOTALIZAVEL>\r\n          <EhVISIVEL>N</EhVISIVEL>");
    troca("<POSICAO>1</POSICAO>\r\n            <DIRECAO>C</DIRECAO>", "<POSICAO>1</POSICAO>\r\n            <DIRECAO>D</DIRECAO>");
    return xml;
}

// A value as the doors are compared: numbers with two decimals, dates as yyyy-MM-dd, texts
// without the blanks around them.
QString normal(const QString &Texto)
{
    static const QRegularExpression numero(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
    const QString t = Texto.trimmed();
    return numero.match(t).hasMatch() ? QString::number(t.toDouble(), 'f', 2) : t;
}
QString normal(const QVariant &Valor)
{
    switch (Valor.typeId()) {
    case QMetaType::QDate: return Valor.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime: return Valor.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::Bool: return Valor.toBool() ? QStringLiteral("T") : QStringLiteral("F");
    default: return normal(Valor.toString());
    }
}

// What a door shows: the captions of the shown columns, then one line per record.
struct TResultadoPorta {
    QStringList Colunas;
    QStringList Linhas;
};

TResultadoPorta daGrade(const Dataset &D)
{
    TResultadoPorta r;
    QList<int> campos;
    for (int c = 0; c < D.fieldCount(); ++c)
        if (D.field(c).visible) {
            campos << c;
            r.Colunas << D.field(c).label().replace(u'~', u' ');
        }
    for (int p = 0; p < D.recordCount(); ++p) {
        QStringList l;
        for (int c : campos)
            l << normal(D.value(D.rowAt(p), c));
        r.Linhas << l.join(u'\t');
    }
    return r;
}

// ombrix_consulta's rows: the header of captions and the lines after the statement.
TResultadoPorta daSaida(const QString &Saida)
{
    TResultadoPorta r;
    const int branco = int(Saida.indexOf(QLatin1String("\n\n")));
    const QStringList linhas = Saida.mid(branco + 2).split(u'\n', Qt::SkipEmptyParts);
    r.Colunas = linhas.value(0).split(u'\t');
    for (int i = 1; i < linhas.size(); ++i) {
        QStringList l;
        for (const QString &v : linhas[i].split(u'\t'))
            l << normal(v);
        r.Linhas << l.join(u'\t');
    }
    return r;
}

// The columns of a result named by Colunas, in that order.
TResultadoPorta so(const TResultadoPorta &R, const QStringList &Colunas)
{
    TResultadoPorta r;
    QList<int> indices;
    for (const QString &c : Colunas)
        if (const int i = int(R.Colunas.indexOf(c)); i >= 0) {
            indices << i;
            r.Colunas << c;
        }
    for (const QString &l : R.Linhas) {
        const QStringList v = l.split(u'\t');
        QStringList w;
        for (int i : indices)
            w << v.value(i);
        r.Linhas << w.join(u'\t');
    }
    return r;
}

QStringList regras(const QList<QStringList> &Linhas)
{
    QStringList r;
    for (const QStringList &l : Linhas)
        r << l.join(u'|');
    return r;
}

// The package a door wrote, read back.
bool leiaPacote(const QString &Caminho, ombrix::pacote::TConteudoPacote &C, QString *Erro)
{
    return ombrix::pacote::LeiaPacote(Caminho, C, Erro) && C.Grade;
}

QString codigoDemo(Server S)
{
    switch (S) {
    case Server::MariaDB: return QStringLiteral("my");
    case Server::Firebird: return QStringLiteral("fb");
    default: return QStringLiteral("pg");
    }
}

// The packer's environment: a home of its own set up as the demo does (its ini beside the
// client's), ANA's password given. False when the set-up failed.
bool prepareEmpacotador(const QTemporaryDir &Casa, Server S, QProcessEnvironment &Env)
{
    Env = QProcessEnvironment::systemEnvironment();
    Env.remove(QStringLiteral("DISPLAY"));
    Env.insert(QStringLiteral("OMBRIX_HOME"), Casa.path());
    Env.insert(QStringLiteral("OMBRIX_DEMO_SERVER"), codigoDemo(S));
    QProcess prepara;
    prepara.setProcessEnvironment(Env);
    prepara.start(QStringLiteral(PROGRAMA_PREPARA), {QStringLiteral("ombrixbi")});
    if (!prepara.waitForFinished(300000) || prepara.exitCode() != 0)
        return false;
    const QString config = Casa.path() + QStringLiteral("/config/");
    if (!QFile::copy(config + QStringLiteral("OmbrixBI.Ini"), config + QStringLiteral("ombrix_empacota.Ini")))
        return false;
    Env.insert(QStringLiteral("OMBRIX_SENHA"), QStringLiteral("Ana#2026"));
    return true;
}

// Dravik's runner on a due task of ANA's formats folder's analysis Nome (PoeFormato puts
// it into that folder) saving its result as the package Pacote: the form logged in, the
// tasks released once. The folders are relative to Trabalho, the current folder meanwhile.
void rodeTarefaDravik(QSqlDatabase Db, Server S, const QString &Trabalho, const QString &Nome,
                      const std::function<bool(const QString &)> &PoeFormato, const QString &Pacote)
{
    DefineEdicao(TEdicao::Dravik);
    const auto volta = qScopeGuard([] { DefineEdicao(TEdicao::OmbrixBI); });
    const QString antes = QDir::currentPath();
    QDir::setCurrent(Trabalho);
    const auto voltaPasta = qScopeGuard([&] { QDir::setCurrent(antes); });
    QString formatos;
    {
        QSqlQuery q(Db);
        QVERIFY(q.exec(QStringLiteral("SELECT PATQVB FROM OX_USU WHERE FILUSU = '001' AND CODUSU = '002'")) && q.next());
        formatos = QDir(Trabalho).filePath(q.value(0).toString().trimmed());
    }
    QVERIFY(QDir().mkpath(formatos));
    QVERIFY(PoeFormato(QDir(formatos).filePath(Nome)));
    const ombrix::test::TarefasEmEspera espera(S);
    QVERIFY2(espera.erro().isEmpty(), qPrintable(espera.erro()));
    QVariantMap v{{"TITTAR", tituloUnico(QFileInfo(Nome).completeBaseName())},
                  {"DATHOR", QDateTime(QDate(2025, 12, 31), QTime(7, 0))},
                  {"FILUSU", "001"},
                  {"CODUSU", "002"},
                  {"NOMCON", Nome},
                  {"CONSUL", "T"},
                  {"FORSAL", "N"},
                  {"SALVAR", Pacote}};
    const TContextoSessao ctx = ContextoDoDialeto(ombrix::test::dialectCode(S));
    const QVariant tarefa = insereTarefa(Db, ctx, v);
    QVERIFY(tarefa.isValid());
    const auto exclui = qScopeGuard([&] { GravaTarefa(Db, ctx, ComandoExcluiTarefa(ctx, QString(), tarefa)); });
    ombrix::TestResponder resposta;
    qputenv("OMBRIX_DEFAULT_PRINTER", "PDF");
    const auto semImpressora = qScopeGuard([] { qunsetenv("OMBRIX_DEFAULT_PRINTER"); });
    TdmLogoAppForm dm;
    TfrmLogoAppForm form(nullptr, &dm, ExtensoesEstacao());
    QVERIFY(ombrix::test::entraNaEstacao(form, S));
    emit form.TarefasLiberadas();
    ombrix::test::componente<QTimer>(form, "TimerServer")->stop();
}
} // namespace

class TstPortasAnalise : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

    // ombrix_consulta --analise as ANA, in a home of its own.
    teste::Execucao consulte(Server S, const QString &Analise)
    {
        QTemporaryDir casa;
        qputenv("OMBRIX_HOME", casa.path().toUtf8());
        qputenv("OMBRIX_SENHA", "Ana#2026");
        const teste::Execucao r = teste::execute(QStringLiteral(OMBRIX_CONSULTA),
                                                 ombrix::test::consultaLogin(S) + QStringList{"--analise", Analise});
        qunsetenv("OMBRIX_SENHA");
        qputenv("OMBRIX_HOME", m_home.path().toUtf8());
        return r;
    }

private slots:
    void initTestCase() { ombrix::test::iniciaEstacao(m_home); }

    void mesmasLinhasEmCadaPorta_data() { ombrix::test::umaLinhaPorServidor(); }
    void mesmasLinhasEmCadaPorta()
    {
        QFETCH(int, servidor);
        const auto s = Server(servidor);
        OMBRIX_OPEN_SERVER_OR_SKIP(db, s, QStringLiteral("portas_") + ombrix::test::serverName(s));
        QTemporaryDir pasta;
        const QByteArray conteudo = analiseCompleta();
        QVERIFY(!conteudo.isEmpty());
        const QString analise = pasta.filePath(QStringLiteral("Portas.QVF"));
        {
            QFile f(analise);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(conteudo) == conteudo.size());
        }

        // The rows a query written by hand gives: the orders invoiced of 1000 to 5000 whose
        // 30 per cent lie between 400 and 1200, half of the value in descending order.
        QStringList pedidos;
        {
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("SELECT P.NUMPED FROM PEDIDOS P JOIN OX_DOM D ON D.CODARQ = 'PED' AND "
                                          "D.NOMCPO = 'STATUS' AND D.CODCHR = P.STATUS WHERE P.VALTOT BETWEEN 1000 "
                                          "AND 5000 AND TRIM(D.DESDOM) = 'Faturado' AND ROUND(P.VALTOT * 0.3, 2) "
                                          "BETWEEN 400 AND 1200")));
            while (q.next())
                pedidos << q.value(0).toString().trimmed();
            pedidos.sort();
        }
        QVERIFY(pedidos.size() > 10);

        // The window: the analysis opened from the library and run.
        TResultadoPorta janela;
        QStringList regrasJanela;
        {
            DefineEdicao(TEdicao::OmbrixBI);
            ombrix::TestResponder resposta;
            TdmLogoAppForm dm;
            ombrix::test::Estacao estacao;
            TfrmLogoAppForm form(nullptr, &dm, estacao.Extensoes);
            QVERIFY(ombrix::test::entraNaEstacao(form, s));
            ombrix::test::abreEExecuta(form, resposta, analise);
            if (QTest::currentTestFailed())
                return;
            auto *g = dynamic_cast<TPaginaGrid *>(form.Pagina(TIdPagina::pgGrid));
            QVERIFY(g && g->Dados());
            QVERIFY(g->FiltroDinamicoLigado());
            janela = daGrade(*g->Dados());
            for (const auto &i : estacao.analise(form).Regras.Itens())
                regrasJanela << LinhaRegraPacote(i.Regra).join(u'|');
        }
        QVERIFY(!regrasJanela.isEmpty());
        QCOMPARE(janela.Colunas, (QStringList{QStringLiteral("Pedido"), QStringLiteral("Situação"), QStringLiteral("Valor Total"),
                                              QStringLiteral("Metade do valor"), QStringLiteral("Trinta por cento")}));
        // Its rows: those of the query by hand, ordered by half the value, descending.
        const int pedido = 0, metade = 3;
        QStringList numeros;
        QList<double> metades;
        for (const QString &l : janela.Linhas) {
            numeros << QString::number(l.section(u'\t', pedido, pedido).toDouble());
            metades << l.section(u'\t', metade, metade).toDouble();
        }
        numeros.sort();
        QCOMPARE(numeros, pedidos);
        QVERIFY(std::is_sorted(metades.crbegin(), metades.crend()));

        // ombrix_consulta --analise.
        {
            const teste::Execucao r = consulte(s, analise);
            QVERIFY2(r.codigo == 0, qPrintable(r.erros));
            const TResultadoPorta consulta = so(daSaida(r.saida), janela.Colunas);
            QCOMPARE(consulta.Colunas, janela.Colunas);
            QCOMPARE(consulta.Linhas, janela.Linhas);
        }

        // The packer, its package read back.
        {
            QTemporaryDir casa;
            QProcessEnvironment env;
            QVERIFY(prepareEmpacotador(casa, s, env));
            const QString pacote = casa.filePath(QStringLiteral("Portas.QVD"));
            QProcess p;
            p.setProcessEnvironment(env);
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(QStringLiteral(PROGRAMA_EMPACOTA), {analise, pacote, QStringLiteral("USU=ANA")});
            QVERIFY(p.waitForFinished(300000));
            const QString saida = QString::fromUtf8(p.readAll());
            QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, qPrintable(saida));
            ombrix::pacote::TConteudoPacote c;
            QString erro;
            QVERIFY2(leiaPacote(pacote, c, &erro), qPrintable(erro));
            const TResultadoPorta empacotado = daGrade(*c.Grade);
            QCOMPARE(empacotado.Colunas, janela.Colunas);
            QCOMPARE(empacotado.Linhas, janela.Linhas);
            QCOMPARE(regras(c.Regras), regrasJanela);
        }

        // Dravik's runner: a due task of the analysis that saves its result as a package.
        {
            QTemporaryDir trabalho;
            const QString saida = trabalho.filePath(QStringLiteral("saida/"));
            rodeTarefaDravik(db, s, trabalho.path(), QStringLiteral("Portas.QVF"),
                             [&](const QString &Formato) { return QFile::copy(analise, Formato); }, saida + "Portas.qvd");
            if (QTest::currentTestFailed())
                return;
            const QStringList pacotes = QDir(saida).entryList({QStringLiteral("*.QVD"), QStringLiteral("*.qvd")}, QDir::Files);
            QVERIFY2(pacotes.size() == 1, qPrintable(pacotes.join(u'|')));
            ombrix::pacote::TConteudoPacote c;
            QString erro;
            QVERIFY2(leiaPacote(saida + pacotes.first(), c, &erro), qPrintable(erro));
            const TResultadoPorta dravik = daGrade(*c.Grade);
            QCOMPARE(dravik.Colunas, janela.Colunas);
            QCOMPARE(dravik.Linhas, janela.Linhas);
            QCOMPARE(regras(c.Regras), regrasJanela);
        }
    }

    // A pipe nobody writes to, a link to a device of endless zeros and a folder, each under
    // the name of an analysis and of a package, given to every door on one server: the
    // window (the library's opening of either), ombrix_consulta --analise, the packer and
    // Dravik's runner (a task of that analysis). Each refuses it at once, never waiting on
    // it nor reading it, and says which file and why.
    void arquivoEspecialEmCadaPorta_data()
    {
        ombrix::test::colunasDeArquivosEspeciais();
        ombrix::test::linhasDeArquivosEspeciais();
    }
    void arquivoEspecialEmCadaPorta()
    {
        QFETCH(QString, especial);
        QFETCH(QString, motivo);
        const Server s = Server::PostgreSQL;
        OMBRIX_OPEN_SERVER_OR_SKIP(db, s, QStringLiteral("especial_") + ombrix::test::serverName(s));
        QTemporaryDir pasta;
        const QString analise = pasta.filePath(QStringLiteral("Especial.QVF")), pacote = pasta.filePath(QStringLiteral("Especial.QVD"));
        QVERIFY(ombrix::test::crieEspecial(especial, analise) && ombrix::test::crieEspecial(especial, pacote));
        const auto nomeia = [&](const QString &Texto, const QString &Arquivo) {
            return Texto.contains(Arquivo) && Texto.contains(motivo);
        };

        // The window: the library opens either.
        {
            DefineEdicao(TEdicao::OmbrixBI);
            ombrix::TestResponder resposta;
            TdmLogoAppForm dm;
            ombrix::test::Estacao estacao;
            TfrmLogoAppForm form(nullptr, &dm, estacao.Extensoes);
            QVERIFY(ombrix::test::entraNaEstacao(form, s));
            auto *biblioteca = dynamic_cast<TPaginaAbreFormato *>(form.Pagina(TIdPagina::pgAbreFormato));
            QVERIFY(biblioteca);
            for (const QString &arquivo : {analise, pacote}) {
                const int antes = int(resposta.messages.size());
                QElapsedTimer relogio;
                relogio.start();
                form.Assistente.Situacao = 2;
                biblioteca->LeFormato(arquivo, QFileInfo(arquivo).completeBaseName());
                QVERIFY2(relogio.elapsed() < 1000, qPrintable(arquivo));
                QVERIFY2(resposta.messages.size() == antes + 1 && nomeia(resposta.messages.last().text, arquivo),
                         qPrintable(ombrix::test::ultimaMensagem(resposta)));
                QVERIFY(form.PaginaAtual() != TIdPagina::pgExecutaFormato);
            }
        }

        // ombrix_consulta --analise.
        {
            const teste::Execucao r = consulte(s, analise);
            QCOMPARE(r.codigo, 1);
            QVERIFY2(nomeia(r.erros, analise), qPrintable(r.erros));
        }

        // The packer.
        {
            QTemporaryDir casa;
            QProcessEnvironment env;
            QVERIFY(prepareEmpacotador(casa, s, env));
            QProcess p;
            p.setProcessEnvironment(env);
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(QStringLiteral(PROGRAMA_EMPACOTA), {analise, casa.filePath(QStringLiteral("Saida.QVD")), QStringLiteral("USU=ANA")});
            QVERIFY(p.waitForFinished(300000));
            const QString saida = QString::fromUtf8(p.readAll());
            QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() != 0 && nomeia(saida, analise), qPrintable(saida));
            QVERIFY(!QFileInfo::exists(casa.filePath(QStringLiteral("Saida.QVD"))));
        }

        // Dravik's runner: a due task of the analysis.
        {
            QTemporaryDir trabalho;
            const QString saida = trabalho.filePath(QStringLiteral("saida/"));
            QString daTarefa;
            const qint64 desde = ombrix::test::tamanhoDoLog();
            rodeTarefaDravik(db, s, trabalho.path(), QStringLiteral("Especial.QVF"),
                             [&](const QString &Formato) { return ombrix::test::crieEspecial(especial, daTarefa = Formato); },
                             saida + "Especial.qvd");
            if (QTest::currentTestFailed())
                return;
            // The run tree's line, in the log too: the task's file (as the task names it,
            // below its folder) and why, over the lines of the reader's message.
            const QString log = ombrix::test::linhasDoLog(desde).join(u'\n');
            const qsizetype dito = log.indexOf(QStringLiteral("pois o arquivo \"") + QDir(trabalho.path()).relativeFilePath(daTarefa)
                                               + QStringLiteral("\" não pôde ser lido"));
            QVERIFY2(dito >= 0 && log.indexOf(motivo, dito) > dito, qPrintable(log.mid(log.indexOf(QStringLiteral("InicializaServer - Não")), 600)));
            QVERIFY(!QFileInfo::exists(saida));
        }
    }
};

QTEST_MAIN(TstPortasAnalise)
#include "tst_portasanalise.moc"
