/*
 * Builds and applies the dressing of a query result's columns, and reads and writes the grid's
 * sort levels, footer totals and record filter. CalculePlanoColunas starts from the fields'
 * current attributes and layers on work-table defaults, then column registry entries, then saved
 * positions, source-table titles, decimal scales and the title line count; AplicaPlanoColunas then
 * writes that plan onto the same dataset. Footer totals come from the dataset's aggregates,
 * replaced by exact decimal sums when those fit. Sort levels live in the registry's PP_ORDERBY
 * keys, a letter C or D followed by a level digit; the level functions change the entries the
 * registry points to, and IndiceOrdenacao and OrdeneDados turn them into an index on the result.
 * BuscaLinhaDaTabela feeds the plan's work-table lookup, and DefinaFiltroGrid installs the record
 * test that RegistroNoFiltro performs.
 */
#include "output/qvugrid.h"

#include "core/qvufnger_geral.h"
#include "core/qvufnger_log.h"
#include "platform/dataset/column.h"
#include "platform/dataset/field.h"
#include "platform/fmt/formatfloat.h"

#include <QHash>
#include <algorithm>
#include <memory>
#include <numeric>

using namespace ombrix::dataset;

// The second character of TIPFIL decides first: "D" or "V" there gives left alignment and width 20
// whatever TAMCPO says, so "XD" with TAMCPO 8 yields width 20. Otherwise the first letter of
// TIPCPO picks the alignment and TAMCPO the width. An empty TIPFIL or TIPCPO matches nothing and
// falls through to left alignment.
TAtributosPadrao AtributosPadraoColuna(const TLinhaPlano &Linha)
{
    const QString filtro = Linha.TIPFIL.mid(1, 1).toUpper();
    if (filtro == QLatin1String("D") || filtro == QLatin1String("V"))
        return {Qt::AlignLeft, 20};  // the column shows a description
    const QString tipo = Linha.TIPCPO.left(1).toUpper();
    Qt::Alignment a = Qt::AlignLeft;
    if (tipo == QLatin1String("F") || tipo == QLatin1String("G") || tipo == QLatin1String("I")
        || tipo == QLatin1String("S"))
        a = Qt::AlignRight;
    else if (tipo == QLatin1String("@") || tipo == QLatin1String("D"))
        a = Qt::AlignHCenter;
    return {a, Linha.TAMCPO};
}

namespace {

// Each warning goes both to the plan's Avisos and to the log, so the caller and the log see the
// same text.
void avisa(TPlanoColunas &Plano, const QString &Texto)
{
    Plano.Avisos << Texto;
    GravaLog(Texto);
}

// The work-table key of a result field: (table code, column name).
std::pair<QString, QString> chaveColuna(const TRegistroPropColuna &Registro, const QString &Campo,
                                        const TPrefixosColuna &Prefixos)
{
    // Expression fields have no table code, so their key is an empty code with the field name
    // itself.
    if (ComecaComPrefixo(Campo, Prefixos.Expressao))
        return {QString(), Campo};
    // The qualified name is split at its first dot, so "ABC.CAMPO" gives ("ABC", "CAMPO"). A name
    // without a dot becomes the table code with an empty column, and mid caps the column part at
    // 100 characters.
    const QString qualificado = ObtemNOMCPO_PropColuna(Registro, Prefixos, Campo);
    const qsizetype p = qualificado.indexOf(QLatin1Char('.'));
    if (p < 0)
        return {qualificado, QString()};
    return {qualificado.left(p), qualificado.mid(p + 1, 100)};
}

// Only the first letter counts, case-insensitively: C centres, D aligns right, E aligns left. An
// empty or other letter keeps Atual.
Qt::Alignment alinhamentoDe(const QString &Letra, Qt::Alignment Atual)
{
    const QString l = Letra.left(1).toUpper();
    if (l == QLatin1String("C"))
        return Qt::AlignHCenter;
    if (l == QLatin1String("D"))
        return Qt::AlignRight;
    if (l == QLatin1String("E"))
        return Qt::AlignLeft;
    return Atual;
}

// Moves the number Item of Ordem to position Destino, the others keeping their order.
// Mostly it is found at Destino or just after.
void MovaNaOrdem(std::vector<int> &Ordem, int Item, int Destino)
{
    // Destino must be below Ordem's size, since rotate reaches para + 1. The second search ends at
    // para, so an absent Item leaves de == para and nothing moves. For {0,1,2,3}, moving 3 to 1
    // rotates to {0,3,1,2}, and moving 0 to 2 gives {1,2,0,3}.
    const auto para = Ordem.begin() + Destino;
    auto de = std::find(para, Ordem.end(), Item);
    if (de == Ordem.end())
        de = std::find(Ordem.begin(), para, Item);
    if (de < para)
        std::rotate(de, de + 1, para + 1);
    else if (de > para)
        std::rotate(para, de, de + 1);
}

} // namespace

