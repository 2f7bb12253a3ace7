#include "core/qvdmain.h"

#include "core/qvucache_sql.h"
#include "core/qvufnger_dialeto.h"
#include "core/qvufnger_geral.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "core/qvuprefixos.h"
#include "core/qvupropcol.h"
#include "platform/dataset/sqlfill.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace ombrix::dataset;

TdmLogoAppForm *dmLogoAppForm = nullptr;

namespace {

// The kinds that get a maintained sum: 16/32/64-bit integers, unsigned 16-bit, float,
// currency, BCD and FMTBcd.
bool tipoNumerico(FieldKind k)
{
    switch (k) {
    case FieldKind::SmallInt:
    case FieldKind::Integer:
    case FieldKind::Word:
    case FieldKind::LargeInt:
    case FieldKind::Float:
    case FieldKind::Currency:
    case FieldKind::BCD:
    case FieldKind::FMTBcd:
        return true;
    default:
        return false;
    }
}

QString textoCampo(LocalTable &t, const QString &campo)
{
    return t.fieldIndex(campo) >= 0 ? t.fieldValue(campo).toString() : QString();
}

} // namespace

// ---- server queries --------------------------------------------------------------------

TQueryServidor::TQueryServidor(const QString &Nome, TdmLogoAppForm *Modulo, Dataset *Destino)
    : QObject(Modulo), m_modulo(Modulo), m_destino(Destino)
{
    setObjectName(Nome);
    m_proprio.setObjectName(Nome);
}

QSqlDatabase TQueryServidor::Conexao() const { return m_modulo->SQLConnection(); }

void TQueryServidor::Abre()
{
    if (BeforeOpen)
        BeforeOpen();
    Dataset &d = Dados();
    d.close();
    openQuery(d, Conexao(), SQL, Parametros);
}

void TQueryServidor::Fecha() { Dados().close(); }

int TQueryServidor::ExecSQL()
{
    QSqlQuery q(Conexao());
    if (!q.prepare(SQL))
        throw DatasetError(q.lastError().text());
    for (int i = 0; i < Parametros.size(); ++i)
        q.bindValue(i, Parametros[i]);
    if (!q.exec())
        throw DatasetError(q.lastError().text());
    return q.numRowsAffected();
}

int TBatchMove::Execute()
{
    if (!Source || !Destination)
        throw DatasetError(QStringLiteral("BatchMove sem origem ou destino"));
    return ombrix::dataset::BatchMove(*Source, *Destination);
}

// ---- the module ----------------------------------------------------------------------------

Dataset *TdmLogoAppForm::dados(const QString &Nome)
{
    auto *d = new Dataset(this);
    d->setObjectName(Nome);
    return d;
}

LocalTable *TdmLogoAppForm::tabela(const QString &Nome, const QString &Filtro)
{
    auto *t = new LocalTable(this);
    t->setObjectName(Nome);
    if (!Filtro.isEmpty()) {
        t->setFilterText(Filtro);
        t->setFiltered(true);
    }
    return t;
}

DatasetModel *TdmLogoAppForm::fonte(const QString &Nome, Dataset *Dados)
{
    auto *m = new DatasetModel(Dados, this);
    m->setObjectName(Nome);
    return m;
}

