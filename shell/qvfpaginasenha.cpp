// The login page: its fields, the connection-key file and TrataSenha.
#include "shell/qvfpaginasenha.h"

#include "shell/qvfmain.h"
#include "shell/qvfmain_inicio.h"
#include "core/qvfmensageiro.h"
#include "core/qvucomponentes.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "core/qvuautenticacaodb.h"
#include "platform/interaction.h"
#include "platform/leitura.h"
#include "platform/paths.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QStatusBar>

#include <optional>

namespace {
// Sets the object name from a Latin-1 C string and hands back the same pointer with its own type,
// so a widget can be created, named and stored in one expression.
template <typename T> T *nomeado(T *w, const char *nome)
{
    w->setObjectName(QString::fromLatin1(nome));
    return w;
}

// Runs an action when the watched widget is clicked (labels have no click signal).
class CliqueWidget : public QObject
{
public:
    // Parented to the watched widget, so it is deleted with it; the caller can drop the pointer,
    // as ConectaEventos does.
    CliqueWidget(QWidget *alvo, std::function<void()> acao) : QObject(alvo), m_acao(std::move(acao))
    {
        alvo->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        // Reacts only to a button release on the watched widget; returning false lets the widget
        // still handle the event itself.
        if (ev->type() == QEvent::MouseButtonRelease && obj == parent() && m_acao)
            m_acao();
        return false;
    }

private:
    std::function<void()> m_acao;
};
} // namespace

// The order matters: ConectaEventos uses the widget pointers that CriaComponentes fills in.
TPaginaSenha::TPaginaSenha(TfrmLogoAppForm &Form) : TPaginaWidget(TIdPagina::pgSenha), m_form(Form)
{
    CriaComponentes();
    ConectaEventos();
}

