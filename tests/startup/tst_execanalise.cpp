// The run of a saved analysis without windows (the task runner's, the packer's) against
// the workstation's own run of the same analysis through its wizard, for the sample
// analyses and crafted ones (ABC with a ranking and with a total of zero, the proportion
// option, a chosen start table, text filters with and without case, the grid's record
// filter kept with the analysis and one whose value the column cannot take, a question
// answered No): the same questions and boxes, the same statement, the same rows in the same order,
// the same dressing of the fields (captions, widths, masks, alignment, visibility, hidden
// columns too), the same column registry and rules, the same failure text; and the rows
// are those a query written by hand gives on the same server. Two runs in one process each
// keep their own result, and the open query's registry is left as it was.
#include "editions/workstation/analise.h"
#include "core/qvdmain.h"
#include "shell/qvfmain.h"
#include "core/qvudadossessao.h"
#include "core/qvupropcol.h"
#include "formats/qvuanalise.h"
#include "formats/qvuexecanalise.h"
#include "formats/qvupacoteanalise.h"
#include "formats/qvupacote.h"
#include "output/qvfgrid.h"
#include "output/qvfpaginas_saida.h"
#include "output/qvuexportadados.h"
#include "output/qvuexportagrade.h"
#include "output/qvuregras.h"
#include "platform/interaction.h"
#include "core/qvuultimasql.h"
#include "query/qvuabc.h"
#include "query/qvudicionario.h"
#include "query/qvufiltros.h"
#include "tests/common/estacao.h"
#include "tests/common/semjanela.h"
#include "tests/common/testdb.h"

#include <QAction>
#include <QMessageBox>
#include <QToolButton>
#include <QFile>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using ombrix::test::Server;
using ombrix::test::executeSemJanela;
using ombrix::dataset::Dataset;

