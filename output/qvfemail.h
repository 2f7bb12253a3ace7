#pragma once
// The e-mail form "Envio de mensagem": the user confirms or completes one message (server,
// account, password, sender, recipients, subject, text; the attachments listed) before it
// is sent directly over SMTP. PrepareMensagem shows it; EnvieMensagem (output/qvuemail.h)
// sends what was confirmed.
#include "output/qvuemail.h"

#include <QDialog>
#include <QStringList>

struct TConfiguracaoSMTP;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QTextEdit;
class QToolButton;

class TfrmEMail : public QDialog
{
    Q_OBJECT

public:
    // Servidor: the session's SMTP server, shown (its password) and set on "Enviar";
    // ArquivoIni: the configuration file with section "EMAIL" (empty: the program's).
    explicit TfrmEMail(TConfiguracaoSMTP &Servidor, QWidget *parent = nullptr, const QString &ArquivoIni = {});

    // The message as the user confirmed it (filled by "Enviar").
    TMensagemConfirmada Confirmada;

    QGroupBox *gbSMTP = nullptr;
    QLineEdit *edHost = nullptr, *EditPorta = nullptr, *EditId = nullptr, *EditPassword = nullptr;
    QLineEdit *ed_DeNome = nullptr, *ed_DeMail = nullptr, *ed_ParaEmail = nullptr, *ed_Assunto = nullptr;
    QPlainTextEdit *me_Anexo = nullptr;
    QTextEdit *ed_Texto = nullptr;
    QToolButton *btEnvia = nullptr, *btSair = nullptr;

    void FormCreate();
    void FormActivate();
    void btEnviaClick();
    void btSairClick() { reject(); }
    void btCancelaClick() { reject(); }
    // The error lines of the empty fields (empty: all there).
    QString DadosValidos() const;

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void done(int r) override;

private:
    TConfiguracaoSMTP &m_servidor;
    QString m_ini;
    bool m_ativado = false;
};

// Shows the form prefilled and answers whether the user sent. SenderAddress and SenderName
// fill their fields only when not empty; Subject and Body always; Para, when given, the
// recipients (a message shown again after a failed send). The attachments are listed by
// full path (FullPaths) or by file name, and kept with the confirmed message. Servidor is
// the session's SMTP server (the form shows its password and sets it on "Enviar"); Mensagem
// receives the confirmed message.
bool PrepareMensagem(TConfiguracaoSMTP &Servidor, TMensagemConfirmada &Mensagem, QWidget *Pai,
                     const QString &SenderAddress, const QString &SenderName, const QString &Subject,
                     const QString &Body, const QStringList &Attachments, bool FullPaths, const QString &Para = {},
                     const QString &ArquivoIni = {});
