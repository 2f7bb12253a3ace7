/*
 * Builds and resets the analysis result. The constructor hooks the result set's opening to this
 * object, so each open runs qr_SQLGridBeforeOpen (Abrindo, then the maintained sums) and
 * afterwards qr_SQLGridAfterOpen (memo columns, cell editors, visible columns, then
 * ColunasProntas). Recomece clears what the last result left. The two free functions do the work
 * per field from the session's column prefixes. ColunasMemo and EditoresCelula are rebuilt on
 * every open and emptied on every restart.
 */
#include "core/qvuresultado.h"

#include "core/qvudadossessao.h"
#include "core/qvufnger_arquivos.h"
#include "core/qvufnger_log.h"
#include "core/qvupropcol.h"

using namespace ombrix::dataset;

namespace {

// The kinds that get a maintained sum: 16/32/64-bit integers, unsigned 16-bit, float,
// currency, BCD and FMTBcd.
bool tipoNumerico(FieldKind k)
{
    // AutoInc is numeric for isNumericKind but is left out here, so an identity column gets no
    // sum.
    return isNumericKind(k) && k != FieldKind::AutoInc;
}

} // namespace

const TContextoSessao &TResultadoAnalise::Contexto() const { return m_sessao.contexto(); }

TResultadoAnalise::TResultadoAnalise(const TDadosSessao &Sessao, QObject *parent) : QObject(parent), m_sessao(Sessao)
{
    setObjectName(QStringLiteral("Resultado"));
    qr_SQLGrid = new Dataset(this);
    qr_SQLGrid->setObjectName(QStringLiteral("qr_SQLGrid"));
    qr_SqlEXP = new TQueryServidor(QStringLiteral("qr_SqlEXP"), Sessao, this, qr_SQLGrid);
    ds_SQLGrid = new DatasetModel(qr_SQLGrid, this);
    ds_SQLGrid->setObjectName(QStringLiteral("ds_SQLGrid"));
    // The hooks capture this. The set is a Qt child of this object and is deleted with it, so it
    // cannot call a hook after the result is gone.
    qr_SQLGrid->beforeOpen = [this](Dataset &d) { qr_SQLGridBeforeOpen(d); };
    qr_SQLGrid->afterOpen = [this](Dataset &d) { qr_SQLGridAfterOpen(d); };
}

void TResultadoAnalise::Recomece()
{
    qr_SQLGrid->close();
    qr_SQLGrid->clearRows();
    // Nothing reads the last result's temporary files any more.
    ApagaArquivosExtraidos(ArquivosExtraidos);
    qr_SqlEXP->SQL.clear();
    qr_SqlEXP->Parametros.clear();
    Propriedades.Colunas.Clear();
    Propriedades.Consulta = TPropriedadesConsulta{};
    ColunasMemo.clear();
    EditoresCelula.clear();
    OcultaProporcoes = false;
    Selecionados.clear();
    // Emitted last, once every member is cleared, so a listener that reads the result sees it
    // empty.
    emit NovoResultado();
}

void TResultadoAnalise::qr_SQLGridBeforeOpen(Dataset &DataSet)
{
    GravaLog(QStringLiteral("qr_SQLGridBeforeOpen - Inicio"));
    emit Abrindo();
    GravaLog(QStringLiteral("qr_SQLGridBeforeOpen - Loop"));
    DefineSomasResultado(DataSet, m_sessao.contexto().Prefixos);
}

