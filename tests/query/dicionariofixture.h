#pragma once
// Small dictionaries built in code for the tests of the query sources.
#include "query/qvudicionario.h"

namespace fixture {

// A table whose display text is "Nome (NOME)" and that has one column.
inline void tabela(TDicionario &d, const QString &Codigo, const QString &Nome, bool Geral = false, bool ComColunas = true)
{
    TTabelaDicionario t;
    t.CODTAB = Codigo;
    t.CODFIS = Codigo;
    t.NOMTAB = Nome;
    t.PATH = Nome.toUpper();
    t.GERAL = Geral;
    d.Inclui(t);
    if (ComColunas) {
        TColunaDicionario c;
        c.CODTAB = Codigo;
        c.CODGRU = QStringLiteral("01");
        c.SEQUEN = 10;
        c.NOMUSU = QStringLiteral("Código");
        c.NOMCPO = QStringLiteral("CODIGO");
        c.EXPRES = c.NOMCPO;
        c.TIPCPO = QStringLiteral("A");
        d.Inclui(c);
    }
}

inline void relacao(TDicionario &d, const QString &Ori, const QString &RelOri, const QString &Des, const QString &RelDes)
{
    TRelacaoDicionario r;
    r.CODORI = Ori;
    r.RELORI = RelOri;
    r.CODDES = Des;
    r.RELDES = RelDes;
    r.REL_ON = Ori + QStringLiteral(".ID = ") + Des + QStringLiteral(".ID");
    d.Inclui(r);
}

// A dictionary written short. Tables: "CODE=Name" separated by blanks, "*" after the name
// for a table that starts queries, "-" for one without columns. Relations: "ORI RELORI
// DES RELDES" separated by commas.
inline TDicionario dicionario(const QString &Tabelas, const QString &Relacoes = {})
{
    TDicionario d;
    for (QString t : Tabelas.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const bool geral = t.endsWith(QLatin1Char('*'));
        const bool semColunas = t.endsWith(QLatin1Char('-'));
        if (geral || semColunas)
            t.chop(1);
        tabela(d, t.section(QLatin1Char('='), 0, 0), t.section(QLatin1Char('='), 1), geral, !semColunas);
    }
    for (const QString &r : Relacoes.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList p = r.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        relacao(d, p.value(0), p.value(1), p.value(2), p.value(3));
    }
    return d;
}

// The display texts of list entries ("Nome (NOME)<tab>COD" -> "Nome (NOME)").
inline QStringList textos(const QStringList &Entradas)
{
    QStringList r;
    for (const QString &e : Entradas)
        r << e.section(QLatin1Char('\t'), 0, 0);
    return r;
}

} // namespace fixture
