/*
 * Builds the pieces of a query's SELECT statement (select list, GROUP BY, ORDER BY, extra joins
 * and filters, proportion, date-part and Oracle percent columns) from rows of the OX_COL work
 * table. LinhaColuna reads each row into a TLinhaColuna, and LinhasColunas and TodasLinhasColunas
 * give the sides of a list sorted by position or ID. BuscaFields runs one pass over the rows and
 * writes into a shared TPartesSelecao that LimpaColunas resets. Grouping passes (1, 2) must run
 * before the select passes (3, 4), because the select pass asks EstaNoGroupBy whether each column
 * was grouped, and that reads the text the grouping passes built.
 */
#include "query/qvuselecao.h"

#include "core/qvufnger_log.h"
#include "platform/dataset/dataset.h"
#include "query/qvucampos.h"
#include "query/qvufrom.h"

#include <QRegularExpression>
#include <algorithm>

using ombrix::dataset::Dataset;

namespace {
// Line break placed between joins, filter conditions and select items so the statement text reads
// one clause part per line.
const QString CRLF = QStringLiteral("\r\n");
// Separates GROUP BY items in cGroupBy so EstaNoGroupBy can split them back; text appended to an
// item without it (", REC.VLRPAR") stays part of that one item.
const QString kSeparadorGrupo = QStringLiteral("[§] ");

// A field the dataset lacks reads as empty instead of failing; trimming makes padded flag values
// compare equal to "T" or "S".
QString txt(const Dataset &d, int r, const char *c)
{
    const int f = d.fieldIndex(QString::fromLatin1(c));
    return f < 0 ? QString() : d.value(r, f).toString().trimmed();
}
// A missing field, or a value toInt cannot read, gives 0, which the list code reads as the
// available side.
int num(const Dataset &d, int r, const char *c)
{
    const int f = d.fieldIndex(QString::fromLatin1(c));
    return f < 0 ? 0 : d.value(r, f).toInt();
}

} // namespace

// Every member is read by field name, so a dataset without some of these fields still yields a row
// with those members empty or 0.
TLinhaColuna LinhaColuna(const Dataset &d, int r)
{
    TLinhaColuna l;
    l.CAMPO = txt(d, r, "CAMPO");
    l.CODTAB = txt(d, r, "CODTAB");
    l.NOMTAB = txt(d, r, "NOMTAB");
    l.NOMCPO = txt(d, r, "NOMCPO");
    l.EXPRES = txt(d, r, "EXPRES");
    l.EXPRESSAO = txt(d, r, "EXPRESSAO");
    l.TIPFIL = txt(d, r, "TIPFIL");
    l.TIPCPO = txt(d, r, "TIPCPO");
    l.CAPTION = txt(d, r, "CAPTION");
    l.NOMUSU = txt(d, r, "NOMUSU");
    l.PP_NOMUSU = txt(d, r, "PP_NOMUSU");
    l.MASCARA = txt(d, r, "MASCARA");
    l.ORDERBY = txt(d, r, "ORDERBY");
    l.TOTAL = txt(d, r, "TOTAL");
    l.MSGTOT = txt(d, r, "MSGTOT");
    l.VIRTUAL = txt(d, r, "VIRTUAL");
    l.TAMCPO = num(d, r, "TAMCPO");
    l.NUMDOM = num(d, r, "NUMDOM");
    l.ID = num(d, r, "ID");
    l.ORDEM = num(d, r, "ORDEM");
    l.SINTEZE = num(d, r, "SINTEZE");
    l.ABC = num(d, r, "ABC");
    return l;
}

namespace {

// Replaces every Antigo + "." (ignoring case) by Novo + ".".
QString trocaQualificador(const QString &Texto, const QString &Antigo, const QString &Novo)
{
    // Case is ignored and the dot is part of the match, so ("lst.NOME = 1", "LST", "X1") gives
    // "X1.NOME = 1" while a bare "LST" elsewhere is left alone.
    QString r = Texto;
    return r.replace(Antigo + QLatin1Char('.'), Novo + QLatin1Char('.'), Qt::CaseInsensitive);
}

// G is kept as it stands when TipoExpressao gives 1 or it already holds a dot; otherwise it is
// qualified, so A "VEN", G "DATEMI" gives "VEN.DATEMI".
QString qualifica(const QString &A, const QString &G)
{
    return TipoExpressao(G) == 1 || G.contains(QLatin1Char('.')) ? G : A + QLatin1Char('.') + G;
}

// " and " is written only when a join or a filter already exists, so the first condition stands
// alone; the line break is added only if the filters do not already end with one.
void anexaFiltro(TPartesSelecao &P, const TFragmentoSQL &Condicao, bool ComQuebraLinha)
{
    if (!P.cJuncoes.isEmpty() || !P.cFiltros.isEmpty()) {
        if (ComQuebraLinha && !P.cFiltros.Texto.endsWith(CRLF))
            P.cFiltros += TFragmentoSQL(CRLF);
        P.cFiltros += TFragmentoSQL(QStringLiteral("  and "));
    }
    P.cFiltros += Condicao;
}
} // namespace