TPlanoColunas CalculePlanoColunas(const Dataset &Dados, const TEntradaPlano &Entrada)
{
    TPlanoColunas plano;
    const TPrefixosColuna &px = Entrada.Prefixos;
    // The query counts as grouped only when GroupBy sorts after a single space, so both the
    // default " " and an empty string mean not grouped.
    const bool agrupada = Entrada.GroupBy > QLatin1String(" ");
    QVector<TColunaPlano> &cols = plano.Colunas;
    QVector<bool> numerico;
    // cols and numerico are parallel arrays indexed by field number until the reorder below.
    cols.reserve(Dados.fieldCount());
    for (int i = 0; i < Dados.fieldCount(); ++i) {
        const Field &f = Dados.field(i);
        cols.append({f.name, f.displayLabel, f.displayWidth, f.effectiveAlignment(), f.visible, f.displayFormat});
        numerico.append(isNumericKind(f.kind));
    }

    // A missing registry is replaced by this empty one, so the loops below need no null checks.
    static const TRegistroPropColuna semColunas;
    const TRegistroPropColuna &registro = Entrada.Registro ? *Entrada.Registro : semColunas;

    // Defaults from the work table.
    GravaLog(QStringLiteral("TrataColunas - Largura e alinhamento padrao das colunas"));
    // linhas stays parallel to cols and is reordered with it, because the source-table step reads
    // it after the reorder.
    std::vector<std::optional<TLinhaPlano>> linhas(size_t(cols.size()));
    for (int i = 0; i < cols.size(); ++i) {
        // Without a lookup every row stays empty and no work-table defaults apply.
        if (!Entrada.BuscaLinha)
            break;
        const auto [codTab, nomCpo] = chaveColuna(registro, cols[i].Campo, px);
        linhas[size_t(i)] = Entrada.BuscaLinha(codTab, nomCpo);
        if (!linhas[size_t(i)])
            continue;
        const TAtributosPadrao p = AtributosPadraoColuna(*linhas[size_t(i)]);
        cols[i].Alinhamento = p.Alinhamento;
        cols[i].Largura = p.Largura;
    }

    // The registry. A registry entry finds its column by a lookup, not a walk over the
    // columns: thousands of entries may meet thousands of columns.
    GravaLog(QStringLiteral("TrataColunas - Carregando propriedades da consulta"));
    // The map is filled from last to first, so when two names fold to the same case the first
    // column wins. Lookups ignore case.
    QHash<QString, int> porNome;
    porNome.reserve(cols.size());
    for (int i = cols.size() - 1; i >= 0; --i)
        porNome.insert(cols[i].Campo.toCaseFolded(), i);
    auto indiceRegistro = [&porNome](const QString &Nome) { return porNome.value(Nome.toCaseFolded(), -1); };
    // vagas is indexed by saved position PP_INDCOL and holds the field name saved there. It is
    // sized to the larger of the registry and the column count.
    QStringList vagas(std::max(registro.Count(), int(cols.size())));
    constexpr int AusentesNomeadas = 20;
    int ausentes = 0;
    for (const auto &e : registro) {
        const TPropriedadesColuna &p = *e.Objeto;
        int c = indiceRegistro(p.FIELDNAME);
        // The entry's own column is kept before any grouped redirection, because its width applies
        // only there.
        const int dadosFieldname = c;
        const QString proporcao = TrocaPrefixo(p.FIELDNAME, px.Coluna, px.Proporcao);
        // For a column-prefixed entry, the index of its proportion companion, which receives the
        // caption and mask below.
        const int cProporcao = ComecaComPrefixo(p.FIELDNAME, px.Coluna) ? indiceRegistro(proporcao) : -1;
        // In a grouped query, an entry whose name contains the column prefix is applied to its
        // proportion column instead, and its own column is hidden.
        if (agrupada && !px.Coluna.isEmpty() && p.FIELDNAME.contains(px.Coluna, Qt::CaseInsensitive)) {
            const int cp = indiceRegistro(proporcao);
            if (cp >= 0) {
                if (c >= 0)
                    cols[c].Visivel = false;
                c = cp;
            }
        }
        if (c < 0) {
            // A registry may name many more columns than the result holds: the first few
            // are named, the rest counted in one line.
            if (++ausentes <= AusentesNomeadas)
                avisa(plano, QStringLiteral("TrataColunas - Coluna ausente do resultado: ") + p.FIELDNAME);
            continue;
        }
        if (p.PP_LARGURA < 0)
            avisa(plano, QStringLiteral("TrataColunas - Largura invalida ignorada: ") + p.FIELDNAME + QStringLiteral(" = ")
                             + QString::number(p.PP_LARGURA));
        // A width of zero keeps the default, and a negative one is warned about and ignored.
        const bool temLargura = p.PP_LARGURA > 0;
        if (temLargura && dadosFieldname >= 0)
            cols[dadosFieldname].Largura = p.PP_LARGURA;
        if (!p.PP_NOMUSU.isEmpty())
            cols[c].Rotulo = p.PP_NOMUSU;
        // A saved position is recorded only for an entry with a width. A later entry with the same
        // PP_INDCOL overwrites the earlier name.
        if (temLargura) {
            if (p.PP_INDCOL >= 0 && p.PP_INDCOL < vagas.size())
                vagas[p.PP_INDCOL] = p.FIELDNAME;
            else
                avisa(plano, QStringLiteral("TrataColunas: Erro interno - Reordenando posicao dos campos no grid. O valor de "
                                            "oPropColuna.PP_INDCOL é maior do que a quantidade de colunas."));
        }
        if (p.TemPropriedades()) {
            cols[c].Alinhamento = alinhamentoDe(p.PP_ALINHA, cols[c].Alinhamento);
            // Visibility is true only for "S" or "T"; any other value, including an empty one,
            // hides the column.
            cols[c].Visivel = p.PP_VISIVEL == QLatin1String("S") || p.PP_VISIVEL == QLatin1String("T");
        }
        // Numeric columns take MASCARA even when it is empty. The proportion column below takes it
        // only when it is not empty.
        if (numerico[c])
            cols[c].Mascara = p.MASCARA;
        if (cProporcao >= 0) {
            // The '~' starts a new title line, so the caption counts toward LinhasTitulo. An empty
            // PP_NOMUSU leaves just "~Proporcional".
            cols[cProporcao].Rotulo = p.PP_NOMUSU + QStringLiteral("~Proporcional");
            if (!p.MASCARA.isEmpty() && numerico[cProporcao])
                cols[cProporcao].Mascara = p.MASCARA;
        }
    }

    if (ausentes > AusentesNomeadas)
        avisa(plano, QStringLiteral("TrataColunas - Mais %1 colunas ausentes do resultado").arg(ausentes - AusentesNomeadas));

    // Positions: each saved position takes its column in turn, as if the user moved it
    // there. The moves are played on the columns' numbers (a column found by its name
    // through porNome) and the columns put in the order reached once.
    GravaLog(QStringLiteral("TrataColunas - Reposicionando as colunas"));
    std::vector<int> ordem(size_t(cols.size()));
    std::iota(ordem.begin(), ordem.end(), 0);
    // Positions are played in ascending order. A destination past the last column is clamped, so
    // with 3 columns a name saved at position 5 goes to position 2. A grouped query prefers the
    // proportion column of the saved name, and names absent from the result are skipped.
    for (int v = 0; v < vagas.size(); ++v) {
        if (vagas[v].isEmpty())
            continue;
        int c = -1;
        if (agrupada)
            c = indiceRegistro(TrocaPrefixo(vagas[v], px.Coluna, px.Proporcao));
        if (c < 0)
            c = indiceRegistro(vagas[v]);
        if (c < 0)
            continue;
        MovaNaOrdem(ordem, c, std::min(v, int(cols.size()) - 1));
    }
    {
        // One permutation is applied to all three parallel arrays, so index i still describes the
        // same column in each of them.
        QVector<TColunaPlano> c;
        QVector<bool> n;
        std::vector<std::optional<TLinhaPlano>> l;
        c.reserve(cols.size());
        n.reserve(cols.size());
        l.reserve(linhas.size());
        for (const int i : ordem) {
            c.append(std::move(cols[i]));
            n.append(numerico[i]);
            l.push_back(std::move(linhas[size_t(i)]));
        }
        cols = std::move(c);
        numerico = std::move(n);
        linhas = std::move(l);
    }

    // The source table in the titles.
    if (Entrada.Consulta.MOSTRARORIGEM) {
        for (int i = 0; i < cols.size(); ++i) {
            const auto &l = linhas[size_t(i)];
            // Only columns with a work-table row and a non-blank NOMTAB get the suffix. A column
            // without a caption uses its field name, so "VALOR" becomes "VALOR~(CLIENTES)" over
            // two lines.
            if (!l || l->NOMTAB.trimmed().isEmpty())
                continue;
            const QString rotulo = cols[i].Rotulo.isEmpty() ? cols[i].Campo : cols[i].Rotulo;
            cols[i].Rotulo = rotulo + QStringLiteral("~(") + l->NOMTAB + QStringLiteral(")");
        }
    }

    // A decimal the server typed without scale takes its dictionary's decimals, so that
    // the package and the exports type it as on the other servers.
    for (int i = 0; i < cols.size(); ++i) {
        const Field &f = Dados.field(i);
        const TPropriedadesColuna *p = registro.Find(cols[i].Campo);
        // Only decimal fields with no scale qualify, and only when the registry gives a positive
        // NUMDEC and a table code other than empty, "_PER" or "CALC".
        if (!isDecimalKind(f.kind) || f.decimals > 0 || !p || p->NUMDEC <= 0 || p->CODTAB.isEmpty()
            || p->CODTAB == QLatin1String("_PER") || p->CODTAB == QLatin1String("CALC"))
            continue;
        bool cabe = true;
        // Every row is checked, and null cells always fit. With NUMDEC 2, the values "1.5" and
        // "3.25" give Escala 2, while one "0.125" leaves Escala at 0.
        for (int r = 0; r < Dados.rowCount() && cabe; ++r)
            cabe = Dados.isNull(r, i) || decimal::scaleOf(Dados.decimalText(r, i)) <= p->NUMDEC;
        if (cabe)
            cols[i].Escala = p->NUMDEC;
    }

    GravaLog(QStringLiteral("TrataColunas - Calcular a altura do cabeçalho da grid"));
    // Hidden columns do not count. The most '~' in any visible caption plus one gives the line
    // count, so "A~Proporcional~(T)" needs 3 lines.
    int til = 0;
    for (const TColunaPlano &c : cols)
        if (c.Visivel)
            til = std::max(til, int(c.Rotulo.count(QLatin1Char('~'))));
    plano.LinhasTitulo = 1 + til;
    plano.Congeladas = Entrada.Consulta.QTDCOLUNASCONGELADAS;
    plano.Titulo = Entrada.Consulta.TITULO;
    return plano;
}

