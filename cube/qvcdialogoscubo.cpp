/*
 * Dialogs over a cube grid model: the visible members of a dimension, the visible summary
 * sub-functions, the editing of a calculated summary, and a progress reporter. Each dialog fills
 * its widgets from the model in its constructor and keeps indices or insertion text in
 * Qt::UserRole. After the dialog runs, Aplica reads the widgets back and writes the model. The
 * formula dialog validates in accept before it closes. TProgressoCubo owns a progress dialog from
 * Begin to End and reports cancellation through Step.
 */
#include "cube/qvcdialogoscubo.h"
#include "cube/qvctextoscubo.h"
#include "cube/xhformula.h"

#include "platform/interaction.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTextBlock>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace ombrix::cube;

namespace {
// Ok accepts and Cancel rejects the dialog, which owns the box.
QDialogButtonBox *botoesOkCancela(QDialog *d)
{
    auto *b = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
    QObject::connect(b, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return b;
}
} // namespace

// ---- members ----------------------------------------------------------------------------------

TDialogoMembros::TDialogoMembros(TGridInfo &Modelo, int Dim, QWidget *parent)
    : QDialog(parent), m_modelo(Modelo), m_dim(Dim)
{
    setObjectName(QStringLiteral("DialogoMembros"));
    TDimensionState *st = m_modelo.DimState(Dim);
    setWindowTitle(TextosCubo::MembrosDe.arg(st->DisplayName()));
    auto *v = new QVBoxLayout(this);
    Lista = new QListWidget(this);
    Lista->setObjectName(QStringLiteral("Lista"));
    Lista->setUniformItemSizes(true);
    // Only level-1 nodes are listed, in display order, and out-of-range indices are skipped. Each
    // item keeps its node index, so Aplica does not depend on list positions.
    for (int n : st->DisplayOrder()) {
        if (n < 0 || n >= st->NodeCount() || st->NodeLevel(n) != 1)
            continue;
        auto *i = new QListWidgetItem(st->NodeCaption(n), Lista);
        i->setData(Qt::UserRole, n);
        i->setFlags(i->flags() | Qt::ItemIsUserCheckable);
        i->setCheckState(st->NodeVisible(n) ? Qt::Checked : Qt::Unchecked);
    }
    auto *h = new QHBoxLayout;
    auto *todos = new QPushButton(TextosCubo::Todos, this);
    auto *nenhum = new QPushButton(TextosCubo::Nenhum, this);
    // Shared by both buttons. It changes only the check states; the model is untouched until
    // Aplica.
    auto marca = [this](Qt::CheckState s) {
        for (int r = 0; r < Lista->count(); ++r)
            Lista->item(r)->setCheckState(s);
    };
    connect(todos, &QPushButton::clicked, this, [marca] { marca(Qt::Checked); });
    connect(nenhum, &QPushButton::clicked, this, [marca] { marca(Qt::Unchecked); });
    h->addWidget(todos);
    h->addWidget(nenhum);
    h->addStretch();
    v->addWidget(Lista);
    v->addLayout(h);
    v->addWidget(botoesOkCancela(this));
    resize(320, 420);
}

bool TDialogoMembros::Aplica()
{
    TDimensionState *st = m_modelo.DimState(m_dim);
    bool mudou = false;
    for (int r = 0; r < Lista->count(); ++r) {
        const int n = Lista->item(r)->data(Qt::UserRole).toInt();
        const bool visivel = Lista->item(r)->checkState() == Qt::Checked;
        // Only nodes whose visibility differs are set, so ApplyMemberChange runs only when at
        // least one changed.
        if (st->NodeVisible(n) != visivel) {
            st->SetNodeVisible(n, visivel);
            mudou = true;
        }
    }
    if (mudou)
        st->ApplyMemberChange(st->Area() == dgPage);
    return mudou;
}

// ---- summaries ----------------------------------------------------------------------------

TDialogoSumarios::TDialogoSumarios(TGridInfo &Modelo, QWidget *parent) : QDialog(parent), m_modelo(Modelo)
{
    setObjectName(QStringLiteral("DialogoSumarios"));
    setWindowTitle(TextosCubo::TituloSumarios);
    auto *v = new QVBoxLayout(this);
    Arvore = new QTreeWidget(this);
    Arvore->setObjectName(QStringLiteral("Arvore"));
    Arvore->setHeaderHidden(true);
    TSummarySettings &s = m_modelo.SummarySettings();
    TFunctionDefs &defs = m_modelo.FunctionDefs();
    for (int i = 0; i < s.Count(); ++i) {
        TSummaryInfo *item = s.Items(i);
        auto *raiz = new QTreeWidgetItem(Arvore, {item->DisplayName});
        raiz->setData(0, Qt::UserRole, i);
        // A calculated summary has only its value.
        const int funcoes = item->IsCalculated() ? 1 : std::min(defs.Count(), FunctionCount);
        for (int f = 0; f < funcoes; ++f) {
            auto *fi = new QTreeWidgetItem(raiz, {defs.Items(f).DisplayName});
            fi->setData(0, Qt::UserRole, f);
            for (int sub = 0; sub < SubFunctionCount; ++sub) {
                auto *si = new QTreeWidgetItem(fi, {SubFunctionName(sub)});
                si->setData(0, Qt::UserRole, sub);
                si->setFlags(si->flags() | Qt::ItemIsUserCheckable);
                si->setCheckState(0, item->Functions[size_t(f)].Sub[size_t(sub)].Visible ? Qt::Checked : Qt::Unchecked);
            }
        }
        raiz->setExpanded(true);
    }
    v->addWidget(Arvore);
    v->addWidget(botoesOkCancela(this));
    resize(380, 480);
}

void TDialogoSumarios::Aplica()
{
    TSummarySettings &s = m_modelo.SummarySettings();
    for (int i = 0; i < Arvore->topLevelItemCount(); ++i) {
        QTreeWidgetItem *raiz = Arvore->topLevelItem(i);
        // Indices come from the Qt::UserRole data the constructor stored, not from tree positions.
        TSummaryInfo *item = s.Items(raiz->data(0, Qt::UserRole).toInt());
        for (int f = 0; f < raiz->childCount(); ++f) {
            QTreeWidgetItem *fi = raiz->child(f);
            const int func = fi->data(0, Qt::UserRole).toInt();
            for (int k = 0; k < fi->childCount(); ++k) {
                QTreeWidgetItem *si = fi->child(k);
                item->Functions[size_t(func)].Sub[size_t(si->data(0, Qt::UserRole).toInt())].Visible =
                    si->checkState(0) == Qt::Checked;
            }
        }
    }
    // Called on every apply, whether or not a check changed.
    m_modelo.SummariesChanged(false);
}

// ---- formula ------------------------------------------------------------------------------

TDialogoFormula::TDialogoFormula(TGridInfo &Modelo, const QString &Nome, QWidget *parent)
    : QDialog(parent), m_modelo(Modelo), m_original(Nome)
{
    setObjectName(QStringLiteral("fmFormula"));
    setWindowTitle(TextosCubo::TituloFormula);
    auto *v = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    ed_Nome = new QLineEdit(this);
    ed_Nome->setObjectName(QStringLiteral("ed_Nome"));
    me_Formula = new QPlainTextEdit(this);
    me_Formula->setObjectName(QStringLiteral("me_Formula"));
    ed_Mascara = new QLineEdit(this);
    ed_Mascara->setObjectName(QStringLiteral("ed_Mascara"));
    f->addRow(TextosCubo::NomeFormula, ed_Nome);
    f->addRow(TextosCubo::TextoFormula, me_Formula);
    f->addRow(TextosCubo::MascaraFormula, ed_Mascara);
    v->addLayout(f);
    lb_Erro = new QLabel(this);
    lb_Erro->setObjectName(QStringLiteral("lb_Erro"));
    lb_Erro->setTextFormat(Qt::PlainText);
    lb_Erro->setStyleSheet(QStringLiteral("color: #b00000"));
    v->addWidget(lb_Erro);
    v->addWidget(new QLabel(TextosCubo::SumariosDisponiveis, this));
    Sumarios = new QTreeWidget(this);
    Sumarios->setObjectName(QStringLiteral("Sumarios"));
    Sumarios->setHeaderHidden(true);
    const TSummarySettings &s = m_modelo.SummarySettings();
    for (int i = 0; i < s.Count(); ++i) {
        const TSummaryInfo *item = s.Items(i);
        // Neither the edited summary nor other formulas can be referred to.
        if (item->IsCalculated())
            continue;
        auto *raiz = new QTreeWidgetItem(Sumarios, {item->DisplayName});
        // The insertion text quotes the display name. A function's child appends the quoted
        // function name after a dot, giving "X"."F" for summary X and function F.
        raiz->setData(0, Qt::UserRole, QStringLiteral("\"%1\"").arg(item->DisplayName));
        for (int k = 0; k < FunctionCount; ++k) {
            auto *fi = new QTreeWidgetItem(raiz, {QString::fromUtf8(FunctionNames[size_t(k)])});
            fi->setData(0, Qt::UserRole,
                        QStringLiteral("\"%1\".\"%2\"").arg(item->DisplayName, QString::fromUtf8(FunctionNames[size_t(k)])));
        }
    }
    connect(Sumarios, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *i) {
        me_Formula->insertPlainText(i->data(0, Qt::UserRole).toString());
        me_Formula->setFocus();
    });
    // A given name fills the fields only when it names a calculated summary; otherwise they stay
    // empty.
    if (!Nome.isEmpty())
        if (const TSummaryInfo *item = s.FindByFieldName(Nome); item && item->IsCalculated()) {
            ed_Nome->setText(item->DisplayName);
            me_Formula->setPlainText(item->Formula());
            ed_Mascara->setText(item->Functions[0].Sub[0].FormatString);
        }
    v->addWidget(Sumarios);
    v->addWidget(botoesOkCancela(this));
    resize(460, 460);
}

