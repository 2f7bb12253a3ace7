/*
 * Carries an analysis between the live screens and its document in both directions. On save,
 * AcrescenteEstadoVivo copies the text-export options and key columns into the document, then
 * graveVirtuais and graveCubo add the virtual columns from the grid and the views from the cube
 * page. On open, AplicaEstadoAberto sets the key columns and export options and, through
 * aplicaCubo, the values in Analise.Cubo. After a run, ColunasVirtuaisAplicadas renames the saved
 * cube names to this result's columns and sets VirtuaisAplicadas, which graveVirtuais checks
 * before it takes columns from the editor. GuardeCuboVivo sends graveCubo's output through a
 * scratch document into Analise.Cubo.
 */
#include "editions/workstation/analiseviva.h"
#include "editions/workstation/analiseaberta.h"

#include "core/qvdmain.h"
#include "shell/qvfmain.h"
#include "core/qvuresultado.h"
#include "core/qvfmensageiro.h"
#include "core/qvufnger_dialeto.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "core/qvupropcol.h"
#include "cube/qvfpaginadecisor.h"
#include "editions/workstation/cubo.h"
#include "formats/qvuanalise_estado.h"
#include "formats/qvuexecanalise.h"
#include "output/qvfpaginas_saida.h"
#include "output/qvfpreview.h"
#include "output/qvuexportagrade.h"
#include "output/qvuexpsac.h"
#include "platform/dataset/dataset.h"
#include "platform/xml/valores.h"
#include "query/qvucamposexpr.h"

using namespace ombrix::query;

