/*
 * Implements the run page of a saved format and the moving of the synthesis, order and ABC panels
 * between their own pages and its tabs. The constructor makes four tabs; the first holds a scroll
 * area whose content MostreFiltros rebuilds from the sources on each entry. movaPaineis finds
 * every page under the window root and picks the run page among them. It then moves each lent
 * panel either into the tab that AbaDoPainel gives for its page id or back into its holder.
 * MovePaineisParaExecucao and DevolvaPaineis wrap that and set or clear the state's
 * CaptionOrdemPai mark. Avanca runs its checks in order and hands off to the final execution only
 * when all of them pass.
 */
#include "query/qvfpaginaexecuta.h"

#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "platform/erro.h"
#include "query/qvfbusca.h"
#include "query/qvffiltros.h"
#include "query/qvfpaginafiltros.h"
#include "query/qvufiltros.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Each tab is a plain widget with a zero-margin vertical layout, so whatever is added later fills
// it.
QWidget *novaAba(QTabWidget *Abas, const QString &Nome, const QString &Texto)
{
    auto *w = new QWidget(Abas);
    w->setObjectName(Nome);
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    Abas->addTab(w, Texto);
    return w;
}

// Puts Painel into the layout of Destino (leaving the layout it was in) at the left.
void movaPainel(QWidget *Painel, QWidget *Destino)
{
    // Nothing happens for a missing panel or target, such as a page with no run tab, or when the
    // panel already sits in Destino.
    if (!Painel || !Destino || Painel->parentWidget() == Destino)
        return;
    // The panel leaves the old parent's layout first so that layout stops managing it.
    if (QWidget *pai = Painel->parentWidget(); pai && pai->layout())
        pai->layout()->removeWidget(Painel);
    // x goes to 0 to place the panel at the left; y is kept.
    Painel->move(0, Painel->y());
    // A target without a layout gets a vertical one, installed by passing the target as its
    // parent.
    if (!Destino->layout())
        new QVBoxLayout(Destino);
    // addWidget reparents the panel to Destino, and a reparented widget is hidden, hence the show.
    Destino->layout()->addWidget(Painel);
    Painel->show();
}

// The panels of the pages under Raiz that lend one go into the run page's tabs, or back
// home.
void movaPaineis(QWidget &Raiz, bool ParaExecucao)
{
    // findChildren searches recursively, so pages at any depth are found. If there are several run
    // pages, the last one found is used.
    const QList<TPaginaWidget *> paginas = Raiz.findChildren<TPaginaWidget *>();
    TPaginaExecutaFormato *executa = nullptr;
    for (TPaginaWidget *p : paginas)
        if (auto *e = qobject_cast<TPaginaExecutaFormato *>(p))
            executa = e;
    // Cross-cast to the TPainelEmprestado base. With no run page the target is null, and
    // movaPainel leaves the panel where it is.
    for (TPaginaWidget *p : paginas)
        if (auto *c = dynamic_cast<TPainelEmprestado *>(p))
            movaPainel(c->PainelEmprestado(),
                       ParaExecucao ? (executa ? executa->AbaDoPainel(p->Id()) : nullptr) : c->CasaPainel());
}
// The focus goes from the focused control of the page to the next one that takes it.
void focaProximoEm(QWidget *Pagina)
{
    // Acts only when the focus is inside Pagina. The walk round the focus chain ends on returning
    // to the start, so the focus stays put when no other control takes it.
    QWidget *atual = QApplication::focusWidget();
    if (!atual || !Pagina->isAncestorOf(atual))
        return;
    for (QWidget *w = atual->nextInFocusChain(); w && w != atual; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
}
} // namespace

void MovePaineisParaExecucao(QWidget &Raiz, TEstadoAssistente *Estado)
{
    movaPaineis(Raiz, true);
    // The panels move either way; the "VAZIO" mark is set only when a state is given.
    if (Estado)
        Estado->CaptionOrdemPai = QStringLiteral("VAZIO");
}

void DevolvaPaineis(QWidget &Raiz, TEstadoAssistente *Estado)
{
    movaPaineis(Raiz, false);
    if (Estado)
        Estado->CaptionOrdemPai.clear();
}

QWidget *TPaginaExecutaFormato::AbaDoPainel(TIdPagina Pagina) const
{
    // Only these three page ids have tabs. Any other page gets null, and its panel is not moved.
    switch (Pagina) {
    case TIdPagina::pgGroup:
        return TabSintese;
    case TIdPagina::pgOrder:
        return TabOrdem;
    case TIdPagina::pgABC:
        return TabABC;
    default:
        return nullptr;
    }
}

std::optional<TIdPagina> ExecucaoIndisponivel(const TAmbienteConsulta &Ambiente)
{
    // With no message callback nothing is shown. The result is always nullopt, so the step stays.
    if (Ambiente.Mensagem)
        Ambiente.Mensagem(QStringLiteral("A execução da consulta ainda não está disponível nesta versão."),
                          TTipoMensagem::Informacao);
    return std::nullopt;
}

