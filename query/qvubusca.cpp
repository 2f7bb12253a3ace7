#include "query/qvubusca.h"

#include "query/qvucondicoes.h"

namespace {
const QString CRLF = QStringLiteral("\r\n");

// A describing column of the lookup: its rows are listed in its descriptions.
bool Descreve(const TColunaDicionario &c)
{
    const QString t = c.TIPFIL.trimmed().toUpper();
    return t == u"L" || t == u"S";
}

// A plain column: its expression is a name, not a calculation.
bool ColunaSimples(const QString &Expres)
{
    for (QChar ch : Expres)
        if (!(ch.isLetterOrNumber() || ch == u'_'))
            return false;
    return !Expres.isEmpty();
}
} // namespace

QList<const TColunaDicionario *> ColunasFiltroBusca(const TDicionario &Dicionario, const QString &Tabela)
{
    const QList<const TColunaDicionario *> colunas = Dicionario.Colunas(Tabela);
    QList<const TColunaDicionario *> linhas;
    QString grupo;
    bool achou = false;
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
    for (const TColunaDicionario *col : Dicionario.Colunas(Tabela)) {
        const bool chave = Chaves.contains((Tabela + QLatin1Char('.') + col->EXPRES).toUpper());
        const QString tipfil = col->TIPFIL.trimmed().toUpper();
        const bool simples = !col->EXPRES.isEmpty() && !col->NOMUSU.isEmpty() && !tipfil.isEmpty()
                             && tipfil != u"V" && tipfil != u"Y" && tipfil != u"D" && ColunaSimples(col->EXPRES)
                             && col->NOMCPO == col->EXPRES;
        if (!chave && !simples)
            continue;
        const QString nome = PrefixoColuna + QString::number(n);
        if (!lista.isEmpty())
            lista += QLatin1Char(',') + CRLF;
        lista += col->EXPRES + QStringLiteral(" AS ") + nome;
        if (chave)
            c.Chaves += QLatin1Char(';') + nome + QLatin1Char(';');
        if (Descreve(*col)) {
            if (!ordem.isEmpty())
                ordem += QStringLiteral(", ");
            ordem += QString::number(posicao);
            c.Descricoes += QLatin1Char(';') + nome + QLatin1Char(';');
        }
        c.Campos << nome;
        c.Expressoes << col->EXPRES;
        c.Titulos << col->NOMUSU;
        ++n;
        ++posicao;
    }
    const TTabelaDicionario *t = Dicionario.Tabela(Tabela);
    c.Sql = TFragmentoSQL(QStringLiteral("SELECT DISTINCT ") + lista + CRLF + QStringLiteral("  FROM ")
                          + (t ? t->PATH : Tabela) + QLatin1Char(' ') + Tabela + CRLF + QStringLiteral(" WHERE "));
    c.Sql += Where.isEmpty() ? TFragmentoSQL(QStringLiteral("1 = 1")) : Where;
    if (!ordem.isEmpty())
        c.Sql += TFragmentoSQL(QStringLiteral(" ORDER BY ") + ordem);
    return c;
}

TEscolhaBusca ConfirmeBusca(const TConsultaBusca &Consulta, const QString &Tabela, const QList<QVariantList> &Registros)
{
    TEscolhaBusca e;
    TFragmentoSQL cond(QStringLiteral("("));
    bool primeiro = true;
    for (const QVariantList &r : Registros) {
        if (!primeiro)
            cond += TFragmentoSQL(QStringLiteral(" or ("));
        bool inicio = true;
        for (int i = 0; i < Consulta.Campos.size() && i < r.size(); ++i) {
            const QString marca = QLatin1Char(';') + Consulta.Campos[i] + QLatin1Char(';');
            if (Consulta.Chaves.contains(marca)) {
                if (!inicio)
                    cond += TFragmentoSQL(QStringLiteral(" and "));
                cond += TFragmentoSQL(Tabela + QLatin1Char('.') + Consulta.Expressoes[i] + QStringLiteral(" = "));
                cond += TFragmentoSQL::Valor(r[i]);
                inicio = false;
            }
            if (Consulta.Descricoes.contains(marca)) {
                if (!e.Descricao.isEmpty())
                    e.Descricao += CRLF;
                e.Descricao += Consulta.Titulos[i] + QStringLiteral(" : ") + r[i].toString();
            }
        }
        cond += TFragmentoSQL(QLatin1Char(')') + CRLF);
        primeiro = false;
        ++e.Quantidade;
    }
    if (e.Quantidade > 0)
        e.Condicao = cond;
    return e;
}

