/*
 * Builds the final SQL of a query from the wizard's model, the order page and the session's
 * dialect, and writes nothing outside. MontaConsultaFinal runs TMontagem::monta, whose steps fill
 * the shared parts P in a fixed order: the FROM side, the columns, the ABC analyser, the filters,
 * the start table, the SELECT, the counters, the function filters, the WHERE, GROUP BY and ORDER
 * BY, and the break percentages. Substitution and the user's questions come last.
 * AplicaConsultaMontada then writes the result's edits into the work table and the registry.
 */
#include "query/qvumontaconsulta.h"

#include "core/qvufnger_geral.h"
#include "core/qvufnger_idunico.h"
#include "core/qvufnger_log.h"
#include "core/qvupropcol.h"
#include "platform/dataset/localtable.h"
#include "platform/erro.h"
#include "query/qvuassistente.h"
#include "query/qvucampos.h"
#include "query/qvucondicoes.h"
#include "query/qvuordem.h"
#include "query/qvuselecao.h"

#include <memory>

using ombrix::dataset::LocalTable;

namespace {
const QString CRLF = QStringLiteral("\r\n");
// The counter code that stands for a plain COUNT(*) over all rows, rather than a count of the
// distinct keys of a table.
const QString kContadorGeral = QStringLiteral("_CON");
// Bytes bound as a value in the participation statement to mark where the ABC total goes. conclua
// finds this value's index and DefineTotalABC replaces it.
const QString kMarcaTotalABC = QStringLiteral("QV_TOT_ABC");

void log(const QString &Texto) { GravaLog(QStringLiteral("FimGroups - ") + Texto); }

// A value counts as empty when it is invalid, null or a text of blanks only, so both QString("  ")
// and a null QDate are empty.
bool vazio(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return true;
    return v.toString().trimmed().isEmpty();
}

// A function condition waiting for its place: the expression and the condition on it.
struct TFiltroFuncao {
    QString Expressao;
    TFragmentoSQL Condicao;
};

// The Oracle start table moved to the end of the FROM list.
QString movaInicio(const QString &From, const QString &Tabela)
{
    QString texto = From;
    // Each comma gets a line break before it, so every table of the list sits on a line of its
    // own. The last line is the place the start table is swapped to.
    texto.replace(QLatin1Char(','), CRLF + QLatin1Char(','));
    QStringList linhas = texto.split(CRLF);
    const int ultima = int(linhas.size()) - 1;
    // Lines are matched by substring, so a line whose text merely contains the code also matches.
    for (int i = 0; i < ultima; ++i)
        if (linhas[i].contains(Tabela))
            linhas.swapItemsAt(i, ultima);
    return linhas.join(CRLF).replace(CRLF + QLatin1Char(','), QStringLiteral(","));
}

// The key columns of a table (ObtemIdUnico), qualified with the table.
QStringList chaveDaTabela(const TDicionario &Dicionario, const QString &Tabela)
{
    // The lookup gives ObtemIdUnico each table's ID_UNI from the dictionary, and nothing for a
    // table the dictionary lacks.
    const TBuscaIdUnico busca = [&Dicionario](const QString &c) -> std::optional<QString> {
        if (const TTabelaDicionario *t = Dicionario.Tabela(c))
            return t->ID_UNI;
        return std::nullopt;
    };
    QStringList colunas;
    // ObtemIdUnico answers a comma-separated list. Blank entries are dropped and each column is
    // qualified with Tabela.
    for (const QString &c : ObtemIdUnico(busca, Tabela).split(QLatin1Char(',')))
        if (!c.trimmed().isEmpty())
            colunas << ExpressaoQualificada(Tabela, c.trimmed());
    return colunas;
}

// The keys of every source table of the query, each column once; none when a source has
// no key (its rows could still tie).
QStringList chavesDasFontes(const TDicionario &Dicionario, const TModeloConsulta &Modelo)
{
    QStringList r;
    for (const TFonteConsulta &f : Modelo.Fontes()) {
        QStringList chave;
        try {
            chave = chaveDaTabela(Dicionario, f.Codigo);
        } catch (const EIdUnicoInvalido &) {
            return {};
        }
        if (chave.isEmpty())
            return {};
        // Columns are compared exactly, so a column shared by two sources is named once.
        for (const QString &c : chave)
            if (!r.contains(c))
                r << c;
    }
    return r;
}

// The key columns of a table, as the dialect counts distinct keys.
QString contagemDistinta(const TDicionario &Dicionario, const TDialetoSQL &D, const QString &Tabela)
{
    const QStringList colunas = chaveDaTabela(Dicionario, Tabela);
    QString r = GetFuncaoCOUNT_DISTINCT(D, colunas);
    // PostgreSQL's count is cast to integer so that the counter column arrives as an integer.
    if (D.Codigo == TCodigoDialeto::PostgreSQL)
        r += QStringLiteral("::integer");
    return r;
}

TPropriedadesColuna propriedadeContador(const QString &Chave, const QString &Tabela, const QString &Nome)
{
    TPropriedadesColuna p;
    // The caption is "Contador" for the general counter, and otherwise "Contador~" followed by the
    // counter's name, where "~" shows as a blank.
    p.PP_NOMUSU = Tabela == kContadorGeral ? QStringLiteral("Contador") : QStringLiteral("Contador~") + Nome;
    p.NOMCPO = QStringLiteral("BI_CONTADOR");
    p.CODTAB = Tabela;
    p.EXPRES = QStringLiteral("COUNT(*)");
    p.PP_TOTAL = QStringLiteral("S");
    p.TIPCPO = QStringLiteral("F");
    p.NUMDEC = 0;
    // FIELDNAME is the result alias the counter was selected as.
    p.FIELDNAME = Chave;
    return p;
}

// A registry holding the columns, as the open query's registry holds them once applied.
void preenchaRegistro(TRegistroPropColuna &Registro, const QList<TPropriedadesColuna> &Colunas)
{
    // The registry is cleared first so that it holds exactly these columns, each under its
    // FIELDNAME.
    Registro.Clear();
    std::vector<TRegistroPropColuna::Entrada> entradas;
    for (const TPropriedadesColuna &c : Colunas)
        entradas.push_back({c.FIELDNAME, std::make_unique<TPropriedadesColuna>(c)});
    Registro.AddObjects(std::move(entradas));
}

// The rows that the next run leaves out of OX_COL: the Oracle percent rows of the last run.
bool percentualAnterior(const TLinhaColuna &L)
{
    // graveLinhaPercentual writes its rows with CODTAB "_PER", and quebraOracle names their
    // columns COLUNAPER plus a number.
    return L.CODTAB == QLatin1String("_PER") && L.NOMCPO.contains(QStringLiteral("PER"));
}

TLinhaColuna *linhaDe(QList<TLinhaColuna> &Linhas, const TLinhaColuna &L)
{
    // Rows are matched on CODTAB and CAMPO, and the first match wins.
    for (TLinhaColuna &l : Linhas)
        if (l.CODTAB == L.CODTAB && l.CAMPO == L.CAMPO)
            return &l;
    return nullptr;
}

// Points a located row of the work table for edits (CODTAB, CAMPO); false when it is absent.
bool localize(LocalTable &T, const TLinhaColuna &L)
{
    return T.locate(QStringList{QStringLiteral("CODTAB"), QStringLiteral("CAMPO")}, QVariantList{L.CODTAB, L.CAMPO});
}

void graveLinhaPercentual(LocalTable &t, const TLinhaPercentual &Linha)
{
    const TLinhaColuna &L = Linha.Origem;
    const TPropriedadesColuna &p = Linha.Propriedades;
    const QString &nome = p.FIELDNAME;
    t.append();
    // v writes a value only when the table has that column, so the row fills just the fields
    // present.
    auto v = [&t](const char *c, const QVariant &x) {
        if (t.fieldIndex(QString::fromLatin1(c)) >= 0)
            t.setFieldValue(QString::fromLatin1(c), x);
    };
    v("NOMTAB", QStringLiteral("Calculado"));
    // ID_UNI holds the percent row's number as text. The row's ID and the caption after "(%)" come
    // from the source row.
    v("ID_UNI", QString::number(Linha.Numero));
    v("CAPTION", QStringLiteral("(%)") + L.NOMUSU);
    v("CODTAB", QStringLiteral("_PER"));
    for (const char *c : {"CAMPO", "EXPRES", "NOMCPO"})
        v(c, nome);
    for (const char *c : {"TOTAL", "LAY_TOTAL"})
        v(c, QStringLiteral("S"));
    for (const char *c : {"TIPFIL", "TIPDAD", "CODLIS", "DESLIS", "ARQLIS", "EXPRESSAO"})
        v(c, QString());
    v("TIPCPO", QStringLiteral("F"));
    v("TAMCPO", 5);
    v("NUMDEC", 2);
    v("NUMDOM", 0);
    v("MASCARA", QStringLiteral("##0.00%"));
    v("NOMUSU", QStringLiteral("Contador"));
    v("ORDERBY", QStringLiteral("ASC"));
    for (const char *c : {"ORDEM", "SINTEZE", "ABC"})
        v(c, -900000);
    for (const char *c : {"IS_ORDEM", "IS_SINTEZE", "IS_ABC", "VIRTUAL"})
        v(c, QStringLiteral("F"));
    v("ID", L.ID);
    v("PP_LARGURA", 0);
    v("PP_NOMUSU", QStringLiteral("(%)") + L.NOMUSU);
    v("PP_ITALICO", p.PP_ITALICO);
    v("PP_NEGRITO", p.PP_NEGRITO);
    v("PP_ALINHA", QStringLiteral("D"));
    v("PP_CORFON", QVariant());
    v("PP_TOTAL", QStringLiteral("N"));
    v("PP_TIPFIL", QStringLiteral("F"));
    v("PP_VISIVEL", QStringLiteral("S"));
    t.post();
}

// The build, step by step, over a copy of the work rows: nothing outside is written.
class TMontagem
{
public:
    TMontagem(const TAssistenteConsulta &Assistente, const TOrdemConsulta &Ordem, const TContextoSessao &Contexto,
              bool ABC);
    std::optional<TConsultaMontada> monta();

private:
    bool parametrosInformados() const;
    void inicie();
    void colunas();
    void analisadorABC();
    void filtros();
    void filtrosLogicos();
    void inicioOracle();
    void sqlABC();
    void contadores();
    void sqlPrincipal();
    void filtrosFuncao();
    void completeSql();
    void quebraOracle();
    void conclua();
    bool confirmado();