namespace {

// Null when the form has no grid page; every caller checks it before using the grid's rows.
TResultadoGrid *grade(TServicosShell &Form) { return Form.Capacidade<TResultadoGrid>(TIdPagina::pgGrid); }


// Maps the editor's alignment code to a saved letter: 2 gives "C", 1 gives "D", and any other
// value (0, or an out-of-range 7) gives "E".
QString letraAlinhamento(quint8 a)
{
    return a == 2 ? QStringLiteral("C") : a == 1 ? QStringLiteral("D") : QStringLiteral("E");
}

// Finds the first column called Nome in the earlier document's VIRTUAL table; null when there is
// no document, no such table or no match.
const TColunaVirtualAnalise *virtualAnterior(const TDocumentoAnalise *Anterior, const QString &Nome)
{
    const TTabelaAnalise *t = Anterior ? Anterior->Tabela(QStringLiteral("VIRTUAL")) : nullptr;
    if (!t)
        return nullptr;
    for (const auto &v : t->Virtuais)
        if (v.Nome == Nome)
            return &v;
    return nullptr;
}

// Rebuilds the document's VIRTUAL list from the editor's columns. When there is no grid or no
// rows, or the columns were not rebuilt on this result and their dataset is not the grid's, Doc's
// VIRTUAL table is left untouched.
void graveVirtuais(TServicosShell &Form, TAnalise &Analise, TDocumentoAnalise &Doc, const TDocumentoAnalise *Anterior)
{
    TResultadoGrid *g = grade(Form);
    TColunasVirtuais &cv = Analise.ColunasVirtuais();
    if (!g || !g->Dados())
        return;
    const bool filtroLigado = g->FiltroDinamicoLigado();
    // Columns still built on an older dataset would describe the wrong result, so the save keeps
    // what the document already holds.
    if (!Analise.VirtuaisAplicadas && cv.DataSet != g->Dados()) {
        GravaLog(QStringLiteral("LeFormato - Manter a configuração anterior das colunas virtuais ja salvas"));
        return;
    }
    // The result's expression fields are worked out once and reused for every column's expression;
    // escritas collects the editor names of the columns already written and is passed to each
    // later conversion.
    const QList<TCampoExpressao> campos = CamposExpressaoResultado(Analise.Resultado.Propriedades.Colunas, Form.Contexto().Prefixos, *g->Dados());
    QList<TColunaVirtualAnalise> lista;
    QStringList escritas;
    TFieldVirtual r;
    // The editor's cursor is reset so that ProximaColunaVirtual walks every column from the first
    // until it returns false.
    cv.ReinicieColunasVirtuais();
    while (cv.ProximaColunaVirtual(r)) {
        TColunaVirtualAnalise v;
        v.Nome = NomeSalvoVirtual(r.Nome);
        v.Descricao = r.Descricao;
        v.Expressao = ExpressaoVirtualParaGravar(r.Expressao, campos, escritas);
        v.Alinhamento = letraAlinhamento(r.Alinhamento);
        v.Decimal = QString::number(r.Decimais);
        const TRegistroPropColuna &colunas = Analise.Resultado.Propriedades.Colunas;
        // An exact match on the name comes first; ObtemPropColuna is the fallback lookup.
        const TPropriedadesColuna *p = colunas.Find(r.Nome);
        if (!p)
            p = ObtemPropColuna(colunas, r.Nome);
        // Each value read from the properties or from the previous file.
        const auto obtem = [](auto Valor) {
            GravaLog(QStringLiteral("_ObtemProp - Inicio"));
            GravaLog(QStringLiteral("_ObtemProp - Fim"));
            return Valor;
        };
        const TTabelaAnalise *virtuaisAntes = Anterior ? Anterior->Tabela(QStringLiteral("VIRTUAL")) : nullptr;
        const TColunaVirtualAnalise *a = nullptr;
        // With no grid properties, the earlier file's entry is looked up by the column's saved
        // name first and then by the name being written.
        if (!p && Anterior) {
            GravaLog(QStringLiteral("LeFormato - Coluna: VIRTUAL.") + r.NomeSalvo
                     + QStringLiteral(" nao encontrada, restaurar a configuracao ja salva"));
            a = virtualAnterior(Anterior, r.NomeSalvo);
            if (!a)
                a = virtualAnterior(Anterior, v.Nome);
        }
        // Grid properties win over the earlier file; with neither, only a log line is written, and
        // the column keeps its name, description, expression, alignment and decimals.
        if (p) {
            if (!p->PP_ALINHA.isEmpty())
                v.Alinhamento = obtem(p->PP_ALINHA);
            // A null font colour is saved as absent rather than as a number.
            v.Cor = obtem(p->PP_CORFONNULL ? std::nullopt : std::optional<QString>(QString::number(p->PP_CORFON)));
            v.Negrito = obtem(p->PP_NEGRITO);
            v.Italico = obtem(p->PP_ITALICO);
            v.CorFundo = obtem(p->PP_CORFUNNULL ? std::nullopt : std::optional<QString>(QString::number(p->PP_CORFUN)));
            v.Posicao = obtem(QString::number(p->PP_INDCOL));
            v.Largura = obtem(QString::number(p->PP_LARGURA));
            v.Totalizavel = obtem(p->PP_TOTAL);
            v.Visivel = obtem(p->PP_VISIVEL);
            v.TipFil = obtem(p->PP_TIPFIL);
            // The order setting is split by character: "D2" gives position "2" and direction "D".
            v.OrdemPosicao = obtem(p->PP_ORDERBY.right(1));
            v.OrdemDirecao = obtem(p->PP_ORDERBY.left(1));
            // Empty unless the grid's dynamic filter is on; see FiltroDinamicoSalvo.
            v.FiltroDin = FiltroDinamicoSalvo(*p, filtroLigado);
        } else if (a) {
            const TColunaVirtualAnalise antes = *a;
            v.Cor = obtem(antes.Cor);
            v.Negrito = obtem(antes.Negrito);
            v.Italico = obtem(antes.Italico);
            v.CorFundo = obtem(antes.CorFundo);
            v.Posicao = obtem(antes.Posicao);
            v.Largura = obtem(antes.Largura);
            v.Totalizavel = obtem(antes.Totalizavel);
            v.Visivel = obtem(antes.Visivel);
            v.TipFil = obtem(antes.TipFil);
            v.OrdemPosicao = obtem(antes.OrdemPosicao);
            v.OrdemDirecao = obtem(antes.OrdemDirecao);
            v.FiltroDin = antes.FiltroDin;
        } else if (!Anterior) {
            GravaLog(QStringLiteral("Erro interno - Coluna nao encontrada em PropColuna e XMLFormatoBI esta fechada, "
                                    "isso nao deveria ocorrer!"));
        } else if (!virtuaisAntes) {
            GravaLog(QStringLiteral("Erro interno - Este erro nao deveria ocorrer, a coluna virtual deveria ter sido "
                                    "localizada!"));
        } else {
            GravaLog(QStringLiteral("Erro interno - oPropColuna esta vazio e oNodeVIRTUAL tambem esta vazio, isto nao "
                                    "poderia ocorrer!"));
        }
        // Every editor column is written, even in the logged error branches.
        lista << v;
        escritas << r.Nome;
    }
    // Replaces any virtual list the table held, or creates the table.
    Doc.TabelaOuNova(QStringLiteral("VIRTUAL")).Virtuais = lista;
}

// The cube page's named views (or its single view), each made current in turn; off the
// cube page only when asked (the page leaving for the grid).
void graveCubo(TServicosShell &Form, const TAnalise &Analise, TDocumentoAnalise &Doc, bool ForaDaPagina = false)
{
    // Doc.Cubo stays unset when there is no cube page or, unless ForaDaPagina, the cube is not in
    // front; GuardeCuboVivo relies on this.
    auto *p = Form.Capacidade<TCuboDecisor>(TIdPagina::pgDecisor);
    if (!p || (!ForaDaPagina && !CuboEmFrente(Form.PaginaAtual(), Form.Capacidade<TVisorRelatorio>(TIdPagina::pgPreview)))) {
        GravaLog(QStringLiteral("LeFormato - Manter a configuração anterior do cubo ja salva"));
        return;
    }
    ombrix::cube::TGridInfo &m = p->Modelo();
    auto &estados = m.PivotStates();
    const QString atual = m.CurrentPivotState();
    TCuboAnalise cubo;
    cubo.VisaoSelecionada = atual;
    const auto &ordem = m.ValueSort();
    cubo.OrdenacaoID = QString::number(ordem.SettingsIndex);
    cubo.OrdenacaoFuncao = QString::number(ordem.Function);
    cubo.OrdenacaoSubFuncao = QString::number(ordem.SubFunction);
    cubo.OrdenacaoTipo = QString::number(int(ordem.Direction));
    // With no named views one layout is written under SemVisao from the current state; with three
    // views each is made current in turn, which leaves the last one current.
    const int visoes = std::max(1, estados.Count());
    for (int n = 0; n < visoes; ++n) {
        TLayoutVisaoCubo layout;
        layout.Nome = estados.Count() > 0 ? estados.Name(n) : ombrix::cube::SemVisao;
        if (estados.Count() > 0)
            p->SelecionaVisao(layout.Nome);
        ombrix::cube::TCamposCubo campos;
        campos.Visoes.resize(1);
        // Each view is saved into a one-view field set and converted at index 0, so views never
        // mix.
        p->SalvaDimensao(campos.Visoes[0], campos.DimensoesComTotal, Analise.Resultado.Propriedades.Consulta.MEMBROSSELECIONADOS);
        p->ObtemSumariosVisiveis(layout.SumariosVisiveis, layout.Formulas);
        layout.Larguras = p->ObtemLargurasColunas();
        layout.ColunasAbertas = p->ObtemColunasAbertas();
        layout.LinhasAbertas = p->ObtemLinhasAbertas();
        TListaCamposCubo lista;
        ListaDosCampos(campos, lista);
        cubo.Visoes << VisaoDaListaCamposCubo(lista, 0, layout);
    }
    // A file of version 3 or more brings its current view back; otherwise the last view
    // written stays current.
    if (estados.Count() > 0 && Analise.Cubo.Versao >= 3)
        p->SelecionaVisao(estados.IndexOf(atual) >= 0 ? atual : estados.Name(0));
    // Replaces the document's whole cube section.
    Doc.Cubo = cubo;
}

// The cube views of a document become the values the next cube build restores.
void aplicaCubo(TAnalise &Analise, const TDocumentoAnalise &Doc)
{
    // Starts over from defaults, so a document without a cube clears values left by an earlier
    // analysis.
    TPreparaCubo &salvo = Analise.Cubo;
    salvo = TPreparaCubo();
    if (!Doc.Cubo)
        return;
    salvo.Versao = Doc.Cabecalho.Versao;
    TListaCamposCubo lista;
    PreenchaListaCamposCubo(*Doc.Cubo, lista, salvo.SumariosVisiveis);
    salvo.Campos = CamposDaLista(lista);
    // Widths and open rows and columns are overwritten on each pass, so the last view's values
    // remain; formulas build up without duplicates.
    for (const TVisaoAnalise &v : Doc.Cubo->Visoes) {
        salvo.Larguras = v.LarguraColunas;
        salvo.ColunasAbertas = v.DimColunasAberta;
        salvo.LinhasAbertas = v.DimLinhasAberta;
        for (const auto &x : v.Expressoes.value_or(QList<TExpressaoCuboAnalise>())) {
            // Name "M", expression "a/b" and no mask give "M;a/b;".
            const QString f = x.Nome + QLatin1Char(';') + x.Expressao + QLatin1Char(';') + x.Mascara.value_or(QString());
            if (!salvo.Formulas.contains(f))
                salvo.Formulas << f;
        }
    }
}

// The cube views and visible summaries name virtual columns by their saved names: they
// take the names of the columns of this result.
void traduzaCuboSalvo(TAnalise &Analise)
{
    // Renames in place through the editor's current columns, so it is meaningful only once they
    // are built on the result.
    TColunasVirtuais &cv = Analise.ColunasVirtuais();
    TPreparaCubo &salvo = Analise.Cubo;
    auto traduza = [&cv](QStringList &l) {
        for (QString &s : l)
            s = cv.TraduzaNomesVirtuais(s, false);
    };
    for (auto &v : salvo.Campos.Visoes) {
        traduza(v.Colunas);
        traduza(v.Linhas);
        traduza(v.Paginas);
        traduza(v.EstadosDimensao);
    }
    traduza(salvo.Campos.DimensoesComTotal);
    traduza(salvo.SumariosVisiveis);
}

} // namespace