TdmLogoAppForm::TdmLogoAppForm(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dmLogoAppForm"));
    dmLogoAppForm = this;

    qr_SQLGrid = dados(QStringLiteral("qr_SQLGrid"));
    qr_SqlEXP = new TQueryServidor(QStringLiteral("qr_SqlEXP"), this, qr_SQLGrid);
    ds_SQLGrid = fonte(QStringLiteral("ds_SQLGrid"), qr_SQLGrid);
    qr_SQLGrid->beforeOpen = [this](Dataset &d) { qr_SQLGridBeforeOpen(d); };
    qr_SQLGrid->afterOpen = [this](Dataset &d) { qr_SQLGridAfterOpen(d); };
    qr_SQLGrid->onFilterRecord = [this](const Dataset &d, int linha) { return qr_SQLGridFilterRecord(d, linha); };

    qr_BaseOrigem = dados(QStringLiteral("qr_BaseOrigem"));
    qr_Busca = dados(QStringLiteral("qr_Busca"));
    qr_Agenda = dados(QStringLiteral("qr_Agenda"));
    da_BaseOrigem = new TQueryServidor(QStringLiteral("da_BaseOrigem"), this, qr_BaseOrigem);
    da_Busca = new TQueryServidor(QStringLiteral("da_Busca"), this, qr_Busca);
    da_Agenda = new TQueryServidor(QStringLiteral("da_Agenda"), this, qr_Agenda);
    da_Agenda->BeforeOpen = [this] { da_AgendaBeforeOpen(); };
    ds_BaseOrigem = fonte(QStringLiteral("ds_BaseOrigem"), qr_BaseOrigem);
    ds_Busca = fonte(QStringLiteral("ds_Busca"), qr_Busca);
    ds_Agenda = fonte(QStringLiteral("ds_Agenda"), qr_Agenda);
    da_ListaVariavel = new TQueryServidor(QStringLiteral("da_ListaVariavel"), this);
    qr_Select = new TQueryServidor(QStringLiteral("qr_Select"), this);
    qr_Atualizacao = new TQueryServidor(QStringLiteral("qr_Atualizacao"), this);

    tb_TodosCampos = tabela(QStringLiteral("tb_TodosCampos"));
    tb_OrdemOrigem = tabela(QStringLiteral("tb_OrdemOrigem"), QStringLiteral("ORDEM = 0 and VIRTUAL <> 'T'"));
    tb_OrdemDestino = tabela(QStringLiteral("tb_OrdemDestino"), QStringLiteral("ORDEM > 0 and VIRTUAL <> 'T'"));
    tb_GrupoOrigem = tabela(QStringLiteral("tb_GrupoOrigem"), QStringLiteral("SINTEZE = 0 and VIRTUAL <> 'T'"));
    tb_GrupoDestino = tabela(QStringLiteral("tb_GrupoDestino"), QStringLiteral("SINTEZE > 0 and VIRTUAL <> 'T'"));
    tb_ABCOrigem = tabela(QStringLiteral("tb_ABCOrigem"), QStringLiteral("ABC = 0 and TOTAL = 'N' and VIRTUAL <> 'T'"));
    tb_ABCDestino = tabela(QStringLiteral("tb_ABCDestino"), QStringLiteral("ABC > 0 and VIRTUAL <> 'T'"));
    tb_PropriedadeColuna = tabela(QStringLiteral("tb_PropriedadeColuna"));
    ds_OrdemOrigem = fonte(QStringLiteral("ds_OrdemOrigem"), tb_OrdemOrigem);
    ds_OrdemDestino = fonte(QStringLiteral("ds_OrdemDestino"), tb_OrdemDestino);
    ds_GrupoOrigem = fonte(QStringLiteral("ds_GrupoOrigem"), tb_GrupoOrigem);
    ds_GrupoDestino = fonte(QStringLiteral("ds_GrupoDestino"), tb_GrupoDestino);
    ds_ABCOrigem = fonte(QStringLiteral("ds_ABCOrigem"), tb_ABCOrigem);
    ds_ABCDestino = fonte(QStringLiteral("ds_ABCDestino"), tb_ABCDestino);
    ds_PropriedadeColuna = fonte(QStringLiteral("ds_PropriedadeColuna"), tb_PropriedadeColuna);
    for (LocalTable *t : {tb_TodosCampos, tb_OrdemOrigem, tb_OrdemDestino, tb_GrupoOrigem, tb_GrupoDestino,
                          tb_ABCOrigem, tb_ABCDestino})
        t->afterPost = [this](LocalTable &) { tb_OrdemOrigemAfterPost(); };
    tb_TodosCampos->beforePost = [this](LocalTable &t) { return tb_TodosCamposBeforePost(t); };
    tb_PropriedadeColuna->beforePost = [this](LocalTable &t) { return tb_PropriedadeColunaBeforePost(t); };

    tb_Tabelas = tabela(QStringLiteral("tb_Tabelas"));
    tb_Relaciona = tabela(QStringLiteral("tb_Relaciona"));
    tb_LayOut = tabela(QStringLiteral("tb_LayOut"));
    tb_Grupos = tabela(QStringLiteral("tb_Grupos"));
    tb_Dominios = tabela(QStringLiteral("tb_Dominios"));
    tb_ListaVariavel = tabela(QStringLiteral("tb_ListaVariavel"));
    tb_IDF = tabela(QStringLiteral("tb_IDF"));
    ds_Tabelas = fonte(QStringLiteral("ds_Tabelas"), tb_Tabelas);
    ds_Relaciona = fonte(QStringLiteral("ds_Relaciona"), tb_Relaciona);
    ds_Grupos = fonte(QStringLiteral("ds_Grupos"), tb_Grupos);
    ds_Dominios = fonte(QStringLiteral("ds_Dominios"), tb_Dominios);

    tb_Temp = tabela(QStringLiteral("tb_Temp"));
    tb_BatchMove = tabela(QStringLiteral("tb_BatchMove"));
    BatchMove.Destination = tb_BatchMove;
}

