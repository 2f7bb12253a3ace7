/*
 * Builds the result filter's rows from the shown fields of a dataset, each row seeded from the
 * filter its column properties keep. It then confirms those rows as the form's OK would, writes
 * the chosen filters back to the column properties and assembles the result filter;
 * FiltroGuardadoResultado chains these two steps. TCondicaoCalculadas keeps an evaluator over a
 * result-set source: Compile must come before Avalie, which is asked per physical row. Libere
 * drops the source, so later Avalie calls pass every record.
 */
#include "query/qvufiltroresultado.h"

#include "core/qvufnger_conversao.h"
#include "platform/dataset/dataset.h"
#include "platform/erro.h"
#include "query/qvucondicoes.h"
#include "query/qvuexprecampo.h"
#include "query/qvufiltros.h"
#include "query/qvuoperadores.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace {

// Only the first six characters of each string are compared, ignoring case: "abcdefXY" matches a
// prefix "ABCDEF123". Shorter strings are compared whole.
bool comeca(const QString &Nome, const QString &Prefixo)
{
    return Nome.left(6).compare(Prefixo.left(6), Qt::CaseInsensitive) == 0;
}

} // namespace

QString TextoValorFiltro(const QVariant &Valor)
{
    switch (Valor.typeId()) {
    case QMetaType::QDate:
    case QMetaType::QDateTime: return TextoDataFiltro(Valor);
    // An invalid time gives an empty text instead of a formatted one.
    case QMetaType::QTime: return Valor.toTime().isValid() ? Valor.toTime().toString(QStringLiteral("HH:mm")) : QString();
    default: return Valor.toString();
    }
}

QString TipoDadoResultado(ombrix::dataset::FieldKind Kind)
{
    using ombrix::dataset::FieldKind;
    // Every text kind becomes "A" before the switch. Kinds the switch does not list, numeric ones
    // among them, fall to "N".
    if (ombrix::dataset::isTextKind(Kind))
        return QStringLiteral("A");
    switch (Kind) {
    case FieldKind::Date: return QStringLiteral("D");
    case FieldKind::DateTime:
    case FieldKind::TimeStamp: return QStringLiteral("@");
    case FieldKind::Boolean: return QStringLiteral("L");
    default: return QStringLiteral("N");
    }
}

QList<TLinhaFiltroCampo> LinhasFiltroResultado(const ombrix::dataset::Dataset &Dados, const TRegistroPropColuna &Colunas,
                                               const TPrefixosColuna &Prefixos, const TDicionario *Dicionario)
{
    // Stands in when Dicionario is null, because CriaListaFiltros takes a reference.
    static const TDicionario semDicionario;
    QList<TLinhaFiltroCampo> r;
    for (int i = 0; i < Dados.fieldCount(); ++i) {
        const ombrix::dataset::Field &f = Dados.field(i);
        if (!f.visible)
            continue;
        const TPropriedadesColuna *p = Colunas.Find(f.name);
        const std::optional<TColunaDicionario> coluna =
            ColunaFiltroResultado(f.name, TipoDadoResultado(f.kind), Prefixos, p, Dicionario);
        // Fields for which ColunaFiltroResultado gives no column get no row.
        if (!coluna)
            continue;
        TLinhaFiltroCampo l;
        l.Campo = f.name;
        // The user's name from the column properties wins over the field's own label.
        l.Rotulo = !p->PP_NOMUSU.isEmpty() ? p->PP_NOMUSU : f.label();
        l.Texto = ombrix::dataset::isTextKind(f.kind);
        // A column counts as calculated when its name starts with the expression prefix, judged on
        // the first six characters.
        l.Calculada = comeca(f.name, Prefixos.Expressao);
        // Origin "F" and the kept operator and values make the row start from the column's saved
        // filter.
        TContextoFiltro ctx;
        ctx.Origem = QStringLiteral("F");
        ctx.FiltroIdx = p->FILTROIDX;
        ctx.FiltroDe = p->FILTRODE;
        ctx.FiltroAte = p->FILTROATE;
        l.Filtro = CriaListaFiltros(Dicionario ? *Dicionario : semDicionario, *coluna, coluna->TIPDAD,
                                    QStringLiteral("00"), ctx);
        // Label and hint show the caption with '~' as blanks: "Valor~Total" becomes "Valor Total".
        l.Filtro.Label = l.Filtro.Hint = QString(l.Rotulo).replace(QLatin1Char('~'), QLatin1Char(' '));
        r << l;
    }
    return r;
}