    // The work rows as the table would hold them now: the refusals found so far applied.
    QList<TLinhaColuna> linhasAtuais() const;
    void juncao(const QString &Texto);
    TFragmentoSQL onde() const;

    const TAssistenteConsulta &Assistente;
    const TOrdemConsulta &Ordem;
    const TContextoSessao &Contexto;
    const TModeloConsulta &Modelo;
    const TDialetoSQL &D;
    const TCodigoDialeto cod;
    const bool oracle;
    const bool ABC;

    TConsultaMontada r;
    TResultadoFrom From;
    TPartesSelecao P;
    TAmbienteSelecao Amb;
    // Result aliases are this prefix followed by a column number.
    QString prefixo;
    // Every row of OX_COL (by ID) without the percent rows of a former run, with the
    // synthesis that an ABC statement sets.
    QList<TLinhaColuna> todas;

    // contadorInicio is the number of the first counter column, set by colunas or by
    // analisadorABC. A is the number of the ABC analyser's column.
    int contadorInicio = 0, A = 0;
    QString cSQLFieldABC, textoProporcional, expressaoContador;
    bool analisadorContador = false;

    // Parameter names with their values, which conclua replaces in the statements.
    QList<TSubstituicao> substituicoes;
    // Filters on function expressions are held back until filtrosFuncao knows the result columns.
    QList<TFiltroFuncao> filtrosDeFuncao;
    // tabelaUnica is the first source with a unique search, and tabelaData the table of the first
    // date filter that has an operator. Both are candidates for the Oracle start table.
    QString tabelaUnica, tabelaData;
    bool filtroLogico = false;

