/*
 * A sector register dialog over the given database. A combo lists the sectors, each with its name
 * as text and its code as data. Picking a sector enters edit mode, filled from that combo item;
 * New enters edit mode blank. Ok saves through the free GraveSetor and reloads the list, and
 * Delete asks first and then calls ExcluiSetor. modoEdicao switches between browsing, where only
 * the combo and New are enabled, and editing, where the field and the other buttons are enabled.
 * Leaving edit mode forgets the current sector. F10, F12 and Escape mirror the buttons. m_gravado
 * keeps the code returned by the last successful save.
 */
#include "tools/qvfsetor.h"

#include "core/qvfmensageiro.h"
#include "core/qvufnger_log.h"
#include "tools/qvccomuns.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmSetor::TfrmSetor(QSqlDatabase Db, QWidget *parent) : QDialog(parent), m_db(Db)
{
    GravaLog(QStringLiteral("CreateForm - Inicio"));
    setObjectName(QStringLiteral("frmSetor"));
    setWindowTitle(QStringLiteral("Cadastro de Setores") + QStringLiteral(" - ") + QStringLiteral("3.3"));
    cb_Setor = new QComboBox(this);
    cb_Setor->setObjectName(QStringLiteral("cb_Setor"));
    cb_Setor->setEditable(false);
    cb_Setor->setMinimumWidth(200);
    const auto botao = [this](const char *nome, const QString &texto, const QString &dica) {
        return BotaoPlano(this, nome, texto, dica);
    };
    bt_Novo = botao("bt_Novo", QStringLiteral("&Novo"), QStringLiteral("Insere novo usuário. Via teclado use F10."));
    bt_Desfazer = botao("bt_Desfazer", QStringLiteral("&Desfaz"),
                        QStringLiteral("Cancela a edição do registro. Via teclado use Escape."));
    bt_Excluir = botao("bt_Excluir", QStringLiteral("&Exclui"), QStringLiteral("Exclui o registro atual"));
    bt_Ok = botao("bt_Ok", QStringLiteral("&Ok"), QStringLiteral("Grava as alterações. Via teclado use F12."));
    ed_Codigo = new QLineEdit(this);
    ed_Codigo->setObjectName(QStringLiteral("ed_Codigo"));
    // The code is never typed: it shows the chosen sector's code, and a new sector starts with
    // none.
    ed_Codigo->setEnabled(false);
    ed_Setor = new QLineEdit(this);
    ed_Setor->setObjectName(QStringLiteral("ed_Setor"));
    ed_Setor->setMaxLength(60);

    auto *topo = new QHBoxLayout;
    topo->addWidget(new QLabel(QStringLiteral("Setor:"), this));
    topo->addWidget(cb_Setor, 1);
    for (QPushButton *b : {bt_Novo, bt_Desfazer, bt_Excluir, bt_Ok})
        topo->addWidget(b);
    auto *grupo = new QGroupBox(QStringLiteral("Identificação"), this);
    auto *f = new QFormLayout(grupo);
    f->addRow(QStringLiteral("Código:"), ed_Codigo);
    f->addRow(QStringLiteral("Setor:"), ed_Setor);
    auto *v = new QVBoxLayout(this);
    v->addLayout(topo);
    v->addWidget(grupo);

    connect(bt_Novo, &QPushButton::clicked, this, &TfrmSetor::bt_NovoClick);
    connect(bt_Desfazer, &QPushButton::clicked, this, &TfrmSetor::bt_DesfazerClick);
    connect(bt_Excluir, &QPushButton::clicked, this, &TfrmSetor::bt_ExcluirClick);
    connect(bt_Ok, &QPushButton::clicked, this, &TfrmSetor::bt_OkClick);
    // activated fires only on a user's choice, so the index changes made by carrega and modoEdicao
    // never enter edit mode.
    connect(cb_Setor, &QComboBox::activated, this, &TfrmSetor::cb_SetorChange);
    carrega();
    modoEdicao(false);
    GravaLog(QStringLiteral("CreateForm - Fim"));
}

void TfrmSetor::carrega()
{
    // The list is rebuilt from the database on every call without emitting the combo's signals,
    // and it ends with nothing selected.
    const QSignalBlocker b(cb_Setor);
    cb_Setor->clear();
    for (const TSetor &s : LeSetores(m_db))
        cb_Setor->addItem(s.Nome, s.Codigo);
    cb_Setor->setCurrentIndex(-1);
}

