// Builds the final statement of a large query many times and prints the median time: 20
// chained tables, 60 chosen fields (some summed, a grouping, a counter), 30 filter rows
// with values. The goal is 5 ms per statement.
#include "core/qvdmain.h"
#include "core/qvucache.h"
#include "core/qvumensageiro.h"
#include "query/qvuassistente.h"
#include "query/qvumontaconsulta.h"
#include "query/qvuoperadores.h"
#include "query/qvuordem.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// 20 tables of 3 columns give the 60 chosen fields; filters stop at 30.
constexpr int kTabelas = 20;
constexpr int kCamposPorTabela = 3;
constexpr int kFiltros = 30;

// Pads to two digits, so 7 gives "T07" and 15 gives "T15".
QString codigo(int i) { return QStringLiteral("T%1").arg(i, 2, 10, QLatin1Char('0')); }

// Each table after the first gets an N-to-1 relation to the table before it on their ID columns.
// This forms the chain T19 → T18 → … → T00 that main walks.
TDicionario dicionario()
{
    TDicionario d;
    for (int i = 0; i < kTabelas; ++i) {
        TTabelaDicionario t;
        t.CODTAB = codigo(i);
        t.NOMTAB = QStringLiteral("Tabela %1").arg(i);
        t.PATH = QStringLiteral("TABELA%1").arg(i);
        t.ID_UNI = codigo(i) + QStringLiteral(".ID");
        t.GERAL = true;
        d.Inclui(t);
        for (int k = 0; k < kCamposPorTabela; ++k) {
            TColunaDicionario c;
            c.CODTAB = t.CODTAB;
            c.CODGRU = QStringLiteral("01");
            c.NOMCPO = QStringLiteral("C%1").arg(k);
            c.EXPRES = c.NOMCPO;
            c.NOMUSU = QStringLiteral("Coluna %1 %2").arg(i).arg(k);
            // C2 is the only column of type F with filter type I, and it is the one main marks for
            // totals.
            c.TIPCPO = k == 2 ? QStringLiteral("F") : QStringLiteral("A");
            c.TAMCPO = 20;
            c.TIPFIL = k == 2 ? QStringLiteral("I") : QStringLiteral("A");
            d.Inclui(c);
        }
        if (i > 0) {
            TRelacaoDicionario r;
            r.CODORI = codigo(i);
            r.RELORI = QStringLiteral("N");
            r.CODDES = codigo(i - 1);
            r.RELDES = QStringLiteral("1");
            r.REL_ON = codigo(i) + QStringLiteral(".ID = ") + codigo(i - 1) + QStringLiteral(".ID");
            d.Inclui(r);
        }
    }
    // Called once, after every table, column and relation has been included.
    d.Conclui();
    return d;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir base;
    TdmLogoAppForm dm;
    TCacheMetadados cache{dm};
    TMensageiroGravador mensagens;
    TContextoSessao contexto = ContextoDoDialeto(TCodigoDialeto::PostgreSQL);
    contexto.Mensagens = &mensagens;
    DefinePrefixosColuna(contexto);
    // PastaBase and UsuarioLogado are set before DiretorioCache() is asked for and created, and
    // before the local tables are opened.
    cache.PastaBase = base.path();
    cache.UsuarioLogado = QStringLiteral("BENCH");
    QDir().mkpath(cache.DiretorioCache());
    cache.PrepareTabelaColunas();
    cache.AbraTabelasLocais();

    TAssistenteConsulta a;
    a.Contexto = &contexto;
    a.DefineDicionario(dicionario());
    // The sources in reverse order: each next table is reached from the one before.
    int filtros = 0;
    for (int i = kTabelas - 1; i >= 0; --i) {
        TFonteConsulta &f = a.Modelo.IncluaFonte(codigo(i), codigo(i));
        for (int k = 0; k < kCamposPorTabela; ++k) {
            // c is used unchecked; this relies on the dictionary above holding C0, C1 and C2 for
            // every table.
            const TColunaDicionario *c = a.Dicionario.Coluna(codigo(i), QStringLiteral("C%1").arg(k));
            TItemCampo it;
            it.Checked = true;
            it.Arquivo = c->CODTAB;
            it.Caption = it.CaptionFmt = c->NOMUSU;
            it.NomCpo = it.NomCpoFis = it.Campo = it.Expres = c->NOMCPO;
            it.TipoCampo = c->TIPCPO;
            it.TipoFiltro = c->TIPFIL;
            it.TamCpo = c->TAMCPO;
            it.Totaliza = k == 2;
            f.Campos << it;
            // Filters go on C0 and C1 only, two per table starting from T19, so the 30 filters
            // cover T19 down to T05 (15 tables).
            if (filtros < kFiltros && k < 2) {
                TLinhaFiltro l;
                l.TipoFiltro = k == 0 ? QStringLiteral("A") : QStringLiteral("I");
                l.Filtro = k == 0 ? QStringLiteral("A") : QStringLiteral("N");
                l.TipoCampo = k == 0 ? QStringLiteral("A") : QStringLiteral("N");
                l.Arquivo = c->CODTAB;
                l.Campo = l.NomCpo = l.Label = c->NOMCPO;
                l.Operadores = OperadoresDaLinha({l.TipoFiltro, l.Filtro});
                l.Operador = 1;
                l.ValorDe = k == 0 ? QStringLiteral("ABC") : QStringLiteral("10");
                l.ValorAte = k == 0 ? QStringLiteral("ABC") : QStringLiteral("20");
                f.Filtros << l;
                ++filtros;
            }
        }
    }
    TOrdemConsulta o;
    o.Contexto = &contexto;
    o.Tabelas = TTabelasColunas::DoCache(dm.Cache);
    // Short-circuit: FimEscolhaFiltros runs only if MonteFrom succeeded. Either failure stops the
    // program before any timing.
    if (!a.MonteFrom() || !o.FimEscolhaFiltros(a.Modelo, a.Dicionario)) {
        std::printf("could not prepare the query\n");
        return 1;
    }
    // Row 0 is moved into the summary and order lists and a counter is added, which gives the
    // grouping and counter the statement carries.
    o.MovaLinhas(TListaColuna::Sintese, true, {0});
    o.MovaLinhas(TListaColuna::Ordem, true, {0});
    o.IncluaContador({QStringLiteral("_CON")});

    std::vector<double> tempos;
    int tamanho = 0;
    for (int i = 0; i < 60; ++i) {
        QElapsedTimer t;
        t.start();
        // Each of the 60 runs builds the whole statement afresh; only the length of the last one
        // is kept for the report.
        const auto r = MontaConsultaFinal(a, o, contexto, false);
        tempos.push_back(double(t.nsecsElapsed()) / 1e6);
        if (!r) {
            std::printf("no statement\n");
            return 1;
        }
        tamanho = int(r->Sql.Texto.size());
    }
    std::sort(tempos.begin(), tempos.end());
    // With 60 sorted times this takes index 30, the upper of the two middle figures.
    const double mediana = tempos[tempos.size() / 2];
    std::printf("final statement: %d tables, %d fields, %d filters, %d characters\n", kTabelas,
                kTabelas * kCamposPorTabela, filtros, tamanho);
    std::printf("median %.3f ms\n", mediana);
    std::printf("limit 5 ms: %s\n", mediana <= 5.0 ? "ok" : "FAIL");
    return 0;
}
