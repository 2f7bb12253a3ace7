/*
 * The login dialog, filled from the tool's config values. OK passes source, server, user and
 * password to the session's Entra and closes with accept only when the answer is
 * TResultadoSenha::Ok. Any other answer shows the session's message and title and moves the focus
 * to the field that caused it. An event filter on the four inputs turns Enter into "next field",
 * or into a login attempt when pressed on the password field. The address label follows the chosen
 * data source through RotuloEndereco.
 */
#include "tools/qvfsenha.h"

#include "tools/qvccomuns.h"

#include "core/qvfmensageiro.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmSenha::TfrmSenha(TSessaoFerramenta &Sessao, const TConfigFerramenta &Config, QWidget *parent)
    : QDialog(parent), m_sessao(Sessao)
{
    setObjectName(QStringLiteral("frmSenha"));
    setWindowTitle(QStringLiteral("Inicialização"));
    // A fixed-size dialog with a title bar but no system buttons, so it is left through OK, Sair
    // or Escape.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    cb_FonteDados = new QComboBox(this);
    cb_FonteDados->setObjectName(QStringLiteral("cb_FonteDados"));
    cb_FonteDados->addItems(FontesDados());
    cb_FonteDados->setToolTip(QStringLiteral("Digite ou Escolha a Fonte de Dados"));
    lb_Endereco = new QLabel(this);
    lb_Endereco->setObjectName(QStringLiteral("lb_Endereco"));
    ed_Servidor = new QLineEdit(this);
    ed_Servidor->setObjectName(QStringLiteral("ed_Servidor"));
    ed_Servidor->setToolTip(QStringLiteral("Exemplo: servidor/database"));
    ed_Usuario = new QLineEdit(this);
    ed_Usuario->setObjectName(QStringLiteral("ed_Usuario"));
    ed_Usuario->setToolTip(QStringLiteral("Digite aqui o nome para identificação no banco de dados"));
    ed_Senha = new QLineEdit(this);
    ed_Senha->setObjectName(QStringLiteral("ed_Senha"));
    ed_Senha->setEchoMode(QLineEdit::Password);
    ed_Senha->setToolTip(QStringLiteral("Digite aqui a senha de acesso ao banco de dados"));
    bt_OK = new QPushButton(QStringLiteral("O&K"), this);
    bt_OK->setObjectName(QStringLiteral("bt_OK"));
    bt_OK->setToolTip(QStringLiteral("Efetuar Login"));
    // Neither button becomes the dialog's default, so Enter in a field is left to the event
    // filter.
    bt_OK->setAutoDefault(false);
    bt_Sair = new QPushButton(QStringLiteral("&Sair"), this);
    bt_Sair->setObjectName(QStringLiteral("bt_Sair"));
    bt_Sair->setToolTip(QStringLiteral("Cancelar"));
    bt_Sair->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Fonte de Dados:"), cb_FonteDados);
    form->addRow(lb_Endereco, ed_Servidor);
    form->addRow(QStringLiteral("Usuário:"), ed_Usuario);
    form->addRow(QStringLiteral("Senha:"), ed_Senha);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(bt_OK);
    botoes->addWidget(bt_Sair);
    auto *v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addLayout(botoes);

    MostraTextoInteiro(ed_Servidor, Config.Servidor);
    ed_Usuario->setText(Config.Usuario);
    // The label is set here by hand because the currentTextChanged connection is made only after
    // the index is chosen.
    cb_FonteDados->setCurrentIndex(IndiceFonteDados(Config.FonteDados));
    lb_Endereco->setText(RotuloEndereco(cb_FonteDados->currentText()));
    connect(cb_FonteDados, &QComboBox::currentTextChanged, this,
            [this](const QString &t) { lb_Endereco->setText(RotuloEndereco(t)); });
    connect(bt_OK, &QPushButton::clicked, this, &TfrmSenha::bt_OKClick);
    connect(bt_Sair, &QPushButton::clicked, this, &QDialog::reject);
    for (QWidget *w : {static_cast<QWidget *>(cb_FonteDados), static_cast<QWidget *>(ed_Servidor),
                       static_cast<QWidget *>(ed_Usuario), static_cast<QWidget *>(ed_Senha)})
        w->installEventFilter(this);
}

void TfrmSenha::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // With the server already known from the ini file, only the password is left to type. An empty
    // server sends the user there first.
    if (ed_Servidor->text().trimmed().isEmpty())
        ed_Servidor->setFocus();
    else
        ed_Senha->setFocus();
}

bool TfrmSenha::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent *>(e)->key();
        // Enter is consumed by returning true, so the widget itself never sees it. It submits only
        // from the password field; in any other field it moves to the next field.
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            if (o == ed_Senha)
                bt_OKClick();
            else
                focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TfrmSenha::bt_OKClick()
{
    const TResultadoSenha r =
        m_sessao.Entra({cb_FonteDados->currentText(), ed_Servidor->text(), ed_Usuario->text(), ed_Senha->text()});
    // Only a successful login closes the dialog; every refusal keeps it open with the typed
    // values.
    if (r == TResultadoSenha::Ok) {
        accept();
        return;
    }
    MostraMensagem(m_sessao.Mensagem(), m_sessao.Titulo(), TTipoMensagem::Aviso);
    switch (r) {
    case TResultadoSenha::FaltaFonte:
    case TResultadoSenha::FonteInvalida: cb_FonteDados->setFocus(); break;
    case TResultadoSenha::FaltaServidor: ed_Servidor->setFocus(); break;
    case TResultadoSenha::FaltaUsuario: ed_Usuario->setFocus(); break;
    // A wrong password selects the user name, so typing replaces it at once; the password field
    // keeps its text.
    case TResultadoSenha::SenhaInvalida:
        ed_Usuario->setFocus();
        ed_Usuario->selectAll();
        break;
    // Other answers only show the message and leave the focus where it was.
    default: break;
    }
}
