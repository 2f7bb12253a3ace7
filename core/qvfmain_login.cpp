// The main form's login page: the connection-key file, the fields and TrataSenha.
#include "core/qvfmain.h"

#include "core/qvfmain_bandeja.h"
#include "core/qvfmain_inicio.h"
#include "core/qvucomponentes.h"
#include "core/qvufnger_log.h"
#include "core/qvfmensageiro.h"
#include "core/qvufnger_tipos.h"
#include "platform/paths.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QStatusBar>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

void TfrmLogoAppForm::CarregueDadosConexao()
{
    TDadosConexao d;
    try {
        d = TAutenticacaoDB::CarregaConexao(m_arquivoConexao);
    } catch (const EConexaoArquivo &e) {
        // A damaged file must not block the login page: report it once and go on as if
        // there were none; the next successful login rewrites it.
        GravaLog(QStringLiteral("CarregueDadosConexao - ") + e.mensagem(), true, true);
        if (!m_erroChaveMostrado) {
            m_erroChaveMostrado = true;
            MostraMensagem(e.mensagem(), m_tituloMensagem.isEmpty() ? windowTitle() : m_tituloMensagem, TTipoMensagem::Erro);
        }
        d = TDadosConexao{};
    }
    m_dadosConexao = d;

    // Items beyond the five kinds come only from a key file; drop the last one.
    while (cb_BancoDados->count() > 5)
        cb_BancoDados->removeItem(5);
    int i = cb_BancoDados->findText(d.server_type, Qt::MatchExactly);
    if (i < 0 && !d.server_type.isEmpty()) {
        cb_BancoDados->addItem(d.server_type);
        i = cb_BancoDados->count() - 1;
    }
    cb_BancoDados->setCurrentIndex(i);
    ed_Endereco->setText(d.server);
    ed_NomeUsuDB->setText(d.user);
    ed_SenhaUsuDB->setText(d.pass);
    if (d.Carregado)
        m_sessao->DefineCredenciais(d.user, d.pass);
    MostreCamposBanco(!d.Carregado);
    cb_BancoDadosChange();
}

