/*
 * Turns a TDocumentoAnalise into an OMBRIXBI XML tree and writes it to a file, and reads a saved
 * cube back into the live cube field lists. ArvoreAnalise builds the tree section by section
 * through small helpers that each append one subtree. EscrevaAnaliseXml serializes that tree as
 * ISO-8859-1, and GraveArquivoAnalise checks the bytes against the XML limits before any file is
 * touched. PreenchaListaCamposCubo is the inverse of VisaoDaListaCamposCubo: it flattens each
 * view's members and groups into shared lists with index ranges. DescrevaAnalise renders the same
 * document as indented text sections.
 */
#include "formats/qvuanalise_grava.h"

#include "core/qvufnger_geral.h"
#include "core/qvupropcol.h"
#include "platform/gravacao.h"
#include "platform/xml/valores.h"
#include "platform/xml/xmltree.h"
#include "platform/xml/xmlwriter.h"

#include <QDir>
#include <QTextStream>

using ombrix::xml::XNode;

namespace {

// Booleans are stored as the strings S and N, the same letters the cube lists use for group
// visibility.
QString flag(bool v)
{
    return v ? QStringLiteral("S") : QStringLiteral("N");
}

// Each pair becomes a child named by its first member, in list order, so duplicate names give
// duplicate elements.
void valores(XNode *pai, const TValoresXml &vs)
{
    for (const auto &p : vs)
        pai->appendChild(p.first, p.second);
}

// Writes the fields shared by all filters. NOME is written only for parameters, and ATE only when
// the filter has an upper bound.
void filtro(XNode *e, const TFiltroAnalise &f, bool comNome)
{
    if (comNome)
        e->appendChild(QStringLiteral("NOME"), f.Nome);
    e->appendChild(QStringLiteral("FILTRO"), f.Filtro);
    e->appendChild(QStringLiteral("DE"), f.De);
    if (f.Ate)
        e->appendChild(QStringLiteral("ATE"), *f.Ate);
}

// COR goes inside FONTE, while CORFUNDO goes on the column itself after FONTE. Either one is
// omitted when unset.
void fonteEOrdem(XNode *c, const std::optional<QString> &cor, const QString &negrito, const QString &italico,
                 const std::optional<QString> &corFundo)
{
    XNode *fo = c->appendChild(QStringLiteral("FONTE"));
    if (cor)
        fo->appendChild(QStringLiteral("COR"), *cor);
    fo->appendChild(QStringLiteral("NEGRITO"), negrito);
    fo->appendChild(QStringLiteral("ITALICO"), italico);
    if (corFundo)
        c->appendChild(QStringLiteral("CORFUNDO"), *corFundo);
}

// POSICAO to FILTRODIN of a column's presentation (NUMDEC only for table columns).
void apresentacao(XNode *c, const QString &Posicao, const QString &Largura, const QString *NumDec,
                  const QString &Totalizavel, const QString &Visivel, const QString &TipFil,
                  const QString &OrdemPosicao, const QString &OrdemDirecao, const std::optional<TFiltroAnalise> &FiltroDin)
{
    // NumDec is passed as a pointer so that virtual columns, which pass nullptr, get no NUMDEC.
    // The sort order is always written as a nested ORDEM element.
    c->appendChild(QStringLiteral("POSICAO"), Posicao);
    c->appendChild(QStringLiteral("LARGURA"), Largura);
    if (NumDec)
        c->appendChild(QStringLiteral("NUMDEC"), *NumDec);
    c->appendChild(QStringLiteral("EhTOTALIZAVEL"), Totalizavel);
    c->appendChild(QStringLiteral("EhVISIVEL"), Visivel);
    c->appendChild(QStringLiteral("TIPFIL"), TipFil);
    XNode *o = c->appendChild(QStringLiteral("ORDEM"));
    o->appendChild(QStringLiteral("POSICAO"), OrdemPosicao);
    o->appendChild(QStringLiteral("DIRECAO"), OrdemDirecao);
    if (FiltroDin)
        filtro(c->appendChild(QStringLiteral("FILTRODIN")), *FiltroDin, false);
}

void coluna(XNode *cols, const TColunaAnalise &col)
{
    XNode *c = cols->appendChild(QStringLiteral("COLUNA"));
    c->appendChild(QStringLiteral("NOME"), col.Nome);
    // The presentation block appears only when Propriedades is set, so a column may carry just its
    // name, filters and parameters.
    if (col.Propriedades) {
        const auto &p = *col.Propriedades;
        c->appendChild(QStringLiteral("DESCRICAO"), p.Descricao);
        c->appendChild(QStringLiteral("ALINHAMENTO"), p.Alinhamento);
        fonteEOrdem(c, p.Cor, p.Negrito, p.Italico, p.CorFundo);
        apresentacao(c, p.Posicao, p.Largura, &p.NumDec, p.Totalizavel, p.Visivel, p.TipFil, p.OrdemPosicao,
                     p.OrdemDirecao, p.FiltroDin);
    }
    for (const auto &f : col.Filtros)
        filtro(c->appendChild(QStringLiteral("FILTROSQL")), f, false);
    // PARAMETROS is written whenever the optional is set, even with no parameter in it, giving an
    // empty element.
    if (col.Parametros) {
        XNode *ps = c->appendChild(QStringLiteral("PARAMETROS"));
        for (const auto &f : *col.Parametros)
            filtro(ps->appendChild(QStringLiteral("PARAMETRO")), f, true);
    }
    // A filter-only column marks itself with SOFILTRO S and stores its own alignment after its
    // filters.
    if (col.SoFiltro) {
        c->appendChild(QStringLiteral("SOFILTRO"), QStringLiteral("S"));
        c->appendChild(QStringLiteral("ALINHAMENTO"), col.AlinhamentoFiltro);
    }
}

// Shared by ORDEM, SINTEZE and ABC; only ORDEM passes comDirecao and writes DIRECAO.
void listaColunas(XNode *pai, const QList<TColunaListaAnalise> &l, bool comDirecao)
{
    XNode *cols = pai->appendChild(QStringLiteral("COLUNAS"));
    for (const auto &c : l) {
        XNode *e = cols->appendChild(QStringLiteral("COLUNA"));
        e->appendChild(QStringLiteral("NOME"), c.Nome);
        e->appendChild(QStringLiteral("POSICAO"), c.Posicao);
        if (comDirecao)
            e->appendChild(QStringLiteral("DIRECAO"), c.Direcao);
    }
}

// An empty member list still writes the named element, with no MEMBRO children.
void membros(XNode *pai, const QString &nome, const QStringList &ms)
{
    XNode *e = pai->appendChild(nome);
    for (const QString &m : ms)
        e->appendChild(QStringLiteral("MEMBRO"), m);
}

void visao(XNode *vs, const TVisaoAnalise &v)
{
    XNode *e = vs->appendChild(QStringLiteral("VISAO"));
    e->appendChild(QStringLiteral("NOME"), v.Nome);
    XNode *cols = e->appendChild(QStringLiteral("COLUNAS"));
    for (const auto &c : v.Colunas) {
        XNode *ce = cols->appendChild(QStringLiteral("COLUNA"));
        ce->appendChild(QStringLiteral("NOME"), c.Nome);
        ce->appendChild(QStringLiteral("TIPO"), c.Tipo);
        // A summary column carries only its function and subfunction; the continue skips every
        // dimension field below.
        if (c.Tipo == QLatin1String("SUMARIO")) {
            ce->appendChild(QStringLiteral("FUNCAO"), c.Funcao);
            ce->appendChild(QStringLiteral("SUBFUNCAO"), c.SubFuncao);
            continue;
        }
        // Each dimension part is optional and written only when set, matching what
        // VisaoDaListaCamposCubo fills in.
        if (c.VerTotal)
            ce->appendChild(QStringLiteral("VERTOTAL"), flag(*c.VerTotal));
        if (c.Ordem)
            ce->appendChild(QStringLiteral("ORDEM"), *c.Ordem);
        if (c.MembrosVisiveis)
            membros(ce, QStringLiteral("MEMBROSVISIVEIS"), *c.MembrosVisiveis);
        if (c.MembrosInvisiveis)
            membros(ce, QStringLiteral("MEMBROSINVISIVEIS"), *c.MembrosInvisiveis);
        if (c.Grupos) {
            XNode *gs = ce->appendChild(QStringLiteral("GRUPOS"));
            for (const auto &g : *c.Grupos) {
                XNode *ge = gs->appendChild(QStringLiteral("GRUPO"));
                ge->appendChild(QStringLiteral("NOME"), g.Nome);
                ge->appendChild(QStringLiteral("VISIVEL"), flag(g.Visivel));
                membros(ge, QStringLiteral("MEMBROS"), g.Membros);
                if (g.MembrosInvisiveis)
                    membros(ge, QStringLiteral("MEMBROSINVISIVEIS"), *g.MembrosInvisiveis);
            }
        }
    }
    // Widths and open dimensions follow the columns and are always written, even when empty.
    e->appendChild(QStringLiteral("LARGURACOLUNAS"), v.LarguraColunas);
    e->appendChild(QStringLiteral("DIM_COLUNAS_ABERTA"), v.DimColunasAberta);
    e->appendChild(QStringLiteral("DIM_LINHAS_ABERTA"), v.DimLinhasAberta);
    if (v.Expressoes) {
        XNode *ex = e->appendChild(QStringLiteral("EXPRESSOES"));
        for (const auto &x : *v.Expressoes) {
            XNode *xe = ex->appendChild(QStringLiteral("EXPRESSAO"));
            xe->appendChild(QStringLiteral("NOME"), x.Nome);
            xe->appendChild(QStringLiteral("EXPRESSAO"), x.Expressao);
            if (x.Mascara)
                xe->appendChild(QStringLiteral("MASCARA"), *x.Mascara);
        }
    }
    // GRAFICO appears only when a series or general block exists. SUMARIOS sits inside GERAL and
    // needs both GraficoGeral and MultSumarios; its SUMARIO blocks then come from Sumarios.
    if (v.GraficoSerie || v.GraficoGeral) {
        XNode *g = e->appendChild(QStringLiteral("GRAFICO"));
        if (v.GraficoSerie)
            valores(g->appendChild(QStringLiteral("SERIE")), *v.GraficoSerie);
        if (v.GraficoGeral) {
            XNode *ge = g->appendChild(QStringLiteral("GERAL"));
            valores(ge, *v.GraficoGeral);
            if (v.MultSumarios) {
                XNode *ss = ge->appendChild(QStringLiteral("SUMARIOS"));
                ss->appendChild(QStringLiteral("MULTSUMARIOS"), flag(*v.MultSumarios));
                for (const auto &s : v.Sumarios)
                    valores(ss->appendChild(QStringLiteral("SUMARIO")), s);
            }
        }
    }
}

} // namespace

