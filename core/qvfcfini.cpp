/*
 * Builds the modal settings dialog and moves values between it and the stored configuration. The
 * constructor lays out one tab holding the kill-session account, the schema, the switches and the
 * logon group. It then wires the controls and calls FormCreate to choose the tab, the logon
 * group's visibility and the size. Every show reloads all fields through FormShow, so edits
 * abandoned with Cancel are discarded. OK validates, writes every value with GravaConfiguracoes,
 * rereads them with LeiaConfiguracoes and closes only when saving worked.
 */
#include "core/qvfcfini.h"

#include "core/qvuconfig.h"
#include "core/qvufnger_dialeto.h"
#include "core/qvufnger_log.h"
#include "core/qvfmensageiro.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TfrmConfigFileIni::TfrmConfigFileIni(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmConfigFileIni"));
    setWindowTitle(QStringLiteral("Configurações"));
    setModal(true);

    pcConfiguracao = new QTabWidget(this);
    pcConfiguracao->setObjectName(QStringLiteral("pcConfiguracao"));
    // Created without a parent; addTab reparents it to the tab widget, which then owns it.
    tsGeral = new QWidget;
    tsGeral->setObjectName(QStringLiteral("tsGeral"));
    pcConfiguracao->addTab(tsGeral, QStringLiteral("Geral"));

    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(tsGeral);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    auto check = [](QWidget *parent, const char *name, const QString &caption) {
        auto *c = new QCheckBox(caption, parent);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };

    ed_UsuarioKill = edit("ed_UsuarioKill");
    ed_SenhaKill = edit("ed_SenhaKill");
    ed_SenhaKill->setEchoMode(QLineEdit::Password);
    ed_SCHEMA = edit("ed_SCHEMA");

    auto *contas = new QFormLayout;
    contas->addRow(QStringLiteral("Usuário (Kill Session)"), ed_UsuarioKill);
    contas->addRow(QStringLiteral("Senha (Kill Session)"), ed_SenhaKill);
    contas->addRow(QStringLiteral("SCHEMA"), ed_SCHEMA);

    auto *gbParametros = new QGroupBox(QStringLiteral("Parâmetros"), tsGeral);
    gbParametros->setObjectName(QStringLiteral("gbParametros"));
    ck_WTS = check(gbParametros, "ck_WTS", QStringLiteral("Conexão WTS"));
    ck_CacheLocal = check(gbParametros, "ck_CacheLocal", QStringLiteral("Criar cache em minha área temporária (%temp%)"));
    ck_CompactaPelaSegur = check(gbParametros, "ck_CompactaPelaSegur", QStringLiteral("Compactar anexo e-mail utilizando OXSegur"));
    // Checked by default, but FormShow overwrites it with the stored value before the dialog is
    // seen.
    ck_CompactaPelaSegur->setChecked(true);
    ck_DateFormat = check(gbParametros, "ck_DateFormat",
                          QStringLiteral("Usar formato de data personalizado para filtros e consultas"));
    ed_DateFormat = new QLineEdit(gbParametros);
    ed_DateFormat->setObjectName(QStringLiteral("ed_DateFormat"));
    auto *lbExemplo = new QLabel(QStringLiteral("Ex: DD/MM/YYYY"), gbParametros);
    lbExemplo->setObjectName(QStringLiteral("lb_DateFormatExemplo"));
    auto *linhaData = new QHBoxLayout;
    // The 20-pixel indent places the date field under its check box.
    linhaData->addSpacing(20);
    linhaData->addWidget(ed_DateFormat);
    linhaData->addWidget(lbExemplo);
    auto *parametros = new QVBoxLayout(gbParametros);
    parametros->addWidget(ck_WTS);
    parametros->addWidget(ck_CacheLocal);
    parametros->addWidget(ck_CompactaPelaSegur);
    parametros->addWidget(ck_DateFormat);
    parametros->addLayout(linhaData);

    pnLogon = new QGroupBox(QStringLiteral("Logon"), tsGeral);
    pnLogon->setObjectName(QStringLiteral("pnLogon"));
    ck_LembrarSenha = check(pnLogon, "ck_LembrarSenha", QStringLiteral("Lembrar Senha?"));
    ck_LogarAutomaticamente = check(pnLogon, "ck_LogarAutomaticamente", QStringLiteral("Logar Automaticamente?"));
    auto *logon = new QVBoxLayout(pnLogon);
    logon->addWidget(ck_LembrarSenha);
    logon->addWidget(ck_LogarAutomaticamente);

    auto *pagina = new QVBoxLayout(tsGeral);
    pagina->addLayout(contas);
    pagina->addWidget(gbParametros);
    pagina->addWidget(pnLogon);
    pagina->addStretch();

    bt_OK = new QPushButton(QStringLiteral("OK"), this);
    bt_OK->setObjectName(QStringLiteral("bt_OK"));
    bt_OK->setDefault(true);
    bt_Cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    bt_Cancel->setObjectName(QStringLiteral("bt_Cancel"));
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(bt_OK);
    botoes->addWidget(bt_Cancel);

    // Compact spacing: the dialog is 410 pixels high.
    for (QLayout *l : {static_cast<QLayout *>(contas), static_cast<QLayout *>(parametros), static_cast<QLayout *>(logon)}) {
        l->setSpacing(3);
    }
    parametros->setContentsMargins(8, 4, 8, 4);
    logon->setContentsMargins(8, 4, 8, 4);
    auto *principal = new QVBoxLayout(this);
    principal->addWidget(pcConfiguracao);
    principal->addLayout(botoes);

    // toggled fires for user clicks and for setChecked in FormShow, but only when the state
    // actually changes.
    connect(ck_DateFormat, &QCheckBox::toggled, this, &TfrmConfigFileIni::ck_DateFormatClick);
    connect(bt_OK, &QPushButton::clicked, this, &TfrmConfigFileIni::bt_OKClick);
    // Cancel closes without saving anything.
    connect(bt_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    FormCreate();
}

