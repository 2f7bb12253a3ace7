// One saved analysis run through every door on each test server: the window (the
// library's run, the test responder answering), ombrix_consulta --analise, the packer (its
// package opened with the package reader) and Dravik's runner (a task saving the result as
// a package). A table of analyses: one with every saved element (virtual columns, one of
// them the grid's sort, descending; a colouring rule; captions, positions and a hidden
// column; the record filter the grid kept, "F" on the order value, its status and a
// calculated column); an ABC curve of the order values by state with bands written with a
// decimal comma, and with none (the defaults); the order values summed by state with the
// general counter, ordered by the count and the state; an ABC band written with a decimal
// point; the products saved with their unique search on. Every door gives the same
// columns, the same rows in the same order and the same values (the ABC classes those of
// the saved bands), the rows a query written by hand gives; the packages carry the same
// rules as the window. Or every door refuses alike, with the same words: the band no door
// reads; and the unique search, whose records the file does not keep, which the window
// offers to choose again (two products chosen, two rows) and no door without a person runs.
// And what is no regular file given to every door as an analysis or a package (a pipe, a
// link to a device, a folder) is refused at once, naming the file and why.
#include "core/qvdmain.h"
#include "shell/qvfmain.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "editions/workstation/analiseaberta.h"
#include "formats/qvfpaginas_formatos.h"
#include "formats/qvupacote.h"
#include "formats/qvupacoteanalise.h"
#include "output/qvfpaginas_saida.h"
#include "query/qvfbusca.h"
#include "query/qvffiltros.h"
#include "query/qvfpaginaexecuta.h"
#include "output/qvuregras.h"
#include "platform/dataset/dataset.h"
#include "platform/interaction.h"
#include "tests/common/estacao.h"
#include "tests/common/programa.h"
#include "tests/common/testdb.h"
#include "tests/tasks/apoiotarefas.h"
#include "tests/common/componentes.h"
#include "tests/common/diagnostico.h"
#include "tests/common/especiais.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <map>
#include <memory>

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

// The orders' values by state: the state, the order value (of the orders from 500 on: no
// two states have as many), and Corpo (the order, synthesis and ABC sections).
QByteArray analiseEstados(const QString &Titulo, const QString &Corpo)
{
    return ombrix::test::analiseXml(
        QStringLiteral("<PROPCONSULTA><TITULO>") + Titulo
        + QStringLiteral("</TITULO><WIZARD/></PROPCONSULTA><CONFIGURACAO><MOSTRARPROPORCAO>0</MOSTRARPROPORCAO>"
                         "<PLANOPORREGRA>N</PLANOPORREGRA><EXPORTA_CAB>S</EXPORTA_CAB><EXPORTA_NRO>S</EXPORTA_NRO>"
                         "</CONFIGURACAO><TABELAS><TABELA><NOME>CLI</NOME><BUSCAUNICA>N</BUSCAUNICA><COLUNAS><COLUNA>"
                         "<NOME>UF</NOME></COLUNA></COLUNAS></TABELA><TABELA><NOME>PED</NOME><BUSCAUNICA>N</BUSCAUNICA>"
                         "<COLUNAS><COLUNA><NOME>VALTOT</NOME><FILTROSQL><FILTRO>3</FILTRO><DE>500</DE><ATE>1000000</ATE>"
                         "</FILTROSQL></COLUNA></COLUNAS></TABELA></TABELAS><REGRAS/>")
        + Corpo);
}
const QString kPorEstado = QStringLiteral("<COLUNAS><COLUNA><NOME>CLI.UF</NOME><POSICAO>1</POSICAO></COLUNA></COLUNAS>");
const QString kClasses = QStringLiteral("<FILTRO><A>S</A><B>S</B><C>S</C></FILTRO>");
QString faixas(const QString &A, const QString &B, const QString &C)
{
    return QStringLiteral("<FAIXA><A>%1</A><B>%2</B><C>%3</C></FAIXA>").arg(A, B, C);
}
// The ABC curve of the order values by state, every class shown, ordered by the curve;
// Faixas: the bands as the file writes them (empty: the file gives none).
QByteArray analiseCurvaABC(const QString &Faixas)
{
    return analiseEstados(QStringLiteral("Curva ABC"),
                          QStringLiteral("<SINTEZE><CONTADORES/>") + kPorEstado + QStringLiteral("</SINTEZE><ABC>")
                              + Faixas + kClasses
                              + QStringLiteral("<ORDENARPORABC>S</ORDENARPORABC><SUMARIO><COLUNA>PED.VALTOT</COLUNA>"
                                               "</SUMARIO>")
                              + kPorEstado + QStringLiteral("</ABC>"));
}
// The order values summed by state with the general counter, ordered by the count,
// descending (the counter joins the order list once the state is grouped).
QByteArray analiseSinteseOrdem()
{
    return analiseEstados(QStringLiteral("Vendas por UF"),
                          QStringLiteral("<ORDEM><COLUNAS><COLUNA><NOME>_CON.BI_CONTADOR</NOME><POSICAO>1</POSICAO>"
                                         "<DIRECAO>DESC</DIRECAO></COLUNA></COLUNAS></ORDEM><SINTEZE><CONTADORES><CONTADOR>"
                                         "<TABELA>_CON</TABELA></CONTADOR></CONTADORES>")
                              + kPorEstado + QStringLiteral("</SINTEZE><ABC>")
                              + faixas(QStringLiteral("70"), QStringLiteral("20"), QStringLiteral("10")) + kClasses
                              + QStringLiteral("<ORDENARPORABC>N</ORDENARPORABC></ABC>"));
}
// The products' description and price, saved with the unique search of their table on.
QByteArray analiseBuscaUnica()
{
    return ombrix::test::analiseXml(
        QStringLiteral("<PROPCONSULTA><TITULO>Produtos escolhidos</TITULO><WIZARD/></PROPCONSULTA><CONFIGURACAO>"
                       "<MOSTRARPROPORCAO>0</MOSTRARPROPORCAO><PLANOPORREGRA>N</PLANOPORREGRA></CONFIGURACAO><TABELAS>"
                       "<TABELA><NOME>PRO</NOME><BUSCAUNICA>S</BUSCAUNICA><COLUNAS><COLUNA><NOME>DESPRO</NOME></COLUNA>"
                       "<COLUNA><NOME>PRECO</NOME></COLUNA></COLUNAS></TABELA></TABELAS><REGRAS/><ABC>")
        + faixas(QStringLiteral("70"), QStringLiteral("20"), QStringLiteral("10")) + kClasses
        + QStringLiteral("<ORDENARPORABC>N</ORDENARPORABC></ABC>"));
}