// Posicao names the position column; any name other than ORDEM or SINTEZE reads ABC. The
// destination takes positions above 0, the origin exactly 0, so negative positions and virtual
// rows are on neither side. The destination is sorted by position then ID, the origin by ID only.
QList<TLinhaColuna> LinhasColunas(const QList<TLinhaColuna> &Todas, const QString &Posicao, bool Destino)
{
    auto posicao = [&Posicao](const TLinhaColuna &l) {
        return Posicao == QLatin1String("ORDEM") ? l.ORDEM : Posicao == QLatin1String("SINTEZE") ? l.SINTEZE : l.ABC;
    };
    QList<TLinhaColuna> linhas;
    for (const TLinhaColuna &l : Todas) {
        if (l.VIRTUAL == QLatin1String("T"))
            continue;
        const int p = posicao(l);
        if (Destino ? p > 0 : p == 0)
            linhas << l;
    }
    std::stable_sort(linhas.begin(), linhas.end(), [&](const TLinhaColuna &a, const TLinhaColuna &b) {
        if (Destino && posicao(a) != posicao(b))
            return posicao(a) < posicao(b);
        return a.ID < b.ID;
    });
    return linhas;
}

// Returns every row, virtual and negative-position ones included, in ID order; the stable sort
// keeps the table order among equal IDs.
QList<TLinhaColuna> TodasLinhasColunas(const Dataset &Todos)
{
    QList<TLinhaColuna> linhas;
    for (int r = 0; r < Todos.rowCount(); ++r)
        linhas << LinhaColuna(Todos, r);
    std::stable_sort(linhas.begin(), linhas.end(), [](const auto &a, const auto &b) { return a.ID < b.ID; });
    return linhas;
}

// cGroupBy goes back to a single space, the value EstaNoGroupBy reads as "nothing grouped". cFrom,
// cJuncoes and QuebrasEscolhidas are not reset here, so the FROM already built and the chosen
// breaks remain.
void TPartesSelecao::LimpaColunas()
{
    cGroupBy = QStringLiteral(" ");
    cSelect.clear();
    cOrderBy.clear();
    ColunasOrdem.clear();
    cProporcoes.clear();
    cPartesData.clear();
    cCamposIgnorados.clear();
    QtdCamposIgnorados = 0;
    cQuebraParticao.clear();
    ColunasQuebra.clear();
    cSQLDiaMesAno.clear();
    cColunasProporcionais.clear();
    ProporcaoAjustada = false;
    NomesColunas.clear();
    NomesProporcoes.clear();
    NomesPartesData.clear();
    cJuncoesExtras.clear();
    cFiltros = TFragmentoSQL();
    Colunas.clear();
    Recusas.clear();
    Percentuais.clear();
}

// The session's column prefix wins when it is set; otherwise the dialect's default prefix is used.
QString TAmbienteSelecao::PrefixoColuna() const
{
    const QString p = Contexto->Prefixos.Coluna;
    return p.isEmpty() ? PrefixosColuna(Contexto->dialeto()).Coluna : p;
}

// Matches the qualified expression, or its TRUNC form, against each trimmed GROUP BY item exactly
// and with case; for example Tabela "PED", Expressao "DATEMI" and GroupBy "PED.DATEMI[§] CLI.NOME"
// gives true.
bool EstaNoGroupBy(const TDialetoSQL &Dialeto, const QString &Tabela, const QString &Expressao,
                   const QString &GroupBy)
{
    if (GroupBy == QLatin1String(" "))
        return false;
    const QString x = qualifica(Tabela, Expressao.trimmed()).trimmed();
    // The truncated form is the one incluiAgrupamento writes for a date-time ('@') column, so such
    // a column is still found.
    const QString truncado = GetFuncaoTRUNC(Dialeto, x);
    const QStringList itens = GroupBy.split(kSeparadorGrupo);
    for (const QString &i : itens) {
        const QString item = i.trimmed();
        if (item == x || item == truncado)
            return true;
    }
    return false;
}

QString ExpressaoQualificada(const QString &Tabela, const QString &Expressao)
{
    // A dictionary that writes its columns already qualified ("PED.VALTOT") keeps them.
    const QString e = Expressao.trimmed();
    // With TipoExpressao 2, Tabela "PED" and "VALTOT" give "PED.VALTOT"; any other kind is
    // returned trimmed and unchanged.
    return TipoExpressao(e) == 2 && !e.contains(QLatin1Char('.')) ? Tabela + QLatin1Char('.') + e : e;
}

// Used on the date parts so that, when the statement is grouped, a part of a non-grouped
// expression is still a valid aggregate.
QString AplicaMax(const QString &Expressao, bool Aplica)
{
    return Aplica ? QStringLiteral("MAX(") + Expressao + QLatin1Char(')') : Expressao;
}

// The text shown in the break combo; IncluiParticaoQuebra compares it against the chosen breaks,
// so both must be built here.
QString TextoQuebra(const TLinhaColuna &L) { return L.NOMTAB + QLatin1Char('.') + L.PP_NOMUSU; }

// Each match appends ", " plus the column name, so cQuebraParticao always starts with a comma and
// its caller has to drop or expect it.
void IncluiParticaoQuebra(TPartesSelecao &Partes, const TAmbienteSelecao &Ambiente, const QString &Texto, int Numero)
{
    if (Partes.QuebrasEscolhidas.contains(Texto))
        Partes.cQuebraParticao += QStringLiteral(", ") + Ambiente.PrefixoColuna() + QString::number(Numero);
}

// An unknown table code gives an empty name and a log line, so the refusal text can show an empty
// name in quotes.
QString _ObtemNomTab(const TDicionario &Dicionario, const QString &Tabela)
{
    if (const TTabelaDicionario *t = Dicionario.Tabela(Tabela))
        return t->NOMTAB;
    GravaLog(QStringLiteral("Erro interno: _ObtemNomTab, codigo: ") + Tabela + QStringLiteral(" nao encontrado!"));
    return QString();
}

