/*
 * Builds in code a dictionary of six tables with their columns and relations, and Consulta, which
 * puts the query wizard together with the column work table of TabelaColunas. A test creates a
 * Consulta for a dialect, checks fields with campo and adds filter rows with filtro, both placed
 * in the source of their table, which fonte creates on first use. Then it calls conclui to build
 * the FROM and the work table, and only after that moves rows into the lists with lista.
 */
#pragma once
// The sample company's dictionary written in code (the tables, columns and relations the
// statement tests use, with the names of the sample database), and queries over it built
// as the wizard builds them: sources, checked fields, filter rows, then the work table
// OX_COL and the list choices.
#include "query/qvuassistente.h"
#include "query/qvuoperadores.h"
#include "tests/query/colunasfixture.h"

#include <QtTest>

namespace montagem {

// Every table is marked GERAL with CODFIS equal to its code. The name is read as UTF-8 for its
// accents; the other texts are Latin-1.
inline void tabela(TDicionario &d, const char *Cod, const char *Nome, const char *Path, const char *IdUni,
                   const char *FilBas = "")
{
    TTabelaDicionario t;
    t.CODTAB = QString::fromLatin1(Cod);
    t.CODFIS = t.CODTAB;
    t.NOMTAB = QString::fromUtf8(Nome);
    t.PATH = QString::fromLatin1(Path);
    t.ID_UNI = QString::fromLatin1(IdUni);
    t.FILBAS = QString::fromLatin1(FilBas);
    t.GERAL = true;
    d.Inclui(t);
}

// Lista is written "table|condition|description" and split on '|' into ARQLIS, CODLIS and DESLIS,
// a missing part becoming empty.
inline void coluna(TDicionario &d, const char *Cod, const char *NomCpo, const char *Nome, const char *TipCpo,
                   int Tam, int Dec, const char *TipFil, int NumDom = 0, const char *Lista = nullptr)
{
    TColunaDicionario c;
    c.CODTAB = QString::fromLatin1(Cod);
    c.CODGRU = QStringLiteral("01");
    c.NOMCPO = QString::fromLatin1(NomCpo);
    c.EXPRES = c.NOMCPO;
    c.NOMUSU = QString::fromUtf8(Nome);
    c.TIPCPO = QString::fromLatin1(TipCpo);
    c.TAMCPO = Tam;
    c.NUMDEC = Dec;
    c.TIPFIL = QString::fromLatin1(TipFil);
    c.NUMDOM = NumDom;
    if (Lista) {
        const QStringList p = QString::fromLatin1(Lista).split(QLatin1Char('|'));
        c.ARQLIS = p.value(0);
        c.CODLIS = p.value(1);
        c.DESLIS = p.value(2);
    }
    d.Inclui(c);
}

// NxN names an intermediate table and OnDes its join to the destination, as in FIL to PRO through
// EST below.
inline void relacao(TDicionario &d, const char *Ori, const char *RelOri, const char *Des, const char *RelDes,
                    const char *On, const char *Propor = "", const char *NxN = "", const char *OnDes = "")
{
    TRelacaoDicionario r;
    r.CODORI = QString::fromLatin1(Ori);
    r.RELORI = QString::fromLatin1(RelOri);
    r.CODDES = QString::fromLatin1(Des);
    r.RELDES = QString::fromLatin1(RelDes);
    r.REL_ON = QString::fromLatin1(On);
    r.PROPOR = QString::fromLatin1(Propor);
    r.RELNXN = QString::fromLatin1(NxN);
    r.RELON_DES = QString::fromLatin1(OnDes);
    d.Inclui(r);
}

inline TDicionario dicionario()
{
    TDicionario d;
    tabela(d, "FIL", "Filiais", "FILIAIS", "FIL.CODFIL");
    tabela(d, "CLI", "Clientes", "CLIENTES", "CLI.CODCLI");
    tabela(d, "PRO", "Produtos", "PRODUTOS", "PRO.CODPRO", "PRO.ATIVO = 'T'");
    tabela(d, "PED", "Pedidos de Venda", "PEDIDOS", "PED.NUMPED");
    tabela(d, "ITE", "Itens de Pedido", "ITENS", "ITE.NUMPED,ITE.NUMITE");
    tabela(d, "EST", "Estoque", "ESTOQUE", "EST.CODFIL,EST.CODPRO");
    coluna(d, "FIL", "CODFIL", "Código da Filial", "N", 9, 0, "I");
    coluna(d, "FIL", "NOMFIL", "Nome da Filial", "A", 40, 0, "L");
    coluna(d, "FIL", "REGIAO", "Região", "A", 1, 0, "D", 15);
    coluna(d, "CLI", "CODCLI", "Código do Cliente", "N", 9, 0, "I");
    coluna(d, "CLI", "NOMCLI", "Nome do Cliente", "A", 60, 0, "L");
    coluna(d, "CLI", "UF", "UF", "A", 2, 0, "A");
    coluna(d, "CLI", "SITUAC", "Situação", "S", 4, 0, "D", 15);
    coluna(d, "CLI", "DATCAD", "Data de Cadastro", "D", 10, 0, "I");
    coluna(d, "CLI", "LIMCRE", "Limite de Crédito", "F", 12, 2, "I");
    coluna(d, "CLI", "CODFIL", "Filial", "N", 9, 0, "V", 0, "FIL|FIL.CODFIL = CLI.CODFIL|FIL.NOMFIL");
    coluna(d, "PRO", "CODPRO", "Código do Produto", "N", 9, 0, "I");
    coluna(d, "PRO", "DESPRO", "Descrição do Produto", "A", 60, 0, "L");
    coluna(d, "PED", "NUMPED", "Número do Pedido", "N", 9, 0, "I");
    coluna(d, "PED", "CODCLI", "Cliente", "N", 9, 0, "I");
    coluna(d, "PED", "STATUS", "Situação do Pedido", "A", 1, 0, "D", 15);
    coluna(d, "PED", "DATPED", "Data do Pedido", "D", 10, 0, "I");
    coluna(d, "PED", "DATENT", "Entrega", "@", 19, 0, "I");
    coluna(d, "PED", "VALTOT", "Valor Total", "F", 12, 2, "I");
    // A function column with a parameter.
    coluna(d, "PED", "COALESCE(PED.VALTOT, :MINIMO)", "Valor Mínimo", "F", 12, 2, "I");
    coluna(d, "ITE", "NUMPED", "Número do Pedido", "N", 9, 0, "I");
    coluna(d, "ITE", "QTDITE", "Quantidade", "F", 12, 3, "I");
    coluna(d, "ITE", "VALTOT", "Valor do Item", "F", 12, 2, "I");
    coluna(d, "EST", "QTDEST", "Quantidade em Estoque", "F", 12, 3, "I");
    // Relations are declared in both directions with their cardinalities, e.g. CLI 1 to PED 0N and
    // PED N back to CLI 1.
    relacao(d, "CLI", "1", "PED", "0N", "CLI.CODCLI = PED.CODCLI");
    relacao(d, "PED", "N", "CLI", "1", "PED.CODCLI = CLI.CODCLI");
    // This relation also carries the proportion expression ITE.VALTOT / PED.VALTOT.
    relacao(d, "PED", "1", "ITE", "N", "PED.NUMPED = ITE.NUMPED", "ITE.VALTOT / PED.VALTOT");
    relacao(d, "ITE", "N", "PED", "1", "ITE.NUMPED = PED.NUMPED");
    relacao(d, "FIL", "1", "CLI", "0N", "FIL.CODFIL = CLI.CODFIL");
    relacao(d, "CLI", "N", "FIL", "1", "CLI.CODFIL = FIL.CODFIL");
    relacao(d, "FIL", "N", "PRO", "N", "FIL.CODFIL = EST.CODFIL", "", "EST", "EST.CODPRO = PRO.CODPRO");
    // The relation row between the intermediate table and the destination that the ANSI
    // form needs (the sample's OX_SQL lacks it).
    relacao(d, "EST", "N", "PRO", "1", "EST.CODPRO = PRO.CODPRO");
    d.Conclui();
    return d;
}

// A query over the dictionary in one dialect: the wizard, the work table, the choices.
struct Consulta {
    colunas::TabelaColunas t;
    TAssistenteConsulta a;