void TPaginaSenha::CriaComponentes()
{
    // The panel is a plain child of the page with no page layout around it; FichaSenhaResize
    // places it by hand with move().
    pn_Senha = nomeado(new QFrame(this), "pn_Senha");
    pn_Senha->setFrameShape(QFrame::StyledPanel);
    auto *g = new QGridLayout(pn_Senha);
    g->setContentsMargins(16, 12, 16, 12);
    g->setVerticalSpacing(6);

    // These labels start without a parent; addWidget on the grid reparents them into pn_Senha, as
    // it does for every widget below.
    im_SenhaQS = nomeado(new QLabel(QStringLiteral("OMBRIX Dravik")), "im_SenhaQS");
    im_SenhaQV = nomeado(new QLabel(QStringLiteral("OMBRIX Lumera")), "im_SenhaQV");
    for (QLabel *im : {im_SenhaQS, im_SenhaQV}) {
        im->setAlignment(Qt::AlignCenter);
        im->setMinimumHeight(48);
        im->setStyleSheet(QStringLiteral("font-size: 18pt; font-weight: bold; color: #1d4f91;"));
    }
    g->addWidget(im_SenhaQS, 0, 0, 1, 2);
    g->addWidget(im_SenhaQV, 1, 0, 1, 2);
    // The edition's logo.
    im_SenhaQS->setVisible(EhServidor());
    im_SenhaQV->setVisible(!EhServidor());

    // Every field gets its object name and a minimum width of 180; password fields echo masked
    // characters.
    auto edit = [](const char *nome, bool senha) {
        auto *e = nomeado(new QLineEdit, nome);
        if (senha)
            e->setEchoMode(QLineEdit::Password);
        e->setMinimumWidth(180);
        return e;
    };
    auto rotulo = [](const char *nome, const QString &t) { return nomeado(new QLabel(t), nome); };

    lb_NomeUsuSis = rotulo("lb_NomeUsuSis", QStringLiteral("Usuário:"));
    ed_NomeUsuSis = edit("ed_NomeUsuSis", false);
    ed_NomeUsuSis->setProperty("tag", 1);
    lb_SenhaUsuSis = rotulo("lb_SenhaUsuSis", QStringLiteral("Senha:"));
    ed_SenhaUsuSis = edit("ed_SenhaUsuSis", true);
    g->addWidget(lb_NomeUsuSis, 2, 0);
    g->addWidget(ed_NomeUsuSis, 2, 1);
    g->addWidget(lb_SenhaUsuSis, 3, 0);
    g->addWidget(ed_SenhaUsuSis, 3, 1);

    lb_AutenticaBD = rotulo("lb_AutenticaBD", QStringLiteral("Autenticação"));
    lb_AutenticaBD2 = rotulo("lb_AutenticaBD2", QStringLiteral("Banco de Dados"));
    for (QLabel *l : {lb_AutenticaBD, lb_AutenticaBD2})
        l->setStyleSheet(QStringLiteral("font-weight: bold;"));
    g->addWidget(lb_AutenticaBD, 4, 0);
    g->addWidget(lb_AutenticaBD2, 4, 1);

    lb_BancoDados = rotulo("lb_BancoDados", QStringLiteral("Tipo:"));
    cb_BancoDados = nomeado(new QComboBox, "cb_BancoDados");
    // The five fixed kinds sit at indexes 0 to 4; CarregueDadosConexao trims anything past index 4
    // on that assumption.
    cb_BancoDados->addItems({QStringLiteral("Oracle"), QStringLiteral("PostgreSQL"), QStringLiteral("InterBase"),
                             QStringLiteral("SQL Server"), QStringLiteral("MySQL")});
    cb_BancoDados->setCurrentIndex(0);
    lb_Endereco = rotulo("lb_Endereco", QStringLiteral("Servidor/Database:"));
    ed_Endereco = edit("ed_Endereco", false);
    ed_Endereco->setToolTip(QStringLiteral("servidor[:porta]/banco (no InterBase/Firebird o banco é o caminho ou o apelido)"));
    lb_NomeUsuDB = rotulo("lb_NomeUsuDB", QStringLiteral("Usuário:"));
    ed_NomeUsuDB = edit("ed_NomeUsuDB", false);
    lb_SenhaUsuDB = rotulo("lb_SenhaUsuDB", QStringLiteral("Senha:"));
    ed_SenhaUsuDB = edit("ed_SenhaUsuDB", true);
    g->addWidget(lb_BancoDados, 5, 0);
    g->addWidget(cb_BancoDados, 5, 1);
    g->addWidget(lb_Endereco, 6, 0);
    g->addWidget(ed_Endereco, 6, 1);
    g->addWidget(lb_NomeUsuDB, 7, 0);
    g->addWidget(ed_NomeUsuDB, 7, 1);
    g->addWidget(lb_SenhaUsuDB, 8, 0);
    g->addWidget(ed_SenhaUsuDB, 8, 1);

    // The check box itself has no caption: its text is in lb_AtivaLog, filled by MostraArquivoLog,
    // and a click on that label is handled by CliqueWidget.
    ck_AtivaLog = nomeado(new QCheckBox, "ck_AtivaLog");
    lb_AtivaLog = rotulo("lb_AtivaLog", QString());
    lb_AtivaLog->setWordWrap(true);
    auto *lLog = new QHBoxLayout;
    lLog->addWidget(ck_AtivaLog);
    lLog->addWidget(lb_AtivaLog, 1);
    g->addLayout(lLog, 9, 0, 1, 2);
    ck_Regra = nomeado(new QCheckBox(QStringLiteral("Busca por Regra")), "ck_Regra");
    ck_Regra->hide();

    // The tab chain goes through the system fields, then the database fields, then the log switch.
    setTabOrder(ed_NomeUsuSis, ed_SenhaUsuSis);
    setTabOrder(ed_SenhaUsuSis, cb_BancoDados);
    setTabOrder(cb_BancoDados, ed_Endereco);
    setTabOrder(ed_Endereco, ed_NomeUsuDB);
    setTabOrder(ed_NomeUsuDB, ed_SenhaUsuDB);
    setTabOrder(ed_SenhaUsuDB, ck_AtivaLog);
    // Gives the panel its size now, so the first FichaSenhaResize has something to centre.
    pn_Senha->adjustSize();
}

