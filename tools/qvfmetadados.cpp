#include "tools/qvfmetadados.h"

#include "tools/qvccomuns.h"

#include "core/qvufnger_log.h"
#include "core/qvfmdac.h"
#include "core/qvfmensageiro.h"
#include "core/qvufnger_tipos.h"
#include "platform/interaction.h"
#include "platform/sinais.h"
#include "tools/qvumetadados.h"
#include "tools/qvusenha.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Enables the given widgets again when the run ends, whatever its outcome.
struct TReativa {
    QList<QWidget *> w;
    explicit TReativa(QList<QWidget *> l) : w(std::move(l))
    {
        for (auto *x : w)
            x->setEnabled(false);
    }
    ~TReativa()
    {
        for (auto *x : w)
            x->setEnabled(true);
    }
};

} // namespace

TfrmPastaTroca::TfrmPastaTroca(TSessaoFerramenta &Sessao, QWidget *parent) : QDialog(parent), m_sessao(Sessao)
{
    auto *v = new QVBoxLayout(this);
    auto *h = new QHBoxLayout;
    h->addWidget(new QLabel(QStringLiteral("Localização: "), this));
    ComboDir = new QLineEdit(this);
    MostraTextoInteiro(ComboDir, QDir::toNativeSeparators(PastaTrocaPadrao()));
    ComboDir->setObjectName(QStringLiteral("ComboDir"));
    ComboDir->setToolTip(QStringLiteral("Localização dos arquivos (*.DB) para atualização"));
    h->addWidget(ComboDir, 1);
    btDir = new QToolButton(this);
    btDir->setText(QStringLiteral("..."));
    h->addWidget(btDir);
    v->addLayout(h);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    v->addWidget(ProgressBar);
    connect(btDir, &QToolButton::clicked, this, &TfrmPastaTroca::ComboDirCustomDlg);
}

void TfrmPastaTroca::ComboDirCustomDlg()
{
    const QString d = ombrix::askExistingDirectory(this, QStringLiteral("Diretório"), ComboDir->text().trimmed());
    if (!d.isEmpty())
        MostraTextoInteiro(ComboDir, QDir::toNativeSeparators(d));
}

void TfrmPastaTroca::passo()
{
    ProgressBar->setValue(ProgressBar->value() + 1);
    QCoreApplication::processEvents();
}

TfrmExportacao::TfrmExportacao(TSessaoFerramenta &Sessao, QWidget *parent) : TfrmPastaTroca(Sessao, parent)
{
    setObjectName(QStringLiteral("frmExportacao"));
    setWindowTitle(QStringLiteral("Exportação Metadados 3.3a - R3"));
    auto *h = new QHBoxLayout;
    h->addStretch();
    Ok = new QPushButton(QStringLiteral("Iniciar"), this);
    Ok->setObjectName(QStringLiteral("Ok"));
    bt_Close = new QPushButton(QStringLiteral("Fechar"), this);
    bt_Close->setObjectName(QStringLiteral("bt_Close"));
    h->addWidget(Ok);
    h->addWidget(bt_Close);
    static_cast<QVBoxLayout *>(layout())->addLayout(h);
    connect(Ok, &QPushButton::clicked, this, &TfrmExportacao::OkClick);
    connect(bt_Close, &QPushButton::clicked, this, &QDialog::reject);
}

// The exchange folder is written and read through the local-table driver: the run starts
// only when the data-access check answers "Ok" (it has told an empty answer itself).
static bool acessoDadosLiberado(QWidget *Janela)
{
    const QString r = VerifiqueMDAC(Janela);
    if (r == QLatin1String("Ok"))
        return true;
    if (!r.isEmpty())
        MostraMensagem(r, QStringLiteral("Ombrix BI"), TTipoMensagem::Erro);
    return false;
}

