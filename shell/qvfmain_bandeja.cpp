#include "shell/qvfmain_bandeja.h"

#include "core/qvufnger_log.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWindow>
#include <QWidget>

bool HaAreaNotificacao(const std::function<bool()> &Consulta)
{
    return Consulta ? Consulta() : QSystemTrayIcon::isSystemTrayAvailable();
}

namespace {
// The server window's size once logged in: at least 800×600 and what its contents need
// (the login page's 370×445 cuts the task tabs and the run tree), within the screen.
QSize tamanhoServidor(QWidget &Janela)
{
    // The login page's fixed size gives way: the tasks take what they need, and the window
    // may grow further.
    if (Janela.maximumSize() == Janela.minimumSize())
        Janela.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    QSize tamanho = Janela.size().expandedTo(Janela.minimumSizeHint()).expandedTo(QSize(800, 600));
    if (const QScreen *tela = Janela.screen())
        tamanho = tamanho.boundedTo(tela->availableGeometry().size());
    return tamanho;
}
} // namespace

void RecolheJanela(QWidget &Janela, const std::function<bool()> &AreaNotificacao)
{
    // Brought back later (the icon, the task bar), it shows the tasks whole.
    Janela.resize(tamanhoServidor(Janela));
    bool iconeVisivel = false;
    for (const QSystemTrayIcon *i : Janela.findChildren<QSystemTrayIcon *>())
        iconeVisivel = iconeVisivel || i->isVisible();
    const bool area = HaAreaNotificacao(AreaNotificacao);
    if (iconeVisivel && area) {
        Janela.hide();
        return;
    }
    // Without a window manager nothing iconifies the window: it would stay on the screen,
    // and a window Qt holds minimised is never painted (a black box). An X11 window that no
    // window manager framed is shown normally instead.
    if (SemGerenciadorJanelas(Janela)) {
        GravaLog(QStringLiteral("Gerenciador de janelas ausente: janela mantida na tela"), true, true);
        MostraJanelaServidor(Janela);
        // Resized while mapped, an unmanaged window can stay unpainted: mapped anew.
        ReapresentaJanela(Janela);
        return;
    }
    GravaLog(area ? QStringLiteral("Ícone da área de notificação ausente: janela minimizada")
                                 : QStringLiteral("Área de notificação indisponível: janela minimizada"),
             true, true);
    Janela.showMinimized();
}

bool SemGerenciadorJanelas(const QWidget &Janela)
{
    return QGuiApplication::platformName() == QLatin1String("xcb") && Janela.isVisible() && Janela.windowHandle() &&
           Janela.windowHandle()->frameMargins().isNull();
}

void ReapresentaJanela(QWidget &Janela)
{
    if (!SemGerenciadorJanelas(Janela))
        return;
    Janela.hide();
    Janela.show();
}

void MostraJanelaServidor(QWidget &Janela)
{
    Janela.resize(tamanhoServidor(Janela));
    Janela.showNormal();
}
