/*
 * Builds the print-options dialog and prints report documents. The constructor lays out the option
 * groups, wires every control, then loads default options. Carregue writes a TOpcoesImpressao into
 * the controls and keeps a copy. Opcoes reads the controls back over that copy, so fields the
 * dialog never shows survive the round trip. Execute prepares the buttons and change tracking,
 * then runs the dialog modally. The free functions check the CUPS service and the printer before
 * painting, write PDF files through GravePdf instead of painting, or let the user choose a printer
 * with QPrintDialog first.
 */
#include "output/qvfimpr.h"
#include "platform/interaction.h"

#include "output/qvuimpressao.h"
#include "core/qvufnger_geral.h"
#include "core/qvufnger_tipos.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QDir>
#include <QPrintDialog>
#include <QPrinter>

#include <cups/cups.h>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

using namespace ombrix::relatorio;

namespace {
// Builds a titled box with one radio button per item and adds it to Destino. The box and the
// button group both get Nome as their object name. Itens must hold at least one entry, because
// button 0 is checked without a check that it exists.
QButtonGroup *grupoRadio(QWidget *Pai, QLayout *Destino, const QString &Nome, const QString &Titulo,
                         const QStringList &Itens)
{
    auto *caixa = new QGroupBox(Titulo, Pai);
    caixa->setObjectName(Nome);
    auto *l = new QVBoxLayout(caixa);
    auto *g = new QButtonGroup(caixa);
    g->setObjectName(Nome);
    // Each button's id is its position in Itens, so checkedId maps straight to the option value:
    // for Orientacao, 0 is "Retrato" and 1 is "Paisagem".
    for (int i = 0; i < Itens.size(); ++i) {
        auto *b = new QRadioButton(Itens[i], caixa);
        g->addButton(b, i);
        l->addWidget(b);
    }
    g->button(0)->setChecked(true);
    Destino->addWidget(caixa);
    return g;
}

// Marcavel makes the button toggle on and off, as the bold, italic and underline buttons do.
// Without it the button only reports clicks, as the colour buttons do.
QToolButton *botao(QWidget *Pai, const char *Nome, const QString &Texto, bool Marcavel)
{
    auto *b = new QToolButton(Pai);
    b->setObjectName(QLatin1String(Nome));
    b->setText(Texto);
    b->setCheckable(Marcavel);
    return b;
}
} // namespace

