/*
 * Builds the field page and keeps it in step with the query's sources. There is one tab for each
 * source that makes sheets. Each tab is a scroll area over a fixed-width panel, with groups and
 * check boxes placed at positions taken from the dictionary layout. sincronize runs at
 * construction, on every FontesMudaram from the assistant and on entering the page. It drops
 * sheets from the end back to the first code that differs, builds sheets for sources that have
 * none, and then copies each field's Checked and Enabled into its box. Ticking a box writes back
 * into the source field with the same code and index, so the model holds the state and the boxes
 * only show it.
 */
#include "query/qvfpaginacampos.h"

#include "core/qvcfnger.h"
#include "core/qvcmenuselecao.h"
#include "query/qvucampos.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Height of each field check box; its width comes from TFichaCampos::LarguraCaixa.
constexpr int alturaCaixa = 17;
constexpr int alturaEspaco = 30;  // the spacer panel under the last group
} // namespace

TPaginaEscolheCampos::TPaginaEscolheCampos(const TAmbienteConsulta &Ambiente)
    : TPaginaWidget(TIdPagina::pgEscolheCampos), m_ambiente(Ambiente)
{
    auto *v = new QVBoxLayout(this);
    auto *l = new QLabel(QStringLiteral("Marque as colunas que você deseja visualizar em cada uma das tabelas escolhidas."), this);
    l->setObjectName(QStringLiteral("LabelCampos"));
    l->setTextFormat(Qt::PlainText);
    v->addWidget(l);
    PageCampos = new QTabWidget(this);
    PageCampos->setObjectName(QStringLiteral("PageCampos"));
    v->addWidget(PageCampos, 1);
    // Sources changed anywhere in the assistant rebuild the sheets at once, not only when the page
    // is entered.
    connect(m_ambiente.Assistente, &TAssistenteConsulta::FontesMudaram, this, [this] { sincronize(); });
    sincronize();
}

// Sheets of sources gone are removed from the last; then the new sources get theirs.
void TPaginaEscolheCampos::sincronize()
{
    const QList<TFonteConsulta> &fontes = m_ambiente.Assistente->Modelo.Fontes();
    QStringList codigos;
    for (const TFonteConsulta &f : fontes)
        if (f.CriaFichas)
            codigos << f.Codigo;
    // iguais counts the leading sheets whose codes match, in order, the codes of the sources that
    // make sheets. For example, sheets A, B, C against sources A, C give 1, so B and C are removed
    // and C is built again below.
    int iguais = 0;
    while (iguais < m_fichas.size() && iguais < codigos.size() && m_fichas[iguais].Codigo == codigos[iguais])
        ++iguais;
    while (m_fichas.size() > iguais) {
        TFicha f = m_fichas.takeLast();
        // The tab is taken out and the sheet freed; its scroll box and the boxes under it go with
        // it.
        PageCampos->removeTab(PageCampos->indexOf(f.Sheet));
        delete f.Sheet;
    }
    // Sheets are appended in source order after the kept prefix. crieFicha takes the index into
    // the full source list, not into codigos.
    for (int i = 0; i < fontes.size(); ++i)
        if (fontes[i].CriaFichas && !std::any_of(m_fichas.begin(), m_fichas.end(),
                                                 [&](const TFicha &f) { return f.Codigo == fontes[i].Codigo; }))
            crieFicha(i);
    // The boxes show the fields as the query holds them now (an analysis opened to edit
    // ticks its fields once its sources are in).
    for (const TFicha &ficha : std::as_const(m_fichas))
        for (const TFonteConsulta &f : fontes) {
            if (f.Codigo != ficha.Codigo)
                continue;
            // Both sizes bound the loop because crieFicha makes only as many boxes as there are
            // both fields and positions.
            for (int j = 0; j < ficha.Caixas.size() && j < f.Campos.size(); ++j) {
                // The blocker stops setChecked from firing toggled, which would write the same
                // value back into the model.
                const QSignalBlocker b(ficha.Caixas[j]);
                ficha.Caixas[j]->setChecked(f.Campos[j].Checked);
                ficha.Caixas[j]->setEnabled(f.Campos[j].Enabled);
            }
        }
}

void TPaginaEscolheCampos::Entra(TIdPagina)
{
    sincronize();
}

