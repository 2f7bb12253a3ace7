/*
 * Builds in code a dictionary with the single table CLI, whose columns cover the filter kinds,
 * together with its two groups, the domain items of SIT and UF and the list items of REG. coluna
 * fills one CLI column with defaults. dicionario includes the table, then each column with a
 * rising sequence, then groups, domain and list items, and calls Conclui after every Inclui.
 */
#pragma once
// A small dictionary with one table of every kind of filter row, for the tests of the
// filter rows and of their page.
#include "query/qvudicionario.h"

namespace filtros {

// Every column is of CLI in group 01 unless changed afterwards. The display name keeps the first
// letter and lowers the rest ("NOME" gives "Nome"), and an empty Expres falls back to the field
// name.
inline TColunaDicionario coluna(const QString &NomCpo, const QString &TipFil, const QString &TipDad, const QString &TipCpo,
                         int Tam = 10, const QString &Expres = {})
{
    TColunaDicionario c;
    c.CODTAB = QStringLiteral("CLI");
    c.CODGRU = QStringLiteral("01");
    c.NOMCPO = NomCpo;
    c.NOMUSU = NomCpo.left(1) + NomCpo.mid(1).toLower();
    c.EXPRES = Expres.isEmpty() ? NomCpo : Expres;
    c.TIPFIL = TipFil;
    c.TIPDAD = TipDad;
    c.TIPCPO = TipCpo;
    c.TAMCPO = Tam;
    return c;
}

// CLI: a text, a date, a date-time, a number interval, a domain of 9 numbered items, a
// text domain, a value list, a yes/no, a memo text, and a function with a daily-date
// parameter.
inline TDicionario dicionario()
{
    TDicionario d;
    TTabelaDicionario t;
    t.CODTAB = QStringLiteral("CLI");
    t.NOMTAB = QStringLiteral("Clientes");
    d.Inclui(t);
    // seq counts up from 1 in the order of the inclui calls, so SEQUEN runs from 1 for NOME to 11
    // for DIA.
    double seq = 0;
    const auto inclui = [&](TColunaDicionario c) {
        c.SEQUEN = ++seq;
        d.Inclui(c);
    };
    inclui(coluna(QStringLiteral("NOME"), QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("A"), 40));
    inclui(coluna(QStringLiteral("DATA"), QStringLiteral("I"), QStringLiteral("D"), QStringLiteral("D")));
    inclui(coluna(QStringLiteral("DTHR"), QStringLiteral("I"), QStringLiteral("@"), QStringLiteral("D")));
    inclui(coluna(QStringLiteral("VALOR"), QStringLiteral("I"), QStringLiteral("N"), QStringLiteral("N")));
    TColunaDicionario sit = coluna(QStringLiteral("SIT"), QStringLiteral("D"), QStringLiteral("N"), QStringLiteral("N"), 2);
    sit.NUMDOM = 9;
    inclui(sit);
    TColunaDicionario uf = coluna(QStringLiteral("UF"), QStringLiteral("D"), QStringLiteral("A"), QStringLiteral("A"), 2);
    uf.NUMDOM = 2;
    inclui(uf);
    // REG is a value-list column. Its CODLIS pairs an outer-join condition with UF with a fixed
    // zone condition.
    TColunaDicionario lis = coluna(QStringLiteral("REG"), QStringLiteral("V"), QStringLiteral("A"), QStringLiteral("A"));
    lis.ARQLIS = QStringLiteral("REG ");
    lis.CODLIS = QStringLiteral("REG.UF = CLI.UF (+) and REG.ZONA= 1");
    inclui(lis);
    inclui(coluna(QStringLiteral("ATIVO"), QStringLiteral("Y"), QStringLiteral("A"), QStringLiteral("A"), 1));
    inclui(coluna(QStringLiteral("OBS"), QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("4"), 200));
    // VENDAS is marked a function in group 02, and its expression takes the parameter :DIA. DIA,
    // in the same group, is a date column whose expression is that parameter alone.
    TColunaDicionario fun = coluna(QStringLiteral("VENDAS"), QStringLiteral("I"), QStringLiteral("N"), QStringLiteral("N"), 10,
                                   QStringLiteral("VENDAS(CLI.ID, :DIA)"));
    fun.CODGRU = QStringLiteral("02");
    fun.IS_FUNCAO = 1;
    inclui(fun);
    TColunaDicionario dia = coluna(QStringLiteral("DIA"), QStringLiteral("I"), QStringLiteral("D"), QStringLiteral("D"), 10,
                                   QStringLiteral(":DIA"));
    dia.CODGRU = QStringLiteral("02");
    inclui(dia);

    for (const char *g : {"01", "02"}) {
        TGrupoDicionario grupo;
        grupo.CODTAB = QStringLiteral("CLI");
        grupo.CODGRU = QString::fromLatin1(g);
        // Only group 01 gets a description; group 02 is left with an empty one.
        grupo.DESGRU = grupo.CODGRU == u"01" ? QStringLiteral("Cadastro") : QString();
        d.Inclui(grupo);
    }
        // Nine SIT items keyed by CODINT 1 to 9 in that sequence, each with spaces around its
        // description, e.g. " Situação 3 ".
        for (int i = 1; i <= 9; ++i) {
        TDominioDicionario dom;
        dom.CODARQ = QStringLiteral("CLI");
        dom.NOMCPO = QStringLiteral("SIT");
        dom.CODINT = i;
        dom.DESDOM = QStringLiteral(" Situação %1 ").arg(i);
        dom.SEQUEN = i;
        d.Inclui(dom);
    }
    // UF items are keyed by text, with the code lowered as description ("RJ" gives "rj").
    for (const char *s : {"RJ", "SP"}) {
        TDominioDicionario dom;
        dom.CODARQ = QStringLiteral("CLI");
        dom.NOMCPO = QStringLiteral("UF");
        dom.CODSTR = QString::fromLatin1(s);
        dom.DESDOM = QString::fromLatin1(s).toLower();
        d.Inclui(dom);
    }
    // Each list item's name takes characters 1 and 2 of its code, so "ASP;1;" gives "Zona SP".
    // CODIGO keeps the whole string.
    for (const char *s : {"ASP;1;", "BRJ;2;"}) {
        TItemListaDicionario it;
        it.ARQUIVO = QStringLiteral("REG");
        it.NOME = QStringLiteral("Zona ") + QString::fromLatin1(s).mid(1, 2);
        it.CODIGO = QString::fromLatin1(s);
        d.Inclui(it);
    }
    d.Conclui();
    return d;
}

} // namespace filtros