// A null Preview counts as not showing the cube.
bool CuboEmFrente(TIdPagina PaginaAtual, const TVisorRelatorio *Preview)
{
    if (PaginaAtual == TIdPagina::pgDecisor)
        return true;
    return PaginaAtual == TIdPagina::pgPreview && Preview && Preview->PaginaDeVolta() == TIdPagina::pgDecisor;
}

// Index 0 with both bounds empty means no filter; index 0 with FILTRODE "10" gives a filter with
// "0", "10" and "".
std::optional<TFiltroAnalise> FiltroDinamicoSalvo(const TPropriedadesColuna &P, bool FiltroLigado)
{
    if (!FiltroLigado || (P.FILTROIDX == 0 && P.FILTRODE.isEmpty() && P.FILTROATE.isEmpty()))
        return std::nullopt;
    return TFiltroAnalise{{}, QString::number(P.FILTROIDX), P.FILTRODE, P.FILTROATE};
}

// Writes through a scratch document so nothing is saved; when graveCubo writes no cube,
// Analise.Cubo is unchanged.
void GuardeCuboVivo(TServicosShell &Form, TAnalise &Analise)
{
    TDocumentoAnalise d;
    graveCubo(Form, Analise, d, true);
    if (!d.Cubo)
        return;
    aplicaCubo(Analise, d);
    traduzaCuboSalvo(Analise);
}