// Every connection is made before the closing Carregue call, so loading may fire them.
// MostreFonteEscolhida is held back by m_carregando. alterado only marks changes once
// PrepareExibicao has turned m_rastreia on.
TfrmImpressao::TfrmImpressao(QWidget *Pai) : QDialog(Pai)
{
    setObjectName(QStringLiteral("frmImpressao"));
    setWindowTitle(QStringLiteral("Impressão"));
    auto *raiz = new QVBoxLayout(this);
    auto *linha1 = new QHBoxLayout;
    raiz->addLayout(linha1);
    Orientacao = grupoRadio(this, linha1, QStringLiteral("Orientacao"), QStringLiteral("Origentação"),
                            {QStringLiteral("Retrato"), QStringLiteral("Paisagem")});
    PosicaoTitulo = grupoRadio(this, linha1, QStringLiteral("PosicaoTitulo"), QStringLiteral("Títulos por"),
                               {QStringLiteral("Página"), QStringLiteral("Classificação"), QStringLiteral("Vertical"),
                                QStringLiteral("Ficha")});
    PosicaoTotal = grupoRadio(this, linha1, QStringLiteral("PosicaoTotal"), QStringLiteral("2º Nível de total"),
                              {QStringLiteral("Vertical"), QStringLiteral("Horizontal")});

    auto *linha2 = new QHBoxLayout;
    raiz->addLayout(linha2);
    auto *colunas = new QGroupBox(QStringLiteral("Colunas"), this);
    colunas->setObjectName(QStringLiteral("RepColunas"));
    RepColunas = colunas;
    UpDownColunas = new QSpinBox(colunas);
    UpDownColunas->setObjectName(QStringLiteral("UpDownColunas"));
    UpDownColunas->setRange(1, 999);
    UpDownColunas->setToolTip(QStringLiteral("Digite o número de colunas no relatório"));
    (new QVBoxLayout(colunas))->addWidget(UpDownColunas);
    linha2->addWidget(colunas);
    auto *papel = new QGroupBox(QStringLiteral("Papel"), this);
    Papel = new QComboBox(papel);
    Papel->setObjectName(QStringLiteral("Papel"));
    Papel->addItems(NomesPapel());
    // No paper is selected at first, so the "A4" placeholder shows. Opcoes turns index -1 into an
    // empty paper name.
    Papel->setCurrentIndex(-1);
    Papel->setPlaceholderText(QStringLiteral("A4"));
    (new QVBoxLayout(papel))->addWidget(Papel);
    linha2->addWidget(papel);
    auto *totalizar = new QGroupBox(QStringLiteral("Totalizar Até"), this);
    auto *lt = new QVBoxLayout(totalizar);
    cb_TotalizarAte = new QComboBox(totalizar);
    cb_TotalizarAte->setObjectName(QStringLiteral("cb_TotalizarAte"));
    cb_TotalizarAte->setPlaceholderText(QStringLiteral("Tudo"));
    cb_QuebrarEm = new QComboBox(totalizar);
    cb_QuebrarEm->setObjectName(QStringLiteral("cb_QuebrarEm"));
    // The break-level combo stays hidden, but cb_TotalizarAteCloseUp still fills it and enables or
    // disables it.
    cb_QuebrarEm->hide();
    ck_MostrePercentual = new QCheckBox(QStringLiteral("Mostrar (%)"), totalizar);
    ck_MostrePercentual->setObjectName(QStringLiteral("ck_MostrePercentual"));
    bt_CorQuebra = botao(totalizar, "bt_CorQuebra", QStringLiteral("Cor da quebra"), false);
    lt->addWidget(cb_TotalizarAte);
    lt->addWidget(cb_QuebrarEm);
    lt->addWidget(ck_MostrePercentual);
    lt->addWidget(bt_CorQuebra);
    linha2->addWidget(totalizar);

    auto *efeitos = new QGroupBox(QStringLiteral("Efeitos"), this);
    auto *le = new QGridLayout(efeitos);
    le->addWidget(new QLabel(QStringLiteral("Fonte de Letras"), efeitos), 0, 0);
    cb_Fonte = new QComboBox(efeitos);
    cb_Fonte->setObjectName(QStringLiteral("cb_Fonte"));
    cb_Fonte->addItems(QFontDatabase::families());
    le->addWidget(cb_Fonte, 0, 1, 1, 4);
    le->addWidget(new QLabel(QStringLiteral("Tamanho"), efeitos), 1, 0);
    ed_Size = new QSpinBox(efeitos);
    ed_Size->setObjectName(QStringLiteral("ed_Size"));
    ed_Size->setRange(1, 200);
    ed_Size->setValue(9);
    le->addWidget(ed_Size, 1, 1);
    bt_Bold = botao(efeitos, "bt_Bold", QStringLiteral("N"), true);
    bt_Italic = botao(efeitos, "bt_Italic", QStringLiteral("I"), true);
    bt_Underline = botao(efeitos, "bt_Underline", QStringLiteral("S"), true);
    bt_Color = botao(efeitos, "bt_Color", QStringLiteral("Cor"), false);
    le->addWidget(bt_Bold, 1, 2);
    le->addWidget(bt_Italic, 1, 3);
    le->addWidget(bt_Underline, 1, 4);
    le->addWidget(bt_Color, 1, 5);
    // Both preview labels go into the same grid cell. ParaRelatorio shows exactly one of them. The
    // font controls always edit whichever label is not hidden, so the listing font (Fonte) and the
    // cube font (FonteCubo) are edited separately.
    for (QLabel **pn : {&pn_FonteRep, &pn_FonteDec}) {
        *pn = new QLabel(QStringLiteral("AaBbYyZz"), efeitos);
        (*pn)->setFont(QFont(QStringLiteral("Arial"), 9));
        (*pn)->setFrameShape(QFrame::Panel);
        le->addWidget(*pn, 2, 0, 1, 6);
    }
    pn_FonteRep->setObjectName(QStringLiteral("pn_FonteRep"));
    pn_FonteDec->setObjectName(QStringLiteral("pn_FonteDec"));
    // The listing preview is the one shown until ParaRelatorio says otherwise.
    pn_FonteDec->hide();
    raiz->addWidget(efeitos);

    auto *diversos = new QGroupBox(QStringLiteral("Diversos"), this);
    auto *ld = new QVBoxLayout(diversos);
    ck_MostreLegenda = new QCheckBox(QStringLiteral("Mostrar Legenda"), diversos);
    ck_MostreLegenda->setObjectName(QStringLiteral("ck_MostreLegenda"));
    ck_MostreComentario = new QCheckBox(QStringLiteral("Mostrar Comentário"), diversos);
    ck_MostreComentario->setObjectName(QStringLiteral("ck_MostreComentario"));
    ld->addWidget(ck_MostreLegenda);
    ld->addWidget(ck_MostreComentario);
    raiz->addWidget(diversos);
    auto *diversosCubo = new QGroupBox(QStringLiteral("Diversos"), this);
    diversosCubo->setObjectName(QStringLiteral("pn_DiversosCubo"));
    ck_HideFuncoesCab = new QCheckBox(QStringLiteral("Esconder cabeçalho com as funções e sub-funções"), diversosCubo);
    ck_HideFuncoesCab->setObjectName(QStringLiteral("ck_HideFuncoesCab"));
    (new QVBoxLayout(diversosCubo))->addWidget(ck_HideFuncoesCab);
    diversosCubo->hide();
    pn_DiversosCubo = diversosCubo;
    raiz->addWidget(diversosCubo);

    auto *botoes = new QHBoxLayout;
    raiz->addLayout(botoes);
    // Stores the result before done(), so m_resultado holds the value of the button that closed
    // the dialog.
    auto fecha = [this](int r) {
        m_resultado = r;
        done(r);
    };
    QPushButton *cancela = nullptr;
    // Each tuple holds where to keep the button, its object name, its caption and the result it
    // closes with. The cancel button is kept only in a local variable.
    for (auto [botao, nome, texto, r] : {std::tuple{&BtnImprime, "BtnImprime", "&Imprime", int(Imprime)},
                                         std::tuple{&btnVisualiza, "btnVisualiza", "&Visualiza", int(Visualiza)},
                                         std::tuple{&cancela, "BtnCancela", "&Cancela", int(Cancela)}}) {
        auto *b = *botao = new QPushButton(QString::fromUtf8(texto), this);
        b->setObjectName(QLatin1String(nome));
        connect(b, &QPushButton::clicked, this, [fecha, r = r] { fecha(r); });
        botoes->addWidget(b);
    }

    // Uses activated, which fires only on user choices, so refilling the list in preenchaNiveis
    // does not rebuild the break levels. Carregue and PrepareExibicao call cb_TotalizarAteCloseUp
    // themselves.
    connect(cb_TotalizarAte, &QComboBox::activated, this, [this] { cb_TotalizarAteCloseUp(); });
    connect(cb_Fonte, &QComboBox::currentTextChanged, this, [this] { MostreFonteEscolhida(); });
    connect(ed_Size, &QSpinBox::valueChanged, this, [this] { MostreFonteEscolhida(); });
    for (QToolButton *b : {bt_Bold, bt_Italic, bt_Underline})
        connect(b, &QToolButton::toggled, this, [this] { MostreFonteEscolhida(); });
    connect(bt_Color, &QToolButton::clicked, this, [this] {
        // An invalid colour from the picker keeps the previous colour. The preview is repainted
        // either way.
        const QColor c = ombrix::askColor(this, ColorDialogFont);
        if (c.isValid())
            ColorDialogFont = c;
        MostreFonteEscolhida();
    });
    connect(bt_CorQuebra, &QToolButton::clicked, this, [this] {
        const QColor c = ombrix::askColor(this, ColorDialogQuebra);
        if (c.isValid())
            ColorDialogQuebra = c;
    });
    // Every option changed while the dialog is up marks the open analysis as changed.
    for (QButtonGroup *g : {Orientacao, PosicaoTitulo, PosicaoTotal})
        connect(g, &QButtonGroup::idClicked, this, [this] { alterado(); });
    // valueChanged also fires on programmatic setValue calls, as in Carregue. alterado ignores
    // those calls unless tracking is on.
    connect(UpDownColunas, &QSpinBox::valueChanged, this, [this] { alterado(); });
    connect(Papel, &QComboBox::activated, this, [this] { alterado(); });
    connect(cb_TotalizarAte, &QComboBox::activated, this, [this] { alterado(); });
    for (QCheckBox *c : {ck_MostrePercentual, ck_MostreLegenda, ck_MostreComentario})
        connect(c, &QCheckBox::clicked, this, [this] { alterado(); });
    // Marks the analysis as changed on any click, even when the colour picker returned no colour.
    connect(bt_CorQuebra, &QToolButton::clicked, this, [this] { alterado(); });
    Carregue(TOpcoesImpressao{});
}