void AplicaPlanoColunas(Dataset &Dados, const TPlanoColunas &Plano)
{
    // lote lives to the end of the function, so the reorder and all attribute writes fall within
    // one batch.
    UpdateBatch lote(Dados);
    // Each column of the plan is moved to its place in turn; the moves are played on the
    // fields' numbers and the fields reordered once.
    std::vector<int> ordem(size_t(Dados.fieldCount()));
    std::iota(ordem.begin(), ordem.end(), 0);
    // Destinations stop at the field count. Plan columns missing from the dataset are skipped, and
    // fields the plan does not name keep their relative order after the placed ones.
    for (int destino = 0; destino < Plano.Colunas.size() && destino < Dados.fieldCount(); ++destino)
        if (const int i = Dados.fieldIndex(Plano.Colunas[destino].Campo); i >= 0)
            MovaNaOrdem(ordem, i, destino);
    Dados.reorderFields(ordem);
    // The reorder changed the field numbers, so each field is found again by name.
    for (const TColunaPlano &c : Plano.Colunas) {
        const int i = Dados.fieldIndex(c.Campo);
        if (i < 0)
            continue;
        Field &f = Dados.field(i);
        f.displayLabel = c.Rotulo;
        f.displayWidth = c.Largura;
        f.alignment = c.Alinhamento;
        f.visible = c.Visivel;
        f.displayFormat = c.Mascara;
        // An Escala of 0 leaves the field's own decimals untouched.
        if (c.Escala > 0)
            f.decimals = c.Escala;
    }
}