namespace {

// The fields as the grid shows them, then every record of the view.
QStringList linhas(const Dataset &d)
{
    QStringList r;
    for (int c = 0; c < d.fieldCount(); ++c) {
        const auto &f = d.field(c);
        r << QStringLiteral("%1|%2|%3|%4|%5|%6")
                 .arg(f.name, f.label())
                 .arg(f.displayWidth)
                 .arg(f.visible)
                 .arg(f.displayFormat)
                 .arg(int(f.effectiveAlignment()));
    }
    for (int p = 0; p < d.recordCount(); ++p) {
        QStringList l;
        for (int c = 0; c < d.fieldCount(); ++c)
            l << d.displayText(d.rowAt(p), c);
        r << l.join(QLatin1Char('\t'));
    }
    return r;
}

QStringList registro(const TRegistroPropColuna &R)
{
    QStringList r;
    for (const auto &e : R)
        r << ombrix::pacote::LinhaPropriedade(*e.Objeto).join(QLatin1Char('|'));
    return r;
}

QStringList regras(const QList<TRegras> &Regras)
{
    QStringList r;
    for (const TRegras &g : Regras)
        r << LinhaRegraPacote(g).join(QLatin1Char('|'));
    return r;
}


QByteArray analise(const QString &Corpo) { return ombrix::test::analiseXml(Corpo); }
// A column; Extra: its filters and saved properties.
QString coluna(const QString &Nome, const QString &Extra = {})
{
    return QStringLiteral("<COLUNA><NOME>") + Nome + QStringLiteral("</NOME>") + Extra + QStringLiteral("</COLUNA>");
}
QString filtro(int Operador, const QString &De, const QString &Ate)
{
    return QStringLiteral("<FILTROSQL><FILTRO>%1</FILTRO><DE>%2</DE><ATE>%3</ATE></FILTROSQL>").arg(Operador).arg(De, Ate);
}
// Saved properties: caption, position, visibility and decimals.
QString propriedades(const QString &Descricao, int Posicao, bool Visivel, int Decimais)
{
    return QStringLiteral("<DESCRICAO>%1</DESCRICAO><ALINHAMENTO>D</ALINHAMENTO><POSICAO>%2</POSICAO><LARGURA>12</LARGURA>"
                          "<NUMDEC>%3</NUMDEC><EhTOTALIZAVEL>S</EhTOTALIZAVEL><EhVISIVEL>%4</EhVISIVEL>")
        .arg(Descricao)
        .arg(Posicao)
        .arg(Decimais)
        .arg(Visivel ? QStringLiteral("S") : QStringLiteral("N"));
}
QString tabela(const QString &Nome, const QStringList &Colunas)
{
    return QStringLiteral("<TABELA><NOME>") + Nome + QStringLiteral("</NOME><BUSCAUNICA>N</BUSCAUNICA><COLUNAS>")
           + Colunas.join(QString()) + QStringLiteral("</COLUNAS></TABELA>");
}
QString lista(const QStringList &Nomes)
{
    QString r = QStringLiteral("<COLUNAS>");
    for (int i = 0; i < Nomes.size(); ++i)
        r += QStringLiteral("<COLUNA><NOME>%1</NOME><POSICAO>%2</POSICAO></COLUNA>").arg(Nomes[i]).arg(i + 1);
    return r + QStringLiteral("</COLUNAS>");
}
QString cabecalho(const QString &Titulo, int Proporcao, const QString &Cone = {})
{
    return QStringLiteral("<PROPCONSULTA><TITULO>") + Titulo
           + QStringLiteral("</TITULO><WIZARD/></PROPCONSULTA><CONFIGURACAO><MOSTRARPROPORCAO>%1</MOSTRARPROPORCAO>"
                            "<PLANOPORREGRA>N</PLANOPORREGRA><EXPORTA_CAB>S</EXPORTA_CAB><EXPORTA_NRO>S</EXPORTA_NRO>")
                 .arg(Proporcao)
           + (Cone.isEmpty() ? QString() : QStringLiteral("<CONE>") + Cone + QStringLiteral("</CONE>"))
           + QStringLiteral("</CONFIGURACAO>");
}
const QString kSemABC = QStringLiteral("<ABC><FAIXA><A>70</A><B>20</B><C>10</C></FAIXA><FILTRO><A>S</A><B>S</B><C>S</C>"
                                       "</FILTRO><ORDENARPORABC>N</ORDENARPORABC></ABC>");
// An ABC curve of the order values by state, the classes shown and the ranking given.
QByteArray analiseABC(const QString &FiltroValor, const QString &Classes, const QString &Ranking)
{
    return analise(cabecalho(QStringLiteral("Curva ABC"), 0) + QStringLiteral("<TABELAS>")
                   + tabela(QStringLiteral("CLI"), {coluna(QStringLiteral("UF"), propriedades(QStringLiteral("Estado"), 0, true, 0))})
                   + tabela(QStringLiteral("PED"), {coluna(QStringLiteral("VALTOT"), FiltroValor)})
                   + QStringLiteral("</TABELAS><REGRAS/><SINTEZE><CONTADORES/>") + lista({QStringLiteral("CLI.UF")})
                   + QStringLiteral("</SINTEZE><ABC><FAIXA><A>60</A><B>25,5</B><C>14,5</C></FAIXA><FILTRO>") + Classes
                   + QStringLiteral("</FILTRO><ORDENARPORABC>S</ORDENARPORABC><SUMARIO><COLUNA>PED.VALTOT</COLUNA></SUMARIO>")
                   + lista({QStringLiteral("CLI.UF")}) + Ranking + QStringLiteral("</ABC>"));
}
// An ABC curve of the products by "Valor do Item" (ITE.VALTOT), the second of the two
// summable columns of the items ("Quantidade" the first), as the window saves it: by the
// column's value.
QByteArray analiseABCSegundaSomavel()
{
    return analise(cabecalho(QStringLiteral("Curva ABC dos itens"), 0) + QStringLiteral("<TABELAS>")
                   + tabela(QStringLiteral("ITE"), {coluna(QStringLiteral("CODPRO")), coluna(QStringLiteral("QTDITE")),
                                                    coluna(QStringLiteral("VALTOT"), filtro(3, QStringLiteral("0"),
                                                                                            QStringLiteral("1000000")))})
                   + QStringLiteral("</TABELAS><REGRAS/><SINTEZE><CONTADORES/>") + lista({QStringLiteral("ITE.CODPRO")})
                   + QStringLiteral("</SINTEZE><ABC><FAIXA><A>70</A><B>20</B><C>10</C></FAIXA><FILTRO><A>S</A><B>S</B>"
                                    "<C>S</C></FILTRO><ORDENARPORABC>S</ORDENARPORABC><SUMARIO><COLUNA>ITE.VALTOT</COLUNA>"
                                    "</SUMARIO>")
                   + lista({QStringLiteral("ITE.CODPRO")}) + QStringLiteral("</ABC>"));
}
// Order values summed by state with the row and order counters: the value hidden with its
// caption and mask kept, the state shown; the proportion option given.
QByteArray analiseSintese(int Proporcao, const QString &Cone = {})
{
    return analise(cabecalho(QStringLiteral("Vendas por UF"), Proporcao, Cone) + QStringLiteral("<TABELAS>")
                   + tabela(QStringLiteral("CLI"), {coluna(QStringLiteral("UF"), propriedades(QStringLiteral("Estado"), 1, true, 0))})
                   + tabela(QStringLiteral("PED"), {coluna(QStringLiteral("VALTOT"), filtro(3, QStringLiteral("100"), QStringLiteral("50000"))
                                                                                         + propriedades(QStringLiteral("Valor"), 0, false, 2))})
                   + QStringLiteral("</TABELAS><REGRAS/><SINTEZE><CONTADORES><CONTADOR><TABELA>_CON</TABELA></CONTADOR>"
                                    "<CONTADOR><TABELA>PED</TABELA></CONTADOR></CONTADORES>")
                   + lista({QStringLiteral("CLI.UF")}) + QStringLiteral("</SINTEZE>") + kSemABC);
}
// The sample "Pedidos com coluna virtual" saved with the grid's record filter on, "Valor
// Total" between De and 5000.
QByteArray analiseFiltrada(const QByteArray &De)
{
    QFile f(ombrix::test::analiseExemplo(QStringLiteral("Pedidos com coluna virtual")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll().replace("<NOME>VALTOT</NOME>", "<NOME>VALTOT</NOME><FILTRODIN><FILTRO>3</FILTRO><DE>" + De
                                                          + "</DE><ATE>5000</ATE></FILTRODIN>");
}
// Clients of a state typed in lower case ("sp"), or of no filter at all.
QByteArray analiseClientes(const QString &FiltroUF)
{
    return analise(cabecalho(QStringLiteral("Clientes"), 0) + QStringLiteral("<TABELAS>")
                   + tabela(QStringLiteral("CLI"), {coluna(QStringLiteral("NOMCLI")), coluna(QStringLiteral("UF"), FiltroUF)})
                   + QStringLiteral("</TABELAS><REGRAS/>") + kSemABC);
}

// The rows a case gives, from a query written by hand for the sample company: the values
// of the result's first shown column. One text serves every test server (each compares
// texts its own way, as the run does); a case without a query here is not checked this way.
QString consultaEsperada(const QString &Caso)
{
    const QString vendas = QStringLiteral("SELECT DISTINCT C.UF FROM CLIENTES C JOIN PEDIDOS P ON P.CODCLI = C.CODCLI "
                                          "WHERE P.VALTOT BETWEEN 100 AND 50000");
    static const QHash<QString, QString> consultas{
        {QStringLiteral("Clientes por UF"), QStringLiteral("SELECT NOMCLI FROM CLIENTES")},
        {QStringLiteral("Pedidos de venda"), QStringLiteral("SELECT NUMPED FROM PEDIDOS")},
        // the products' table filters itself to the active ones (its base filter)
        {QStringLiteral("Produtos e preços"), QStringLiteral("SELECT DESPRO FROM PRODUTOS WHERE ATIVO = 'T'")},
        {QStringLiteral("Pedidos com coluna virtual"), QStringLiteral("SELECT NUMPED FROM PEDIDOS")},
        {QStringLiteral("proporção não apresentada"), vendas},
        {QStringLiteral("proporção apresentada"), vendas},
        {QStringLiteral("início escolhido"), vendas},
        {QStringLiteral("sem diferenciar maiúsculas"), QStringLiteral("SELECT NOMCLI FROM CLIENTES WHERE UPPER(UF) = 'SP'")},
        {QStringLiteral("diferenciando maiúsculas"), QStringLiteral("SELECT NOMCLI FROM CLIENTES WHERE UF = 'sp'")},
        {QStringLiteral("abc total zero"), QStringLiteral("SELECT NUMPED FROM PEDIDOS WHERE VALTOT BETWEEN -2 AND -1")},
        {QStringLiteral("filtro da grade guardado"),
         QStringLiteral("SELECT NUMPED FROM PEDIDOS WHERE VALTOT BETWEEN 1000 AND 5000")},
    };
    return consultas.value(Caso);
}

// The values of a query's first column, sorted, as texts without surrounding blanks.
QStringList valoresConsulta(const QSqlDatabase &Conexao, const QString &Sql)
{
    QStringList r;
    QSqlQuery q(Conexao);
    if (!q.exec(Sql)) {
        qWarning("%s: %s", qPrintable(Sql), qPrintable(q.lastError().text()));
        return {QStringLiteral("<erro>")};
    }
    while (q.next())
        r << q.value(0).toString().trimmed();
    r.sort();
    return r;
}

// The values of the result's first shown column, sorted, the same way.
QStringList valoresPrimeiraColuna(const Dataset &D)
{
    QStringList r;
    int campo = -1;
    for (int c = 0; c < D.fieldCount() && campo < 0; ++c)
        if (D.field(c).visible)
            campo = c;
    if (campo < 0)
        return r;
    for (int p = 0; p < D.recordCount(); ++p)
        r << D.value(D.rowAt(p), campo).toString().trimmed();
    r.sort();
    return r;
}

// The package the packer writes from a run without windows of an analysis.
bool pacoteSemJanela(TfrmLogoAppForm &Form, TdmLogoAppForm &Dm, const QString &Analise, const TAnaliseExecutada &R,
                     const QString &Destino, QString *Erro)
{
    TDocumentoAnalise doc;
    OpcoesLeituraAnalise op;
    if (LeiaArquivoAnalise(Analise, op, doc) != ResultadoAnalise::Ok) {
        *Erro = QStringLiteral("não li ") + Analise;
        return false;
    }
    return ombrix::pacote::GravePacote(
        Destino,
        ConteudoPacoteAnalise(doc, R, {Dm.Cache.tb_Relaciona, Dm.Cache.tb_ListaVariavel, Dm.Cache.tb_Dominios},
                              Form.Sessao().NomeEmpresa()),
        Erro);
}

// A value in cents from the display form ("1.238,25"); -1 when it is no amount of whole
// cents.
qint64 centavos(QString Texto)
{
    Texto = Texto.trimmed().remove(u'.').replace(u',', u'.');
    const bool negativo = Texto.startsWith(u'-');
    if (negativo)
        Texto.remove(0, 1);
    QString inteiro = Texto.section(u'.', 0, 0), fracao = Texto.section(u'.', 1);
    while (fracao.size() > 2 && fracao.endsWith(u'0'))
        fracao.chop(1);
    bool ok1 = false, ok2 = false;
    const qint64 i = inteiro.toLongLong(&ok1);
    const qint64 f = fracao.leftJustified(2, u'0').toLongLong(&ok2);
    if (!ok1 || !ok2 || fracao.size() > 2)
        return -1;
    return (negativo ? -1 : 1) * (i * 100 + f);
}

// The boxes of a run: kind and text.
QStringList caixas(const ombrix::TestResponder &R)
{
    QStringList r;
    for (const auto &m : R.messages)
        r << QString::number(int(m.icon)) + QLatin1Char('|') + m.text;
    return r;
}
} // namespace

class TstExecAnalise : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase() { ombrix::test::iniciaEstacao(m_home); }

    // The window's run and the run without windows of the same analysis: the same
    // questions and boxes, the same statement, the same rows and dressing, the same
    // failure text, on each test server.
    void mesmaExecucao_data()
    {
        QTest::addColumn<int>("servidor");
        QTest::addColumn<QByteArray>("conteudo");
        QTest::addColumn<bool>("diferenciar");
        QTest::addColumn<QList<int>>("respostas");
        QTest::addColumn<int>("linhas"); // 1 rows, 0 none, -1 as the server compares texts
        QTest::addColumn<QString>("caixa");  // a box the runs show
        const QList<int> sim{QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Yes};
        const QString todas = QStringLiteral("<A>S</A><B>S</B><C>S</C>");
        struct Caso {
            const char *nome;
            QByteArray conteudo;
            bool diferenciar;
            QList<int> respostas;
            int linhas;
            QString caixa;
        };
        const QList<Caso> casos{
            {"Clientes por UF", {}, false, sim, 1},
            {"Pedidos de venda", {}, false, sim, 1},
            {"Produtos e preços", {}, false, sim, 1},
            {"Pedidos com coluna virtual", {}, false, sim, 1},
            {"abc com ranking", analiseABC(filtro(3, QStringLiteral("100"), QStringLiteral("50000")),
                                           QStringLiteral("<A>S</A><B>S</B><C>N</C>"),
                                           QStringLiteral("<RANKING><COMBO>1</COMBO><RANKING>5</RANKING></RANKING>")),
             false, sim, 1},
            {"abc total zero", analiseABC(filtro(3, QStringLiteral("-2"), QStringLiteral("-1")), todas, {}), false, sim, 0,
             TextoTotalZeroABC()},
            {"proporção não apresentada", analiseSintese(0), false, sim, 1},
            {"proporção apresentada", analiseSintese(1), false, sim, 1},
            {"início escolhido", analiseSintese(0, QStringLiteral("PED")), false, sim, 1},
            {"sem diferenciar maiúsculas", analiseClientes(filtro(2, QStringLiteral("sp"), QStringLiteral("sp"))),
             false, sim, 1},
            {"diferenciando maiúsculas", analiseClientes(filtro(2, QStringLiteral("sp"), QStringLiteral("sp"))), true, sim, -1},
            {"filtro da grade guardado", analiseFiltrada("1000"), false, sim, 1},
            {"filtro da grade recusado", analiseFiltrada("abc"), false, sim, 0,
             QStringLiteral("Número inválido em \"Valor Total\" (PED.VALTOT): \"abc\"")},
            {"sem filtro respondido não", analiseClientes({}), false, {QMessageBox::No}, 0,
             QStringLiteral("Você não escolheu nenhum filtro, portanto esta consulta pode ser muito demorada.\r\n\r\n"
                            "Confirma executar mesmo assim?")},
        };
        for (Server s : ombrix::test::allServers())
            for (const Caso &c : casos)
                QTest::newRow(qPrintable(ombrix::test::serverName(s) + QStringLiteral(" ") + QString::fromUtf8(c.nome)))
                    << int(s) << c.conteudo << c.diferenciar << c.respostas << c.linhas << c.caixa;
    }
    void mesmaExecucao()
    {
        QFETCH(int, servidor);
        QFETCH(QByteArray, conteudo);
        QFETCH(bool, diferenciar);
        QFETCH(QList<int>, respostas);
        QFETCH(int, linhas);
        QFETCH(QString, caixa);
        const Server s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        // A sample analysis of the library, by the case's name, or the crafted one.
        QString caminho = ombrix::test::analiseExemplo(QString::fromUtf8(QTest::currentDataTag()).section(u' ', 1, -1));
        QTemporaryDir pasta;
        if (!conteudo.isEmpty()) {
            caminho = pasta.filePath(QStringLiteral("Analise.QVF"));
            QFile f(caminho);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(conteudo) == conteudo.size());
        }
        ombrix::TestResponder resposta;
        ombrix::test::EstacaoLogada estacao(s);
        TfrmLogoAppForm &form = estacao.Form;
        QVERIFY(estacao.Entrou);
        form.Contexto().DiferenciarMaiusculas = diferenciar;
        auto responde = [&] {
            resposta.messages.clear();
            resposta.messageAnswers.clear();
            for (int r : respostas)
                resposta.messageAnswers << QMessageBox::StandardButton(r);
        };

        // The window: the run page's "Avançar".
        ombrix::test::abreDaBiblioteca(form, resposta, caminho);
        if (QTest::currentTestFailed())
            return;
        responde();
        UltimaSQL::Define(QString());
        QVERIFY(ombrix::test::clique(ombrix::test::componente<QToolButton>(form, "tbAvancar")));
        const bool okJanela = form.PaginaAtual() == TIdPagina::pgGrid;
        const QStringList caixasJanela = caixas(resposta);
        const QString sqlJanela = UltimaSQL::Texto();
        const QStringList linhasJanela = okJanela ? ::linhas(*estacao.analise(form).Resultado.qr_SQLGrid) : QStringList();
        const QStringList registroJanela = registro(estacao.analise(form).Resultado.Propriedades.Colunas);
        QList<TRegras> regrasJanela;
        for (const auto &i : estacao.analise(form).Regras.Itens())
            regrasJanela << i.Regra;
        if (!caixa.isEmpty())
            QVERIFY2(std::any_of(resposta.messages.cbegin(), resposta.messages.cend(),
                                 [&](const auto &m) { return m.text == caixa; }),
                     qPrintable(caixasJanela.join(u'\n')));

        // Without windows, on the same session: the same answers.
        responde();
        UltimaSQL::Define(QString());
        const TAnaliseExecutada r = executeSemJanela(form, caminho);
        QCOMPARE(caixas(resposta), caixasJanela);
        QCOMPARE(r.Ok, okJanela);
        if (linhas >= 0)
            QCOMPARE(int(okJanela), linhas);
        QCOMPARE(UltimaSQL::Texto(), sqlJanela);
        if (!sqlJanela.isEmpty())
            QCOMPARE(r.SqlLiteral, sqlJanela);
        // A fault's text is the last error box of the window.
        QString erroJanela;
        for (const auto &m : resposta.messages)
            if (m.icon == QMessageBox::Critical)
                erroJanela = m.text;
        if (!r.Ok && !r.Erro.isEmpty() && r.Erro != QStringLiteral("A consulta não retornou registros."))
            QCOMPARE(r.Erro, erroJanela);
        // The rows themselves, against the query written by hand.
        const QString esperada = consultaEsperada(QString::fromUtf8(QTest::currentDataTag()).section(u' ', 1, -1));
        if (!esperada.isEmpty()) {
            const QStringList valores = valoresConsulta(form.DadosSessao().SQLConnection(), esperada);
            QCOMPARE(okJanela ? valoresPrimeiraColuna(*r.Dados) : QStringList(), valores);
        }
        if (!okJanela)
            return;
        QCOMPARE(::linhas(*r.Dados), linhasJanela);
        QCOMPARE(registro(*r.Propriedades), registroJanela);
        QList<TRegras> regrasSemJanela;
        for (const TRegraAnalise &g : r.Regras)
            regrasSemJanela << RegraDaAnalise(g);
        QCOMPARE(regras(regrasSemJanela), regras(regrasJanela));
        // The open query of the window keeps its own registry.
        QCOMPARE(registro(estacao.analise(form).Resultado.Propriedades.Colunas), registroJanela);
    }

