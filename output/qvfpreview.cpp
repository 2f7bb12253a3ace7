/*
 * Shows one page of a laid-out report at a time as a pixmap inside a scroll area, beside a tree of
 * group starts and a column of tool buttons. Mostre binds a document and goes back to page 1. The
 * buttons, the go-to-page prompt, the tree and the keys all end in IrPara, which sets m_pagina,
 * redraws through desenhe and refreshes the navigation buttons through AtualizeBotoesPreview. Zoom
 * steps go through DefinaZoom, which only redraws. keyPressEvent and the scroll area's event
 * filter share trateTecla, so the page keys work whichever of the two has the focus.
 */
#include "output/qvfpreview.h"

#include "core/qvuregrasassistente.h"

#include "output/qvulistagem.h"
#include "platform/interaction.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace ombrix::relatorio;

TPaginaPreview::TPaginaPreview() : TPaginaWidget(TIdPagina::pgPreview)
{
    auto *raiz = new QHBoxLayout(this);
    // Zero margins let the splitter fill the page from edge to edge.
    raiz->setContentsMargins(0, 0, 0, 0);
    auto *divisor = new QSplitter(this);
    divisor->setObjectName(QStringLiteral("Splitter3"));
    tv_Estrutura = new QTreeWidget(divisor);
    tv_Estrutura->setObjectName(QStringLiteral("tv_Estrutura"));
    tv_Estrutura->setHeaderHidden(true);
    tv_Estrutura->setMaximumWidth(260);
    tv_Estrutura->resize(129, tv_Estrutura->height());
    // The tree starts hidden; Mostre shows it only when it has somewhere to go.
    tv_Estrutura->hide();
    RepPreview = new QScrollArea(divisor);
    RepPreview->setObjectName(QStringLiteral("RepPreview"));
    RepPreview->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    RepPreview->setBackgroundRole(QPalette::Dark);
    // StrongFocus lets the scroll area hold the focus that ControleFoco hands it, so its event
    // filter sees the keys.
    RepPreview->setFocusPolicy(Qt::StrongFocus);
    m_imagem = new QLabel;
    m_imagem->setObjectName(QStringLiteral("RepPreviewPagina"));
    RepPreview->setWidget(m_imagem);
    // Without this filter the scroll area would use PageUp, PageDown, Home and End for scrolling
    // before the page could see them.
    RepPreview->installEventFilter(this);
    // Index 1 is the scroll area, so extra width goes to the report and not to the tree.
    divisor->setStretchFactor(1, 1);
    raiz->addWidget(divisor, 1);

    auto *painel = new QWidget(this);
    painel->setObjectName(QStringLiteral("Panel7"));
    auto *lp = new QVBoxLayout(painel);
    // Builds one auto-raised button, wires its click to a member function through a pointer to
    // member, and appends it to the vertical panel. NoFocus keeps the focus on the scroll area
    // after a click, so the keys keep working.
    auto botao = [&](QToolButton *&b, const char *nome, const QString &texto, const QString &dica,
                     void (TPaginaPreview::*acao)()) {
        b = new QToolButton(painel);
        b->setObjectName(QLatin1String(nome));
        b->setText(texto);
        b->setToolTip(dica);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, [this, acao] { (this->*acao)(); });
        lp->addWidget(b);
    };
    botao(RepBotaoInicio, "RepBotaoInicio", QStringLiteral("|<"), QStringLiteral("Primeira página do relatório - Ctrl + HOME"),
          &TPaginaPreview::RepBotaoInicioClick);
    botao(RepBotaoVolta, "RepBotaoVolta", QStringLiteral("<"), QStringLiteral("Volta 1 página no relatório - Page Up"),
          &TPaginaPreview::RepBotaoVoltaClick);
    botao(RepBotaoAvanca, "RepBotaoAvanca", QStringLiteral(">"), QStringLiteral("Avança 1 página no relatório - Page Down"),
          &TPaginaPreview::RepBotaoAvancaClick);
    botao(RepBotaoFim, "RepBotaoFim", QStringLiteral(">|"), QStringLiteral("Última página do relatório - Ctrl + END"),
          &TPaginaPreview::RepBotaoFimClick);
    botao(NumPagina, "NumPagina", QStringLiteral("#"), QStringLiteral("Ir para página - Ctrl + F"),
          &TPaginaPreview::NumPaginaClick);
    botao(ZoomMais, "ZoomMais", QStringLiteral("+"), QStringLiteral("Mais Zoom"), &TPaginaPreview::RepZoomMais);
    botao(ZoomMenos, "ZoomMenos", QStringLiteral("-"), QStringLiteral("Menos Zoom"), &TPaginaPreview::RepZoomMenos);
    lp->addStretch(1);
    raiz->addWidget(painel);

    connect(tv_Estrutura, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *No) {
        // The item is null while the tree is being cleared. IrPara ignores a stored page that is
        // out of range.
        if (No)
            IrPara(No->data(0, Qt::UserRole).toInt());
    });
    // With no document Paginas() is 0 and m_pagina is 1, so all four page buttons start disabled.
    AtualizeBotoesPreview();
}