// Sections are appended under OMBRIXBI in a fixed order, and the caller owns the returned root.
std::unique_ptr<XNode> ArvoreAnalise(const TDocumentoAnalise &d)
{
    auto raiz = std::make_unique<XNode>(QStringLiteral("OMBRIXBI"));
    XNode *cab = raiz->appendChild(QStringLiteral("CABECALHO"));
    // The written version is the constant 4, not d.Cabecalho.Versao; only DescrevaAnalise prints
    // that field.
    cab->appendChild(QStringLiteral("VERSAO"), QStringLiteral("4"));
    cab->appendChild(QStringLiteral("DATA"), d.Cabecalho.Data);
    cab->appendChild(QStringLiteral("USUARIO"), d.Cabecalho.Usuario);
    XNode *mod = cab->appendChild(QStringLiteral("MODULO"));
    mod->appendChild(QStringLiteral("NOME"), d.Cabecalho.Modulo);
    mod->appendChild(QStringLiteral("VERSAO"), d.Cabecalho.ModuloVersao);
    mod->appendChild(QStringLiteral("RELEASE"), d.Cabecalho.ModuloRelease);

    const auto &c = d.Consulta;
    XNode *pc = raiz->appendChild(QStringLiteral("PROPCONSULTA"));
    pc->appendChild(QStringLiteral("TITULO"), c.Titulo);
    pc->appendChild(QStringLiteral("COMENTARIO"), c.Comentario);
    pc->appendChild(QStringLiteral("ZEBRADO"), flag(c.Zebrado));
    // Colors and counts are written as decimal numbers.
    pc->appendChild(QStringLiteral("CORZEBRADO"), QString::number(c.CorZebrado));
    pc->appendChild(QStringLiteral("QTDCOLUNASCONGELADAS"), QString::number(c.ColunasCongeladas));
    pc->appendChild(QStringLiteral("MOSTRARORIGEM"), flag(c.MostrarOrigem));
    pc->appendChild(QStringLiteral("BLOQUEARCARTESIANO"), flag(c.BloquearCartesiano));
    pc->appendChild(QStringLiteral("DOMINIOOUTERJOIN"), flag(c.DominioOuterJoin));
    pc->appendChild(QStringLiteral("MSGCARTESIANO"), c.MsgCartesiano);
    pc->appendChild(QStringLiteral("WIZARD"), c.Wizard);
    pc->appendChild(QStringLiteral("MEMBROSSELECIONADOS"), flag(c.MembrosSelecionados));

    const auto &cf = d.Configuracao;
    XNode *conf = raiz->appendChild(QStringLiteral("CONFIGURACAO"));
    conf->appendChild(QStringLiteral("MOSTRARPROPORCAO"), QString::number(cf.MostrarProporcao));
    conf->appendChild(QStringLiteral("PLANOPORREGRA"), flag(cf.PlanoPorRegra));
    conf->appendChild(QStringLiteral("EXPORTA_CAB"), flag(cf.ExportaCab));
    conf->appendChild(QStringLiteral("EXPORTA_NRO"), flag(cf.ExportaNro));
    // CONE and APRESENTARQUEBRAATE are omitted when unset. APRESENTARQUEBRAATE also decides below
    // whether the _PER table is saved.
    if (cf.Cone)
        conf->appendChild(QStringLiteral("CONE"), *cf.Cone);
    if (cf.ApresentarQuebraAte)
        conf->appendChild(QStringLiteral("APRESENTARQUEBRAATE"), *cf.ApresentarQuebraAte);

    const auto &im = d.Impressao;
    XNode *imp = raiz->appendChild(QStringLiteral("IMPRESSAO"));
    imp->appendChild(QStringLiteral("ORIENTACAO"), im.Orientacao);
    imp->appendChild(QStringLiteral("QTDCOLUNA"), im.QtdColuna);
    imp->appendChild(QStringLiteral("FOLHA"), im.Folha);
    imp->appendChild(QStringLiteral("POSICAOTITULO"), im.PosicaoTitulo);
    imp->appendChild(QStringLiteral("POSICAOTOTAL"), im.PosicaoTotal);
    imp->appendChild(QStringLiteral("TOTALIZARATE"), im.TotalizarAte);
    imp->appendChild(QStringLiteral("MOSTRARPERCENTUAL"), flag(im.MostrarPercentual));
    imp->appendChild(QStringLiteral("CORQUEBRA"), QString::number(im.CorQuebra));
    imp->appendChild(QStringLiteral("HIDEFUNCOESCAB"), flag(im.HideFuncoesCab));
    if (im.Fonte) {
        XNode *f = imp->appendChild(QStringLiteral("FONTE"));
        f->appendChild(QStringLiteral("NOME"), im.Fonte->Nome);
        f->appendChild(QStringLiteral("TAMANHO"), im.Fonte->Tamanho);
        f->appendChild(QStringLiteral("NEGRITO"), flag(im.Fonte->Negrito));
        f->appendChild(QStringLiteral("ITALICO"), flag(im.Fonte->Italico));
        f->appendChild(QStringLiteral("SUBLINHADO"), flag(im.Fonte->Sublinhado));
        f->appendChild(QStringLiteral("TACHADO"), flag(im.Fonte->Tachado));
        f->appendChild(QStringLiteral("COR"), im.Fonte->Cor);
    }
    // OPCOESEXPORTACAO is always written. Each export option group becomes a child named by its
    // key, holding its name-value pairs.
    XNode *ex = imp->appendChild(QStringLiteral("OPCOESEXPORTACAO"));
    for (const auto &e : im.Exportacao)
        valores(ex->appendChild(e.first), e.second);

    XNode *tabs = raiz->appendChild(QStringLiteral("TABELAS"));
    for (const auto &t : d.Tabelas) {
        // Without APRESENTARQUEBRAATE the _PER table is dropped entirely, header included.
        if (t.Nome == QLatin1String("_PER") && !cf.ApresentarQuebraAte)
            continue;
        XNode *te = tabs->appendChild(QStringLiteral("TABELA"));
        te->appendChild(QStringLiteral("NOME"), t.Nome);
        te->appendChild(QStringLiteral("BUSCAUNICA"), flag(t.BuscaUnica));
        XNode *cols = te->appendChild(QStringLiteral("COLUNAS"));
        // The table name picks which list is written: _PER writes Percentuais, VIRTUAL writes
        // Virtuais, and any other name writes Colunas. The other lists of that table are not
        // written.
        if (t.Nome == QLatin1String("_PER")) {
            for (const auto &p : t.Percentuais) {
                XNode *ce = cols->appendChild(QStringLiteral("COLUNA"));
                ce->appendChild(QStringLiteral("NOMEORIGEM"), p.NomeOrigem);
                ce->appendChild(QStringLiteral("DESCRICAO"), p.Descricao);
                ce->appendChild(QStringLiteral("ALINHAMENTO"), p.Alinhamento);
                if (p.Cor)
                    ce->appendChild(QStringLiteral("COR"), *p.Cor);
                if (p.CorFundo)
                    ce->appendChild(QStringLiteral("CORFUNDO"), *p.CorFundo);
                ce->appendChild(QStringLiteral("NEGRITO"), p.Negrito);
                ce->appendChild(QStringLiteral("ITALICO"), p.Italico);
                ce->appendChild(QStringLiteral("LARGURA"), p.Largura);
                ce->appendChild(QStringLiteral("NUMDEC"), p.NumDec);
                ce->appendChild(QStringLiteral("EhTOTALIZAVEL"), p.Totalizavel);
                ce->appendChild(QStringLiteral("EhVISIVEL"), p.Visivel);
                ce->appendChild(QStringLiteral("TIPFIL"), p.TipFil);
            }
        } else if (t.Nome == QLatin1String("VIRTUAL")) {
            for (const auto &v : t.Virtuais) {
                XNode *ce = cols->appendChild(QStringLiteral("COLUNA"));
                ce->appendChild(QStringLiteral("NOME"), v.Nome);
                ce->appendChild(QStringLiteral("DESCRICAO"), v.Descricao);
                ce->appendChild(QStringLiteral("EXPRESSAO"), v.Expressao);
                ce->appendChild(QStringLiteral("ALINHAMENTO"), v.Alinhamento);
                ce->appendChild(QStringLiteral("DECIMAL"), v.Decimal);
                // Virtual columns carry EXPRESSAO and DECIMAL and pass no NUMDEC to apresentacao.
                fonteEOrdem(ce, v.Cor, v.Negrito, v.Italico, v.CorFundo);
                apresentacao(ce, v.Posicao, v.Largura, nullptr, v.Totalizavel, v.Visivel, v.TipFil, v.OrdemPosicao,
                             v.OrdemDirecao, v.FiltroDin);
            }
        } else {
            for (const auto &col : t.Colunas)
                coluna(cols, col);
        }
    }

    XNode *regras = raiz->appendChild(QStringLiteral("REGRAS"));
    for (const auto &r : d.Regras) {
        XNode *re = regras->appendChild(QStringLiteral("REGRA"));
        re->appendChild(QStringLiteral("REGRA_COLUNA"), r.Coluna);
        re->appendChild(QStringLiteral("REGRA_OPERADOR"), r.Operador);
        re->appendChild(QStringLiteral("REGRA_VAL_COL"), r.ValCol);
        // The rule value is numeric and goes through NumeroParaTexto; the two colors are written
        // only when set.
        re->appendChild(QStringLiteral("REGRA_VC_VALOR"), NumeroParaTexto(r.Valor));
        re->appendChild(QStringLiteral("REGRA_VC_COLUNA"), r.VcColuna);
        re->appendChild(QStringLiteral("ACAO_COLUNA"), r.AcaoColuna);
        if (r.CorFonte)
            re->appendChild(QStringLiteral("ACAO_CORFON"), QString::number(*r.CorFonte));
        if (r.CorFundo)
            re->appendChild(QStringLiteral("ACAO_CORFUN"), QString::number(*r.CorFundo));
        re->appendChild(QStringLiteral("ACAO_ITALICO"), r.Italico);
        re->appendChild(QStringLiteral("ACAO_NEGRITO"), r.Negrito);
        re->appendChild(QStringLiteral("ACAO_TACHADO"), r.Tachado);
    }

    // ORDEM is skipped when absent or empty. SINTEZE is skipped the same way; when written, its
    // CONTADORES element comes first and is empty when Contadores is unset.
    if (d.Ordem && !d.Ordem->isEmpty())
        listaColunas(raiz->appendChild(QStringLiteral("ORDEM")), *d.Ordem, true);
    if (d.Sinteze && !d.Sinteze->isEmpty()) {
        XNode *s = raiz->appendChild(QStringLiteral("SINTEZE"));
        XNode *cs = s->appendChild(QStringLiteral("CONTADORES"));
        for (const QString &t : d.Contadores.value_or(QStringList()))
            cs->appendChild(QStringLiteral("CONTADOR"))->appendChild(QStringLiteral("TABELA"), t);
        listaColunas(s, *d.Sinteze, false);
    }

    // ABC with its ranges, filters and sort flag is always written. Summary, columns and ranking
    // are written only when ABC columns exist, and the summary column is written as empty text
    // when Sumario is unset.
    const auto &a = d.Abc;
    XNode *abc = raiz->appendChild(QStringLiteral("ABC"));
    XNode *fx = abc->appendChild(QStringLiteral("FAIXA"));
    fx->appendChild(QStringLiteral("A"), a.FaixaA);
    fx->appendChild(QStringLiteral("B"), a.FaixaB);
    fx->appendChild(QStringLiteral("C"), a.FaixaC);
    XNode *fi = abc->appendChild(QStringLiteral("FILTRO"));
    fi->appendChild(QStringLiteral("A"), flag(a.FiltroA));
    fi->appendChild(QStringLiteral("B"), flag(a.FiltroB));
    fi->appendChild(QStringLiteral("C"), flag(a.FiltroC));
    abc->appendChild(QStringLiteral("ORDENARPORABC"), flag(a.OrdenarPorAbc));
    if (a.Colunas && !a.Colunas->isEmpty()) {
        abc->appendChild(QStringLiteral("SUMARIO"))->appendChild(QStringLiteral("COLUNA"), a.Sumario.value_or(QString()));
        listaColunas(abc, *a.Colunas, false);
        if (a.Ranking) {
            XNode *rk = abc->appendChild(QStringLiteral("RANKING"));
            rk->appendChild(QStringLiteral("COMBO"), a.Ranking->first);
            rk->appendChild(QStringLiteral("RANKING"), a.Ranking->second);
        }
    }
    // The ABC chart is gated by TemGrafico, and each of its two blocks by its own optional.
    if (a.TemGrafico) {
        XNode *g = abc->appendChild(QStringLiteral("GRAFICO"));
        if (a.GraficoSerie)
            valores(g->appendChild(QStringLiteral("SERIE")), *a.GraficoSerie);
        if (a.GraficoGeral)
            valores(g->appendChild(QStringLiteral("GERAL")), *a.GraficoGeral);
    }

    // The cube sort settings are written as stored strings, then the selected view and one VISAO
    // per view, in list order.
    if (d.Cubo) {
        XNode *cubo = raiz->appendChild(QStringLiteral("CUBO"));
        XNode *o = cubo->appendChild(QStringLiteral("ORDENACAO"));
        o->appendChild(QStringLiteral("ID"), d.Cubo->OrdenacaoID);
        o->appendChild(QStringLiteral("FUNCAO"), d.Cubo->OrdenacaoFuncao);
        o->appendChild(QStringLiteral("SUBFUNCAO"), d.Cubo->OrdenacaoSubFuncao);
        o->appendChild(QStringLiteral("TIPO"), d.Cubo->OrdenacaoTipo);
        XNode *vs = cubo->appendChild(QStringLiteral("VISOES"));
        vs->appendChild(QStringLiteral("VISAOSELECIONADA"), d.Cubo->VisaoSelecionada);
        for (const auto &v : d.Cubo->Visoes)
            visao(vs, v);
    }

    // CHAVESAC is skipped when there are no keys.
    if (!d.ChavesSac.isEmpty()) {
        XNode *cols = raiz->appendChild(QStringLiteral("CHAVESAC"))->appendChild(QStringLiteral("COLUNAS"));
        for (const QString &k : d.ChavesSac)
            cols->appendChild(QStringLiteral("COLUNA"))->appendChild(QStringLiteral("NOME"), k);
    }
    return raiz;
}