namespace {

// The sum of a field of exact decimals over the records shown, as decimal text ("826.905");
// empty for another field, without a value, or when the sum does not fit.
QString somaExata(const Dataset &Dados, int Campo)
{
    // A missing or non-decimal field gives empty text, which makes the caller fall back to the
    // floating sum.
    if (Campo < 0 || !isDecimalKind(Dados.field(Campo).kind))
        return {};
    // The sum is kept as a count of units at the field's scale, and a negative decimals value is
    // treated as 0.
    const int escala = std::max(0, Dados.field(Campo).decimals);
    qint64 total = 0;
    bool algum = false;
    const int n = Dados.recordCount();
    // Positions run over recordCount and are mapped by rowAt to physical rows, so only the records
    // of the current view are summed.
    for (int pos = 0; pos < n; ++pos) {
        const int linha = Dados.rowAt(pos);
        if (Dados.isNull(linha, Campo))
            continue;
        qint64 u = 0;
        // With scale 3, "826.905" parses to 826905 units. A failed parse or an overflowing
        // addition abandons the exact sum entirely rather than giving a partial one.
        if (!decimal::parse(Dados.decimalText(linha, Campo), escala, &u) || __builtin_add_overflow(total, u, &total))
            return {};
        algum = true;
    }
    // A field whose cells are all null gives empty text, not zero.
    return algum ? decimal::format(total, escala) : QString();
}

} // namespace