TPaginaExecutaFormato::TPaginaExecutaFormato(const TAmbienteConsulta &Ambiente, TOrdemConsulta &Ordem,
                                             TExecucaoFinal *Execucao)
    : TPaginaWidget(TIdPagina::pgExecutaFormato), m_ambiente(Ambiente), m_ordem(Ordem), m_execucao(Execucao)
{
    auto *v = new QVBoxLayout(this);
    PageFormato = new QTabWidget(this);
    PageFormato->setObjectName(QStringLiteral("PageFormato"));
    v->addWidget(PageFormato, 1);
    TabFiltros = novaAba(PageFormato, QStringLiteral("TabFiltros"), QStringLiteral("&Filtrar"));
    TabSintese = novaAba(PageFormato, QStringLiteral("TabSintese"), QStringLiteral("&Totalizar"));
    TabOrdem = novaAba(PageFormato, QStringLiteral("TabOrdem"), QStringLiteral("&Ordenar"));
    TabABC = novaAba(PageFormato, QStringLiteral("TabABC"), QStringLiteral("&Curva ABC"));

    // The scroll area sizes its content to its own width. Its content is replaced on each
    // MostreFiltros.
    ScrollFiltros = new QScrollArea(TabFiltros);
    ScrollFiltros->setObjectName(QStringLiteral("ScrollFiltros"));
    ScrollFiltros->setWidgetResizable(true);
    ScrollFiltros->setFrameShape(QFrame::NoFrame);
    TabFiltros->layout()->addWidget(ScrollFiltros);
    MostreFiltros();
}

TPaginaExecutaFormato::~TPaginaExecutaFormato() = default;

void TPaginaExecutaFormato::MostreFiltros()
{
    // Fichas is emptied, then the old content taken back from the scroll area is deleted along
    // with every block in it.
    Fichas.clear();
    delete ScrollFiltros->takeWidget();
    auto *conteudo = new QWidget;
    auto *l = new QVBoxLayout(conteudo);
    TModeloConsulta &m = m_ambiente.Assistente->Modelo;
    const TDicionario &d = m_ambiente.Assistente->Dicionario;
    // The rows of every source pile up in the order of the sources, each group captioned
    // with its table's name (the function parameters keep their own caption).
    for (int i = 0; i < m.QuantidadeFontes(); ++i) {
        const TFonteConsulta &f = m.Fontes().at(i);
        // A table saved with its unique search on shows it, to choose its records again.
        if (!f.CriaFichas || (f.Filtros.isEmpty() && !f.BuscaUnica.Checked))
            continue;
        // Each block gets the source's model index i, so skipped sources leave the other blocks in
        // model order.
        auto *ficha = new TFichaFiltros(*m_ambiente.Assistente, i, m_ambiente.Mensagem, conteudo);
        // Lookups share the page's m_busca form, which is made on the first one.
        ficha->BuscaRegistros = [this](TFonteConsulta &Fonte) {
            return BusqueRegistrosUnicos(m_ambiente, m_busca, Fonte, window());
        };
        const TTabelaDicionario *t = d.Tabela(f.Codigo);
        const QString tabela = t ? t->NOMTAB : f.Codigo;
        for (QGroupBox *g : ficha->Grupos)
            if (g->title() != u"Funcões")
                g->setTitle(tabela + QStringLiteral(": ") + g->title());
        // With scroll bars off and the minimum height set to the inner content's height, each
        // block shows whole and only the outer area scrolls.
        ficha->Box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        ficha->Box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        ficha->setMinimumHeight(ficha->Box->widget()->height());
        l->addWidget(ficha);
        Fichas << ficha;
    }
    LabelSeparador = new QLabel(QStringLiteral("Não há filtros"), conteudo);
    LabelSeparador->setObjectName(QStringLiteral("LabelSeparador"));
    // The label shows only when no source gave a block.
    LabelSeparador->setVisible(Fichas.isEmpty());
    l->addWidget(LabelSeparador);
    l->addStretch(1);
    ScrollFiltros->setWidget(conteudo);
}

void TPaginaExecutaFormato::Entra(TIdPagina) { MostreFiltros(); }

std::optional<TIdPagina> TPaginaExecutaFormato::Avanca()
{
    try {
        // An edit in progress is committed by leaving it.
        if (EhCliente())
            focaProximoEm(this);
        // The checks run in this order: ABC, then the run rows against the model and the order
        // context, then empty unique searches. The first failure keeps the page.
        if (!m_ordem.VerifiqueABC())
            return std::nullopt;
        if (!VerifiqueLinhasExecucao(m_ambiente.Assistente->Modelo, m_ordem.Contexto))
            return std::nullopt;
        // A unique search on without records would give every record of its table.
        const TModeloConsulta &modelo = m_ambiente.Assistente->Modelo;
        // A negative index means no source has its unique search on without records.
        if (const int f = FonteComBuscaUnicaVazia(modelo); f >= 0) {
            if (m_ambiente.Mensagem)
                m_ambiente.Mensagem(TextoBuscaUnicaVazia(modelo.Fontes().at(f), m_ambiente.Assistente->Dicionario),
                                    TTipoMensagem::Erro);
            return std::nullopt;
        }
        // ConsultaFinal's answer becomes the step's. Without an executor, ExecucaoIndisponivel
        // says so and the step stays.
        return m_execucao ? m_execucao->ConsultaFinal() : ExecucaoIndisponivel(m_ambiente);
    } catch (const ombrix::Erro &e) {
        // Errors are written to the log with the step's prefix and fall through to nullopt.
        GravaLog(QStringLiteral("Avançar - Executa Formato - ") + e.mensagem(), true, true);
    } catch (const std::exception &e) {
        GravaLog(QStringLiteral("Avançar - Executa Formato - ") + QString::fromUtf8(e.what()), true, true);
    }
    return std::nullopt;
}