// For each other source U, the relations from Tabela are searched first, then the reverse ones.
// The first relation found that reaches U decides: a marker without 'N' means nothing for that U;
// with 'N', a PROPOR text becomes the expression (a later U can overwrite it) and an empty one
// becomes a refusal that ends both loops.
TProporcao VerifiqueProporcao(const TAmbienteSelecao &Ambiente, const QString &Tabela)
{
    TProporcao r;
    const TDicionario &d = *Ambiente.Dicionario;
    auto recusa = [&](const QString &Outra) {
        return QStringLiteral("Existe um relacionamento de um para muitos entre \"") + _ObtemNomTab(d, Tabela)
               + QStringLiteral("\" e \"") + _ObtemNomTab(d, Outra) + QLatin1Char('"');
    };
    // Origin T, destination U (T on the "one" side when RELDES holds "N"); then the reverse.
    for (int sentido = 0; sentido < 2 && r.Recusa.isEmpty(); ++sentido)
        for (const QString &u : Ambiente.Fontes) {
            // The inner check stops the walk through the sources as soon as a refusal is set; the
            // outer loop condition then also stops the reverse direction.
            if (!r.Recusa.isEmpty())
                break;
            if (u == Tabela)
                continue;
            const auto relacoes = sentido == 0 ? d.RelacoesDeOrigem(Tabela) : d.RelacoesDeDestino(Tabela);
            for (const TRelacaoDicionario *rel : relacoes) {
                const QString outra = sentido == 0 ? rel->CODDES : rel->CODORI;
                if (outra != u)
                    continue;
                const QString marca = sentido == 0 ? rel->RELDES : rel->RELORI;
                // Only the first relation reaching U is examined, so other relations with that
                // same table are never checked.
                if (!marca.contains(QLatin1Char('N'), Qt::CaseInsensitive))
                    break;
                if (!rel->PROPOR.trimmed().isEmpty())
                    r.Expressao = rel->PROPOR.trimmed();
                else
                    r.Recusa = recusa(u);
                break;
            }
        }
    return r;
}

QString TextoRecusaTotal(const QString &Recusa)
{
    return QStringLiteral("Não foi possível totalizar esta consulta!") + CRLF + Recusa + CRLF
           + QStringLiteral("Para poder totalizar crie uma regra de proporção entre estas duas tabelas pelo Mendrel");
}

// "2;#,##0.00" gives Decimais 2 and Mascara2 "#,##0.00"; a mask without ';' gives 0 and the whole
// mask, and a non-numeric prefix reads as 0.
void PartesMascara(const QString &Mascara, int &Decimais, QString &Mascara2)
{
    const int i = Mascara.indexOf(QLatin1Char(';'));
    if (i < 0) {
        Decimais = 0;
        Mascara2 = Mascara;
        return;
    }
    Decimais = Mascara.left(i).trimmed().toInt();
    Mascara2 = Mascara.mid(i + 1);
}

// The row passed by reference is changed, so in BuscaFields the later checks of TOTAL on the same
// row see "N" and give it no break or percent column.
void RecuseTotal(TPartesSelecao &Partes, TLinhaColuna &Linha, const QString &Recusa)
{
    Linha.TOTAL = QStringLiteral("N");
    Linha.MSGTOT = TextoRecusaTotal(Recusa);
    GravaLog(QStringLiteral("Coluna ") + Linha.CODTAB + QLatin1Char('.') + Linha.NOMCPO
             + QStringLiteral(" não tem proporção, por isso não poderá ser totalizável."));
    Partes.Recusas << Linha;
}

