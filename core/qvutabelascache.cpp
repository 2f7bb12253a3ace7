/*
 * Creates the local tables and helpers of the metadata cache as children of one QObject, and wires
 * the post handlers of the column work table. tabela() names each table and applies an optional
 * filter. The constructor also sets the batch-move destination. PacoteVisualizador switches which
 * table the current-layout and table-list accessors return.
 */
#include "core/qvutabelascache.h"

#include "core/qvudadossessao.h"
#include "core/qvufnger_log.h"

using namespace ombrix::dataset;

namespace {

QString textoCampo(LocalTable &t, const QString &campo)
{
    // An absent field reads as an empty string, so the handlers work on rows that lack some of the
    // fields they look at.
    return t.fieldIndex(campo) >= 0 ? t.fieldValue(campo).toString() : QString();
}

} // namespace

int TBatchMove::Execute()
{
    // Both ends must be set before Execute; a missing one throws rather than copying nothing.
    if (!Source || !Destination)
        throw DatasetError(QStringLiteral("BatchMove sem origem ou destino"));
    return ombrix::dataset::BatchMove(*Source, *Destination);
}

LocalTable *TTabelasCache::tabela(const QString &Nome, const QString &Filtro)
{
    // Parented to this object, so the tables are freed with it. A filter is set and switched on
    // only when it is not empty.
    auto *t = new LocalTable(this);
    t->setObjectName(Nome);
    if (!Filtro.isEmpty()) {
        t->setFilterText(Filtro);
        t->setFiltered(true);
    }
    return t;
}

TTabelasCache::TTabelasCache(const TDadosSessao &Sessao, QObject *parent) : QObject(parent), m_sessao(Sessao)
{
    setObjectName(QStringLiteral("Cache"));
    tb_TodosCampos = tabela(QStringLiteral("tb_TodosCampos"));
    tb_PropriedadeColuna = tabela(QStringLiteral("tb_PropriedadeColuna"));
    ds_PropriedadeColuna = new DatasetModel(tb_PropriedadeColuna, this);
    ds_PropriedadeColuna->setObjectName(QStringLiteral("ds_PropriedadeColuna"));
    // Only tb_TodosCampos gets the after-post refresh; tb_PropriedadeColuna has only a before-post
    // check.
    tb_TodosCampos->afterPost = [this](LocalTable &) { tb_OrdemOrigemAfterPost(); };
    tb_TodosCampos->beforePost = [this](LocalTable &t) { return tb_TodosCamposBeforePost(t); };
    tb_PropriedadeColuna->beforePost = [this](LocalTable &t) { return tb_PropriedadeColunaBeforePost(t); };

    tb_Tabelas = tabela(QStringLiteral("tb_Tabelas"));
    tb_Relaciona = tabela(QStringLiteral("tb_Relaciona"));
    tb_LayOut = tabela(QStringLiteral("tb_LayOut"));
    tb_Grupos = tabela(QStringLiteral("tb_Grupos"));
    tb_Dominios = tabela(QStringLiteral("tb_Dominios"));
    tb_ListaVariavel = tabela(QStringLiteral("tb_ListaVariavel"));
    tb_IDF = tabela(QStringLiteral("tb_IDF"));

    tb_Temp = tabela(QStringLiteral("tb_Temp"));
    tb_BatchMove = tabela(QStringLiteral("tb_BatchMove"));
    BatchMove.Destination = tb_BatchMove;
}

QList<LocalTable *> TTabelasCache::TabelasColunas() const
{
    return {tb_TodosCampos, tb_PropriedadeColuna};
}

void TTabelasCache::tb_OrdemOrigemAfterPost()
{
    // Tables that are not active are skipped, so only open ones are refreshed.
    for (LocalTable *t : TabelasColunas())
        if (t->isActive())
            t->refresh();
}

// Only logs the row's key fields, and always lets the post go on.
bool TTabelasCache::tb_TodosCamposBeforePost(LocalTable &DataSet)
{
    const QString r = QStringLiteral("tb_TodosCamposBeforePost - ");
    GravaLog(r + QStringLiteral("Inicio"));
    GravaLog(r + (DataSet.state() == LocalTable::State::Insert ? QStringLiteral("Inserindo...")
                                                                : QStringLiteral("Alterando...")));
    for (const char *c : {"CODTAB", "CAMPO", "NOMCPO", "EXPRES", "NOMTAB", "CAPTION"})
        GravaLog(r + QString::fromLatin1(c) + QStringLiteral(": ") + textoCampo(DataSet, QString::fromLatin1(c)));
    GravaLog(r + QStringLiteral("Fim"));
    return true;
}

bool TTabelasCache::tb_PropriedadeColunaBeforePost(LocalTable &DataSet)
{
    const QString tipoFiltro = textoCampo(DataSet, QStringLiteral("PP_TIPFIL")).trimmed();
    const QString tipoCampo = textoCampo(DataSet, QStringLiteral("TIPCPO")).trimmed();
    // Filter type A or D together with field type F is refused. For example, PP_TIPFIL "A " trims
    // to "A", and with TIPCPO "F" the error is shown and false is returned.
    if ((tipoFiltro == QLatin1String("A") || tipoFiltro == QLatin1String("D")) && tipoCampo == QLatin1String("F")) {
        m_sessao.contexto().Mensagem(TTipoMensagem::Erro,
                                     QStringLiteral("Filtro \"Alfanumético\" ou \"Domínio\" pode apenas ser usado com "
                                                    "campos tipo \"Caracter\"!"),
                                     QStringLiteral("Erro"));
        return false;  // silent abort: the record stays in edit
    }
    return true;
}

// When the analysis comes from a viewer package, both accessors return tb_TodosCampos.
LocalTable *TTabelasCache::TabelaLayoutAtual() const { return PacoteVisualizador ? tb_TodosCampos : tb_LayOut; }

LocalTable *TTabelasCache::TabelaArquivosAtual() const { return PacoteVisualizador ? tb_TodosCampos : tb_Tabelas; }