    QString fromParte;
    TFragmentoSQL sql;
    // Conditions on result aliases, applied outside a sub-select around the statement.
    TFragmentoSQL filtroExterno;
};

TMontagem::TMontagem(const TAssistenteConsulta &Assistente_, const TOrdemConsulta &Ordem_,
                     const TContextoSessao &Contexto_, bool ABC_)
    : Assistente(Assistente_), Ordem(Ordem_), Contexto(Contexto_), Modelo(Assistente_.Modelo), D(Contexto_.dialeto()),
      cod(Contexto_.codigo()), oracle(cod == TCodigoDialeto::Oracle), ABC(ABC_)
{
    r.ABC = ABC;
}

QList<TLinhaColuna> TMontagem::linhasAtuais() const
{
    // A copy of todas carrying each refusal's TOTAL and MSGTOT, so later steps see the refusals of
    // this build while the table stays untouched.
    QList<TLinhaColuna> linhas = todas;
    for (const TLinhaColuna &recusa : P.Recusas)
        if (TLinhaColuna *l = linhaDe(linhas, recusa)) {
            l->TOTAL = recusa.TOTAL;
            l->MSGTOT = recusa.MSGTOT;
        }
    return linhas;
}

void TMontagem::juncao(const QString &Texto)
{
    // The connector is added only when the WHERE already has joins or filters, so the first
    // condition of an empty WHERE goes in without "and".
    if (!P.cJuncoes.isEmpty() || !P.cFiltros.isEmpty())
        P.cFiltros += TFragmentoSQL(Texto);
}

TFragmentoSQL TMontagem::onde() const
{
    TFragmentoSQL w;
    // A WHERE is written only when there are joins or filters. The joins come first and the
    // filters follow with their own connectors.
    if (!P.cJuncoes.isEmpty() || !P.cFiltros.isEmpty())
        w = TFragmentoSQL(CRLF + QStringLiteral("where ") + P.cJuncoes) + P.cFiltros;
    return w;
}

// Parameter fields.
bool TMontagem::parametrosInformados() const
{
    log(QStringLiteral("para tratar campo do tipo parametro (Nao deveria estar sendo usado)"));
    for (const TFonteConsulta &f : Modelo.Fontes())
        for (const TLinhaFiltro &l : f.Filtros)
            if (l.TipoCampo == QLatin1String("P") && (vazio(l.ValorDe) || vazio(l.ValorAte) || l.Operador <= 0)) {
                Contexto.Mensagem(TTipoMensagem::Erro, QStringLiteral("Informe os filtros para \"") + l.Label
                                                           + QStringLiteral("\" de \"") + l.CapParametro + QLatin1Char('"'));
                return false;
            }
    return true;
}

// The FROM side, the break columns and the work rows.
void TMontagem::inicie()
{
    log(QStringLiteral("Inicializacao de variaveis"));
    From = Assistente.From;
    // When the wizard holds no FROM yet, one is built from the model and returned in
    // FromDoAssistente, for AplicaConsultaMontada to store.
    if (From.cFrom.isEmpty()) {
        From = MontaFrom(Assistente.Dicionario, Modelo, cod);
        r.FromDoAssistente = From;
    }
    P.cFrom = From.cFrom;
    P.cJuncoes = From.cJuncoes;
    if (oracle)
        P.QuebrasEscolhidas = Ordem.QuebrasEscolhidas();

    Amb.Dicionario = &Assistente.Dicionario;
    Amb.Contexto = &Contexto;
    Amb.Fontes = Modelo.CodigosFontes();
    Amb.DominioOuterJoin = Modelo.DOMINIOOUTERJOIN;
    Amb.TabelasOpcionais = From.cOpcionais;
    Amb.PropriedadesQuebra = Assistente.PropriedadesQuebra;
    prefixo = Amb.PrefixoColuna();
    // On Oracle the percent rows of a former run are left out, because AplicaConsultaMontada
    // writes them again after this run.
    if (Ordem.Tabelas.Todos)
        for (const TLinhaColuna &l : TodasLinhasColunas(*Ordem.Tabelas.Todos))
            if (!(oracle && percentualAnterior(l)))
                todas << l;
}

// Column parts.
void TMontagem::colunas()
{
    log(QStringLiteral("Executando BuscaFields"));
    QList<TLinhaColuna> ordemDestino = LinhasColunas(todas, QStringLiteral("ORDEM"), true);
    QList<TLinhaColuna> ordemOrigem = LinhasColunas(todas, QStringLiteral("ORDEM"), false);
    // ultimaOrder is the ORDEM of the last ordered row, or 0 when no row is ordered.
    const int ultimaOrdem = ordemDestino.isEmpty() ? 0 : ordemDestino.last().ORDEM;
    if (!ABC) {
        Amb.Grupo = LinhasColunas(todas, QStringLiteral("SINTEZE"), true);
        BuscaFields(P, Amb, ordemDestino, 0, ultimaOrdem, 1);
        BuscaFields(P, Amb, ordemOrigem, 0, ultimaOrdem, 2);
        // The third call answers the column number the fourth call continues from, and the fourth
        // answers the number the counters start at.
        const int n = BuscaFields(P, Amb, ordemDestino, 0, ultimaOrdem, 3);
        contadorInicio = BuscaFields(P, Amb, ordemOrigem, n, ultimaOrdem, 4);
    } else {
        log(QStringLiteral("O ABC exige que os campos sejam group by"));
        // For ABC every row that is neither a counter nor virtual gets its ABC position as its
        // synthesis, 0 when it has none. A negative SINTEZE is kept. SINTEZE 2 with ABC 0 becomes
        // 0 and is recorded for AplicaConsultaMontada.
        for (TLinhaColuna &l : todas) {
            if (l.Contador() || l.VIRTUAL == QLatin1String("T"))
                continue;
            const int nova = l.ABC > 0 ? l.ABC : 0;
            if (l.SINTEZE != nova && l.SINTEZE >= 0) {
                l.SINTEZE = nova;
                r.Edicoes.Sinteses << l;
            }
        }
        QList<TLinhaColuna> abc = LinhasColunas(todas, QStringLiteral("ABC"), true);
        Amb.Grupo = abc;
        BuscaFields(P, Amb, abc, 0, ultimaOrdem, 1);
        A = BuscaFields(P, Amb, abc, 0, ultimaOrdem, 4);
    }
    log(QStringLiteral("BuscaFields Executado"));
    // The proportion and date-part columns follow the ordinary columns in the SELECT.
    P.cSelect += P.cProporcoes + P.cPartesData;
}

// ABC analyser.
void TMontagem::analisadorABC()
{
    // The entry's value is split at its first dot, so "VEND.VALOR" gives the table VEND and the
    // field VALOR. The field part is cut to 100 characters.
    const QString entrada = Ordem.ItensAnalisarABC.value(Ordem.IndiceAnalisarABC);
    const QString textoAnalisador = TOrdemConsulta::TextoEntrada(entrada);
    const QString valor = TOrdemConsulta::ValorEntrada(entrada);
    const QString tabela = valor.section(QLatin1Char('.'), 0, 0);
    const QString campo = valor.section(QLatin1Char('.'), 1).left(100);
    log(QStringLiteral("Carregando cSQLFieldABC"));
    TLinhaColuna linha;
    // The last matching row wins. With no match linha stays empty, and so does cSQLFieldABC.
    for (const TLinhaColuna &l : linhasAtuais())
        if (l.CODTAB == tabela && l.CAMPO == campo)
            linha = l;
    // A plain column name is qualified: it may exist in more than one source.
    cSQLFieldABC = linha.EXPRES.isEmpty() ? QString() : ExpressaoQualificada(linha.CODTAB, linha.EXPRES);
    if (cSQLFieldABC.isEmpty())
        GravaLog(QStringLiteral("Erro interno - Variável cSQLFieldABC não deveria estar vazia!"));
    log(QStringLiteral("Carregando cSQLField"));
    const QString alias = QStringLiteral(" as COLUNA") + QString::number(A);
    // An analyser whose text contains "<Contador>" counts distinct keys instead of summing a
    // field.
    analisadorContador = textoAnalisador.contains(QStringLiteral("<Contador>"));
    if (!analisadorContador) {
        // When the table needs a proportion, the sum is taken over the field times the proportion
        // expression, and the proportion check may refuse the field's total.
        const TProporcao pr = VerifiqueProporcao(Amb, linha.CODTAB);
        if (!pr.Recusa.isEmpty())
            RecuseTotal(P, linha, pr.Recusa);
        if (!pr.Expressao.isEmpty()) {
            const QString E = ExpressaoQualificada(linha.CODTAB, linha.EXPRESSAO);
            textoProporcional = E + QStringLiteral(" * ") + pr.Expressao;
            P.cProporcoes += QStringLiteral(", ") + textoProporcional;
        }
        P.cSelect += QStringLiteral(", SUM(") + (textoProporcional.isEmpty() ? cSQLFieldABC : textoProporcional)
                     + QLatin1Char(')') + alias + CRLF;
    } else {
        QString nome = textoAnalisador.section(QLatin1Char('.'), 0, 0);
        // The first and last characters of the part before the dot are dropped, so "\"Vendas\""
        // becomes Vendas. The result is then matched with the counters' texts.
        nome = nome.mid(1, nome.size() - 2);
        QString contada;
        for (const QString &e : Ordem.ItensContadores)
            if (TOrdemConsulta::TextoEntrada(e) == nome)
                contada = TOrdemConsulta::ValorEntrada(e);
        // The counted table is the one of the matching counter, or the analyser's own table when
        // no counter matches.
        expressaoContador = contagemDistinta(Assistente.Dicionario, D, contada.isEmpty() ? tabela : contada);
        P.cSelect += QStringLiteral(", ") + expressaoContador + alias + CRLF;
    }
    log(QStringLiteral("Localiza a descricao para o campo analisador"));
    for (const TLinhaColuna &l : LinhasColunas(linhasAtuais(), QStringLiteral("SINTEZE"), false)) {
        // The analyser text is matched as "NOMTAB".CAPTION, and the first matching row lends its
        // properties to column A.
        if (QLatin1Char('"') + l.NOMTAB + QStringLiteral("\".") + l.CAPTION != textoAnalisador)
            continue;
        log(QStringLiteral("Inclui a descricao do campo analisador"));
        P.Colunas << PropriedadeColuna(l, prefixo + QString::number(A));
        log(QStringLiteral("Trata Sql para totalizacao"));
        break;
    }
    // The counters are numbered from the column after the analyser.
    contadorInicio = A + 1;
}

// Filters.
void TMontagem::filtros()
{
    log(QStringLiteral("Busca os filtros"));
    const TOpcoesCondicao opcoes{true, Contexto.DiferenciarMaiusculas};
    for (const TFonteConsulta &f : Modelo.Fontes()) {
        const TBuscaUnica &u = f.BuscaUnica;
        // A checked unique search with text replaces the filter rows of its source. Its condition
        // goes in as (…) or Not(…), using the bound Condicao when present, and the rows themselves
        // are skipped.
        if (u.Checked && !u.Fragmento.trimmed().isEmpty()) {
            juncao(CRLF + QStringLiteral("and "));
            const bool exceto = u.Modo == TBuscaUnica::TModo::Exceto;
            P.cFiltros += TFragmentoSQL((exceto ? QStringLiteral("Not") : QString()) + QLatin1Char('('));
            P.cFiltros += u.Condicao.isEmpty() ? TFragmentoSQL(u.Fragmento) : u.Condicao;
            P.cFiltros += TFragmentoSQL(QStringLiteral(")"));
            r.DescricaoFiltros << (exceto ? QStringLiteral("EXCETO: ÚNICO") : QStringLiteral("SOMENTE: ÚNICO"))
                               << u.Descricao << QString(80, QLatin1Char('-'));
            ++r.QtdeFiltros;
            if (tabelaUnica.isEmpty())
                tabelaUnica = f.Codigo;
            continue;
        }
        for (const TLinhaFiltro &l : f.Filtros) {
            // The table of the first date or date-time row with an operator is kept as a candidate
            // Oracle start table.
            if (tabelaData.isEmpty() && l.Operador > 0
                && (l.TipoCampo == QLatin1String("D") || l.TipoCampo == QLatin1String("@")))
                tabelaData = l.Arquivo;
            // A parameter row filters nothing and is not counted. A Campo of "X, Y" binds X to the
            // row's value, and ":Y" to ValorAte when that is set.
            if (l.Parametro) {
                const QString nome = l.Campo.section(QLatin1Char(','), 0, 0).trimmed();
                const TFragmentoSQL de = ValorParametro(l);
                if (!de.isEmpty())
                    substituicoes.append({nome, de});
                if (!vazio(l.ValorAte) && l.Campo.contains(QLatin1Char(',')))
                    substituicoes.append({QLatin1Char(':') + l.Campo.section(QLatin1Char(','), 1).trimmed(),
                                          TFragmentoSQL::Valor(l.ValorAte)});
                if (l.Operador > 0) {
                    const QString d = MontaCondicaoFiltro(l, Contexto, opcoes).Descricao;
                    if (!d.isEmpty())
                        r.DescricaoFiltros << d;
                }
                continue;
            }
            const TCondicaoFiltro c = MontaCondicaoFiltro(l, Contexto, opcoes);
            if (c.Condicao.isEmpty())
                continue;
            if (!c.Descricao.isEmpty())
                r.DescricaoFiltros << c.Descricao;
            // Every row that gave a condition counts, also one a saved analysis run shows
            // locked: the question of running without a filter is for queries without any.
            ++r.QtdeFiltros;
            // A function expression holding ":" waits for filtrosFuncao, which places it in the
            // WHERE or outside.
            if (TipoExpressao(l.Campo) == 1 && l.Campo.contains(QLatin1Char(':'))) {
                filtrosDeFuncao.append({l.Campo, c.Condicao});
                continue;
            }
            juncao(CRLF + QStringLiteral("and "));
            P.cFiltros += c.Condicao;
        }
    }
    // Double quotes become single quotes first, and then "^" becomes a double quote. In the other
    // order the quotes made from "^" would turn into single quotes as well.
    P.cFiltros.Texto.replace(QLatin1Char('"'), QLatin1Char('\''));
    P.cFiltros.Texto.replace(QLatin1Char('^'), QLatin1Char('"'));
}

// Yes/no fields.
void TMontagem::filtrosLogicos()
{
    log(QStringLiteral("filtro com os campos lógicos"));
    for (const TFonteConsulta &f : Modelo.Fontes())
        for (const TLinhaFiltro &l : f.Filtros) {
            if (l.TipoCampo != QLatin1String("L"))
                continue;
            const TOperadorFiltro op = l.OperadorEscolhido();
            const QString sufixo = op == TOperadorFiltro::Sim          ? QStringLiteral(" = 'T'")
                                   : op == TOperadorFiltro::Nao        ? QStringLiteral(" = 'F'")
                                   : op == TOperadorFiltro::Preenchido ? QStringLiteral(" IS NOT NULL ")
                                   : op == TOperadorFiltro::Vazio      ? QStringLiteral(" IS NULL ")
                                                                       : QString();
            if (sufixo.isEmpty())
                continue;
            // A yes/no filter does not raise QtdeFiltros, so this flag alone spares the no-filter
            // question.
            filtroLogico = true;
            juncao(QStringLiteral(" and "));
            P.cFiltros += TFragmentoSQL(ExpressaoQualificada(l.Arquivo, l.Campo) + sufixo);
        }
}

// The start table (Oracle) and the trailing " AND" of the joins.
void TMontagem::inicioOracle()
{
    log(QStringLiteral("Para descobrir qual a tabela irá para o início do cone"));
    if (oracle) {
        // The start table is chosen in this order: the InicioBusca option, then the first
        // unique-search table, then the first date-filter table.
        const QString inicio = !Ordem.Opcoes.InicioBusca.isEmpty() ? Ordem.Opcoes.InicioBusca
                               : !tabelaUnica.isEmpty()             ? tabelaUnica
                                                                    : tabelaData;
        if (!inicio.isEmpty()) {
            log(QStringLiteral("Tabela Cone=") + inicio);
            log(QStringLiteral("movendo o cone para o início"));
            P.cFrom = movaInicio(P.cFrom, inicio);
        }
    }
    log(QStringLiteral("para tirar o \"AND\" no final (se houver)"));
    if (P.cJuncoes.endsWith(QStringLiteral(" AND"), Qt::CaseInsensitive))
        P.cJuncoes.chop(4);
    // Oracle puts the extra joins before the table list, and the other dialects put them after it.
    fromParte = oracle ? P.cJuncoesExtras + P.cFrom : P.cFrom + QLatin1Char(' ') + P.cJuncoesExtras;
}

// ABC statements: the total and the participation statement, with the columns of both
// result columns that the classification adds.
void TMontagem::sqlABC()
{
    log(QStringLiteral("Montando SQL total ABC"));
    const QString analisado = textoProporcional.isEmpty() ? cSQLFieldABC : textoProporcional;
    // The total statement sums the analysed expression, or computes the counter, over the same
    // FROM and WHERE as the main one.
    if (!analisadorContador)
        r.SqlTotalABC = TFragmentoSQL(QStringLiteral("select sum(") + analisado + QStringLiteral(") as QV_TOT_ABC") + CRLF
                                      + QStringLiteral(" from ") + fromParte);
    else
        r.SqlTotalABC = TFragmentoSQL(QStringLiteral("select ") + expressaoContador + QStringLiteral(" as QV_TOT_ABC")
                                      + CRLF + QStringLiteral("  from ") + fromParte);
    r.SqlTotalABC += onde();

    log(QStringLiteral("Preparando cSqlAll do ABC"));
    // The analyser is column A, the participation A+1 and the class A+2. The general counter, when
    // chosen, is A+3.
    const QString participacao = prefixo + QString::number(A + 1);
    const QString classe = prefixo + QString::number(A + 2);
    QString base = analisadorContador ? expressaoContador : QStringLiteral("Sum(") + analisado + QLatin1Char(')');
    // Shares as a float division where integers divide as integers; the bound total
    // typed likewise (Firebird does not type a parameter in a division).
    QString flutuante;
    if (cod == TCodigoDialeto::PostgreSQL || cod == TCodigoDialeto::InterBase)
        flutuante = QStringLiteral(" AS DOUBLE PRECISION)");
    else if (cod == TCodigoDialeto::SQLServer)
        flutuante = QStringLiteral(" AS FLOAT)");
    if (!flutuante.isEmpty())
        base = QStringLiteral("CAST(") + base + flutuante;
    // The total is bound as the marker value until DefineTotalABC sets the real one. A group
    // summing 250 against a total of 1000 gets 250 * 100 / 1000 = 25.
    TFragmentoSQL total = TFragmentoSQL::Valor(QByteArray(kMarcaTotalABC.toLatin1()));
    if (!flutuante.isEmpty())
        total = TFragmentoSQL(QStringLiteral("CAST(")) + total + TFragmentoSQL(flutuante);
    // The class starts as 'C', and QV_PART_REL and SEQUEN start as 0.
    sql = TFragmentoSQL(QStringLiteral("select ") + P.cSelect + QLatin1Char(',') + CRLF + base + QStringLiteral(" * 100 / "))
          + total
          + TFragmentoSQL(QStringLiteral(" as ") + participacao + QLatin1Char(',') + CRLF + QStringLiteral("'C'")
                          + (cod == TCodigoDialeto::PostgreSQL ? QStringLiteral("::VARCHAR(1)") : QString())
                          + QStringLiteral(" as ") + classe + QLatin1Char(',') + CRLF + QStringLiteral("0 as QV_PART_REL,")
                          + CRLF + QStringLiteral("0 as SEQUEN") + CRLF);
    // The key columns are the plain columns, then the proportions, then the date parts.
    r.ColunasABC.QtdColunasChave = int(P.NomesColunas.size() + P.NomesProporcoes.size() + P.NomesPartesData.size());
    r.ColunasABC.CamposChave = P.NomesColunas + P.NomesProporcoes + P.NomesPartesData;
    r.ColunasABC.CampoAnalisador = prefixo + QString::number(A);
    r.ColunasABC.CampoParticipacao = participacao;
    r.ColunasABC.CampoClasse = classe;
    // count(*) is added only when the first selected counter is the general one.
    if (Ordem.ContadoresSelecionados.value(0) == kContadorGeral) {
        r.ColunasABC.CampoContagem = prefixo + QString::number(A + 3);
        sql += TFragmentoSQL(QStringLiteral(",") + CRLF + QStringLiteral("count(*) as ") + r.ColunasABC.CampoContagem + CRLF);
    }
    sql += TFragmentoSQL(QStringLiteral(" from ") + fromParte);
    log(QStringLiteral("Inclui a descricao do campo participacao"));
    TPropriedadesColuna part;
    part.PP_NOMUSU = QStringLiteral("Participação");
    part.PP_TOTAL = QStringLiteral("N");
    part.TIPCPO = QStringLiteral("F");
    part.NUMDEC = 2;
    part.MASCARA = QStringLiteral("###,###,###,##0.00%");
    part.NOMCPO = QStringLiteral("QV_PARTICIPACAO");
    part.FIELDNAME = participacao;
    P.Colunas << part;
    log(QStringLiteral("Inclui a descricao do campo ABC"));
    TPropriedadesColuna cls;
    cls.PP_NOMUSU = QStringLiteral("ABC");
    cls.PP_TOTAL = QStringLiteral("N");
    cls.TIPCPO = QStringLiteral("A");
    cls.NOMCPO = QStringLiteral("QV_ABC");
    cls.FIELDNAME = classe;
    P.Colunas << cls;
}

// Counters.
void TMontagem::contadores()
{
    // Counters are added only to a grouped or ABC statement, and only when counters were chosen.
    if (!(P.Agrupado() || ABC) || Ordem.ContadoresSelecionados.isEmpty())
        return;
    log(QStringLiteral("Incluindo contador na query"));
    int n = contadorInicio;
    QString ultimo;
    int ultimaPosicao = 0;
    for (const QString &v : Ordem.ContadoresSelecionados) {
        const QString R = prefixo + QString::number(n);
        QString nome = v;
        // The counter's name comes from its last matching entry, and the code itself serves when
        // no entry matches.
        for (const QString &e : Ordem.ItensContadores)
            if (TOrdemConsulta::ValorEntrada(e) == v)
                nome = TOrdemConsulta::TextoEntrada(e);
        if (!ABC) {
            if (v == kContadorGeral)
                P.cSelect += QStringLiteral(", COUNT(*)")
                             + (cod == TCodigoDialeto::PostgreSQL ? QStringLiteral("::integer") : QString())
                             + QStringLiteral(" AS ") + R;
            else
                P.cSelect += QStringLiteral(", ") + contagemDistinta(Assistente.Dicionario, D, v) + QStringLiteral(" AS ") + R;
            P.Colunas << propriedadeContador(R, v, nome);
        } else if (analisadorContador
                   && TOrdemConsulta::ValorEntrada(Ordem.ItensAnalisarABC.value(Ordem.IndiceAnalisarABC))
                              .section(QLatin1Char('.'), 0, 0)
                          == v) {
            P.Colunas << propriedadeContador(AjustaCaixaNome(Contexto, prefixo + QString::number(A)), v, nome);
        }
        ultimo = R;
        ultimaPosicao = n + 1;
        ++n;
    }
    log(QStringLiteral("Verificando se a query é ordenada por contador"));
    for (const TLinhaColuna &l : linhasAtuais())
        if (l.Contador() && l.ORDEM > 0) {
            log(QStringLiteral("Incluindo contador no ORDER BY"));
            if (!P.cOrderBy.isEmpty())
                P.cOrderBy += QStringLiteral(", ");
            // InterBase orders by position, one past the last counter's number, and the other
            // dialects order by that counter's alias. Every ordered counter row refers to the last
            // counter chosen.
            P.cOrderBy += (cod == TCodigoDialeto::InterBase ? QString::number(ultimaPosicao) : ultimo) + QLatin1Char(' ')
                          + l.ORDERBY;
        }
}

// Main statement.
void TMontagem::sqlPrincipal()
{
    if (!oracle)
        sql = TFragmentoSQL(QStringLiteral("select ") + P.cSelect + CRLF + QStringLiteral("from ") + P.cFrom + CRLF
                            + QStringLiteral("     ") + P.cJuncoesExtras);
    else
        sql = TFragmentoSQL(QStringLiteral("select ") + (Ordem.Opcoes.Regra ? QStringLiteral(" /*+RULE*/ ") : QString())
                            + P.cSelect + CRLF + QStringLiteral("from ") + P.cJuncoesExtras + P.cFrom);
}

// Function filters: on a result column of an ungrouped statement, outside a sub-select;
// else in the WHERE.
void TMontagem::filtrosFuncao()
{
    log(QStringLiteral("Funcao sendo usada no filtro e no select, criando subselect"));
    TRegistroPropColuna registro;
    preenchaRegistro(registro, P.Colunas);
    for (const TFiltroFuncao &ff : filtrosDeFuncao) {
        QString campo;
        // Only in an ungrouped statement whose SELECT holds the expression is a filter moved
        // outside. It is matched to the column whose EXPRES is the expression or its
        // NVL(expression, 0) form, and rewritten on that column's alias.
        if (!P.Agrupado() && P.cSelect.contains(ff.Expressao)) {
            const QString comNvl = GetFuncaoNVL(D, ff.Expressao, QStringLiteral("0"));
            for (const auto &e : registro)
                if (e.Objeto->EXPRES == ff.Expressao || e.Objeto->EXPRES == comNvl) {
                    campo = e.Objeto->FIELDNAME;
                    break;
                }
        }
        if (!campo.isEmpty()) {
            TFragmentoSQL c = ff.Condicao;
            c.Texto.replace(ff.Expressao, campo);
            if (!filtroExterno.isEmpty())
                filtroExterno += TFragmentoSQL(CRLF + QStringLiteral(" AND "));
            filtroExterno += c;
        } else {
            // Without a matching column the condition goes into the WHERE like any other filter.
            juncao(CRLF + QStringLiteral("and "));
            P.cFiltros += ff.Condicao;
        }
    }
}

// The rest of the statement: the base filters, WHERE, GROUP BY, the sub-select of the
// function filters, ORDER BY.
void TMontagem::completeSql()
{
    log(QStringLiteral("Preparando query principal"));
    if (!From.cFiltroBase.isEmpty()) {
        // The base filter is joined with " AND" only when the WHERE already has joins or filters.
        if (!P.cFiltros.isEmpty() || !P.cJuncoes.isEmpty())
            P.cFiltros += TFragmentoSQL(QStringLiteral(" AND "));
        P.cFiltros += TFragmentoSQL(From.cFiltroBase);
    }
    sql += onde();
    if (P.Agrupado())
        sql += TFragmentoSQL(CRLF + QStringLiteral("group by ")
                             + QString(P.cGroupBy).replace(QStringLiteral("[§] "), QStringLiteral(", ")));
    if (!filtroExterno.isEmpty())
        sql = TFragmentoSQL(QStringLiteral("SELECT * FROM (")) + sql + TFragmentoSQL(QStringLiteral(") SUBSQL WHERE "))
              + filtroExterno;
    // Rows tied on every column of the order come in the same order on every server: the
    // key of each source table follows, where the statement is neither grouped nor
    // wrapped (those order by their own columns only).
    if (!P.cOrderBy.isEmpty() && !P.Agrupado() && !ABC && filtroExterno.isEmpty()) {
        // Nulls are put first on PostgreSQL and Oracle, where ascending order would put them last.
        const QString nulos = cod == TCodigoDialeto::PostgreSQL || oracle ? QStringLiteral(" NULLS FIRST") : QString();
        // A key column the order holds already is not named again (SQL Server refuses a
        // column twice in ORDER BY).
        for (const QString &c : chavesDasFontes(Assistente.Dicionario, Modelo))
            if (!P.ColunasOrdem.contains(c, Qt::CaseInsensitive))
                P.cOrderBy += QStringLiteral(", ") + c + QStringLiteral(" ASC") + nulos;
    }
    if (!P.cOrderBy.isEmpty())
        sql += TFragmentoSQL(CRLF + QStringLiteral("order By ") + P.cOrderBy);
}

// The Oracle break percentages.
void TMontagem::quebraOracle()
{
    if (!oracle || P.ColunasQuebra.isEmpty())
        return;
    // The partition list drops its first two characters.
    const QString particao = P.cQuebraParticao.mid(2);
    // Oracle refuses an empty partition: without a break column there is nothing to measure.
    if (particao.trimmed().isEmpty()) {
        log(QStringLiteral("Quebra sem coluna: percentuais por quebra omitidos"));
        return;
    }
    QString percentuais;
    for (int b : P.ColunasQuebra) {
        const QString a = prefixo + QString::number(b);
        // For each break column, the column's share of its partition times 100, or 0 when the
        // partition sums to 0. The alias COLUNAPER plus the number is what percentualAnterior
        // recognises on the next run.
        percentuais += QStringLiteral(", ") + CRLF + QStringLiteral("       CASE SUM(") + a + QStringLiteral(") OVER(PARTITION BY ")
                   + particao + QStringLiteral(") WHEN 0 THEN 0 ELSE ") + a + QStringLiteral(" / SUM(") + a
                   + QStringLiteral(") OVER(PARTITION BY ") + particao + QStringLiteral(") * 100 END AS COLUNAPER")
                   + QString::number(b);
    }
    sql = TFragmentoSQL(QStringLiteral("SELECT QUEBRA.*") + percentuais + QStringLiteral(" FROM (")) + sql
          + TFragmentoSQL(QStringLiteral(") QUEBRA"));
}

// The parameters replaced, and what the statement's users read of the parts.
void TMontagem::conclua()
{
    // Parameter values are substituted only now, once the statement text is complete.
    r.Sql = SubstituiParametros(sql, substituicoes);
    if (ABC) {
        r.SqlTotalABC = SubstituiParametros(r.SqlTotalABC, substituicoes);
        // The marker is looked up after substitution, so its index is the one in the final value
        // list.
        for (int i = 0; i < r.Sql.Valores.size(); ++i)
            if (r.Sql.Valores.at(i).userType() == QMetaType::QByteArray
                && r.Sql.Valores.at(i).toByteArray() == kMarcaTotalABC.toLatin1())
                r.IndiceTotalABC = i;
        // The total stays 0 until the caller runs the total statement and sets it.
        DefineTotalABC(r, 0.0);
    }

    r.From = From;
    r.From.cFrom = P.cFrom;
    r.From.cJuncoes = P.cJuncoes;
    r.From.cJuncoesExtras = P.cJuncoesExtras;
    r.cSQLDiaMesAno = P.cSQLDiaMesAno;
    r.cGroupBy = P.cGroupBy;
    // The group count is the number of "[§] " pieces, so "a[§] b[§] c" gives 3.
    r.QtdeColunasAgrupadas = P.Agrupado() ? int(P.cGroupBy.split(QStringLiteral("[§] ")).size()) : 0;
    if (!P.cCamposIgnorados.isEmpty())
        r.CamposIgnorados = P.cCamposIgnorados.split(QStringLiteral(", "));
    r.cColunasProporcionais = P.cColunasProporcionais;
    r.ColunasQuebra = P.ColunasQuebra;
    r.MostraProporcao = Ordem.Opcoes.MostraProporcao;
    r.Colunas = P.Colunas;
    r.Edicoes.Recusas = P.Recusas;
    r.Edicoes.Percentuais = P.Percentuais;
}

// The questions before a run: the cartesian warning, or the proportion question and the
// no-filter question. A No ends the build.
bool TMontagem::confirmado()
{
    // With a cartesian warning and blocking off, the answer alone decides, and the later questions
    // are skipped.
    if (!Modelo.MSGCARTESIANO.isEmpty() && !Modelo.BLOQUEARCARTESIANO)
        return Contexto.Mensagem(TTipoMensagem::SimNao,
                                 Modelo.MSGCARTESIANO + CRLF + CRLF + QStringLiteral("Deseja continuar?"));
    // The question is asked only when grouped columns were adjusted and proportions are not shown.
    // A Yes turns on the proportion display in the result.
    if (P.Agrupado() && !Ordem.Opcoes.MostraProporcao && P.ProporcaoAjustada) {
        if (!Contexto.Mensagem(
                TTipoMensagem::SimNao,
                QStringLiteral("Esta consulta contem colunas com valores que poderão ser repetidos resultando em um valor "
                               "não verdadeiro, por este motivo o sistema automaticamente irá mostrar a coluna "
                               "proporcional ao invés da coluna real.")
                    + CRLF + CRLF + QStringLiteral("A(s) coluna(s) que sofrerão estes ajustes são a(s) seguinte(s): ")
                    + P.cColunasProporcionais + CRLF + CRLF + QStringLiteral("Deseja continuar?")))
            return false;
        r.MostraProporcao = true;
    }
    if (r.QtdeFiltros == 0 && !filtroLogico) {
        GravaLog(QStringLiteral("FimGroups - Não foi escolhido nenhum filtro, aviso: \"consulta pode ser muito demorada.\""));
        if (!Contexto.Mensagem(TTipoMensagem::SimNao,
                               QStringLiteral("Você não escolheu nenhum filtro, portanto esta consulta pode ser muito "
                                              "demorada.")
                                   + CRLF + CRLF + QStringLiteral("Confirma executar mesmo assim?")))
            return false;
    }
    return true;
}

std::optional<TConsultaMontada> TMontagem::monta()
{
    log(QStringLiteral("Inicio"));
    log(QStringLiteral("Inicialicao de variaveis"));
    log(QStringLiteral("Execute LimpePropriedadesColuna"));
    // Parameter rows are checked before any step, so a missing value ends the build with nothing
    // built.
    if (!parametrosInformados())
        return std::nullopt;
    inicie();
    colunas();
    if (ABC)
        analisadorABC();
    filtros();
    filtrosLogicos();
    inicioOracle();
    if (ABC)
        sqlABC();
    contadores();
    if (!ABC)
        sqlPrincipal();
    filtrosFuncao();
    completeSql();
    quebraOracle();
    conclua();
    // The questions come after the build, so a No discards a finished result.
    if (!confirmado())
        return std::nullopt;
    return r;
}
} // namespace

