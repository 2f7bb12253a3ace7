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

// The saved list rows in their saved order, put into the list of the work table.
void devolvaLista(TOrdemConsulta &Ordem, TListaColuna Lista, const std::optional<QList<TColunaListaAnalise>> &Salva)
{
    if (!Salva)
        return;
    QList<TColunaListaAnalise> linhas = *Salva;
    std::stable_sort(linhas.begin(), linhas.end(), [](const TColunaListaAnalise &a, const TColunaListaAnalise &b) {
        return LeInteiroPadrao(a.Posicao, 0) < LeInteiroPadrao(b.Posicao, 0);
    });
    for (const TColunaListaAnalise &l : linhas) {
        const QString codTab = l.Nome.section(QLatin1Char('.'), 0, 0).trimmed();
        const QString campo = l.Nome.section(QLatin1Char('.'), 1).trimmed();
        const int origem = Ordem.Posicao(Lista, false, codTab, campo);
        if (origem < 0) {
            log(QStringLiteral("coluna da lista ignorada: ") + l.Nome);
            continue;
        }
        Ordem.MovaLinhas(Lista, true, {origem});
        if (Lista == TListaColuna::Ordem && l.Direcao.startsWith(QLatin1Char('D'), Qt::CaseInsensitive))
            Ordem.DefineDirecao(Ordem.Posicao(Lista, true, codTab, campo), QStringLiteral("DESC"));
    }
}