// Cubo disables the listing-only options and swaps which font preview, and so which font, the font
// controls edit. The legend and comment boxes are only touched when Cubo is on.
void TfrmImpressao::ParaRelatorio(bool Cubo)
{
    // The grid listing's own options are off for the cube report.
    for (QButtonGroup *g : {PosicaoTitulo, PosicaoTotal})
        for (QAbstractButton *b : g->buttons())
            b->setEnabled(!Cubo);
    RepColunas->setEnabled(!Cubo);
    cb_TotalizarAte->setEnabled(!Cubo);
    ck_MostrePercentual->setEnabled(!Cubo);
    bt_CorQuebra->setEnabled(!Cubo);
    if (Cubo) {
        ck_MostreLegenda->setEnabled(false);
        ck_MostreComentario->setEnabled(false);
    }
    pn_FonteRep->setVisible(!Cubo);
    pn_FonteDec->setVisible(Cubo);
    pn_DiversosCubo->setVisible(Cubo);
}

// Marks a change only while tracking is on and an Alteracoes target is set.
void TfrmImpressao::alterado()
{
    if (m_rastreia && Alteracoes)
        Alteracoes->MarcaFormatoAlterado(true);
}

// Each level item carries its id as item data, and the "do not totalize" entry always comes last.
// With three levels there are four items: NivelEscolhido 3 selects "do not totalize", while 4 or
// more leaves nothing selected, which shows the "Tudo" placeholder.
void TfrmImpressao::preenchaNiveis(const TOpcoesImpressao &O)
{
    cb_TotalizarAte->clear();
    for (const auto &[texto, id] : O.Niveis)
        cb_TotalizarAte->addItem(texto, id);
    cb_TotalizarAte->addItem(TextoNaoTotalizar());
    cb_TotalizarAte->setCurrentIndex(O.NivelEscolhido < cb_TotalizarAte->count() ? O.NivelEscolhido : -1);
}

