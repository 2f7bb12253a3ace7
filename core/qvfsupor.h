#pragma once
// The support form: shows the last statement's text or this run's diagnostic log,
// switches logging on and off, and prepares the log for mailing.
#include "core/qvuenvioemail.h"

#include <QDialog>
#include <QStringList>
#include <functional>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;

class TfrmSuporte : public QDialog
{
    Q_OBJECT
public:
    // Envio: how the log is mailed (the e-mail form of the program that has one); without
    // it the button says that mailing is not available.
    explicit TfrmSuporte(QWidget *parent = nullptr, TEnvioEmail Envio = {});

    QComboBox *ComboBox = nullptr;
    QPlainTextEdit *Memo = nullptr;
    QCheckBox *ck_AtivaLog = nullptr;
    QPushButton *bt_EnviarEmail = nullptr;
    QPushButton *bt_Sair = nullptr;

    // Fills the memo from the combo's choice.
    void ComboBoxChange();
    void bt_EnviarEmailClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void FormShow();
    TEnvioEmail m_envio;
};

// Creates a support form and shows it modally; it is freed on closing.
void MostraSuporte(QWidget *parent = nullptr, TEnvioEmail Envio = {});
