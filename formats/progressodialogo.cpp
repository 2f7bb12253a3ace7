/*
 * Implements the compaction progress interface with a QProgressDialog that Abrir creates and
 * Fechar destroys. Each step pumps the event loop, so the window repaints while a blocking run
 * goes on. Before Abrir, or after Fechar, DefinaMaximo and Avance do nothing.
 */
#include "formats/progressodialogo.h"

#include <QApplication>
#include <QProgressBar>
#include <QProgressDialog>
#include <QScreen>

ProgressoDialogo::ProgressoDialogo(QWidget *pai) : m_pai(pai) {}

ProgressoDialogo::~ProgressoDialogo() = default;

void ProgressoDialogo::Abrir(int maximo)
{
    m_dialogo = std::make_unique<QProgressDialog>(m_pai, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                                              | Qt::WindowSystemMenuHint);
    m_dialogo->setObjectName(QStringLiteral("frmProgresso"));
    m_dialogo->setWindowTitle(QStringLiteral("Processando..."));
    m_dialogo->setCancelButton(nullptr);
    m_dialogo->setLabel(nullptr);
    auto *barra = new QProgressBar;
    barra->setObjectName(QStringLiteral("ProgressBar"));
    barra->setTextVisible(false);
    m_dialogo->setBar(barra);
    m_dialogo->setMinimumDuration(0);
    // With auto reset and auto close off, reaching the maximum neither hides nor resets the bar;
    // only Fechar ends it.
    m_dialogo->setAutoReset(false);
    m_dialogo->setAutoClose(false);
    m_dialogo->setFixedSize(350, 75);
    // A maximum of 0 or 1 becomes 100. For example, Abrir(1) gives a range of 0..100.
    m_dialogo->setRange(0, maximo > 1 ? maximo : 100);
    m_dialogo->setValue(1);
    if (const QScreen *tela = m_pai ? m_pai->screen() : QGuiApplication::primaryScreen())
        m_dialogo->move(tela->availableGeometry().center() - QPoint(175, 37));
    m_dialogo->show();
    QCoreApplication::processEvents();
}

void ProgressoDialogo::DefinaMaximo(int maximo)
{
    if (m_dialogo)
        m_dialogo->setMaximum(maximo);
}

void ProgressoDialogo::Avance()
{
    if (!m_dialogo)
        return;
    // Clamped, so Avance calls beyond the file count leave the bar full.
    m_dialogo->setValue(std::min(m_dialogo->value() + 1, m_dialogo->maximum()));
    QCoreApplication::processEvents();
}

void ProgressoDialogo::Fechar()
{
    m_dialogo.reset();
    QCoreApplication::processEvents();
}
