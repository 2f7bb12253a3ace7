/*
 * Builds the first pages of the query wizard: the pass-through page, the new query's options and
 * the source tables. The options page mirrors BLOQUEARCARTESIANO, DOMINIOOUTERJOIN and
 * MSGCARTESIANO of the assistant's model. Its check boxes write to the model on each click, the
 * warning memo only on Avanca, and OpcoesMudaram redraws all three. The tables page rebuilds on
 * FontesMudaram: the combo is refilled from Disponiveis, the hidden list gets the sources' texts
 * and the diagram is kept in step with the model's sources. Closing the combo's drop-down hands
 * the chosen table to IncluaFonte, and every message goes through avisa.
 */
#include "query/qvfpaginas_assistente.h"

#include "core/qvufnger_log.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Plain text keeps any text from being read as rich text; the object name lets the widget be found
// by name.
QLabel *rotulo(const QString &Nome, const QString &Texto, QWidget *Pai)
{
    auto *l = new QLabel(Texto, Pai);
    l->setObjectName(Nome);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// The pages' messages: the main form's MensagemLocal, or the query's context without one.
void avisa(const TAmbienteConsulta &Ambiente, const QString &Texto, TTipoMensagem Tipo)
{
    // The main form's callback wins; with neither callback nor context the message is dropped.
    // Assistente must be set, since it is read without a check.
    if (Ambiente.Mensagem)
        Ambiente.Mensagem(Texto, Tipo);
    else if (Ambiente.Assistente->Contexto)
        Ambiente.Assistente->Contexto->Mensagem(Tipo, Texto);
}

} // namespace

TPaginaNovaOuExistente::TPaginaNovaOuExistente() : TPaginaWidget(TIdPagina::pgNovaOuExistente) {}

// --- Page 2: options of a new query ----------------------------------------------------------

TPaginaExistente::TPaginaExistente(const TAmbienteConsulta &Ambiente)
    : TPaginaWidget(TIdPagina::pgExistente), m_ambiente(Ambiente)
{
    auto *v = new QVBoxLayout(this);
    Label1 = rotulo(QStringLiteral("Label1"), QStringLiteral("O assistente ajuda a criar uma nova consulta."), this);
    Label2 = rotulo(QStringLiteral("Label2"), QStringLiteral("Click no icone de 'Avançar' (seta a direita) "), this);
    Label3 = rotulo(QStringLiteral("Label3"), QStringLiteral("para iniciar a criação de uma consulta."), this);
    ck_BloquearCartesiano = new QCheckBox(QStringLiteral("Bloquear produto cartesiano"), this);
    ck_BloquearCartesiano->setObjectName(QStringLiteral("ck_BloquearCartesiano"));
    ck_BloquearCartesiano->setChecked(true);
    ck_DominioOuterJoin = new QCheckBox(QStringLiteral("Trazer dados mesmo não encontrando o domínio"), this);
    ck_DominioOuterJoin->setObjectName(QStringLiteral("ck_DominioOuterJoin"));
    Label5 = rotulo(QStringLiteral("Label5"), QStringLiteral("Mensagem de aviso ao executar a consulta:"), this);
    me_AvisoCartesiano = new QPlainTextEdit(this);
    me_AvisoCartesiano->setObjectName(QStringLiteral("me_AvisoCartesiano"));
    for (QWidget *w : std::initializer_list<QWidget *>{Label1, Label2, Label3, ck_BloquearCartesiano,
                                                       ck_DominioOuterJoin, Label5, me_AvisoCartesiano})
        v->addWidget(w);
    v->addStretch(1);
    // Runs after the widgets exist, so the checks and the memo take the model's values, overriding
    // the default tick set above.
    MostreOpcoes();

    // clicked, unlike toggled, is not emitted by setChecked, so MostreOpcoes can set the boxes
    // without writing back to the model.
    connect(ck_BloquearCartesiano, &QCheckBox::clicked, this, [this] { ck_BloquearCartesianoClick(); });
    connect(ck_DominioOuterJoin, &QCheckBox::clicked, this, [this] { ck_DominioOuterJoinClick(); });
    connect(m_ambiente.Assistente, &TAssistenteConsulta::OpcoesMudaram, this, [this] { MostreOpcoes(); });
}