namespace {

// The decoding join of a domain column; answers the decoded description, or X unchanged
// when the column has no code column.
QString decodificaDominio(TPartesSelecao &P, const TAmbienteSelecao &Amb, const TLinhaColuna &L, const QString &A,
                          const QString &X)
{
    // The dictionary's column data is used when it is found; otherwise the row's own kind, size
    // and domain size stand in, with no decimals.
    const TColunaDicionario *c = Amb.Dicionario->Coluna(L.CODTAB, L.CAMPO);
    const QString tipo = c ? c->TIPCPO.trimmed().toUpper() : L.TIPCPO.toUpper();
    const int numDec = c ? c->NUMDEC : 0;
    const int tamCpo = c ? c->TAMCPO : L.TAMCPO;
    const int numDom = c ? c->NUMDOM : L.NUMDOM;
    QString coluna;
    // Numeric kinds F, G, N, S with no decimals decode through CODINT, text of size 1 through
    // CODCHR and longer text through CODSTR; for example kind "A" of size 3 uses CODSTR, and any
    // other kind has no code column.
    if (QStringList{QStringLiteral("F"), QStringLiteral("G"), QStringLiteral("N"), QStringLiteral("S")}.contains(tipo)
        && numDec == 0)
        coluna = QStringLiteral("CODINT");
    else if (tipo == QLatin1String("A") && tamCpo == 1)
        coluna = QStringLiteral("CODCHR");
    else if (tipo == QLatin1String("A") && tamCpo > 1)
        coluna = QStringLiteral("CODSTR");
    if (coluna.isEmpty()) {
        GravaLog(QStringLiteral("BuscaFields - Coluna de domínio sem coluna de código: ") + L.CODTAB + QLatin1Char('.')
                 + L.CAMPO);
        return X;
    }
    const TDialetoSQL &D = Amb.dialeto();
    const QString schema = Amb.Contexto->Schema;
    // A column of a table that an outer join may leave empty has no code to decode there.
    const bool externa = Amb.DominioOuterJoin || Amb.Opcional(L.CODTAB);
    const QString codTab = LiteralTextoSQL(L.CODTAB);
    const QString campo = LiteralTextoSQL(L.CAMPO);
    if (Amb.codigo() != TCodigoDialeto::Oracle) {
        // The join is added only when cFrom does not already hold the alias text, so a second
        // column with the same alias does not join OX_DOM twice.
        if (!P.cFrom.contains(A)) {
            P.cFrom += CRLF + (externa ? QStringLiteral("     left join ") : QStringLiteral("     inner join "))
                       + schema + QStringLiteral("OX_DOM ") + A + QStringLiteral(" ON (") + A + QStringLiteral(".CODARQ = ")
                       + codTab + QStringLiteral(" and ") + A + QStringLiteral(".NOMCPO = ") + campo + QStringLiteral(" and ")
                       + A + QLatin1Char('.') + coluna + QStringLiteral(" = ") + X + QStringLiteral(") ");
        }
    } else {
        // On Oracle the join is written in the old style: the table is added to the FROM list and
        // the condition to the filters, with (+) on the OX_DOM side when the row may be missing;
        // a2 is the alias with its double quotes turned into '^'.
        const QString m = externa ? QStringLiteral("(+)") : QString();
        QString a2 = A;
        a2.replace(QLatin1Char('"'), QLatin1Char('^'));
        // The table is listed once, but the condition below is appended on every call, even when
        // the alias was already present.
        if (!P.cFrom.contains(A))
            P.cJuncoesExtras += CRLF + QStringLiteral("     ") + schema + QStringLiteral("\"OX_DOM\" ") + A + QLatin1Char(',');
        const QString cond = QLatin1Char('(') + a2 + QStringLiteral(".CODARQ") + m + QStringLiteral(" = ") + codTab
                             + QStringLiteral(" and ") + a2 + QStringLiteral(".NOMCPO") + m + QStringLiteral(" = ") + campo
                             + QStringLiteral(" and ") + a2 + QLatin1Char('.') + coluna + m + QStringLiteral(" = ") + X
                             + QStringLiteral(") ");
        if (!P.cJuncoes.isEmpty() || !P.cFiltros.isEmpty())
            P.cFiltros += TFragmentoSQL(CRLF + QStringLiteral("  and "));
        P.cFiltros += TFragmentoSQL(cond);
    }
    // InterBase and PostgreSQL take DESDOM whole; other dialects cut it to the domain size, so
    // numDom 30 selects characters 1 to 30.
    if (Amb.codigo() == TCodigoDialeto::InterBase || Amb.codigo() == TCodigoDialeto::PostgreSQL)
        return A + QStringLiteral(".DESDOM");
    return GetFuncaoSUBSTR(D, A + QStringLiteral(".DESDOM"), QStringLiteral("1"), QString::number(numDom));
}

// The join of a value-list column; answers the list's select expression.
QString juntaLista(TPartesSelecao &P, const TAmbienteSelecao &Amb, const TLinhaColuna &L, const QString &A)
{
    // A value-list row's CAMPO holds "field;list table;join condition;select expression"; value()
    // gives empty text for any part that is missing.
    const QStringList partes = L.CAMPO.split(QLatin1Char(';'));
    const QString F = partes.value(0), Lst = partes.value(1), J0 = partes.value(2), S = partes.value(3);
    const TColunaDicionario *c = Amb.Dicionario->Coluna(L.CODTAB, F);
    // An outer join when the dictionary says so, or when the column's table may itself be
    // missing from a row (an inner join would drop the row that its outer join keeps).
    const bool externa = (c && c->OUJOIN.trimmed() == QLatin1String("T")) || Amb.Opcional(L.CODTAB);
    const QString juncao = externa ? QStringLiteral("left join ") : QStringLiteral("join ");
    // The list's key condition and the list table's base filter, each a condition of its own.
    QString J = EntreParenteses(J0);
    const TTabelaDicionario *t = Amb.Dicionario->Tabela(Lst);
    if (!t)
        GravaLog(QStringLiteral("BuscaFields - Erro interno. Tabela ") + Lst
                 + QStringLiteral(" deveria ter sido encontrada em OX_ARQ"));
    else if (!t->FILBAS.trimmed().isEmpty())
        J += QStringLiteral(" and ") + EntreParenteses(t->FILBAS);
    if (Amb.codigo() != TCodigoDialeto::Oracle) {
        if (!P.cJuncoesExtras.isEmpty())
            P.cJuncoesExtras += CRLF + QStringLiteral("     ");
        // Outside Oracle the list joins by its dictionary path under the row's alias, with the
        // condition's list qualifier replaced by that alias.
        const QString caminho = t ? ObtemCaminhoTabela(*Amb.Dicionario, Lst, true) : Lst;
        P.cJuncoesExtras += juncao + caminho + QLatin1Char(' ') + A + QStringLiteral(" ON ") + trocaQualificador(J, Lst, A);
        // ANSI joins take no (+) marker, so every marker is removed from the whole text of extra
        // joins, not only from this join.
        P.cJuncoesExtras.remove(QStringLiteral("(+)"));
    } else {
        QString a2 = A;
        a2.replace(QLatin1Char('"'), QLatin1Char('^'));
        // On Oracle the list table enters the FROM list only once per alias, and its condition
        // goes to the filters, marked as an outer join when the row's table is optional and the
        // condition has no marker yet.
        if (!P.cFrom.contains(A)) {
            const QString caminho = t ? ObtemCaminhoTabela(*Amb.Dicionario, Lst, false) + t->PATH : Lst;
            P.cJuncoesExtras += CRLF + QStringLiteral("      \"") + caminho + QStringLiteral("\" ") + A + QLatin1Char(',');
        }
        QString cond = trocaQualificador(J, Lst, a2);
        if (Amb.Opcional(L.CODTAB) && !cond.contains(QStringLiteral("(+)")))
            cond = MarcaJuncaoExterna(cond, a2);
        anexaFiltro(P, TFragmentoSQL(cond), true);
    }
    // The select expression is requalified to the alias; a bare name such as "NOME" becomes alias
    // + ".NOME".
    QString X = trocaQualificador(S, Lst, A);
    if (!X.contains(QLatin1Char('.')))
        X = A + QLatin1Char('.') + X;
    return X;
}

// The percent-of-break column of a summed column (Oracle).
void colunaPercentual(TPartesSelecao &P, const TAmbienteSelecao &Amb, const TLinhaColuna &L, int Numero)
{
    // Width 7, 2 decimals and the "(%) " caption are defaults that a break property with the same
    // origin name can override; mask, CODTAB "_PER" and names are set afterwards, so they always
    // hold.
    const QString nome = Amb.PrefixoColuna() + QStringLiteral("PER") + QString::number(Numero);
    TPropriedadesColuna p;
    p.PP_LARGURA = 7;
    p.PP_NUMDEC = 2;
    p.PP_NOMUSU = QStringLiteral("(%) ") + L.NOMUSU;
    for (const TPropriedadesColunaQuebra &q : Amb.PropriedadesQuebra)
        if (q.NOMEORIGEM == L.CAMPO) {
            AplicaPropriedadesQuebra(p, q);
            break;
        }
    p.MASCARA = QStringLiteral("##0.00%");
    p.CODTAB = QStringLiteral("_PER");
    p.NOMTAB = QStringLiteral("Calculado");
    p.NOMCPO = nome;
    p.FIELDNAME = nome;
    P.Colunas << p;
    P.Percentuais << TLinhaPercentual{L, Numero, p};
}

} // namespace

