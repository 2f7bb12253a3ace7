/*
 * Runs the virtual-column editor over a TColunasVirtuais held by reference. The list mirrors the
 * columns' texts, and the three edits show the selected column. A state set by defina (1 browsing,
 * 2 editing the selected column, 3 entering a new one) enables either the list with Novo/Excluir
 * or Ok/Cancelar: typing while browsing moves to 2, and Novo moves to 3. Ok validates, changes or
 * creates the column, refills the list, reports syntax errors or failing records, reopens the
 * dataset, sets the change marks and calls AposAlterar. The m_preenchendo flag mutes the list and
 * edit signals while the code itself fills them.
 */
#include "query/qvfcpoex.h"

#include "core/qvfmensageiro.h"
#include "core/qvufnger_geral.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_alteracoes.h"
#include "core/qvufnger_tipos.h"
#include "query/qvfmonex.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

using namespace ombrix::query;

namespace {
const QString kTitulo = QStringLiteral("OMBRIX BI");

// Sets the wait cursor for as long as the object lives; the destructor restores it on any exit
// from the scope, including an exception passing through.
struct CursorEspera {
    CursorEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursorEspera() { QApplication::restoreOverrideCursor(); }
};
} // namespace

TfrmCamposExpr::TfrmCamposExpr(TColunasVirtuais &Colunas, QWidget *parent) : QDialog(parent), m_colunas(Colunas)
{
    setObjectName(QStringLiteral("frmCamposExpr"));
    setWindowTitle(QStringLiteral("Colunas virtuais"));
    auto *raiz = new QVBoxLayout(this);

    auto *lista = new QGroupBox(QStringLiteral("Lista de colunas virtuais"), this);
    auto *ll = new QHBoxLayout(lista);
    lt_Expressao = new QListWidget(lista);
    lt_Expressao->setObjectName(QStringLiteral("lt_Expressao"));
    ll->addWidget(lt_Expressao, 1);
    auto *lb = new QVBoxLayout;
    bt_Novo = BotaoDialogo(lista, "bt_Novo", QStringLiteral("Novo"));
    bt_Excluir = BotaoDialogo(lista, "bt_Excluir", QStringLiteral("Excluir"));
    lb->addWidget(bt_Novo);
    lb->addWidget(bt_Excluir);
    lb->addStretch(1);
    ll->addLayout(lb);
    raiz->addWidget(lista, 1);

    auto *grupo = new QGroupBox(QStringLiteral("Expressão"), this);
    auto *form = new QFormLayout(grupo);
    ed_Expressao = new QLineEdit(grupo);
    ed_Expressao->setObjectName(QStringLiteral("ed_Expressao"));
    // The builder's button inside the edit shows an icon only: "..." drawn as one.
    QPixmap reticencias(16, 16);
    reticencias.fill(Qt::transparent);
    {
        QPainter p(&reticencias);
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(reticencias.rect(), Qt::AlignCenter, QStringLiteral("..."));
    }
    QAction *montador = ed_Expressao->addAction(QIcon(reticencias), QLineEdit::TrailingPosition);
    montador->setObjectName(QStringLiteral("ac_MontaExpressao"));
    montador->setText(QStringLiteral("..."));
    montador->setToolTip(QStringLiteral("Montador de expressões"));
    ed_DisplayLabel = new QLineEdit(grupo);
    ed_DisplayLabel->setObjectName(QStringLiteral("ed_DisplayLabel"));
    ed_QtdDecimal = new QLineEdit(QStringLiteral("0"), grupo);
    ed_QtdDecimal->setObjectName(QStringLiteral("ed_QtdDecimal"));
    form->addRow(QStringLiteral("Expressão"), ed_Expressao);
    form->addRow(QStringLiteral("Apresentação"), ed_DisplayLabel);
    form->addRow(QStringLiteral("Decimais"), ed_QtdDecimal);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    bt_Ok = BotaoDialogo(grupo, "bt_Ok", QStringLiteral("&Ok"));
    bt_Cancel = BotaoDialogo(grupo, "bt_Cancel", QStringLiteral("&Cancelar"));
    botoes->addWidget(bt_Ok);
    botoes->addWidget(bt_Cancel);
    form->addRow(botoes);
    raiz->addWidget(grupo);

    auto *fim = new QHBoxLayout;
    fim->addStretch(1);
    bt_Fechar = BotaoDialogo(this, "bt_Fechar", QStringLiteral("Fechar"));
    fim->addWidget(bt_Fechar);
    raiz->addLayout(fim);

    // The row number sent by the signal is ignored, because lt_ExpressaoClick reads currentRow
    // itself.
    connect(lt_Expressao, &QListWidget::currentRowChanged, this, [this] { lt_ExpressaoClick(); });
    connect(bt_Novo, &QPushButton::clicked, this, &TfrmCamposExpr::bt_NovoClick);
    connect(bt_Excluir, &QPushButton::clicked, this, &TfrmCamposExpr::bt_ExcluirClick);
    connect(bt_Ok, &QPushButton::clicked, this, &TfrmCamposExpr::bt_OkClick);
    connect(bt_Cancel, &QPushButton::clicked, this, &TfrmCamposExpr::bt_CancelClick);
    // Fechar accepts the dialog only when no edit is pending or the user agrees to drop it.
    connect(bt_Fechar, &QPushButton::clicked, this, [this] {
        if (podeFechar())
            done(QDialog::Accepted);
    });
    connect(montador, &QAction::triggered, this, &TfrmCamposExpr::ed_ExpressaoCustomDlg);
    // Every change to an edit goes to mudou, which moves only from browsing to editing, and only
    // when the code is not the one filling the edits.
    for (QLineEdit *e : {ed_Expressao, ed_DisplayLabel, ed_QtdDecimal})
        connect(e, &QLineEdit::textChanged, this, &TfrmCamposExpr::mudou);
    resize(560, 400);
    defina(1);
}

