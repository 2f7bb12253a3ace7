// The choices of the wizard's pages that a run reads: the proportion combo, the start
// table of the search, the menu toggle "Diferenciar maiúscula de minúscula", the question
// of running without a filter, the fields ticked when an analysis is opened to edit, and
// the synthesis an ABC run leaves behind. A saved analysis runs through the window's
// wizard and through the run without windows (task runner, packer, command-line query)
// with the same statement and the same rows.
#include "editions/workstation/analise.h"
#include "core/qvdmain.h"
#include "shell/qvfmain.h"
#include "core/qvufnger_log.h"
#include "core/qvuultimasql.h"
#include "formats/qvuanalise.h"
#include "formats/qvuanalise_grava.h"
#include "formats/qvuexecanalise.h"
#include "platform/interaction.h"
#include "query/qvfpaginacampos.h"
#include "query/qvfpaginaordem.h"
#include "query/qvudicionario.h"
#include "query/qvuordem.h"
#include "tests/common/diagnostico.h"
#include "tests/common/estacao.h"
#include "tests/common/semjanela.h"
#include "tests/common/testdb.h"

#include <QAction>
#include <QComboBox>
#include <QScopeGuard>
#include <QCheckBox>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

using ombrix::test::Server;
using ombrix::test::clique;
using ombrix::test::componente;
using ombrix::test::executeSemJanela;
using ombrix::test::linhasDoLog;
using ombrix::test::tamanhoDoLog;
using ombrix::dataset::Dataset;