TTotaisGrid CalculeTotais(const Dataset &Dados, const TRegistroPropColuna &Registro, const TPrefixosColuna &Prefixos,
                          bool SomaVirtuais)
{
    GravaLog(QStringLiteral("MostreTotais - Inicio"));
    TTotaisGrid t;
    bool mostrado = false;
    for (int i = 0; i < Dados.fieldCount(); ++i) {
        const Field &f = Dados.field(i);
        if (!f.visible)
            continue;
        // A proportion field is looked up under its column-prefixed name, both in the registry and
        // for its aggregate. Expression fields are left to the virtual-column pass below.
        const QString nome = TrocaPrefixo(f.name, Prefixos.Proporcao, Prefixos.Coluna);
        QString mascara;
        if (ComecaComPrefixo(nome, Prefixos.Expressao) || !IsTotalizavel(Registro, nome, &mascara))
            continue;
        const QString agregado = QStringLiteral("Agg_") + nome;
        // A totalizable field without an aggregate gets no footer text but still makes the footer
        // show.
        if (Dados.hasAggregate(agregado)) {
            const QVariant v = Dados.aggregateValue(agregado);
            // exact decimals sum and round on their digits, as their cells show them
            const QString exata = somaExata(Dados, Dados.fieldIndex(nome));
            t.Rodape.insert(f.name, !exata.isEmpty() ? ombrix::fmt::FormatDecimal(mascara, exata)
                                                     : ombrix::fmt::FormatFloat(mascara, v.isNull() ? 0.0 : v.toDouble()));
        }
        mostrado = true;
    }

    // Virtual columns.
    struct Soma {
        int campo;
        QString mascara;
        double valor = 0;
    };
    std::vector<Soma> somas;
    for (int i = 0; i < Dados.fieldCount(); ++i) {
        const Field &f = Dados.field(i);
        if (!ComecaComPrefixo(f.name, Prefixos.Expressao))
            continue;
        QString mascara;
        // TotaisVirtuais is set even for hidden virtual columns, and only the visible ones get the
        // placeholder text.
        const bool totaliza = IsTotalizavel(Registro, f.name, &mascara);
        if (totaliza) {
            t.TotaisVirtuais = true;
            if (SomaVirtuais)
                somas.push_back({i, mascara});
        }
        if (f.visible && totaliza)
            t.Rodape.insert(f.name, QStringLiteral("Não Calculado"));
    }
    // One pass over the view's records sums every requested virtual column together.
    if (!somas.empty()) {
        const int n = Dados.recordCount();
        for (int pos = 0; pos < n; ++pos) {
            const int linha = Dados.rowAt(pos);
            for (Soma &s : somas)
                s.valor += Dados.asFloat(linha, s.campo);
        }
        // Hidden virtual columns are summed but never shown. QHash::insert replaces the "Não
        // Calculado" placeholder for the visible ones.
        for (const Soma &s : somas)
            if (Dados.field(s.campo).visible) {
                // a column of exact decimals sums exactly, as a stored one (its empty cells skipped)
                const QString exata = somaExata(Dados, s.campo);
                t.Rodape.insert(Dados.field(s.campo).name, !exata.isEmpty() ? ombrix::fmt::FormatDecimal(s.mascara, exata)
                                                                            : ombrix::fmt::FormatFloat(s.mascara, s.valor));
            }
    }
    t.MostraRodape = mostrado || t.TotaisVirtuais;
    GravaLog(QStringLiteral("MostreTotais - Fim"));
    return t;
}