void TPaginaSenha::ConectaEventos()
{
    connect(cb_BancoDados, &QComboBox::currentIndexChanged, this, [this] { cb_BancoDadosChange(); });
    // toggled fires on any state change, programmatic ones included; a user click also emits
    // clicked, so DefineLogAtivo is called twice with the same value.
    connect(ck_AtivaLog, &QCheckBox::toggled, this, [](bool on) { DefineLogAtivo(on); });
    connect(ck_AtivaLog, &QCheckBox::clicked, this, [this] { ck_AtivaLogClick(); });
    new CliqueWidget(lb_AtivaLog, [this] { lb_AtivaLogClick(); });
    for (QLineEdit *ed : {ed_SenhaUsuSis, ed_SenhaUsuDB})
        connect(ed, &QLineEdit::returnPressed, this, [this] {
            // Enter in a password field confirms the login page.
            m_form.m_passagemAutomatica = true;
            // The flag makes ed_SenhaUsuSisExit call bt_OkClick; TrataSenha clears it again on
            // success and on every failure it handles.
            ed_SenhaUsuSisExit();
        });
    for (QLineEdit *ed : {ed_NomeUsuSis, ed_Endereco, ed_NomeUsuDB})
        connect(ed, &QLineEdit::returnPressed, this, [this] { m_form.focusNextChild(); });
}

std::optional<TIdPagina> TPaginaSenha::Avanca()
{
    // The client edition brings PanelFundo to the front before the login runs.
    if (EhCliente())
        m_form.Fundo->setCurrentWidget(m_form.PanelFundo);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor on every way out, the nullopt return and exceptions included.
    const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    if (!TrataSenha())
        return std::nullopt;
    // The order is the signal first, then the form's after-login steps, then the next page id for
    // the wizard.
    emit m_form.LoginConcluido();
    m_form.AposLoginPadrao();
    return TIdPagina::pgAbreFormato;
}

void TPaginaSenha::Entra(TIdPagina De)
{
    // When De is pgSenha the page is re-entering itself, and the typed password is kept.
    if (De != TIdPagina::pgSenha && !puConfiguracoes.LembrarSenha)
        ed_SenhaUsuSis->clear();
}

void TPaginaSenha::MostraPainelSenha(bool Visivel) { pn_Senha->setVisible(Visivel); }

void TPaginaSenha::FoqueSenha()
{
    // isVisibleTo(&m_form) checks visibility relative to the form, so the test holds even before
    // the form itself is shown.
    if (ed_SenhaUsuSis->isVisibleTo(&m_form) && ed_SenhaUsuSis->isEnabled())
        ed_SenhaUsuSis->setFocus();
}

void TPaginaSenha::resizeEvent(QResizeEvent *event)
{
    TPaginaWidget::resizeEvent(event);
    FichaSenhaResize();
}

void TPaginaSenha::showEvent(QShowEvent *event)
{
    TPaginaWidget::showEvent(event);
    FichaSenhaResize();
}

void TPaginaSenha::FichaSenhaResize()
{
    // Returns while the panel has not been built yet.
    if (!pn_Senha)
        return;
    pn_Senha->adjustSize();
    // The server edition pins the panel near the top-left; the others centre it, clamped at 0. For
    // example, a 400×300 page with a 500×200 panel gives x = max(0, −50) = 0 and y = 50.
    if (EhServidor()) {
        pn_Senha->move(3, 8);
    } else {
        const QSize f = size(), p = pn_Senha->size();
        pn_Senha->move(qMax(0, (f.width() - p.width()) / 2), qMax(0, (f.height() - p.height()) / 2));
    }
}

void TPaginaSenha::MostraArquivoLog(const QString &PastaTemporaria)
{
    // The folder is joined to the file name with no separator added, so the caller's path must
    // already end in one.
    lb_AtivaLog->setText(QStringLiteral("Ativar arquivo de log: (") + PastaTemporaria +
                         ombrix::paths::programBaseName() + QStringLiteral(".lbi)"));
}

void TPaginaSenha::PreencheLogin(const QString &Usuario, const QString &Senha)
{
    ed_NomeUsuSis->setText(Usuario);
    ed_SenhaUsuSis->setText(Senha);
    ed_NomeUsuDB->clear();
    ed_SenhaUsuDB->clear();
}

