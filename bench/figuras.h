#pragma once
// One printed figure of a benchmark against its limit, and whether every limit held.
#include <cstdio>

namespace ombrix::bench {

inline bool &limitesCumpridos()
{
    static bool ok = true;
    return ok;
}

// Prints "nome = ms (limit L ms) ok|FAIL"; a limit of 0 prints the figure alone.
inline void linha(const char *nome, double ms, double limite)
{
    const bool ok = limite <= 0 || ms <= limite;
    limitesCumpridos() = limitesCumpridos() && ok;
    if (limite > 0)
        std::printf("%-28s = %10.3f ms  (limit %.0f ms) %s\n", nome, ms, limite, ok ? "ok" : "FAIL");
    else
        std::printf("%-28s = %10.3f ms\n", nome, ms);
}

// Prints "nome = valor unidade  (goal G unidade, ratio R) ok|FAIL", R being valor / G.
inline void meta(const char *nome, double valor, const char *unidade, double objetivo)
{
    const bool ok = valor <= objetivo;
    limitesCumpridos() = limitesCumpridos() && ok;
    std::printf("%-28s = %10.3f %s  (goal %.1f %s, ratio %.2f) %s\n", nome, valor, unidade, objetivo, unidade,
                objetivo > 0 ? valor / objetivo : 0.0, ok ? "ok" : "FAIL");
}

} // namespace ombrix::bench