void TfrmConfigFileIni::FormCreate()
{
    pcConfiguracao->setCurrentWidget(tsGeral);
    // The client edition has no logon group.
    pnLogon->setVisible(!EhCliente());
    resize(440, 410);
}

void TfrmConfigFileIni::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TfrmConfigFileIni::FormShow()
{
    const TValoresConfiguracao v = ValoresConfiguracaoAtuais();
    ed_UsuarioKill->setText(v.UsuarioKill);
    ed_SenhaKill->setText(v.SenhaKill);
    ed_SCHEMA->setText(v.Schema);
    ck_WTS->setChecked(v.WTS);
    ck_CacheLocal->setChecked(v.CacheLocal);
    ck_CompactaPelaSegur->setChecked(v.CompactaUsandoSegur);
    ck_DateFormat->setChecked(v.UsaFormatoData);
    ed_DateFormat->setText(v.FormatoData);
    ck_LembrarSenha->setChecked(v.LembrarSenha);
    ck_LogarAutomaticamente->setChecked(v.LogarAutomaticamente);
    // Called directly because setChecked with an unchanged value emits no toggled, which would
    // leave the edit's enabled state and colour stale.
    ck_DateFormatClick();
}

void TfrmConfigFileIni::ck_DateFormatClick()
{
    const bool ligado = ck_DateFormat->isChecked();
    ed_DateFormat->setEnabled(ligado);
    QPalette p = ed_DateFormat->palette();
    // A disabled edit takes the button colour as background so it reads as off; an enabled one
    // takes the dialog's base colour.
    p.setColor(QPalette::Base, palette().color(ligado ? QPalette::Base : QPalette::Button));
    ed_DateFormat->setPalette(p);
}

void TfrmConfigFileIni::bt_OKClick()
{
    const QString titulo = QStringLiteral("Erro");
    // Checks run in form order and stop at the first failure, leaving the dialog open with the
    // values as typed.
    if (ed_UsuarioKill->text().trimmed().isEmpty()) {
        MostraMensagem(QStringLiteral("Informe o Usuário (Kill Session)!"), titulo, TTipoMensagem::Erro);
        return;
    }
    if (ed_SenhaKill->text().trimmed().isEmpty()) {
        MostraMensagem(QStringLiteral("Informe a Senha (Kill Session)!"), titulo, TTipoMensagem::Erro);
        return;
    }
    // The schema goes in front of every table name and the date format into literals and
    // masks: only plain names and date patterns are accepted.
    if (!SchemaValido(ed_SCHEMA->text())) {
        MostraMensagem(QStringLiteral("SCHEMA inválido! Use apenas letras, números e os caracteres _ $ #."), titulo, TTipoMensagem::Erro);
        return;
    }
    // The format is checked only when its switch is on, and an empty format passes even then.
    if (ck_DateFormat->isChecked() && !ed_DateFormat->text().trimmed().isEmpty()
        && !FormatoDataValido(ed_DateFormat->text())) {
        MostraMensagem(QStringLiteral("Formato de data inválido! Ex: DD/MM/YYYY"), titulo, TTipoMensagem::Erro);
        return;
    }

    // Every field is written, including the date format text while its switch is off.
    TValoresConfiguracao v;
    v.UsuarioKill = ed_UsuarioKill->text();
    v.SenhaKill = ed_SenhaKill->text();
    v.Schema = ed_SCHEMA->text();
    v.WTS = ck_WTS->isChecked();
    v.CacheLocal = ck_CacheLocal->isChecked();
    v.CompactaUsandoSegur = ck_CompactaPelaSegur->isChecked();
    v.UsaFormatoData = ck_DateFormat->isChecked();
    v.FormatoData = ed_DateFormat->text();
    v.LembrarSenha = ck_LembrarSenha->isChecked();
    v.LogarAutomaticamente = ck_LogarAutomaticamente->isChecked();

    const QString arquivo = ArquivoConfiguracao();
    // Logged before writing, so the path appears in the log even when saving fails.
    GravaLog(QStringLiteral("Configuracoes salvas em: ") + arquivo);
    QString erro;
    if (!GravaConfiguracoes(v, &erro)) {
        GravaLog(QStringLiteral("frmConfigFileIni - Erro ao salvar configuracoes iniciais: ") + erro);
        // The dialog stays open: closing it with OK would pass an unsaved configuration
        // off as saved.
        MostraMensagem(QStringLiteral("Não foi possível salvar as configurações:\r\n") + erro, titulo, TTipoMensagem::Erro);
        return;
    }
    // Reread so the rest of the program works with the saved values before the dialog closes.
    LeiaConfiguracoes();
    accept();
}
