/*
 * Gathers everything a viewer package of one analysis run carries and returns it as one
 * TConteudoPacote. ConteudoPacoteAnalise drives the work. It cuts subsets of three dictionary
 * tables by the run's source codes and by the value-list names read from the column work table. It
 * turns properties and rules into text rows and adds named string vectors. Last it attaches the
 * result rows and the analysis XML, then counts the virtual columns by the kind of the expression
 * fields that hold their saved values.
 */
#include "formats/qvupacoteanalise.h"

#include "core/qvufnger_conversao.h"
#include "core/qvufnger_geral.h"
#include "core/qvufnger_log.h"
#include "formats/qvuanalise_grava.h"
#include "formats/qvupacote.h"
#include "output/qvuregras.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/localtable.h"

using ombrix::dataset::Dataset;
using ombrix::dataset::LocalTable;

// ---- the package of a result ------------------------------------------------------------------

std::shared_ptr<Dataset> SubconjuntoTabela(LocalTable *t, const QStringList &Campos, const QStringList &Codigos)
{
    // The result is never null: with no table, or one that does not exist or will not open, the
    // caller gets an empty dataset with no fields.
    auto r = std::make_shared<Dataset>();
    if (!t)
        return r;
    if (!t->isActive() && t->exists())
        t->open();
    if (!t->isActive())
        return r;
    // Calculated fields are left out of both the field list and every copied row, so each row's
    // values line up one to one with the added fields.
    for (int f = 0; f < t->fieldCount(); ++f)
        if (!t->field(f).calculated)
            r->addField(t->field(f));
    // Names in Campos that the table lacks are dropped; if none is found the copy keeps all fields
    // but gets no rows.
    QList<int> chaves;
    for (const QString &c : Campos)
        if (const int i = t->fieldIndex(c); i >= 0)
            chaves << i;
    // Rows are visited through rowAt, so the copy follows that order. A row enters when any key
    // field's trimmed text equals one of Codigos exactly, case included, e.g. " 12 " matches "12".
    for (int p = 0; p < t->recordCount(); ++p) {
        const int linha = t->rowAt(p);
        bool entra = false;
        for (int k : chaves)
            entra = entra || Codigos.contains(t->value(linha, k).toString().trimmed());
        if (!entra)
            continue;
        QVariantList v;
        for (int f = 0; f < t->fieldCount(); ++f)
            if (!t->field(f).calculated)
                v << t->value(linha, f);
        r->appendRow(v);
    }
    r->open();
    return r;
}

// Needs an open work table with both TIPFIL and CAMPO fields, else returns empty. Names keep their
// first-seen order and a repeat is added once. For CAMPO "A;LISTA1;X" the name is "LISTA1"; a
// CAMPO with no ";" yields an empty name, also kept once.
QStringList ListasDeValoresColunas(const Dataset *OxCol)
{
    QStringList r;
    if (!OxCol || !OxCol->isActive() || OxCol->fieldIndex(QStringLiteral("TIPFIL")) < 0
        || OxCol->fieldIndex(QStringLiteral("CAMPO")) < 0)
        return r;
    for (int i = 0; i < OxCol->rowCount(); ++i) {
        const QString tipo = OxCol->value(i, QStringLiteral("TIPFIL")).toString();
        // Only the second character of TIPFIL is compared, upper-cased, so "xv" and "XV" both
        // qualify and a one-character kind never does.
        if (tipo.mid(1, 1).toUpper() != QLatin1String("V"))
            continue;
        const QString lista = OxCol->value(i, QStringLiteral("CAMPO")).toString().section(QLatin1Char(';'), 1, 1);
        if (!r.contains(lista))
            r << lista;
    }
    return r;
}

