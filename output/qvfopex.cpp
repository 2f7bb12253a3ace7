/*
 * Runs a modal dialog with two check boxes bound by reference to the caller's
 * TOpcoesExportacaoTexto. Each time the dialog is shown, showEvent loads the boxes from the
 * options. Only OK writes the boxes back before accepting; Cancel rejects without touching the
 * options. PergunteOpcoesExportacaoTexto builds the dialog on the stack and reports whether it was
 * accepted.
 */
#include "output/qvfopex.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TfrmOpcoesExportacaoTexto::TfrmOpcoesExportacaoTexto(TOpcoesExportacaoTexto &Opcoes, QWidget *Pai)
    : QDialog(Pai), m_opcoes(Opcoes)
{
    setObjectName(QStringLiteral("frmOpcoesExportacaoTexto"));
    setWindowTitle(QStringLiteral("Preferências Exportação texto"));
    auto *l = new QVBoxLayout(this);
    ck_IncluirCabecalho = new QCheckBox(QStringLiteral("Incluir cabeçalho no arquivo exportado"), this);
    ck_IncluirCabecalho->setObjectName(QStringLiteral("ck_IncluirCabecalho"));
    ck_IncluirNumeroLinha = new QCheckBox(QStringLiteral("Incluir número da linha no arquivo exportado"), this);
    ck_IncluirNumeroLinha->setObjectName(QStringLiteral("ck_IncluirNumeroLinha"));
    l->addWidget(ck_IncluirCabecalho);
    l->addWidget(ck_IncluirNumeroLinha);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    bt_Ok = new QPushButton(QStringLiteral("OK"), this);
    bt_Ok->setObjectName(QStringLiteral("bt_Ok"));
    bt_Ok->setDefault(true);
    bt_Cancela = new QPushButton(QStringLiteral("Cancela"), this);
    bt_Cancela->setObjectName(QStringLiteral("bt_Cancela"));
    botoes->addWidget(bt_Ok);
    botoes->addWidget(bt_Cancela);
    l->addLayout(botoes);
    // OK goes through bt_OkClick, so the options are written before accept() closes the dialog.
    connect(bt_Ok, &QPushButton::clicked, this, [this] { bt_OkClick(); });
    connect(bt_Cancela, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmOpcoesExportacaoTexto::FormShow()
{
    ck_IncluirCabecalho->setChecked(m_opcoes.ExportaCabecalho);
    ck_IncluirNumeroLinha->setChecked(m_opcoes.ExportaNumeroLinha);
}

void TfrmOpcoesExportacaoTexto::bt_OkClick()
{
    m_opcoes.ExportaCabecalho = ck_IncluirCabecalho->isChecked();
    m_opcoes.ExportaNumeroLinha = ck_IncluirNumeroLinha->isChecked();
    accept();
}

void TfrmOpcoesExportacaoTexto::showEvent(QShowEvent *e)
{
    // Loading on every show means a dialog shown again reflects the options as they stand then.
    FormShow();
    QDialog::showEvent(e);
}

bool PergunteOpcoesExportacaoTexto(QWidget *Pai, TOpcoesExportacaoTexto &Opcoes)
{
    // exec() blocks until OK or Cancel; the dialog is destroyed when the function returns.
    TfrmOpcoesExportacaoTexto f(Opcoes, Pai);
    return f.exec() == QDialog::Accepted;
}