void TfrmCamposExpr::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TfrmCamposExpr::preenchaLista()
{
    // The row is kept across the refill only while it still exists; with 3 items and row 3
    // selected, nothing is selected afterwards and currentRow stays -1.
    const int atual = lt_Expressao->currentRow();
    // clear() and addItem emit currentRowChanged, and this guard stops lt_ExpressaoClick from
    // loading the edits partway through the refill.
    m_preenchendo = true;
    lt_Expressao->clear();
    for (const auto &i : m_colunas.Itens())
        lt_Expressao->addItem(i.Texto);
    if (atual >= 0 && atual < lt_Expressao->count())
        lt_Expressao->setCurrentRow(atual);
    m_preenchendo = false;
}

void TfrmCamposExpr::FormShow()
{
    preenchaLista();
    // The first column is selected under the guard, and the edits are then loaded once by the
    // explicit call below.
    if (lt_Expressao->count() > 0 && lt_Expressao->currentRow() < 0) {
        m_preenchendo = true;
        lt_Expressao->setCurrentRow(0);
        m_preenchendo = false;
    }
    lt_ExpressaoClick();
    // Each showing returns to browsing, so any state left from an earlier showing is dropped.
    defina(1);
}

void TfrmCamposExpr::lt_ExpressaoClick()
{
    if (m_preenchendo)
        return;
    // Filling the edits fires textChanged; the flag keeps mudou from treating that as a user edit.
    m_preenchendo = true;
    if (const TExpressionField *e = m_colunas.Coluna(lt_Expressao->currentRow())) {
        ed_DisplayLabel->setText(e->DisplayLabel);
        // The expression shown is the list item's Texto, the same text the list displays, not a
        // field of the column.
        ed_Expressao->setText(m_colunas.Itens()[size_t(lt_Expressao->currentRow())].Texto);
        ed_QtdDecimal->setText(QString::number(e->Decimais));
    } else {
        ed_DisplayLabel->clear();
        ed_Expressao->clear();
        ed_QtdDecimal->setText(QStringLiteral("0"));
    }
    m_preenchendo = false;
}

void TfrmCamposExpr::mudou()
{
    // In state 3 the form stays 3, so Ok still creates a new column rather than changing the
    // selected one.
    if (!m_preenchendo && m_estado == 1)
        defina(2);
}

// Ok and Cancelar are enabled exactly when the state is not browsing, and podeFechar relies on
// that to detect a pending edit.
void TfrmCamposExpr::defina(int Estado)
{
    m_estado = Estado;
    const bool navegando = Estado == 1;
    lt_Expressao->setEnabled(navegando);
    bt_Novo->setEnabled(navegando);
    bt_Excluir->setEnabled(navegando);
    bt_Ok->setEnabled(!navegando);
    bt_Cancel->setEnabled(!navegando);
}

void TfrmCamposExpr::bt_NovoClick()
{
    // The edits are cleared under the guard so the form goes straight to state 3 without passing
    // through state 2.
    m_preenchendo = true;
    ed_Expressao->clear();
    ed_DisplayLabel->clear();
    ed_QtdDecimal->setText(QStringLiteral("0"));
    m_preenchendo = false;
    ed_Expressao->setFocus();
    defina(3);
}

// Only the state changes; the edits keep what was typed until the next selection or showing
// reloads them.
void TfrmCamposExpr::bt_CancelClick() { defina(1); }

void TfrmCamposExpr::ed_ExpressaoCustomDlg()
{
    QString expressao = ed_Expressao->text();
    // The builder works on a copy, and the edit changes only when it returns true; that setText
    // then moves a browsing form to editing.
    if (MonteExpressao(QStringLiteral("Expressão"), expressao, m_colunas.DataSet, this))
        ed_Expressao->setText(expressao);
}