QByteArray EscrevaAnaliseXml(const TDocumentoAnalise &Doc)
{
    // raiz owns the tree for the whole write and frees it when the function returns.
    const auto raiz = ArvoreAnalise(Doc);
    return ombrix::xml::EscrevaDocumentoXml(raiz.get(), QStringLiteral("ISO-8859-1"));
}

QString LimiteAnaliseExcedido(const QByteArray &Bytes)
{
    // An empty result lets the write go ahead. Otherwise the limit text is wrapped in a message
    // stating that nothing was saved.
    const QString limite = ombrix::xml::XDocument::LimiteExcedido(Bytes);
    return limite.isEmpty() ? QString()
                            : QStringLiteral("A análise não pode ser gravada: ") + limite
                                  + QStringLiteral(" Nada foi gravado.");
}

bool GraveArquivoAnalise(const QString &caminho, const TDocumentoAnalise &Doc, QString *erro)
{
    const QByteArray bytes = EscrevaAnaliseXml(Doc);
    // The limit check runs first and short-circuits, so oversized output never reaches
    // GraveArquivo. motivo then holds either the limit message or the reason GraveArquivo reports.
    QString motivo = LimiteAnaliseExcedido(bytes);
    if (motivo.isEmpty() && ombrix::GraveArquivo(caminho, bytes, &motivo))
        return true;
    // erro may be null. The message shows the path with the platform's separators and puts the
    // reason on the next line.
    if (erro)
        *erro = QStringLiteral("Não foi possível gravar a análise em \"") + QDir::toNativeSeparators(caminho)
                + QStringLiteral("\":\r\n") + motivo;
    return false;
}

