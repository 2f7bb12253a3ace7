#include "core/qvfmain_bandeja.h"

#include "core/qvufnger_log.h"

#include <QPointer>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>
#include <QWidget>

namespace {
std::function<bool()> &consulta()
{
    static std::function<bool()> c;
    return c;
}
} // namespace

bool HaAreaNotificacao()
{
    const auto &c = consulta();
    return c ? c() : QSystemTrayIcon::isSystemTrayAvailable();
}

void DefineConsultaAreaNotificacao(std::function<bool()> Consulta) { consulta() = std::move(Consulta); }

void RecolheJanela(QWidget &Janela)
{
    bool iconeVisivel = false;
    for (const QSystemTrayIcon *i : Janela.findChildren<QSystemTrayIcon *>())
        iconeVisivel = iconeVisivel || i->isVisible();
    if (iconeVisivel && HaAreaNotificacao()) {
        Janela.hide();
        return;
    }
    GravaLog(HaAreaNotificacao() ? QStringLiteral("Ícone da área de notificação ausente: janela minimizada")
                                 : QStringLiteral("Área de notificação indisponível: janela minimizada"),
             true, true);
    Janela.showMinimized();
    // Without a window manager nothing iconifies the window: it stays on the screen, and a
    // window Qt holds minimised is never painted (a black box). It is shown normally
    // instead, large enough for the server panel.
    QPointer<QWidget> janela(&Janela);
    QTimer::singleShot(1500, &Janela, [janela] {
        if (!janela || !janela->isMinimized() || !janela->windowHandle() || !janela->windowHandle()->isExposed())
            return;
        GravaLog(QStringLiteral("Nenhum gerenciador de janelas minimizou a janela: janela mostrada normal"), true, true);
        MostraJanelaServidor(*janela);
    });
}

void MostraJanelaServidor(QWidget &Janela)
{
    QSize tamanho = Janela.size().expandedTo(Janela.minimumSizeHint()).expandedTo(QSize(800, 600));
    if (const QScreen *tela = Janela.screen())
        tamanho = tamanho.boundedTo(tela->availableGeometry().size());
    Janela.resize(tamanho);
    Janela.showNormal();
}