    // t is built first with the dialect's context. The column prefixes are set on that context
    // before the wizard is pointed at it and given the dictionary.
    explicit Consulta(TCodigoDialeto Dialeto) : t(Dialeto)
    {
        DefinePrefixosColuna(t.contexto);
        a.Contexto = &t.contexto;
        a.DefineDicionario(dicionario());
    }

    // Returns the existing source for Codigo, or else includes one that uses the code also as its
    // name.
    TFonteConsulta &fonte(const QString &Codigo)
    {
        for (TFonteConsulta &f : a.Modelo.Fontes())
            if (f.Codigo == Codigo)
                return f;
        return a.Modelo.IncluaFonte(Codigo, Codigo);
    }

    // Checks the column Cod.NomCpo as the field sheet does; Totaliza for a summed column.
    void campo(const QString &Cod, const QString &NomCpo, bool Totaliza = false)
    {
        // QVERIFY2 returns from this void method on failure, so c is never dereferenced when the
        // column is not found.
        const TColunaDicionario *c = a.Dicionario.Coluna(Cod, NomCpo);
        QVERIFY2(c, qPrintable(Cod + "." + NomCpo));
        TItemCampo i;
        i.Checked = true;
        i.Arquivo = Cod;
        i.Caption = c->NOMUSU;
        i.CaptionFmt = c->NOMUSU;
        i.NomCpo = c->NOMCPO;
        // For a value-list column NomCpo carries the list after semicolons, e.g.
        // "CODFIL;FIL;FIL.CODFIL = CLI.CODFIL;FIL.NOMFIL".
        if (c->TIPFIL == QLatin1String("V"))
            i.NomCpo += QLatin1Char(';') + c->ARQLIS + QLatin1Char(';') + c->CODLIS + QLatin1Char(';') + c->DESLIS;
        i.NomCpoFis = c->NOMCPO;
        i.Campo = c->EXPRES;
        i.Expres = c->EXPRES;
        i.TipoCampo = c->TIPCPO;
        i.TipoFiltro = c->TIPFIL;
        i.TamCpo = c->TAMCPO;
        i.NumDec = c->NUMDEC;
        i.NumDom = c->NUMDOM;
        // The decimal count leads the mask, so NUMDEC 2 gives "2;#,##0.00". Columns without
        // decimals get no mask.
        i.Mascara = c->NUMDEC > 0 ? QString::number(c->NUMDEC) + QStringLiteral(";#,##0.00") : QString();
        i.Totaliza = Totaliza;
        fonte(Cod).Campos << i;
    }