QStringList OperadoresResultado(bool Texto, bool Logico)
{
    QStringList itens{QStringLiteral("Todos")};
    if (Texto)
        itens << QStringLiteral("Só se Inicia com") << QStringLiteral("Só se Contém") << QStringLiteral("Não Inicia com")
              << QStringLiteral("Não Contém");
    else if (Logico)
        itens << QStringLiteral("Sim") << QStringLiteral("Não");
    else
        itens << QStringLiteral("Somente") << QStringLiteral("Exceto") << QStringLiteral("Somente Intervalo")
              << QStringLiteral("Exceto Intervalo") << QStringLiteral("Menor que") << QStringLiteral("Maior que");
    itens << QStringLiteral("Preenchido") << QStringLiteral("Vazio");
    return itens;
}

namespace {
// A value of the dataset's filter language: texts quoted, numbers with the decimal comma.
QString valorFiltro(const QString &v, bool texto)
{
    if (texto)
        return QLatin1Char('\'') + QString(v).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    bool ok = false;
    QString n = v.trimmed();
    n.replace(QLatin1Char('.'), QString()).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (ok)
        return v.trimmed();
    // Dates and other texts: the filter reads a quoted text by the field's kind.
    return QLatin1Char('\'') + QString(v.trimmed()).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// A value of the evaluator: texts between single quotes (no quote inside), numbers with ".".
QString valorExpressao(const QString &v, bool texto)
{
    if (texto)
        return QLatin1Char('\'') + QString(v).remove(QLatin1Char('\'')) + QLatin1Char('\'');
    QString n = v.trimmed();
    if (n.contains(QLatin1Char(',')))
        n.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
    return n;
}
} // namespace

TFiltroResultado MonteFiltroResultado(const QList<TLinhaFiltroResultado> &Linhas)
{
    TFiltroResultado f;
    for (const TLinhaFiltroResultado &l : Linhas) {
        const QString &op = l.Operador;
        if (op.isEmpty() || op == u"Todos")
            continue;
        const bool semValor = op == u"Preenchido" || op == u"Vazio" || op == u"Sim" || op == u"Não";
        if (l.Lista && !semValor) {
            const QString c = CondicaoEscolhaResultado(l.Filtro, l.Campo);
            if (c.isEmpty())
                continue;
            if (!f.Filtro.isEmpty())
                f.Filtro += QStringLiteral(" and ");
            f.Filtro += QLatin1Char('(') + c + QLatin1Char(')');
            f.Escolheu = true;
            if (!f.Descricao.isEmpty())
                f.Descricao += CRLF;
            f.Descricao += DescricaoFiltro(l.Filtro);
            continue;
        }
        if (!semValor && l.De.trimmed().isEmpty())
            continue;
        const bool intervalo = op.endsWith(QStringLiteral("Intervalo"));
        if (intervalo && l.Ate.trimmed().isEmpty())
            continue;
        QString c;
        if (l.Calculada) {
            const QString x = QLatin1Char(' ') + l.Campo + QLatin1Char(' ');
            const QString a = valorExpressao(l.De, l.Texto), b = valorExpressao(l.Ate, l.Texto);
            const QString ux = QStringLiteral("UPPER(") + x + QLatin1Char(')');
            const QString ua = valorExpressao(l.De.toUpper(), true).chopped(1);
            if (op == u"Só se Inicia com") c = QLatin1Char('(') + ux + QStringLiteral(" ~ ") + ua + QStringLiteral("%')");
            else if (op == u"Só se Contém") c = QLatin1Char('(') + ux + QStringLiteral(" ~ '%") + ua.mid(1) + QStringLiteral("%')");
            else if (op == u"Não Inicia com") c = QLatin1Char('(') + ux + QStringLiteral(" !~ ") + ua + QStringLiteral("%')");
            else if (op == u"Não Contém") c = QLatin1Char('(') + ux + QStringLiteral(" !~ '%") + ua.mid(1) + QStringLiteral("%')");
            else if (op == u"Somente") c = QLatin1Char('(') + x + QStringLiteral(" = ") + a + QLatin1Char(')');
            else if (op == u"Exceto") c = QLatin1Char('(') + x + QStringLiteral(" <> ") + a + QLatin1Char(')');
            else if (op == u"Somente Intervalo")
                c = QStringLiteral("((") + x + QStringLiteral(" >= ") + a + QStringLiteral(") and (") + x
                    + QStringLiteral(" <= ") + b + QStringLiteral("))");
            else if (op == u"Exceto Intervalo")
                c = QStringLiteral("((") + x + QStringLiteral(" < ") + a + QStringLiteral(") or (") + x
                    + QStringLiteral(" > ") + b + QStringLiteral("))");
            else if (op == u"Menor que") c = QLatin1Char('(') + x + QStringLiteral(" < ") + a + QLatin1Char(')');
            else if (op == u"Maior que") c = QLatin1Char('(') + x + QStringLiteral(" > ") + a + QLatin1Char(')');
            else if (op == u"Sim") c = QLatin1Char('(') + x + QStringLiteral(" = TRUE)");
            else if (op == u"Não") c = QLatin1Char('(') + x + QStringLiteral(" = FALSE)");
            else
                continue;  // a calculated value is never empty
            if (!f.Expressao.isEmpty())
                f.Expressao += QStringLiteral(" and ");
            f.Expressao += c;
        } else {
            const QString &x = l.Campo;
            const QString a = valorFiltro(l.De, l.Texto), b = valorFiltro(l.Ate, l.Texto);
            const QString ux = QStringLiteral("upper(") + x + QLatin1Char(')');
            const QString ua = valorFiltro(l.De.toUpper(), true).chopped(1);
            if (op == u"Só se Inicia com") c = ux + QStringLiteral(" like ") + ua + QStringLiteral("%'");
            else if (op == u"Só se Contém") c = ux + QStringLiteral(" like '%") + ua.mid(1) + QStringLiteral("%'");
            else if (op == u"Não Inicia com")
                c = QLatin1Char('(') + x + QStringLiteral(" is null or not(") + ux + QStringLiteral(" like ") + ua
                    + QStringLiteral("%'))");
            else if (op == u"Não Contém")
                c = QLatin1Char('(') + x + QStringLiteral(" is null or not(") + ux + QStringLiteral(" like '%")
                    + ua.mid(1) + QStringLiteral("%'))");
            else if (op == u"Somente") c = x + QStringLiteral(" = ") + a;
            else if (op == u"Exceto") c = x + QStringLiteral(" <> ") + a;
            else if (op == u"Somente Intervalo")
                c = QLatin1Char('(') + x + QStringLiteral(" >= ") + a + QStringLiteral(") AND (") + x
                    + QStringLiteral(" <= ") + b + QLatin1Char(')');
            else if (op == u"Exceto Intervalo")
                c = QStringLiteral("not((") + x + QStringLiteral(" >= ") + a + QStringLiteral(") AND (") + x
                    + QStringLiteral(" <= ") + b + QStringLiteral("))");
            else if (op == u"Menor que") c = x + QStringLiteral(" < ") + a;
            else if (op == u"Maior que") c = x + QStringLiteral(" > ") + a;
            else if (op == u"Sim") c = x + QStringLiteral(" = 'T'");
            else if (op == u"Não") c = x + QStringLiteral(" = 'F'");
            else if (op == u"Preenchido") c = QLatin1Char('(') + x + QStringLiteral(" is not Null)");
            else if (op == u"Vazio") c = QLatin1Char('(') + x + QStringLiteral(" is Null)");
            else
                continue;
            if (!f.Filtro.isEmpty())
                f.Filtro += QStringLiteral(" and ");
            f.Filtro += QLatin1Char('(') + c + QLatin1Char(')');
        }
        f.Escolheu = true;
        QString linha = QLatin1Char(' ') + l.Titulo + QStringLiteral(": ") + op;
        if (!semValor)
            linha += QLatin1Char(' ') + l.De + (intervalo ? QStringLiteral(" até ") + l.Ate : QString());
        if (!f.Descricao.isEmpty())
            f.Descricao += CRLF;
        f.Descricao += linha;
    }
    return f;
}
