/*
 * Builds the search form's lookup and result-filter pieces from dictionary rows. For a lookup,
 * ColunasFiltroBusca picks the columns for filter rows. MonteConsultaBusca writes the SELECT and
 * marks which result names are keys and which describe a record. ConfirmeBusca reads those
 * ";name;" markers back to turn the chosen records into a condition and a description. Separately,
 * ColunaFiltroResultado gives the dictionary column behind one result field, and
 * MonteFiltroResultado joins the conditions of the result-filter rows.
 */
#include "query/qvubusca.h"


namespace {
const QString CRLF = QStringLiteral("\r\n");

// A describing column of the lookup: its rows are listed in its descriptions.
bool Descreve(const TColunaDicionario &c)
{
    // Only filter kinds "L" and "S" describe; blanks and case in TIPFIL do not count, so " s" is
    // describing.
    const QString t = c.TIPFIL.trimmed().toUpper();
    return t == u"L" || t == u"S";
}

// A plain column: its expression is a name, not a calculation.
bool ColunaSimples(const QString &Expres)
{
    // Any character other than a letter, digit or "_" makes the expression a calculation: "CODCLI"
    // passes, while "UPPER(NOME)" and "A+B" do not.
    for (QChar ch : Expres)
        if (!(ch.isLetterOrNumber() || ch == u'_'))
            return false;
    // An empty expression is not a plain column.
    return !Expres.isEmpty();
}
} // namespace

QList<const TColunaDicionario *> ColunasFiltroBusca(const TDicionario &Dicionario, const QString &Tabela)
{
    const QList<const TColunaDicionario *> colunas = Dicionario.Colunas(Tabela);
    QList<const TColunaDicionario *> linhas;
    QString grupo;
    bool achou = false;
    // Columns of group "--" are skipped. Until a filterable column is found, grupo follows each
    // column's group; after one is found, the first column of another group ends the walk.
    // Example: groups A (nothing filterable), B (x, y), C (z) give x and y, and a later B column
    // placed after C is never reached.
    for (const TColunaDicionario *c : colunas) {
        if (c->CODGRU == u"--")
            continue;
        if (!achou && c->CODGRU != grupo)
            grupo = c->CODGRU;
        if (c->CODGRU != grupo) {
            if (achou)
                break;
            continue;
        }
        // A column is filterable when it has both a filter kind and a caption, blanks not
        // counting.
        if (!c->TIPFIL.trimmed().isEmpty() && !c->NOMUSU.trimmed().isEmpty()) {
            linhas << c;
            achou = true;
        }
    }
    return linhas;
}