// Order matters here. The levels are filled before cb_TotalizarAteCloseUp runs, and that call may
// clear MostrarPercentual when the chosen level does not totalize. The fonts are set on both
// labels before AtualizeFonte copies the visible label's font into the controls.
void TfrmImpressao::Carregue(const TOpcoesImpressao &O)
{
    m_carregadas = O;
    for (auto [g, id] : {std::pair{Orientacao, O.Orientacao}, std::pair{PosicaoTitulo, O.PosicaoTitulo},
                         std::pair{PosicaoTotal, O.PosicaoTotal}})
        if (QAbstractButton *b = g->button(id))
            b->setChecked(true);
    UpDownColunas->setValue(O.Colunas);
    // A paper name that is not in the list gives index -1, the same as no paper.
    Papel->setCurrentIndex(O.Papel.isEmpty() ? -1 : Papel->findText(O.Papel));
    preenchaNiveis(O);
    ck_MostrePercentual->setChecked(O.MostrarPercentual);
    cb_TotalizarAteCloseUp();
    ColorDialogQuebra = O.CorQuebra;
    ColorDialogFont = O.CorFonte;
    for (QLabel *pn : {pn_FonteRep, pn_FonteDec}) {
        QPalette p = pn->palette();
        p.setColor(QPalette::WindowText, O.CorFonte);
        pn->setPalette(p);
    }
    pn_FonteRep->setFont(O.Fonte);
    pn_FonteDec->setFont(O.FonteCubo);
    ck_MostreLegenda->setChecked(O.MostrarLegenda);
    ck_MostreComentario->setChecked(O.MostrarComentario);
    ck_HideFuncoesCab->setChecked(O.EscondeCabecalhoFuncoes);
    AtualizeFonte();
}

