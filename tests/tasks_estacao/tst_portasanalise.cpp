// One saved analysis with every saved element (virtual columns, one of them the grid's sort,
// descending; a colouring rule; captions, positions and a hidden column; the record filter
// the grid kept, "F" on the order value, its status and a calculated column) run through every door on each test server: the
// window (the library's run, the test responder answering), ombrix_consulta --analise, the
// packer (its package opened with the package reader) and Dravik's runner (a task saving
// the result as a package). Every door gives the same columns, the same rows in the same
// order and the same values, the rows a query written by hand gives; the packages carry
// the same rules as the window.
#include "core/qvdmain.h"
#include "shell/qvfmain.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "editions/workstation/analiseaberta.h"
#include "formats/qvupacote.h"
#include "formats/qvupacoteanalise.h"
#include "output/qvfpaginas_saida.h"
#include "output/qvuregras.h"
#include "platform/dataset/dataset.h"
#include "platform/interaction.h"
#include "tests/common/estacao.h"
#include "tests/common/programa.h"
#include "tests/common/testdb.h"
#include "tests/tasks/apoiotarefas.h"
#include "tests/common/componentes.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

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
    // Three calculated columns the servers compute past a double: five sixths of the value
    // (a chain of a product and a quotient, from the left), ten billion times the value and
    // a cent, and the order's number times a hundred million (past 32 bits). The file is
    // written in ISO-8859-1.
    QByteArray novas;
    const char *const colunas[][4] = {{"6", "Cinco sextos", "\"PED.VALTOT\" * 5 / 6", "2"},
                                      {"7", "Dez bilhões", "\"PED.VALTOT\" * 10000000000 + 0.01", "2"},
                                      {"8", "Cem milhões", "\"PED.NUMPED\" * 100000000", "0"}};
    for (const auto &c : colunas)
        novas += QByteArray("<COLUNA><NOME>EXPSAVE") + c[0] + "</NOME><DESCRICAO>" + QString::fromUtf8(c[1]).toLatin1()
                 + "</DESCRICAO><EXPRESSAO>"
                 + QByteArray(c[2]).replace("\"", "&quot;") + "</EXPRESSAO><ALINHAMENTO>D</ALINHAMENTO><DECIMAL>" + c[3]
                 + "</DECIMAL><FONTE><NEGRITO>F</NEGRITO><ITALICO>F</ITALICO></FONTE><POSICAO>" + c[0]
                 + "</POSICAO><LARGURA>0</LARGURA><EhTOTALIZAVEL>S</EhTOTALIZAVEL><EhVISIVEL>S</EhVISIVEL><TIPFIL/>"
                   "<ORDEM><POSICAO/><DIRECAO/></ORDEM></COLUNA>\r\n";
    troca("        </COLUNA>\r\n      </COLUNAS>", "        </COLUNA>\r\n" + novas + "      </COLUNAS>");
    return xml;
}

