// The login steps that the shell forwards to the login page, and the events of the
// login and help buttons.
#include "shell/qvfmain.h"

#include "core/qvfabout.h"
#include "shell/qvfmain_bandeja.h"
#include "core/qvfmensageiro.h"
#include "shell/qvfpaginasenha.h"
#include "core/qvfsupor.h"
#include "core/qvuajuda.h"
#include "core/qvufnger_tipos.h"

#include <QAction>
#include <QDateTime>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>

// Each forwarder dereferences m_paginaSenha, which CriaPaginas sets, so none of them may run
// before the component tree exists.
void TfrmLogoAppForm::CarregueDadosConexao() { m_paginaSenha->CarregueDadosConexao(); }
void TfrmLogoAppForm::GraveDadosConexao() { m_paginaSenha->GraveDadosConexao(); }
void TfrmLogoAppForm::MostreCamposBanco(bool Visivel) { m_paginaSenha->MostreCamposBanco(Visivel); }
bool TfrmLogoAppForm::CamposBancoVisiveis() const { return m_paginaSenha->CamposBancoVisiveis(); }
bool TfrmLogoAppForm::TrataSenha() { return m_paginaSenha->TrataSenha(); }
void TfrmLogoAppForm::cb_BancoDadosChange() { m_paginaSenha->cb_BancoDadosChange(); }
void TfrmLogoAppForm::FoqueCampoLogin() { m_paginaSenha->FoqueCampoLogin(); }
void TfrmLogoAppForm::ed_SenhaUsuSisExit() { m_paginaSenha->ed_SenhaUsuSisExit(); }
void TfrmLogoAppForm::FichaSenhaResize() { m_paginaSenha->FichaSenhaResize(); }
void TfrmLogoAppForm::ck_AtivaLogClick() { m_paginaSenha->ck_AtivaLogClick(); }
void TfrmLogoAppForm::lb_AtivaLogClick() { m_paginaSenha->lb_AtivaLogClick(); }

// On the login page Ok acts as the advance button and passes itself as the sender. On any other
// page it collapses the window, using the notification-area extension.
void TfrmLogoAppForm::bt_OkClick()
{
    if (PaginaAtual() == TIdPagina::pgSenha)
        tbAvancarClick(bt_Ok);
    else
        RecolheJanela(*this, m_extensoes.AreaNotificacao);
}

// The logon time is logged as day/month/year with a 24-hour clock. Only the server edition then
// brings its run-tree panel to the front of Fundo.
void TfrmLogoAppForm::AposLoginPadrao()
{
    IncluiMsgLog(TTipoMensagem::Informacao, QStringLiteral("Logon em: ") + QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")),
                 TreeViewServer, true);
    if (EhServidor())
        Fundo->setCurrentWidget(pn_QVServer);
}

// Qt does not merge repeated connections, so this must run once or each click fires its handler
// twice. The three close actions and Sair all close the form, and About is reached from both the
// button and the Help menu.
void TfrmLogoAppForm::ConectaEventosLogin()
{
    connect(bt_Ok, &QPushButton::clicked, this, [this] { bt_OkClick(); });
    for (QAction *a : {MenuSair, MenuFechar, mi_Fechar})
        connect(a, &QAction::triggered, this, &QWidget::close);
    connect(bt_Sair, &QPushButton::clicked, this, &QWidget::close);
    connect(bt_About, &QPushButton::clicked, this, [this] { bt_AboutClick(); });
    connect(HelpAboutItem, &QAction::triggered, this, [this] { bt_AboutClick(); });
    connect(Suporte1, &QAction::triggered, this, [this] { Suporte1Click(); });
    connect(imAjuda, &QAction::triggered, this, [this] { imAjudaClick(); });
}

// The About box shows the session's server version and company name.
void TfrmLogoAppForm::bt_AboutClick() { MostraSobre(m_sessao->VersaoServidor(), m_sessao->NomeEmpresa(), this); }

void TfrmLogoAppForm::Suporte1Click() { MostraSuporte(this, m_extensoes.EnvioEmail); }

void TfrmLogoAppForm::imAjudaClick() { IniciaAjuda(); }
