#pragma once
// The support form: shows the last statement's text or this run's diagnostic log,
// switches logging on and off, and prepares the log for mailing.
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
    explicit TfrmSuporte(QWidget *parent = nullptr);

    QComboBox *ComboBox = nullptr;
    QPlainTextEdit *Memo = nullptr;
    QCheckBox *ck_AtivaLog = nullptr;
    QPushButton *bt_EnviarEmail = nullptr;
    QPushButton *bt_Sair = nullptr;

    // Fills the memo from the combo's choice.
    void ComboBoxChange();
    void bt_EnviarEmailClick();
    // How the log is mailed (attachments, text), installed by the program that has the
    // e-mail form; without it the button says that mailing is not available.
    static std::function<void(QWidget *Pai, const QStringList &Anexos, const QString &Texto)> &EnvioEmail();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void FormShow();
};

// Creates a support form and shows it modally; it is freed on closing.
void MostraSuporte(QWidget *parent = nullptr);
