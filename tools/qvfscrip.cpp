/*
 * A modal dialog that shows the SQL script of one table and lets the user copy or save it. The
 * free GeraScript builds the script from the session's connection, schema and dialect, and the
 * lines are joined into a plain-text editor. The copy button puts the whole text on the clipboard.
 * The save button asks for a file name and hands the lines back to SalvaScript. Mostra builds the
 * script and then runs the dialog. GeraScriptTodas skips the editor and writes into the temporary
 * folder.
 */
#include "tools/qvfscrip.h"

#include "core/qvfmensageiro.h"
#include "core/qvufnger_geral.h"
#include "platform/erro.h"
#include "platform/interaction.h"
#include "tools/qvccomuns.h"
#include "tools/qvuscript.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmScript::TfrmScript(TSessaoFerramenta &Sessao, QWidget *parent)
    : QDialog(parent), m_sessao(Sessao)
{
    setObjectName(QStringLiteral("frmScript"));
    setWindowTitle(QStringLiteral("Geração de Script"));
    resize(640, 480);
    Script = new QPlainTextEdit(this);
    Script->setObjectName(QStringLiteral("Script"));
    // Each script line stays on one visual line, with a horizontal scroll bar instead of wrapping.
    Script->setLineWrapMode(QPlainTextEdit::NoWrap);
    Script->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const auto botao = [this](const char *nome, const QString &texto, const QString &dica) {
        return BotaoPlano(this, nome, texto, dica);
    };
    btClip = botao("btClip", QStringLiteral("&Copiar"), QStringLiteral("Copiar para a Área de Transferência"));
    btSalvar = botao("btSalvar", QStringLiteral("&Salvar"), QStringLiteral("Salvar Script em Arquivo"));
    connect(btClip, &QPushButton::clicked, this, &TfrmScript::btClipClick);
    connect(btSalvar, &QPushButton::clicked, this, &TfrmScript::btSalvarClick);
    auto *h = new QHBoxLayout;
    h->addWidget(btClip);
    h->addWidget(btSalvar);
    h->addStretch();
    auto *v = new QVBoxLayout(this);
    v->addLayout(h);
    v->addWidget(Script);
}

void TfrmScript::GeraScript(const QString &Codigo)
{
    Script->clear();
    // The global-scope qualifier reaches the free function: unqualified, the member of the same
    // name hides it.
    Script->setPlainText(
        ::GeraScript(m_sessao.Conexao(), m_sessao.Schema(), m_sessao.Dialeto(), Codigo).join(QLatin1Char('\n')));
}

QStringList TfrmScript::GeraScriptTodas()
{
    return ::GeraScriptTodas(m_sessao.Conexao(), m_sessao.Schema(), m_sessao.Dialeto(), DiretorioTemporario());
}

void TfrmScript::Mostra(const QString &Codigo)
{
    try {
        // A thrown ombrix::Erro leaves the editor empty, because it was cleared before the build.
        // The dialog still opens after the message.
        GeraScript(Codigo);
    } catch (const ombrix::Erro &e) {
        MostraMensagem(e.mensagem(), QStringLiteral("Erro"), TTipoMensagem::Erro);
    }
    exec();
}

void TfrmScript::btClipClick() { QGuiApplication::clipboard()->setText(Script->toPlainText()); }

void TfrmScript::btSalvarClick()
{
    QString arquivo = ombrix::askSaveFileName(this, QString(), QDir::home().filePath(QStringLiteral("script.sql")),
                                              QStringLiteral("SQL (*.sql);;Aquivo Texto (*.txt);;Todos os Aquivos (*.*)"));
    if (arquivo.isEmpty())
        return;
    // A name without a suffix gets ".sql" even when the text filter was chosen. For example,
    // "script" becomes "script.sql", while "a.txt" is kept as it is.
    if (QFileInfo(arquivo).suffix().isEmpty())
        arquivo += QStringLiteral(".sql");
    try {
        // The text is split on '\n' back into the list form that SalvaScript takes, mirroring the
        // join done when the script was built.
        SalvaScript(Script->toPlainText().split(QLatin1Char('\n')), arquivo);
    } catch (const ombrix::Erro &e) {
        MostraMensagem(e.mensagem(), QStringLiteral("Erro"), TTipoMensagem::Erro);
    }
}
