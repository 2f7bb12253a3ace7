/*
 * Builds the form that confirms one e-mail before it is sent over SMTP, fills it from the
 * configuration file and the session's server record, and hands back what the user confirmed. The
 * constructor lays out the widgets and calls FormCreate, which loads the saved server and sender
 * fields. The first showEvent runs FormActivate, which puts back the session's password and
 * chooses the field that gets focus. btEnviaClick checks the required fields, copies them into
 * Confirmada and into the shared TConfiguracaoSMTP, then accepts; done saves the host, account and
 * sender only on acceptance. PrepareMensagem wraps all of this: it prefills the form, runs it, and
 * copies out the message with its attachments.
 */
#include "output/qvfemail.h"

#include "core/qvfmensageiro.h"
#include "core/qvufnger_email.h"
#include "core/qvufnger_geral.h"
#include "output/qvuemail.h"

#include <QApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Creates a line edit owned by pai under the given object name; the caller adds it to a layout.
QLineEdit *campo(QWidget *pai, const char *nome)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    return e;
}
} // namespace

// m_servidor binds to the caller's record, so that record must outlive the form; an empty
// ArquivoIni falls back to NomeArquivoIni().
TfrmEMail::TfrmEMail(TConfiguracaoSMTP &Servidor, QWidget *parent, const QString &ArquivoIni)
    : QDialog(parent), m_servidor(Servidor), m_ini(ArquivoIni.isEmpty() ? NomeArquivoIni() : ArquivoIni)
{
    setObjectName(QStringLiteral("frmEMail"));
    setWindowTitle(QStringLiteral("Envio de mensagem"));
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(5, 5, 5, 5);

    auto *barra = new QHBoxLayout;
    btEnvia = new QToolButton(this);
    btEnvia->setObjectName(QStringLiteral("btEnvia"));
    btEnvia->setText(QStringLiteral("&Enviar"));
    btEnvia->setToolTip(QStringLiteral("Envia os e-mails simples e os da tabela caso especificados"));
    btSair = new QToolButton(this);
    btSair->setObjectName(QStringLiteral("btSair"));
    btSair->setText(QStringLiteral("&Sair"));
    btSair->setToolTip(QStringLiteral("Fecha a aplicação. Via teclado use Esc."));
    barra->addWidget(btEnvia);
    barra->addWidget(btSair);
    barra->addStretch(1);
    raiz->addLayout(barra);

    gbSMTP = new QGroupBox(QStringLiteral(" Configurações de SMTP: "), this);
    gbSMTP->setObjectName(QStringLiteral("gbSMTP"));
    auto *fs = new QFormLayout(gbSMTP);
    edHost = campo(gbSMTP, "edHost");
    edHost->setToolTip(QStringLiteral("Nome ou IP da máquina responsável pelo envio dos e-mails. Ex: smtp.empresa.com.br"));
    EditPorta = campo(gbSMTP, "EditPorta");
    // The default SMTP port shown before any configuration is read; FormCreate may replace it.
    EditPorta->setText(QStringLiteral("25"));
    EditId = campo(gbSMTP, "EditId");
    EditId->setToolTip(QStringLiteral("Nome do Usuário do servidor SMTP. Ex: usuario@empresa.com.br"));
    EditPassword = campo(gbSMTP, "EditPassword");
    EditPassword->setEchoMode(QLineEdit::Password);
    EditPassword->setToolTip(QStringLiteral("Senha do Usuário"));
    fs->addRow(QStringLiteral("Servidor:"), edHost);
    fs->addRow(QStringLiteral("Porta: "), EditPorta);
    fs->addRow(QStringLiteral("Usuário:"), EditId);
    fs->addRow(QStringLiteral("Senha:"), EditPassword);
    raiz->addWidget(gbSMTP);

    auto *fm = new QFormLayout;
    ed_DeNome = campo(this, "ed_DeNome");
    ed_DeMail = campo(this, "ed_DeMail");
    ed_ParaEmail = campo(this, "ed_ParaEmail");
    ed_Assunto = campo(this, "ed_Assunto");
    me_Anexo = new QPlainTextEdit(this);
    me_Anexo->setObjectName(QStringLiteral("me_Anexo"));
    me_Anexo->setReadOnly(true);
    // Three text lines plus a small margin, so a long attachment list scrolls inside the box
    // instead of growing the form.
    me_Anexo->setMaximumHeight(me_Anexo->fontMetrics().lineSpacing() * 3 + 10);
    ed_Texto = new QTextEdit(this);
    ed_Texto->setObjectName(QStringLiteral("ed_Texto"));
    ed_Texto->setAcceptRichText(true);
    ed_Texto->setLineWrapMode(QTextEdit::NoWrap);
    ed_Texto->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ed_Texto->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    fm->addRow(QStringLiteral("De (Nome):"), ed_DeNome);
    fm->addRow(QStringLiteral("De (E-mail):"), ed_DeMail);
    fm->addRow(QStringLiteral("Para(E-mail):"), ed_ParaEmail);
    fm->addRow(QStringLiteral("Assunto:"), ed_Assunto);
    fm->addRow(QStringLiteral("Anexo:"), me_Anexo);
    fm->addRow(QStringLiteral("Texto:"), ed_Texto);
    // Stretch factor 1 gives this form the extra height when the dialog grows, while the button
    // bar and the SMTP group keep their size.
    raiz->addLayout(fm, 1);

    connect(btEnvia, &QToolButton::clicked, this, [this] { btEnviaClick(); });
    connect(btSair, &QToolButton::clicked, this, [this] { btSairClick(); });
    // Enter moves on in the edits of both groups (the attachment list and the text are not
    // among them).
    for (QLineEdit *e : {edHost, EditPorta, EditId, EditPassword, ed_DeNome, ed_DeMail, ed_ParaEmail, ed_Assunto})
        e->installEventFilter(this);
    resize(560, 560);
    // FormCreate writes into the edits, so it runs only after they all exist, and last, so the
    // values it loads win over the defaults set above.
    FormCreate();
}