void TfrmSetor::modoEdicao(bool Editando)
{
    // Escape and Editando() read this flag to tell the two modes apart.
    m_editando = Editando;
    cb_Setor->setEnabled(!Editando);
    bt_Novo->setEnabled(!Editando);
    for (QWidget *w : {static_cast<QWidget *>(bt_Desfazer), static_cast<QWidget *>(bt_Excluir),
                       static_cast<QWidget *>(bt_Ok), static_cast<QWidget *>(ed_Setor)})
        w->setEnabled(Editando);
    if (Editando) {
        ed_Setor->setFocus();
        return;
    }
    // Leaving edit mode clears m_atual, so its code is null until a sector is picked again.
    m_atual = TSetor{};
    ed_Codigo->clear();
    ed_Setor->clear();
    const QSignalBlocker b(cb_Setor);
    cb_Setor->setCurrentIndex(-1);
    cb_Setor->setFocus();
}

void TfrmSetor::showEvent(QShowEvent *e)
{
    modoEdicao(false);
    // Centres the dialog on its parent before it appears. For a 300x100 dialog, rect().center() is
    // (149,49); a parent centred at (500,400) puts the dialog at (351,351).
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    QDialog::showEvent(e);
}

void TfrmSetor::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_F10:
        if (bt_Novo->isEnabled())
            bt_Novo->click();
        return;
    case Qt::Key_F12:
        if (bt_Ok->isEnabled())
            bt_Ok->click();
        return;
    case Qt::Key_Escape:
        // Escape undoes an edit in progress, or closes the dialog when browsing.
        if (m_editando)
            bt_Desfazer->click();
        else
            close();
        return;
    // Enter moves to the next widget instead of pressing a default button.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        focusNextChild();
        return;
    default: QDialog::keyPressEvent(e);
    }
}

void TfrmSetor::bt_NovoClick()
{
    modoEdicao(true);
    // modoEdicao(true) enabled Delete; a sector being created has nothing stored to delete.
    bt_Excluir->setEnabled(false);  // nothing stored to delete yet
    // GraveSetor is then given a sector with a null code.
    m_atual = TSetor{};
    ed_Codigo->clear();
    ed_Setor->clear();
}

void TfrmSetor::cb_SetorChange()
{
    // Blank or unselected entries are ignored and the dialog stays in browse mode.
    if (cb_Setor->currentIndex() < 0 || cb_Setor->currentText().trimmed().isEmpty())
        return;
    // The sector comes from the combo item alone, with its code from the item data and its name
    // from the text, and is not read again from the database.
    m_atual = TSetor{cb_Setor->currentData(), cb_Setor->currentText()};
    modoEdicao(true);
    ed_Codigo->setText(m_atual.Codigo.toString());
    ed_Setor->setText(m_atual.Nome);
}

void TfrmSetor::bt_DesfazerClick()
{
    carrega();
    modoEdicao(false);
}

bool TfrmSetor::GraveSetor()
{
    // Starts from m_atual so that the chosen sector's code goes with the edited name.
    TSetor s = m_atual;
    s.Nome = ed_Setor->text();
    QString erro;
    QVariant codigo;
    if (!::GraveSetor(m_db, s, &erro, &codigo)) {
        MostraMensagem(erro, QStringLiteral("Aviso"), TTipoMensagem::Aviso);
        return false;
    }
    // m_gravado changes only on success, taking the code the save returned.
    m_gravado = codigo;
    return true;
}

void TfrmSetor::bt_OkClick()
{
    if (!GraveSetor())
        return;
    carrega();
    modoEdicao(false);
}

void TfrmSetor::bt_ExcluirClick()
{
    // With no sector chosen, or a new one not yet saved, there is nothing to delete.
    if (m_atual.Codigo.isNull())
        return;
    // The question defaults to No, so pressing Enter does not delete.
    if (PerguntaSimNao(this, QStringLiteral("Deseja excluir o registro?"), QMessageBox::No) != QMessageBox::Yes)
        return;
    QString erro;
    if (!ExcluiSetor(m_db, m_atual.Codigo, &erro)) {
        MostraMensagem(erro, QStringLiteral("Aviso"), TTipoMensagem::Aviso);
        return;
    }
    carrega();
    modoEdicao(false);
}