TdmLogoAppForm::~TdmLogoAppForm()
{
    if (dmLogoAppForm == this)
        dmLogoAppForm = nullptr;
}

QSqlDatabase TdmLogoAppForm::SQLConnection() const { return QSqlDatabase::database(NomeConexao, false); }

const TContextoSessao &TdmLogoAppForm::contexto() const
{
    static const TContextoSessao semSessao;
    return Contexto ? *Contexto : semSessao;
}

QList<LocalTable *> TdmLogoAppForm::TabelasColunas() const
{
    return {tb_TodosCampos, tb_OrdemOrigem, tb_OrdemDestino, tb_GrupoOrigem,
            tb_GrupoDestino, tb_ABCOrigem, tb_ABCDestino, tb_PropriedadeColuna};
}

void TdmLogoAppForm::DBGeralAfterConnect()
{
    if (contexto().codigo() != TCodigoDialeto::SQLServer)
        return;
    qr_Select->SQL = SQLIdSessao();
    qr_Select->Parametros.clear();
    qr_Select->Abre();
    Dataset &d = qr_Select->Dados();
    IdSessao = d.rowCount() > 0 && d.fieldCount() > 0 ? d.text(0, 0) : QString();
    qr_Select->Fecha();
}

// ---- result set ------------------------------------------------------------------------------

void TdmLogoAppForm::qr_SQLGridBeforeOpen(Dataset &DataSet)
{
    GravaLog(QStringLiteral("qr_SQLGridBeforeOpen - Inicio"));
    if (Ligacoes.HabilitaSalvar)
        Ligacoes.HabilitaSalvar(true);
    GravaLog(QStringLiteral("qr_SQLGridBeforeOpen - Loop"));
    DefineSomasResultado(DataSet, contexto().Prefixos);
}