void TfrmCamposExpr::bt_OkClick()
{
    // ValideColunaVirtual sets foco: 0 sends focus to the expression, anything else to the
    // caption.
    int foco = 0;
    const QString erro = ValideColunaVirtual(ed_Expressao->text(), ed_DisplayLabel->text(), &foco);
    if (!erro.isEmpty()) {
        MostraMensagem(erro, kTitulo, TTipoMensagem::Informacao);
        (foco == 0 ? ed_Expressao : ed_DisplayLabel)->setFocus();
        return;
    }
    const QString sintaxe = QStringLiteral("Erro de sintaxe. Esta expressão não irá aparecer na consulta!");
    {
        CursorEspera espera;
        const int atual = lt_Expressao->currentRow();
        try {
            TExpressionField *e = nullptr;
            // A column is changed in place only in state 2 with an existing selected column;
            // otherwise a new one is created.
            if (m_estado == 2 && m_colunas.Quantidade() > 0 && atual >= 0) {
                m_colunas.AltereColuna(atual, ed_Expressao->text(), ed_DisplayLabel->text(), ed_QtdDecimal->text());
                e = m_colunas.Coluna(atual);
            } else {
                TFieldVirtual r;
                r.Descricao = ed_DisplayLabel->text();
                r.Expressao = ed_Expressao->text();
                bool ok = false;
                // Decimals that do not parse or fall outside 0..255 become 0: " 2 " gives 2, "300"
                // gives 0.
                const int d = ed_QtdDecimal->text().trimmed().toInt(&ok);
                r.Decimais = quint8(ok && d >= 0 && d < 256 ? d : 0);
                r.Estado = 3;
                e = m_colunas.CrieColunaVirtual(r);
            }
            preenchaLista();
            // A new column is selected as the last row; a changed one keeps its row, which
            // preenchaLista preserved.
            if (m_estado != 2) {
                m_preenchendo = true;
                lt_Expressao->setCurrentRow(lt_Expressao->count() - 1);
                m_preenchendo = false;
            }
            // A column with a syntax error stays in the list; its error position is logged only
            // when it is above zero.
            if (e && e->Erro()) {
                if (e->PosicaoErro() > 0)
                    GravaLog(QStringLiteral("Coluna virtual %1: posição %2: %3")
                                 .arg(e->FieldName)
                                 .arg(e->PosicaoErro())
                                 .arg(e->MensagemErro()));
                MostraMensagem(sintaxe, kTitulo, TTipoMensagem::Erro);
            } else if (e && e->RegistrosComFalha() > 0) {
                MostraMensagem(TextoColunasVirtuaisComErro({e->DisplayLabel}), QStringLiteral("Atenção"),
                               TTipoMensagem::Informacao);
            }
        } catch (const ombrix::Erro &x) {
            // The list is refilled after a failure so it shows whatever columns now exist.
            preenchaLista();
            MostraMensagem(sintaxe + QStringLiteral("\r\n") + x.mensagem(), kTitulo, TTipoMensagem::Erro);
        }
        if (m_colunas.DataSet && !m_colunas.DataSet->isActive())
            m_colunas.DataSet->open();
    }
    // The change marks, the name reload and AposAlterar run even after a syntax error or an
    // exception.
    if (Alteracoes)
        Alteracoes->Resultado = true;
    defina(1);
    if (m_colunas.DataSet)
        RecarregueNomesCampos(*m_colunas.DataSet, m_colunas.Nomes);
    if (Alteracoes)
        Alteracoes->MarcaFormatoAlterado(true);
    if (AposAlterar)
        AposAlterar();
}

void TfrmCamposExpr::bt_ExcluirClick()
{
    const int pos = lt_Expressao->currentRow();
    // ExcluaColuna returns a refusal text when it will not delete; in that case nothing else is
    // touched.
    if (pos >= 0 && pos < m_colunas.Quantidade()) {
        if (const QString recusa = m_colunas.ExcluaColuna(pos); !recusa.isEmpty()) {
            MostraMensagem(recusa, kTitulo, TTipoMensagem::Informacao);
            lt_Expressao->setFocus();
            return;
        }
        if (m_colunas.DataSet && !m_colunas.DataSet->isActive())
            m_colunas.DataSet->open();
        preenchaLista();
        m_preenchendo = true;
        // The same position stays selected, or the new last row when the last column was deleted;
        // an empty list gives -1.
        lt_Expressao->setCurrentRow(std::min(pos, lt_Expressao->count() - 1));
        m_preenchendo = false;
        // The guarded selection loaded nothing, so the edits are loaded here.
        lt_ExpressaoClick();
        if (Alteracoes)
            Alteracoes->Resultado = true;
        if (m_colunas.DataSet)
            RecarregueNomesCampos(*m_colunas.DataSet, m_colunas.Nomes);
        if (AposAlterar)
            AposAlterar();
    }
    lt_Expressao->setFocus();
}

bool TfrmCamposExpr::podeFechar()
{
    // A disabled Ok means the form is browsing, with nothing to lose.
    if (!bt_Ok->isEnabled())
        return true;
    return MostraMensagem(QStringLiteral("Cancelar a Inclusão/Alteração da expressão?"), kTitulo,
                          TTipoMensagem::SimNao);
}

void TfrmCamposExpr::closeEvent(QCloseEvent *e)
{
    // Closing the window and Escape (through reject) both ask before discarding a pending edit.
    if (podeFechar())
        QDialog::closeEvent(e);
    else
        e->ignore();
}

void TfrmCamposExpr::reject()
{
    if (podeFechar())
        QDialog::reject();
}
