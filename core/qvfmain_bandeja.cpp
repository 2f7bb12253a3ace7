#include "core/qvfmain_bandeja.h"

#include "core/qvufnger_log.h"

#include <QSystemTrayIcon>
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
}