namespace {

const QString kPerguntaSemFiltro = QStringLiteral("Você não escolheu nenhum filtro");
const QString kPerguntaProporcao = QStringLiteral("Esta consulta contem colunas com valores que poderão ser repetidos");

// The fields (name, shown or not), then every record of the view, its values as read.
QStringList linhas(const Dataset &d)
{
    QStringList r;
    for (int c = 0; c < d.fieldCount(); ++c)
        r << QStringLiteral("%1|%2").arg(d.field(c).name).arg(d.field(c).visible);
    for (int p = 0; p < d.recordCount(); ++p) {
        QStringList l;
        for (int c = 0; c < d.fieldCount(); ++c)
            l << d.value(d.rowAt(p), c).toString();
        r << l.join(QLatin1Char('\t'));
    }
    return r;
}

int perguntas(const ombrix::TestResponder &R, const QString &Inicio)
{
    return int(std::count_if(R.messages.cbegin(), R.messages.cend(),
                             [&](const auto &m) { return m.text.startsWith(Inicio); }));
}

TColunaAnalise coluna(const QString &Nome)
{
    TColunaAnalise c;
    c.Nome = Nome;
    return c;
}

TColunaAnalise filtro(const QString &Nome, const QString &Filtro, const QString &De,
                      const std::optional<QString> &Ate = std::nullopt)
{
    TColunaAnalise c = coluna(Nome);
    c.SoFiltro = true;
    c.Filtros << TFiltroAnalise{{}, Filtro, De, Ate};
    return c;
}

// The states of the customers, with the orders' totals and the items' quantities, of the
// customers whose city holds "S" (case as the toggle says). The orders' total is summed
// over their items: proportional.
TDocumentoAnalise analiseUF(int Proporcao, const QString &Cone)
{
    TDocumentoAnalise d = NovaAnalise(TEdicaoFormato::Lumera);
    d.Consulta.Titulo = QStringLiteral("Estados");
    d.Configuracao.MostrarProporcao = Proporcao;
    if (!Cone.isEmpty())
        d.Configuracao.Cone = Cone;
    TTabelaAnalise &cli = d.TabelaOuNova(QStringLiteral("CLI"));
    cli.Colunas << coluna(QStringLiteral("UF")) << filtro(QStringLiteral("CIDADE"), QStringLiteral("2"), QStringLiteral("S"));
    d.TabelaOuNova(QStringLiteral("PED")).Colunas << coluna(QStringLiteral("VALTOT"));
    d.TabelaOuNova(QStringLiteral("ITE")).Colunas << coluna(QStringLiteral("QTDITE"));
    d.Sinteze = QList<TColunaListaAnalise>{{QStringLiteral("CLI.UF"), QStringLiteral("1"), {}}};
    d.Ordem = QList<TColunaListaAnalise>{{QStringLiteral("CLI.UF"), QStringLiteral("1"), QStringLiteral("ASC")}};
    return d;
}

// The orders with their number and total: none, or two filters (a domain item and a
// number interval, both locked when the analysis runs).
TDocumentoAnalise analisePedidos(bool ComFiltros)
{
    TDocumentoAnalise d = NovaAnalise(TEdicaoFormato::Lumera);
    d.Consulta.Titulo = QStringLiteral("Pedidos");
    TTabelaAnalise &ped = d.TabelaOuNova(QStringLiteral("PED"));
    ped.Colunas << coluna(QStringLiteral("NUMPED")) << coluna(QStringLiteral("VALTOT"));
    if (ComFiltros) {
        ped.Colunas[1].Filtros << TFiltroAnalise{{}, QStringLiteral("3"), QStringLiteral("100"), QStringLiteral("5000")};
        ped.Colunas << filtro(QStringLiteral("STATUS"), QStringLiteral("1"), QStringLiteral("F"));
    }
    return d;
}

QString grave(const QTemporaryDir &Pasta, const QString &Nome, const TDocumentoAnalise &Doc)
{
    const QString caminho = Pasta.filePath(Nome + QStringLiteral(".QVF"));
    QString erro;
    if (!GraveArquivoAnalise(caminho, Doc, &erro))
        qWarning("%s", qPrintable(erro));
    return caminho;
}

// The workstation of a test: ANA logged in on a server, on the format library; the
// session ends with it.
struct TEstacaoTeste {
    ombrix::TestResponder resposta;
    TdmLogoAppForm dm;
    ombrix::test::Estacao estacao;
    TfrmLogoAppForm form{nullptr, &dm, estacao.Extensoes};
    explicit TEstacaoTeste(Server S) { QVERIFY(ombrix::test::entraNaEstacao(form, S)); }
    ~TEstacaoTeste() { form.Sessao().Desconecta(); }
};

// "Novo", customers and orders as sources, those fields ticked: the field page.
void clientesEPedidos(TfrmLogoAppForm &Form, TAnalise &Analise, const QStringList &Clientes, const QStringList &Pedidos)
{
    ombrix::test::ateCampos(Form, {QStringLiteral("Clientes (CLIENTES)"), QStringLiteral("Pedidos de Venda (PEDIDOS)")});
    if (QTest::currentTestFailed())
        return;
    ombrix::test::marcaCampos(Analise, 0, Clientes);
    ombrix::test::marcaCampos(Analise, 1, Pedidos);
}

} // namespace

class TstEscolhasAssistente : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;
    QTemporaryDir m_pasta;