    // A saved filter value the column cannot hold: the window's run page keeps the row and
    // does not go on, showing the message that the run without windows fails with, naming
    // the field and the value; nothing runs.
    void valorSalvoRecusado_data()
    {
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<QString>("filtro");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("data zero") << "DATPED" << filtro(1, QStringLiteral("0000-00-00"), QStringLiteral("0000-00-00"))
                                   << "Data inválida em \"Data do Pedido\" (PED.DATPED): \"0000-00-00\"";
        QTest::newRow("data inicial impossível")
            << "DATPED" << filtro(1, QStringLiteral("31/02/2026"), QStringLiteral("10/03/2026"))
            << "Data inválida em \"Data do Pedido\" (PED.DATPED): \"31/02/2026\"";
        QTest::newRow("aspas") << "DATPED" << filtro(1, QStringLiteral("01/01/2020' OR '1'='1"), QString())
                               << "Data inválida em \"Data do Pedido\" (PED.DATPED): \"01/01/2020' OR '1'='1\"";
        QTest::newRow("código que o domínio não tem") << "STATUS" << filtro(1, QStringLiteral("999"), QString())
                                                      << "Valor inexistente em \"Situação do Pedido\" (PED.STATUS): \"999\"";
        QTest::newRow("número misturado") << "VALTOT" << filtro(1, QStringLiteral("1,000.50"), QString())
                                          << "Número inválido em \"Valor Total\" (PED.VALTOT): \"1,000.50\"";
    }
    void valorSalvoRecusado()
    {
        QFETCH(QString, coluna);
        QFETCH(QString, filtro);
        QFETCH(QString, mensagem);
        const auto s = Server::PostgreSQL;
        OMBRIX_SERVER_OR_SKIP(s);
        QTemporaryDir pasta;
        const QString caminho = pasta.filePath(QStringLiteral("Recusada.QVF"));
        {
            const QByteArray conteudo = analise(cabecalho(QStringLiteral("Pedidos"), 0) + QStringLiteral("<TABELAS>")
                                                + tabela(QStringLiteral("PED"), {::coluna(QStringLiteral("NUMPED")),
                                                                                 ::coluna(coluna, filtro)})
                                                + QStringLiteral("</TABELAS><REGRAS/>") + kSemABC);
            QFile f(caminho);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(conteudo) == conteudo.size());
        }
        ombrix::TestResponder resposta;
        ombrix::test::EstacaoLogada estacao(s);
        TfrmLogoAppForm &form = estacao.Form;
        QVERIFY(estacao.Entrou);
        ombrix::test::abreDaBiblioteca(form, resposta, caminho);
        if (QTest::currentTestFailed())
            return;
        // The row is there with its operator, for the user to mend.
        const TModeloConsulta &m = estacao.analise(form).Assistente->Modelo;
        QCOMPARE(ErroValoresFiltro(m), mensagem);
        resposta.messages.clear();
        UltimaSQL::Define(QString());
        QVERIFY(ombrix::test::clique(ombrix::test::componente<QToolButton>(form, "tbAvancar")));
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgExecutaFormato);
        QVERIFY(UltimaSQL::Texto().isEmpty());
        QVERIFY(!resposta.messages.isEmpty());
        QCOMPARE(resposta.messages.last().icon, QMessageBox::Critical);
        QCOMPARE(resposta.messages.last().text, mensagem);

        const TAnaliseExecutada r = executeSemJanela(form, caminho);
        QVERIFY(!r.Ok && !r.Montada);
        QCOMPARE(r.Erro, mensagem);
    }

    // The sample's many-to-many relation in a new query of the window: the products and
    // the branches they are stocked in, the 36 active products in each of the 5 branches.
    void muitosParaMuitosNaJanela_data() { ombrix::test::umaLinhaPorServidor(); }
    void muitosParaMuitosNaJanela()
    {
        QFETCH(int, servidor);
        const Server s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        ombrix::TestResponder resposta;
        ombrix::test::EstacaoLogada estacao(s);
        TfrmLogoAppForm &form = estacao.Form;
        QVERIFY(estacao.Entrou);
        ombrix::test::ateCampos(form, {QStringLiteral("Produtos (PRODUTOS)"), QStringLiteral("Filiais (FILIAIS)")});
        if (QTest::currentTestFailed())
            return;
        ombrix::test::marcaCampos(estacao.analise(form), 0, {QStringLiteral("CODPRO")});
        ombrix::test::marcaCampos(estacao.analise(form), 1, {QStringLiteral("CODFIL")});
        for (int n = 0; n < 5 && form.PaginaAtual() != TIdPagina::pgGrid; ++n)
            QVERIFY(ombrix::test::clique(ombrix::test::componente<QToolButton>(form, "tbAvancar")));
        QVERIFY2(form.PaginaAtual() == TIdPagina::pgGrid, qPrintable(ombrix::test::ultimaMensagem(resposta)));
        QCOMPARE(estacao.analise(form).Resultado.qr_SQLGrid->recordCount(), 180);
    }

    // "Analisar por:" saved as the column's value picks that column in the run without
    // windows as in the window: the second of two summable columns, not the first.
    void abcPelaSegundaSomavel_data() { ombrix::test::umaLinhaPorServidor(); }
    void abcPelaSegundaSomavel()
    {
        QFETCH(int, servidor);
        const Server s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        QTemporaryDir pasta;
        const QString caminho = pasta.filePath(QStringLiteral("Analise.QVF"));
        {
            const QByteArray conteudo = analiseABCSegundaSomavel();
            QFile f(caminho);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(conteudo) == conteudo.size());
        }
        ombrix::TestResponder resposta;
        ombrix::test::EstacaoLogada estacao(s);
        TfrmLogoAppForm &form = estacao.Form;
        QVERIFY(estacao.Entrou);
        auto responde = [&] {
            resposta.messages.clear();
            resposta.messageAnswers = {QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Yes};
        };
        ombrix::test::abreDaBiblioteca(form, resposta, caminho);
        if (QTest::currentTestFailed())
            return;
        responde();
        UltimaSQL::Define(QString());
        QVERIFY(ombrix::test::clique(ombrix::test::componente<QToolButton>(form, "tbAvancar")));
        QVERIFY2(form.PaginaAtual() == TIdPagina::pgGrid, qPrintable(caixas(resposta).join(u'\n')));
        const QString sqlJanela = UltimaSQL::Texto();
        const QStringList linhasJanela = ::linhas(*estacao.analise(form).Resultado.qr_SQLGrid);

        responde();
        UltimaSQL::Define(QString());
        const TAnaliseExecutada r = executeSemJanela(form, caminho);
        QVERIFY2(r.Ok, qPrintable(r.Erro));
        QVERIFY2(r.CampoAnalisadoABC.endsWith(QStringLiteral("Valor do Item")), qPrintable(r.CampoAnalisadoABC));
        QCOMPARE(r.SqlLiteral, sqlJanela);
        QVERIFY2(sqlJanela.contains(QStringLiteral("VALTOT"), Qt::CaseInsensitive), qPrintable(sqlJanela));
        QCOMPARE(::linhas(*r.Dados), linhasJanela);
    }

    // The sample's calculated "Trinta por cento" (0,3 of the order value, 2 decimals) holds
    // the exact decimal rounded half away from zero, as a query written by hand gives it,
    // though the double of 794,15 x 0,3 lies just under 238,245: in the window's grid and
    // its footer total, the run without windows, its package, and the text, web page,
    // dBase, spreadsheet and XML data-packet exports, on each test server.
    void meioCentavoEmCadaSaida_data() { ombrix::test::umaLinhaPorServidor(); }
    void meioCentavoEmCadaSaida()
    {
        QFETCH(int, servidor);
        const Server s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        ombrix::TestResponder resposta;
        ombrix::test::EstacaoLogada estacao(s);
        TfrmLogoAppForm &form = estacao.Form;
        TdmLogoAppForm &dm = estacao.Modulo;
        QVERIFY(estacao.Entrou);
        const QString caminho = ombrix::test::analiseExemplo(QStringLiteral("Pedidos com coluna virtual"));
        ombrix::test::abreEExecuta(form, resposta, caminho);
        if (QTest::currentTestFailed())
            return;

        // Order number to the hand query's value in cents, and their sum.
        QHash<qint64, qint64> esperado;
        qint64 somaEsperada = 0;
        {
            QSqlQuery q(form.DadosSessao().SQLConnection());
            QVERIFY2(q.exec(QStringLiteral("SELECT NUMPED, ROUND(VALTOT * 0.3, 2) FROM PEDIDOS")),
                     qPrintable(q.lastError().text()));
            while (q.next()) {
                // Firebird's driver gives a scaled integer as a float (1816.3700000000001).
                const qint64 c = std::llround(q.value(1).toDouble() * 100);
                esperado.insert(q.value(0).toLongLong(), c);
                somaEsperada += c;
            }
        }
        QCOMPARE(esperado.size(), 150);
        QCOMPARE(esperado.value(14), 23825);  // 794,15 x 0,3

        // Each door's rows: order number and the column's text, as cents.
        const auto confere = [&](const ombrix::dataset::Rows &Linhas, const QString &Porta) {
            int numero = -1, trinta = -1;
            for (int c = 0; c < Linhas.fieldCount(); ++c) {
                if (Linhas.field(c).label() == QStringLiteral("Pedido"))
                    numero = c;
                if (Linhas.field(c).label() == QStringLiteral("Trinta por cento"))
                    trinta = c;
            }
            if (numero < 0 || trinta < 0 || Linhas.rowCount() != 150)
                return Porta + QStringLiteral(": colunas ou linhas faltando");
            for (qint64 l = 0; l < Linhas.rowCount(); ++l) {
                const qint64 pedido = Linhas.value(l, numero).toLongLong();
                const QString texto = Linhas.displayText(l, trinta);
                if (centavos(texto) != esperado.value(pedido, -1))
                    return QStringLiteral("%1: pedido %2 mostra %3, esperado %4 centavos")
                        .arg(Porta)
                        .arg(pedido)
                        .arg(texto)
                        .arg(esperado.value(pedido, -1));
            }
            return QString();
        };
        const ombrix::dataset::DatasetRows grade(*form.ResultadoAberto()->qr_SQLGrid);
        QCOMPARE(confere(grade, QStringLiteral("grade")), QString());

        // The grid's footer total of the column ("Ver totais em tela  (Colunas Virtuais)") is
        // the sum of the values shown.
        auto *totais = form.findChild<QAction *>(QStringLiteral("MnTotaisColVirtual"));
        QVERIFY(totais);
        if (!totais->isChecked())
            totais->trigger();
        auto *pagina = dynamic_cast<TPaginaGrid *>(form.Pagina(TIdPagina::pgGrid));
        QVERIFY(pagina && pagina->Modelo());
        int coluna = -1;
        for (int c = 0; c < pagina->Modelo()->columnCount(); ++c)
            if (pagina->Modelo()->headerData(c, Qt::Horizontal).toString() == QStringLiteral("Trinta por cento"))
                coluna = c;
        QVERIFY(coluna >= 0);
        const QString rodape = ombrix::test::componente<TGrid>(*pagina, "Grid")->TextoRodape(coluna);
        QVERIFY2(centavos(rodape) == somaEsperada, qPrintable(rodape));

        // The run without windows and its package.
        const TAnaliseExecutada r = executeSemJanela(form, caminho);
        QVERIFY2(r.Ok, qPrintable(r.Erro));
        QCOMPARE(confere(ombrix::dataset::DatasetRows(*r.Dados), QStringLiteral("sem janela")), QString());
        QTemporaryDir pasta;
        const QString pacote = pasta.filePath(QStringLiteral("pedidos.QVD"));
        QString erro;
        QVERIFY2(pacoteSemJanela(form, dm, caminho, r, pacote, &erro), qPrintable(erro));
        ombrix::pacote::TConteudoPacote lido;
        QVERIFY2(ombrix::pacote::LeiaPacote(pacote, lido, &erro), qPrintable(erro));
        QCOMPARE(confere(ombrix::dataset::DatasetRows(*lido.Grade), QStringLiteral("pacote")), QString());

        // The exports of the grid: order 14's value as each file writes a number.
        const struct {
            const char *Nome;
            QStringList (*Exporte)(const ombrix::dataset::Rows &, const QString &, QString *);
            const char *Certo, *Errado;
        } exportes[] = {
            {"pedidos.txt", [](const ombrix::dataset::Rows &l, const QString &c, QString *e) {
                 return ExporteTexto(l, c, TOpcoesExportacaoTexto{true, false}, e);
             }, ";238,25", ";238,24"},
            {"pedidos.html", [](const ombrix::dataset::Rows &l, const QString &c, QString *e) {
                 return ExporteHtmlGrade(l, c, QStringLiteral("Pedidos"), e);
             }, ">238,25<", ">238,24<"},
            {"pedidos.dbf", [](const ombrix::dataset::Rows &l, const QString &c, QString *e) { return ExporteDBF(l, c, e); },
             "238.25", "238.24"},
            {"pedidos.xls", [](const ombrix::dataset::Rows &l, const QString &c, QString *e) { return ExporteSylkGrade(l, c, e); },
             "K238.25", "K238.24"},
            {"pedidos.xml", [](const ombrix::dataset::Rows &l, const QString &c, QString *e) { return ExporteXmlDados(l, c, e); },
             "\"238.25\"", "\"238.24\""},
        };
        for (const auto &x : exportes) {
            const QString arquivo = pasta.filePath(QString::fromLatin1(x.Nome));
            QString erroExporte;
            QVERIFY2(!x.Exporte(grade, arquivo, &erroExporte).isEmpty(), qPrintable(erroExporte));
            QFile f(arquivo);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray conteudo = f.readAll();
            QVERIFY2(conteudo.contains(x.Certo), x.Nome);
            QVERIFY2(!conteudo.contains(x.Errado), x.Nome);
        }
    }

    // The package the packer writes from the run holds what the workstation's package of
    // its own run holds: rows, column properties, rules and the lists the viewer restores.
    void pacoteComoNaJanela()
    {
        const auto s = Server::PostgreSQL;
        OMBRIX_SERVER_OR_SKIP(s);
        QTemporaryDir pasta;
        const QString caminho = ombrix::test::analiseExemplo(QStringLiteral("Pedidos de venda"));
        ombrix::TestResponder resposta;
        ombrix::test::EstacaoLogada estacao(s);
        TfrmLogoAppForm &form = estacao.Form;
        TdmLogoAppForm &dm = estacao.Modulo;
        QVERIFY(estacao.Entrou);
        ombrix::test::abreEExecuta(form, resposta, caminho);
        if (QTest::currentTestFailed())
            return;
        const QString daJanela = pasta.filePath(QStringLiteral("janela.QVD"));
        resposta.fileAnswers << daJanela;
        auto *salvar = form.findChild<QAction *>(QStringLiteral("pmQVD"));
        QVERIFY(salvar);
        salvar->trigger();
        QVERIFY2(QFile::exists(daJanela), qPrintable(ombrix::test::ultimaMensagem(resposta)));

        const TAnaliseExecutada r = executeSemJanela(form, caminho);
        QVERIFY2(r.Ok, qPrintable(r.Erro));
        const QString semJanela = pasta.filePath(QStringLiteral("semjanela.QVD"));
        QString erro;
        QVERIFY2(pacoteSemJanela(form, dm, caminho, r, semJanela, &erro), qPrintable(erro));

        ombrix::pacote::TConteudoPacote a, b;
        QVERIFY2(ombrix::pacote::LeiaPacote(daJanela, a, &erro), qPrintable(erro));
        QVERIFY2(ombrix::pacote::LeiaPacote(semJanela, b, &erro), qPrintable(erro));
        QCOMPARE(linhas(*b.Grade), linhas(*a.Grade));
        QCOMPARE(b.Propriedades, a.Propriedades);
        QCOMPARE(b.Regras, a.Regras);
        QVERIFY(!a.Regras.isEmpty());
        for (const char *v : {"STRCOD", "LBFONTES", "LABELGRID", "CNOMEEMPRESA", "CB_TOTALIZARATE", "CMEMOFILTRO", "VERSAO"})
            QCOMPARE(b.Vetor(QLatin1String(v)), a.Vetor(QLatin1String(v)));
        QCOMPARE(b.OxCol->rowCount(), a.OxCol->rowCount());
        QCOMPARE(b.OxSql->rowCount(), a.OxSql->rowCount());
        QCOMPARE(b.OxDom->rowCount(), a.OxDom->rowCount());
    }

    // Two analyses one after another in one process: each run its own rows and registry,
    // and a run again gives the same as the first time.
    void duasAnalisesNoMesmoProcesso()
    {
        const auto s = Server::PostgreSQL;
        OMBRIX_SERVER_OR_SKIP(s);
        ombrix::TestResponder resposta;
        ombrix::test::EstacaoLogada estacao(s);
        TfrmLogoAppForm &form = estacao.Form;
        QVERIFY(estacao.Entrou);
        form.ResultadoAberto()->Propriedades.Colunas.Clear();
        form.ResultadoAberto()->Propriedades.Colunas.Novo(QStringLiteral("ABERTA"))->PP_NOMUSU = QStringLiteral("da janela");
        const QStringList aberta = registro(form.ResultadoAberto()->Propriedades.Colunas);

        const TAnaliseExecutada clientes = executeSemJanela(form, ombrix::test::analiseExemplo(QStringLiteral("Clientes por UF")));
        const TAnaliseExecutada pedidos = executeSemJanela(form, ombrix::test::analiseExemplo(QStringLiteral("Pedidos de venda")));
        const TAnaliseExecutada outra = executeSemJanela(form, ombrix::test::analiseExemplo(QStringLiteral("Clientes por UF")));
        QVERIFY2(clientes.Ok && pedidos.Ok && outra.Ok, qPrintable(clientes.Erro + pedidos.Erro + outra.Erro));
        QVERIFY(linhas(*clientes.Dados) != linhas(*pedidos.Dados));
        QCOMPARE(linhas(*outra.Dados), linhas(*clientes.Dados));
        QCOMPARE(registro(*outra.Propriedades), registro(*clientes.Propriedades));
        QVERIFY(registro(*clientes.Propriedades) != registro(*pedidos.Propriedades));
        // Each rule names a column of its own result.
        for (const TAnaliseExecutada *x : {&clientes, &pedidos})
            for (const TRegraAnalise &g : x->Regras)
                QVERIFY2(x->Dados->fieldIndex(g.Coluna) >= 0, qPrintable(g.Coluna));
        QCOMPARE(registro(form.ResultadoAberto()->Propriedades.Colunas), aberta);
        QCOMPARE(clientes.Titulo, QStringLiteral("Clientes por UF"));
        QCOMPARE(pedidos.Titulo, QStringLiteral("Pedidos de venda"));
    }
};

QTEST_MAIN(TstExecAnalise)
#include "tst_execanalise.moc"
