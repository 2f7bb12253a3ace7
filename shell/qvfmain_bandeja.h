#pragma once
// Where the server edition's window goes when it steps aside ("Ok" after the login): into
// the notification area when there is one holding our icon, so the icon brings it back.
// Without that (no notification area on the desktop, or no icon of ours in it) the window
// stays reachable: it is minimised instead of hidden, and the log says why.
#include <functional>

class QWidget;

// True when the desktop offers a notification area: Consulta's answer (the main form's
// extensions may carry one), else QSystemTrayIcon's.
bool HaAreaNotificacao(const std::function<bool()> &Consulta = {});

// Hides `Janela` when the notification area holds a visible icon owned by it; otherwise
// minimises it and logs why ("Área de notificação indisponível: janela minimizada", or
// "Ícone da área de notificação ausente: janela minimizada"). An X11 window that no window
// manager framed stays on the screen, shown normally ("Gerenciador de janelas ausente:
// janela mantida na tela"). AreaNotificacao: as for HaAreaNotificacao.
void RecolheJanela(QWidget &Janela, const std::function<bool()> &AreaNotificacao = {});

// Shows the server's window normally, at least 800×600 and as large as its contents need,
// within the screen (a task starting, or no window manager to minimise it).
void MostraJanelaServidor(QWidget &Janela);

// True for a visible X11 window that no window manager framed (no window manager runs).
bool SemGerenciadorJanelas(const QWidget &Janela);
// Without a window manager, a window shown and raised again while a task ran can stay
// unpainted (black) until it is mapped anew: maps it anew. Does nothing otherwise.
void ReapresentaJanela(QWidget &Janela);
