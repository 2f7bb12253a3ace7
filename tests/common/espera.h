#pragma once
// The one deadline wait of the tests: a condition looked at a few times a second until it
// holds or the limit has passed. No fixed sleeps in the tests: they wait on this.
#include <QDeadlineTimer>
#include <QTest>

#include <functional>

namespace ombrix::test {

// Waits until Condicao holds or Milissegundos have passed, looking every Passo ms with the
// event loop running meanwhile (queued signals, a process's output). True when it held.
// Not QTRY_*: on a failure those wait twice the limit again to tell how long it would have
// taken, and a case then runs past the test's own time.
inline bool esperaAte(const std::function<bool()> &Condicao, int Milissegundos, int Passo = 100)
{
    QDeadlineTimer prazo(Milissegundos);
    while (!Condicao()) {
        if (prazo.hasExpired())
            return false;
        QTest::qWait(Passo);
    }
    return true;
}

} // namespace ombrix::test