// Fills the server and sender fields in three steps, each able to overwrite the one before: the
// saved configuration, then the program's default server, then the port of this session's last
// confirmed message for the same host.
void TfrmEMail::FormCreate()
{
    if (EditPorta->text().isEmpty())
        EditPorta->setText(QStringLiteral("25"));
    const TConfigEmail c = LeiaConfigEmail(m_ini);
    edHost->setText(c.Host);
    EditId->setText(c.Id);
    ed_DeMail->setText(c.Email);
    ed_DeNome->setText(c.DeNome);
    // Without a configured server, the one the program was told to use (the demo's sink,
    // whose port changes from run to run).
    QString host;
    int porta = 0;
    // The default server applies only when no host is saved or the saved host is that same server.
    // With nothing saved and a default on port 2525, both host and port take the default; a
    // different saved host keeps itself and the port keeps its earlier value.
    if (ServidorPadraoEmail(&host, &porta) && (c.Host.isEmpty() || c.Host == host)) {
        edHost->setText(host);
        EditPorta->setText(QString::number(porta));
    }
    // A message confirmed before in this session (a failed send shows the form again):
    // the port typed then, while the server is the same.
    if (m_servidor.PortaSMTP > 0 && !m_servidor.HostSMTP.isEmpty()
        && m_servidor.HostSMTP.compare(edHost->text().trimmed(), Qt::CaseInsensitive) == 0)
        EditPorta->setText(QString::number(m_servidor.PortaSMTP));
}

void TfrmEMail::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // m_ativado limits FormActivate to the first show, so a form shown again keeps the user's
    // focus and password edits.
    if (!m_ativado) {
        m_ativado = true;
        FormActivate();
    }
}

void TfrmEMail::FormActivate()
{
    // With a password already known in this session the recipients get focus; otherwise the
    // password when a host is known, and the host when it is not.
    if (!m_servidor.SenhaSMTP.isEmpty()) {
        EditPassword->setText(m_servidor.SenhaSMTP);
        ed_ParaEmail->setFocus();
    } else if (!edHost->text().isEmpty()) {
        EditPassword->setFocus();
    } else {
        edHost->setFocus();
    }
    // The sender's fields are skipped by Tab while they hold a text.
    ed_DeNome->setFocusPolicy(ed_DeNome->text().isEmpty() ? Qt::StrongFocus : Qt::ClickFocus);
    ed_DeMail->setFocusPolicy(ed_DeMail->text().isEmpty() ? Qt::StrongFocus : Qt::ClickFocus);
}

// Delegates to DadosValidosEmail with the raw texts of host, sender and recipients; an empty
// result means nothing is missing.
QString TfrmEMail::DadosValidos() const
{
    return DadosValidosEmail(edHost->text(), ed_DeMail->text(), ed_ParaEmail->text());
}