// Per view i, dimension names go to Colunas, Linhas or Paginas. Member and group lists are
// appended to flat per-view lists, and their index ranges are recorded in EstadosDimensao and
// Grupos. Summary columns of every view go into the one SumariosVisiveis list as
// name;function;subfunction.
void PreenchaListaCamposCubo(const TCuboAnalise &Cubo, TListaCamposCubo &L, QStringList &SumariosVisiveis)
{
    L.VisaoSelecionada = Cubo.VisaoSelecionada;
    L.OrdenacaoID = LeInteiroPadrao(Cubo.OrdenacaoID, 0);
    L.OrdenacaoFuncao = LeInteiroPadrao(Cubo.OrdenacaoFuncao, 0);
    L.OrdenacaoSubFuncao = LeInteiroPadrao(Cubo.OrdenacaoSubFuncao, 0);
    // With no saved sort ID the sort type becomes 2, whatever OrdenacaoTipo holds.
    L.OrdenacaoTipo = Cubo.OrdenacaoID.isEmpty() ? 2 : LeInteiroPadrao(Cubo.OrdenacaoTipo, 0);
    for (int i = 0; i < Cubo.Visoes.size(); ++i) {
        const auto &v = Cubo.Visoes[i];
        // Lists for view i are created only when L does not yet hold that many views.
        if (i >= L.QuantidadeVisoes())
            L.CrieListasVisao(i);
        L.NomesVisao << v.Nome;
        for (const auto &c : v.Colunas) {
            if (c.Tipo == QLatin1String("SUMARIO")) {
                SumariosVisiveis << c.Nome + QLatin1Char(';') + c.Funcao + QLatin1Char(';') + c.SubFuncao;
                continue;
            }
            const bool total = c.VerTotal.value_or(false);
            if (c.Tipo == QLatin1String("COLUNA"))
                L.Colunas[i] << c.Nome;
            else if (c.Tipo == QLatin1String("LINHA"))
                L.Linhas[i] << c.Nome;
            else if (c.Tipo == QLatin1String("PAGINA"))
                L.Paginas[i] << c.Nome;
            // Totals are recorded only for column and row dimensions, the only ones
            // VisaoDaListaCamposCubo reads them for.
            if (total && (c.Tipo == QLatin1String("COLUNA") || c.Tipo == QLatin1String("LINHA")))
                L.DimensoesComTotal.Add(c.Nome);
            // primeiro and depois are the list sizes before and after appending. Invisible members
            // take priority, so a dimension saved with both lists stores only the invisible ones.
            int primeiro = 0, depois = 0;
            if (c.MembrosInvisiveis && !c.MembrosInvisiveis->isEmpty()) {
                primeiro = int(L.MembrosInvisiveis[i].size());
                L.MembrosInvisiveis[i] << *c.MembrosInvisiveis;
                depois = int(L.MembrosInvisiveis[i].size());
            } else if (c.MembrosVisiveis && !c.MembrosVisiveis->isEmpty()) {
                primeiro = int(L.MembrosVisiveis[i].size());
                L.MembrosVisiveis[i] << *c.MembrosVisiveis;
                depois = int(L.MembrosVisiveis[i].size());
            }
            // An absent or empty order is stored as 0.
            const QString ordem = c.Ordem.value_or(QString()).isEmpty() ? QStringLiteral("0") : *c.Ordem;
            // With nothing appended the state has two fields, and estadoDim leaves its range at
            // -1. Otherwise the last index is inclusive: with 2 invisible members already listed
            // and 3 added, the entry reads D;0;2;4.
            if (depois == primeiro)
                L.EstadosDimensao[i] << c.Nome + QLatin1Char(';') + ordem;
            else
                L.EstadosDimensao[i] << QStringLiteral("%1;%2;%3;%4").arg(c.Nome, ordem).arg(primeiro).arg(depois - 1);
            for (const auto &g : c.Grupos.value_or(QList<TGrupoCuboAnalise>())) {
                // p is the group's first index and u its last, so 5 members already listed and 2
                // added give p 5, u 6. An empty group gives u = p - 1, which faixa reads back as
                // empty.
                const int p = int(L.MembrosGrupo[i].size());
                L.MembrosGrupo[i] << g.Membros;
                const int u = int(L.MembrosGrupo[i].size()) - 1;
                L.Grupos[i] << QStringLiteral("%1;%2;%3;%4;%5")
                                   .arg(c.Nome, g.Nome, g.Visivel ? QStringLiteral("S") : QStringLiteral("N"))
                                   .arg(p)
                                   .arg(u);
                // Hidden group members are appended flat with no range; reading back tests each
                // group member against the whole list.
                L.MembrosInvisiveisGrupo[i] << g.MembrosInvisiveis.value_or(QStringList());
            }
        }
    }
}