void DefineTotalABC(TConsultaMontada &Consulta, double Total)
{
    // An index of -1, meaning no ABC or no marker, leaves the values untouched.
    if (Consulta.IndiceTotalABC >= 0 && Consulta.IndiceTotalABC < Consulta.Sql.Valores.size())
        Consulta.Sql.Valores[Consulta.IndiceTotalABC] = Total;
}

std::optional<TConsultaMontada> MontaConsultaFinal(const TAssistenteConsulta &Assistente, const TOrdemConsulta &Ordem,
                                                   const TContextoSessao &Contexto, bool ABC)
{
    return TMontagem(Assistente, Ordem, Contexto, ABC).monta();
}

void AplicaConsultaMontada(const TConsultaMontada &Consulta, TAssistenteConsulta &Assistente, TOrdemConsulta &Ordem,
                           TRegistroPropColuna &Registro)
{
    if (Consulta.FromDoAssistente)
        Assistente.From = *Consulta.FromDoAssistente;
    Ordem.Opcoes.MostraProporcao = Consulta.MostraProporcao;
    // The registry takes the built columns whether or not the work table exists.
    preenchaRegistro(Registro, Consulta.Colunas);

    // The former percent columns are cleared before the new percent rows are written.
    Ordem.LimpeColunasPercentuais();
    LocalTable *t = Ordem.Tabelas.Todos;
    if (!t)
        return;
    if (!t->isActive())
        t->open();
    // The user's synthesis is saved before the ABC values overwrite it.
    if (!Consulta.Edicoes.Sinteses.isEmpty())
        Ordem.GuardeSinteseDoUsuario();
    for (const TLinhaColuna &l : Consulta.Edicoes.Sinteses)
        if (localize(*t, l)) {
            t->edit();
            t->setFieldValue(QStringLiteral("SINTEZE"), l.SINTEZE);
            t->setFieldValue(QStringLiteral("IS_SINTEZE"), l.SINTEZE > 0 ? QStringLiteral("T") : QStringLiteral("F"));
            t->post();
        }
    for (const TLinhaColuna &l : Consulta.Edicoes.Recusas)
        if (localize(*t, l)) {
            t->edit();
            t->setFieldValue(QStringLiteral("TOTAL"), l.TOTAL);
            t->setFieldValue(QStringLiteral("MSGTOT"), l.MSGTOT);
            t->post();
        }
    for (const TLinhaPercentual &p : Consulta.Edicoes.Percentuais)
        graveLinhaPercentual(*t, p);
}