// ---- sort levels ---------------------------------------------------------------------------

TNiveisOrdem NiveisOrdenacao(const TRegistroPropColuna &Registro, int *Quantidade)
{
    TNiveisOrdem niveis{};
    int n = 0;
    for (const auto &e : Registro) {
        const QString &k = e.Objeto->PP_ORDERBY;
        // A key without a level (the "C0" a saved column without a sort carries) sorts
        // nothing and takes no level.
        const int nivel = k.mid(1, 1).toInt();
        if (k.isEmpty() || nivel < 1 || nivel > MaximoNiveisOrdem)
            continue;
        // Quantidade counts entries, while a level held by two entries keeps the later one in
        // niveis.
        ++n;
        niveis[size_t(nivel - 1)] = e.Objeto.get();
    }
    if (Quantidade)
        *Quantidade = n;
    return niveis;
}

bool IncluaOrdenacao(const TRegistroPropColuna &Registro, TPropriedadesColuna &Entrada, QChar Letra)
{
    int n = 0;
    NiveisOrdenacao(Registro, &n);
    if (n >= MaximoNiveisOrdem)
        return false;
    // The new level is one past the current count, so with two levels taken, Letra 'D' gives "D3".
    Entrada.PP_ORDERBY = QString(Letra) + QString::number(n + 1);
    return true;
}

void AlterneOrdenacao(TPropriedadesColuna &Entrada)
{
    if (Entrada.PP_ORDERBY.isEmpty())
        return;
    // Any letter other than 'C' flips to 'C', and only the single level digit is kept.
    const QChar letra = Entrada.PP_ORDERBY.at(0) == QLatin1Char('C') ? QLatin1Char('D') : QLatin1Char('C');
    Entrada.PP_ORDERBY = QString(letra) + Entrada.PP_ORDERBY.mid(1, 1);
}

void RemovaOrdenacao(const TRegistroPropColuna &Registro, TPropriedadesColuna &Entrada)
{
    // The entry is cleared first, so NiveisOrdenacao no longer sees it. Levels C1, D2, C3 with D2
    // removed become C1, C2.
    Entrada.PP_ORDERBY.clear();
    int digito = 1;
    for (TPropriedadesColuna *p : NiveisOrdenacao(Registro))
        if (p)
            p->PP_ORDERBY = p->PP_ORDERBY.left(1) + QString::number(digito++);
}

void LimpeOrdenacao(const TRegistroPropColuna &Registro)
{
    for (const auto &e : Registro)
        e.Objeto->PP_ORDERBY.clear();
}

IndexDef IndiceOrdenacao(const TRegistroPropColuna &Registro, const Dataset *Dados)
{
    IndexDef def;
    // Levels are visited in order 1 to 9, so the index fields follow the level order.
    for (TPropriedadesColuna *p : NiveisOrdenacao(Registro)) {
        if (!p)
            continue;
        // Without a dataset, no presence check is made.
        if (Dados && Dados->fieldIndex(p->FIELDNAME) < 0) {
            GravaLog(QStringLiteral("OrdeneGrid - Coluna ausente do resultado: ") + p->FIELDNAME);
            continue;
        }
        const QChar letra = p->PP_ORDERBY.at(0);
        def.fields << p->FIELDNAME;
        // The column number is all that follows the six-letter prefix, so that COLUNA12 and
        // COLUNA123 never share a name.
        def.name += QString(letra) + p->FIELDNAME.mid(6);
        // Descending fields are listed both in fields and in descFields.
        if (letra == QLatin1Char('D'))
            def.descFields << p->FIELDNAME;
    }
    return def;
}

