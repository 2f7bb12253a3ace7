#include "output/qvuregras.h"

#include "core/qvufnger_geral.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_paleta.h"
#include "platform/fmt/formatfloat.h"

#include <algorithm>

using ombrix::dataset::CellStyle;
using ombrix::dataset::Dataset;
using ombrix::dataset::Field;

void TListaRegras::Add(const QString &Texto, const TRegras &Regra)
{
    m_itens.push_back({Texto, Regra});
    // Bumping the revision is what makes a TAplicaRegras on this list recompile at its next call.
    ++m_revisao;
}

void TListaRegras::Clear()
{
    m_itens.clear();
    ++m_revisao;
}

namespace {

// Maps the operator text to the index that testa switches on: "<=" gives 2. An unknown text gives
// -1, which testa answers false.
int codigoOperador(const QString &Operador)
{
    static const QString ops[] = {QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="),
                                  QStringLiteral(">"), QStringLiteral(">=")};
    for (int i = 0; i < 5; ++i)
        if (Operador == ops[i])
            return i;
    return -1;
}

// The column value is on the left: operator 1 with Valor 3 and Comparacao 5 reads 3 < 5, which is
// true. "=" is exact double equality.
bool testa(int Operador, double Comparacao, double Valor)
{
    switch (Operador) {
    case 0: return Valor == Comparacao;
    case 1: return Valor < Comparacao;
    case 2: return Valor <= Comparacao;
    case 3: return Valor > Comparacao;
    case 4: return Valor >= Comparacao;
    default: return false;
    }
}

bool ehExpressao(const QString &Nome) { return ComparaInicio(Nome, QStringLiteral("EXPRES"), 6); }

QString aspas(const QString &Texto) { return QLatin1Char('"') + Texto + QLatin1Char('"'); }

// The name under which the rules of a field are kept: a proportion column is drawn
// under its data column.
QString chaveDoCampo(const QString &Nome)
{
    // "PROPOR3" becomes "COLUNA3": mid(6) drops the six-character prefix and keeps the suffix.
    if (ComparaInicio(Nome, QStringLiteral("PROPOR"), 6))
        return QStringLiteral("COLUNA") + Nome.mid(6);
    return Nome;
}

} // namespace

bool TesteRegra(const QString &Operador, double Comparacao, double Valor)
{
    return testa(codigoOperador(Operador), Comparacao, Valor);
}

QString LegendaRegra(const Field &Campo)
{
    QString t = Campo.label();
    t.replace(QLatin1Char('~'), QLatin1Char(' '));
    return t;
}

void TAplicaRegras::Compile(const Dataset &ds)
{
    // The dataset address, list revision and field count recorded here are what garanta compares
    // to decide whether to recompile.
    m_ds = &ds;
    m_revisao = m_lista.Revisao();
    m_qtdCampos = ds.fieldCount();
    m_regras.clear();
    // One index list per field, sized now so combine only needs a range test before indexing by
    // field number.
    m_regrasDoCampo.assign(size_t(ds.fieldCount()), {});
    m_regrasTodos.clear();
    m_linhaCache = -1;

    // Built once for all rules; it formats the literal comparison values in the condition texts.
    const QString mascara = MontaMascaraNumerica(false, 2, QStringLiteral("F"));
    const auto &itens = m_lista.Itens();
    for (const auto &item : itens) {
        const TRegras &r = item.Regra;
        const int teste = ds.fieldIndex(r.REGRA_COLUNA);
        // A rule with a missing tested column gets no Compilada, so m_regras holds only resolved
        // rules, still in list order.
        if (teste < 0) {
            GravaLog(QStringLiteral("Regra ignorada: a coluna testada \"%1\" não existe no resultado.")
                         .arg(r.REGRA_COLUNA));
            continue;
        }
        // TemAcao is false when the rule sets no colour and no style; acumule skips such rules
        // without evaluating them.
        Compilada c{&r, teste, -1, ehExpressao(r.REGRA_COLUNA), false, codigoOperador(r.REGRA_OPERADOR),
                    !r.ACAO_CORFONNULL || !r.ACAO_CORFUNNULL || r.ACAO_ITALICO == QLatin1String("T")
                        || r.ACAO_NEGRITO == QLatin1String("T") || r.ACAO_TACHADO == QLatin1String("T"),
                    {}};
        QString comparacao;
        // Any REGRA_VAL_COL other than "V" compares with another column, which must also be a
        // field of the dataset.
        if (r.REGRA_VAL_COL != QLatin1String("V")) {
            const int comp = ds.fieldIndex(r.REGRA_VC_COLUNA);
            if (comp < 0) {
                GravaLog(QStringLiteral("Regra ignorada: a coluna de comparação \"%1\" não existe no resultado.")
                             .arg(r.REGRA_VC_COLUNA));
                continue;
            }
            c.CampoComparacao = comp;
            c.ComparacaoExpressao = ehExpressao(r.REGRA_VC_COLUNA);
            comparacao = aspas(LegendaRegra(ds.field(comp)));
        } else {
            comparacao = ombrix::fmt::FormatFloat(mascara, r.REGRA_VC_VALOR);
        }
        // For a column comparison the text reads like "Total" >= "Meta", with both captions taken
        // through LegendaRegra.
        c.Condicao = aspas(LegendaRegra(ds.field(teste))) + QLatin1Char(' ') + r.REGRA_OPERADOR + QLatin1Char(' ')
            + comparacao;
        // The position in m_regras is the rule's rank: acumule lets a higher index win the
        // colours, so list order decides precedence.
        const int indice = int(m_regras.size());
        m_regras.push_back(std::move(c));

        if (item.Texto == QLatin1String("Todos")) {
            m_regrasTodos.push_back(indice);
            continue;
        }
        for (int f = 0; f < ds.fieldCount(); ++f)
            if (item.Texto == chaveDoCampo(ds.field(f).name))
                m_regrasDoCampo[size_t(f)].push_back(indice);
    }
    // Every outcome starts unknown (-1), one slot per compiled rule.
    m_cache.assign(m_regras.size(), -1);
}