TConsultaBusca MonteConsultaBusca(const TDicionario &Dicionario, const QString &Tabela, const QStringList &Chaves,
                                  const TFragmentoSQL &Where, const QString &PrefixoColuna)
{
    TConsultaBusca c;
    QString lista, ordem;
    int n = 0, posicao = 1;
    const QString propria = Tabela + QLatin1Char('.');
    // n and posicao rise together for each selected column, so posicao is always n + 1: the
    // column's 1-based place in the select list, which ORDER BY uses.
    for (const TColunaDicionario *col : Dicionario.Colunas(Tabela)) {
        // A column of the table may be written with the table's own code ("CLI.CODCLI"):
        // it is the plain column CODCLI.
        const QString coluna = col->EXPRES.startsWith(propria, Qt::CaseInsensitive) ? col->EXPRES.mid(propria.size())
                                                                                     : col->EXPRES;
        // The match is made in upper case on the table code plus the stripped column, so a column
        // written "cli.codcli" or "CODCLI" on table CLI both meet "CLI.CODCLI".
        const bool chave = Chaves.contains((propria + coluna).toUpper());
        const QString tipfil = col->TIPFIL.trimmed().toUpper();
        // A non-key column is selected only if it is a plain name equal to its NOMCPO, has a
        // caption, and has a filter kind other than V, Y or D.
        const bool simples = !coluna.isEmpty() && !col->NOMUSU.isEmpty() && !tipfil.isEmpty() && tipfil != u"V"
                             && tipfil != u"Y" && tipfil != u"D" && ColunaSimples(coluna) && col->NOMCPO == coluna;
        if (!chave && !simples)
            continue;
        // With PrefixoColuna "COLUNA", the third selected column is named COLUNA2.
        const QString nome = PrefixoColuna + QString::number(n);
        if (!lista.isEmpty())
            lista += QLatin1Char(',') + CRLF;
        // The select list keeps the full EXPRES, table code included; Expressoes gets the stripped
        // form.
        lista += col->EXPRES + QStringLiteral(" AS ") + nome;
        // Names are kept between semicolons so that a later search for ";COLUNA1;" cannot match
        // inside ";COLUNA10;".
        if (chave)
            c.Chaves += QLatin1Char(';') + nome + QLatin1Char(';');
        if (Descreve(*col)) {
            if (!ordem.isEmpty())
                ordem += QStringLiteral(", ");
            // Example: a key COLUNA0 followed by the describing columns COLUNA1 and COLUNA2 gives
            // ORDER BY 2, 3.
            ordem += QString::number(posicao);
            c.Descricoes += QLatin1Char(';') + nome + QLatin1Char(';');
        }
        c.Campos << nome;
        c.Expressoes << coluna;
        c.Titulos << col->NOMUSU;
        ++n;
        ++posicao;
    }
    const TTabelaDicionario *t = Dicionario.Tabela(Tabela);
    // The dictionary's PATH is the source and the table code its alias; a table the dictionary
    // lacks uses its code for both.
    c.Sql = TFragmentoSQL(QStringLiteral("SELECT DISTINCT ") + lista + CRLF + QStringLiteral("  FROM ")
                          + (t ? t->PATH : Tabela) + QLatin1Char(' ') + Tabela + CRLF + QStringLiteral(" WHERE "));
    // Without Where, the statement still gets a condition, 1 = 1, so an ORDER BY can follow.
    c.Sql += Where.isEmpty() ? TFragmentoSQL(QStringLiteral("1 = 1")) : Where;
    if (!ordem.isEmpty())
        c.Sql += TFragmentoSQL(QStringLiteral(" ORDER BY ") + ordem);
    return c;
}

TEscolhaBusca ConfirmeBusca(const TConsultaBusca &Consulta, const QString &Tabela, const QList<QVariantList> &Registros)
{
    TEscolhaBusca e;
    // Records are joined as "(...)" CRLF " or (...)" CRLF, and within one record the key
    // equalities are joined with " and ".
    TFragmentoSQL cond(QStringLiteral("("));
    bool primeiro = true;
    for (const QVariantList &r : Registros) {
        if (!primeiro)
            cond += TFragmentoSQL(QStringLiteral(" or ("));
        bool inicio = true;
        // Only positions that both the query and the record have are read, so a shorter record
        // yields fewer terms.
        for (int i = 0; i < Consulta.Campos.size() && i < r.size(); ++i) {
            const QString marca = QLatin1Char(';') + Consulta.Campos[i] + QLatin1Char(';');
            if (Consulta.Chaves.contains(marca)) {
                if (!inicio)
                    cond += TFragmentoSQL(QStringLiteral(" and "));
                // Expressoes lacks the table code, so it is added back. Example: key CODCLI of
                // table CLI with value 7 gives "CLI.CODCLI = " followed by 7 through
                // TFragmentoSQL::Valor.
                cond += TFragmentoSQL(Tabela + QLatin1Char('.') + Consulta.Expressoes[i] + QStringLiteral(" = "));
                cond += TFragmentoSQL::Valor(r[i]);
                inicio = false;
            }
            if (Consulta.Descricoes.contains(marca)) {
                if (!e.Descricao.isEmpty())
                    e.Descricao += CRLF;
                // Each describing value of each record adds a line, so two records with one
                // describing column give two lines.
                e.Descricao += Consulta.Titulos[i] + QStringLiteral(" : ") + r[i].toString();
            }
        }
        cond += TFragmentoSQL(QLatin1Char(')') + CRLF);
        primeiro = false;
        ++e.Quantidade;
    }
    // With no records, Condicao stays default-built, the opening "(" is dropped and Quantidade
    // stays 0.
    if (e.Quantidade > 0)
        e.Condicao = cond;
    return e;
}

namespace {
bool ComecaCom(const QString &Nome, const QString &Prefixo)
{
    // Only the first six characters are compared, ignoring case: "coluna12" matches prefix
    // "COLUNA". An empty prefix never matches.
    return !Prefixo.isEmpty() && Nome.left(6).compare(Prefixo.left(6), Qt::CaseInsensitive) == 0;
}
} // namespace

