#pragma once
// "Diagnóstico": the dictionary held against the physical database (tools/qvudiare.h),
// one finding per line of the memo, with progress, cancelling and saving the report.
#include "tools/qvusenha.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class TfrmDiaRelacionamento : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDiaRelacionamento(TSessaoFerramenta &Sessao, QWidget *parent = nullptr);

    QPushButton *brInicia, *btSalva, *btAjuda, *btCancela, *btLimpar;
    QProgressBar *Progresso;
    QCheckBox *Checar, *chTab;
    QLineEdit *edTab;
    QPlainTextEdit *Memo;

    void brIniciaClick();
    void btCancelaClick();
    void btSalvaClick();
    void btAjudaClick();
    void btLimparClick();
    void chTabClick();
    bool Executando() const { return m_executando; }

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    TSessaoFerramenta &m_sessao;
    bool m_cancela = false;
    bool m_executando = false;
};