// Empty parts of the key text are dropped: "A;;B" gives A and B.
void AcrescenteEstadoVivo(TServicosShell &Form, TAnalise &Analise, TDocumentoAnalise &Doc, const TDocumentoAnalise *Anterior)
{
    const TOpcoesExportacaoTexto &op = Analise.OpcoesTexto;
    Doc.Configuracao.ExportaCab = op.ExportaCabecalho;
    Doc.Configuracao.ExportaNro = op.ExportaNumeroLinha;
    Doc.ChavesSac = Analise.ChavesSAC.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    graveVirtuais(Form, Analise, Doc, Anterior);
    graveCubo(Form, Analise, Doc);
}

// VirtuaisAplicadas is cleared so that, until a run rebuilds the columns, a save keeps the file's
// virtual columns; the export options become the document's.
void AplicaEstadoAberto(TContextoSessao &Contexto, TAnalise &Analise, const TDocumentoAnalise &Doc)
{
    // The column-name prefixes of a format file (lower case on PostgreSQL), which the
    // cube build and the virtual columns of its run use.
    DefinePrefixosColuna(Contexto);
    Analise.VirtuaisAplicadas = false;
    Analise.ChavesSAC = Doc.TextoChavesSac();
    Analise.OpcoesTexto = {Doc.Configuracao.ExportaCab, Doc.Configuracao.ExportaNro};
    aplicaCubo(Analise, Doc);
}

// Without a grid or rows nothing is applied, and ColunasVirtuaisAplicadas is not called either.
void TrateColunasVirtuais(TServicosShell &Form, TAnalise &Analise, const TDocumentoAnalise &Doc)
{
    GravaLog(QStringLiteral("TrateColunasVirtuais - Inicio"));
    TResultadoGrid *g = grade(Form);
    if (!g || !g->Dados())
        return;
    ApliqueColunasVirtuaisSalvas(Doc, Form.Contexto(), Analise.ColunasVirtuais(), *g->Dados(),
                                 Form.TabelasCache().tb_TodosCampos, Analise.Resultado.Propriedades.Colunas);
    ColunasVirtuaisAplicadas(Analise);
    GravaLog(QStringLiteral("TrateColunasVirtuais - Fim"));
}

void ColunasVirtuaisAplicadas(TAnalise &Analise)
{
    // The cube views and visible summaries name virtual columns by their saved names.
    traduzaCuboSalvo(Analise);
    // From here on graveVirtuais takes the columns from the editor.
    Analise.VirtuaisAplicadas = true;
}

// Recomputes each column in index order, from 0 to Quantidade() - 1.
void AtualizeColunasVirtuais(TAnalise &Analise)
{
    TColunasVirtuais &cv = Analise.ColunasVirtuais();
    for (int i = 0; i < cv.Quantidade(); ++i)
        cv.Coluna(i)->Atualize();
}