void TPaginaPreview::Mostre(std::shared_ptr<const TDocumentoRelatorio> Documento, const QList<TNo> &Nos)
{
    m_doc = std::move(Documento);
    m_pagina = 1;
    // Each new document resets the back target. A caller that wants another target calls
    // DefinaPaginaVolta after Mostre.
    PaginaVolta = TIdPagina::pgGrid;
    tv_Estrutura->clear();
    tv_Estrutura->hide();
    // ultimos[k] holds the latest node seen at level k, and a node at level n hangs under
    // ultimos[n-1]. Example: after levels 0 and 1, ultimos has 2 entries, so a level-3 node fails
    // 2 < 2 and is dropped.
    QList<QTreeWidgetItem *> ultimos;
    bool alemDaPrimeira = false;
    for (const TNo &n : Nos) {
        QTreeWidgetItem *no = nullptr;
        if (n.Nivel == 0)
            no = new QTreeWidgetItem(tv_Estrutura);
        else if (n.Nivel - 1 < ultimos.size())
            no = new QTreeWidgetItem(ultimos[n.Nivel - 1]);
        if (!no)
            continue;
        no->setText(0, n.Texto);
        no->setData(0, Qt::UserRole, n.Pagina);
        alemDaPrimeira = alemDaPrimeira || n.Pagina > 1;
        // A node exists only when Nivel is at most ultimos.size(), so this either replaces that
        // level's entry or appends exactly one new level.
        if (n.Nivel < ultimos.size())
            ultimos[n.Nivel] = no;
        else
            ultimos.append(no);
    }
    // When every group starts on page 1, the tree would offer no navigation, so it stays hidden.
    tv_Estrutura->setVisible(alemDaPrimeira);
    desenhe();
    AtualizeBotoesPreview();
}

QWidget *TPaginaPreview::ControleFoco() { return RepPreview; }

void TPaginaPreview::HabilitaNavegacao(bool Habilita)
{
    for (QToolButton *b : {RepBotaoInicio, RepBotaoVolta, RepBotaoAvanca, RepBotaoFim, ZoomMais, ZoomMenos, NumPagina})
        b->setEnabled(Habilita);
}

QString TPaginaPreview::AlvoWizard()
{
    return TextoWizardPagina(static_cast<int>(Id()), PaginaVolta == TIdPagina::pgDecisor, false);
}

int TPaginaPreview::Paginas() const { return m_doc ? int(m_doc->Paginas.size()) : 0; }

void TPaginaPreview::IrPara(int Pagina)
{
    // This also covers a missing document: Paginas() is 0 then, so every page is refused.
    if (Pagina < 1 || Pagina > Paginas())
        return;
    m_pagina = Pagina;
    desenhe();
    AtualizeBotoesPreview();
}

void TPaginaPreview::DefinaZoom(int Zoom)
{
    if (!ZoomValido(Zoom))
        return;
    m_zoom = Zoom;
    desenhe();
}

void TPaginaPreview::RepBotaoInicioClick()
{
    IrPara(1);
    NumPagina->setEnabled(true);
}
void TPaginaPreview::RepBotaoVoltaClick()
{
    if (m_pagina > 1)
        IrPara(m_pagina - 1);
}
// On the last page IrPara refuses the next page, so this does nothing.
void TPaginaPreview::RepBotaoAvancaClick() { IrPara(m_pagina + 1); }
void TPaginaPreview::RepBotaoFimClick() { IrPara(Paginas()); }