TOpcoesImpressao TfrmImpressao::Opcoes() const
{
    // Starting from the loaded copy keeps the option fields that no control edits.
    TOpcoesImpressao o = m_carregadas;
    // checkedId is -1 when no button is checked, and that is clamped to the first option.
    o.Orientacao = std::max(0, Orientacao->checkedId());
    o.PosicaoTitulo = std::max(0, PosicaoTitulo->checkedId());
    o.PosicaoTotal = std::max(0, PosicaoTotal->checkedId());
    o.Colunas = UpDownColunas->value();
    o.Papel = Papel->currentIndex() >= 0 ? Papel->currentText() : QString();
    // May be -1 when no level is selected; preenchaNiveis maps that back to no selection.
    o.NivelEscolhido = cb_TotalizarAte->currentIndex();
    o.MostrarPercentual = ck_MostrePercentual->isChecked();
    o.CorQuebra = ColorDialogQuebra;
    o.Fonte = pn_FonteRep->font();
    o.FonteCubo = pn_FonteDec->font();
    o.CorFonte = ColorDialogFont;
    o.MostrarLegenda = ck_MostreLegenda->isChecked();
    o.MostrarComentario = ck_MostreComentario->isChecked();
    o.EscondeCabecalhoFuncoes = ck_HideFuncoesCab->isChecked();
    return o;
}

// Rebuilds the break list from the levels up to and including the chosen one, then adds "Não
// Quebrar" as the last entry. Example: with levels A, B, C and the "do not totalize" entry,
// choosing B (index 1) gives A, B, "Não Quebrar". A previous break index of 1 stays at 1. A
// previous index of 2 is not below count-1 (2), so the last entry is selected.
void TfrmImpressao::cb_TotalizarAteCloseUp()
{
    // Nothing is selected ("Tudo"), so the current enabling is left unchanged.
    if (cb_TotalizarAte->currentIndex() < 0)
        return;
    const bool totaliza = cb_TotalizarAte->currentText() != TextoNaoTotalizar();
    ck_MostrePercentual->setEnabled(totaliza);
    bt_CorQuebra->setEnabled(totaliza);
    if (!totaliza)
        ck_MostrePercentual->setChecked(false);
    const int antes = cb_QuebrarEm->currentIndex();
    cb_QuebrarEm->clear();
    // The "do not totalize" text is skipped, so choosing it copies every real level. It also
    // disables the list and selects "Não Quebrar".
    for (int i = 0; i <= cb_TotalizarAte->currentIndex() && i < cb_TotalizarAte->count(); ++i)
        if (cb_TotalizarAte->itemText(i) != TextoNaoTotalizar())
            cb_QuebrarEm->addItem(cb_TotalizarAte->itemText(i));
    cb_QuebrarEm->addItem(QStringLiteral("Não Quebrar"));
    cb_QuebrarEm->setEnabled(totaliza);
    if (totaliza && antes >= 0 && antes < cb_QuebrarEm->count() - 1)
        cb_QuebrarEm->setCurrentIndex(std::min(antes, cb_TotalizarAte->currentIndex()));
    else
        cb_QuebrarEm->setCurrentIndex(cb_QuebrarEm->count() - 1);
}