std::optional<TColunaDicionario> ColunaFiltroResultado(const QString &Campo, const QString &TipoDado,
                                                       const TPrefixosColuna &Prefixos,
                                                       const TPropriedadesColuna *Propriedades,
                                                       const TDicionario *Dicionario)
{
    // When a name matches both prefixes, the data-column path is taken, because coluna is tested
    // first below.
    const bool coluna = ComecaCom(Campo, Prefixos.Coluna), calculada = ComecaCom(Campo, Prefixos.Expressao);
    if ((!coluna && !calculada) || !Propriedades)
        return std::nullopt;
    const TPropriedadesColuna &p = *Propriedades;
    TColunaDicionario c;
    const TColunaDicionario *d =
        coluna && Dicionario ? Dicionario->Coluna(p.CODTAB, p.NOMCPO) : nullptr;
    // A dictionary row is used as it stands, except that its filter kind is trimmed and
    // upper-cased.
    if (d) {
        c = *d;
        c.TIPFIL = c.TIPFIL.trimmed().toUpper();
    } else if (coluna && Dicionario && Dicionario->Tabela(p.CODTAB)) {
        return std::nullopt;  // the table's dictionary has no row for the column
    } else {
        c.CODTAB = coluna ? p.CODTAB : QString();
        c.NOMCPO = coluna && !p.NOMCPO.isEmpty() ? p.NOMCPO : Campo;
        c.EXPRES = coluna && !p.EXPRES.isEmpty() ? p.EXPRES : Campo;
        c.TIPCPO = p.TIPCPO.isEmpty() ? TipoDado : p.TIPCPO;
        c.TAMCPO = 255;
        c.NUMDEC = p.NUMDEC;
        const QString tipfil = p.PP_TIPFIL.trimmed().toUpper();
        // Only data columns take the second letter: a kind " xa " becomes "A". A calculated column
        // keeps the whole trimmed kind.
        c.TIPFIL = coluna && tipfil.size() > 1 ? tipfil.mid(1, 1) : tipfil;
        // A data column whose table the dictionary does not hold (a viewer package read
        // without it) and whose properties keep no filter kind: the kind of its values.
        if (coluna && c.TIPFIL.isEmpty())
            c.TIPFIL = TipoDado == u"A" ? QStringLiteral("A") : TipoDado == u"L" ? QStringLiteral("Y") : QStringLiteral("I");
        // A yes/no field (TipoDado "L") gets no data kind.
        if (coluna)
            c.TIPDAD = TipoDado == u"L" ? QString() : TipoDado;
        else
            c.TIPDAD = c.TIPFIL == u"A" || c.TIPCPO.startsWith(u'A') ? QStringLiteral("A") : QString();
    }
    // This is reached for a dictionary row with no filter kind, or for a calculated column whose
    // properties carry none.
    if (c.TIPFIL.isEmpty())
        return std::nullopt;
    return c;
}

TFiltroResultado MonteFiltroResultado(const QList<TLinhaFiltroResultado> &Linhas, bool Diferenciar)
{
    TFiltroResultado f;
    for (const TLinhaFiltroResultado &l : Linhas) {
        // A row whose condition is empty adds neither a condition nor a description line.
        const QString c = CondicaoResultado(l.Filtro, l.Coluna, Diferenciar);
        if (c.isEmpty())
            continue;
        // Calculated conditions are joined bare with " and ". Data conditions are each wrapped in
        // parentheses first, giving "(A) and (B)".
        if (l.Coluna.Calculada) {
            if (!f.Expressao.isEmpty())
                f.Expressao += QStringLiteral(" and ");
            f.Expressao += c;
        } else {
            if (!f.Filtro.isEmpty())
                f.Filtro += QStringLiteral(" and ");
            f.Filtro += QLatin1Char('(') + c + QLatin1Char(')');
        }
        // Escolheu is set by any row that has a condition, even when its description is empty.
        f.Escolheu = true;
        const QString linha = DescricaoFiltro(l.Filtro);
        if (linha.isEmpty())
            continue;
        if (!f.Descricao.isEmpty())
            f.Descricao += CRLF;
        f.Descricao += linha;
    }
    return f;
}