bool TPaginaSenha::LoginPreenchido() const
{
    // Only the two user names are checked; empty passwords still count as filled.
    return !ed_NomeUsuSis->text().isEmpty() && !ed_NomeUsuDB->text().isEmpty();
}

QString TPaginaSenha::SenhaSistema() const { return ed_SenhaUsuSis->text(); }

void TPaginaSenha::ck_AtivaLogClick() { DefineLogAtivo(ck_AtivaLog->isChecked()); }

void TPaginaSenha::lb_AtivaLogClick()
{
    // toggle() already reaches DefineLogAtivo through toggled; ck_AtivaLogClick then applies the
    // same state once more.
    ck_AtivaLog->toggle();
    ck_AtivaLogClick();
}

void TPaginaSenha::CarregueDadosConexao()
{
    TDadosConexao d;
    try {
        // CarregaConexao may throw EConexaoArquivo, which is caught below; nothing else is caught
        // here.
        d = TAutenticacaoDB::CarregaConexao(m_form.m_arquivoConexao);
    } catch (const EConexaoArquivo &e) {
        // A damaged file must not block the login page: report it once and go on as if
        // there were none; the next successful login rewrites it.
        GravaLog(QStringLiteral("CarregueDadosConexao - ") + e.mensagem(), true, true);
        // The flag lives as long as the page, so the box appears at most once however often the
        // file is reloaded.
        if (!m_erroChaveMostrado) {
            m_erroChaveMostrado = true;
            MostraMensagem(e.mensagem(),
                           m_form.m_tituloMensagem.isEmpty() ? m_form.windowTitle() : m_form.m_tituloMensagem,
                           TTipoMensagem::Erro);
        }
        d = TDadosConexao{};
    }
    // The form keeps its own copy of what was read, set before the fields are filled.
    m_form.m_dadosConexao = d;

    // Items beyond the five kinds come only from a key file; drop the last one.
    while (cb_BancoDados->count() > 5)
        cb_BancoDados->removeItem(5);
    // An unknown, non-empty kind is appended and selected. For example, "Firebird" is added at
    // index 5, and the next load removes it again. An empty kind leaves i at −1, so the combo has
    // no selection and its text is empty.
    int i = cb_BancoDados->findText(d.server_type, Qt::MatchExactly);
    if (i < 0 && !d.server_type.isEmpty()) {
        cb_BancoDados->addItem(d.server_type);
        i = cb_BancoDados->count() - 1;
    }
    cb_BancoDados->setCurrentIndex(i);
    ed_Endereco->setText(d.server);
    ed_NomeUsuDB->setText(d.user);
    ed_SenhaUsuDB->setText(d.pass);
    // The session gets the database credentials only when the file was actually loaded.
    if (d.Carregado)
        m_form.Sessao().DefineCredenciais(d.user, d.pass);
    // The database fields are hidden when the key file supplied them, and shown otherwise.
    MostreCamposBanco(!d.Carregado);
    // Called directly because setCurrentIndex to the index already selected emits no
    // currentIndexChanged.
    cb_BancoDadosChange();
}

void TPaginaSenha::GraveDadosConexao()
{
    QString arquivo = m_form.m_arquivoConexao;
    // Only the client edition with WTS set writes a per-user file; the others write the shared
    // file.
    if (EhCliente() && m_form.WTS) {
        // Per-user key file, created as a copy of the shared one first.
        const QString nome = NomeArquivoPorUsuario(TAutenticacaoDB::NomeBaseArquivo(), ObtemUsuarioWindows());
        const QString porUsuario = QFileInfo(m_form.m_arquivoConexao).absolutePath() + QLatin1Char('/') + nome;
        // Copies only when the per-user file is missing and the shared one exists. If the read
        // returns nothing, nothing is copied, but the path below still switches and SalvaConexao
        // writes the file.
        if (!QFileInfo::exists(porUsuario) && QFileInfo::exists(m_form.m_arquivoConexao)) {
            // Read as any file is, written as a secret: the owner's alone.
            if (const std::optional<QByteArray> chave = ombrix::LeiaArquivo(m_form.m_arquivoConexao, TAutenticacaoDB::MaximoBytesArquivo))
                ombrix::paths::writePrivateFile(porUsuario, *chave);
        }
        // The form's path switches too, so later loads read the per-user file.
        arquivo = m_form.m_arquivoConexao = porUsuario;
    }
    // SalvaConexao may throw EConexaoArquivo; the GravaConexao hook in TrataSenha catches it and
    // turns it into false.
    TAutenticacaoDB::SalvaConexao(cb_BancoDados->currentText(), ed_Endereco->text(), ed_NomeUsuDB->text(),
                                  ed_SenhaUsuDB->text(), arquivo);
}