QString TDialogoFormula::Valida()
{
    const QString nome = ed_Nome->text().trimmed();
    if (nome.isEmpty())
        return TextosCubo::FormulaSemNome;
    const TSummarySettings &s = m_modelo.SummarySettings();
    // A display name may match only the summary being edited, and names are compared with
    // textKeyEquals.
    for (int i = 0; i < s.Count(); ++i)
        if (textKeyEquals(s.Items(i)->DisplayName, nome) && !textKeyEquals(s.Items(i)->FieldName, m_original))
            return TextosCubo::NomeRepetido;
    const TSummaryInfo *proprio = m_original.isEmpty() ? nullptr : s.FindByFieldName(m_original);
    try {
        // Building the parser over the summaries and the edited one is the validation; the parser
        // itself is discarded.
        TFormulaParser teste(me_Formula->toPlainText(), &s, proprio);
    } catch (const EParseError &e) {
        // The caret is taken as 1-based and clamped to the text length before the cursor moves. A
        // caret of 0 leaves the cursor where it is.
        if (e.caret() > 0) {
            QTextCursor c = me_Formula->textCursor();
            c.setPosition(std::min(e.caret() - 1, int(me_Formula->toPlainText().size())));
            me_Formula->setTextCursor(c);
        }
        me_Formula->setFocus();
        return e.mensagem();
    }
    return {};
}