QString OrdeneDados(Dataset &Dados, const TRegistroPropColuna &Registro)
{
    // When no level exists, def.name is empty and that empty name is what gets selected.
    const IndexDef def = IndiceOrdenacao(Registro, &Dados);
    if (!def.name.isEmpty()) {
        // The index is redefined only when the existing one differs in fields or directions, which
        // avoids an extra reorder when nothing changed.
        const IndexDef *existente = Dados.findIndex(def.name);
        if (!existente || existente->fields != def.fields || existente->descFields != def.descFields)
            Dados.addIndex(def);  // redefining the selected index orders the records again
    }
    // The order the records already have: they are not read again (nor the views reset).
    if (Dados.hasRange() || Dados.indexName().compare(def.name, Qt::CaseInsensitive) != 0)
        Dados.setIndexName(def.name);
    return def.name;
}

int ImagemTituloOrdem(const QString &Chave)
{
    if (Chave.size() < 2)
        return -1;
    const int nivel = Chave.mid(1, 1).toInt();
    if (nivel < 1 || nivel > MaximoNiveisOrdem)
        return -1;
    // "C1" gives 0 and "D2" gives 1 + 9 = 10. Any letter other than 'C' counts as descending.
    return nivel - 1 + (Chave.at(0) == QLatin1Char('C') ? 0 : MaximoNiveisOrdem);
}

namespace {
TPropriedadesColuna *entradaDe(const TRegistroPropColuna &Registro, const QString &Campo)
{
    if (TPropriedadesColuna *p = Registro.Find(Campo))
        return p;
    // A proportion column, whose field starts with "PROPOR", falls back to the entry of its
    // "COLUNA" counterpart.
    return Registro.Find(TrocaPrefixo(Campo, QStringLiteral("PROPOR"), QStringLiteral("COLUNA")));
}
} // namespace

QList<TItemMenuOrdem> ItensMenuOrdem(const TRegistroPropColuna &Registro, const QString &Campo)
{
    int n = 0;
    const TNiveisOrdem niveis = NiveisOrdenacao(Registro, &n);
    QList<TItemMenuOrdem> itens;
    // The heading and the level lines are disabled, so they only display text.
    itens.append({QStringLiteral("         Ordenação"), QString(), false});
    itens.append({QStringLiteral("-"), QString(), true});
    // Item names are Campo followed by an action suffix, and CampoDoItemMenu reads Campo back up
    // to the first '_'. That round trip holds when Campo itself has no '_'.
    const TPropriedadesColuna *p = entradaDe(Registro, Campo);
    if (p && !p->PP_ORDERBY.isEmpty()) {
        // The text offers the direction opposite to the current letter.
        itens.append({p->PP_ORDERBY.at(0) != QLatin1Char('C') ? QStringLiteral("Alternar para Crescente")
                                                               : QStringLiteral("Alternar para Descrescente"),
                      Campo + QStringLiteral("_AlternarOrdGrid"), true});
        itens.append({QStringLiteral("Remover \"") + p->GetNOMUSU() + QStringLiteral("\""),
                      Campo + QStringLiteral("_RemoverOrdGrid"), true});
    } else {
        itens.append({QStringLiteral("Incluir como Crescente"), Campo + QStringLiteral("_CrescGrid"), true});
        itens.append({QStringLiteral("Incluir como Decrescente"), Campo + QStringLiteral("_DescrGrid"), true});
    }
    if (n > 0) {
        itens.append({QStringLiteral("Limpar Ordenação"), Campo + QStringLiteral("_LimparOrdGrid"), true});
        itens.append({QStringLiteral("-"), QString(), true});
        for (const TPropriedadesColuna *nivel : niveis)
            if (nivel)
                itens.append({nivel->GetNOMUSU()
                                  + (nivel->PP_ORDERBY.startsWith(QLatin1Char('C')) ? QStringLiteral(" - Cresc.")
                                                                                    : QStringLiteral(" - Descr.")),
                              QString(), false});
    }
    return itens;
}

QString CampoDoItemMenu(const QString &NomeItem)
{
    const qsizetype p = NomeItem.indexOf(QLatin1Char('_'));
    // A name without '_' is returned whole.
    return p < 0 ? NomeItem : NomeItem.left(p);
}