// EXPRES and NOMCPO keep only the text before the first ';', so a value-list row's CAMPO
// "COD;LST;..." gives NOMCPO "COD".
TPropriedadesColuna PropriedadeColuna(const TLinhaColuna &L, const QString &FieldName)
{
    TPropriedadesColuna p;
    p.PP_NOMUSU = L.NOMUSU;
    p.PP_TOTAL = L.TOTAL;
    p.TIPCPO = L.TIPCPO;
    int decimais = 0;
    QString mascara;
    PartesMascara(L.MASCARA, decimais, mascara);
    p.NUMDEC = decimais;
    p.MASCARA = mascara;
    p.CODTAB = L.CODTAB;
    p.NOMTAB = L.NOMTAB;
    p.EXPRES = L.EXPRESSAO.section(QLatin1Char(';'), 0, 0);
    p.NOMCPO = L.CAMPO.section(QLatin1Char(';'), 0, 0);
    p.ID = L.ID;
    p.FIELDNAME = FieldName;
    return p;
}

namespace {

// The alias part (A) of a row's joins and its grouping expression (G): a domain column
// groups by its description, a value-list column by the list's select expression.
struct TAliasGrupo {
    QString A, G;
};
// A domain row uses alias CODTAB + CAMPO ("PED" and "SITUAC" give "PEDSITUAC") and groups by its
// DESDOM; a value-list row uses CODTAB + field and groups by the list's select expression; any
// other row uses its table code and EXPRESSAO.
TAliasGrupo aliasEGrupo(const TLinhaColuna &L, bool Oracle)
{
    TAliasGrupo r;
    const QChar filtro = L.Tipo(1);
    if (filtro == QLatin1Char('D')) {
        r.A = L.CODTAB + L.CAMPO;
        r.G = QStringLiteral("DESDOM");
    } else if (filtro == QLatin1Char('V')) {
        const QStringList partes = L.CAMPO.split(QLatin1Char(';'));
        r.A = L.CODTAB + partes.value(0);
        // On Oracle the alias inside the group expression is quoted here, matching the quoting
        // that A itself gets just below.
        r.G = trocaQualificador(partes.value(3), partes.value(1), Oracle ? QLatin1Char('"') + r.A + QLatin1Char('"') : r.A);
    } else {
        r.A = L.CODTAB;
        r.G = L.CODTAB == QLatin1String("VEN") && L.CAMPO == QLatin1String("VLRLIQ") ? QStringLiteral("VEN.VLRLIQ")
                                                                                       : L.EXPRESSAO;
    }
    if (Oracle && (filtro == QLatin1Char('D') || filtro == QLatin1Char('V')))
        r.A = QLatin1Char('"') + r.A + QLatin1Char('"');
    return r;
}

// The PostgreSQL cast of a decoded or text column (empty elsewhere).
QString conversaoTexto(const TAmbienteSelecao &Amb, const TLinhaColuna &L)
{
    // The cast is only given for PostgreSQL: domain rows take their domain size (254 when none is
    // given), value lists the length of their longest item name, and 'A' rows their field size.
    if (Amb.codigo() != TCodigoDialeto::PostgreSQL)
        return QString();
    auto varchar = [](int Tamanho) { return QStringLiteral("::varchar(") + QString::number(Tamanho) + QLatin1Char(')'); };
    const QChar filtro = L.Tipo(1);
    if (filtro == QLatin1Char('D'))
        return varchar(L.NUMDOM > 0 ? L.NUMDOM : 254);
    if (filtro == QLatin1Char('V')) {
        int maior = 0;
        // The list's code is the second ';' part of CAMPO, cut to its first four characters.
        const QString lista = L.CAMPO.section(QLatin1Char(';'), 1, 1).left(4);
        for (const TItemListaDicionario *i : Amb.Dicionario->ItensLista(lista))
            maior = std::max(maior, int(i->NOME.size()));
        // A list without items read would give varchar(0), which the server refuses.
        return varchar(maior > 0 ? maior : 254);
    }
    if (L.Tipo(0) == QLatin1Char('A'))
        return varchar(L.TAMCPO);
    return QString();
}

// Grouping passes: the row's grouping items, one per grouping row of the same column.
void incluiAgrupamento(TPartesSelecao &P, const TAmbienteSelecao &Amb, const TLinhaColuna &L, const TAliasGrupo &AG)
{
    // One item is added for each grouping row that names the same table and field, so a repeated
    // grouping row repeats the item.
    for (const TLinhaColuna &g : Amb.Grupo) {
        if (g.CODTAB != L.CODTAB || g.CAMPO != L.CAMPO)
            continue;
        if (P.Agrupado())
            P.cGroupBy += kSeparadorGrupo;
        QString item = qualifica(AG.A, AG.G);
        // A date-time ('@') column groups by its TRUNC form, the form EstaNoGroupBy also looks
        // for.
        if (L.Tipo(0) == QLatin1Char('@'))
            item = GetFuncaoTRUNC(Amb.dialeto(), item);
        P.cGroupBy += item;
        // Grouping VEN.VLRLIQ while REC is a source also groups REC.VLRPAR, written inside the
        // same item, with no separator.
        if (g.CODTAB == QLatin1String("VEN") && g.CAMPO == QLatin1String("VLRLIQ") && Amb.Fontes.contains(QStringLiteral("REC")))
            P.cGroupBy += QStringLiteral(", REC.VLRPAR");
    }
}

// A row left out of a grouped statement (neither summed nor grouped): noted by caption.
bool ignoraForaDoGrupo(TPartesSelecao &P, const TAmbienteSelecao &Amb, const TLinhaColuna &L, const TAliasGrupo &AG)
{
    // Only a grouped statement leaves rows out; summed rows and rows found in the GROUP BY go on.
    // Each row left out adds its caption to the list and 1 to the count.
    if (!P.Agrupado() || L.TOTAL == QLatin1String("S") || EstaNoGroupBy(Amb.dialeto(), AG.A, AG.G, P.cGroupBy))
        return false;
    if (!P.cCamposIgnorados.isEmpty())
        P.cCamposIgnorados += QStringLiteral(", ");
    P.cCamposIgnorados += L.CAPTION;
    ++P.QtdCamposIgnorados;
    return true;
}

// The ORDER BY item of column number N.
void incluiOrdem(TPartesSelecao &P, const TAmbienteSelecao &Amb, const TLinhaColuna &L, const TAliasGrupo &AG, int N,
                 int UltimaOrdem)
{
    // A non-summed row orders by its 1-based position in the select list (N 2 gives "3 ASC"),
    // except a date-time row outside InterBase with ID below UltimaOrdem, which orders by its
    // truncated value. A summed row orders by position on InterBase and by its column name
    // elsewhere.
    const TCodigoDialeto cod = Amb.codigo();
    const bool interbase = cod == TCodigoDialeto::InterBase;
    const QString numero = Amb.PrefixoColuna() + QString::number(N);
    QString item;
    if (L.TOTAL != QLatin1String("S")) {
        if (L.Tipo(0) == QLatin1Char('@') && !interbase && L.ID < UltimaOrdem)
            item = GetFuncaoTRUNC(Amb.dialeto(), cod == TCodigoDialeto::Oracle ? numero : qualifica(AG.A, AG.G));
        else
            item = QString::number(N + 1);
        // Only rows ordered by position and not decoded through a domain or value list are
        // recorded in ColunasOrdem, in their qualified group form.
        if (item == QString::number(N + 1) && L.Tipo(1) != QLatin1Char('D') && L.Tipo(1) != QLatin1Char('V'))
            P.ColunasOrdem << qualifica(AG.A, AG.G);
    } else {
        item = interbase ? QString::number(N + 1) : numero;
    }
    if (!P.cOrderBy.isEmpty())
        P.cOrderBy += QStringLiteral(", ");
    P.cOrderBy += item + QLatin1Char(' ') + L.ORDERBY;
    // Empty values first going up and last going down on every server, as MariaDB,
    // Firebird and SQL Server place them: PostgreSQL and Oracle are told so.
    if (cod == TCodigoDialeto::PostgreSQL || cod == TCodigoDialeto::Oracle)
        P.cOrderBy += L.ORDERBY.trimmed().compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0
                          ? QStringLiteral(" NULLS LAST")
                          : QStringLiteral(" NULLS FIRST");
}

// How a column is aggregated: MIN for a plain one, SUM for a summed one (with the
// proportion expression of a one-to-many source); none when its total is refused (the
// refusal is written into the row).
struct TAgregado {
    QString Funcao = QStringLiteral("MIN");
    QString Proporcao;
};
// A non-summed row keeps MIN. A summed row takes SUM; when it has a proportion, the expression is
// kept, ProporcaoAjustada is set and its user name (with '~' as spaces) is listed. A refusal
// clears the function and marks the row not summed.
TAgregado agregadoDaColuna(TPartesSelecao &P, const TAmbienteSelecao &Amb, TLinhaColuna &L)
{
    TAgregado r;
    if (L.TOTAL != QLatin1String("S"))
        return r;
    const TProporcao pr = VerifiqueProporcao(Amb, L.CODTAB);
    if (!pr.Expressao.isEmpty()) {
        r.Proporcao = pr.Expressao;
        P.ProporcaoAjustada = true;
        if (!P.cColunasProporcionais.isEmpty())
            P.cColunasProporcionais += QStringLiteral(", ");
        P.cColunasProporcionais += QString(L.NOMUSU).replace(QLatin1Char('~'), QLatin1Char(' '));
        r.Funcao = QStringLiteral("SUM");
    } else if (!pr.Recusa.isEmpty()) {
        RecuseTotal(P, L, pr.Recusa);
        r.Funcao.clear();
    } else {
        r.Funcao = QStringLiteral("SUM");
    }
    return r;
}

// The column's select expression: qualified, truncated when it groups a date-time, and
// decoded through its domain or value list (whose joins it adds).
QString expressaoSelect(TPartesSelecao &P, const TAmbienteSelecao &Amb, const TLinhaColuna &L, const TAliasGrupo &AG)
{
    // Truncation comes before decoding, so a domain or value-list join is built against the
    // already truncated expression.
    QString X = ExpressaoQualificada(L.CODTAB, L.EXPRESSAO);
    if (L.Tipo(0) == QLatin1Char('@') && EstaNoGroupBy(Amb.dialeto(), AG.A, AG.G, P.cGroupBy))
        X = GetFuncaoTRUNC(Amb.dialeto(), X);
    const QChar filtro = L.Tipo(1);
    // A domain row whose third kind character is '0' is not decoded and keeps its plain
    // expression.
    if (filtro == QLatin1Char('D') && L.Tipo(2) != QLatin1Char('0'))
        X = decodificaDominio(P, Amb, L, AG.A, X);
    else if (filtro == QLatin1Char('V'))
        X = juntaLista(P, Amb, L, AG.A);
    return X;
}

// The SELECT item "COLUNA" + N of the expression X (cast C), with its proportion
// companion; a column that is neither grouped nor aggregated gets no item.
void incluiItemSelect(TPartesSelecao &P, const TAmbienteSelecao &Amb, const TLinhaColuna &L, const QString &X,
                      const QString &C, const TAgregado &Ag, int N)
{
    const QString numero = QString::number(N);
    const QString prefixoProp = Amb.Contexto->Prefixos.Proporcao.isEmpty() ? PrefixosColuna(Amb.dialeto()).Proporcao
                                                                            : Amb.Contexto->Prefixos.Proporcao;
    const QString alias = QStringLiteral(" as COLUNA") + numero;
    // Firebird computes a product of its NUMERICs in 64 bits at the sum of their places: a
    // column times its proportion (v * part / whole) overflows ("Integer overflow") once the
    // totals reach some tens of millions. There the column enters the proportion as a
    // double, and the chain is computed in doubles from it.
    const QString XP = Amb.dialeto().Codigo == TCodigoDialeto::InterBase
                           ? QStringLiteral("CAST(") + X + QStringLiteral(" AS DOUBLE PRECISION)")
                           : X;
    QString item;
    // The grouped test here uses the row's table code and EXPRESSAO, not the alias and group form
    // that aliasEGrupo gives.
    if (!P.Agrupado() || EstaNoGroupBy(Amb.dialeto(), L.CODTAB, L.EXPRESSAO, P.cGroupBy)) {
        item = QLatin1Char('(') + X + QLatin1Char(')') + C + alias;
        if (!Ag.Proporcao.isEmpty()) {
            // A grouped column's proportion companion is the plain product; for example, N 4 gives
            // ", X * P as PROPOR4", and its name is the proportion prefix + "4".
            P.cProporcoes += QStringLiteral(", ") + XP + QStringLiteral(" * ") + Ag.Proporcao + QStringLiteral(" as PROPOR") + numero;
            P.NomesProporcoes << prefixoProp + numero;
        }
    } else if (!Ag.Funcao.isEmpty()) {
        item = Ag.Funcao + QLatin1Char('(') + X + QLatin1Char(')') + C + alias;
        if (!Ag.Proporcao.isEmpty()) {
            // An aggregated column sums the product too, so outside InterBase N 4 gives ",
            // SUM(VEN.VLR * P) as PROPOR4".
            P.cProporcoes += QStringLiteral(", ") + Ag.Funcao + QLatin1Char('(') + XP + QStringLiteral(" * ") + Ag.Proporcao
                             + QStringLiteral(") as PROPOR") + numero;
            P.NomesProporcoes << prefixoProp + numero;
        }
    } else {
        GravaLog(QStringLiteral("Coluna ") + L.CODTAB + QLatin1Char('.') + L.NOMCPO
                 + QStringLiteral(" não tem proporção e não faz parte da sínteze, por isso não aparecerá na consulta."));
        // Its total refused, the column is left out like any other that neither groups
        // nor sums: the run says so.
        if (!P.cCamposIgnorados.isEmpty())
            P.cCamposIgnorados += QStringLiteral(", ");
        P.cCamposIgnorados += L.CAPTION;
        ++P.QtdCamposIgnorados;
    }
    if (item.isEmpty())
        return;
    // Items are separated by a comma, a line break and indentation; NomesColunas only gets names
    // for items that were written.
    if (!P.cSelect.isEmpty())
        P.cSelect += QStringLiteral(", ") + CRLF + QStringLiteral("       ");
    P.cSelect += item;
    P.NomesColunas << Amb.PrefixoColuna() + numero;
}

// The day, month and year columns of a date column's expression X, and their captions.
void incluiPartesData(TPartesSelecao &P, const TAmbienteSelecao &Amb, const TLinhaColuna &L, const QString &X, int N)
{
    // Only date ('D') and date-time ('@') columns get parts. MySQL selects them as numbers; other
    // dialects pad day and month to two digits and cast all three to text, wrapping each in MAX
    // when grouped.
    if (L.Tipo(0) != QLatin1Char('D') && L.Tipo(0) != QLatin1Char('@'))
        return;
    const TDialetoSQL &D = Amb.dialeto();
    const QString numero = QString::number(N);
    const bool m = P.Agrupado();
    if (Amb.codigo() == TCodigoDialeto::MySQL) {
        P.cPartesData += QStringLiteral(", ") + AplicaMax(GetFuncaoDAY(D, X), m) + QStringLiteral(" as DIA_COL") + numero
                         + QStringLiteral(", ") + AplicaMax(GetFuncaoMONTH(D, X), m) + QStringLiteral(" as MES_COL") + numero
                         + QStringLiteral(", ") + AplicaMax(GetFuncaoYEAR(D, X), m) + QStringLiteral(" as ANO_COL") + numero;
    } else {
        const QString dois = QStringLiteral("2"), zero = QStringLiteral("0");
        P.cPartesData += QStringLiteral(", CAST(") + AplicaMax(GetFuncaoLPAD(D, GetFuncaoDAY(D, X), dois, zero), m)
                         + QStringLiteral(" AS VARCHAR(2)) as DIA_COL") + numero + QStringLiteral(", CAST(")
                         + AplicaMax(GetFuncaoLPAD(D, GetFuncaoMONTH(D, X), dois, zero), m)
                         + QStringLiteral(" AS VARCHAR(2)) as MES_COL") + numero + QStringLiteral(", CAST(")
                         + AplicaMax(GetFuncaoYEAR(D, X), m) + QStringLiteral(" AS VARCHAR(4)) as ANO_COL") + numero;
    }
    // Names are case-adjusted for the session, and cSQLDiaMesAno gets lines such as
    // "DIA_COL3;Emissão (dia)" for column 3.
    for (const char *parte : {"DIA_COL", "MES_COL", "ANO_COL"})
        P.NomesPartesData << AjustaCaixaNome(*Amb.Contexto, QString::fromLatin1(parte) + numero);
    P.cSQLDiaMesAno += QStringLiteral("DIA_COL") + numero + QLatin1Char(';') + L.CAPTION + QStringLiteral(" (dia)") + CRLF
                       + QStringLiteral("MES_COL") + numero + QLatin1Char(';') + L.CAPTION + QStringLiteral(" (mes)") + CRLF
                       + QStringLiteral("ANO_COL") + numero + QLatin1Char(';') + L.CAPTION + QStringLiteral(" (ano)") + CRLF;
}

} // namespace