void TPaginaPreview::NumPaginaClick()
{
    ombrix::InputTextRequest pedido{QStringLiteral("Ir para página"), QStringLiteral("Página"), QString::number(m_pagina)};
    bool ok = false;
    int n = ombrix::interaction().inputText(this, pedido).trimmed().toInt(&ok);
    // Text that is not a number, including an empty answer, becomes -1 and is dropped together
    // with 0 and negatives.
    if (!ok)
        n = -1;
    if (n <= 0)
        return;
    // A number past the end is clamped. For example, 50 in a 12-page report goes to page 12.
    IrPara(std::min(n, Paginas()));
}

void TPaginaPreview::RepZoomMais()
{
    DefinaZoom(ombrix::relatorio::ZoomMais(m_zoom));
    // After the step, the minus button stays enabled only above 20 and the plus button only below
    // 300.
    ZoomMenos->setEnabled(m_zoom > 20);
    ZoomMais->setEnabled(m_zoom < 300);
}

void TPaginaPreview::RepZoomMenos()
{
    DefinaZoom(ombrix::relatorio::ZoomMenos(m_zoom));
    ZoomMenos->setEnabled(m_zoom > 20);
    ZoomMais->setEnabled(m_zoom < 300);
}

void TPaginaPreview::AtualizeBotoesPreview()
{
    // Page 1 disables start and back. Being on the last page, or having no document (Paginas() is
    // 0), disables forward and end.
    RepBotaoInicio->setEnabled(m_pagina != 1);
    RepBotaoVolta->setEnabled(m_pagina != 1);
    // Pages are complete once laid out: nothing is still being generated.
    RepBotaoAvanca->setEnabled(m_pagina < Paginas());
    RepBotaoFim->setEnabled(m_pagina < Paginas());
}

bool TPaginaPreview::TrataAcao(TAcaoPagina Acao)
{
    // Only printing is handled here, and only when a handler is set. Returning false leaves every
    // other action to the caller.
    if (Acao == TAcaoPagina::Imprimir && Imprime) {
        Imprime();
        return true;
    }
    return false;
}

std::optional<TIdPagina> TPaginaPreview::Volta()
{
    // The callback runs before the target page is returned.
    if (AoVoltar)
        AoVoltar();
    return PaginaVolta;
}

void TPaginaPreview::keyPressEvent(QKeyEvent *Evento)
{
    if (!trateTecla(Evento))
        TPaginaWidget::keyPressEvent(Evento);
}

bool TPaginaPreview::eventFilter(QObject *Objeto, QEvent *Evento)
{
    // Returning true consumes the key, so the scroll area never scrolls on it.
    if (Evento->type() == QEvent::KeyPress && trateTecla(static_cast<QKeyEvent *>(Evento)))
        return true;
    return TPaginaWidget::eventFilter(Objeto, Evento);
}

bool TPaginaPreview::trateTecla(QKeyEvent *Evento)
{
    // Only Shift, Ctrl and Alt are counted, so other modifiers such as the keypad flag do not
    // block the Ctrl shortcuts. Ctrl+Shift+Home is still not a shortcut.
    const auto mods = Evento->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool soCtrl = mods == Qt::ControlModifier;
    switch (Evento->key()) {
    case Qt::Key_PageUp: RepBotaoVoltaClick(); return true;
    case Qt::Key_PageDown: RepBotaoAvancaClick(); return true;
    case Qt::Key_Home:
        if (soCtrl)
            RepBotaoInicioClick();
        // Plain Home returns false, so it goes on to the default handling.
        return soCtrl;
    case Qt::Key_End:
        if (soCtrl)
            RepBotaoFimClick();
        return soCtrl;
    case Qt::Key_F:
        if (soCtrl)
            NumPaginaClick();
        return soCtrl;
    // Plus and minus zoom whatever modifiers are held.
    case Qt::Key_Plus: RepZoomMais(); return true;
    case Qt::Key_Minus: RepZoomMenos(); return true;
    default: return false;
    }
}

void TPaginaPreview::desenhe()
{
    // The label is emptied instead of indexing into an empty page list.
    if (!m_doc || m_doc->Paginas.empty()) {
        m_imagem->clear();
        return;
    }
    const ombrix::relatorio::TPagina &p = m_doc->Paginas[size_t(m_pagina - 1)];
    // Zoom 100 is the paper at the screen's resolution.
    const double resolucao = logicalDpiX() * m_zoom / 100.0;
    m_imagem->setPixmap(QPixmap::fromImage(ImagemPagina(p, resolucao)));
    // Sizing the label to the pixmap makes the scroll area's scroll bars match the page.
    m_imagem->adjustSize();
}