// Yields the 18 values of a REGRAS row in a fixed order that a reader of the package must follow;
// the two "null colour" flags become "S" or "N" and the colours are written as decimal integers.
QStringList LinhaRegraPacote(const TRegras &r)
{
    auto sn = [](bool b) { return b ? QStringLiteral("S") : QStringLiteral("N"); };
    return {r.REGRA_COLUNA,       r.REGRA_OPERADOR,     r.REGRA_VAL_COL,      NumeroParaTexto(r.REGRA_VC_VALOR),
            r.REGRA_VC_COLUNA,    r.ACAO_COLUNA,        QString::number(r.ACAO_CORFON), QString::number(r.ACAO_CORFUN),
            sn(r.ACAO_CORFONNULL), sn(r.ACAO_CORFUNNULL), r.ACAO_ITALICO,       r.ACAO_NEGRITO,
            r.ACAO_TACHADO,       r.REGRA_ACAO_CORFON,  r.REGRA_ACAO_CORFUN,  r.REGRA_ACAO_ITALICO,
            r.REGRA_ACAO_NEGRITO, r.REGRA_ACAO_TACHADO};
}

// The result rows of a package hold its virtual columns as the values they had, as
// expression fields captioned like them: for each virtual column, in order, the last such
// field of its caption not taken by a column before it (-1 when there is none).
std::vector<int> VirtuaisGravadasPacote(const Dataset &Grade, const TDocumentoAnalise &Doc)
{
    // A document with no VIRTUAL table gives an empty vector, not one -1 per column.
    std::vector<int> r;
    const TTabelaAnalise *t = Doc.Tabela(QStringLiteral("VIRTUAL"));
    if (!t)
        return r;
    QHash<QString, std::vector<int>> porLegenda;
    // Fields are pushed in rising index, so back() is the highest index still free. Example: two
    // virtual columns captioned "Total" with fields 5 and 9 get 9 then 5; a third gets -1.
    for (int i = 0; i < Grade.fieldCount(); ++i) {
        const ombrix::dataset::Field &f = Grade.field(i);
        // The "EXPRES" prefix is matched case-insensitively; fields without it are never taken,
        // whatever their caption.
        if (f.name.startsWith(QLatin1String("EXPRES"), Qt::CaseInsensitive))
            porLegenda[f.displayLabel].push_back(i);
    }
    for (const TColunaVirtualAnalise &v : t->Virtuais) {
        const auto campos = porLegenda.find(v.Descricao);
        if (campos == porLegenda.end() || campos->empty()) {
            r.push_back(-1);
            continue;
        }
        r.push_back(campos->back());
        campos->pop_back();
    }
    return r;
}

void ContaVirtuaisPacote(ombrix::pacote::TConteudoPacote &C, const std::vector<int> &Gravadas)
{
    using ombrix::dataset::FieldKind;
    // Both counters are reset first, so calling this again replaces the counts rather than adding
    // to them.
    C.VirtuaisNumericas = C.VirtuaisTextos = 0;
    for (const int i : Gravadas) {
        // An entry of -1, or a package with no Grade, is counted as text; Boolean fields are
        // counted with the numeric ones.
        const FieldKind k = i >= 0 && C.Grade ? C.Grade->field(i).kind : FieldKind::String;
        if (ombrix::dataset::isNumericKind(k) || k == FieldKind::Boolean)
            ++C.VirtuaisNumericas;
        else
            ++C.VirtuaisTextos;
    }
}