void TdmLogoAppForm::qr_SQLGridAfterOpen(Dataset &DataSet)
{
    GravaLog(QStringLiteral("qr_SQLGridAfterOpen - Inicio"));
    if (Ligacoes.LimpaColunasGrid)
        Ligacoes.LimpaColunasGrid();
    EditoresCelula.clear();

    GravaLog(QStringLiteral("qr_SQLGridAfterOpen - Recriando objetos RichEdit"));
    ColunasMemo.clear();
    for (int i = 0; i < DataSet.fieldCount(); ++i) {
        const Field &f = DataSet.field(i);
        bool memo = f.kind == FieldKind::Memo;
        if (!memo) {
            if (TPropriedadesColuna *p = ObtemPropColuna(f.name))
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
        EditoresCelula << f.name + QStringLiteral(";") + QStringLiteral("RichEdit;") + c.Nome + QStringLiteral(";F");
        EditoresCelula << f.name.toUpper() + QStringLiteral(";") + QStringLiteral("RichEdit;") + c.Nome
                              + QStringLiteral(";F");
    }
    emit MemosAbertos(ColunasMemo, &DataSet);

    GravaLog(QStringLiteral("qr_SQLGridAfterOpen - Para que Grid.FieldCount não retorne valor 0"));
    if (Ligacoes.ColunasGrid && Ligacoes.ColunasGrid() == 0 && Ligacoes.MudaPagina && Ligacoes.PaginaAtual) {
        const int atual = Ligacoes.PaginaAtual();
        Ligacoes.MudaPagina(8);
        Ligacoes.MudaPagina(atual);
    }

    GravaLog(QStringLiteral("qr_SQLGridAfterOpen - Deixa visível na grid somente as colunas que devem ser mostradas"));
    MostraColunasResultado(DataSet, contexto().Prefixos, Ligacoes.OcultaProporcoes && Ligacoes.OcultaProporcoes());

    GravaLog(QStringLiteral("qr_SQLGridAfterOpen - Execute TrataColunas"));
    if (Ligacoes.TrataColunas)
        Ligacoes.TrataColunas();
    GravaLog(QStringLiteral("qr_SQLGridAfterOpen - Fim"));
}

bool TdmLogoAppForm::qr_SQLGridFilterRecord(const Dataset &DataSet, int Linha) const
{
    bool aceito = true;
    if (puFlags.SOREGRAS)
        aceito = Ligacoes.RegistroComRegra ? Ligacoes.RegistroComRegra(DataSet, Linha) : true;
    if (aceito && puFlags.FILTRODINAMICO)
        aceito = Ligacoes.CheckFiltroVirtual ? Ligacoes.CheckFiltroVirtual(DataSet, Linha) : true;
    return aceito;
}

// ---- column work table ------------------------------------------------------------------------

void TdmLogoAppForm::tb_OrdemOrigemAfterPost()
{
    for (LocalTable *t : TabelasColunas())
        if (t->isActive())
            t->refresh();
    if (!Ligacoes.HabilitaBotao)
        return;
    auto temLinhas = [](LocalTable *t) { return t->isActive() && t->recordCount() > 0; };
    auto par = [this, &temLinhas](const char *inclui, LocalTable *origem, const char *exclui, LocalTable *destino) {
        const QString i = QString::fromLatin1(inclui), e = QString::fromLatin1(exclui);
        Ligacoes.HabilitaBotao(i + QStringLiteral("Um"), temLinhas(origem));
        Ligacoes.HabilitaBotao(i + QStringLiteral("Todos"), temLinhas(origem));
        Ligacoes.HabilitaBotao(e + QStringLiteral("Um"), temLinhas(destino));
        Ligacoes.HabilitaBotao(e + QStringLiteral("Todos"), temLinhas(destino));
    };
    par("OrdInclui", tb_OrdemOrigem, "OrdExclui", tb_OrdemDestino);
    par("GrpInclui", tb_GrupoOrigem, "GrpExclui", tb_GrupoDestino);
    if (Ligacoes.TemColunasABC && Ligacoes.TemColunasABC())
        par("ABCInclui", tb_ABCOrigem, "ABCExclui", tb_ABCDestino);
}

bool TdmLogoAppForm::tb_TodosCamposBeforePost(LocalTable &DataSet)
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

bool TdmLogoAppForm::tb_PropriedadeColunaBeforePost(LocalTable &DataSet)
{
    const QString tipoFiltro = textoCampo(DataSet, QStringLiteral("PP_TIPFIL")).trimmed();
    const QString tipoCampo = textoCampo(DataSet, QStringLiteral("TIPCPO")).trimmed();
    if ((tipoFiltro == QLatin1String("A") || tipoFiltro == QLatin1String("D")) && tipoCampo == QLatin1String("F")) {
        contexto().Mensagem(TTipoMensagem::Erro,
                            QStringLiteral("Filtro \"Alfanumético\" ou \"Domínio\" pode apenas ser usado com campos tipo "
                                           "\"Caracter\"!"),
                            QStringLiteral("Erro"));
        return false;  // silent abort: the record stays in edit
    }
    return true;
}

void TdmLogoAppForm::da_AgendaBeforeOpen()
{
    da_Agenda->SQL = SQLAgenda(contexto().codigo(), contexto().Schema);
    da_Agenda->Parametros.clear();
}

LocalTable *TdmLogoAppForm::TabelaLayoutAtual() const { return PacoteVisualizador ? tb_TodosCampos : tb_LayOut; }

LocalTable *TdmLogoAppForm::TabelaArquivosAtual() const { return PacoteVisualizador ? tb_TodosCampos : tb_Tabelas; }

void DefineSomasResultado(Dataset &DataSet, const TPrefixosColuna &Prefixos)
{
    for (int i = 0; i < DataSet.fieldCount(); ++i) {
        const Field &f = DataSet.field(i);
        if (f.calculated)
            continue;
        const QString agregado = QStringLiteral("Agg_") + f.name;
        const bool existe = DataSet.hasAggregate(agregado);
        const bool numerico = tipoNumerico(f.kind);
        if (ComecaComPrefixo(f.name, Prefixos.Coluna) && !existe && numerico) {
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
        if (ComecaComPrefixo(f.name, Prefixos.Proporcao)) {
            if (OcultaProporcoes)
                f.visible = false;
        } else if (!ComecaComPrefixo(f.name, Prefixos.Coluna) && !ComecaComPrefixo(f.name, Prefixos.Expressao)) {
            f.visible = false;
        }
    }
}