void TPaginaExistente::ck_BloquearCartesianoClick()
{
    m_ambiente.Assistente->Modelo.BLOQUEARCARTESIANO = ck_BloquearCartesiano->isChecked();
    // Blocking on disables and empties the memo; blocking off shows the saved warning again.
    HabiliteCartesiano(!ck_BloquearCartesiano->isChecked());
}

QWidget *TPaginaExistente::ControleFoco() { return ck_DominioOuterJoin; }

void TPaginaExistente::ck_DominioOuterJoinClick()
{
    m_ambiente.Assistente->Modelo.DOMINIOOUTERJOIN = ck_DominioOuterJoin->isChecked();
}

void TPaginaExistente::HabiliteCartesiano(bool Habilitar)
{
    me_AvisoCartesiano->setEnabled(Habilitar);
    QPalette p = me_AvisoCartesiano->palette();
    const QColor fundo = Habilitar ? QColor(Qt::white) : palette().color(QPalette::Button);
    // The base colour is set in all three groups, so the disabled memo also gets the button face
    // instead of the style's own disabled shade.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(g, QPalette::Base, fundo);
    me_AvisoCartesiano->setPalette(p);
    // A text from saved files: shown as it is, never as rich text.
    me_AvisoCartesiano->setPlainText(Habilitar ? m_ambiente.Assistente->Modelo.MSGCARTESIANO : QString());
}

void TPaginaExistente::MostreOpcoes()
{
    const TModeloConsulta &m = m_ambiente.Assistente->Modelo;
    ck_BloquearCartesiano->setChecked(m.BLOQUEARCARTESIANO);
    ck_DominioOuterJoin->setChecked(m.DOMINIOOUTERJOIN);
    HabiliteCartesiano(!m.BLOQUEARCARTESIANO);
}

std::optional<TIdPagina> TPaginaExistente::Avanca()
{
    // The disabled memo is empty, so saving only when enabled keeps MSGCARTESIANO from being wiped
    // while blocking is on.
    if (me_AvisoCartesiano->isEnabled())
        m_ambiente.Assistente->Modelo.MSGCARTESIANO = me_AvisoCartesiano->toPlainText();
    return TIdPagina::pgNova;
}

std::optional<TIdPagina> TPaginaExistente::Volta()
{
    // Runs until ExcluaFonte reports false, one source per pass.
    while (m_ambiente.Assistente->ExcluaFonte()) {
    }
    return TIdPagina::pgAbreFormato;
}

// --- Page 3: source tables -------------------------------------------------------------------

TPaginaNova::TPaginaNova(const TAmbienteConsulta &Ambiente) : TPaginaWidget(TIdPagina::pgNova), m_ambiente(Ambiente)
{
    auto *v = new QVBoxLayout(this);
    auto *h = new QHBoxLayout;
    Label8 = rotulo(QStringLiteral("Label8"), QStringLiteral("Tabelas disponiveis:"), this);
    cbNovos = new TComboMultiplaEscolha(this);
    cbNovos->setObjectName(QStringLiteral("cbNovos"));
    cbNovos->SetMapList(true);
    cbNovos->SetSorted(false);
    cbNovos->SetDropDownCount(8);
    cbNovos->setMinimumContentsLength(40);
    // A pick list: the user chooses among the tables offered, never types one.
    cbNovos->setEditable(false);
    cbNovos->hide();
    h->addWidget(Label8);
    h->addWidget(cbNovos);
    h->addStretch(1);
    v->addLayout(h);
    LbFontes = new QListWidget(this);
    LbFontes->setObjectName(QStringLiteral("LbFontes"));
    LbFontes->hide();
    PanelTabelas = new QWidget(this);
    PanelTabelas->setObjectName(QStringLiteral("PanelTabelas"));
    v->addWidget(PanelTabelas, 1);

    // The drop-down closes before the combo takes the chosen entry: the close is handled
    // once the event that closed it is over.
    cbNovos->view()->parentWidget()->installEventFilter(this);
    connect(m_ambiente.Assistente, &TAssistenteConsulta::FontesMudaram, this, [this] { atualize(); });
    atualize();
}