void TPaginaSenha::MostreCamposBanco(bool Visivel)
{
    for (QWidget *w : std::initializer_list<QWidget *>{lb_BancoDados, cb_BancoDados, lb_Endereco, ed_Endereco,
                                                       lb_AutenticaBD, lb_AutenticaBD2, lb_NomeUsuDB, ed_NomeUsuDB,
                                                       lb_SenhaUsuDB, ed_SenhaUsuDB})
        w->setVisible(Visivel);
    // Showing or hiding the rows changes the panel's size, so it is placed again.
    FichaSenhaResize();
}

// isHidden reads the field's own flag, so the answer is the same while the page itself is not
// shown.
bool TPaginaSenha::CamposBancoVisiveis() const { return !ed_NomeUsuDB->isHidden(); }

void TPaginaSenha::cb_BancoDadosChange()
{
    const QString t = cb_BancoDados->currentText();
    // Oracle reads "Servidor:", MySQL reads "Servidor:Database:", and every other kind, the empty
    // text included, reads "Servidor/Database:".
    if (t == QLatin1String("Oracle"))
        lb_Endereco->setText(QStringLiteral("Servidor:"));
    else if (t == QLatin1String("MySQL"))
        lb_Endereco->setText(QStringLiteral("Servidor:Database:"));
    else
        lb_Endereco->setText(QStringLiteral("Servidor/Database:"));
}

void TPaginaSenha::FoqueCampoLogin()
{
    // The client edition hides the login panel while it switches pages.
    if (EhCliente())
        pn_Senha->show();
    // Focuses the first field that is empty after trimming and is visible and enabled, in this
    // order. When all are filled, focus falls back to the system password.
    for (QLineEdit *e : {ed_NomeUsuSis, ed_SenhaUsuSis, ed_NomeUsuDB, ed_SenhaUsuDB}) {
        if (e->text().trimmed().isEmpty() && e->isVisibleTo(&m_form) && e->isEnabled()) {
            e->setFocus();
            return;
        }
    }
    ed_SenhaUsuSis->setFocus();
}

void TPaginaSenha::ed_SenhaUsuSisExit()
{
    // Acts only after Enter in a password field set the flag; leaving the field in any other way
    // does nothing.
    if (m_form.m_passagemAutomatica) {
        m_form.bt_OkClick();
        DefinePapelImpressaoPadrao(m_form.Componentes);
    }
}