void TfrmImpressao::PrepareExibicao()
{
    // TipoImpressao 1 or 3 enables preview, and 2 or 3 enables printing.
    btnVisualiza->setEnabled(TipoImpressao == 1 || TipoImpressao == 3);
    BtnImprime->setEnabled(TipoImpressao == 2 || TipoImpressao == 3);
    cb_TotalizarAteCloseUp();
    AtualizeFonte();
    // Reset on every showing. Only the buttons' fecha overwrites it, so closing the dialog any
    // other way leaves Visualiza here.
    m_resultado = Visualiza;
    m_rastreia = true;
}

int TfrmImpressao::Execute()
{
    PrepareExibicao();
    // The server edition never closes the dialog: its changes stay tracked.
    if (EhServidor())
        return Visualiza;
    const int r = exec();
    // Tracking ends when the modal run returns, so later Carregue calls do not mark the analysis
    // as changed.
    m_rastreia = false;
    return r;
}

// m_carregando stops the control signals fired below from rebuilding the preview font and marking
// a change.
void TfrmImpressao::AtualizeFonte()
{
    QLabel *pn = pn_FonteRep->isHidden() ? pn_FonteDec : pn_FonteRep;
    m_carregando = true;
    const QFont f = pn->font();
    // The name the font holds, even when the machine draws it with a substitute ("Arial"
    // through fontconfig): the list gets it when it lacks it.
    if (cb_Fonte->findText(f.family(), Qt::MatchFixedString) < 0)
        cb_Fonte->insertItem(0, f.family());
    cb_Fonte->setCurrentIndex(cb_Fonte->findText(f.family(), Qt::MatchFixedString));
    // pointSize is -1 for fonts sized in pixels, which is clamped to the spin box's minimum of 1.
    ed_Size->setValue(std::max(1, f.pointSize()));
    bt_Bold->setChecked(f.bold());
    bt_Italic->setChecked(f.italic());
    bt_Underline->setChecked(f.underline());
    m_carregando = false;
}

// Builds the font from the controls and sets it on the visible preview, together with the chosen
// font colour. This font is what Opcoes later reads back.
void TfrmImpressao::MostreFonteEscolhida()
{
    if (m_carregando)
        return;
    QLabel *pn = pn_FonteRep->isHidden() ? pn_FonteDec : pn_FonteRep;
    QFont f(cb_Fonte->currentText(), ed_Size->value());
    f.setBold(bt_Bold->isChecked());
    f.setItalic(bt_Italic->isChecked());
    f.setUnderline(bt_Underline->isChecked());
    pn->setFont(f);
    QPalette p = pn->palette();
    p.setColor(QPalette::WindowText, ColorDialogFont);
    pn->setPalette(p);
    alterado();
}