// Builds a readable text dump of the document, section by section under bracketed headings. It
// also prints fields the XML omits, such as the header version, and prints every list of each
// table whatever the table's name.
QString DescrevaAnalise(const TDocumentoAnalise &d)
{
    QString r;
    QTextStream s(&r);
    // Missing optional strings print as (ausente).
    auto opt = [](const std::optional<QString> &v) { return v ? *v : QStringLiteral("(ausente)"); };
    s << "[CABECALHO]\n";
    s << "  VERSAO: " << d.Cabecalho.Versao << "\n  DATA: " << d.Cabecalho.Data << "\n  USUARIO: " << d.Cabecalho.Usuario
      << "\n  MODULO: " << d.Cabecalho.Modulo << " " << d.Cabecalho.ModuloVersao << " " << d.Cabecalho.ModuloRelease
      << "\n";
    const auto &c = d.Consulta;
    // Line breaks in the comment, CRLF or LF, become " / " so the comment stays on one line.
    s << "[PROPCONSULTA]\n  TITULO: " << c.Titulo << "\n  COMENTARIO: "
      << QString(c.Comentario).replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\n'), QLatin1String(" / "))
      << "\n  ZEBRADO: " << (c.Zebrado ? "S" : "N") << " (" << c.CorZebrado << ")"
      << "\n  QTDCOLUNASCONGELADAS: " << c.ColunasCongeladas << "\n  MOSTRARORIGEM: " << (c.MostrarOrigem ? "S" : "N")
      << "\n  BLOQUEARCARTESIANO: " << (c.BloquearCartesiano ? "S" : "N")
      << "\n  DOMINIOOUTERJOIN: " << (c.DominioOuterJoin ? "S" : "N") << "\n  MSGCARTESIANO: " << c.MsgCartesiano
      << "\n  WIZARD: " << c.Wizard << "\n  MEMBROSSELECIONADOS: " << (c.MembrosSelecionados ? "S" : "N") << "\n";
    const auto &cf = d.Configuracao;
    s << "[CONFIGURACAO]\n  MOSTRARPROPORCAO: " << cf.MostrarProporcao << "\n  PLANOPORREGRA: "
      << (cf.PlanoPorRegra ? "S" : "N") << "\n  EXPORTA_CAB: " << (cf.ExportaCab ? "S" : "N")
      << "\n  EXPORTA_NRO: " << (cf.ExportaNro ? "S" : "N") << "\n  CONE: " << opt(cf.Cone)
      << "\n  APRESENTARQUEBRAATE: " << opt(cf.ApresentarQuebraAte) << "\n";
    const auto &im = d.Impressao;
    s << "[IMPRESSAO]\n  ORIENTACAO: " << im.Orientacao << "\n  QTDCOLUNA: \"" << im.QtdColuna << "\"\n  FOLHA: " << im.Folha
      << "\n  POSICAOTITULO: " << im.PosicaoTitulo << "\n  POSICAOTOTAL: " << im.PosicaoTotal
      << "\n  TOTALIZARATE: " << im.TotalizarAte << "\n  MOSTRARPERCENTUAL: " << (im.MostrarPercentual ? "S" : "N")
      << "\n  CORQUEBRA: " << im.CorQuebra << "\n  HIDEFUNCOESCAB: " << (im.HideFuncoesCab ? "S" : "N") << "\n";
    if (im.Fonte)
        s << "  FONTE: " << im.Fonte->Nome << " " << im.Fonte->Tamanho << (im.Fonte->Negrito ? " negrito" : "")
          << (im.Fonte->Italico ? " itálico" : "") << (im.Fonte->Sublinhado ? " sublinhado" : "")
          << (im.Fonte->Tachado ? " tachado" : "") << " cor " << im.Fonte->Cor << "\n";
    for (const auto &e : im.Exportacao) {
        QStringList vs;
        for (const auto &p : e.second)
            vs << p.first + QLatin1Char('=') + p.second;
        s << "  " << e.first << ": " << vs.join(QLatin1Char(' ')) << "\n";
    }
    // Shared by the FILTRODIN, FILTROSQL and PARAMETRO lines; the name is printed only when it is
    // not empty.
    auto filtro = [&](const char *rotulo, const TFiltroAnalise &f) {
        s << "      " << rotulo << (f.Nome.isEmpty() ? QString() : QLatin1Char(' ') + f.Nome) << ": FILTRO=" << f.Filtro
          << " DE=\"" << f.De << "\"";
        if (f.Ate)
            s << " ATE=\"" << *f.Ate << "\"";
        s << "\n";
    };
    s << "[TABELAS]\n";
    for (const auto &t : d.Tabelas) {
        s << "  TABELA " << t.Nome << (t.BuscaUnica ? " (busca única)" : "") << "\n";
        for (const auto &col : t.Colunas) {
            s << "    COLUNA " << col.Nome << (col.SoFiltro ? " (só filtro, " + col.AlinhamentoFiltro + ")" : QString());
            if (col.Propriedades) {
                const auto &p = *col.Propriedades;
                s << ": DESCRICAO=\"" << p.Descricao << "\" ALINHAMENTO=" << p.Alinhamento << " POSICAO=" << p.Posicao
                  << " LARGURA=" << p.Largura << " NUMDEC=" << p.NumDec << " EhVISIVEL=" << p.Visivel
                  << " EhTOTALIZAVEL=" << p.Totalizavel << " ORDEM=" << p.OrdemDirecao << p.OrdemPosicao;
            }
            s << "\n";
            if (col.Propriedades && col.Propriedades->FiltroDin)
                filtro("FILTRODIN", *col.Propriedades->FiltroDin);
            for (const auto &f : col.Filtros)
                filtro("FILTROSQL", f);
            for (const auto &f : col.Parametros.value_or(QList<TFiltroAnalise>()))
                filtro("PARAMETRO", f);
        }
        for (const auto &p : t.Percentuais)
            s << "    COLUNA % de " << p.NomeOrigem << ": DESCRICAO=\"" << p.Descricao << "\"\n";
        for (const auto &v : t.Virtuais)
            s << "    COLUNA VIRTUAL " << v.Nome << ": DESCRICAO=\"" << v.Descricao << "\" EXPRESSAO=" << v.Expressao
              << " DECIMAL=" << v.Decimal << "\n";
    }
    s << "[REGRAS]\n";
    for (const auto &g : d.Regras) {
        // When ValCol is C the compared column is printed, otherwise the number.
        s << "  " << g.Coluna << " " << g.Operador << " "
          << (g.ValCol == QLatin1String("C") ? g.VcColuna : NumeroParaTexto(g.Valor)) << " -> " << g.AcaoColuna;
        if (g.CorFonte)
            s << " fonte " << *g.CorFonte;
        if (g.CorFundo)
            s << " fundo " << *g.CorFundo;
        s << " itálico " << g.Italico << " negrito " << g.Negrito << " tachado " << g.Tachado << "\n";
    }
    // Unlike ArvoreAnalise, a present but empty list still prints its section heading; an absent
    // one prints nothing.
    auto lista = [&](const char *titulo, const std::optional<QList<TColunaListaAnalise>> &l) {
        if (!l)
            return;
        s << "[" << titulo << "]\n";
        for (const auto &c : *l)
            s << "  " << c.Posicao << ". " << c.Nome << (c.Direcao.isEmpty() ? QString() : QLatin1Char(' ') + c.Direcao)
              << "\n";
    };
    lista("ORDEM", d.Ordem);
    if (d.Contadores)
        s << "[SINTEZE]\n  CONTADORES: " << d.Contadores->join(QLatin1String(", ")) << "\n";
    lista("SINTEZE", d.Sinteze);
    const auto &a = d.Abc;
    s << "[ABC]\n  FAIXA: " << a.FaixaA << " / " << a.FaixaB << " / " << a.FaixaC << "\n  FILTRO: "
      << (a.FiltroA ? "A" : "") << (a.FiltroB ? "B" : "") << (a.FiltroC ? "C" : "")
      << "\n  ORDENARPORABC: " << (a.OrdenarPorAbc ? "S" : "N") << "\n";
    if (a.Sumario)
        s << "  SUMARIO: " << *a.Sumario << "\n";
    if (a.Ranking)
        s << "  RANKING: " << (a.Ranking->first == QLatin1String("2") ? "Botton " : "Top ") << a.Ranking->second << "\n";
    lista("ABC|COLUNAS", a.Colunas);
    if (d.Cubo) {
        s << "[CUBO]\n  VISAOSELECIONADA: " << d.Cubo->VisaoSelecionada << "\n";
        for (const auto &v : d.Cubo->Visoes) {
            s << "  VISAO " << v.Nome << "\n";
            for (const auto &c : v.Colunas) {
                s << "    " << c.Tipo << " " << c.Nome;
                if (c.Tipo == QLatin1String("SUMARIO"))
                    s << " FUNCAO=" << c.Funcao << " SUBFUNCAO=" << c.SubFuncao;
                if (c.VerTotal)
                    s << " VERTOTAL=" << (*c.VerTotal ? "S" : "N");
                if (c.MembrosVisiveis)
                    s << " visíveis: " << c.MembrosVisiveis->join(QLatin1String(", "));
                if (c.MembrosInvisiveis)
                    s << " ocultos: " << c.MembrosInvisiveis->join(QLatin1String(", "));
                s << "\n";
                for (const auto &g : c.Grupos.value_or(QList<TGrupoCuboAnalise>()))
                    s << "      GRUPO " << g.Nome << ": " << g.Membros.join(QLatin1String(", ")) << "\n";
            }
            // Only the chart type of a view is shown, read from the TIPO pair of its series.
            if (v.GraficoSerie)
                s << "    GRAFICO TIPO=" << ValorDe(*v.GraficoSerie, QStringLiteral("TIPO")) << "\n";
        }
    }
    if (!d.ChavesSac.isEmpty())
        s << "[CHAVESAC]\n  " << d.TextoChavesSac() << "\n";
    return r;
}