// The log lines mark each step of the build in the program's log, in the order the subsets are
// made.
ombrix::pacote::TConteudoPacote ConteudoPacoteAnalise(const TDocumentoAnalise &Doc, const TAnaliseExecutada &x,
                                                      const TTabelasPacote &Tabelas, const QString &NomeEmpresa)
{
    namespace pk = ombrix::pacote;
    pk::TConteudoPacote c;
    GravaLog(QStringLiteral("CriaTabelasVDD_TMP - ExecuteExporteTabela OX_SQL"));
    // A relation row is kept when either its CODORI or its CODDES is one of the run's source
    // codes.
    c.OxSql = SubconjuntoTabela(Tabelas.Relaciona, {QStringLiteral("CODORI"), QStringLiteral("CODDES")}, x.CodigosFontes);
    GravaLog(QStringLiteral("CriaTabelasVDD_TMP - ExecuteExporteTabela OX_LIS"));
    // The value-list rows kept are those whose ARQUIVO names a list that some filter of the work
    // table uses.
    c.OxLis = SubconjuntoTabela(Tabelas.ListaVariavel, {QStringLiteral("ARQUIVO")}, ListasDeValoresColunas(x.Colunas.get()));
    GravaLog(QStringLiteral("CriaTabelasVDD_TMP - ExecuteExporteTabela DOM"));
    c.OxDom = SubconjuntoTabela(Tabelas.Dominios, {QStringLiteral("CODARQ")}, x.CodigosFontes);
    GravaLog(QStringLiteral("CriaTabelasVDD_TMP - ExecuteExporteTabela OX_COL"));
    // The work table is shared with the run, not copied; with no work table an empty dataset
    // stands in so OxCol is never null.
    c.OxCol = x.Colunas ? x.Colunas : std::make_shared<Dataset>();
    GravaLog(QStringLiteral("CriaTabelasVDD_TMP - Incluindo registros em PROPCONSULTA"));
    if (x.Propriedades)
        for (const auto &e : *x.Propriedades)
            c.Propriedades << pk::LinhaPropriedade(*e.Objeto);
    GravaLog(QStringLiteral("CriaTabelasVDD_TMP - Incluindo registros em REGRAS"));
    for (const TRegraAnalise &g : x.Regras)
        c.Regras << LinhaRegraPacote(RegraDaAnalise(g));
    c.Vetores << pk::TVetorPacote{QStringLiteral("STRCOD"), x.CodigosFontes};
    c.Vetores << pk::TVetorPacote{QStringLiteral("CB_TOTALIZARATE"), x.NiveisTotal};
    c.Vetores << pk::TVetorPacote{QStringLiteral("LBFONTES"), x.TextosFontes};
    // CMEMOFILTRO always holds at least one item: a run with no filter descriptions gets a single
    // empty string.
    c.Vetores << pk::TVetorPacote{QStringLiteral("CMEMOFILTRO"),
                                  x.DescricaoFiltros.isEmpty() ? QStringList{QString()} : x.DescricaoFiltros};
    c.Vetores << pk::TVetorPacote{QStringLiteral("LABELGRID"), {x.Titulo}};
    c.Vetores << pk::TVetorPacote{QStringLiteral("CNOMEEMPRESA"), {NomeEmpresa}};
    // CSQLDIAMESANO is present only when the run has that text, so readers must allow for its
    // absence.
    if (!x.DiaMesAno.isEmpty())
        c.Vetores << pk::TVetorPacote{QStringLiteral("CSQLDIAMESANO"), {x.DiaMesAno}};
    c.Vetores << pk::TVetorPacote{QStringLiteral("VERSAO"), {pk::VersaoPacote()}};
    // The three ABC vectors are added together or not at all.
    if (x.ABC) {
        c.Vetores << pk::TVetorPacote{QStringLiteral("PN_GRAFICOABC"), {QStringLiteral("ABC")}};
        c.Vetores << pk::TVetorPacote{QStringLiteral("CGRAFICOCOLVALOR"), {x.CampoValorABC}};
        c.Vetores << pk::TVetorPacote{QStringLiteral("CANALISARABC"), {x.CampoAnalisadoABC}};
    }
    c.Grade = x.Dados;
    c.Formato = EscrevaAnaliseXml(Doc);
    // Without result rows the virtual counts are not touched and keep whatever TConteudoPacote
    // starts with.
    if (c.Grade)
        ContaVirtuaisPacote(c, VirtuaisGravadasPacote(*c.Grade, Doc));
    return c;
}