bool TDialogoFormula::Aplica()
{
    TSummarySettings &s = m_modelo.SummarySettings();
    // When editing, the old calculated summary is removed first, and then the summary is added
    // anew under the name now typed.
    if (!m_original.isEmpty())
        s.RemoveCalculated(m_original);
    TSummaryInfo *item = s.AddCalculated(ed_Nome->text().trimmed(), me_Formula->toPlainText());
    // A mask, when given, goes into the first sub-function of the first function, the same slot
    // the constructor reads.
    if (!ed_Mascara->text().isEmpty()) {
        item->Functions[0].Sub[0].FormatString = ed_Mascara->text();
        m_modelo.SummariesChanged(false);
    }
    return item != nullptr;
}

void TDialogoFormula::accept()
{
    // Invalid input shows its message and keeps the dialog open; valid input clears the label.
    const QString erro = Valida();
    lb_Erro->setText(erro);
    if (!erro.isEmpty())
        return;
    QDialog::accept();
}

// ---- progress -----------------------------------------------------------------------------

TProgressoCubo::TProgressoCubo(QWidget *Pai) : m_pai(Pai) {}

TProgressoCubo::~TProgressoCubo() = default;

void TProgressoCubo::Begin(const QString &title)
{
    m_cancelado = false;
    // A range of 0 to 0 makes the dialog a busy indicator that shows only after 300 ms. Auto reset
    // and auto close are off, so only End closes it.
    m_dialogo = std::make_unique<QProgressDialog>(title, TextosCubo::Cancelar, 0, 0, m_pai);
    m_dialogo->setObjectName(QStringLiteral("ProgressoCubo"));
    m_dialogo->setWindowModality(Qt::WindowModal);
    m_dialogo->setMinimumDuration(300);
    m_dialogo->setAutoReset(false);
    m_dialogo->setAutoClose(false);
    // A Cancel click only sets the flag, which Step then returns.
    QObject::connect(m_dialogo.get(), &QProgressDialog::canceled, [this] { m_cancelado = true; });
}

bool TProgressoCubo::Step(const QString &text)
{
    if (m_dialogo) {
        m_dialogo->setLabelText(text);
        m_dialogo->setValue(0);
    }
    if (AoPasso)
        AoPasso(*this);
    // The dialog is window-modal: the rest of the window takes no input meanwhile.
    QApplication::processEvents();
    // Returns false once the user or Cancela has cancelled, until the next Begin clears the flag.
    return !m_cancelado;
}

void TProgressoCubo::Cancela()
{
    m_cancelado = true;
    if (m_dialogo)
        m_dialogo->cancel();
}

void TProgressoCubo::End()
{
    if (m_dialogo)
        m_dialogo->close();
    // Without a dialog, Step still calls AoPasso and still reports the flag.
    m_dialogo.reset();
}