void TAplicaRegras::garanta(const Dataset &ds) const
{
    // A different dataset address, a new list revision or a changed field count each trigger a
    // recompile; the compiled state is mutable so this works from const methods.
    if (m_ds != &ds || m_revisao != m_lista.Revisao() || m_qtdCampos != ds.fieldCount())
        const_cast<TAplicaRegras *>(this)->Compile(ds);
}

double TAplicaRegras::valor(const Dataset &ds, int row, int field, bool expressao, bool Avalia) const
{
    // The value is computed only with Avalia on, an expression column and an evaluator set;
    // otherwise the stored field value is read, even for expression columns.
    if (Avalia && expressao && m_avaliador)
        return m_avaliador(ds, row, field);
    return ds.asFloat(row, field);
}

void TAplicaRegras::registro(const Dataset &ds, int row, bool Avalia) const
{
    if (row != m_linhaCache || Avalia != m_avaliaCache || ds.dataVersion() != m_versaoCache) {
        std::fill(m_cache.begin(), m_cache.end(), -1);
        m_linhaCache = row;
        m_avaliaCache = Avalia;
        m_versaoCache = ds.dataVersion();
        m_todosProntas = false;
    }
}

bool TAplicaRegras::vale(const Dataset &ds, int row, int regra, bool Avalia) const
{
    registro(ds, row, Avalia);
    // A reference into the memo, so the outcome computed below is stored in place for the next
    // cell of the same record.
    signed char &memo = m_cache[size_t(regra)];
    if (memo < 0) {
        const Compilada &c = m_regras[size_t(regra)];
        const double v = valor(ds, row, c.CampoTeste, c.TesteExpressao, Avalia);
        // A rule without a comparison column compares with its stored literal value.
        const double comp = c.CampoComparacao >= 0
            ? valor(ds, row, c.CampoComparacao, c.ComparacaoExpressao, Avalia)
            : c.Regra->REGRA_VC_VALOR;
        memo = testa(c.Operador, comp, v) ? 1 : 0;
    }
    return memo == 1;
}

// Adds what the given rules (in list order) do when they hold: of the colours the later
// rule's stays, whatever order the lists are added in; the font styles accumulate.
void TAplicaRegras::acumule(const Dataset &ds, int row, const std::vector<int> &Regras, bool Avalia, Acoes &a) const
{
    const auto cor = [](bool &tem, qint32 &cor, int &ult, qint32 valor, int i) {
        if (!tem || i > ult) {
            tem = true;
            cor = valor;
            ult = i;
        }
    };
    // Styles only ever turn on; the highest index is kept so the explanation names the last rule
    // that set it.
    const auto estilo = [](bool &tem, int &ult, int i) {
        tem = true;
        ult = std::max(ult, i);
    };
    for (int i : Regras) {
        const Compilada &c = m_regras[size_t(i)];
        // Rules without an action are skipped before vale, so their conditions are never
        // evaluated.
        if (!c.TemAcao || !vale(ds, row, i, Avalia))
            continue;
        const TRegras &r = *c.Regra;
        if (!r.ACAO_CORFONNULL)
            cor(a.TemCorFon, a.CorFon, a.UltCorFon, r.ACAO_CORFON, i);
        if (!r.ACAO_CORFUNNULL)
            cor(a.TemCorFun, a.CorFun, a.UltCorFun, r.ACAO_CORFUN, i);
        if (r.ACAO_ITALICO == QLatin1String("T"))
            estilo(a.Italico, a.UltItalico, i);
        if (r.ACAO_NEGRITO == QLatin1String("T"))
            estilo(a.Negrito, a.UltNegrito, i);
        if (r.ACAO_TACHADO == QLatin1String("T"))
            estilo(a.Tachado, a.UltTachado, i);
    }
}

