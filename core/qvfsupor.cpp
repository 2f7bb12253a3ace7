/*
 * Builds the support dialog in code and keeps its memo in step with the combo: one entry shows the
 * last statement's text, the other the log file read from disk. The checkbox mirrors LogAtivo()
 * whenever the form is shown and passes each toggle to DefineLogAtivo. The mail button gives the
 * log path and a body holding the last statement to the injected sender, or shows an information
 * box when none was given. MostraSuporte runs the dialog modally and lets it delete itself on
 * close.
 */
#include "core/qvfsupor.h"

#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "core/qvulogtamanho.h"
#include "core/qvuultimasql.h"
#include "platform/leitura.h"
#include "platform/interaction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Positions of the combo's two items, in the order the constructor adds them; ComboBoxChange tests
// only for itHistorico, so any other index shows the last statement.
enum { itUltimaSQL = 0, itHistorico = 1 };
}

TfrmSuporte::TfrmSuporte(QWidget *parent, TEnvioEmail Envio) : QDialog(parent), m_envio(std::move(Envio))
{
    setObjectName(QStringLiteral("frmSuporte"));
    setWindowTitle(QStringLiteral("Suporte"));
    ComboBox = new QComboBox(this);
    ComboBox->setObjectName(QStringLiteral("ComboBox"));
    ComboBox->addItems({QStringLiteral("Última SQL"), QStringLiteral("Histórico de Execução")});
    ComboBox->setCurrentIndex(itUltimaSQL);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The label names the real log file (its folder and name differ per program).
    ck_AtivaLog = new QCheckBox(QStringLiteral("Ativar histórico de execução para todos os processos: (")
                                    + ArquivoLogPrevisto() + QLatin1Char(')'),
                                this);
    ck_AtivaLog->setObjectName(QStringLiteral("ck_AtivaLog"));
    bt_EnviarEmail = new QPushButton(QStringLiteral("Enviar &Email"), this);
    bt_EnviarEmail->setObjectName(QStringLiteral("bt_EnviarEmail"));
    bt_Sair = new QPushButton(QStringLiteral("&Sair"), this);
    bt_Sair->setObjectName(QStringLiteral("bt_Sair"));
    // With neither button auto-default and no default button set, Enter in the dialog presses
    // neither Mail nor Exit.
    bt_Sair->setAutoDefault(false);
    bt_EnviarEmail->setAutoDefault(false);

    auto *v = new QVBoxLayout(this);
    v->addWidget(ComboBox);
    // Stretch factor 1 gives the memo all spare height when the dialog is resized.
    v->addWidget(Memo, 1);
    v->addWidget(ck_AtivaLog);
    auto *h = new QHBoxLayout;
    h->addStretch(1);
    h->addWidget(bt_EnviarEmail);
    h->addWidget(bt_Sair);
    v->addLayout(h);
    resize(600, 400);

    // Both signals lead to ComboBoxChange: activated also fires when the same item is picked
    // again, so picking the log again reloads a file that has grown.
    connect(ComboBox, &QComboBox::activated, this, [this] { ComboBoxChange(); });
    connect(ComboBox, &QComboBox::currentIndexChanged, this, [this] { ComboBoxChange(); });
    // FormShow's setChecked emits this only when the state changes, and then passes the value
    // LogAtivo() just returned back to DefineLogAtivo.
    connect(ck_AtivaLog, &QCheckBox::toggled, this, [](bool ligado) { DefineLogAtivo(ligado); });
    connect(bt_EnviarEmail, &QPushButton::clicked, this, [this] { bt_EnviarEmailClick(); });
    connect(bt_Sair, &QPushButton::clicked, this, &QDialog::close);
    // The controls are filled once here, so they already hold data before the first show.
    FormShow();
}

void TfrmSuporte::showEvent(QShowEvent *e)
{
    // Filled again on every show, because the log setting and the last statement may have changed
    // since the dialog was built.
    FormShow();
    QDialog::showEvent(e);
}

void TfrmSuporte::FormShow()
{
    ck_AtivaLog->setChecked(LogAtivo());
    ComboBoxChange();
}

void TfrmSuporte::ComboBoxChange()
{
    if (ComboBox->currentIndex() == itHistorico) {
        // The log keeps to its size (a full one is set aside); a line being written may
        // take it a little past that.
        QString texto;
        // No log path, or a read that fails, leaves texto empty and so clears the memo.
        if (!ArquivoLog().isEmpty())
            if (const std::optional<QByteArray> bytes = ombrix::LeiaArquivo(ArquivoLog(), 2 * TamanhoMaximoLog))
                texto = QString::fromUtf8(*bytes);
        Memo->setPlainText(texto);
    } else {
        Memo->setPlainText(UltimaSQL::Texto());
    }
}

void TfrmSuporte::bt_EnviarEmailClick()
{
    if (m_envio) {
        const QString crlf = QStringLiteral("\r\n");
        const QString log = ArquivoLog();
        // With a log at ".../x.log" the body is two CRLFs, "Segue arquivo x.log em anexo: ", two
        // CRLFs, "Última SQL", two CRLFs and the statement.
        const QString texto = crlf + crlf + QStringLiteral("Segue arquivo ") + QFileInfo(log).fileName() +
                              QStringLiteral(" em anexo: ") + crlf + crlf + QStringLiteral("Última SQL") + crlf + crlf +
                              UltimaSQL::Texto();
        // The attachment list is empty when the log file does not exist, so the sender then gets
        // only the body; the call returns before the message box below.
        m_envio(this, TPedidoEmail{QFile::exists(log) ? QStringList{log} : QStringList{}, QString(), texto});
        return;
    }
    ombrix::MessageBoxRequest r;
    r.text = QStringLiteral("O envio por e-mail ainda não está disponível.");
    r.title = windowTitle();
    r.icon = QMessageBox::Information;
    ombrix::interaction().messageBox(this, r);
}

void MostraSuporte(QWidget *parent, TEnvioEmail Envio)
{
    auto *f = new TfrmSuporte(parent, std::move(Envio));
    // exec returns after the dialog closes and WA_DeleteOnClose frees it then, so f must not be
    // used after exec.
    f->setAttribute(Qt::WA_DeleteOnClose);
    f->exec();
}
