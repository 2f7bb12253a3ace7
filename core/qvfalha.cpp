/*
 * Provides the crash dialog and the application object that catches exceptions escaping event
 * delivery. notify wraps QApplication::notify and turns any exception into a message for
 * TrataFalha. TrataFalha logs the message with the open analysis name and, unless SemDialogo
 * forbids it, runs the dialog modally. Each of the three buttons ends exec with its TEscolha
 * value, which TrataFalha turns into continuing, restarting or quitting. The optional callbacks
 * are each tested for being set before they are called.
 */
#include "core/qvfalha.h"

#include "core/qvufalha.h"
#include "platform/interaction.h"
#include "platform/traducaoqt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

TfrmRelatorioFalha::TfrmRelatorioFalha(const QString &Mensagem, const TTextosRelatorioFalha &t, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRelatorioFalha"));
    setWindowTitle(QCoreApplication::applicationName());
    lb_Erro = new QLabel(TextoFalha(Mensagem), this);
    lb_Erro->setObjectName(QStringLiteral("lb_Erro"));
    lb_Erro->setWordWrap(true);
    auto botao = [this](const QString &texto, const char *nome, TEscolha escolha) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(QString::fromLatin1(nome));
        // Auto-default is off so that only Continuar, made default below, answers Enter.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, escolha] { done(escolha); });
        return b;
    };
    bt_Continuar = botao(t.Continuar, "bt_Continuar", Continuar);
    bt_Reiniciar = botao(t.Reiniciar, "bt_Reiniciar", Reiniciar);
    bt_Fechar = botao(t.Fechar, "bt_Fechar", Fechar);
    bt_Continuar->setDefault(true);
    auto *v = new QVBoxLayout(this);
    v->addWidget(lb_Erro, 1);
    auto *h = new QHBoxLayout;
    h->addStretch(1);
    for (QPushButton *b : {bt_Continuar, bt_Reiniciar, bt_Fechar})
        h->addWidget(b);
    v->addLayout(h);
}

void EscolhaPlataformaSemJanela()
{
    // Switches only when no platform was chosen and neither an X11 nor a Wayland display is set.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

TAplicacaoOmbrix::TAplicacaoOmbrix(int &argc, char **argv) : QApplication(argc, argv)
{
    ombrix::installQtTranslations();
}

bool TAplicacaoOmbrix::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        TrataFalha(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        TrataFalha(QStringLiteral("exceção desconhecida"));
    }
    // After a caught exception the event counts as not handled.
    return false;
}

TfrmRelatorioFalha::TEscolha TAplicacaoOmbrix::TrataFalha(const QString &Mensagem)
{
    GravaRelatorioFalha(Mensagem, NomeConsulta ? NomeConsulta() : QString());
    if (SemDialogo && SemDialogo())
        return TfrmRelatorioFalha::Continuar;
    TfrmRelatorioFalha f(Mensagem, TextosFalha ? TextosFalha() : TTextosRelatorioFalha{}, QApplication::activeWindow());
    const int r = f.exec();
    if (r == TfrmRelatorioFalha::Reiniciar) {
        // The new process gets the same arguments without the program path, and exit(1) then ends
        // this event loop with code 1.
        QProcess::startDetached(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
        QCoreApplication::exit(1);
        return TfrmRelatorioFalha::Reiniciar;
    }
    if (r == TfrmRelatorioFalha::Fechar) {
        QCoreApplication::exit(1);
        return TfrmRelatorioFalha::Fechar;
    }
    return TfrmRelatorioFalha::Continuar;
}