// Builds the sheet of the source at Indice in the model's source list and appends it to m_fichas
// and the tabs. Each widget name draws a number from ProximoNumeroComponente.
void TPaginaEscolheCampos::crieFicha(int Indice)
{
    TAssistenteConsulta &a = *m_ambiente.Assistente;
    const TFonteConsulta &fonte = a.Modelo.Fontes()[Indice];
    const TTabelaDicionario *tabela = a.Dicionario.Tabela(fonte.Codigo);
    const auto nome = [&a](const char *Prefixo) {
        return QString::fromLatin1(Prefixo) + QString::number(a.Modelo.ProximoNumeroComponente());
    };

    TFicha ficha;
    ficha.Codigo = fonte.Codigo;
    ficha.Sheet = new QWidget;
    ficha.Sheet->setObjectName(nome("CamSHEET"));
    auto *lay = new QVBoxLayout(ficha.Sheet);
    lay->setContentsMargins(0, 0, 0, 0);
    ficha.Box = new QScrollArea(ficha.Sheet);
    ficha.Box->setObjectName(nome("CamBOX"));
    lay->addWidget(ficha.Box);
    auto *painel = new QWidget;
    painel->setObjectName(ficha.Box->objectName() + QStringLiteral("Painel"));

    // The places come from the dictionary; the fields themselves from the source.
    const TFichaCampos disposicao = MonteFichaCampos(a.Dicionario, fonte.Codigo);
    // fundo is the lowest bottom edge, in panel coordinates, among the visible groups and the
    // boxes placed directly on the panel. For example, a group at Top 100 with Altura 60 and a
    // loose box at Top 170 give max(160, 187) = 187.
    int fundo = 0;
    auto *espaco = new QFrame(painel);
    espaco->setObjectName(nome("PANELGROUPCPO"));
    QList<QGroupBox *> grupos;
    for (const TGrupoCampos &g : disposicao.Grupos) {
        // Hidden groups are parented to the spacer frame instead of the panel, and they do not
        // count toward fundo.
        auto *gb = new QGroupBox(g.Caption, g.Visivel ? painel : espaco);
        gb->setObjectName(nome("GROUPCPO"));
        gb->setGeometry(g.Left, g.Top, g.Largura, g.Altura);
        gb->setVisible(g.Visivel);
        if (g.Visivel)
            fundo = std::max(fundo, g.Top + g.Altura);
        grupos << gb;
    }
    // Extra fields get no box, so Caixas can be shorter than Campos.
    const int n = int(std::min(fonte.Campos.size(), disposicao.Posicoes.size()));
    for (int j = 0; j < n; ++j) {
        const TPosicaoCampo &p = disposicao.Posicoes[j];
        // A negative group index puts the box directly on the panel; otherwise its position is
        // relative to its group.
        QWidget *pai = p.Grupo >= 0 ? static_cast<QWidget *>(grupos[p.Grupo]) : painel;
        auto *k = new TMaisCheckBox(pai);
        k->setObjectName(nome("QVCHECK"));
        k->DefineItem(fonte.Campos[j]);
        k->setGeometry(p.Left, p.Top, TFichaCampos::LarguraCaixa, alturaCaixa);
        if (p.Grupo < 0)
            fundo = std::max(fundo, p.Top + alturaCaixa);
        const QString codigo = fonte.Codigo;
        // The slot captures the source code and field index rather than a pointer and looks the
        // field up on each toggle. The index check skips a field that no longer exists.
        connect(k, &QCheckBox::toggled, this, [this, codigo, j](bool Marcado) {
            for (TFonteConsulta &f : m_ambiente.Assistente->Modelo.Fontes())
                if (f.Codigo == codigo && j < f.Campos.size())
                    f.Campos[j].Checked = Marcado;
        });
        ficha.Caixas << k;
    }
    // The panel is 760 pixels wide, 740 plus 10 on each side. Its height is fundo plus the
    // 30-pixel spacer.
    const int largura = 10 + 740 + 10;
    espaco->setGeometry(0, fundo, largura, alturaEspaco);
    painel->resize(largura, fundo + alturaEspaco);
    ficha.Box->setWidget(painel);

    // The selection menu on the sheet and on each of its groups.
    if (m_ambiente.Estado == nullptr || m_ambiente.Estado->Situacao != 2) {
        for (QGroupBox *gb : grupos)
            if (gb->isVisibleTo(painel) && !gb->children().isEmpty())
                AtribuiMenuSelecao(gb);
        AtribuiMenuSelecao(painel);
    }

    // An ampersand in the table name is doubled so the tab does not read it as a mnemonic. Without
    // a dictionary entry the caption is the source code.
    PageCampos->addTab(ficha.Sheet, tabela ? QString(tabela->NOMTAB).replace(QLatin1Char('&'), QStringLiteral("&&"))
                                           : fonte.Codigo);
    m_fichas << ficha;
}

std::optional<TIdPagina> TPaginaEscolheCampos::Avanca()
{
    // FimEscolhaCampos decides the step; on false the page stays.
    if (!m_ambiente.Assistente->FimEscolhaCampos())
        return std::nullopt;
    return TIdPagina::pgFiltros;
}