// The ABC classes of the states by a query written by hand, with the class limits of the
// bands: the states from the largest share of the order values down, each taking the
// letter of the cumulative share before it reached its limit.
QMap<QString, QString> classesEsperadas(const QSqlDatabase &Db, double A, double B, double C)
{
    QMap<QString, QString> r;
    QSqlQuery q(Db);
    if (!q.exec(QStringLiteral("SELECT C.UF, SUM(P.VALTOT) FROM CLIENTES C JOIN PEDIDOS P ON P.CODCLI = C.CODCLI "
                               "WHERE P.VALTOT BETWEEN 500 AND 1000000 GROUP BY C.UF")))
        return r;
    QList<QPair<double, QString>> valores;
    double total = 0;
    while (q.next()) {
        valores.append({q.value(1).toDouble(), q.value(0).toString().trimmed()});
        total += q.value(1).toDouble();
    }
    std::sort(valores.begin(), valores.end(), [](const auto &x, const auto &y) { return x.first > y.first; });
    const double limites[] = {A, A + B, A + B + C};
    double acumulado = 0;
    int classe = 0;
    for (const auto &[valor, uf] : valores) {
        acumulado += valor * 100 / total;
        r.insert(uf, QString(QChar(u'A' + classe)));
        if (classe < 2 && acumulado >= limites[classe])
            ++classe;
    }
    return r;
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

// The column of a door's result by its caption, as texts (empty when it has none).
QStringList coluna(const TResultadoPorta &R, const QString &Legenda)
{
    QStringList r;
    const int i = int(R.Colunas.indexOf(Legenda));
    if (i >= 0)
        for (const QString &l : R.Linhas)
            r << l.section(u'\t', i, i);
    return r;
}

// The messages of the run tree of Dravik's main form, one a line.
QStringList linhasDaArvore(TfrmLogoAppForm &Form)
{
    QStringList r;
    auto *arvore = ombrix::test::componente<QTreeWidget>(Form, "TreeViewServer");
    std::function<void(QTreeWidgetItem *)> desce = [&](QTreeWidgetItem *No) {
        r << No->text(0);
        for (int k = 0; k < No->childCount(); ++k)
            desce(No->child(k));
    };
    for (int i = 0; arvore && i < arvore->topLevelItemCount(); ++i)
        desce(arvore->topLevelItem(i));
    return r;
}

// The packer's environment: a home of its own set up as the demo does (its ini beside the
// client's; a home set up before is taken as it is), ANA's password given. False when the set-up failed.
bool prepareEmpacotador(const QTemporaryDir &Casa, Server S, QProcessEnvironment &Env)
{
    Env = QProcessEnvironment::systemEnvironment();
    Env.remove(QStringLiteral("DISPLAY"));
    Env.insert(QStringLiteral("OMBRIX_HOME"), Casa.path());
    Env.insert(QStringLiteral("OMBRIX_DEMO_SERVER"), codigoDemo(S));
    const QString config = Casa.path() + QStringLiteral("/config/");
    if (!QFile::exists(config + QStringLiteral("ombrix_empacota.Ini"))) {
        QProcess prepara;
        prepara.setProcessEnvironment(Env);
        prepara.start(QStringLiteral(PROGRAMA_PREPARA), {QStringLiteral("ombrixbi")});
        if (!prepara.waitForFinished(300000) || prepara.exitCode() != 0)
            return false;
        if (!QFile::copy(config + QStringLiteral("OmbrixBI.Ini"), config + QStringLiteral("ombrix_empacota.Ini")))
            return false;
    }
    Env.insert(QStringLiteral("OMBRIX_SENHA"), QStringLiteral("Ana#2026"));
    return true;
}

// Dravik's runner on a due task of ANA's formats folder's analysis Nome (PoeFormato puts
// it into that folder) saving its result as the package Pacote: the form logged in, the
// tasks released once; Depois sees the form after the run. The folders are relative to
// Trabalho, the current folder meanwhile.
void rodeTarefaDravik(QSqlDatabase Db, Server S, const QString &Trabalho, const QString &Nome,
                      const std::function<bool(const QString &)> &PoeFormato, const QString &Pacote,
                      const std::function<void(TfrmLogoAppForm &)> &Depois = {})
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
    if (Depois)
        Depois(form);
}
} // namespace

