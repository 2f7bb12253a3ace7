#include "formats/qvuexecanalise.h"

#include "core/qvuresultado.h"
#include "core/qvucache.h"
#include "core/qvucache_local.h"
#include "core/qvucolunas.h"
#include "core/qvufnger_geral.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "formats/qvuanalise_aplica.h"
#include "formats/qvuanalise_estado.h"
#include "formats/qvuanalise_grava.h"
#include "output/qvulistagem.h"
#include "output/qvuregras.h"
#include "formats/qvupacote.h"
#include "platform/dataset/rows.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/localdatabase.h"
#include "platform/dataset/localtable.h"
#include "platform/erro.h"
#include "platform/paths.h"
#include "platform/xml/valores.h"
#include "query/qvuabc.h"
#include "query/qvuassistente.h"
#include "query/qvucampos.h"
#include "query/qvucamposexpr.h"
#include "query/qvudicionario.h"
#include "query/qvufiltros.h"
#include "query/qvuexecucaofinal.h"
#include "query/qvuexprecampo.h"

#include <QSignalBlocker>
#include <QSqlQuery>
#include <algorithm>
#include <utility>

using ombrix::Erro;
using ombrix::TipoErro;
using ombrix::dataset::Dataset;
using ombrix::dataset::LocalTable;
using ombrix::query::TColunasVirtuais;

// ---- the work table of a run ----------------------------------------------------------------

struct TTabelaColunasExecucao::Dados {
    // Locked while the run lives; a killed run's folder goes at the next program's start.
    ombrix::paths::WorkFolder pasta{QStringLiteral("ox_col_")};
    LocalTable todos;
};

TTabelaColunasExecucao::TTabelaColunasExecucao() : m(std::make_unique<Dados>())
{
    if (!m->pasta.isValid())
        throw Erro(m->pasta.error());
    const QString pasta = m->pasta.path();
    // The table and its indexes written at once (one transaction, not one per index).
    ombrix::dataset::LocalDatabase(pasta).createTable(ombrix::colunas::TextoCrieTabelaColunas(QStringLiteral("OX_COL")),
                                                      ombrix::colunas::TextosIndicesColunas(QStringLiteral("OX_COL")));
    LocalTable &t = m->todos;
    t.setDatabaseName(pasta);
    t.setTableName(QStringLiteral("OX_COL"));
    t.setScratch(true);  // the folder goes with the run
    t.afterPost = [](LocalTable &x) { x.refresh(); };
    m_tabelas = {&t};
    t.open();
}

TTabelaColunasExecucao::~TTabelaColunasExecucao() { m->todos.close(); }

// ---- the run --------------------------------------------------------------------------------