void TfrmLogoAppForm::GraveDadosConexao()
{
    QString arquivo = m_arquivoConexao;
    if (EhCliente() && WTS) {
        // Per-user key file, created as a copy of the shared one first.
        const QString nome = NomeArquivoPorUsuario(TAutenticacaoDB::NomeBaseArquivo(), ObtemUsuarioWindows());
        const QString porUsuario = QFileInfo(m_arquivoConexao).absolutePath() + QLatin1Char('/') + nome;
        if (!QFileInfo::exists(porUsuario) && QFileInfo::exists(m_arquivoConexao)) {
            QFile::copy(m_arquivoConexao, porUsuario);
            QFile::setPermissions(porUsuario, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        arquivo = m_arquivoConexao = porUsuario;
    }
    TAutenticacaoDB::SalvaConexao(cb_BancoDados->currentText(), ed_Endereco->text(), ed_NomeUsuDB->text(),
                                  ed_SenhaUsuDB->text(), arquivo);
}

void TfrmLogoAppForm::MostreCamposBanco(bool Visivel)
{
    for (QWidget *w : std::initializer_list<QWidget *>{lb_BancoDados, cb_BancoDados, lb_Endereco, ed_Endereco,
                                                       lb_AutenticaBD, lb_AutenticaBD2, lb_NomeUsuDB, ed_NomeUsuDB,
                                                       lb_SenhaUsuDB, ed_SenhaUsuDB})
        w->setVisible(Visivel);
    FichaSenhaResize();
}

bool TfrmLogoAppForm::CamposBancoVisiveis() const { return !ed_NomeUsuDB->isHidden(); }

void TfrmLogoAppForm::cb_BancoDadosChange()
{
    const QString t = cb_BancoDados->currentText();
    if (t == QLatin1String("Oracle"))
        lb_Endereco->setText(QStringLiteral("Servidor:"));
    else if (t == QLatin1String("MySQL"))
        lb_Endereco->setText(QStringLiteral("Servidor:Database:"));
    else
        lb_Endereco->setText(QStringLiteral("Servidor/Database:"));
}

void TfrmLogoAppForm::FoqueCampoLogin()
{
    for (QLineEdit *e : {ed_NomeUsuSis, ed_SenhaUsuSis, ed_NomeUsuDB, ed_SenhaUsuDB}) {
        if (e->text().trimmed().isEmpty() && e->isVisibleTo(this) && e->isEnabled()) {
            e->setFocus();
            return;
        }
    }
    ed_SenhaUsuSis->setFocus();
}

void TfrmLogoAppForm::bt_OkClick()
{
    if (PagPassos->currentIndex() == pgSenha)
        tbAvancarClick();
    else
        RecolheJanela(*this);
}

void TfrmLogoAppForm::ed_SenhaUsuSisExit()
{
    if (m_passagemAutomatica) {
        bt_OkClick();
        DefinePapelImpressaoPadrao();
    }
}

void TfrmLogoAppForm::PulePrimeiraPagina()
{
    m_passagemAutomatica = true;
    tbAvancarClick();
}

bool TfrmLogoAppForm::TrataSenha()
{
    TEntradaLogin e;
    e.UsuarioSistema = ed_NomeUsuSis->text();
    e.SenhaSistema = ed_SenhaUsuSis->text();
    e.Tipo = cb_BancoDados->currentText();
    e.Endereco = ed_Endereco->text();
    e.UsuarioBanco = ed_NomeUsuDB->text();
    e.SenhaBanco = ed_SenhaUsuDB->text();
    e.CamposBancoVisiveis = CamposBancoVisiveis();

    // The Oracle-only optimiser hint follows the kind being connected.
    ck_Regra->setVisible(DialetoDoTipoBanco(e.Tipo) == TCodigoDialeto::Oracle);

    m_sessao->DefinePrefixo(PrefixoSchema ? PrefixoSchema() : QString());
    m_sessao->DefineFormatoData(puConfiguracoes.UsaFormatoData, puConfiguracoes.FormatoData);
    m_sessao->Ganchos.GravaConexao = [this] {
        try {
            GraveDadosConexao();
            return true;
        } catch (const EConexaoArquivo &err) {
            GravaLog(QStringLiteral("TrataSenha - ") + err.mensagem());
            return false;
        }
    };

    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TResultadoLogin r = m_sessao->Autentica(e);
    QApplication::restoreOverrideCursor();

    const QString titulo = m_sessao->TituloMensagem().isEmpty() ? m_tituloMensagem : m_sessao->TituloMensagem();
    if (!m_sessao->Mensagem().isEmpty())
        MostraMensagem(m_sessao->Mensagem(), titulo, m_sessao->TipoMensagem());
    if (m_sessao->MostrarCamposBanco())
        MostreCamposBanco(true);

    switch (r) {
    case TResultadoLogin::Ok:
        break;
    case TResultadoLogin::FaltaBanco:
    case TResultadoLogin::FaltaSistema:
    case TResultadoLogin::FalhaCache:
        m_passagemAutomatica = false;
        FoqueCampoLogin();
        return false;
    case TResultadoLogin::ConexaoRecusada:
        m_passagemAutomatica = false;
        if (ed_SenhaUsuDB->isVisibleTo(this) && ed_SenhaUsuDB->isEnabled()) {
            ed_SenhaUsuDB->setFocus();
            ed_SenhaUsuDB->selectAll();
        }
        return false;
    default:
        FoqueCampoLogin();
        return false;
    }

    if (!m_sessao->PastaFormatos().isEmpty())
        m_pastaFormatos = m_sessao->PastaFormatos();
    // Export to the customer-service product only with the newer user table.
    pmSAC->setVisible(m_sessao->EsquemaDigesto());
    pmSAC->setProperty("tag", m_sessao->EsquemaDigesto() ? 8 : 0);
    StatusPainel0->setText(QStringLiteral("Usuário: ") + e.UsuarioSistema);
    m_passagemAutomatica = false;
    return true;
}

void TfrmLogoAppForm::MudaPaginaPadrao(int Pagina)
{
    PagPassos->setCurrentIndex(Pagina);
    if (Pagina == pgSenha) {
        CarregueDadosConexao();
        FoqueCampoLogin();
    }
}

void TfrmLogoAppForm::AposLoginPadrao()
{
    IncluiMsgLog(TTipoMensagem::Informacao, QStringLiteral("Logon em: ") + QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")),
                 TreeViewServer, true);
    if (EhServidor())
        Fundo->setCurrentWidget(pn_QVServer);
    MudaPagina(pgAbreFormato);
}

void TfrmLogoAppForm::ConectaEventosLogin()
{
    connect(cb_BancoDados, &QComboBox::currentIndexChanged, this, [this] { cb_BancoDadosChange(); });
    connect(ck_AtivaLog, &QCheckBox::toggled, this, [](bool on) { puFlags.LogAtivo = on; });
    connect(bt_Ok, &QPushButton::clicked, this, [this] { bt_OkClick(); });
    connect(tbAvancar, &QToolButton::clicked, this, [this] { tbAvancarClick(); });
    connect(MenuAvanca, &QAction::triggered, this, [this] { tbAvancarClick(); });
    for (QLineEdit *ed : {ed_SenhaUsuSis, ed_SenhaUsuDB})
        connect(ed, &QLineEdit::returnPressed, this, [this] {
            // Enter in a password field confirms the login page.
            m_passagemAutomatica = true;
            ed_SenhaUsuSisExit();
        });
    for (QLineEdit *ed : {ed_NomeUsuSis, ed_Endereco, ed_NomeUsuDB})
        connect(ed, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
    for (QAction *a : {MenuSair, MenuFechar, mi_Fechar})
        connect(a, &QAction::triggered, this, &QWidget::close);
    connect(bt_Sair, &QPushButton::clicked, this, &QWidget::close);
}
