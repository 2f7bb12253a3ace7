/*
 * Runs TDiagnostico against the session's connection and shows its findings in a read-only memo as
 * they arrive. Options come from the expression check box and an optional single table. A shared
 * pair of flags ties the run to the rest of the window: m_executando blocks reentry, Escape and
 * closing, and m_cancela is polled by the run. The progress bar advances one step per callback,
 * with events processed so the cancel button and close can act during the run. The memo can be
 * cleared or saved as CRLF text.
 */
#include "tools/qvfdiare.h"

#include "core/qvfmensageiro.h"
#include "platform/erro.h"
#include "platform/gravacao.h"
#include "platform/interaction.h"
#include "tools/qvccomuns.h"
#include "tools/qvudiare.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
void aviso(const QString &texto) { MostraMensagem(texto, QStringLiteral("Aviso"), TTipoMensagem::Aviso); }
} // namespace

TfrmDiaRelacionamento::TfrmDiaRelacionamento(TSessaoFerramenta &Sessao, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), m_sessao(Sessao)
{
    setObjectName(QStringLiteral("frmDiaRelacionamento"));
    setWindowTitle(QStringLiteral("Diagnóstico"));
    resize(620, 420);
    const auto botao = [this](const char *nome, const QString &texto, const QString &dica) {
        return BotaoPlano(this, nome, texto, dica);
    };
    brInicia = botao("brInicia", QStringLiteral("&Inicia"), QStringLiteral("Iniciar Diagnóstico"));
    btSalva = botao("btSalva", QStringLiteral("&Salva"), QStringLiteral("Salvar Linhas Apresentadas"));
    btAjuda = botao("btAjuda", QStringLiteral("&Info"), QStringLiteral("Informações"));
    btCancela = botao("btCancela", QStringLiteral("&Cancelar"), QStringLiteral("Cancelar Diagnóstico"));
    btLimpar = botao("btLimpar", QStringLiteral("&Limpar"), QStringLiteral("Limpa Tudo"));
    Progresso = new QProgressBar(this);
    Progresso->setObjectName(QStringLiteral("Progresso"));
    Checar = new QCheckBox(QStringLiteral("Checar Expressões"), this);
    Checar->setObjectName(QStringLiteral("Checar"));
    chTab = new QCheckBox(QStringLiteral("Única tabela"), this);
    chTab->setObjectName(QStringLiteral("chTab"));
    edTab = new QLineEdit(this);
    edTab->setObjectName(QStringLiteral("edTab"));
    edTab->setEnabled(false);
    // Uppercases the table name as it is typed and restores the cursor position that setText would
    // move.
    connect(edTab, &QLineEdit::textEdited, edTab, [this](const QString &t) {
        if (t == t.toUpper())
            return;
        const int c = edTab->cursorPosition();
        edTab->setText(t.toUpper());
        edTab->setCursorPosition(c);
    });
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);

    connect(brInicia, &QPushButton::clicked, this, &TfrmDiaRelacionamento::brIniciaClick);
    connect(btSalva, &QPushButton::clicked, this, &TfrmDiaRelacionamento::btSalvaClick);
    connect(btAjuda, &QPushButton::clicked, this, &TfrmDiaRelacionamento::btAjudaClick);
    connect(btCancela, &QPushButton::clicked, this, &TfrmDiaRelacionamento::btCancelaClick);
    connect(btLimpar, &QPushButton::clicked, this, &TfrmDiaRelacionamento::btLimparClick);
    connect(chTab, &QCheckBox::clicked, this, &TfrmDiaRelacionamento::chTabClick);

    auto *barra = new QHBoxLayout;
    for (QWidget *w : {brInicia, btSalva, btAjuda, btCancela, btLimpar})
        barra->addWidget(w);
    barra->addWidget(Progresso, 1);
    auto *opcoes = new QHBoxLayout;
    opcoes->addWidget(Checar);
    opcoes->addWidget(chTab);
    opcoes->addWidget(edTab, 1);
    auto *v = new QVBoxLayout(this);
    v->addLayout(barra);
    v->addLayout(opcoes);
    v->addWidget(Memo, 1);
    // Syncs the table field's enabled state and colour with the unchecked box from the start.
    chTabClick();
}

void TfrmDiaRelacionamento::showEvent(QShowEvent *e)
{
    // Each showing starts with no pending cancel and centres the window over its parent.
    m_cancela = false;
    btLimpar->setEnabled(false);
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    QDialog::showEvent(e);
}

void TfrmDiaRelacionamento::closeEvent(QCloseEvent *e)
{
    // A run holds the window: it is cancelled first.
    if (m_executando) {
        m_cancela = true;
        e->ignore();
        return;
    }
    // The bar is emptied only when the window really closes.
    Progresso->setValue(Progresso->minimum());
    QDialog::closeEvent(e);
}