namespace {

void log(const QString &Passo) { GravaLog(QStringLiteral("ExecuteAnalise - ") + Passo); }

QString chave(const QString &CodTab, const QString &NomCpo)
{
    return (CodTab.trimmed() + QLatin1Char('.') + NomCpo.trimmed()).toUpper();
}

QString nomeCampo(const TItemCampo &c) { return c.NomCpo.section(QLatin1Char(';'), 0, 0); }

const TColunaAnalise *colunaDoc(const TTabelaAnalise *t, const QString &Nome)
{
    if (!t)
        return nullptr;
    for (const TColunaAnalise &c : t->Colunas)
        if (c.Nome.compare(Nome, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// The value a filter or parameter row of the column starts from: the caller's, else the
// saved one.
std::optional<TFiltroAnalise> valorFiltro(const TDocumentoAnalise &Doc, const TEntradaExecucaoAnalise &E,
                                          const QString &CodTab, const QString &NomCpo)
{
    if (const auto v = E.Valores.constFind(chave(CodTab, NomCpo)); v != E.Valores.cend())
        return v.value();
    return FiltroAnalise(Doc, CodTab, NomCpo);
}

// The first saved filter of the document that the query's rows do not apply as written:
// on a column the dictionary lacks or that has no filter row, an operator the row lacks,
// values it cannot take or are missing, a column given twice with different filters. The
// values given for the run stand in for the saved ones. Empty when every one applies.
QString filtroSalvoQueNaoSeAplica(const TDocumentoAnalise &Doc, const TEntradaExecucaoAnalise &E,
                                  const TAssistenteConsulta &A)
{
    auto filtra = [](const TFiltroAnalise &f) {
        const QString t = f.Filtro.trimmed();
        return !t.isEmpty() && t != u"0";
    };
    for (const QString &codigo : Doc.TabelasDicionario()) {
        const TTabelaAnalise *t = Doc.Tabela(codigo);
        const TFonteConsulta *fonte = nullptr;
        for (const TFonteConsulta &f : A.Modelo.Fontes())
            if (f.Codigo.compare(codigo, Qt::CaseInsensitive) == 0)
                fonte = &f;
        if (!t || !fonte)
            continue;
        for (const TColunaAnalise &col : t->Colunas) {
            if (col.Filtros.isEmpty() || E.Valores.contains(chave(codigo, col.Nome)))
                continue;
            const QString campo = codigo + QLatin1Char('.') + col.Nome;
            const TColunaDicionario *c = A.Dicionario.Coluna(fonte->Codigo, col.Nome);
            // A date-time column keeps the filter of its date row and then that of its hour row.
            const int linhas = c && c->TIPDAD == u"@" ? 2 : 1;
            for (const TColunaAnalise &outra : t->Colunas)
                if (&outra != &col && outra.Nome.compare(col.Nome, Qt::CaseInsensitive) == 0
                    && outra.Filtros != col.Filtros && !outra.Filtros.isEmpty())
                    return QStringLiteral("Campo repetido com filtros diferentes na análise: %1").arg(campo);
            if (col.Filtros.size() > linhas
                && std::any_of(col.Filtros.cbegin() + 1, col.Filtros.cend(),
                               [&col](const TFiltroAnalise &f) { return f != col.Filtros.first(); }))
                return QStringLiteral("Campo repetido com filtros diferentes na análise: %1").arg(campo);
            const TFiltroAnalise &f = col.Filtros.first();
            if (!filtra(f))
                continue;
            if (!c)
                return QStringLiteral("Filtro em campo desconhecido: %1").arg(campo);
            if (const QString erro = ConfiraFiltroDado(*fonte, *c, f.Filtro); !erro.isEmpty())
                return erro;
        }
    }
    return {};
}

// A saved list in the order of its positions (the file's order among equal ones), each
// column "CODTAB.CAMPO"; the order's with its direction, "DESC" for one that begins with
// "D", else "ASC".
QList<QPair<QString, QString>> listaSalva(const std::optional<QList<TColunaListaAnalise>> &Salva, bool ComDirecao)
{
    QList<TColunaListaAnalise> linhas = Salva.value_or(QList<TColunaListaAnalise>());
    std::stable_sort(linhas.begin(), linhas.end(), [](const TColunaListaAnalise &a, const TColunaListaAnalise &b) {
        return LeInteiroPadrao(a.Posicao, 0) < LeInteiroPadrao(b.Posicao, 0);
    });
    QList<QPair<QString, QString>> r;
    for (const TColunaListaAnalise &l : linhas) {
        const QString direcao = !ComDirecao                                                 ? QString()
                                : l.Direcao.trimmed().startsWith(QLatin1Char('D'), Qt::CaseInsensitive) ? QStringLiteral("DESC")
                                                                                              : QStringLiteral("ASC");
        r << qMakePair(l.Nome.trimmed(), direcao);
    }
    return r;
}

// Whether the dictionary gives the table a lookup column (filter kind "L"): only such a
// table has a unique search.
bool temBuscaUnica(const TDicionario &Dicionario, const QString &CodTab)
{
    for (const TColunaDicionario *c : Dicionario.Colunas(CodTab))
        if (c->TIPFIL == u"L")
            return true;
    return false;
}

bool comeca(const QString &Nome, const QString &Prefixo)
{
    return !Prefixo.isEmpty() && Nome.left(6).compare(Prefixo.left(6), Qt::CaseInsensitive) == 0;
}

} // namespace

ombrix::query::TFieldVirtual CampoVirtualSalvo(const TColunaVirtualAnalise &v, const QList<TCampoExpressao> &Campos)
{
    ombrix::query::TFieldVirtual r;
    r.Nome = r.NomeSalvo = v.Nome;
    r.Descricao = v.Descricao;
    r.Expressao = ExpressaoVirtualParaAplicar(v.Expressao, Campos);
    r.Alinhamento = v.Alinhamento == QLatin1String("C") ? 2 : v.Alinhamento == QLatin1String("D") ? 1 : 0;
    r.Decimais = quint8(LeInteiroPadrao(v.Decimal, 0));
    r.Estado = 2;
    return r;
}

namespace {

// Adds the saved virtual columns of the document to the editor's columns, in order (each
// logged through Log). A column whose expression cannot be built (a syntax error, a number
// that does not convert) is added all the same, in error, so that it can be corrected; the
// result is the one message that names them all, empty when every column was built.
QString adicioneColunasVirtuaisSalvas(ombrix::query::TColunasVirtuais &Colunas, const TDocumentoAnalise &Doc,
                                      const QList<TCampoExpressao> &Campos, const std::function<void()> &Log)
{
    const TTabelaAnalise *t = Doc.Tabela(QStringLiteral("VIRTUAL"));
    if (!t)
        return {};
    QStringList falhas;
    // The work-table rows of all the columns go in one transaction, the tables read from the
    // work table read it anew once (its after-post handler runs at the end, not for each
    // row), and the result's views hear of the new fields once: the cost follows the
    // number of columns, not its square.
    LocalTable *ox = Colunas.OxCol && Colunas.OxCol->isActive() ? Colunas.OxCol : nullptr;
    std::function<void(LocalTable &)> aposGravar;
    if (ox) {
        ox->beginTransaction();
        aposGravar = std::exchange(ox->afterPost, {});
    }
    const auto conclua = [&] {
        if (ox) {
            ox->afterPost = aposGravar;
            ox->commit();
            if (aposGravar)
                aposGravar(*ox);
        }
        if (Colunas.DataSet)
            emit Colunas.DataSet->viewReset();
    };
    std::vector<ombrix::query::TExpressionField *> feitas;
    try {
        const QSignalBlocker mudo(Colunas.DataSet);
        for (const TColunaVirtualAnalise &v : t->Virtuais) {
            if (Log)
                Log();
            feitas.push_back(Colunas.AddExpressao(CampoVirtualSalvo(v, Campos)));
        }
    } catch (...) {
        conclua();
        throw;
    }
    conclua();
    // Named: the columns that could not be built, and those whose calculation failed on
    // some records (those cells are empty).
    const std::vector<int> celulas = ombrix::query::RegistrosComFalhaDe(feitas);
    for (size_t i = 0; i < feitas.size(); ++i)
        if (feitas[i] && (feitas[i]->Erro() || celulas[i] > 0))
            falhas << t->Virtuais[qsizetype(i)].Descricao;
    return TextoColunasVirtuaisComErro(falhas);
}

// The saved column properties on the registry of the analysis' built query, before the run
// (the virtual columns, made on the rows, take theirs once made): a column the file gives
// no position keeps its place in the statement among the positions the file gives (an ABC
// or counter column).
void aplicaAntesDaExecucao(const TDocumentoAnalise &Doc, const TConsultaMontada &Consulta,
                           TRegistroPropColuna &Registro, TAplicacaoAnalise &Op, const TContextoSessao &Contexto)
{
    int posicao = 0;
    for (const TPropriedadesColuna &c : Consulta.Colunas)
        if (TPropriedadesColuna *p = Registro.Find(c.FIELDNAME))
            p->PP_INDCOL = posicao++;
    AplicaPropriedadesSalvas(Doc, Registro, Op, Contexto);
}

} // namespace

QList<TCampoExpressao> CamposExpressaoResultado(const TRegistroPropColuna &Registro, const TPrefixosColuna &pre,
                                                const Dataset &Ds)
{
    QList<TCampoExpressao> r;
    for (int i = 0; i < Ds.fieldCount(); ++i) {
        const QString campo = Ds.field(i).name;
        if (comeca(campo, pre.Expressao)) {
            r << TCampoExpressao{campo, campo, {}};
        } else if (comeca(campo, pre.Coluna)) {
            const QString prop = pre.Proporcao + campo.mid(pre.Coluna.size());
            r << TCampoExpressao{campo, ObtemNOMCPO_PropColuna(Registro, pre, campo), Ds.fieldIndex(prop) >= 0 ? prop : QString()};
        }
    }
    return r;
}

namespace {

// The hooks of a query given by the caller, put back when the step ends.
class TGanchosGuardados
{
public:
    explicit TGanchosGuardados(TAssistenteConsulta &A)
        : m_a(A), m_contexto(A.Contexto), m_lista(A.CriaListaCampos), m_campos(A.CriaCampos), m_filtros(A.CriaFiltros)
    {
    }
    ~TGanchosGuardados()
    {
        m_a.Contexto = m_contexto;
        m_a.CriaListaCampos = m_lista;
        m_a.CriaCampos = m_campos;
        m_a.CriaFiltros = m_filtros;
    }
    TGanchosGuardados(const TGanchosGuardados &) = delete;
    TGanchosGuardados &operator=(const TGanchosGuardados &) = delete;

private:
    TAssistenteConsulta &m_a;
    const TContextoSessao *m_contexto;
    std::function<void(TFonteConsulta &)> m_lista, m_campos, m_filtros;
};

const TContextoSessao &contextoDe(const TEntradaExecucaoAnalise &E)
{
    static const TContextoSessao semSessao;
    return E.Contexto ? *E.Contexto : semSessao;
}

// The document's tables as the sources of A, each through its hooks (their filter rows
// from the document); columns the dictionary no longer has are told through the session's
// sink. The code of a table that could not become a source (the query said why), empty
// when all did.
QString incluaFontesDaAnalise(const TDocumentoAnalise &Doc, TAssistenteConsulta &A, const TContextoSessao &Contexto)
{
    for (const QString &codigo : Doc.TabelasDicionario())
        if (!A.IncluaFonte(codigo))
            return codigo;
    if (const QString fora = TextoColunasDesconhecidas(ColunasDesconhecidasConsulta(Doc, A.Modelo)); !fora.isEmpty())
        Contexto.Mensagem(TTipoMensagem::Informacao, fora, QStringLiteral("Atenção"));
    return {};
}

// The document's columns ticked in the sources (a ticked function's parameters enabled with
// it), the query's cartesian-product and outer-join settings, and the unique searches: a
// table saved with its search on ("Único") has it on in a run, where its records are asked
// for again (the file does not keep them), and off to edit, as the box starts there.
void marqueColunasDaAnalise(const TDocumentoAnalise &Doc, TAssistenteConsulta &A, TDestinoAnalise Destino)
{
    for (TFonteConsulta &f : A.Modelo.Fontes()) {
        const TTabelaAnalise *t = Doc.Tabela(f.Codigo);
        if (!t)
            continue;
        f.BuscaUnica.Checked =
            t->BuscaUnica && Destino != TDestinoAnalise::JanelaEdicao && temBuscaUnica(A.Dicionario, f.Codigo);
        for (int i = 0; i < f.Campos.size(); ++i) {
            TItemCampo &c = f.Campos[i];
            const TColunaAnalise *col = colunaDoc(t, nomeCampo(c));
            c.Checked = col && !col->SoFiltro;
            // The parameters of a ticked function are enabled with it.
            if (c.Checked)
                HabiliteGrupoFiltro(f, i);
        }
    }
    A.Modelo.BLOQUEARCARTESIANO = Doc.Consulta.BloquearCartesiano;
    A.Modelo.DOMINIOOUTERJOIN = Doc.Consulta.DominioOuterJoin;
    A.Modelo.MSGCARTESIANO = Doc.Consulta.MsgCartesiano;
}

// The sources of the document, their filter rows and ticked columns, in the query; without
// a person, every saved filter and unique search checked. False when a table could not
// become a source of the window's query (it said why).
bool fontesDaAnalise(const TDocumentoAnalise &Doc, const TEntradaExecucaoAnalise &E, const TEscolhasAnalise &Escolhas,
                     TAssistenteConsulta &a, TAnaliseExecutada &r)
{
    const TContextoSessao &ctx = contextoDe(E);
    const bool semPessoa = E.Destino == TDestinoAnalise::Execucao;
    TGanchosGuardados ganchos(a);
    a.Contexto = &ctx;
    a.PropriedadesQuebra = Escolhas.Quebras;
    if (E.Dicionario != &a.Dicionario)
        a.DefineDicionario(*E.Dicionario);
    // The filter rows as a saved format's run reads them (to edit: editable, as saved).
    TContextoFiltro filtros;
    filtros.Edicao = E.Destino == TDestinoAnalise::JanelaEdicao;
    filtros.Situacao = filtros.Edicao ? 1 : 2;
    filtros.VersaoFormato = Doc.Cabecalho.Versao;
    a.CriaListaCampos = nullptr;
    a.CriaCampos = [&a](TFonteConsulta &Fonte) { CriaCampos(a.Dicionario, Fonte); };
    a.CriaFiltros = [&](TFonteConsulta &Fonte) {
        CriaFiltrosFonte(a.Dicionario, Fonte, filtros, [&](const TColunaDicionario &c) {
            return FiltroDaColuna(valorFiltro(Doc, E, c.CODTAB, c.NOMCPO), c);
        });
    };
    a.CriaListaCampos = [&a](TFonteConsulta &Fonte) {
        a.CriaCampos(Fonte);
        a.CriaFiltros(Fonte);
    };
    // The values given for the run name filter rows of the analysis' tables.
    const QStringList tabelas = Doc.TabelasDicionario();
    for (auto v = E.Valores.cbegin(); v != E.Valores.cend(); ++v) {
        const QString codtab = v.key().section(QLatin1Char('.'), 0, 0), nomcpo = v.key().section(QLatin1Char('.'), 1);
        if (!tabelas.contains(codtab, Qt::CaseInsensitive))
            throw Erro(QStringLiteral("A tabela do campo %1 não está na análise.").arg(v.key()), TipoErro::Conversao);
        if (!a.Dicionario.Coluna(codtab, nomcpo))
            throw Erro(QStringLiteral("Campo desconhecido: %1").arg(v.key()), TipoErro::Conversao);
    }
    for (const QString &codigo : tabelas)
        if (!a.Dicionario.Tabela(codigo))
            throw Erro(TextoTabelaExcluidaXml(codigo));
    if (const QString fora = incluaFontesDaAnalise(Doc, a, ctx); !fora.isEmpty()) {
        if (!semPessoa)
            return false;
        throw Erro(QStringLiteral("A tabela %1 não pode entrar na consulta.").arg(fora));
    }
    if (semPessoa) {
        // A given value the row does not filter by, and a saved one the column cannot hold,
        // refuse the run: it never runs without the filter.
        for (auto v = E.Valores.cbegin(); v != E.Valores.cend(); ++v)
            for (const TFonteConsulta &f : a.Modelo.Fontes())
                if (f.Codigo.compare(v.key().section(QLatin1Char('.'), 0, 0), Qt::CaseInsensitive) == 0)
                    if (const QString erro = ConfiraFiltroDado(
                            f, *a.Dicionario.Coluna(f.Codigo, v.key().section(QLatin1Char('.'), 1)), v->Filtro);
                        !erro.isEmpty())
                        throw Erro(erro, TipoErro::Conversao);
        if (const QString erro = filtroSalvoQueNaoSeAplica(Doc, E, a); !erro.isEmpty())
            throw Erro(erro, TipoErro::Conversao);
        if (const QString erro = ErroValoresFiltro(a.Modelo); !erro.isEmpty())
            throw Erro(erro, TipoErro::Conversao);
    }
    marqueColunasDaAnalise(Doc, a, E.Destino);
    // A unique search's records are chosen in the window: without a person the table
    // would give every record.
    if (const int f = FonteComBuscaUnicaVazia(a.Modelo); semPessoa && f >= 0)
        throw Erro(TextoBuscaUnicaSemPessoa(a.Modelo.Fontes().at(f), a.Dicionario));
    for (const TFonteConsulta &f : a.Modelo.Fontes()) {
        r.CodigosFontes << f.Codigo;
        r.TextosFontes << f.Texto;
    }
    if (semPessoa && !a.FimEscolhaCampos())
        throw Erro(QStringLiteral("Nenhum campo escolhido."));
    return true;
}

// The order, synthesis, counter and ABC choices of the document in the work table (the
// FROM side of the sources built on the way); without a person, the ABC choices and the
// filter rows checked as the run page checks them. False when the window's query could
// not take them (it said why).
bool listasDaAnalise(const TEntradaExecucaoAnalise &E, const TEscolhasAnalise &Escolhas, TAssistenteConsulta &a,
                     TOrdemConsulta &O)
{
    const TContextoSessao &ctx = contextoDe(E);
    const bool semPessoa = E.Destino == TDestinoAnalise::Execucao;
    // The FROM side is built for the session's dialect, its messages to its sink.
    TGanchosGuardados ganchos(a);
    a.Contexto = &ctx;
    O.Opcoes = Escolhas.Opcoes;
    O.ContadoresSalvos = Escolhas.Contadores;
    O.QuebraSalva = Escolhas.Quebra;
    O.ColunaABCSalva = Escolhas.ColunaABC;
    log(QStringLiteral("FimEscolhaFiltros"));
    O.DoFormato = true;
    const bool listas = O.FimEscolhaFiltros(a.Modelo, a.Dicionario, [&a] { return a.MonteFrom(); });
    O.DoFormato = false;
    if (!listas) {
        if (!semPessoa)
            return false;
        throw Erro(QStringLiteral("As tabelas escolhidas não se relacionam."));
    }
    // The synthesis first: the counters join the order only once something is grouped.
    O.DevolvaListaSalva(TListaColuna::Sintese, Escolhas.Sintese);
    O.DevolvaListaSalva(TListaColuna::Ordem, Escolhas.Ordem);
    O.DevolvaListaSalva(TListaColuna::ABC, Escolhas.ABC);
    // "Analisar por:" is saved as the column's value (TAB.COLUNA), as the window keeps it,
    // and chosen by it when the lists were made; a file that holds the column's caption
    // instead is still read.
    const QString &analisada = Escolhas.ColunaABC;
    if (!analisada.isEmpty()
        && TOrdemConsulta::ValorEntrada(O.ItensAnalisarABC.value(O.IndiceAnalisarABC)) != analisada)
        for (int i = 0; i < O.ItensAnalisarABC.size(); ++i)
            if (TOrdemConsulta::TextoEntrada(O.ItensAnalisarABC.at(i)) == analisada) {
                O.IndiceAnalisarABC = i;
                emit O.ListasMudaram();
                break;
            }
    if (semPessoa && (!O.VerifiqueABC() || !VerifiqueLinhasExecucao(a.Modelo, &ctx)))
        throw Erro(QStringLiteral("A consulta não pode ser executada."));
    return true;
}

// What the analysis does with the rows of its run: its virtual columns made on them (and
// their saved properties then), its rules, the fields dressed as the grid dresses them,
// the sort, the record filter the grid kept, the totals.
void apliqueNoResultado(const TDocumentoAnalise &Doc, const TEntradaExecucaoAnalise &E, TAssistenteConsulta &A,
                        TOrdemConsulta &O, const TConsultaMontada &Montada, TAplicacaoAnalise &op, Dataset &dados,
                        TRegistroPropColuna &registro, TAnaliseExecutada &r)
{
    const TContextoSessao &ctx = contextoDe(E);
    const TPrefixosColuna prefixos = ctx.Prefixos;
    LocalTable &todos = *O.Tabelas.Todos;

    // The virtual columns, and with them the saved properties again (theirs too).
    TColunasVirtuais *cv = E.Virtuais;
    const TTabelaAnalise *virtuais = Doc.Tabela(QStringLiteral("VIRTUAL"));
    if (!cv && virtuais && !virtuais->Virtuais.isEmpty()) {
        r.Virtuais = std::make_shared<TColunasVirtuais>();
        cv = r.Virtuais.get();
    }
    if (cv) {
        r.AvisoColunas = ApliqueColunasVirtuaisSalvas(Doc, ctx, *cv, dados, &todos, registro);
        op.TraduzaNomeVirtual = [cv](const QString &n) { return cv->TraduzaNomesVirtuais(n, false); };
        AplicaPropriedadesSalvas(Doc, registro, op, ctx);
    }
    r.FiltroDinamico = op.FiltroDinamico;
    r.Regras = RegrasAplicaveis(Doc, registro, op.log);

    // The dressing of the rows, as the grid dresses them.
    TEntradaPlano plano;
    plano.Registro = &registro;
    plano.Prefixos = prefixos;
    plano.GroupBy = Montada.cGroupBy;
    plano.Consulta = r.PropriedadesConsulta;
    todos.refresh();
    plano.BuscaLinha = BuscaLinhaDaTabela(todos);
    r.Plano = CalculePlanoColunas(dados, plano);
    AplicaPlanoColunas(dados, r.Plano);
    // The virtual columns dress their own fields again, as the grid has them.
    if (cv)
        for (int i = 0; i < cv->Quantidade(); ++i)
            cv->Coluna(i)->Atualize();
    OrdeneDados(dados, registro);

    // The record filter the grid kept ("F"), over the fields shown: on the rows, or handed
    // to the caller's grid. A kept value the column cannot take refuses the run.
    if (r.FiltroDinamico) {
        QString erro;
        r.FiltroSalvo = FiltroGuardadoResultado(dados, registro, prefixos, &A.Dicionario, ctx.DiferenciarMaiusculas, &erro);
        if (!erro.isEmpty())
            throw Erro(erro, TipoErro::Conversao);
    }
    if (E.AplicaFiltroSalvo && r.FiltroSalvo.Escolheu) {
        log(QStringLiteral("Filtro: ") + r.FiltroSalvo.Filtro);
        TTestesFiltroGrid testes;
        auto condicao = std::make_shared<TCondicaoCalculadas>();
        if (condicao->Compile(dados, r.FiltroSalvo.Expressao)) {
            r.CondicaoFiltro = condicao;
            testes.FiltroVirtual = [condicao](const Dataset &, int Linha) {
                QString erro;
                const bool passa = condicao->Avalie(Linha, &erro);
                if (!erro.isEmpty())
                    GravaLog(QStringLiteral("CheckFiltroVirtual - Erro: ") + erro);
                return passa && erro.isEmpty();
            };
        }
        TFiltroGrid filtro;
        filtro.Dinamico = true;
        filtro.Texto = r.FiltroSalvo.Filtro;
        if (QString erro; !DefinaFiltroGrid(dados, filtro, testes, &erro))
            throw Erro(erro);
    }

    r.Totais = CalculeTotais(dados, registro, prefixos, false);
    QList<QPair<QString, int>> dinamicos;
    for (TPropriedadesColuna *p : NiveisOrdenacao(registro))
        if (p && !p->CODTAB.isEmpty())
            dinamicos.append({p->GetNOMUSU() + QStringLiteral("(") + p->NOMTAB + QStringLiteral(")"), p->ID});
    const auto linhasOrdem = O.LinhasOrdem();
    for (const auto &n : ombrix::relatorio::NiveisTotalizar(dinamicos, linhasOrdem.get()))
        r.NiveisTotal << n.first;
    r.NiveisTotal << QStringLiteral("Não Totalizar");
    r.Titulo = r.Plano.Titulo.isEmpty() ? r.PropriedadesConsulta.TITULO : r.Plano.Titulo;
}

} // namespace

namespace {

// The run's rows: the analysis applied to them, the result holding them, the caller's
// showing.
void conclua(const TDocumentoAnalise *Doc, const TEntradaExecucaoAnalise &E, TAssistenteConsulta &a,
             TOrdemConsulta &ordem, const TConsultaMontada &Montada, const TResultadoExecucao &Execucao,
             TAplicacaoAnalise &op, const std::shared_ptr<Dataset> &dados,
             const std::shared_ptr<TRegistroPropColuna> &registro, TAnaliseExecutada &r)
{
    r.Selecionados = Execucao.Selecionados;
    if (Montada.ABC) {
        r.CampoValorABC = Montada.ColunasABC.CampoAnalisador;
        r.CampoAnalisadoABC = TOrdemConsulta::TextoEntrada(ordem.ItensAnalisarABC.value(ordem.IndiceAnalisarABC));
    }
    if (Doc)
        apliqueNoResultado(*Doc, E, a, ordem, Montada, op, *dados, *registro, r);
    if (!E.Ordem) {
        // The run's own work table goes with the run: the result keeps a copy.
        r.Colunas = std::make_shared<Dataset>();
        r.Colunas->copyFrom(*ordem.Tabelas.Todos);
    }
    r.Dados = dados;
    r.Propriedades = registro;
    if (r.Virtuais) {
        r.Virtuais->Registro = nullptr; // the registry goes with the result
        if (!E.Ordem)
            r.Virtuais->OxCol = nullptr;
    }
    if (E.Mostra)
        E.Mostra(Montada, r);
}

// How the run of the query went, in the result.
void resultadoDaExecucao(const TConsultaFinalExecutada &x, const TEntradaExecucaoAnalise &E, const TContextoSessao &ctx,
                         TAnaliseExecutada &r)
{
    r.ABC = x.ABC;
    r.Consulta = x.Consulta;
    r.Cancelado = x.Execucao.Cancelado;
    r.Executada = x.Executada;
    r.Aberto = x.Execucao.Aberto;
    if (!x.Montada) {
        r.Erro = x.Erro;
        return; // a question answered No, or the statement could not be built
    }
    const TConsultaMontada &montada = *r.Consulta;
    r.Montada = true;
    r.SqlLiteral = !x.Execucao.SqlLiteral.isEmpty() ? x.Execucao.SqlLiteral : montada.Sql.Literal(ctx);
    r.DescricaoFiltros = montada.DescricaoFiltros;
    r.DiaMesAno = montada.cSQLDiaMesAno;
    r.GroupBy = montada.cGroupBy;
    if (!E.Execucao.Conexao.isValid())
        return;
    if (!x.Ok) {
        r.Erro = !x.Erro.isEmpty()   ? x.Erro
                 : x.Execucao.Aberto ? QStringLiteral("A consulta não retornou registros.")
                                     : QString();
        return;
    }
    r.Ok = true;
    log(QStringLiteral("Fim"));
}

} // namespace

bool LeiaAnaliseExecucao(const QString &Caminho, const TDicionario *Dicionario, TDocumentoAnalise &Doc, QString *Erro)
{
    OpcoesLeituraAnalise op;
    op.caminho = Caminho;
    if (Dicionario)
        op.tabelaExiste = [Dicionario](const QString &Codigo) { return Dicionario->Tabela(Codigo) != nullptr; };
    op.log = [](const QString &l) { GravaLog(l); };
    QString recusa;
    if (LeiaArquivoAnalise(Caminho, op, Doc, &recusa) == ResultadoAnalise::Ok)
        return true;
    if (Erro)
        *Erro = recusa;
    return false;
}

TEscolhasAnalise EscolhasDaAnalise(const TDocumentoAnalise &Doc, const TContextoSessao &Contexto)
{
    TEscolhasAnalise e;
    TOpcoesABC &o = e.Opcoes;
    const TAbcAnalise &abc = Doc.Abc;
    o.FaixaA = abc.Faixa(0);
    o.FaixaB = abc.Faixa(1);
    o.FaixaC = abc.Faixa(2);
    o.FiltroA = abc.FiltroA;
    o.FiltroB = abc.FiltroB;
    o.FiltroC = abc.FiltroC;
    o.OrdemABC = abc.OrdenarPorAbc;
    if (abc.Ranking) {
        o.Ranking = LeInteiroPadrao(abc.Ranking->first, 0);
        o.QtdRanking = LeInteiroPadrao(abc.Ranking->second, 10);
        o.RankingHabilitado = o.Ranking != 0;
    }
    o.Regra = Doc.Configuracao.PlanoPorRegra;
    o.MostraProporcao = MostraProporcaoDoItem(Doc.Configuracao.MostrarProporcao);
    o.InicioBusca = Doc.Configuracao.Cone.value_or(QString());
    e.ColunaABC = abc.Sumario.value_or(QString());
    e.Contadores = Doc.Contadores.value_or(QStringList());
    e.Quebra = Doc.Configuracao.ApresentarQuebraAte.value_or(QString());
    e.Ordem = listaSalva(Doc.Ordem, true);
    e.Sintese = listaSalva(Doc.Sinteze, false);
    e.ABC = listaSalva(abc.Colunas, false);
    if (Contexto.codigo() == TCodigoDialeto::Oracle) {
        try {
            e.Quebras = PropriedadesQuebraAnalise(Doc);
        } catch (const Erro &x) {
            throw Erro(TextoArquivoDanificado(x.mensagem()), TipoErro::Formato);
        }
    }
    return e;
}

bool ApliqueAnaliseNaConsulta(const TDocumentoAnalise &Doc, const TEntradaExecucaoAnalise &E, TAssistenteConsulta &A,
                              TOrdemConsulta &O, TAnaliseExecutada &r)
{
    if (!E.Dicionario)
        throw Erro(QStringLiteral("O dicionário de dados não está disponível."));
    // What the file chose, read before the query changes: a choice no door can read
    // refuses the analysis as it is.
    const TEscolhasAnalise escolhas = EscolhasDaAnalise(Doc, contextoDe(E));
    return fontesDaAnalise(Doc, E, escolhas, A, r) && listasDaAnalise(E, escolhas, A, O);
}

QString ApliqueColunasVirtuaisSalvas(const TDocumentoAnalise &Doc, const TContextoSessao &Contexto, TColunasVirtuais &cv,
                                  Dataset &Dados, LocalTable *OxCol, TRegistroPropColuna &Registro)
{
    cv.LimpeColunasVirtuais();
    cv.OxCol = OxCol;
    cv.Registro = &Registro;
    cv.PrefixoExpressao = Contexto.Prefixos.Expressao;
    cv.ExcluaLinhasVirtuais();
    GravaLog(QStringLiteral("TrateColunasVirtuais - Execute SetValores"));
    cv.SetValores(&Dados);
    const QList<TCampoExpressao> campos = CamposExpressaoResultado(Registro, Contexto.Prefixos, Dados);
    // The columns that could not be built are named together, in one message.
    const QString falhas = adicioneColunasVirtuaisSalvas(
        cv, Doc, campos, [] { GravaLog(QStringLiteral("TrateColunasVirtuais - Execute AddExpressao")); });
    if (!falhas.isEmpty())
        Contexto.Mensagem(TTipoMensagem::Informacao, falhas, QStringLiteral("Atenção"));
    return falhas;
}

void ExecuteConsultaDaAnalise(const TDocumentoAnalise *Doc, const TEntradaExecucaoAnalise &E, TAssistenteConsulta &a,
                              TOrdemConsulta &ordem, TAnaliseExecutada &r)
{
    const TContextoSessao &ctx = contextoDe(E);
    TGanchosGuardados ganchos(a);
    a.Contexto = &ctx;
    // The registry and the rows: the caller's, or the run's own that the result takes.
    std::shared_ptr<TRegistroPropColuna> registro =
        E.Registro ? std::shared_ptr<TRegistroPropColuna>(E.Registro, [](TRegistroPropColuna *) {})
                   : std::make_shared<TRegistroPropColuna>();
    std::shared_ptr<Dataset> dados =
        E.Resultado ? std::shared_ptr<Dataset>(E.Resultado, [](Dataset *) {}) : std::make_shared<Dataset>();
    if (Doc)
        AplicaPropriedadesConsultaAnalise(*Doc, r.PropriedadesConsulta);

    // The statement, the ABC total, the rows and the classes: the one run of every query.
    const TPrefixosColuna prefixos = ctx.Prefixos;
    TEntradaConsultaFinal f;
    f.Assistente = &a;
    f.Ordem = &ordem;
    f.Registro = registro.get();
    f.Execucao = E.Execucao;
    f.Execucao.Contexto = &ctx;
    f.Execucao.Resultado = dados.get();
    f.ArquivosTemporarios = &r.ArquivosTemporarios;
    TAplicacaoAnalise op;
    op.log = [](const QString &l) { GravaLog(l); };
    op.ColunasPercentuais = !ordem.QuebrasEscolhidas().isEmpty();
    op.PrefixoColuna = prefixos.Coluna;
    op.PrefixoExpressao = prefixos.Expressao;
    f.Preparada = [&](const TConsultaMontada &Montada) {
        if (Doc)
            aplicaAntesDaExecucao(*Doc, Montada, *registro, op, ctx);
        if (!E.Resultado) {
            dados->beforeOpen = [prefixos](Dataset &d) { DefineSomasResultado(d, prefixos); };
            // The proportion columns show only with "Apresentar Proporção" (the proportion
            // question may have switched it on).
            const bool ocultaProporcoes = !Montada.MostraProporcao;
            dados->afterOpen = [prefixos, ocultaProporcoes](Dataset &d) {
                MostraColunasResultado(d, prefixos, ocultaProporcoes);
            };
        }
        if (E.Preparada)
            E.Preparada(Montada);
    };
    // What the saved analysis says of the rows, before the run's closing log line.
    f.Conclui = [&](const TConsultaMontada &Montada, const TResultadoExecucao &Execucao) {
        conclua(Doc, E, a, ordem, Montada, Execucao, op, dados, registro, r);
        return true;
    };
    resultadoDaExecucao(MonteEExecuteConsulta(f), E, ctx, r);
}

void AplicaPropriedadesSalvas(const TDocumentoAnalise &Doc, TRegistroPropColuna &Registro, TAplicacaoAnalise &Op,
                              const TContextoSessao &Contexto)
{
    try {
        AplicaPropriedadesAnalise(Doc, Registro, Op);
    } catch (const Erro &e) {
        // A version-1 width that is no number: the columns keep what they had; reported
        // once a run.
        if (!Op.LarguraInvalidaAvisada)
            Contexto.Mensagem(TTipoMensagem::Erro, e.mensagem());
        else if (Op.log)
            Op.log(e.mensagem());
        Op.LarguraInvalidaAvisada = true;
    }
}

TAnaliseExecutada ExecuteAnalise(const TDocumentoAnalise &Doc, const TEntradaExecucaoAnalise &Entrada)
{
    TAnaliseExecutada r;
    QString falha;
    try {
        log(QStringLiteral("Inicio"));
        const TContextoSessao &ctx = contextoDe(Entrada);
        // The query and its work table: the caller's, or the run's own (the work table in
        // a folder of its own that goes with the run).
        std::unique_ptr<TAssistenteConsulta> assistenteProprio;
        if (!Entrada.Assistente)
            assistenteProprio = std::make_unique<TAssistenteConsulta>();
        TAssistenteConsulta &a = Entrada.Assistente ? *Entrada.Assistente : *assistenteProprio;
        std::unique_ptr<TTabelaColunasExecucao> colunas;
        std::unique_ptr<TOrdemConsulta> ordemPropria;
        if (!Entrada.Ordem) {
            colunas = std::make_unique<TTabelaColunasExecucao>();
            ordemPropria = std::make_unique<TOrdemConsulta>();
            ordemPropria->Contexto = &ctx;
            ordemPropria->Tabelas = colunas->Tabelas();
        }
        TOrdemConsulta &ordem = Entrada.Ordem ? *Entrada.Ordem : *ordemPropria;
        if (!ApliqueAnaliseNaConsulta(Doc, Entrada, a, ordem, r))
            throw Erro(QStringLiteral("A consulta não pode ser executada."));
        ExecuteConsultaDaAnalise(&Doc, Entrada, a, ordem, r);
    } catch (const Erro &e) {
        falha = e.mensagem();
    } catch (const std::exception &e) {
        falha = QString::fromUtf8(e.what());
    }
    // A document the query cannot take fails as the run's own faults do: once, through
    // the session's sink, and in Erro.
    if (!falha.isEmpty()) {
        r.Ok = false;
        r.Erro = falha;
        if (Entrada.Contexto)
            Entrada.Contexto->Mensagem(TTipoMensagem::Erro, falha);
    }
    if (!r.Ok)
        GravaLog(QStringLiteral("ExecuteAnalise - ") + (r.Erro.isEmpty() ? QStringLiteral("sem resultado") : r.Erro));
    return r;
}

std::optional<TFiltroAnalise> FiltroAnalise(const TDocumentoAnalise &Doc, const QString &CodTab, const QString &NomCpo)
{
    const TTabelaAnalise *t = Doc.Tabela(CodTab);
    if (const TColunaAnalise *c = colunaDoc(t, NomCpo); c && !c->Filtros.isEmpty())
        return c->Filtros.first();
    // A parameter of a function column is saved under the function, by its name.
    if (t)
        for (const TColunaAnalise &c : t->Colunas)
            for (const TFiltroAnalise &p : c.Parametros.value_or(QList<TFiltroAnalise>()))
                if (p.Nome.compare(NomCpo, Qt::CaseInsensitive) == 0)
                    return p;
    return std::nullopt;
}

std::optional<TFiltroSalvo> FiltroDaColuna(const std::optional<TFiltroAnalise> &Filtro, const TColunaDicionario &Coluna)
{
    if (!Filtro)
        return std::nullopt;
    return FiltroDado(Coluna, Filtro->Filtro, Filtro->De, Filtro->Ate);
}

QStringList ColunasDesconhecidasConsulta(const TDocumentoAnalise &Doc, const TModeloConsulta &Modelo)
{
    return ColunasDesconhecidasAnalise(Doc, [&Modelo](const QString &Tabela, const QString &Coluna) {
        for (const TFonteConsulta &f : Modelo.Fontes())
            if (f.Codigo == Tabela)
                for (const TItemCampo &c : f.Campos)
                    if (nomeCampo(c) == Coluna)
                        return true;
        return false;
    });
}

TRegras RegraDaAnalise(const TRegraAnalise &g)
{
    TRegras r;
    r.REGRA_COLUNA = g.Coluna;
    r.REGRA_OPERADOR = g.Operador;
    r.REGRA_VAL_COL = g.ValCol;
    r.REGRA_VC_VALOR = g.Valor;
    r.REGRA_VC_COLUNA = g.VcColuna;
    r.ACAO_COLUNA = g.AcaoColuna;
    r.ACAO_CORFONNULL = !g.CorFonte;
    r.ACAO_CORFON = g.CorFonte.value_or(0);
    r.ACAO_CORFUNNULL = !g.CorFundo;
    r.ACAO_CORFUN = g.CorFundo.value_or(0);
    r.ACAO_ITALICO = g.Italico;
    r.ACAO_NEGRITO = g.Negrito;
    r.ACAO_TACHADO = g.Tachado;
    return r;
}