bool TAplicaRegras::combine(const Dataset &ds, int row, int field, bool Avalia, Acoes &a) const
{
    garanta(ds);
    // garanta runs first so the size test uses the current compile; an out-of-range field or a
    // negative row means no rule applies.
    if (field < 0 || field >= int(m_regrasDoCampo.size()) || row < 0)
        return false;
    registro(ds, row, Avalia);
    if (!m_todosProntas) {
        m_acoesTodos = {};
        acumule(ds, row, m_regrasTodos, Avalia, m_acoesTodos);
        m_todosProntas = true;
    }
    a = m_acoesTodos;
    acumule(ds, row, m_regrasDoCampo[size_t(field)], Avalia, a);
    return a.Alguma();
}

std::optional<TRegras> TAplicaRegras::ExpliqueRegras(const Dataset &ds, int row, int field, bool Avalia) const
{
    Acoes a;
    if (!combine(ds, row, field, Avalia, a))
        return std::nullopt;
    // Each explanation names the condition of the rule with the highest index that set that
    // action.
    const auto porque = [this](int i) { return QStringLiteral(" porque ") + m_regras[size_t(i)].Condicao; };
    TRegras r;
    if (a.TemCorFon) {
        r.ACAO_CORFON = a.CorFon;
        r.ACAO_CORFONNULL = false;
        r.REGRA_ACAO_CORFON = QStringLiteral("O texto está com a cor ") + NomeCor(a.CorFon) + porque(a.UltCorFon);
    }
    if (a.TemCorFun) {
        r.ACAO_CORFUN = a.CorFun;
        r.ACAO_CORFUNNULL = false;
        r.REGRA_ACAO_CORFUN = QStringLiteral("A célula está com a cor ") + NomeCor(a.CorFun) + porque(a.UltCorFun);
    }
    if (a.Italico) {
        r.ACAO_ITALICO = QStringLiteral("T");
        r.REGRA_ACAO_ITALICO = QStringLiteral("O texto está em ITÁLICO") + porque(a.UltItalico);
    }
    if (a.Negrito) {
        r.ACAO_NEGRITO = QStringLiteral("T");
        r.REGRA_ACAO_NEGRITO = QStringLiteral("O texto está em NEGRITO") + porque(a.UltNegrito);
    }
    if (a.Tachado) {
        r.ACAO_TACHADO = QStringLiteral("T");
        r.REGRA_ACAO_TACHADO = QStringLiteral("O texto está TACHADO") + porque(a.UltTachado);
    }
    return r;
}

std::optional<TRegras> TAplicaRegras::ExpliqueRegras(const Dataset &ds, int row, const QString &Campo,
                                                     bool Avalia) const
{
    // The name goes through the same proportion mapping, so "PROPOR3" explains the rules of
    // "COLUNA3"; a name not in the dataset gives -1 and no result.
    return ExpliqueRegras(ds, row, ds.fieldIndex(chaveDoCampo(Campo)), Avalia);
}

bool TAplicaRegras::EstiloCelula(const Dataset &ds, int row, int field, CellStyle &Estilo) const
{
    Acoes a;
    // Cell painting passes Avalia false, so expression columns are read as stored.
    if (!combine(ds, row, field, false, a))
        return false;
    // Italic, bold and strike-through take exactly the rules' values and underline is cleared, so
    // a bold font from the column properties is dropped when an applying rule does not set bold.
    QFont fonte = Estilo.font.value_or(QFont());
    fonte.setItalic(a.Italico);
    fonte.setBold(a.Negrito);
    fonte.setStrikeOut(a.Tachado);
    fonte.setUnderline(false);
    Estilo.font = fonte;
    // Colours are $BBGGRR: red in the low byte.
    const auto cor = [](qint32 c) {
        // System colours are resolved first; then 0x0000FF gives red 255, green 0, blue 0.
        c = ResolveCorSistema(c);
        return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    };
    if (a.TemCorFon)
        Estilo.foreground = cor(a.CorFon);
    if (a.TemCorFun)
        Estilo.background = cor(a.CorFun);
    return true;
}

QString TAplicaRegras::ExplicacaoRegras(const Dataset &ds, int row, int field) const
{
    const auto r = ExpliqueRegras(ds, row, field, false);
    if (!r)
        return {};
    QString t;
    for (const QString *p : {&r->REGRA_ACAO_CORFON, &r->REGRA_ACAO_CORFUN, &r->REGRA_ACAO_ITALICO,
                             &r->REGRA_ACAO_NEGRITO})
        if (!p->isEmpty())
            t += *p + QStringLiteral("; ");
    return t + r->REGRA_ACAO_TACHADO;
}

bool TAplicaRegras::RegistroComRegra(const Dataset &ds, int row) const
{
    // An empty list answers without compiling.
    if (m_lista.isEmpty())
        return false;
    garanta(ds);
    for (int f = 0; f < ds.fieldCount(); ++f) {
        Acoes a;
        // Hidden columns are skipped and evaluation is on, so expression columns go through the
        // evaluator; the first column with any action ends the search.
        if (ds.field(f).visible && combine(ds, row, f, true, a))
            return true;
    }
    return false;
}