// A value as the doors are compared: numbers with two decimals, dates as yyyy-MM-dd, texts
// without the blanks around them.
QString normal(const QString &Texto)
{
    static const QRegularExpression numero(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
    // Up to two places: written at two exactly, past a double's digits.
    static const QRegularExpression exato(QStringLiteral("^-?\\d+(?:\\.(\\d{0,2}))?$"));
    const QString t = Texto.trimmed();
    if (const QRegularExpressionMatch m = exato.match(t); m.hasMatch())
        return (t.contains(u'.') ? t : t + u'.') + QString(2 - m.captured(1).size(), u'0');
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
            l << (ombrix::dataset::isDecimalKind(D.field(c).kind) ? normal(D.decimalText(D.rowAt(p), c))
                                                                  : normal(D.value(D.rowAt(p), c)));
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
} // namespace

class TstPortasAnalise : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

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
                                              QStringLiteral("Metade do valor"), QStringLiteral("Trinta por cento"),
                                              QStringLiteral("Cinco sextos"), QStringLiteral("Dez bilhões"),
                                              QStringLiteral("Cem milhões")}));
        // The calculated columns past a double are those the server computes, to the cent.
        {
            QSqlQuery q(db);
            q.setNumericalPrecisionPolicy(QSql::HighPrecision);
            QVERIFY(q.exec(QStringLiteral(
                "SELECT NUMPED, CAST(ROUND(CAST(VALTOT AS DECIMAL(18,8)) * 5 / 6, 2) AS CHAR(40)), "
                "CAST(CAST(VALTOT AS DECIMAL(18,2)) * CAST(10000000000 AS DECIMAL(18,0)) + 0.01 AS CHAR(40)), "
                "CAST(NUMPED * CAST(100000000 AS DECIMAL(18,0)) AS CHAR(40)) FROM PEDIDOS")));
            QHash<QString, QString> aMao;
            while (q.next())
                aMao.insert(q.value(0).toString().trimmed(), QStringList{normal(q.value(1).toString()),
                                                                         normal(q.value(2).toString()),
                                                                         normal(q.value(3).toString())}.join(u'\t'));
            for (const QString &l : janela.Linhas)
                QCOMPARE(l.section(u'\t', 5, 7), aMao.value(QString::number(l.section(u'\t', 0, 0).toDouble())));
        }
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
            QTemporaryDir casa;
            qputenv("OMBRIX_HOME", casa.path().toUtf8());
            qputenv("OMBRIX_SENHA", "Ana#2026");
            const teste::Execucao r = teste::execute(QStringLiteral(OMBRIX_CONSULTA),
                                                     ombrix::test::consultaLogin(s) + QStringList{"--analise", analise});
            qunsetenv("OMBRIX_SENHA");
            qputenv("OMBRIX_HOME", m_home.path().toUtf8());
            QVERIFY2(r.codigo == 0, qPrintable(r.erros));
            const TResultadoPorta consulta = so(daSaida(r.saida), janela.Colunas);
            QCOMPARE(consulta.Colunas, janela.Colunas);
            QCOMPARE(consulta.Linhas, janela.Linhas);
        }

        // The packer, its package read back.
        {
            QTemporaryDir casa;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.remove(QStringLiteral("DISPLAY"));
            env.insert(QStringLiteral("OMBRIX_HOME"), casa.path());
            env.insert(QStringLiteral("OMBRIX_DEMO_SERVER"), codigoDemo(s));
            QProcess prepara;
            prepara.setProcessEnvironment(env);
            prepara.start(QStringLiteral(PROGRAMA_PREPARA), {QStringLiteral("ombrixbi")});
            QVERIFY(prepara.waitForFinished(300000) && prepara.exitCode() == 0);
            const QString config = casa.path() + QStringLiteral("/config/");
            QVERIFY(QFile::copy(config + QStringLiteral("OmbrixBI.Ini"), config + QStringLiteral("ombrix_empacota.Ini")));
            env.insert(QStringLiteral("OMBRIX_SENHA"), QStringLiteral("Ana#2026"));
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
            DefineEdicao(TEdicao::Dravik);
            const auto volta = qScopeGuard([] { DefineEdicao(TEdicao::OmbrixBI); });
            QTemporaryDir trabalho;
            const QString antes = QDir::currentPath();
            QDir::setCurrent(trabalho.path());
            const auto voltaPasta = qScopeGuard([&] { QDir::setCurrent(antes); });
            QString formatos;
            {
                QSqlQuery q(db);
                QVERIFY(q.exec(QStringLiteral("SELECT PATQVB FROM OX_USU WHERE FILUSU = '001' AND CODUSU = '002'")) && q.next());
                formatos = QDir(trabalho.path()).filePath(q.value(0).toString().trimmed());
            }
            QVERIFY(QDir().mkpath(formatos));
            QVERIFY(QFile::copy(analise, QDir(formatos).filePath(QStringLiteral("Portas.QVF"))));
            const ombrix::test::TarefasEmEspera espera(s);
            QVERIFY2(espera.erro().isEmpty(), qPrintable(espera.erro()));
            const QString saida = trabalho.filePath(QStringLiteral("saida/"));
            QVariantMap v{{"TITTAR", tituloUnico(QStringLiteral("Portas"))},
                          {"DATHOR", QDateTime(QDate(2025, 12, 31), QTime(7, 0))},
                          {"FILUSU", "001"},
                          {"CODUSU", "002"},
                          {"NOMCON", "Portas.QVF"},
                          {"CONSUL", "T"},
                          {"FORSAL", "N"},
                          {"SALVAR", saida + "Portas.qvd"}};
            const TContextoSessao ctx = ContextoDoDialeto(ombrix::test::dialectCode(s));
            const QVariant tarefa = insereTarefa(db, ctx, v);
            QVERIFY(tarefa.isValid());
            const auto exclui = qScopeGuard([&] { GravaTarefa(db, ctx, ComandoExcluiTarefa(ctx, QString(), tarefa)); });
            ombrix::TestResponder resposta;
            qputenv("OMBRIX_DEFAULT_PRINTER", "PDF");
            const auto semImpressora = qScopeGuard([] { qunsetenv("OMBRIX_DEFAULT_PRINTER"); });
            TdmLogoAppForm dm;
            TfrmLogoAppForm form(nullptr, &dm, ExtensoesEstacao());
            QVERIFY(ombrix::test::entraNaEstacao(form, s));
            emit form.TarefasLiberadas();
            ombrix::test::componente<QTimer>(form, "TimerServer")->stop();
            const QStringList pacotes = QDir(saida).entryList({QStringLiteral("*.QVD"), QStringLiteral("*.qvd")}, QDir::Files);
            QVERIFY2(pacotes.size() == 1, qPrintable(pacotes.join(u'|') + u' ' + ombrix::test::ultimaMensagem(resposta)));
            ombrix::pacote::TConteudoPacote c;
            QString erro;
            QVERIFY2(leiaPacote(saida + pacotes.first(), c, &erro), qPrintable(erro));
            const TResultadoPorta dravik = daGrade(*c.Grade);
            QCOMPARE(dravik.Colunas, janela.Colunas);
            QCOMPARE(dravik.Linhas, janela.Linhas);
            QCOMPARE(regras(c.Regras), regrasJanela);
        }
    }
};

QTEST_MAIN(TstPortasAnalise)
#include "tst_portasanalise.moc"