bool TPaginaNova::eventFilter(QObject *Objeto, QEvent *Evento)
{
    // The flag lets repeated Hide events queue only one close-up; the zero timer runs it after the
    // closing event has finished.
    if (Evento->type() == QEvent::Hide && Objeto == cbNovos->view()->parentWidget() && !m_fechamentoPendente) {
        m_fechamentoPendente = true;
        QTimer::singleShot(0, this, [this] {
            m_fechamentoPendente = false;
            cbNovosCloseUp();
        });
    }
    return TPaginaWidget::eventFilter(Objeto, Evento);
}

void TPaginaNova::TrataComboFontes(TIdPagina Pagina)
{
    // Without Estado there is no walk, so percurso is false and the combo may show.
    const bool percurso = m_ambiente.Estado && m_ambiente.Estado->MarcaPercurso != 1;
    if (Pagina == TIdPagina::pgExistente) {
        if (!percurso)
            cbNovos->show();
    } else if (Pagina == TIdPagina::pgNova) {
        // Example: on this page with 3 tables left and marker 1 the combo shows; with 0 tables, or
        // any other marker, it hides.
        cbNovos->setVisible(cbNovos->count() > 0 && !percurso);
    } else {
        cbNovos->hide();
    }
}

void TPaginaNova::moveCbNovos()
{
    // The blocker keeps clear and addItems from emitting index signals; updates are off so the
    // refill paints once.
    const QSignalBlocker bloqueio(cbNovos);
    cbNovos->setUpdatesEnabled(false);
    cbNovos->clear();
    cbNovos->addItems(m_ambiente.Assistente->Disponiveis());
    if (cbNovos->count() > 0)
        cbNovos->setCurrentIndex(0);
    cbNovos->setUpdatesEnabled(true);
}

void TPaginaNova::atualize()
{
    moveCbNovos();
    const QList<TFonteConsulta> &fontes = m_ambiente.Assistente->Modelo.Fontes();
    LbFontes->clear();
    for (const TFonteConsulta &f : fontes)
        LbFontes->addItem(f.Texto);
    // The diagram follows the sources: elements of sources gone are removed from the last,
    // then the new sources get theirs.
    int iguais = 0;
    // Counts the leading sources whose panel has the same Codigo. Example: panels A,B,C and
    // sources A,C give 1, so C and B are removed and a panel for C is added.
    while (iguais < PaineisFontes.size() && iguais < fontes.size()
           && PaineisFontes[iguais]->property("Codigo").toString() == fontes[iguais].Codigo)
        ++iguais;
    while (PaineisFontes.size() > iguais)
        excluaElemento();
    for (qsizetype i = iguais; i < fontes.size(); ++i)
        incluaElemento(fontes[i]);
}