    // A filter row of Cod.Campo with the operator item and values.
    TLinhaFiltro &filtro(const QString &Cod, const QString &Campo, const QString &TipoFiltro, const QString &Filtro,
                         const QString &TipoCampo, const QString &Operador, const QVariant &De = {},
                         const QVariant &Ate = {})
    {
        TLinhaFiltro l;
        l.TipoFiltro = TipoFiltro;
        l.Filtro = Filtro;
        l.TipoCampo = TipoCampo;
        l.Arquivo = Cod;
        l.Campo = Campo;
        l.NomCpo = Campo;
        l.Label = Campo;
        l.Hint = Campo;
        // The operators come from the filter kind and filter. Operador is the index of the given
        // text among their texts, or -1 if it is not there.
        l.Operadores = OperadoresDaLinha({TipoFiltro, Filtro});
        l.Operador = int(TextosOperadores(l.Operadores).indexOf(Operador));
        l.ValorDe = De;
        // With no Ate the range closes on De, making a single-value row.
        l.ValorAte = Ate.isValid() ? Ate : De;
        TFonteConsulta &f = fonte(Cod);
        f.Filtros << l;
        // Returns the row as stored in the source, so a test can still adjust it after it is
        // added.
        return f.Filtros.last();
    }

    // The work table built (completion of the filter page).
    void conclui()
    {
        // QVERIFY returns on failure, so the work table is built only once the FROM has been.
        QVERIFY(a.MonteFrom());
        QVERIFY(t.o.FimEscolhaFiltros(a.Modelo, a.Dicionario));
    }

    // Moves the rows of those captions (in that order) into a list.
    void lista(TListaColuna Lista, const QStringList &Captions)
    {
        // The source list is read again for each caption because every move shifts positions. A
        // caption found twice is taken at its last position.
        for (const QString &c : Captions) {
            const QList<TLinhaColuna> origem = t.o.Lista(Lista, false);
            int pos = -1;
            for (int p = 0; p < origem.size(); ++p)
                if (origem[p].CAPTION == c)
                    pos = p;
            QVERIFY2(pos >= 0, qPrintable(c));
            t.o.MovaLinhas(Lista, true, {pos});
        }
    }
};

} // namespace montagem
