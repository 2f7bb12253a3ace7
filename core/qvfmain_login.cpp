// The main form's page switching, its tool bar per page, and the login steps that the
// shell forwards to the login page.
#include "core/qvfmain.h"

#include "core/qvfabout.h"
#include "core/qvfmain_bandeja.h"
#include "core/qvfmensageiro.h"
#include "core/qvfpaginasenha.h"
#include "core/qvfsupor.h"
#include "core/qvuajuda.h"
#include "core/qvufnger_tipos.h"

#include <QAction>
#include <QDateTime>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>

// These methods only forward to the login page object and assume it was created before they are
// called.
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

// On the login page Ok runs the advance seam; on any other page it sends the window to the
// notification area or minimises it through RecolheJanela.
void TfrmLogoAppForm::bt_OkClick()
{
    if (PaginaAtual() == TIdPagina::pgSenha)
        tbAvancarClick();
    else
        RecolheJanela(*this);
}

// The flag is set before advancing so code that reads PassagemAutomatica during the step sees
// true; nothing here clears it.
void TfrmLogoAppForm::PulePrimeiraPagina()
{
    m_passagemAutomatica = true;
    tbAvancarClick();
}

// Returns null for any id outside 0..NumeroPaginas-1, for example the -1 that PaginaAtual yields
// when PagPassos is empty.
TPagina *TfrmLogoAppForm::Pagina(TIdPagina Pagina) const
{
    const int i = static_cast<int>(Pagina);
    return i >= 0 && i < NumeroPaginas ? m_paginas[i] : nullptr;
}

// Assumes the widget order in PagPassos matches the numeric TIdPagina values.
TIdPagina TfrmLogoAppForm::PaginaAtual() const { return static_cast<TIdPagina>(PagPassos->currentIndex()); }

// The order matters: the leaving page may veto through Sai, then the widget switches, then the new
// page's Entra gets the previous id, then its bar state applies if it gives one. Asking for the
// current page skips Sai but still calls Entra. Returns false for an unknown id or a veto.
bool TfrmLogoAppForm::MudaPagina(TIdPagina Pagina)
{
    TPagina *nova = this->Pagina(Pagina);
    if (!nova)
        return false;
    const TIdPagina anterior = PaginaAtual();
    TPagina *atual = this->Pagina(anterior);
    if (atual && atual != nova && !atual->Sai(Pagina))
        return false;
    PagPassos->setCurrentWidget(nova->Widget());
    nova->Entra(anterior);
    if (const std::optional<TEstadoBarra> estado = nova->EstadoBarra())
        AplicaEstadoBarra(*estado);
    return true;
}

// Tool bar and menu actions go to the page in front; with no valid page they are dropped.
void TfrmLogoAppForm::ExecutaAcao(TAcaoPagina Acao)
{
    if (TPagina *p = Pagina(PaginaAtual()))
        p->TrataAcao(Acao);
}

// A button is enabled only if listed in Habilitados and hidden only if listed in Ocultos; its menu
// twin, where there is one, mirrors only the enabled state. An empty Estado leaves every button
// visible but disabled.
void TfrmLogoAppForm::AplicaEstadoBarra(const TEstadoBarra &Estado)
{
    struct B {
        TBotaoBarra botao;
        QToolButton *tb;
        QAction *menu;
    };
    const B barra[] = {{TBotaoBarra::Conexao, tb_Conexao, nullptr}, {TBotaoBarra::Novo, tbNovo, MenuNovo},
                       {TBotaoBarra::Editar, tbEditar, MenuEditar},  {TBotaoBarra::Salvar, tbSalvar, MenuSalvar},
                       {TBotaoBarra::Email, tbEmail, nullptr},       {TBotaoBarra::Iniciar, TbIniciar, nullptr},
                       {TBotaoBarra::Voltar, tbVoltar, MenuVoltar},  {TBotaoBarra::Wizard, bt_Wizard, nullptr},
                       {TBotaoBarra::Avancar, tbAvancar, MenuAvanca}, {TBotaoBarra::Imprimir, tbImprimir, MenuImprimir}};
    for (const B &b : barra) {
        const bool habilitado = Estado.Habilitados.contains(b.botao);
        b.tb->setEnabled(habilitado);
        b.tb->setVisible(!Estado.Ocultos.contains(b.botao));
        if (b.menu)
            b.menu->setEnabled(habilitado);
    }
}

// Logs the login time to the run tree, shows the server panel in server mode, then opens the
// format page.
void TfrmLogoAppForm::AposLoginPadrao()
{
    IncluiMsgLog(TTipoMensagem::Informacao, QStringLiteral("Logon em: ") + QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")),
                 TreeViewServer, true);
    if (EhServidor())
        Fundo->setCurrentWidget(pn_QVServer);
    MudaPagina(TIdPagina::pgAbreFormato);
}

// Ok has its own handler; the other bar buttons and page menu items pass an action to ExecutaAcao
// instead of acting themselves.
void TfrmLogoAppForm::ConectaEventosLogin()
{
    connect(bt_Ok, &QPushButton::clicked, this, [this] { bt_OkClick(); });
    // The tool bar and the page menu go to the page in front.
    const std::pair<QToolButton *, TAcaoPagina> botoes[] = {
        {tbNovo, TAcaoPagina::Novo},       {tbEditar, TAcaoPagina::Editar},   {tbSalvar, TAcaoPagina::Salvar},
        {tbEmail, TAcaoPagina::Email},     {TbIniciar, TAcaoPagina::Iniciar}, {tbVoltar, TAcaoPagina::Voltar},
        {bt_Wizard, TAcaoPagina::Wizard},  {tbAvancar, TAcaoPagina::Avancar}, {tbImprimir, TAcaoPagina::Imprimir}};
    for (const auto &[b, acao] : botoes)
        connect(b, &QToolButton::clicked, this, [this, acao = acao] { ExecutaAcao(acao); });
    const std::pair<QAction *, TAcaoPagina> menus[] = {
        {MenuNovo, TAcaoPagina::Novo},     {MenuEditar, TAcaoPagina::Editar},  {MenuSalvar, TAcaoPagina::Salvar},
        {MenuVoltar, TAcaoPagina::Voltar}, {MenuAvanca, TAcaoPagina::Avancar}, {MenuImprimir, TAcaoPagina::Imprimir}};
    for (const auto &[a, acao] : menus)
        connect(a, &QAction::triggered, this, [this, acao = acao] { ExecutaAcao(acao); });
    // Every exit entry calls close, so each one goes through the window's close handling rather
    // than quitting directly.
    for (QAction *a : {MenuSair, MenuFechar, mi_Fechar})
        connect(a, &QAction::triggered, this, &QWidget::close);
    connect(bt_Sair, &QPushButton::clicked, this, &QWidget::close);
    connect(bt_About, &QPushButton::clicked, this, [this] { bt_AboutClick(); });
    connect(HelpAboutItem, &QAction::triggered, this, [this] { bt_AboutClick(); });
    connect(Suporte1, &QAction::triggered, this, [this] { Suporte1Click(); });
    connect(imAjuda, &QAction::triggered, this, [this] { imAjudaClick(); });
}

void TfrmLogoAppForm::bt_AboutClick() { MostraSobre(m_sessao->VersaoServidor(), m_sessao->NomeEmpresa(), this); }

void TfrmLogoAppForm::Suporte1Click() { MostraSuporte(this); }

void TfrmLogoAppForm::imAjudaClick() { IniciaAjuda(); }