void TPaginaNova::incluaElemento(const TFonteConsulta &Fonte)
{
    // Start values place the first measuring label at x 10 and the first panel at x 5, y 20.
    int x = -10, topo = 20;
    if (!PaineisFontes.isEmpty()) {
        // Each new element starts where the previous measuring label ends and on the previous
        // panel's row.
        x = RotulosFontes.last()->x() + RotulosFontes.last()->width();
        topo = PaineisFontes.last()->y();
    }
    TModeloConsulta &modelo = m_ambiente.Assistente->Modelo;

    auto *painel = new QLabel(PanelTabelas);
    painel->hide();
    painel->setObjectName(QStringLiteral("FONSHAPE%1").arg(modelo.ProximoNumeroComponente()));
    painel->setProperty("Codigo", Fonte.Codigo);
    painel->setTextFormat(Qt::PlainText);
    painel->setText(Fonte.Texto);
    painel->setAlignment(Qt::AlignCenter);
    QFont negrito = painel->font();
    negrito.setBold(true);
    painel->setFont(negrito);
    painel->setFrameStyle(QFrame::Box | QFrame::Raised);
    painel->setLineWidth(1);
    painel->setMidLineWidth(1);
    painel->setAutoFillBackground(true);
    QPalette p = painel->palette();
    p.setColor(QPalette::Window, QColor(185, 174, 208));
    painel->setPalette(p);
    // The style of the desktop may paint labels without their palette's window colour;
    // the sheet keeps the diagram's colour and its raised bevel everywhere.
    painel->setStyleSheet(QStringLiteral("QLabel { background-color: rgb(185, 174, 208); border: 2px outset rgb(185, 174, 208); }"));

    // The measuring label is never shown: its width (Arial 20) gives the panel's.
    auto *medida = new QLabel(PanelTabelas);
    medida->hide();
    medida->setObjectName(QStringLiteral("FONLABEL%1").arg(modelo.ProximoNumeroComponente()));
    medida->setTextFormat(Qt::PlainText);
    const QFont arial(QStringLiteral("Arial"), 20);
    medida->setFont(arial);
    medida->setText(Fonte.Texto);
    const QFontMetrics fm(arial);
    // Example: the first source's text 100 wide in Arial 20 puts the label at 10, 100 wide, and
    // the panel at 5, 85 wide and 40 high; the next source starts at x 110.
    medida->setGeometry(x + 20, topo + 2, fm.horizontalAdvance(Fonte.Texto), fm.height());
    painel->setGeometry(x + 15, topo, medida->width() - 15, 40);
    // A panel past the holder's right margin wraps to a new row 50 lower, panel at x 5 and label
    // at x 10; later elements follow on that row.
    if (painel->x() + painel->width() > PanelTabelas->width() - 20) {
        medida->move(10, topo + 52);
        painel->move(5, topo + 50);
    }
    painel->show();
    RotulosFontes.append(medida);
    PaineisFontes.append(painel);
}

void TPaginaNova::excluaElemento()
{
    // The caller keeps the lists non-empty; panel and label are removed as a pair, so both lists
    // stay the same length.
    QLabel *medida = RotulosFontes.takeLast();
    QLabel *painel = PaineisFontes.takeLast();
    medida->hide();
    painel->hide();
    delete medida;
    delete painel;
}

void TPaginaNova::cbNovosCloseUp()
{
    // Nothing left to choose, or no current entry: only the error is shown and no source is added.
    if (cbNovos->count() == 0 || cbNovos->currentIndex() < 0) {
        avisa(m_ambiente, QStringLiteral("Não existem mais tabelas para serem selecionadas!"), TTipoMensagem::Erro);
        return;
    }
    // Read before the add: combo visibility is recomputed only if sources already existed.
    const bool haviaFontes = m_ambiente.Assistente->Modelo.QuantidadeFontes() > 0;
    // The entry's text and its data joined by a tab form the string IncluaFonte receives.
    const QString entrada = cbNovos->currentText() + QLatin1Char('\t') + cbNovos->currentData().toString();
    m_ambiente.Assistente->IncluaFonte(entrada);
    if (haviaFontes)
        TrataComboFontes(TIdPagina::pgNova);
}

void TPaginaNova::Entra(TIdPagina)
{
    TrataComboFontes(TIdPagina::pgNova);
}

bool TPaginaNova::Sai(TIdPagina Para)
{
    TrataComboFontes(Para);
    // Leaving is never refused; only the combo's visibility changes.
    return true;
}

std::optional<TIdPagina> TPaginaNova::Avanca()
{
    if (m_ambiente.Assistente->Modelo.QuantidadeFontes() == 0) {
        avisa(m_ambiente, QStringLiteral("Escolha ao menos uma fonte de dados!"), TTipoMensagem::Erro);
        // nullopt keeps the wizard on this page.
        return std::nullopt;
    }
    return TIdPagina::pgEscolheCampos;
}

std::optional<TIdPagina> TPaginaNova::Volta()
{
    if (m_ambiente.Assistente->Modelo.QuantidadeFontes() == 0)
        return TIdPagina::pgAbreFormato;
    // With sources, one back step removes the last source and the wizard stays on this page.
    m_ambiente.Assistente->ExcluaFonte();
    TrataComboFontes(TIdPagina::pgNova);
    return TIdPagina::pgNova;
}

void TPaginaNova::DefinaTextosFontes(const QStringList &Textos)
{
    // Replaces the hidden list's texts; the next atualize rewrites them from the model's sources.
    LbFontes->clear();
    LbFontes->addItems(Textos);
}