QString TextoSelecionados(int Registros)
{
    return QStringLiteral("Selecionados ") + QString::number(Registros) + QStringLiteral(" registro(s)");
}

TBuscaLinhaColuna BuscaLinhaDaTabela(const Dataset &t)
{
    // The table sits behind a shared_ptr, so copies of the returned function share one hash
    // instead of each holding its own.
    auto linhas = std::make_shared<QHash<QString, TLinhaPlano>>();
    const int codTab = t.fieldIndex(QStringLiteral("CODTAB")), nomCpo = t.fieldIndex(QStringLiteral("NOMCPO")),
              tipFil = t.fieldIndex(QStringLiteral("TIPFIL")), tipCpo = t.fieldIndex(QStringLiteral("TIPCPO")),
              nomTab = t.fieldIndex(QStringLiteral("NOMTAB")), tamCpo = t.fieldIndex(QStringLiteral("TAMCPO"));
    // Without CODTAB or NOMCPO, an empty function is returned, and CalculePlanoColunas then
    // applies no work-table defaults.
    if (codTab < 0 || nomCpo < 0)
        return {};
    for (int r = 0; r < t.rowCount(); ++r) {
        // Keys are trimmed and upper-cased, with '\x01' between the parts so ("AB","C") and
        // ("A","BC") stay distinct. The first row for a key wins.
        const QString chave = t.text(r, codTab).trimmed().toUpper() + QLatin1Char('\x01') + t.text(r, nomCpo).trimmed().toUpper();
        if (linhas->contains(chave))
            continue;
        TLinhaPlano l;
        l.TIPFIL = tipFil >= 0 ? t.text(r, tipFil) : QString();
        l.TIPCPO = tipCpo >= 0 ? t.text(r, tipCpo) : QString();
        l.NOMTAB = nomTab >= 0 ? t.text(r, nomTab) : QString();
        // A missing optional column leaves its member empty, or 0 for TAMCPO.
        l.TAMCPO = tamCpo >= 0 ? int(t.asInteger(r, tamCpo)) : 0;
        linhas->insert(chave, l);
    }
    return [linhas](const QString &c, const QString &n) -> std::optional<TLinhaPlano> {
        auto it = linhas->constFind(c.trimmed().toUpper() + QLatin1Char('\x01') + n.trimmed().toUpper());
        if (it == linhas->constEnd())
            return std::nullopt;
        return *it;
    };
}

bool RegistroNoFiltro(const TFiltroGrid &Filtro, const TTestesFiltroGrid &Testes, const Dataset &Dados, int Linha)
{
    // With SoRegras set, a record the rules test rejects fails at once. A missing test accepts.
    if (Filtro.SoRegras && Testes.RegistroComRegra && !Testes.RegistroComRegra(Dados, Linha))
        return false;
    // The dynamic test applies only with Dinamico, so with both flags set a record must pass both
    // tests.
    return !Filtro.Dinamico || !Testes.FiltroVirtual || Testes.FiltroVirtual(Dados, Linha);
}

bool DefinaFiltroGrid(Dataset &Dados, const TFiltroGrid &Filtro, const TTestesFiltroGrid &Testes, QString *Erro)
{
    if (Filtro.Vazio()) {
        // An empty filter removes the callback, the filtering and the text together.
        Dados.onFilterRecord = nullptr;
        Dados.setFiltered(false);
        Dados.setFilterText(QString());
        return true;
    }
    // The lambda holds copies of Filtro and Testes, so later changes to the caller's values do not
    // affect it.
    Dados.onFilterRecord = [Filtro, Testes](const Dataset &d, int linha) {
        return RegistroNoFiltro(Filtro, Testes, d, linha);
    };
    // A filtered dataset filters again as its text changes.
    const bool filtrado = Dados.filtered();
    // A filter that is not dynamic sets empty text, leaving only the callback to decide.
    const bool aceito = Dados.setFilterText(Filtro.Dinamico ? Filtro.Texto : QString(), Erro);
    // An already filtered dataset refilters itself when its text is accepted. Otherwise
    // setFiltered(true) forces the pass, and on refusal that pass still applies the new tests.
    if (!filtrado || !aceito)
        Dados.setFiltered(true);
    return aceito;
}