// Returns the next free column number, so calls can number columns one after another from
// Primeiro; counter rows take no number.
int BuscaFields(TPartesSelecao &P, const TAmbienteSelecao &Amb, QList<TLinhaColuna> &Linhas, int Primeiro,
                int UltimaOrdem, int Passo)
{
    // Oracle's percent-of-break columns follow the summed columns when breaks were chosen.
    const bool comQuebra = Amb.codigo() == TCodigoDialeto::Oracle && !P.QuebrasEscolhidas.isEmpty();
    int n = Primeiro;
    for (TLinhaColuna &L : Linhas) {
        if (L.Contador())
            continue;
        const TAliasGrupo ag = aliasEGrupo(L, Amb.codigo() == TCodigoDialeto::Oracle);
        const QString C = conversaoTexto(Amb, L);
        // The partition is added before the out-of-group check, on both select passes, using the
        // number the row would take.
        if (comQuebra && (Passo == 3 || Passo == 4))
            IncluiParticaoQuebra(P, Amb, TextoQuebra(L), n);
        // Grouping passes only build GROUP BY and never advance n, so they return Primeiro
        // unchanged.
        if (Passo == 1 || Passo == 2) {
            incluiAgrupamento(P, Amb, L, ag);
            continue;
        }
        // A row left out takes no number; the next row gets the same n.
        if (ignoraForaDoGrupo(P, Amb, L, ag))
            continue;
        if (Passo == 3)
            incluiOrdem(P, Amb, L, ag, n, UltimaOrdem);
        // The aggregate is chosen before the select item because a refused total changes L.TOTAL,
        // which the break checks below then see as "N".
        const TAgregado agregado = agregadoDaColuna(P, Amb, L);
        const QString X = expressaoSelect(P, Amb, L, ag);
        incluiItemSelect(P, Amb, L, X, C, agregado, n);
        if (comQuebra && L.TOTAL == QLatin1String("S"))
            P.ColunasQuebra << n;
        incluiPartesData(P, Amb, L, X, n);
        // The row's properties are recorded under its number even when incluiItemSelect wrote no
        // select item for it.
        P.Colunas << PropriedadeColuna(L, Amb.PrefixoColuna() + QString::number(n));
        if (comQuebra && L.TOTAL == QLatin1String("S"))
            colunaPercentual(P, Amb, L, n);
        ++n;
    }
    return n;
}