void TfrmDiaRelacionamento::keyPressEvent(QKeyEvent *e)
{
    // Escape closes only when idle, which is when Inicia is enabled. During a run it is swallowed,
    // and it is never passed to QDialog, which would reject.
    if (e->key() == Qt::Key_Escape) {
        if (brInicia->isEnabled())
            close();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfrmDiaRelacionamento::chTabClick()
{
    edTab->setEnabled(chTab->isChecked());
    // The Button role greys the field while it is disabled. Auto-fill is needed for the role's
    // colour to be painted.
    edTab->setBackgroundRole(chTab->isChecked() ? QPalette::Base : QPalette::Button);
    edTab->setAutoFillBackground(true);
}

void TfrmDiaRelacionamento::btCancelaClick()
{
    if (m_executando)
        m_cancela = true;
}

void TfrmDiaRelacionamento::btLimparClick() { Memo->clear(); }

void TfrmDiaRelacionamento::btAjudaClick()
{
    MostraMensagem(QStringLiteral("Aqui serão registradas as inconsistências referentes aos relacionamentos\r"
                                  "inválidos. Se houver inconsistências, verifique se os nomes das colunas\r"
                                  "relacionadas estão corretamente informados, ou se as foreing key realmente\r"
                                  "existem."),
                   QStringLiteral("Informações"), TTipoMensagem::Informacao);
}

void TfrmDiaRelacionamento::btSalvaClick()
{
    QString arquivo = ombrix::askSaveFileName(this, QString(), QDir::homePath(), QStringLiteral("texto (*.txt)"));
    if (arquivo.isEmpty())
        return;
    // A name without an extension gets .txt. The memo's lines are then written with CRLF endings
    // in UTF-8.
    if (QFileInfo(arquivo).suffix().isEmpty())
        arquivo += QStringLiteral(".txt");
    QString texto = Memo->toPlainText();
    texto.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    if (QString erro; !ombrix::GraveArquivo(arquivo, texto.toUtf8(), &erro))
        MostraMensagem(erro, QStringLiteral("Erro"), TTipoMensagem::Erro);
}

void TfrmDiaRelacionamento::brIniciaClick()
{
    // Guards against a second run started from processEvents inside the progress callback.
    if (m_executando)
        return;
    TDiagnostico::Opcoes o;
    o.ChecaExpressoes = Checar->isChecked();
    if (chTab->isChecked()) {
        if (edTab->text().trimmed().isEmpty()) {
            aviso(QStringLiteral("Informe a tabela"));
            return;
        }
        o.Tabela = edTab->text().trimmed();
    }
    TDiagnostico diagnostico(m_sessao.Conexao(), m_sessao.Schema(), m_sessao.Dialeto());
    // The memo shows the report's lines; each finding's " \r\n" ends a line.
    QString relatorio;
    // Redraws the whole memo from the accumulated report on every finding. Each CRLF becomes a
    // line break and the trailing one is dropped, so no blank last line shows.
    const auto mostra = [&] {
        QString t = relatorio;
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (t.endsWith(QLatin1Char('\n')))
            t.chop(1);
        Memo->setPlainText(t);
    };
    m_executando = true;
    brInicia->setEnabled(false);
    btLimpar->setEnabled(false);
    Memo->clear();
    TDiagnostico::Fim fim = TDiagnostico::Fim::Concluido;
    try {
        const int total = diagnostico.Total(o);
        // A total below 1 still gets a valid range. For example, a total of 0 gives 1..100, and
        // the increments stop at 100.
        Progresso->setRange(1, total < 1 ? 100 : total);
        Progresso->setValue(Progresso->minimum());
        fim = diagnostico.Executa(
            o,
            [&](const QString &l) {
                relatorio += l;
                mostra();
            },
            [&] {
                Progresso->setValue(qMin(Progresso->value() + 1, Progresso->maximum()));
                // Lets clicks on Cancelar and close requests set m_cancela, which the last
                // callback hands back to the run.
                QApplication::processEvents();
            },
            [this] { return m_cancela; });
    } catch (const ombrix::Erro &e) {
        // After an error the buttons come back and any findings already shown stay in the memo.
        m_executando = false;
        brInicia->setEnabled(true);
        btLimpar->setEnabled(true);
        MostraMensagem(e.mensagem(), QStringLiteral("Erro"), TTipoMensagem::Erro);
        return;
    }
    m_executando = false;
    brInicia->setEnabled(true);
    btLimpar->setEnabled(true);
    // A cancelled run fills the bar and clears the flag for the next run. A finished run with no
    // findings shows its own message in the memo instead of a warning.
    if (fim == TDiagnostico::Fim::Cancelado) {
        m_cancela = false;
        Progresso->setValue(Progresso->maximum());
        aviso(QStringLiteral("Diagnóstico cancelado."));
    } else if (!relatorio.isEmpty()) {
        aviso(QStringLiteral("Diagnóstico concluído."));
    } else {
        Memo->setPlainText(QStringLiteral("Não foram encontradas inconsistências neste cadastro"));
    }
}
