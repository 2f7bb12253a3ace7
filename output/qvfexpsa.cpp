/*
 * Builds a dialog where the user types a subject and moves column captions from a sorted source
 * list into a destination list, which must end up with either no keys or exactly two. Four buttons
 * move the selected items or all items between the lists through moveItens. AtualizeBotoes enables
 * each pair only while the list it takes from has items, and it runs again on every show. OK and
 * Aplica share one check but close with different result codes, so the caller can tell them apart;
 * Cancelar rejects.
 */
#include "output/qvfexpsa.h"

#include "core/qvfmensageiro.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QPushButton *botao(QWidget *pai, const char *nome, const QString &texto)
{
    // Auto-default is off, so Enter does not press this button; only btOK is made the default
    // below.
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->setAutoDefault(false);
    return b;
}

// Moves the items of De (all, or the selected ones) to the end of Para, in list order.
void moveItens(QListWidget *De, QListWidget *Para, bool Todos)
{
    QStringList textos;
    // The index advances only when an item stays, because takeItem shifts the items after it up
    // one place.
    for (int i = 0; i < De->count();) {
        if (Todos || De->item(i)->isSelected()) {
            textos << De->item(i)->text();
            delete De->takeItem(i);
        } else {
            ++i;
        }
    }
    // When Para is SrcList, whose sorting is on, the moved items take their sorted places rather
    // than the end.
    Para->addItems(textos);
}
} // namespace

TfrmHalvet::TfrmHalvet(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmHalvet"));
    setWindowTitle(QStringLiteral("Exportação de relatório para o Ombrix SAC & Kelvo"));
    auto *raiz = new QVBoxLayout(this);
    raiz->addWidget(new QLabel(QStringLiteral("Assunto do Atendimento"), this));
    EdAssunto = new QLineEdit(this);
    EdAssunto->setObjectName(QStringLiteral("EdAssunto"));
    raiz->addWidget(EdAssunto);

    auto *listas = new QGridLayout;
    listas->addWidget(new QLabel(QStringLiteral("Campos"), this), 0, 0);
    listas->addWidget(new QLabel(QStringLiteral("Chave do Cliente (Filial e Código)"), this), 0, 2);
    SrcList = new QListWidget(this);
    SrcList->setObjectName(QStringLiteral("SrcList"));
    SrcList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Only the source list sorts; the destination keeps the order of inclusion, which gives the
    // key order branch, then code.
    SrcList->setSortingEnabled(true);
    DstList = new QListWidget(this);
    DstList->setObjectName(QStringLiteral("DstList"));
    DstList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto *meio = new QVBoxLayout;
    IncludeBtn = botao(this, "IncludeBtn", QStringLiteral(">"));
    IncAllBtn = botao(this, "IncAllBtn", QStringLiteral(">>"));
    ExcludeBtn = botao(this, "ExcludeBtn", QStringLiteral("<"));
    ExAllBtn = botao(this, "ExAllBtn", QStringLiteral("<<"));
    meio->addStretch(1);
    for (QPushButton *b : {IncludeBtn, IncAllBtn, ExcludeBtn, ExAllBtn})
        meio->addWidget(b);
    meio->addStretch(1);
    listas->addWidget(SrcList, 1, 0);
    listas->addLayout(meio, 1, 1);
    listas->addWidget(DstList, 1, 2);
    raiz->addLayout(listas, 1);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    btOK = botao(this, "btOK", QStringLiteral("OK"));
    btOK->setDefault(true);
    btAplica = botao(this, "btAplica", QStringLiteral("Aplica"));
    btCancel = botao(this, "btCancel", QStringLiteral("Cancelar"));
    for (QPushButton *b : {btOK, btAplica, btCancel})
        botoes->addWidget(b);
    raiz->addLayout(botoes);

    connect(IncludeBtn, &QPushButton::clicked, this, [this] { IncluaSelecionados(); });
    connect(IncAllBtn, &QPushButton::clicked, this, [this] { IncluaTodos(); });
    connect(ExcludeBtn, &QPushButton::clicked, this, [this] { ExcluaSelecionados(); });
    connect(ExAllBtn, &QPushButton::clicked, this, [this] { ExcluaTodos(); });
    // Both buttons go through btOKClick, which tells them apart by the sender pointer.
    connect(btOK, &QPushButton::clicked, this, [this] { btOKClick(btOK); });
    connect(btAplica, &QPushButton::clicked, this, [this] { btOKClick(btAplica); });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(520, 360);
}

void TfrmHalvet::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Runs on every show, so the move buttons match lists the caller filled before showing the
    // dialog.
    FormShow();
}

// Each pair is enabled by the item count of the list it takes from, not by a selection, so '>'
// with nothing selected moves nothing.
void TfrmHalvet::AtualizeBotoes()
{
    IncludeBtn->setEnabled(SrcList->count() > 0);
    IncAllBtn->setEnabled(SrcList->count() > 0);
    ExcludeBtn->setEnabled(DstList->count() > 0);
    ExAllBtn->setEnabled(DstList->count() > 0);
}

void TfrmHalvet::IncluaSelecionados()
{
    moveItens(SrcList, DstList, false);
    AtualizeBotoes();
}

void TfrmHalvet::IncluaTodos()
{
    moveItens(SrcList, DstList, true);
    AtualizeBotoes();
}

void TfrmHalvet::ExcluaSelecionados()
{
    moveItens(DstList, SrcList, false);
    AtualizeBotoes();
}

void TfrmHalvet::ExcluaTodos()
{
    moveItens(DstList, SrcList, true);
    AtualizeBotoes();
}

void TfrmHalvet::btOKClick(QObject *Sender)
{
    // Zero keys or exactly two pass; with 1 or 3 chosen the warning shows and the dialog stays
    // open.
    if (DstList->count() != 0 && DstList->count() != 2) {
        MostraMensagem(QStringLiteral("É necessário informar 2 chaves para o cliente"), QStringLiteral("Aviso"),
                       TTipoMensagem::Aviso);
        return;
    }
    // Aplica (2) differs from Accepted (1), so exec returns which of the two buttons closed the
    // dialog.
    done(Sender == btAplica ? Aplica : QDialog::Accepted);
}