void TResultadoAnalise::qr_SQLGridAfterOpen(Dataset &DataSet)
{
    GravaLog(QStringLiteral("qr_SQLGridAfterOpen - Inicio"));
    // NovoResultado goes out first, so the windows drop what they built for the last result before
    // the memo list below is replaced.
    emit NovoResultado();
    EditoresCelula.clear();

    GravaLog(QStringLiteral("qr_SQLGridAfterOpen - Recriando objetos RichEdit"));
    ColunasMemo.clear();
    for (int i = 0; i < DataSet.fieldCount(); ++i) {
        const Field &f = DataSet.field(i);
        bool memo = f.kind == FieldKind::Memo;
        // A field is a memo when its kind is Memo or, failing that, when its column property
        // TIPCPO is "M" or "4". A field with no column properties stays a non-memo.
        if (!memo) {
            if (TPropriedadesColuna *p = ObtemPropColuna(Propriedades.Colunas, f.name))
                memo = p->TIPCPO == QLatin1String("M") || p->TIPCPO == QLatin1String("4");
        }
        if (!memo)
            continue;
        TColunaMemo c;
        c.Indice = i;
        c.Campo = f.name;
        c.Nome = QStringLiteral("RichParaGrid") + QString::number(i);
        c.Titulo = f.label().replace(QLatin1Char('~'), QLatin1Char(' '));
        ColunasMemo << c;
        // Each memo column gets two editor entries, one under the field name as it is and one in
        // upper case, so a lookup by either spelling finds it. For example, field "Obs" at
        // position 2 gives "Obs;RichEdit;RichParaGrid2;F" and "OBS;RichEdit;RichParaGrid2;F".
        EditoresCelula << f.name + QStringLiteral(";") + QStringLiteral("RichEdit;") + c.Nome + QStringLiteral(";F");
        EditoresCelula << f.name.toUpper() + QStringLiteral(";") + QStringLiteral("RichEdit;") + c.Nome
                              + QStringLiteral(";F");
    }
    // Sent before visibility is set and before ColunasProntas, so the viewers exist by the time
    // the grid dresses its columns.
    emit MemosAbertos(ColunasMemo, &DataSet);

    // The grid's model always offers the result's columns: no page switch is needed for it
    // to build them.
    GravaLog(QStringLiteral("qr_SQLGridAfterOpen - Para que Grid.FieldCount não retorne valor 0"));

    GravaLog(QStringLiteral("qr_SQLGridAfterOpen - Deixa visível na grid somente as colunas que devem ser mostradas"));
    MostraColunasResultado(DataSet, m_sessao.contexto().Prefixos, OcultaProporcoes);

    GravaLog(QStringLiteral("qr_SQLGridAfterOpen - Execute TrataColunas"));
    emit ColunasProntas();
    GravaLog(QStringLiteral("qr_SQLGridAfterOpen - Fim"));
}

void DefineSomasResultado(Dataset &DataSet, const TPrefixosColuna &Prefixos)
{
    for (int i = 0; i < DataSet.fieldCount(); ++i) {
        const Field &f = DataSet.field(i);
        // Calculated fields are skipped: they neither gain nor lose a sum.
        if (f.calculated)
            continue;
        const QString agregado = QStringLiteral("Agg_") + f.name;
        const bool existe = DataSet.hasAggregate(agregado);
        const bool numerico = tipoNumerico(f.kind);
        // A sum is added only when none exists under that name. A field that is no longer numeric
        // but still has one loses it, and a numeric field without the result prefix keeps whatever
        // it has.
        if (ComecaComPrefixo(f.name, Prefixos.Coluna) && !existe && numerico) {
            // The sum goes over the proportion companion whose name TrocaPrefixo derives when that
            // field exists and is not calculated; otherwise it goes over the field itself.
            const QString companheiro = TrocaPrefixo(f.name, Prefixos.Coluna, Prefixos.Proporcao);
            const int c = DataSet.fieldIndex(companheiro);
            const bool temCompanheiro = c >= 0 && !DataSet.field(c).calculated;
            DataSet.addAggregate(agregado, QStringLiteral("SUM(") + (temCompanheiro ? companheiro : f.name)
                                               + QStringLiteral(")"));
        } else if (existe && !numerico) {
            DataSet.removeAggregate(agregado);
        }
    }
}

void MostraColunasResultado(Dataset &DataSet, const TPrefixosColuna &Prefixos, bool OcultaProporcoes)
{
    for (int i = 0; i < DataSet.fieldCount(); ++i) {
        Field &f = DataSet.field(i);
        // Proportion columns are hidden only with OcultaProporcoes. Result and expression columns
        // are left untouched, and every other field is hidden. Nothing here sets visible to true,
        // so a field that was hidden earlier stays hidden.
        if (ComecaComPrefixo(f.name, Prefixos.Proporcao)) {
            if (OcultaProporcoes)
                f.visible = false;
        } else if (!ComecaComPrefixo(f.name, Prefixos.Coluna) && !ComecaComPrefixo(f.name, Prefixos.Expressao)) {
            f.visible = false;
        }
    }
}