// Stops with an error message while a required field is empty; otherwise fills Confirmada and the
// session's server record, then accepts, which makes done save the configuration.
void TfrmEMail::btEnviaClick()
{
    const QString faltas = DadosValidos();
    if (!faltas.isEmpty()) {
        MostraMensagem(faltas, windowTitle(), TTipoMensagem::Erro);
        return;
    }
    TMensagemConfirmada &m = Confirmada;
    // Only the sender address is trimmed; the name, subject and recipients are kept exactly as
    // typed.
    m.De = ed_DeMail->text().trimmed();
    m.DeNome = ed_DeNome->text();
    m.Assunto = ed_Assunto->text();
    m.Para = ed_ParaEmail->text();
    // toPlainText drops any rich formatting the editor accepted; only the plain text goes on with
    // the message.
    m.Texto = ed_Texto->toPlainText();
    TConfiguracaoSMTP &s = m_servidor;
    s.HostSMTP = edHost->text().trimmed();
    // This port is what FormCreate shows again if the form is reopened in this session for the
    // same host.
    s.PortaSMTP = PortaDoTexto(EditPorta->text());
    s.UsuarioSMTP = EditId->text().trimmed();
    // The password is kept untrimmed and only in the session's record; done never writes it to the
    // configuration file.
    s.SenhaSMTP = EditPassword->text();
    // The TLS and certificate settings have no field on the form; they are read from the
    // configuration file on every send.
    const TConfigEmail c = LeiaConfigEmail(m_ini);
    s.ExigeTLS = c.ExigeTLS;
    s.VerificaCertificado = c.VerificaCertificado;
    accept();
}

// Every close passes through here, whether by accept, reject or Esc; a rejected form leaves the
// configuration file untouched.
void TfrmEMail::done(int r)
{
    // FormClose: only a confirmed message remembers the fields.
    if (r == QDialog::Accepted) {
        TConfigEmail c;
        c.Host = edHost->text();
        c.Id = EditId->text();
        c.Email = ed_DeMail->text();
        c.DeNome = ed_DeNome->text();
        GraveConfigEmail(m_ini, c);
    }
    QDialog::done(r);
}

void TfrmEMail::keyPressEvent(QKeyEvent *e)
{
    // Esc cancels only while the exit button is enabled, and the key is consumed either way.
    if (e->key() == Qt::Key_Escape) {
        if (btSair->isEnabled())
            btCancelaClick();
        return;
    }
    // F12 sends just as the Enviar button does, while that button is enabled.
    if (e->key() == Qt::Key_F12) {
        if (btEnvia->isEnabled())
            btEnviaClick();
        return;
    }
    QDialog::keyPressEvent(e);
}

// Installed on the line edits: Enter moves focus to the next field instead of pressing a button,
// and Esc and F12 are passed to keyPressEvent so they work from inside an edit as they do from the
// form.
bool TfrmEMail::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
        if (k->key() == Qt::Key_Escape || k->key() == Qt::Key_F12) {
            keyPressEvent(k);
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

bool PrepareMensagem(TConfiguracaoSMTP &Servidor, TMensagemConfirmada &Mensagem, QWidget *Pai,
                     const QString &SenderAddress, const QString &SenderName, const QString &Subject,
                     const QString &Body, const QStringList &Attachments, bool FullPaths, const QString &Para,
                     const QString &ArquivoIni)
{
    // The form lives on the stack only for this call; Mensagem is written only when the user sent,
    // so a cancel leaves it as it was.
    TfrmEMail f(Servidor, Pai, ArquivoIni);
    if (!SenderAddress.isEmpty())
        f.ed_DeMail->setText(SenderAddress);
    if (!SenderName.isEmpty())
        f.ed_DeNome->setText(SenderName);
    f.ed_Assunto->setText(Subject);
    f.ed_Texto->setPlainText(Body);
    if (!Para.isEmpty())
        f.ed_ParaEmail->setText(Para);
    QStringList mostrados;
    for (const QString &a : Attachments)
        mostrados << (FullPaths ? a : QFileInfo(QString(a).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName());
    f.me_Anexo->setPlainText(mostrados.join(QLatin1Char('\n')));
    const bool enviou = f.exec() == QDialog::Accepted;
    if (enviou) {
        Mensagem = f.Confirmada;
        // Anexos comes from the caller's list rather than the displayed text, so full paths are
        // kept even when only names were shown.
        Mensagem.Anexos = Attachments;
    }
    return enviou;
}
