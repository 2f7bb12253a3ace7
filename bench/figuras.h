#pragma once
// One printed figure of a benchmark against its limit, and whether every limit held.
#include <cstdio>
#include <sys/resource.h>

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

// Peak resident memory of this process so far, in MiB.
inline double picoMemoriaMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

// One row of the comparison table that scripts/test prints:
//   | figure | ours | reference | ratio | goal |
// ours and reference in the same unit; the ratio is ours / reference and the figure
// meets its goal when the ratio is at most metaRazao. For a figure with a fixed goal
// (a time, not another program) the reference is that goal and metaRazao is 1.
inline void comparacao(const char *figura, double nosso, double referencia, const char *unidade, double metaRazao,
                       const char *meta)
{
    const double razao = referencia > 0 ? nosso / referencia : 0;
    const bool ok = referencia > 0 && razao <= metaRazao;
    limitesCumpridos() = limitesCumpridos() && ok;
    std::printf("| %s | %.3f %s | %.3f %s | %.2f× | %s %s |\n", figura, nosso, unidade, referencia, unidade, razao,
                meta, ok ? "ok" : "FAIL");
    std::fflush(stdout);
}

inline void cabecalhoComparacao()
{
    std::printf("| figure | ours | reference | ratio | goal |\n|---|---:|---:|---:|---|\n");
}

} // namespace ombrix::bench