namespace ombrix::relatorio {

// Motivo may be null, in which case only false is returned. Copias is passed to the printer
// unchanged, unlike ConfigureEImprima, which raises it to at least 1.
bool ImprimaNaImpressora(const TDocumentoRelatorio &Documento, const QString &Impressora, int Copias, QString *Motivo)
{
    auto falha = [Motivo](const QString &Texto) {
        if (Motivo)
            *Motivo = Texto;
        return false;
    };
    // The print service first: Qt hands the job to it at the end and says nothing when it
    // is not there. A service that does not answer (not running), or that does not know
    // the printer, prints nothing: said with its own reason. (A service that does not
    // answer within 10 seconds counts as not answering.)
    http_t *servico = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 10000, nullptr);
    if (!servico)
        return falha(QStringLiteral("o serviço de impressão (CUPS, em %1) não respondeu: %2")
                         .arg(QString::fromLocal8Bit(cupsServer()), QString::fromUtf8(cupsLastErrorString())));
    const QByteArray nome = Impressora.toLocal8Bit();
    cups_dest_t *destino = cupsGetNamedDest(servico, nome.constData(), nullptr);
    // The reason is captured right after the lookup, before the connection is closed and before
    // any other CUPS call.
    const QString motivoDestino = QString::fromUtf8(cupsLastErrorString());
    httpClose(servico);
    if (!destino)
        return falha(QStringLiteral("o serviço de impressão não conhece a impressora (%1)").arg(motivoDestino));
    // The destination serves only as a check and is freed at once. QPrinter finds the printer
    // again by its name.
    cupsFreeDests(1, destino);
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(Impressora);
    if (!printer.isValid())
        return falha(QStringLiteral("a impressora não pode ser aberta"));
    printer.setCopyCount(Copias);
    printer.setDocName(Documento.Titulo);
    printer.setFullPage(true);
    DesenheDocumento(printer, Documento);
    if (printer.printerState() == QPrinter::Error)
        return falha(QStringLiteral("a impressão não pôde ser preparada"));
    // The job went to the service on this thread as the painting ended: its answer is the
    // last one of the service's library here.
    if (cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE)
        return falha(QStringLiteral("o serviço de impressão recusou o trabalho (%1)")
                         .arg(QString::fromUtf8(cupsLastErrorString())));
    return true;
}

// A PDF file target is written by GravePdf, passing the printer's resolution, PDF version, and any
// creator and document name set in the dialog. The document is copied only so its title can be
// replaced. Any other target is painted directly, which always reports success and leaves Motivo
// untouched.
bool ImprimaComoEscolhido(QPrinter &Impressora, const TDocumentoRelatorio &Documento, QString *Motivo)
{
    if (Impressora.outputFormat() == QPrinter::PdfFormat && !Impressora.outputFileName().isEmpty()) {
        TOpcoesPdf opcoes;
        opcoes.Resolucao = Impressora.resolution();
        opcoes.Versao = Impressora.pdfVersion();
        if (!Impressora.creator().isEmpty())
            opcoes.Criador = Impressora.creator();
        TDocumentoRelatorio documento = Documento;
        if (!Impressora.docName().isEmpty())
            documento.Titulo = Impressora.docName();
        return GravePdf(documento, Impressora.outputFileName(), Motivo, opcoes);
    }
    DesenheDocumento(Impressora, Documento);
    return true;
}

// Temporarily changes the process's working folder so the dialog proposes the last folder used.
// The folder is restored right after the dialog closes, whatever the answer. Cancelling, or a copy
// count of zero or less, returns false without setting Motivo.
bool ConfigureEImprima(const TDocumentoRelatorio &Documento, int Copias, QWidget *Pai, QString *Motivo)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setCopyCount(std::max(1, Copias));
    printer.setDocName(Documento.Titulo);
    printer.setFullPage(true);
    // The file printer suggests the folder the user works in (the last one chosen in a
    // dialog), not the home folder: Qt's dialog proposes the current folder.
    const QString antes = QDir::currentPath();
    if (const QString pasta = ombrix::lastDialogFolder(); !pasta.isEmpty())
        QDir::setCurrent(pasta);
    QPrintDialog dialogo(&printer, Pai);
    const int resposta = dialogo.exec();
    QDir::setCurrent(antes);
    if (resposta != QDialog::Accepted || printer.copyCount() <= 0)
        return false;
    return ImprimaComoEscolhido(printer, Documento, Motivo);
}

} // namespace ombrix::relatorio