class TstPortasAnalise : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;
    // The packer's home per server, set up once (the demo's set-up of its home).
    std::map<int, std::unique_ptr<QTemporaryDir>> m_casasEmpacota;

    // The window's run page offers the unique search of the products: on, with no record
    // chosen, it keeps the page, saying so; two products chosen in "Busca único(a)" run.
    // Codigos: the two products' codes.
    void escolheProdutos(TfrmLogoAppForm &Form, ombrix::TestResponder &Resposta, const QStringList &Codigos)
    {
        auto *pagina = dynamic_cast<TPaginaExecutaFormato *>(Form.Pagina(TIdPagina::pgExecutaFormato));
        QVERIFY(pagina);
        const QList<TFichaFiltros *> fichas = pagina->findChildren<TFichaFiltros *>();
        QCOMPARE(fichas.size(), 1);
        TFichaFiltros *ficha = fichas.first();
        QVERIFY(ficha->Unico && ficha->Unico->isChecked());
        QVERIFY(ficha->BuscaUnico->isEnabled());
        QVERIFY(!ombrix::test::componente<QLabel>(*pagina, "LabelSeparador")->isVisibleTo(pagina));
        Resposta.messageAnswers << QMessageBox::Yes;
        Resposta.messages.clear();
        QVERIFY(ombrix::test::clique(ombrix::test::componente<QToolButton>(Form, "tbAvancar")));
        QCOMPARE(Form.PaginaAtual(), TIdPagina::pgExecutaFormato);
        QCOMPARE(ombrix::test::ultimaMensagem(Resposta),
                 QStringLiteral("Escolha em \"Busca único(a)\" os registros da busca única de \"Produtos\" (PRO), ou "
                                "desmarque \"Único\"."));
        // The lookup, as the analyst makes it: the codes' interval searched, the two chosen.
        QString falha = QStringLiteral("a busca não abriu");
        QTimer::singleShot(0, &Form, [&] {
            auto *b = qobject_cast<TfrmBusca *>(QApplication::activeModalWidget());
            if (!b)
                return;
            falha = QStringLiteral("a busca não tem a linha do código");
            for (TfrmBusca::TLinha &l : b->Linhas)
                if (l.Label->text() == QStringLiteral("Código do Produto")) {
                    l.Operador->setCurrentIndex(l.Operador->findText(QStringLiteral("Somente Intervalo")));
                    l.De->setText(Codigos.first());
                    l.Ate->setText(Codigos.last());
                    falha.clear();
                }
            if (falha.isEmpty() && !b->Pesquise())
                falha = QStringLiteral("a pesquisa falhou: ") + ombrix::test::ultimaMensagem(Resposta);
            QAbstractItemModel *m = b->GridBusca->model();
            for (int r = 0; falha.isEmpty() && r < m->rowCount(); ++r)
                for (int c = 0; c < m->columnCount(); ++c)
                    if (m->headerData(c, Qt::Horizontal).toString() == QStringLiteral("Código do Produto")
                        && Codigos.contains(m->index(r, c).data().toString().trimmed()))
                        b->GridBusca->selectionModel()->select(m->index(r, c),
                                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
            if (!falha.isEmpty() || !b->ConfirmeBusca())
                b->reject();
        });
        ficha->BuscaUnico->click();
        QVERIFY2(falha.isEmpty(), qPrintable(falha));
        QCOMPARE(ficha->Fonte().BuscaUnica.Quantidade, 2);
        QVERIFY(!ficha->MemoUnico->toPlainText().isEmpty());
    }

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

    void mesmasLinhasEmCadaPorta_data()
    {
        QTest::addColumn<int>("servidor");
        QTest::addColumn<QByteArray>("conteudo");
        QTest::addColumn<QString>("recusa");  // what every door without a person says, refusing it
        struct Caso {
            const char *nome;
            QByteArray conteudo;
            QString recusa;
        };
        const QList<Caso> casos{
            {"completa", analiseCompleta(), {}},
            {"abc 55,5 34,5 10", analiseCurvaABC(faixas(QStringLiteral("55,5"), QStringLiteral("34,5"), QStringLiteral("10"))), {}},
            {"abc sem faixa", analiseCurvaABC({}), {}},
            {"abc 55.5 34.5 10", analiseCurvaABC(faixas(QStringLiteral("55.5"), QStringLiteral("34.5"), QStringLiteral("10"))),
             QStringLiteral("Número inválido na faixa A do ABC (\"Os Primeiros\"): \"55.5\"")},
            {"síntese e ordem", analiseSinteseOrdem(), {}},
            {"busca única", analiseBuscaUnica(),
             QStringLiteral("A análise fixa \"Produtos\" (PRO) em registros escolhidos na busca única, que o arquivo não "
                            "guarda: execute-a na janela e escolha os registros.")},
        };
        for (Server s : ombrix::test::allServers())
            for (const Caso &c : casos)
                QTest::newRow(qPrintable(ombrix::test::serverName(s) + QStringLiteral(" ") + QString::fromUtf8(c.nome)))
                    << int(s) << c.conteudo << c.recusa;
    }
    void mesmasLinhasEmCadaPorta()
    {
        QFETCH(int, servidor);
        QFETCH(QByteArray, conteudo);
        QFETCH(QString, recusa);
        const auto s = Server(servidor);
        const QString caso = QString::fromUtf8(QTest::currentDataTag()).section(u' ', 1);
        const bool buscaUnica = caso == QStringLiteral("busca única");
        OMBRIX_OPEN_SERVER_OR_SKIP(db, s, QStringLiteral("portas_") + ombrix::test::serverName(s));
        QTemporaryDir pasta;
        QVERIFY(!conteudo.isEmpty());
        const QString analise = pasta.filePath(QStringLiteral("Portas.QVF"));
        {
            QFile f(analise);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(conteudo) == conteudo.size());
        }
        // The two products the unique search chooses: the first two active ones.
        QStringList produtos;
        if (buscaUnica) {
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("SELECT CODPRO FROM PRODUTOS WHERE ATIVO = 'T' ORDER BY CODPRO")));
            while (q.next() && produtos.size() < 2)
                produtos << q.value(0).toString().trimmed();
            QCOMPARE(produtos.size(), 2);
        }

        // The window: the analysis opened from the library and run, or refused at opening.
        TResultadoPorta janela;
        QStringList regrasJanela;
        {
            DefineEdicao(TEdicao::OmbrixBI);
            ombrix::TestResponder resposta;
            TdmLogoAppForm dm;
            ombrix::test::Estacao estacao;
            TfrmLogoAppForm form(nullptr, &dm, estacao.Extensoes);
            QVERIFY(ombrix::test::entraNaEstacao(form, s));
            if (!recusa.isEmpty() && !buscaUnica) {
                auto *biblioteca = dynamic_cast<TPaginaAbreFormato *>(form.Pagina(TIdPagina::pgAbreFormato));
                QVERIFY(biblioteca);
                form.Assistente.Situacao = 2;
                biblioteca->LeFormato(analise, QStringLiteral("Portas"));
                QCOMPARE(form.PaginaAtual(), TIdPagina::pgAbreFormato);
                QCOMPARE(ombrix::test::ultimaMensagem(resposta), recusa);
            } else {
                ombrix::test::abreDaBiblioteca(form, resposta, analise);
                if (buscaUnica && !QTest::currentTestFailed())
                    escolheProdutos(form, resposta, produtos);
                if (!QTest::currentTestFailed())
                    ombrix::test::executaAteGrade(form, resposta);
                if (QTest::currentTestFailed())
                    return;
                auto *g = dynamic_cast<TPaginaGrid *>(form.Pagina(TIdPagina::pgGrid));
                QVERIFY(g && g->Dados());
                if (caso == QStringLiteral("completa"))
                    QVERIFY(g->FiltroDinamicoLigado());
                janela = daGrade(*g->Dados());
                for (const auto &i : estacao.analise(form).Regras.Itens())
                    regrasJanela << LinhaRegraPacote(i.Regra).join(u'|');
            }
        }
        // The window's rows, against a query written by hand.
        if (caso == QStringLiteral("completa")) {
            // The orders invoiced of 1000 to 5000 whose 30 per cent lie between 400 and
            // 1200, half of the value in descending order.
            QStringList pedidos;
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("SELECT P.NUMPED FROM PEDIDOS P JOIN OX_DOM D ON D.CODARQ = 'PED' AND "
                                          "D.NOMCPO = 'STATUS' AND D.CODCHR = P.STATUS WHERE P.VALTOT BETWEEN 1000 "
                                          "AND 5000 AND TRIM(D.DESDOM) = 'Faturado' AND ROUND(P.VALTOT * 0.3, 2) "
                                          "BETWEEN 400 AND 1200")));
            while (q.next())
                pedidos << q.value(0).toString().trimmed();
            pedidos.sort();
            QVERIFY(pedidos.size() > 10);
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
            QStringList numeros;
            QList<double> metades;
            for (const QString &l : janela.Linhas) {
                numeros << QString::number(l.section(u'\t', 0, 0).toDouble());
                metades << l.section(u'\t', 3, 3).toDouble();
            }
            numeros.sort();
            QCOMPARE(numeros, pedidos);
            QVERIFY(std::is_sorted(metades.crbegin(), metades.crend()));
        } else if (caso.startsWith(QStringLiteral("abc")) && recusa.isEmpty()) {
            // The classes of the saved bands (the defaults when the file gives none), which
            // differ from the defaults' on the sample's orders.
            const bool comFaixas = caso != QStringLiteral("abc sem faixa");
            const QMap<QString, QString> esperadas =
                comFaixas ? classesEsperadas(db, 55.5, 34.5, 10) : classesEsperadas(db, 70, 20, 10);
            if (comFaixas)
                QVERIFY(esperadas != classesEsperadas(db, 70, 20, 10));
            const QStringList ufs = coluna(janela, QStringLiteral("UF")), classes = coluna(janela, QStringLiteral("ABC"));
            QVERIFY2(!ufs.isEmpty() && ufs.size() == classes.size(), qPrintable(janela.Colunas.join(u'|')));
            QMap<QString, QString> vistas;
            for (int i = 0; i < ufs.size(); ++i)
                vistas.insert(ufs[i], classes[i]);
            QCOMPARE(vistas, esperadas);
        } else if (caso == QStringLiteral("síntese e ordem")) {
            QStringList esperadas;
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("SELECT C.UF, COUNT(*) FROM CLIENTES C JOIN PEDIDOS P ON P.CODCLI = C.CODCLI "
                                          "WHERE P.VALTOT BETWEEN 500 AND 1000000 GROUP BY C.UF ORDER BY COUNT(*) DESC")));
            QSet<int> contagens;
            while (q.next()) {
                esperadas << q.value(0).toString().trimmed() + u'|' + q.value(1).toString();
                contagens.insert(q.value(1).toInt());
            }
            QVERIFY2(contagens.size() == esperadas.size(), "the sample's states must differ in their counts");
            const QStringList ufs = coluna(janela, QStringLiteral("UF")), contas = coluna(janela, QStringLiteral("Contador"));
            QVERIFY2(ufs.size() == contas.size(), qPrintable(janela.Colunas.join(u'|')));
            QStringList vistas;
            for (int i = 0; i < ufs.size(); ++i)
                vistas << ufs[i] + u'|' + QString::number(contas[i].toDouble());
            QCOMPARE(vistas, esperadas);
        } else if (buscaUnica) {
            QStringList esperadas;
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("SELECT DESPRO FROM PRODUTOS WHERE CODPRO IN (%1)").arg(produtos.join(u','))));
            while (q.next())
                esperadas << q.value(0).toString().trimmed();
            esperadas.sort();
            QStringList vistas = coluna(janela, QStringLiteral("Descrição do Produto"));
            vistas.sort();
            QCOMPARE(vistas, esperadas);
        }

        // ombrix_consulta --analise.
        {
            const teste::Execucao r = consulte(s, analise);
            if (!recusa.isEmpty()) {
                QVERIFY2(r.codigo != 0 && r.erros.contains(recusa), qPrintable(r.erros));
            } else {
                QVERIFY2(r.codigo == 0, qPrintable(r.erros));
                const TResultadoPorta consulta = so(daSaida(r.saida), janela.Colunas);
                QCOMPARE(consulta.Colunas, janela.Colunas);
                QCOMPARE(consulta.Linhas, janela.Linhas);
            }
        }

        // The packer, its package read back.
        {
            std::unique_ptr<QTemporaryDir> &casa = m_casasEmpacota[servidor];
            QProcessEnvironment env;
            if (!casa)
                casa = std::make_unique<QTemporaryDir>();
            QVERIFY(prepareEmpacotador(*casa, s, env));
            QTemporaryDir saida;
            const QString pacote = saida.filePath(QStringLiteral("Portas.QVD"));
            QProcess p;
            p.setProcessEnvironment(env);
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(QStringLiteral(PROGRAMA_EMPACOTA), {analise, pacote, QStringLiteral("USU=ANA")});
            QVERIFY(p.waitForFinished(300000));
            const QString texto = QString::fromUtf8(p.readAll());
            if (!recusa.isEmpty()) {
                QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() != 0 && texto.contains(recusa),
                         qPrintable(texto));
                QVERIFY(!QFile::exists(pacote));
            } else {
                QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, qPrintable(texto));
                ombrix::pacote::TConteudoPacote c;
                QString erro;
                QVERIFY2(leiaPacote(pacote, c, &erro), qPrintable(erro));
                const TResultadoPorta empacotado = daGrade(*c.Grade);
                QCOMPARE(empacotado.Colunas, janela.Colunas);
                QCOMPARE(empacotado.Linhas, janela.Linhas);
                QCOMPARE(regras(c.Regras), regrasJanela);
            }
        }

        // Dravik's runner: a due task of the analysis that saves its result as a package.
        {
            QTemporaryDir trabalho;
            const QString saida = trabalho.filePath(QStringLiteral("saida/"));
            // The package it wrote, or the refusal in its run tree.
            const auto confere = [&](TfrmLogoAppForm &form) {
                const QStringList pacotes = QDir(saida).entryList({QStringLiteral("*.QVD"), QStringLiteral("*.qvd")}, QDir::Files);
                if (!recusa.isEmpty()) {
                    QVERIFY2(pacotes.isEmpty(), qPrintable(pacotes.join(u'|')));
                    const QStringList arvore = linhasDaArvore(form);
                    QVERIFY2(std::any_of(arvore.cbegin(), arvore.cend(), [&](const QString &l) { return l.contains(recusa); }),
                             qPrintable(arvore.join(u'\n')));
                } else {
                    QVERIFY2(pacotes.size() == 1, qPrintable(pacotes.join(u'|')));
                    ombrix::pacote::TConteudoPacote c;
                    QString erro;
                    QVERIFY2(leiaPacote(saida + pacotes.first(), c, &erro), qPrintable(erro));
                    const TResultadoPorta dravik = daGrade(*c.Grade);
                    QCOMPARE(dravik.Colunas, janela.Colunas);
                    QCOMPARE(dravik.Linhas, janela.Linhas);
                    QCOMPARE(regras(c.Regras), regrasJanela);
                }
            };
            rodeTarefaDravik(db, s, trabalho.path(), QStringLiteral("Portas.QVF"),
                             [&](const QString &Formato) { return QFile::copy(analise, Formato); }, saida + "Portas.qvd",
                             confere);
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
