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

// The display texts of list entries ("Nome (NOME)<tab>COD" -> "Nome (NOME)").
inline QStringList textos(const QStringList &Entradas)
{
    QStringList r;
    for (const QString &e : Entradas)
        r << e.section(QLatin1Char('\t'), 0, 0);
    return r;
}

} // namespace fixture