private slots:
    void initTestCase() { ombrix::test::iniciaEstacao(m_home); }

    void comoNaJanela_data()
    {
        QTest::addColumn<int>("servidor");
        QTest::addColumn<int>("proporcao");
        QTest::addColumn<QString>("cone");
        QTest::addColumn<bool>("diferenciar");
        for (Server s : ombrix::test::allServers()) {
            const QString n = ombrix::test::serverName(s);
            QTest::newRow(qPrintable(n + " apresentar, automática, diferencia")) << int(s) << 0 << QString() << true;
            QTest::newRow(qPrintable(n + " não apresentar, automática, diferencia")) << int(s) << 1 << QString() << true;
            QTest::newRow(qPrintable(n + " apresentar, pedidos, maiúsculas")) << int(s) << 0 << QStringLiteral("PED") << false;
            QTest::newRow(qPrintable(n + " não apresentar, pedidos, maiúsculas")) << int(s) << 1 << QStringLiteral("PED") << false;
        }
    }
    // The window's run of a saved analysis and the run without windows: the same
    // statement, the same rows, the same questions; the proportion item 1 ("Não
    // Apresentar") asks the proportion question in both, item 0 in neither.
    void comoNaJanela()
    {
        QFETCH(int, servidor);
        QFETCH(int, proporcao);
        QFETCH(QString, cone);
        QFETCH(bool, diferenciar);
        const Server s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        const QString caminho = grave(m_pasta, QStringLiteral("estados%1%2").arg(proporcao).arg(cone), analiseUF(proporcao, cone));
        TEstacaoTeste e(s);
        if (QTest::currentTestFailed())
            return;
        auto &[resposta, dm, estacao, form] = e;
        auto *toggle = componente<QAction>(form, "MnDiferenciar");
        QVERIFY(toggle->isChecked());  // the preference's default
        if (toggle->isChecked() != diferenciar)
            form.MnDiferenciarClick();
        QCOMPARE(form.Contexto().DiferenciarMaiusculas, diferenciar);

        ombrix::test::abreDaBiblioteca(form, resposta, caminho);
        if (QTest::currentTestFailed())
            return;
        TOrdemConsulta &ordem = *estacao.analise(form).Ordem;
        QCOMPARE(ordem.Opcoes.MostraProporcao, proporcao == 0);
        QCOMPARE(ordem.Opcoes.InicioBusca, cone);
        QVERIFY(clique(componente<QToolButton>(form, "tbAvancar")));
        QVERIFY2(form.PaginaAtual() == TIdPagina::pgGrid, qPrintable(ombrix::test::ultimaMensagem(resposta)));
        const QString sqlJanela = UltimaSQL::Texto();
        const QStringList janela = linhas(*estacao.analise(form).Resultado.qr_SQLGrid);
        QCOMPARE(perguntas(resposta, kPerguntaProporcao), proporcao == 1 ? 1 : 0);
        QCOMPARE(perguntas(resposta, kPerguntaSemFiltro), 0);
        // Yes to the proportion question shows the proportions from then on.
        QVERIFY(ordem.Opcoes.MostraProporcao);
        QCOMPARE(estacao.analise(form).Resultado.OcultaProporcoes, false);
        QCOMPARE(sqlJanela.contains(QStringLiteral("upper("), Qt::CaseInsensitive), !diferenciar);
        // "Manaus" holds an "s" but no "S": Amazonas only when case does not matter.
        QVERIFY2(janela.join(QLatin1Char('\n')).contains(QStringLiteral("SP")), qPrintable(janela.join(u'\n')));
        QCOMPARE(janela.join(QLatin1Char('\n')).contains(QStringLiteral("AM")), !diferenciar);

        const int antes = int(resposta.messages.size());
        const TAnaliseExecutada r = executeSemJanela(form, caminho);
        QVERIFY2(r.Ok, qPrintable(r.Erro));
        QCOMPARE(r.SqlLiteral, sqlJanela);
        QCOMPARE(linhas(*r.Dados), janela);
        QCOMPARE(r.Consulta->MostraProporcao, true);
        QCOMPARE(int(resposta.messages.size()) - antes, proporcao == 1 ? 1 : 0);

        // On Oracle the chosen start table ends the FROM list; "Automática" moves none
        // (no unique search, no date filter).
        TContextoSessao oracle = ContextoDoDialeto(TCodigoDialeto::Oracle);
        oracle.Prefixos = form.Contexto().Prefixos;
        oracle.DiferenciarMaiusculas = diferenciar;
        const TAnaliseExecutada o = executeSemJanela(form, caminho, &oracle);
        QVERIFY2(o.Montada, qPrintable(o.Erro));
        const QString from = o.Consulta->From.cFrom.trimmed();
        QVERIFY2(from.section(QStringLiteral("\r\n"), -1).contains(cone.isEmpty() ? QStringLiteral("ITENS")
                                                                                  : QStringLiteral("PEDIDOS")),
                 qPrintable(from));
    }

    void perguntaSemFiltro_data() { ombrix::test::umaLinhaPorServidor(); }
    // The question of running without a filter: asked for a saved analysis without
    // filters and for a new query without filters, never for a saved analysis whose two
    // filters give conditions (though they are locked on the run page); the same in the
    // run without windows.
    void perguntaSemFiltro()
    {
        QFETCH(int, servidor);
        const Server s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        TEstacaoTeste e(s);
        if (QTest::currentTestFailed())
            return;
        auto &[resposta, dm, estacao, form] = e;
        for (const bool comFiltros : {true, false}) {
            const QString caminho = grave(m_pasta, comFiltros ? QStringLiteral("pedidos2") : QStringLiteral("pedidos0"),
                                          analisePedidos(comFiltros));
            resposta.messages.clear();
            ombrix::test::abreDaBiblioteca(form, resposta, caminho);
            if (QTest::currentTestFailed())
                return;
            QVERIFY(clique(componente<QToolButton>(form, "tbAvancar")));
            QVERIFY2(form.PaginaAtual() == TIdPagina::pgGrid, qPrintable(ombrix::test::ultimaMensagem(resposta)));
            QCOMPARE(perguntas(resposta, kPerguntaSemFiltro), comFiltros ? 0 : 1);
            const qsizetype linhasJanela = estacao.analise(form).Resultado.qr_SQLGrid->recordCount();
            resposta.messages.clear();
            const TAnaliseExecutada r = executeSemJanela(form, caminho);
            QVERIFY2(r.Ok, qPrintable(r.Erro));
            QCOMPARE(r.Dados->recordCount(), linhasJanela);
            QCOMPARE(perguntas(resposta, kPerguntaSemFiltro), comFiltros ? 0 : 1);
            QVERIFY(clique(componente<QToolButton>(form, "TbIniciar")));
            QCOMPARE(form.PaginaAtual(), TIdPagina::pgAbreFormato);
        }
        // A new query of the orders without a filter asks.
        resposta.messages.clear();
        ombrix::test::consultaAteGrade(form, estacao.analise(form), QStringLiteral("Pedidos de Venda (PEDIDOS)"), {"NUMPED", "VALTOT"});
        QCOMPARE(perguntas(resposta, kPerguntaSemFiltro), 1);
    }

    // Oracle's break level ("Apresentar % por quebra (Até):"): a saved level comes back
    // among the saved order's columns when the analysis is opened, is written again when
    // it is saved, and reaches the run without windows; "Novo" leaves the combo with
    // "Nenhum" alone. The statements are built only (no Oracle server).
    void quebraOracle()
    {
        const Server s = Server::PostgreSQL;
        OMBRIX_SERVER_OR_SKIP(s);
        TEstacaoTeste e(s);
        if (QTest::currentTestFailed())
            return;
        auto &[resposta, dm, estacao, form] = e;
        auto *biblioteca = dynamic_cast<TPaginaAbreFormato *>(form.Pagina(TIdPagina::pgAbreFormato));
        QVERIFY(biblioteca);
        TOrdemConsulta &ordem = *estacao.analise(form).Ordem;
        const TDialetoSQL *dialeto = form.Contexto().Dialeto;
        const auto volta = qScopeGuard([&form, dialeto] { form.Contexto().Dialeto = dialeto; });
        form.Contexto().Dialeto = &DialetoSQL(TCodigoDialeto::Oracle);

        // The break text of the ordered state, as the order list gives it.
        TDocumentoAnalise doc = analiseUF(0, QString());
        const QString semQuebra = grave(m_pasta, QStringLiteral("semquebra"), doc);
        form.Assistente.Situacao = 1;
        biblioteca->LeFormato(semQuebra, QStringLiteral("semquebra"));
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgExistente);
        const QList<TLinhaColuna> ordenadas = ordem.Lista(TListaColuna::Ordem, true);
        QCOMPARE(ordenadas.size(), 1);
        const QString uf = TextoQuebra(ordenadas.first());
        QCOMPARE(ordem.ItensQuebra, QStringList({QStringLiteral("Nenhum"), uf}));
        QCOMPARE(ordem.IndiceQuebra, 0);

        doc.Configuracao.ApresentarQuebraAte = uf;
        const QString comQuebra = grave(m_pasta, QStringLiteral("comquebra"), doc);
        QVERIFY(clique(componente<QToolButton>(form, "TbIniciar")));
        form.Assistente.Situacao = 1;
        biblioteca->LeFormato(comQuebra, QStringLiteral("comquebra"));
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgExistente);
        QCOMPARE(ordem.ItensQuebra, QStringList({QStringLiteral("Nenhum"), uf}));
        QCOMPARE(ordem.IndiceQuebra, 1);
        QCOMPARE(AnaliseAtual(form, estacao.analise(form)).Configuracao.ApresentarQuebraAte, std::optional<QString>(uf));
        auto *combo = componente<QComboBox>(form, "cb_ApresentarQuebra");
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->currentText(), uf);

        // The run without windows partitions the percentages by the state.
        TContextoSessao oracle = ContextoDoDialeto(TCodigoDialeto::Oracle);
        oracle.Prefixos = form.Contexto().Prefixos;
        const TAnaliseExecutada r = executeSemJanela(form, comQuebra, &oracle);
        QVERIFY2(r.Montada, qPrintable(r.Erro));
        const QString particao = QStringLiteral("OVER(PARTITION BY ") + oracle.Prefixos.Coluna + QStringLiteral("0)");
        QVERIFY2(r.SqlLiteral.contains(particao), qPrintable(r.SqlLiteral));
        QVERIFY(!r.SqlLiteral.contains(QStringLiteral("PARTITION BY )")));
        // Without the saved level: no percentages at all.
        const TAnaliseExecutada sem = executeSemJanela(form, semQuebra, &oracle);
        QVERIFY2(sem.Montada, qPrintable(sem.Erro));
        QVERIFY2(!sem.SqlLiteral.contains(QStringLiteral("PARTITION BY")), qPrintable(sem.SqlLiteral));

        // "Novo": the previous query's columns are no longer offered.
        QVERIFY(clique(componente<QToolButton>(form, "TbIniciar")));
        QVERIFY(clique(componente<QToolButton>(form, "tbNovo")));
        QCOMPARE(ordem.ItensQuebra, QStringList({QStringLiteral("Nenhum")}));
        QCOMPARE(ordem.IndiceQuebra, 0);
        QCOMPARE(combo->count(), 1);
        QCOMPARE(combo->itemText(0), QStringLiteral("Nenhum"));
    }

    // An analysis opened to edit shows its fields ticked on the field page, and the query
    // options of its order and synthesis pages.
    void edicaoMarcaCampos()
    {
        const Server s = Server::PostgreSQL;
        OMBRIX_SERVER_OR_SKIP(s);
        const QString caminho = grave(m_pasta, QStringLiteral("editar"), analiseUF(1, QStringLiteral("PED")));
        TEstacaoTeste e(s);
        if (QTest::currentTestFailed())
            return;
        auto &[resposta, dm, estacao, form] = e;
        auto *biblioteca = dynamic_cast<TPaginaAbreFormato *>(form.Pagina(TIdPagina::pgAbreFormato));
        QVERIFY(biblioteca);
        form.Assistente.Situacao = 1;
        biblioteca->LeFormato(caminho, QStringLiteral("editar"));
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgExistente);
        for (TIdPagina p : {TIdPagina::pgNova, TIdPagina::pgEscolheCampos})
            QVERIFY(form.MudaPagina(p));
        auto *campos = dynamic_cast<TPaginaEscolheCampos *>(form.Pagina(TIdPagina::pgEscolheCampos));
        QVERIFY(campos);
        QStringList marcados;
        for (const auto &ficha : campos->Fichas())
            for (const auto *caixa : ficha.Caixas)
                if (caixa->isChecked())
                    marcados << ficha.Codigo + QLatin1Char('.') + caixa->Item.NomCpo;
        QCOMPARE(marcados, (QStringList{"CLI.UF", "PED.VALTOT", "ITE.QTDITE"}));

        // The options read from the analysis, on their pages.
        for (TIdPagina p : {TIdPagina::pgFiltros, TIdPagina::pgOrder})
            QVERIFY(form.MudaPagina(p));
        auto *inicio = componente<QComboBox>(*form.Pagina(TIdPagina::pgOrder)->Widget(), "cb_InicioBusca");
        QCOMPARE(inicio->itemText(0), QStringLiteral("Automática"));
        QCOMPARE(inicio->count(), 4);
        QCOMPARE(inicio->currentData().toString(), QStringLiteral("PED"));
        QVERIFY(form.MudaPagina(TIdPagina::pgGroup));
        auto *proporcao = componente<QComboBox>(*form.Pagina(TIdPagina::pgGroup)->Widget(), "cb_MostraProporcao");
        QCOMPARE(proporcao->currentText(), QStringLiteral("Não Apresentar"));
    }

    // "Novo" starts with "Não Apresentar" and "Automática"; the user's choices on the
    // pages are what the run and the saved analysis read.
    void opcoesDasPaginas()
    {
        const Server s = Server::PostgreSQL;
        OMBRIX_SERVER_OR_SKIP(s);
        TEstacaoTeste e(s);
        if (QTest::currentTestFailed())
            return;
        auto &[resposta, dm, estacao, form] = e;
        TOrdemConsulta &ordem = *estacao.analise(form).Ordem;
        ordem.Opcoes.MostraProporcao = true;
        ordem.Opcoes.InicioBusca = QStringLiteral("CLI");
        clientesEPedidos(form, estacao.analise(form), {"UF"}, {"VALTOT"});
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!ordem.Opcoes.MostraProporcao);
        QVERIFY(ordem.Opcoes.InicioBusca.isEmpty());
        for (TIdPagina p : {TIdPagina::pgFiltros, TIdPagina::pgOrder}) {
            QVERIFY(clique(componente<QToolButton>(form, "tbAvancar")));
            QCOMPARE(form.PaginaAtual(), p);
        }
        auto *inicio = componente<QComboBox>(*form.Pagina(TIdPagina::pgOrder)->Widget(), "cb_InicioBusca");
        QCOMPARE(inicio->count(), 3);
        QCOMPARE(inicio->currentText(), QStringLiteral("Automática"));
        inicio->setCurrentIndex(2);
        emit inicio->activated(2);
        QCOMPARE(ordem.Opcoes.InicioBusca, QStringLiteral("PED"));
        inicio->setCurrentIndex(0);
        emit inicio->activated(0);
        QVERIFY(ordem.Opcoes.InicioBusca.isEmpty());
        QVERIFY(clique(componente<QToolButton>(form, "tbAvancar")));
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgGroup);
        auto *proporcao = componente<QComboBox>(*form.Pagina(TIdPagina::pgGroup)->Widget(), "cb_MostraProporcao");
        QCOMPARE(proporcao->currentText(), QStringLiteral("Não Apresentar"));
        proporcao->setCurrentIndex(0);
        emit proporcao->activated(0);
        QVERIFY(ordem.Opcoes.MostraProporcao);
    }

    // An ABC run groups by the ABC column; once that column is taken off the ABC page, the
    // next run is the user's own query again: not grouped, nothing left out.
    void abcRemovido()
    {
        const Server s = Server::PostgreSQL;
        OMBRIX_SERVER_OR_SKIP(s);
        TEstacaoTeste e(s);
        if (QTest::currentTestFailed())
            return;
        auto &[resposta, dm, estacao, form] = e;
        clientesEPedidos(form, estacao.analise(form), {"NOMCLI"}, {"NUMPED", "VALTOT"});
        if (QTest::currentTestFailed())
            return;
        for (int n = 0; n < 4; ++n)
            QVERIFY(clique(componente<QToolButton>(form, "tbAvancar")));
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgABC);
        QWidget &abc = *form.Pagina(TIdPagina::pgABC)->Widget();
        auto *listas = componente<TPainelListas>(abc, "ABCListas");
        TModeloListaColunas *origem = qobject_cast<TModeloListaColunas *>(listas->GridOrigem->model());
        QVERIFY(origem);
        int cliente = -1;
        for (int r = 0; r < origem->rowCount(); ++r)
            if (origem->index(r, 1).data().toString() == QStringLiteral("Nome do Cliente"))
                cliente = r;
        QVERIFY(cliente >= 0);
        listas->GridOrigem->selectRow(cliente);
        QVERIFY(clique(listas->IncluiUm));
        QCOMPARE(listas->GridDestino->model()->rowCount(), 1);
        // The ten best customers, the others in one row "Outros".
        auto *ranking = componente<QComboBox>(abc, "cb_Ranking");
        ranking->setCurrentIndex(1);
        emit ranking->activated(1);
        componente<QSpinBox>(abc, "ed_Ranking")->setValue(10);
        DefineLogAtivo(true);
        const qint64 desde = tamanhoDoLog();
        resposta.messageAnswers << QMessageBox::Yes;
        QVERIFY(clique(componente<QToolButton>(form, "tbAvancar")));
        QVERIFY2(form.PaginaAtual() == TIdPagina::pgGrid, qPrintable(ombrix::test::ultimaMensagem(resposta)));
        TOrdemConsulta &ordem = *estacao.analise(form).Ordem;
        QCOMPARE(ordem.TamanhoLista(TListaColuna::Sintese), 1);
        QCOMPARE(estacao.analise(form).Resultado.qr_SQLGrid->recordCount(), 10);
        // The run's steps in the diagnostic log, in their order.
        const QStringList log = linhasDoLog(desde);
        int depois = -1;
        for (const char *passo : {"FimGroups - Abrindo query ABC", "1) tb_temp.FieldByName(", "4) tb_temp.FieldByName(",
                                  "5) tb_temp.FieldByName(", "7) tb_temp.FieldByName(", "8) tb_temp.FieldByName(",
                                  "9) tb_temp.FieldByName(", "10) tb_temp.FieldByName(QV_PART_REL)",
                                  "FimGroups - Abrindo query principal"}) {
            const auto i = std::find_if(log.cbegin() + std::max(0, depois), log.cend(),
                                        [&](const QString &l) { return l.startsWith(QString::fromUtf8(passo)); });
            QVERIFY2(i != log.cend(), passo);
            depois = int(i - log.cbegin());
        }

        QVERIFY(clique(componente<QToolButton>(form, "tbVoltar")));
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgABC);
        QVERIFY(clique(listas->ExcluiTodos));
        QCOMPARE(ordem.TamanhoLista(TListaColuna::ABC), 0);
        QCOMPARE(ordem.TamanhoLista(TListaColuna::Sintese), 0);
        resposta.messages.clear();
        resposta.messageAnswers << QMessageBox::Yes;
        QVERIFY(clique(componente<QToolButton>(form, "tbAvancar")));
        QVERIFY2(form.PaginaAtual() == TIdPagina::pgGrid, qPrintable(ombrix::test::ultimaMensagem(resposta)));
        QVERIFY2(!UltimaSQL::Texto().contains(QStringLiteral("group by"), Qt::CaseInsensitive), qPrintable(UltimaSQL::Texto()));
        // every order (and every customer without one), not 32 groups
        QVERIFY(estacao.analise(form).Resultado.qr_SQLGrid->recordCount() >= 150);
        QCOMPARE(perguntas(resposta, QStringLiteral("Há campos")), 0);
        QCOMPARE(perguntas(resposta, QStringLiteral("O campo ")), 0);
    }
};

QTEST_MAIN(TstEscolhasAssistente)
#include "tst_escolhasassistente.moc"