void TfrmExportacao::OkClick()
{
    if (!acessoDadosLiberado(this))
        return;
    TReativa r({Ok, ComboDir, btDir});
    ProgressBar->setRange(0, 6);
    ProgressBar->setValue(0);
    // Closed during the run, or the system asked the program to end (the statement that
    // waited was cancelled): no box is left waiting.
    bool fechada = false;
    const auto aoFechar = connect(this, &QDialog::finished, this, [&fechada] { fechada = true; });
    QString erro;
    const bool ok = ExportaMetadados(m_sessao.Conexao(), m_sessao.Schema(),
                                     QDir::fromNativeSeparators(ComboDir->text().trimmed()), &erro, [this] { passo(); });
    disconnect(aoFechar);
    if (fechada || ombrix::EncerramentoPorSinalPedido()) {
        GravaLog(ok ? QStringLiteral("Exportação concluída com sucesso! ") : erro, true, true);
        return;
    }
    if (ok)
        MostraMensagem(QStringLiteral("Exportação concluída com sucesso! "), QString(), TTipoMensagem::Informacao);
    else
        MostraMensagem(erro, QStringLiteral("Erro"), TTipoMensagem::Erro);
}

TfrmImportacao::TfrmImportacao(TSessaoFerramenta &Sessao, QWidget *parent) : TfrmPastaTroca(Sessao, parent)
{
    setObjectName(QStringLiteral("frmImportacao"));
    setWindowTitle(QStringLiteral("Importação Metadados 3.3a - R3"));
    // The file the log goes to, as it is on this machine.
    ck_AtivarLog = new QCheckBox(
        QStringLiteral("Ativar arquivo de log (") + QDir::toNativeSeparators(ArquivoLogPrevisto()) + QLatin1Char(')'), this);
    ck_AtivarLog->setObjectName(QStringLiteral("ck_AtivarLog"));
    ck_AtivarLog->setChecked(LogAtivo());
    auto *h = new QHBoxLayout;
    h->addWidget(ck_AtivarLog);
    h->addStretch();
    OK = new QPushButton(QStringLiteral("&Iniciar"), this);
    OK->setObjectName(QStringLiteral("OK"));
    buFechar = new QPushButton(QStringLiteral("&Fechar"), this);
    buFechar->setObjectName(QStringLiteral("buFechar"));
    h->addWidget(OK);
    h->addWidget(buFechar);
    static_cast<QVBoxLayout *>(layout())->addLayout(h);
    connect(OK, &QPushButton::clicked, this, &TfrmImportacao::OkClick);
    connect(buFechar, &QPushButton::clicked, this, &QDialog::reject);
    connect(ck_AtivarLog, &QCheckBox::toggled, this, [](bool b) { DefineLogAtivo(b); });
}

void TfrmImportacao::OkClick()
{
    if (!acessoDadosLiberado(this))
        return;
    TReativa r({OK, ck_AtivarLog});
    ProgressBar->setRange(0, 16);
    ProgressBar->setValue(0);
    // Nothing leaves the dictionary before the administrator has seen the list and agreed.
    const auto confirma = [](const QString &Lista) {
        // The whole list: the box is not cut as other messages are.
        return ombrix::machine().ask(ombrix::MessageKind::YesNo, Lista + QStringLiteral("\r\n\r\nDeseja continuar a importação?"),
                                     QStringLiteral("Confirmação")) == ombrix::MessageAnswer::Yes;
    };
    // Closed during the run, or the system asked the program to end (the statement that
    // waited was cancelled): no box is left waiting.
    bool fechada = false;
    const auto aoFechar = connect(this, &QDialog::finished, this, [&fechada] { fechada = true; });
    const auto res = ImportaMetadados(m_sessao.Conexao(), m_sessao.Dialeto(), m_sessao.Schema(),
                                      QDir::fromNativeSeparators(ComboDir->text().trimmed()), [this] { passo(); }, confirma);
    using E = TResultadoImportacao::Estado;
    disconnect(aoFechar);
    if (fechada || ombrix::EncerramentoPorSinalPedido()) {
        GravaLog(res.Mensagem, true, true);
        return;
    }
    switch (res.Situacao) {
    case E::Ok:
        MostraMensagem(res.Mensagem, QString(),
                       res.TabelasSemColunas.isEmpty() ? TTipoMensagem::Informacao : TTipoMensagem::Aviso);
        break;
    case E::FaltaArquivo: MostraMensagem(res.Mensagem, QStringLiteral("Erro"), TTipoMensagem::Erro); break;
    case E::Desistiu: break;
    // A refusal lists every text, file or key it refused: the whole list, not cut as other
    // messages are (a long one scrolls in the box's details).
    default: ombrix::machine().ask(ombrix::MessageKind::Error, res.Mensagem, QString()); break;
    }
}
