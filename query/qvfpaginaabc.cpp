/*
 * Shows the ABC analysis page of the query wizard. Its widgets write the ABC options of the
 * TOrdemConsulta directly as the user changes them. atualiza writes those options back into the
 * widgets with signals blocked, at build time, on entering the page and whenever the order's lists
 * change. The band percentages are kept as text with one decimal and a decimal comma, and
 * textoFaixa and valorFaixa convert between that text and numbers.
 */
#include "query/qvfpaginaabc.h"

#include "query/qvfpaginaexecuta.h"
#include "query/qvfpaginaordem.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// The band text as the logic keeps it: one decimal, decimal comma.
QString textoFaixa(double Valor) { return QString::number(Valor, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')); }
double valorFaixa(const QString &Texto) { return QString(Texto).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(); }
} // namespace

TPaginaABC::TPaginaABC(const TAmbienteConsulta &Ambiente, TOrdemConsulta &Ordem, TExecucaoFinal *Execucao)
    : TPaginaWidget(TIdPagina::pgABC), m_ambiente(Ambiente), m_ordem(Ordem), m_execucao(Execucao)
{
    PanelABCPai = PainelEmPai(this, QStringLiteral("PanelABCPai"), QStringLiteral("PanelABC"), &PanelABC);
    auto *l = new QVBoxLayout(PanelABC);
    Listas = new TPainelListas(Ordem, TListaColuna::ABC, QStringLiteral("ABC"), false, PanelABC);
    l->addWidget(Listas, 1);
    cb_AnalisarABC = ComboComRotulo(PanelABC, l, QStringLiteral("cb_AnalisarABC"), QStringLiteral("Analisar por:"));
    // activated fires only on a user's choice, not on setCurrentIndex in atualiza, so the model's
    // index is written only by the user.
    connect(cb_AnalisarABC, &QComboBox::activated, this, [this](int i) { m_ordem.IndiceAnalisarABC = i; });

    auto *opcoes = new QHBoxLayout;
    gp_Faixa = new QGroupBox(QStringLiteral("Faixas"), PanelABC);
    gp_Faixa->setObjectName(QStringLiteral("gp_Faixa"));
    auto *lf = new QFormLayout(gp_Faixa);
    // Each band is a 0–100 spin box with one decimal, shown in the pt-BR locale so it uses a
    // decimal comma. Each change writes the text form into the option field named by the member
    // pointer; for example, 12.5 is stored as "12,5".
    auto faixa = [this, lf](const QString &Nome, const QString &Rotulo, QString TOpcoesABC::*Campo) {
        auto *e = new QDoubleSpinBox(gp_Faixa);
        e->setObjectName(Nome);
        e->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
        e->setDecimals(1);
        e->setRange(0, 100);
        e->setSingleStep(1);
        e->setSuffix(QStringLiteral(" %"));
        lf->addRow(Rotulo, e);
        connect(e, &QDoubleSpinBox::valueChanged, this,
                [this, Campo](double v) { m_ordem.Opcoes.*Campo = textoFaixa(v); });
        return e;
    };
    ed_ABC_A = faixa(QStringLiteral("ed_ABC_A"), QStringLiteral("Os Primeiros"), &TOpcoesABC::FaixaA);
    ed_ABC_B = faixa(QStringLiteral("ed_ABC_B"), QStringLiteral("Os Seguintes"), &TOpcoesABC::FaixaB);
    ed_ABC_C = faixa(QStringLiteral("ed_ABC_C"), QStringLiteral("Os Últimos"), &TOpcoesABC::FaixaC);
    opcoes->addWidget(gp_Faixa);

    // Each check box writes its state straight into the bool option named by the member pointer.
    auto marca = [this](QWidget *Pai, const QString &Nome, const QString &Texto, bool TOpcoesABC::*Campo) {
        auto *c = new QCheckBox(Texto, Pai);
        c->setObjectName(Nome);
        connect(c, &QCheckBox::toggled, this, [this, Campo](bool v) { m_ordem.Opcoes.*Campo = v; });
        return c;
    };
    gp_Apresentar = new QGroupBox(QStringLiteral("Apresentar"), PanelABC);
    gp_Apresentar->setObjectName(QStringLiteral("gp_Apresentar"));
    auto *la = new QVBoxLayout(gp_Apresentar);
    ck_FiltroA = marca(gp_Apresentar, QStringLiteral("ck_FiltroA"), QStringLiteral("A"), &TOpcoesABC::FiltroA);
    ck_FiltroB = marca(gp_Apresentar, QStringLiteral("ck_FiltroB"), QStringLiteral("B"), &TOpcoesABC::FiltroB);
    ck_FiltroC = marca(gp_Apresentar, QStringLiteral("ck_FiltroC"), QStringLiteral("C"), &TOpcoesABC::FiltroC);
    for (QCheckBox *c : {ck_FiltroA, ck_FiltroB, ck_FiltroC})
        la->addWidget(c);
    opcoes->addWidget(gp_Apresentar);

    pn_Ranking = new QGroupBox(QStringLiteral("\"Ranking\""), PanelABC);
    pn_Ranking->setObjectName(QStringLiteral("pn_Ranking"));
    auto *lr = new QVBoxLayout(pn_Ranking);
    cb_Ranking = new QComboBox(pn_Ranking);
    cb_Ranking->setObjectName(QStringLiteral("cb_Ranking"));
    cb_Ranking->addItems({QStringLiteral("Todos"), QStringLiteral("Top"), QStringLiteral("Botton")});
    ed_Ranking = new QSpinBox(pn_Ranking);
    ed_Ranking->setObjectName(QStringLiteral("ed_Ranking"));
    ed_Ranking->setRange(1, 999999);
    lr->addWidget(cb_Ranking);
    lr->addWidget(ed_Ranking);
    connect(cb_Ranking, &QComboBox::activated, this, [this](int i) {
        m_ordem.RankingEscolhido(i);
        ed_Ranking->setEnabled(m_ordem.Opcoes.RankingHabilitado);
    });
    connect(ed_Ranking, &QSpinBox::valueChanged, this, [this](int v) { m_ordem.Opcoes.QtdRanking = v; });
    opcoes->addWidget(pn_Ranking);
    l->addLayout(opcoes);

    ck_OrdemABC = marca(PanelABC, QStringLiteral("ck_OrdemABC"), QStringLiteral("Classificar por ABC"),
                        &TOpcoesABC::OrdemABC);
    l->addWidget(ck_OrdemABC);
    connect(&Ordem, &TOrdemConsulta::ListasMudaram, this, &TPaginaABC::atualiza);
    atualiza();
}

void TPaginaABC::atualiza()
{
    // Signals are blocked so that filling the widgets does not write back into m_ordem.Opcoes;
    // without it, setValue on ed_ABC_A would store FaixaA again through textoFaixa. The values are
    // read from a copy taken before any widget changes.
    const TOpcoesABC o = m_ordem.Opcoes;
    const QList<QWidget *> controles = {cb_AnalisarABC, ed_ABC_A, ed_ABC_B, ed_ABC_C, ck_FiltroA, ck_FiltroB,
                                        ck_FiltroC, cb_Ranking, ed_Ranking, ck_OrdemABC};
    for (QWidget *w : controles)
        w->blockSignals(true);
    cb_AnalisarABC->clear();
    // Each entry gives the combo both its shown text and its stored value through TOrdemConsulta's
    // helpers.
    for (const QString &e : m_ordem.ItensAnalisarABC)
        cb_AnalisarABC->addItem(TOrdemConsulta::TextoEntrada(e), TOrdemConsulta::ValorEntrada(e));
    cb_AnalisarABC->setCurrentIndex(m_ordem.IndiceAnalisarABC);
    ed_ABC_A->setValue(valorFaixa(o.FaixaA));
    ed_ABC_B->setValue(valorFaixa(o.FaixaB));
    ed_ABC_C->setValue(valorFaixa(o.FaixaC));
    ck_FiltroA->setChecked(o.FiltroA);
    ck_FiltroB->setChecked(o.FiltroB);
    ck_FiltroC->setChecked(o.FiltroC);
    ck_OrdemABC->setChecked(o.OrdemABC);
    cb_Ranking->setCurrentIndex(o.Ranking);
    ed_Ranking->setValue(o.QtdRanking);
    ed_Ranking->setEnabled(o.RankingHabilitado);
    for (QWidget *w : controles)
        w->blockSignals(false);
    // Without a column to analyse there is no classification to choose.
    const bool temColunas = !m_ordem.ItensAnalisarABC.isEmpty();
    for (QWidget *w : QList<QWidget *>{Listas, cb_AnalisarABC, ck_OrdemABC, gp_Apresentar, gp_Faixa})
        w->setEnabled(temColunas);
}

void TPaginaABC::Entra(TIdPagina)
{
    // The lists are refreshed before the options, so the page shows the order's current state on
    // every entry.
    Listas->Atualiza();
    atualiza();
}

std::optional<TIdPagina> TPaginaABC::Avanca()
{
    // The page stays put (nullopt) when the execution rows fail the check. Otherwise it moves to
    // the final query, or to what ExecucaoIndisponivel returns when there is no execution object.
    if (!VerifiqueLinhasExecucao(m_ambiente.Assistente->Modelo, m_ordem.Contexto))
        return std::nullopt;
    return m_execucao ? m_execucao->ConsultaFinal() : ExecucaoIndisponivel(m_ambiente);
}

void TPaginaABC::AjustaAoFundo(int Largura, int Altura) { AjustaPainelAoFundo(PanelABCPai, PanelABC, Largura, Altura); }