void opcoesDoDocumento(const TDocumentoAnalise &Doc, TOpcoesABC &o)
{
    o.FaixaA = Doc.Abc.FaixaA;
    o.FaixaB = Doc.Abc.FaixaB;
    o.FaixaC = Doc.Abc.FaixaC;
    o.FiltroA = Doc.Abc.FiltroA;
    o.FiltroB = Doc.Abc.FiltroB;
    o.FiltroC = Doc.Abc.FiltroC;
    o.OrdemABC = Doc.Abc.OrdenarPorAbc;
    if (Doc.Abc.Ranking) {
        o.Ranking = LeInteiroPadrao(Doc.Abc.Ranking->first, 0);
        o.QtdRanking = LeInteiroPadrao(Doc.Abc.Ranking->second, 10);
        o.RankingHabilitado = o.Ranking != 0;
    }
    o.MostrarPercentual = Doc.Impressao.MostrarPercentual;
    o.CorQuebra = Doc.Impressao.CorQuebra;
    o.ChaveSAC = Doc.ChavesSac;
    o.Regra = Doc.Configuracao.PlanoPorRegra;
    o.MostraProporcao = MostraProporcaoDoItem(Doc.Configuracao.MostrarProporcao);
    o.InicioBusca = Doc.Configuracao.Cone.value_or(QString());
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

QString TextoColunasVirtuaisComErro(const QStringList &Descricoes)
{
    if (Descricoes.isEmpty())
        return {};
    if (Descricoes.size() == 1)
        return QStringLiteral("Ocorreu um erro ao apresentar a coluna virtual \"") + Descricoes.first()
               + QStringLiteral("\", sendo assim os valores informados nesta coluna podem não ser verdadeiros. "
                                "Verique a fórmula e os demais parâmetros desta coluna.");
    constexpr int Nomeadas = 10;
    QStringList nomes;
    for (int i = 0; i < Descricoes.size() && i < Nomeadas; ++i)
        nomes << QLatin1Char('"') + Descricoes[i] + QLatin1Char('"');
    QString lista;
    if (Descricoes.size() > Nomeadas)
        lista = nomes.join(QStringLiteral(", ")) + QStringLiteral(" e outras %1").arg(Descricoes.size() - Nomeadas);
    else
        lista = nomes.mid(0, nomes.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" e ") + nomes.last();
    return QStringLiteral("Ocorreu um erro ao apresentar as %1 colunas virtuais %2, sendo assim os valores informados "
                          "nestas colunas podem não ser verdadeiros. Verifique as fórmulas e os demais parâmetros "
                          "destas colunas.")
        .arg(QString::number(Descricoes.size()), lista);
}

QString AdicioneColunasVirtuaisSalvas(ombrix::query::TColunasVirtuais &Colunas, const TDocumentoAnalise &Doc,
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
    try {
        const QSignalBlocker mudo(Colunas.DataSet);
        for (const TColunaVirtualAnalise &v : t->Virtuais) {
            if (Log)
                Log();
            const ombrix::query::TExpressionField *e = Colunas.AddExpressao(CampoVirtualSalvo(v, Campos));
            if (e && e->Erro())
                falhas << v.Descricao;
        }
    } catch (...) {
        conclua();
        throw;
    }
    conclua();
    return TextoColunasVirtuaisComErro(falhas);
}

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

// The saved virtual columns on the rows.
std::shared_ptr<TColunasVirtuais> colunasVirtuais(const TDocumentoAnalise &Doc, const TContextoSessao &Ctx,
                                                  Dataset &Dados, LocalTable *OxCol, TRegistroPropColuna &Registro)
{
    const TTabelaAnalise *t = Doc.Tabela(QStringLiteral("VIRTUAL"));
    if (!t || t->Virtuais.isEmpty())
        return nullptr;
    auto cv = std::make_shared<TColunasVirtuais>();
    cv->OxCol = OxCol;
    cv->Registro = &Registro;
    cv->PrefixoExpressao = Ctx.Prefixos.Expressao;
    cv->ExcluaLinhasVirtuais();
    cv->SetValores(&Dados);
    const QList<TCampoExpressao> campos = CamposExpressaoResultado(Registro, Ctx.Prefixos, Dados);
    if (const QString falhas = AdicioneColunasVirtuaisSalvas(*cv, Doc, campos); !falhas.isEmpty())
        Ctx.Mensagem(TTipoMensagem::Informacao, falhas, QStringLiteral("Atenção"));
    return cv;
}

// The hooks of a query given by the caller, put back when the run ends.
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

// Builds the query of the document and runs it, into a column registry of its own that
// the result takes once the run succeeds.
void execute(const TDocumentoAnalise &Doc, const TEntradaExecucaoAnalise &E, TAnaliseExecutada &r)
{
    auto registro = std::make_shared<TRegistroPropColuna>();
    static const TContextoSessao semSessao;
    const TContextoSessao &ctx = E.Contexto ? *E.Contexto : semSessao;
    if (!E.Dicionario)
        throw Erro(QStringLiteral("O dicionário de dados não está disponível."));
    log(QStringLiteral("Inicio"));

    // The sources, their ticked columns and filter rows.
    std::unique_ptr<TAssistenteConsulta> assistenteProprio;
    if (!E.Assistente)
        assistenteProprio = std::make_unique<TAssistenteConsulta>();
    TAssistenteConsulta &a = E.Assistente ? *E.Assistente : *assistenteProprio;
    TGanchosGuardados ganchos(a);
    a.Contexto = &ctx;
    a.PropriedadesQuebra = ctx.codigo() == TCodigoDialeto::Oracle ? PropriedadesQuebraAnalise(Doc)
                                                                  : QList<TPropriedadesColunaQuebra>();
    if (E.Dicionario != &a.Dicionario)
        a.DefineDicionario(*E.Dicionario);
    TContextoFiltro execucao;
    execucao.Edicao = false;
    execucao.Situacao = 2;
    execucao.VersaoFormato = Doc.Cabecalho.Versao;
    a.CriaListaCampos = nullptr;
    a.CriaCampos = [&a](TFonteConsulta &Fonte) { CriaCampos(a.Dicionario, Fonte); };
    a.CriaFiltros = [&](TFonteConsulta &Fonte) {
        CriaFiltrosFonte(a.Dicionario, Fonte, execucao, [&](const TColunaDicionario &c) {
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
    for (const QString &codigo : tabelas) {
        if (!a.Dicionario.Tabela(codigo))
            throw Erro(TextoTabelaExcluidaXml(codigo));
        if (!a.IncluaFonte(codigo))
            throw Erro(QStringLiteral("A tabela %1 não pode entrar na consulta.").arg(codigo));
    }
    // Columns the dictionary no longer has are left out, and the user is told.
    if (const QString fora = TextoColunasDesconhecidas(ColunasDesconhecidasConsulta(Doc, a.Modelo)); !fora.isEmpty())
        ctx.Mensagem(TTipoMensagem::Informacao, fora, QStringLiteral("Atenção"));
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
    for (TFonteConsulta &f : a.Modelo.Fontes()) {
        const TTabelaAnalise *t = Doc.Tabela(f.Codigo);
        for (TItemCampo &c : f.Campos) {
            const TColunaAnalise *col = colunaDoc(t, nomeCampo(c));
            c.Checked = col && !col->SoFiltro;
        }
        r.CodigosFontes << f.Codigo;
        r.TextosFontes << f.Texto;
    }
    a.Modelo.BLOQUEARCARTESIANO = Doc.Consulta.BloquearCartesiano;
    a.Modelo.DOMINIOOUTERJOIN = Doc.Consulta.DominioOuterJoin;
    a.Modelo.MSGCARTESIANO = Doc.Consulta.MsgCartesiano;
    AplicaPropriedadesConsultaAnalise(Doc, r.PropriedadesConsulta);
    if (!a.FimEscolhaCampos())
        throw Erro(QStringLiteral("Nenhum campo escolhido."));
    if (!a.MonteFrom())
        throw Erro(QStringLiteral("As tabelas escolhidas não se relacionam."));

    // The order, synthesis, counter and ABC choices in the work table.
    std::unique_ptr<TTabelaColunasExecucao> colunas;
    std::unique_ptr<TOrdemConsulta> ordemPropria;
    if (!E.Ordem) {
        colunas = std::make_unique<TTabelaColunasExecucao>();
        ordemPropria = std::make_unique<TOrdemConsulta>();
        ordemPropria->Contexto = &ctx;
        ordemPropria->Tabelas = colunas->Tabelas();
    }
    TOrdemConsulta &ordem = E.Ordem ? *E.Ordem : *ordemPropria;
    opcoesDoDocumento(Doc, ordem.Opcoes);
    ordem.ContadoresSalvos = Doc.Contadores.value_or(QStringList());
    ordem.QuebraSalva = Doc.Configuracao.ApresentarQuebraAte.value_or(QString());
    log(QStringLiteral("FimEscolhaFiltros"));
    if (!ordem.FimEscolhaFiltros(a.Modelo, a.Dicionario))
        throw Erro(QStringLiteral("A tabela de colunas não pôde ser montada."));
    devolvaLista(ordem, TListaColuna::Ordem, Doc.Ordem);
    // The saved break level (Oracle), among the order's columns just put back.
    ordem.EscolhaQuebra(ordem.QuebraSalva);
    devolvaLista(ordem, TListaColuna::Sintese, Doc.Sinteze);
    devolvaLista(ordem, TListaColuna::ABC, Doc.Abc.Colunas);
    ordem.AjusteContadores();
    // "Analisar por:" is saved as the column's value (TAB.COLUNA), as the window keeps it;
    // a file that holds the column's caption instead is still read.
    if (Doc.Abc.Sumario) {
        int escolhida = -1;
        for (int i = 0; i < ordem.ItensAnalisarABC.size() && escolhida < 0; ++i)
            if (TOrdemConsulta::ValorEntrada(ordem.ItensAnalisarABC.at(i)) == *Doc.Abc.Sumario)
                escolhida = i;
        for (int i = 0; i < ordem.ItensAnalisarABC.size() && escolhida < 0; ++i)
            if (TOrdemConsulta::TextoEntrada(ordem.ItensAnalisarABC.at(i)) == *Doc.Abc.Sumario)
                escolhida = i;
        if (escolhida >= 0)
            ordem.IndiceAnalisarABC = escolhida;
    }
    if (!ordem.VerifiqueABC() || !VerifiqueLinhasExecucao(a.Modelo, &ctx))
        throw Erro(QStringLiteral("A consulta não pode ser executada."));

    // The statement, the ABC total, the rows and the classes: the one run of every query.
    auto dados = std::make_shared<Dataset>();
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
        AplicaAnaliseAntesDaExecucao(Doc, Montada, *registro, op, ctx);
        dados->beforeOpen = [prefixos](Dataset &d) { DefineSomasResultado(d, prefixos); };
        // The proportion columns show only with "Apresentar Proporção" (the proportion
        // question may have switched it on).
        const bool ocultaProporcoes = !Montada.MostraProporcao;
        dados->afterOpen = [prefixos, ocultaProporcoes](Dataset &d) { MostraColunasResultado(d, prefixos, ocultaProporcoes); };
    };
    // What the saved analysis says of the rows, before the run's closing log line.
    f.Conclui = [&](const TConsultaMontada &Montada, const TResultadoExecucao &Execucao) {
        r.Selecionados = Execucao.Selecionados;
        if (Montada.ABC) {
            r.CampoValorABC = Montada.ColunasABC.CampoAnalisador;
            r.CampoAnalisadoABC = TOrdemConsulta::TextoEntrada(ordem.ItensAnalisarABC.value(ordem.IndiceAnalisarABC));
        }

        // The virtual columns, and with them the saved properties again (theirs too).
        if (E.ColunasVirtuais)
            r.Virtuais = colunasVirtuais(Doc, ctx, *dados, ordem.Tabelas.Todos, *registro);
        if (r.Virtuais) {
            TColunasVirtuais *cv = r.Virtuais.get();
            op.TraduzaNomeVirtual = [cv](const QString &n) { return cv->TraduzaNomesVirtuais(n, false); };
            AplicaPropriedadesSalvas(Doc, *registro, op, ctx);
        }
        r.FiltroDinamico = op.FiltroDinamico;
        r.Regras = RegrasAplicaveis(Doc, *registro, op.log);

        // The dressing of the rows, as the grid dresses them.
        TEntradaPlano plano;
        plano.Registro = registro.get();
        plano.Prefixos = prefixos;
        plano.GroupBy = Montada.cGroupBy;
        plano.Consulta = r.PropriedadesConsulta;
        LocalTable &todos = *ordem.Tabelas.Todos;
        todos.refresh();
        plano.BuscaLinha = BuscaLinhaDaTabela(todos);
        r.Plano = CalculePlanoColunas(*dados, plano);
        AplicaPlanoColunas(*dados, r.Plano);
        // The virtual columns dress their own fields again, as the grid has them.
        if (r.Virtuais)
            for (int i = 0; i < r.Virtuais->Quantidade(); ++i)
                r.Virtuais->Coluna(i)->Atualize();
        OrdeneDados(*dados, *registro);
        r.Totais = CalculeTotais(*dados, *registro, prefixos, false);
        QList<QPair<QString, int>> dinamicos;
        for (TPropriedadesColuna *p : NiveisOrdenacao(*registro))
            if (p && !p->CODTAB.isEmpty())
                dinamicos.append({p->GetNOMUSU() + QStringLiteral("(") + p->NOMTAB + QStringLiteral(")"), p->ID});
        const auto linhasOrdem = ordem.LinhasOrdem();
        for (const auto &n : ombrix::relatorio::NiveisTotalizar(dinamicos, linhasOrdem.get()))
            r.NiveisTotal << n.first;
        r.NiveisTotal << QStringLiteral("Não Totalizar");
        r.Titulo = r.Plano.Titulo.isEmpty() ? r.PropriedadesConsulta.TITULO : r.Plano.Titulo;
        r.Colunas = std::make_shared<Dataset>();
        r.Colunas->copyFrom(todos);
        r.Dados = dados;
        r.Propriedades = registro;
        if (r.Virtuais) {
            r.Virtuais->Registro = nullptr; // the registry goes with the result
            if (colunas)
                r.Virtuais->OxCol = nullptr; // the run's work table goes with the run
        }
        return true;
    };
    const TConsultaFinalExecutada x = MonteEExecuteConsulta(f);
    r.ABC = x.ABC;
    r.Consulta = x.Consulta;
    r.Cancelado = x.Execucao.Cancelado;
    if (!x.Montada) {
        r.Erro = x.Erro;
        return; // a question answered No, or the statement could not be built
    }
    TConsultaMontada &montada = *r.Consulta;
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

void AplicaAnaliseAntesDaExecucao(const TDocumentoAnalise &Doc, const TConsultaMontada &Consulta,
                                  TRegistroPropColuna &Registro, TAplicacaoAnalise &Op, const TContextoSessao &Contexto)
{
    // A column the file gives no position (an ABC or counter column) keeps its place in
    // the statement among the positions the file gives.
    int posicao = 0;
    for (const TPropriedadesColuna &c : Consulta.Colunas)
        if (TPropriedadesColuna *p = Registro.Find(c.FIELDNAME))
            p->PP_INDCOL = posicao++;
    AplicaPropriedadesSalvas(Doc, Registro, Op, Contexto);
}

TAnaliseExecutada ExecuteAnalise(const TDocumentoAnalise &Doc, const TEntradaExecucaoAnalise &Entrada)
{
    TAnaliseExecutada r;
    QString falha;
    try {
        execute(Doc, Entrada, r);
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

// ---- the package of a result ------------------------------------------------------------------

std::shared_ptr<Dataset> SubconjuntoTabela(LocalTable *t, const QStringList &Campos, const QStringList &Codigos)
{
    auto r = std::make_shared<Dataset>();
    if (!t)
        return r;
    if (!t->isActive() && t->exists())
        t->open();
    if (!t->isActive())
        return r;
    for (int f = 0; f < t->fieldCount(); ++f)
        if (!t->field(f).calculated)
            r->addField(t->field(f));
    QList<int> chaves;
    for (const QString &c : Campos)
        if (const int i = t->fieldIndex(c); i >= 0)
            chaves << i;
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

QStringList ListasDeValoresColunas(const Dataset *OxCol)
{
    QStringList r;
    if (!OxCol || !OxCol->isActive() || OxCol->fieldIndex(QStringLiteral("TIPFIL")) < 0
        || OxCol->fieldIndex(QStringLiteral("CAMPO")) < 0)
        return r;
    for (int i = 0; i < OxCol->rowCount(); ++i) {
        const QString tipo = OxCol->value(i, QStringLiteral("TIPFIL")).toString();
        if (tipo.mid(1, 1).toUpper() != QLatin1String("V"))
            continue;
        const QString lista = OxCol->value(i, QStringLiteral("CAMPO")).toString().section(QLatin1Char(';'), 1, 1);
        if (!r.contains(lista))
            r << lista;
    }
    return r;
}

QStringList LinhaRegraPacote(const TRegras &r)
{
    auto sn = [](bool b) { return b ? QStringLiteral("S") : QStringLiteral("N"); };
    return {r.REGRA_COLUNA,       r.REGRA_OPERADOR,     r.REGRA_VAL_COL,      NumeroParaTexto(r.REGRA_VC_VALOR),
            r.REGRA_VC_COLUNA,    r.ACAO_COLUNA,        QString::number(r.ACAO_CORFON), QString::number(r.ACAO_CORFUN),
            sn(r.ACAO_CORFONNULL), sn(r.ACAO_CORFUNNULL), r.ACAO_ITALICO,       r.ACAO_NEGRITO,
            r.ACAO_TACHADO,       r.REGRA_ACAO_CORFON,  r.REGRA_ACAO_CORFUN,  r.REGRA_ACAO_ITALICO,
            r.REGRA_ACAO_NEGRITO, r.REGRA_ACAO_TACHADO};
}

ombrix::pacote::TConteudoPacote ConteudoPacoteAnalise(const TDocumentoAnalise &Doc, const TAnaliseExecutada &x,
                                                      const TTabelasPacote &Tabelas, const QString &NomeEmpresa)
{
    namespace pk = ombrix::pacote;
    pk::TConteudoPacote c;
    GravaLog(QStringLiteral("CriaTabelasVDD_TMP - ExecuteExporteTabela OX_SQL"));
    c.OxSql = SubconjuntoTabela(Tabelas.Relaciona, {QStringLiteral("CODORI"), QStringLiteral("CODDES")}, x.CodigosFontes);
    GravaLog(QStringLiteral("CriaTabelasVDD_TMP - ExecuteExporteTabela OX_LIS"));
    c.OxLis = SubconjuntoTabela(Tabelas.ListaVariavel, {QStringLiteral("ARQUIVO")}, ListasDeValoresColunas(x.Colunas.get()));
    GravaLog(QStringLiteral("CriaTabelasVDD_TMP - ExecuteExporteTabela DOM"));
    c.OxDom = SubconjuntoTabela(Tabelas.Dominios, {QStringLiteral("CODARQ")}, x.CodigosFontes);
    GravaLog(QStringLiteral("CriaTabelasVDD_TMP - ExecuteExporteTabela OX_COL"));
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
    c.Vetores << pk::TVetorPacote{QStringLiteral("CMEMOFILTRO"),
                                  x.DescricaoFiltros.isEmpty() ? QStringList{QString()} : x.DescricaoFiltros};
    c.Vetores << pk::TVetorPacote{QStringLiteral("LABELGRID"), {x.Titulo}};
    c.Vetores << pk::TVetorPacote{QStringLiteral("CNOMEEMPRESA"), {NomeEmpresa}};
    if (!x.DiaMesAno.isEmpty())
        c.Vetores << pk::TVetorPacote{QStringLiteral("CSQLDIAMESANO"), {x.DiaMesAno}};
    c.Vetores << pk::TVetorPacote{QStringLiteral("VERSAO"), {pk::VersaoPacote()}};
    if (x.ABC) {
        c.Vetores << pk::TVetorPacote{QStringLiteral("PN_GRAFICOABC"), {QStringLiteral("ABC")}};
        c.Vetores << pk::TVetorPacote{QStringLiteral("CGRAFICOCOLVALOR"), {x.CampoValorABC}};
        c.Vetores << pk::TVetorPacote{QStringLiteral("CANALISARABC"), {x.CampoAnalisadoABC}};
    }
    c.Grade = x.Dados;
    c.Formato = EscrevaAnaliseXml(Doc);
    return c;
}
