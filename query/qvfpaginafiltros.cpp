/*
 * Implements the filter page and the unique-search lookup it shares with the run page.
 * AtualizeFichas runs at construction and on each FontesMudaram. It trims sheets from the end
 * while they no longer match their position's source, then appends sheets for the sources past the
 * last one. Avanca checks filter values before the query's FimEscolhaFiltros, and Entra sends lent
 * panels home. BusqueRegistrosUnicos sets up a kept search form from the dictionary, context and
 * session, runs it, and on acceptance writes the chosen records into the source's BuscaUnica.
 */
#include "query/qvfpaginafiltros.h"

#include "core/qvcmenuselecao.h"

#include <QGroupBox>

#include "core/qvudadossessao.h"
#include "core/qvufnger_geral.h"
#include "query/qvfbusca.h"
#include "query/qvffiltros.h"
#include "query/qvufiltros.h"
#include "query/qvfpaginaexecuta.h"

#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

TPaginaFiltros::TPaginaFiltros(const TAmbienteConsulta &Ambiente)
    : TPaginaWidget(TIdPagina::pgFiltros), m_ambiente(Ambiente)
{
    auto *v = new QVBoxLayout(this);
    PageFiltros = new QTabWidget(this);
    PageFiltros->setObjectName(QStringLiteral("PageFiltros"));
    v->addWidget(PageFiltros, 1);
    connect(m_ambiente.Assistente, &TAssistenteConsulta::FontesMudaram, this, &TPaginaFiltros::AtualizeFichas);
    AtualizeFichas();
}

TPaginaFiltros::~TPaginaFiltros() = default;

void TPaginaFiltros::AtualizeFichas()
{
    const TModeloConsulta &m = m_ambiente.Assistente->Modelo;
    // A sheet stands for the source of its position while that source keeps its code and
    // its rows (the list of tables may change before the rows of a new source are built).
    const auto mesma = [&](int i) {
        // A sheet matches while its index is in range, its "Codigo" property equals that source's
        // code, and its row count equals that source's filter count.
        return i < m.QuantidadeFontes() && Fichas.at(i)->property("Codigo").toString() == m.Fontes().at(i).Codigo
               && Fichas.at(i)->Linhas.size() == m.Fontes().at(i).Filtros.size();
    };
    // The check runs from the last sheet back, and removal stops at the first sheet that still
    // matches.
    while (!Fichas.isEmpty() && !mesma(int(Fichas.size()) - 1))
        delete Fichas.takeLast();
    // Building resumes at the source index equal to the sheet count; sources that make no sheets
    // are skipped.
    for (int i = int(Fichas.size()); i < m.QuantidadeFontes(); ++i) {
        const TFonteConsulta &f = m.Fontes().at(i);
        if (!f.CriaFichas)
            continue;
        auto *ficha = new TFichaFiltros(*m_ambiente.Assistente, i, m_ambiente.Mensagem);
        // The code is kept as a property so mesma and Avanca can tie a sheet to its source.
        ficha->setProperty("Codigo", f.Codigo);
        ficha->BuscaRegistros = [this](TFonteConsulta &Fonte) { return BusqueRegistros(Fonte); };
        const TTabelaDicionario *t = m_ambiente.Assistente->Dicionario.Tabela(f.Codigo);
        // The sheet itself is the tab, captioned with the dictionary table name or, without one,
        // the code.
        PageFiltros->addTab(ficha, t ? t->NOMTAB : f.Codigo);
        // The check-box selection menu on the filter groups, as on the field groups.
        for (QGroupBox *gb : std::as_const(ficha->Grupos))
            if (!gb->children().isEmpty())
                AtribuiMenuSelecao(gb);
        Fichas << ficha;
    }
}

void TPaginaFiltros::Entra(TIdPagina)
{
    // The panels under the top-level window go back to their holders, and the run mark is cleared.
    if (QWidget *raiz = window())
        DevolvaPaineis(*raiz, m_ambiente.Estado);
}

