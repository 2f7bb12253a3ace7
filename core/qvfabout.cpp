/*
 * Builds the fixed-size about dialog: a grid of labels over a background image drawn for the
 * dialog's size. The metadata version and company given at construction are kept and written into
 * their labels by FormShow, which runs at construction and again on every show. The program
 * version, system version and log path are read fresh from helpers each time. MostraSobre creates
 * one, runs it modally and lets it delete itself on close.
 */
#include "core/qvfabout.h"

#include "core/qvfimage.h"
#include "core/qvufnger_log.h"

#include <QGridLayout>
#include <QLabel>

TfrmAboutBox::TfrmAboutBox(const QString &VersaoMetadados, const QString &Empresa, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      m_versaoMetadados(VersaoMetadados), m_empresa(Empresa)
{
    setObjectName(QStringLiteral("frmAboutBox"));
    setWindowTitle(QStringLiteral("Sobre o OMBRIX BI"));
    // The size is fixed before the background is built, so FundoSobre receives the final 517 by
    // 270 size.
    setFixedSize(517, 270);
    QPalette fundo = palette();
    fundo.setBrush(QPalette::Window, QBrush(TfrmImage::FundoSobre(size())));
    fundo.setColor(QPalette::WindowText, Qt::black);
    setPalette(fundo);
    setAutoFillBackground(true);
    auto rotulo = [this](const char *nome) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(nome));
        return l;
    };
    Versao = rotulo("Versao");
    lb_VerMet = rotulo("lb_VerMet");
    lb_VerWin = rotulo("lb_VerWin");
    lb_DirTemp = rotulo("lb_DirTemp");
    lb_DirTemp->setWordWrap(true);
    auto *fixo = rotulo("Label1");
    fixo->setText(QStringLiteral("Para uso exclusivo de:"));
    LabelEmpresa = rotulo("LabelEmpresa");
    auto *g = new QGridLayout(this);
    g->addWidget(Versao, 0, 0, 1, 2);
    g->addWidget(lb_VerMet, 1, 0, 1, 2);
    g->addWidget(lb_VerWin, 2, 0, 1, 2);
    g->addWidget(lb_DirTemp, 3, 0, 1, 2);
    // The empty stretching row 4 pushes the company line to the bottom of the dialog.
    g->setRowStretch(4, 1);
    g->addWidget(fixo, 5, 0);
    g->addWidget(LabelEmpresa, 5, 1);
    g->setColumnStretch(1, 1);
    FormShow();
}

void TfrmAboutBox::showEvent(QShowEvent *e)
{
    // Refilled on each show so a dialog shown again reflects current values.
    FormShow();
    QDialog::showEvent(e);
}

void TfrmAboutBox::FormShow()
{
    Versao->setText(QStringLiteral("Versão: ") + VersaoSistema() + QLatin1Char(' '));
    lb_VerMet->setText(QStringLiteral("Metadados: ") + m_versaoMetadados);
    lb_VerWin->setText(QLatin1Char(' ') + VersaoWindows());
    lb_DirTemp->setText(QStringLiteral("Arquivo de log salvo em: (") + ArquivoLogPrevisto() + QLatin1Char(')'));
    LabelEmpresa->setText(m_empresa);
}

void MostraSobre(const QString &VersaoMetadados, const QString &Empresa, QWidget *parent)
{
    auto *f = new TfrmAboutBox(VersaoMetadados, Empresa, parent);
    // exec blocks until the dialog closes, and WA_DeleteOnClose then frees it.
    f->setAttribute(Qt::WA_DeleteOnClose);
    f->exec();
}