bool TPaginaSenha::TrataSenha()
{
    // A snapshot of the page's fields, taken before the session runs.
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

    TSessaoBanco &sessao = m_form.Sessao();
    sessao.DefinePrefixo(m_form.PrefixoSchema());
    sessao.DefineFormatoData(puConfiguracoes.UsaFormatoData, puConfiguracoes.FormatoData);
    // The session calls this hook to save the connection; a failed save is logged and reported as
    // false instead of propagating through Autentica.
    sessao.Ganchos.GravaConexao = [this] {
        try {
            GraveDadosConexao();
            return true;
        } catch (const EConexaoArquivo &err) {
            GravaLog(QStringLiteral("TrataSenha - ") + err.mensagem());
            return false;
        }
    };

    // The server edition's automatic login has nobody to answer a box: the boxes of its
    // steps (the cache's, say) go to the log and are answered.
    const bool automatico = EhServidor() && m_form.m_loginAutomatico;
    QStringList avisos;
    std::optional<TRespostasAutomaticas> respostas;
    // While respostas exists, boxes raised during Autentica go to this lambda. They are logged and
    // collected in avisos, which become the fallback message below.
    if (automatico)
        respostas.emplace([&avisos](const ombrix::MessageBoxRequest &Caixa) {
            GravaLog(QStringLiteral("TrataSenha - ") + Caixa.text, true, true);
            avisos << Caixa.text;
        });
    TResultadoLogin r;
    {
        // The wait cursor comes back off also when the login throws.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        // Kept in the inner block so the cursor comes back before any message box below.
        r = sessao.Autentica(e);
    }
    // Ends the automatic answers before this method shows boxes of its own.
    respostas.reset();

    // The session's title is preferred; the form's is the fallback.
    const QString titulo = sessao.TituloMensagem().isEmpty() ? m_form.m_tituloMensagem : sessao.TituloMensagem();
    // A failed automatic login of the server edition goes to the log and to whoever
    // started it, never to a box: a database that cannot be reached, a refused password
    // (changed after the server was set up) or another refusal; the waiting program tries
    // again later (the database may come back, the password be set right), a command-line
    // run (EXT) ends. Missing login fields of the waiting program are asked for on the page.
    const bool semBanco = r == TResultadoLogin::ErroConexao;
    // Flags may be null and is tested before EXIT is read.
    const bool linhaDeComando = m_form.m_contexto.Flags && m_form.m_contexto.Flags->EXIT;
    const bool faltaCampo = r == TResultadoLogin::FaltaBanco || r == TResultadoLogin::FaltaSistema;
    // For example, an automatic login that ends in FaltaSistema outside a command-line run is not
    // unattended, so the page asks for the field. ErroConexao is unattended in both cases.
    const bool desatendido = automatico && r != TResultadoLogin::Ok && (linhaDeComando || !faltaCampo);
    if (desatendido) {
        // With no session message, the collected boxes, or "Login recusado." when there were none,
        // are used. A non-empty message is prefixed unless the failure was the connection.
        QString m = sessao.Mensagem();
        if (m.isEmpty())
            m = avisos.isEmpty() ? QStringLiteral("Login recusado.") : avisos.join(QStringLiteral("\r\n"));
        else if (!semBanco)
            m = QStringLiteral("Login recusado: ") + m;
        GravaLog(QStringLiteral("TrataSenha - ") + m, true, true);
        emit m_form.LoginDesatendidoFalhou(m, true);
    } else if (!sessao.Mensagem().isEmpty()) {
        MostraMensagem(sessao.Mensagem(), titulo, sessao.TipoMensagem());
    }
    // The session can ask for the database fields to be shown whatever the result.
    if (sessao.MostrarCamposBanco())
        MostreCamposBanco(true);

    switch (r) {
    case TResultadoLogin::Ok:
        break;
    case TResultadoLogin::FaltaBanco:
    case TResultadoLogin::FaltaSistema:
    case TResultadoLogin::FalhaCache:
        // Clearing the flag keeps a later leave of the password field from submitting again.
        m_form.m_passagemAutomatica = false;
        FoqueCampoLogin();
        return false;
    case TResultadoLogin::ConexaoRecusada:
        m_form.m_passagemAutomatica = false;
        // A refused connection selects the database password so it can be typed again.
        if (ed_SenhaUsuDB->isVisibleTo(&m_form) && ed_SenhaUsuDB->isEnabled()) {
            ed_SenhaUsuDB->setFocus();
            ed_SenhaUsuDB->selectAll();
        }
        return false;
    // ErroConexao and any other result end here.
    default:
        FoqueCampoLogin();
        return false;
    }

    // The form keeps its previous format folder when the session supplies none.
    if (!sessao.PastaFormatos().isEmpty())
        m_form.m_pastaFormatos = sessao.PastaFormatos();
    // Export to the customer-service product only with the newer user table.
    m_form.pmSAC->setVisible(sessao.EsquemaDigesto());
    // The tag follows the menu's visibility: 8 when it is shown, 0 when hidden, matching the 0 the
    // viewer sets when it hides the menu.
    m_form.pmSAC->setProperty("tag", sessao.EsquemaDigesto() ? 8 : 0);
    m_form.StatusPainel0->setText(QStringLiteral("Usuário: ") + e.UsuarioSistema);
    // The flag is also cleared on success, so the next visit starts without an automatic pass.
    m_form.m_passagemAutomatica = false;
    return true;
}