std::optional<TIdPagina> TPaginaFiltros::Avanca()
{
    // A value the column cannot hold: its row is shown and the page stays.
    int fonte = -1;
    // ErroValoresFiltro returns the error text and, through fonte, the failing source's index. The
    // sheet with that source's code is made current.
    if (const QString erro = ErroValoresFiltro(m_ambiente.Assistente->Modelo, &fonte); !erro.isEmpty()) {
        for (int i = 0; i < Fichas.size(); ++i)
            if (Fichas.at(i)->property("Codigo").toString() == m_ambiente.Assistente->Modelo.Fontes().at(fonte).Codigo)
                PageFiltros->setCurrentWidget(Fichas.at(i));
        if (m_ambiente.Mensagem)
            m_ambiente.Mensagem(erro, TTipoMensagem::Erro);
        return std::nullopt;
    }
    // FimEscolhaFiltros is optional; when it is unset the step goes on.
    if (m_ambiente.Assistente->FimEscolhaFiltros && !m_ambiente.Assistente->FimEscolhaFiltros())
        return std::nullopt;
    return TIdPagina::pgOrder;
}

bool TPaginaFiltros::BusqueRegistros(TFonteConsulta &Fonte)
{
    return BusqueRegistrosUnicos(m_ambiente, m_busca, Fonte, window());
}

bool BusqueRegistrosUnicos(const TAmbienteConsulta &Ambiente, std::unique_ptr<TfrmBusca> &Busca, TFonteConsulta &Fonte,
                           QWidget *Pai)
{
    const TDicionario &dic = Ambiente.Assistente->Dicionario;
    // The form is made once and kept through the caller's pointer, so later lookups reuse it with
    // its choices.
    if (!Busca)
        Busca = std::make_unique<TfrmBusca>();
    TfrmBusca &b = *Busca;
    const TTabelaDicionario *t = dic.Tabela(Fonte.Codigo);
    b.setWindowTitle(QStringLiteral("OMBRIX BI: Busca de ") + (t ? t->NOMTAB : Fonte.Codigo));
    b.TabelaBusca = Fonte.Codigo;
    b.Dicionario = &dic;
    // The assistant's own context takes precedence over the session's; the prefixes follow
    // whichever is used.
    if (Ambiente.Assistente->Contexto)
        b.Contexto = *Ambiente.Assistente->Contexto;
    else if (Ambiente.Sessao)
        b.Contexto = Ambiente.Sessao->contexto();
    b.Prefixos = b.Contexto.Prefixos;
    if (Ambiente.Sessao)
        b.Conexao = Ambiente.Sessao->SQLConnection();
    // Maps a table code to its dictionary ID_UNI, or to none for an unknown table, for
    // ObtemIdUnico.
    const TBuscaIdUnico busca = [&dic](const QString &c) -> std::optional<QString> {
        if (const TTabelaDicionario *x = dic.Tabela(c))
            return x->ID_UNI;
        return std::nullopt;
    };
    b.Chaves.clear();
    try {
        // Each comma-separated key is trimmed, prefixed with the source code when it has no dot,
        // and upper-cased; empty pieces are dropped. For example, "id, x.cod" for source "T" gives
        // "T.ID" and "X.COD". An ombrix::Erro keeps the keys gathered so far.
        for (const QString &c : ObtemIdUnico(busca, Fonte.Codigo).split(QLatin1Char(',')))
            if (!c.trimmed().isEmpty())
                b.Chaves << (c.trimmed().contains(QLatin1Char('.')) ? c.trimmed() : Fonte.Codigo + QLatin1Char('.') + c.trimmed()).toUpper();
    } catch (const ombrix::Erro &) {
    }
    const bool ok = b.ExecuteBuscaTabela(Pai) == QDialog::Accepted;
    // Only an accepted dialog fills BuscaUnica; a cancel leaves it as it was.
    if (ok) {
        Fonte.BuscaUnica.Fragmento = b.CondicaoBusca;
        Fonte.BuscaUnica.Condicao = b.CondicaoLigada;
        Fonte.BuscaUnica.Descricao = b.DescricaoBusca;
        Fonte.BuscaUnica.Quantidade = b.QuantidadeSelecionada();
    }
    // LiberaListas runs whether the dialog was accepted or cancelled.
    b.LiberaListas();
    return ok;
}