TFiltroResultado FiltroDasLinhas(QList<TLinhaFiltroCampo> Linhas, TRegistroPropColuna &Colunas, bool Diferenciar,
                                 QString *Erro)
{
    QList<TLinhaFiltroResultado> linhas;
    QStringList de, ate;
    for (TLinhaFiltroCampo &c : Linhas) {
        TLinhaFiltro &l = c.Filtro;
        const QString tipo = l.TipoFiltro.left(1);
        // Kinds "D" and "V" pick from a list, so they have no typed values; their choice comes
        // from ValorEscolhaResultado.
        const bool lista = tipo == u"D" || tipo == u"V";
        // The row's editors show its values; its operator's rules then apply (a period
        // fills its dates, the editors follow the operator).
        QString textoDe = lista ? QString() : TextoValorFiltro(l.ValorDe);
        QString textoAte = lista ? QString() : TextoValorFiltro(l.ValorAte);
        if (!lista) {
            DefinaValorFiltro(l, false, textoDe);
            DefinaValorFiltro(l, true, textoAte);
        }
        // ComboBoxFiltroCloseUp works on a TFonteConsulta, so the row goes in as its only filter,
        // at index 0, and is copied back.
        TFonteConsulta fonte;
        fonte.Filtros = {l};
        ComboBoxFiltroCloseUp(fonte, 0);
        l = fonte.Filtros.constFirst();
        if (!lista) {
            // Closing up a date filter can fill its dates, for example from a period, so the texts
            // are read again.
            if (FiltroData(l.Filtro)) {
                textoDe = TextoValorFiltro(l.ValorDe);
                textoAte = TextoValorFiltro(l.ValorAte);
            }
            // Confirmed: the values read as their editors hold them.
            const bool deHabilitado = l.EditoresHabilitados;
            // The "until" value counts only for kind "I" and only while its editor is enabled.
            const bool ateHabilitado = l.TipoFiltro == u"I" && l.AteHabilitado;
            l.AteHabilitado = ateHabilitado;
            l.ValorDe = textoDe;
            l.ValorAte = textoAte;
            // The "from" value is checked before the "until" one, and only the first error is
            // reported.
            QString erro = deHabilitado ? DefinaValorFiltro(l, false, textoDe) : QString();
            if (erro.isEmpty() && ateHabilitado)
                erro = DefinaValorFiltro(l, true, textoAte);
            if (!erro.isEmpty()) {
                if (Erro)
                    *Erro = erro;
                // Returning here leaves every column property untouched, since they are reset only
                // after all rows succeed.
                return {};
            }
        }
        linhas.append({{c.Campo, c.Calculada, c.Texto}, l});
        de << (lista ? ValorEscolhaResultado(l) : textoDe);
        ate << (lista ? QString() : textoAte);
    }
    // Every column's properties lose their filter; the rows chosen set it again.
    for (const auto &e : Colunas) {
        e.Objeto->FILTROIDX = 0;
        e.Objeto->FILTRODE.clear();
        e.Objeto->FILTROATE.clear();
    }
    for (int i = 0; i < linhas.size(); ++i)
        if (TPropriedadesColuna *p = Colunas.Find(linhas[i].Coluna.Campo); p && linhas[i].Filtro.Operador > 0) {
            p->FILTROIDX = linhas[i].Filtro.Operador;
            p->FILTRODE = de[i];
            p->FILTROATE = ate[i];
        }
    return MonteFiltroResultado(linhas, Diferenciar);
}

TFiltroResultado FiltroGuardadoResultado(const ombrix::dataset::Dataset &Dados, TRegistroPropColuna &Colunas,
                                         const TPrefixosColuna &Prefixos, const TDicionario *Dicionario,
                                         bool Diferenciar, QString *Erro)
{
    return FiltroDasLinhas(LinhasFiltroResultado(Dados, Colunas, Prefixos, Dicionario), Colunas, Diferenciar, Erro);
}

// ---- the condition over calculated columns --------------------------------------------

using namespace ombrix::query;

struct TCondicaoCalculadas::Dados {
    std::unique_ptr<ombrix::query::TPSEvDadosResultado> fonte;
    TPSEvDatasetList lista;
    TPSEvaluator avaliador;
};

TCondicaoCalculadas::TCondicaoCalculadas() : m(std::make_unique<Dados>()) {}
TCondicaoCalculadas::~TCondicaoCalculadas() = default;

bool TCondicaoCalculadas::Compile(const ombrix::dataset::Dataset &Conjunto, const QString &Expressao)
{
    // Cleared first, so an empty or failing condition leaves no earlier expression compiled.
    m->avaliador.SetExpression(QString());
    if (Expressao.trimmed().isEmpty())
        return false;
    // m->lista holds the raw pointer owned by fonte, and the evaluator points at that list; both
    // live in Dados for as long as the evaluator uses them.
    m->fonte = std::make_unique<ombrix::query::TPSEvDadosResultado>(Conjunto);
    m->lista = {m->fonte.get()};
    m->avaliador.Datasets = &m->lista;
    try {
        m->avaliador.SetExpression(Expressao);
    } catch (const ombrix::Erro &) {
        return false;
    }
    return m->avaliador.Compiled();
}

bool TCondicaoCalculadas::Avalie(int Linha, QString *Erro)
{
    // A record passes when no source exists or when a field read by the condition has left the
    // dataset.
    if (!m->fonte || !m->fonte->CamposPresentes())
        return true;
    m->fonte->SetRow(Linha);
    TPSEvResult r;
    try {
        m->avaliador.Evaluate(r);
    } catch (const ombrix::Erro &e) {
        *Erro = e.mensagem();
        return false;
    }
    // A result that is not a boolean rejects the record with a fixed message.
    if (r.Kind != ekBoolean) {
        *Erro = QStringLiteral("Error in expression");
        return false;
    }
    return r.BoolValue;
}

void TCondicaoCalculadas::Libere() { m->fonte.reset(); }
