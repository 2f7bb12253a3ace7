/*
 * Builds the decision cube from the rows of the grid page. The grid page made here runs the build
 * when the user advances, and saves the live cube when returning from it. The build sorts the
 * analysis' column properties into groupable dimensions, plus date fields listed in DiaMesAno, and
 * summable summaries, and marks what the saved analysis chose. It lets the user edit these choices
 * in a dimensions dialog and feeds the grid's dataset to the pivot cube through a row source; both
 * the dialog and the row source are held in a state object obtained from the analysis. Two
 * functions at the end copy the cube lists, view by view, between the main form's list object and
 * plain values.
 */
#include "editions/workstation/cubo.h"
#include "editions/workstation/analiseaberta.h"
#include "editions/workstation/analiseviva.h"
#include "editions/workstation/graficocubo.h"

#include "core/qvdmain.h"
#include "shell/qvfmain.h"
#include "core/qvuresultado.h"
#include "core/qvfmensageiro.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "core/qvupropcol.h"
#include "cube/qvcdialogoscubo.h"
#include "cube/qvfdimen.h"
#include "cube/qvfpaginadecisor.h"
#include "cube/xhdatasetsource.h"
#include "output/qvfpaginas_saida.h"
#include "query/qvuordem.h"
#include "platform/dataset/dataset.h"
#include "platform/interaction.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScopeGuard>

using namespace ombrix::cube;

namespace {

// What the cube keeps per main form: the dimensions dialog (made once, its restore boxes
// keep their state) and the row source over the result set.
class TEstadoCubo : public QObject
{
public:
    explicit TEstadoCubo(QObject *parent) : QObject(parent) {}
    // Made on the first build that shows the dialog, parented to the main window, and reused
    // afterwards, so its restore check boxes keep the user's last choice.
    TfrmDimensoesCUBO *Dialogo = nullptr;
    // The cube is given only the raw pointer of this row source, so the source is held here past
    // the end of the build.
    std::unique_ptr<DatasetRowSource> Fonte;
};

// The build step (FimOrder): true when the cube was handed to the cube page.
bool fimOrder(TServicosShell &Form, TAnalise &Analise);

class TPaginaGridCubo : public TPaginaGrid
{
public:
    TPaginaGridCubo(TServicosShell &Form, TAnalise &Analise)
        : TPaginaGrid(&Analise.Resultado, &Form.TabelasCache()), m_form(Form), m_analise(Analise)
    {
    }
    // Leaves the grid only when the build handed a cube to its page; a cancelled dialog, a missing
    // page, a build error or a query with nothing to group or sum stays on the grid.
    std::optional<TIdPagina> Avanca() override
    {
        if (fimOrder(m_form, m_analise))
            return TIdPagina::pgDecisor;
        return std::nullopt;
    }
    // Back from the cube: its dimensions, views and layout are kept for the next build.
    void Entra(TIdPagina De) override
    {
        // Only a return from the cube page saves the cube's state; arriving from any other page
        // goes straight to the grid's own entry.
        if (De == TIdPagina::pgDecisor)
            GuardeCuboVivo(m_form, m_analise);
        TPaginaGrid::Entra(De);
    }

private:
    TServicosShell &m_form;
    TAnalise &m_analise;
};

void log(const QString &Linha) { GravaLog(Linha); }

// Compares only the first six characters, case-insensitively: with a prefix "ABCDEFG", the name
// "abcdefXYZ" matches because only "ABCDEF" and "abcdef" are compared. An empty prefix never
// matches, so an unset prefix excludes every name rather than admitting all of them.
bool comeca(const QString &Nome, const QString &Prefixo)
{
    return !Prefixo.isEmpty() && Nome.left(6).compare(Prefixo.left(6), Qt::CaseInsensitive) == 0;
}

// A null dataset counts zero; otherwise it counts the visible memo fields, which are taken off the
// groupable count so that memo columns alone do not allow a cube.
int contaMemosVisiveis(const ombrix::dataset::Dataset *ds)
{
    int n = 0;
    if (ds)
        for (int i = 0; i < ds->fieldCount(); ++i)
            n += ds->field(i).visible && ds->field(i).kind == ombrix::dataset::FieldKind::Memo;
    return n;
}

// The lambdas capture pointers to the form and the column registry, not copies. The names
// therefore follow later changes to prefixes and properties, and the form and analysis must
// outlive every use of the returned names.
TNomesCubo nomesDoRegistro(TServicosShell &Form, TAnalise &Analise)
{
    TNomesCubo n;
    TServicosShell *f = &Form;
    const TRegistroPropColuna *colunas = &Analise.Resultado.Propriedades.Colunas;
    n.Qualificado = [f, colunas](const QString &Campo) { return ObtemNOMCPO_PropColuna(*colunas, f->Contexto().Prefixos, Campo); };
    // The reverse lookup qualifies each column's FIELDNAME in turn until one equals the argument
    // case-insensitively, so each call is linear in the number of columns; no match gives an empty
    // string.
    n.Campo = [f, colunas](const QString &Qualificado) {
        for (const auto &e : *colunas) {
            const TPropriedadesColuna *p = e.Objeto.get();
            if (ObtemNOMCPO_PropColuna(*colunas, f->Contexto().Prefixos, p->FIELDNAME).compare(Qualificado, Qt::CaseInsensitive) == 0)
                return p->FIELDNAME;
        }
        return QString();
    };
    n.Mascara = [colunas](const QString &Campo) { return ObtemMASCARA_PropColuna(*colunas, Campo); };
    n.Log = log;
    return n;
}

} // namespace


// The column's own total flag decides first. Otherwise the first work-table row whose trimmed
// CODTAB and NOMCPO equal the arguments exactly decides, true only for LAY_TOTAL "S". A missing
// table, a missing one of the three fields or no matching row all give false.
bool EhColunaTotalizavel(const ombrix::dataset::Dataset *Colunas, const QString &CodTab, const QString &NomCpo,
                         bool Total)
{
    if (Total)
        return true;
    if (!Colunas)
        return false;
    const int codtab = Colunas->fieldIndex(QStringLiteral("CODTAB"));
    const int nomcpo = Colunas->fieldIndex(QStringLiteral("NOMCPO"));
    const int total = Colunas->fieldIndex(QStringLiteral("LAY_TOTAL"));
    if (codtab < 0 || nomcpo < 0 || total < 0)
        return false;
    for (int r = 0; r < Colunas->rowCount(); ++r)
        if (Colunas->value(r, codtab).toString().trimmed() == CodTab &&
            Colunas->value(r, nomcpo).toString().trimmed() == NomCpo)
            return Colunas->value(r, total).toString().trimmed() == QLatin1String("S");
    return false;
}


TPaginaGrid *CriaPaginaGridComCubo(TServicosShell &Form, TAnalise &Analise) { return new TPaginaGridCubo(Form, Analise); }

namespace {

// Wires the cube page of a main form (names, prefixes) before a build.
void preparePaginaCubo(TServicosShell &Form, TAnalise &Analise)
{
    auto *p = Form.Capacidade<TCuboDecisor>(TIdPagina::pgDecisor);
    if (!p)
        return;
    if (TGraficoCubo *g = p->GraficoDoCubo())
        PrefixosGraficoCubo(Form.Contexto(), *g);
    p->PrepareConsulta(nomesDoRegistro(Form, Analise));
}

bool fimOrder(TServicosShell &Form, TAnalise &Analise)
{
    log(QStringLiteral("Cubo - Inicio"));
    // The end line is logged on every return path, including the early refusals and the caught
    // errors.
    const auto fim = qScopeGuard([] { log(QStringLiteral("Cubo - Fim")); });
    auto *pagina = Form.Capacidade<TCuboDecisor>(TIdPagina::pgDecisor);
    auto *grade = Form.Capacidade<TResultadoGrid>(TIdPagina::pgGrid);
    // The cube reads the grid page's dataset, not the result set directly; without a cube page, a
    // grid page or its data, the build is refused with no message.
    ombrix::dataset::Dataset *ds = grade ? grade->Dados() : nullptr;
    if (!pagina || !ds)
        return false;
    preparePaginaCubo(Form, Analise);
    TEstadoCubo &e = Analise.Servico<TEstadoCubo>();
    const TPrefixosColuna pre = Form.Contexto().Prefixos;
    const TRegistroPropColuna &colunas = Analise.Resultado.Propriedades.Colunas;
    if (ContaColunasSomaveis(colunas) == 0) {
        Form.MensagemLocal(QStringLiteral("Não há valores totalizáveis nesta consulta. Não foi possível apresentar o decisor."),
                           TTipoMensagem::Erro);
        return false;
    }
    // For example, three non-summable columns that are all visible memo fields leave 3 - 3 = 0
    // groupable fields, and the build is refused.
    if (ContaColunasNaoSomaveis(colunas, pre) - contaMemosVisiveis(ds) <= 0) {
        Form.MensagemLocal(QStringLiteral("Não há campos agrupáveis nesta consulta. Não é possível apresentar o decisor."),
                           TTipoMensagem::Erro);
        return false;
    }
    log(QStringLiteral("Cubo - Abrindo tabela qr_Dimensao"));
    log(QStringLiteral("Cubo - Abrindo tabela qr_Sumario"));
    TTabelasDimensao t;
    log(QStringLiteral("Cubo - Criando Lists"));
    log(QStringLiteral("Cubo - Carregando colunas não totalizáveis na lista de campos"));
    const TNomesCubo nomes = nomesDoRegistro(Form, Analise);
    const ombrix::dataset::Dataset *colunasTrabalho = TTabelasColunas::DoCache(Form.TabelasCache()).Todos;
    int seq = 0;
    // SEQUENCIA runs 1, 2, 3 in the order dimensions are added. Qualificados is kept parallel to
    // Dimensoes, so entry i names Dimensoes[i], which the view ordering below relies on.
    auto novaDimensao = [&](const QString &Campo, const QString &Legenda, const QString &Qualificado) {
        TLinhaDimensao l;
        l.NOMCOL = Campo;
        l.NOMUSU = Legenda;
        l.SEQUENCIA = ++seq;
        t.Dimensoes.push_back(l);
        t.Qualificados << Qualificado;
    };
    for (const auto &entrada : colunas) {
        const TPropriedadesColuna *p = entrada.Objeto.get();
        // A column becomes a dimension only if its name starts with the column or expression
        // prefix and it is not hidden, not totalizable, not the count column and not of a type
        // starting with 'D' or '@'.
        if (!(comeca(p->FIELDNAME, pre.Coluna) || comeca(p->FIELDNAME, pre.Expressao)) || p->PP_VISIVEL == QLatin1String("N"))
            continue;
        if (EhColunaTotalizavel(colunasTrabalho, p->CODTAB, p->NOMCPO, p->PP_TOTAL == QLatin1String("S")))
            continue;
        const QString q = nomes.qualificado(p->FIELDNAME);
        if (q.compare(QLatin1String("_CON.COUNT"), Qt::CaseInsensitive) == 0)
            continue;
        if (p->TIPCPO.startsWith(QLatin1Char('D')) || p->TIPCPO.startsWith(QLatin1Char('@')))
            continue;
        novaDimensao(p->FIELDNAME, p->GetNOMUSU().replace(QLatin1Char('~'), QLatin1Char(' ')), q);
    }
    log(QStringLiteral("Cubo - Acrescentando em qr_Dimensao as colunas mes,ano,dia"));
    // Each non-empty line of DiaMesAno is "CAMPO;Legenda" or just "CAMPO": the first adds
    // dimension CAMPO captioned "Legenda", the second uses the field name as the caption. A field
    // absent from the dataset is skipped.
    for (const QString &linha : Analise.DiaMesAno.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
        const int ponto = int(linha.indexOf(QLatin1Char(';')));
        const QString campo = ponto < 0 ? linha : linha.left(ponto);
        if (ds->fieldIndex(campo) < 0)
            continue;
        novaDimensao(campo, ponto < 0 ? campo : linha.mid(ponto + 1).trimmed(), nomes.qualificado(campo));
    }
    log(QStringLiteral("Cubo - Carregando colunas totalizaveis na lista de campos"));
    for (const auto &entrada : colunas) {
        const TPropriedadesColuna *p = entrada.Objeto.get();
        if (p->PP_VISIVEL == QLatin1String("N") || p->PP_TOTAL != QLatin1String("S"))
            continue;
        QString campo = p->FIELDNAME;
        if (comeca(campo, pre.Coluna)) {
            // A column-prefixed summary is replaced by its proportion-prefixed twin when the
            // dataset has one: with column prefix P and proportion prefix R, the field "Pxyz"
            // becomes "Rxyz" if "Rxyz" exists.
            const QString prop = pre.Proporcao + campo.mid(pre.Coluna.size());
            if (ds->fieldIndex(prop) >= 0)
                campo = prop;
        }
        if (ds->fieldIndex(campo) < 0)
            continue;
        TLinhaSumario l;
        l.NOMCOL = campo;
        l.NOMUSU = p->GetNOMUSU().replace(QLatin1Char('~'), QLatin1Char(' '));
        l.INDEX = ds->fieldIndex(campo);
        const QString q = nomes.qualificado(campo);
        const bool salvo = std::any_of(Analise.Cubo.SumariosVisiveis.begin(), Analise.Cubo.SumariosVisiveis.end(),
                                       [&](const QString &s) { return s.startsWith(q + QLatin1Char(';')); });
        // Every summary is checked when the analysis saved none; otherwise only those whose
        // qualified name, followed by ';', starts a saved entry are checked.
        l.CHECK = Analise.Cubo.SumariosVisiveis.isEmpty() || salvo ? QStringLiteral("T") : QStringLiteral("F");
        t.Sumarios.push_back(l);
    }
    log(QStringLiteral("Cubo - As dimensões salvas no formato serão checkadas como default"));
    const TCamposCubo &campos = Analise.Cubo.Campos;
    int achadas = 0;
    // Only the first saved view marks the saved dimensions as defaults.
    if (!campos.Visoes.empty()) {
        const TVisaoCubo &v = campos.Visoes.front();
        achadas = MarqueDimensoesSalvas(t, v.Colunas, v.Linhas, v.Paginas, campos.DimensoesComTotal);
    }
    const bool servidor = EhServidor();
    // On the server with no saved dimension found, every dimension gets group "L". That is neither
    // "C" nor "P", so all of them become row dimensions below.
    if (servidor && achadas == 0)
        for (TLinhaDimensao &l : t.Dimensoes)
            l.GRUPO = QStringLiteral("L");
    bool restauraLargura = true, restauraSituacao = true;
    if (!servidor) {
        log(QStringLiteral("Cubo - ShowModal em frmDimensoes"));
        if (!e.Dialogo)
            e.Dialogo = new TfrmDimensoesCUBO(Form.Janela());
        e.Dialogo->CarregaTabelas(t);
        // When the wizard is skipped, the dialog is loaded but not shown and the computed tables
        // are used as they are, still with its restore check boxes; a cancelled dialog ends the
        // build. On the server, both restore flags stay true.
        if (!Form.EstadoAssistente().SaltoWizard) {
            if (e.Dialogo->exec() != QDialog::Accepted)
                return false;
            t = e.Dialogo->Tabelas();
        }
        restauraLargura = e.Dialogo->ck_RestauraLargura->isChecked();
        restauraSituacao = e.Dialogo->ck_RestauraSituacao->isChecked();
    }
    log(QStringLiteral("Cubo - Exportação Ok"));
    TPivotCube &cubo = pagina->Cubo();
    TPivotCubeOptions o = cubo.Options();
    o.ShowProgressBar = !servidor;
    o.LookupHasntTheValue = lvIgnoreSumValue;
    cubo.SetOptions(o);
    cubo.SetProgress(servidor ? nullptr : &pagina->Progresso());
    if (!servidor) {
        pagina->DefinaTextos(grade->Titulo(), grade->TextoRotulo(), grade->TextoFiltros());
    }
    try {
        // The cube is made inactive before Fonte is replaced, and replacing Fonte frees the row
        // source of the previous build.
        cubo.SetActive(false);
        log(QStringLiteral("Cubo - Construindo DimensionMap"));
        e.Fonte = std::make_unique<DatasetRowSource>(*ds);
        cubo.SetDataSet(e.Fonte.get());
        cubo.DimensionMap().Clear();
        cubo.SyncDimensionMap();
        log(QStringLiteral("Cubo - Definindo as dimensões"));
        // Only checked dimensions are used, in index order: group "C" goes to columns, "P" to
        // pages and anything else to rows. A TOTAL of "F" hides the dimension's total; any other
        // value puts it last.
        for (const TLinhaDimensao *l : DimensoesPorIndice(t)) {
            if (l->CHECK != QLatin1String("T"))
                continue;
            const TDimGroup area = l->GRUPO == QLatin1String("C") ? dgCol : l->GRUPO == QLatin1String("P") ? dgPage : dgRow;
            if (TDimSum *item = cubo.SetFieldAsDimension(l->NOMCOL, area)) {
                item->DisplayName = l->NOMUSU;
                item->TotalAppearance = l->TOTAL == QLatin1String("F") ? taInvisible : taLast;
            }
        }
        log(QStringLiteral("Cubo - Definindo os sumários"));
        for (const TLinhaSumario *l : SumariosPorIndice(t)) {
            if (l->CHECK != QLatin1String("T"))
                continue;
            if (TDimSum *item = cubo.SetFieldAsSummary(l->NOMCOL))
                item->DisplayName = l->NOMUSU;
        }
        // The counter n runs across both lists, so column dimensions take the first indexes and
        // row dimensions continue after them: Colunas {A} and Linhas {B, C} give A 0, B 1 and C 2.
        // A saved name missing from Qualificados, or matching no dimension in the map, is skipped;
        // page dimensions are not reordered.
        if (!campos.Visoes.empty()) {
            const TVisaoCubo &v = campos.Visoes.front();
            int n = 0;
            auto ordena = [&](const QStringList &lista) {
                for (const QString &q : lista) {
                    const int i = int(t.Qualificados.indexOf(q));
                    if (i < 0 || i >= int(t.Dimensoes.size()))
                        continue;
                    if (TDimSum *item = cubo.DimensionMap().FindByFieldName(t.Dimensoes[size_t(i)].NOMCOL))
                        item->SetIndex(n++);
                }
            };
            log(QStringLiteral("Cubo - Ordenando sequencialmente as dimensões colunas"));
            ordena(v.Colunas);
            log(QStringLiteral("Cubo - Ordenar sequencialmente as dimensões linhas"));
            ordena(v.Linhas);
        }
        log(QStringLiteral("Cubo - Chamada a função PrepareGráfico"));
        // A copy, so the unchecked restore options change only this build and not the analysis:
        // the open rows and columns become "+;", and the saved widths are dropped.
        TPreparaCubo entrada = Analise.Cubo;
        if (!restauraSituacao) {
            entrada.LinhasAbertas = QStringLiteral("+;");
            entrada.ColunasAbertas = QStringLiteral("+;");
        }
        if (!restauraLargura)
            entrada.Larguras.clear();
        pagina->PrepareGrafico(entrada);
    } catch (const ombrix::Erro &erro) {
        Form.MensagemLocal(QStringLiteral("Não foi possível apresentar o cubo:\r\r") + erro.mensagem(), TTipoMensagem::Erro);
        return false;
    } catch (const std::exception &erro) {
        Form.MensagemLocal(QStringLiteral("Não foi possível apresentar o cubo:\r\r") + QString::fromUtf8(erro.what()),
                           TTipoMensagem::Erro);
        return false;
    }
    return true;
}

} // namespace

// View n is read at index n of every per-view list, for n from 0 to QuantidadeVisoes() - 1.
TCamposCubo CamposDaLista(const TListaCamposCubo &Lista)
{
    TCamposCubo c;
    for (int n = 0; n < Lista.QuantidadeVisoes(); ++n) {
        TVisaoCubo v;
        v.Linhas = Lista.Linhas[n];
        v.Colunas = Lista.Colunas[n];
        v.Paginas = Lista.Paginas[n];
        v.EstadosDimensao = Lista.EstadosDimensao[n];
        v.MembrosVisiveis = Lista.MembrosVisiveis[n];
        v.MembrosInvisiveis = Lista.MembrosInvisiveis[n];
        v.Grupos = Lista.Grupos[n];
        v.MembrosGrupo = Lista.MembrosGrupo[n];
        v.MembrosInvisiveisGrupo = Lista.MembrosInvisiveisGrupo[n];
        c.Visoes.push_back(v);
    }
    c.DimensoesComTotal = Lista.DimensoesComTotal.Itens();
    c.NomesVisao = Lista.NomesVisao;
    c.OrdenacaoID = Lista.OrdenacaoID;
    c.OrdenacaoFuncao = Lista.OrdenacaoFuncao;
    c.OrdenacaoSubFuncao = Lista.OrdenacaoSubFuncao;
    c.OrdenacaoTipo = Lista.OrdenacaoTipo;
    c.VisaoSelecionada = Lista.VisaoSelecionada;
    return c;
}

void ListaDosCampos(const TCamposCubo &Campos, TListaCamposCubo &Lista)
{
    // Lista's existing views are discarded first and one set is created per saved view, so the
    // views that remain come from Campos alone.
    if (Lista.QuantidadeVisoes() > 0)
        Lista.DescarteListasVisao(Lista.QuantidadeVisoes());
    for (size_t n = 0; n < Campos.Visoes.size(); ++n) {
        Lista.CrieListasVisao(int(n));
        const TVisaoCubo &v = Campos.Visoes[n];
        Lista.Linhas[int(n)] = v.Linhas;
        Lista.Colunas[int(n)] = v.Colunas;
        Lista.Paginas[int(n)] = v.Paginas;
        Lista.EstadosDimensao[int(n)] = v.EstadosDimensao;
        Lista.MembrosVisiveis[int(n)] = v.MembrosVisiveis;
        Lista.MembrosInvisiveis[int(n)] = v.MembrosInvisiveis;
        Lista.Grupos[int(n)] = v.Grupos;
        Lista.MembrosGrupo[int(n)] = v.MembrosGrupo;
        Lista.MembrosInvisiveisGrupo[int(n)] = v.MembrosInvisiveisGrupo;
    }
    // Cleared before refilling, so no dimension from an earlier analysis keeps its total.
    Lista.DimensoesComTotal.Clear();
    for (const QString &d : Campos.DimensoesComTotal)
        Lista.DimensoesComTotal.Add(d);
    Lista.NomesVisao = Campos.NomesVisao;
    Lista.OrdenacaoID = Campos.OrdenacaoID;
    Lista.OrdenacaoFuncao = Campos.OrdenacaoFuncao;
    Lista.OrdenacaoSubFuncao = Campos.OrdenacaoSubFuncao;
    Lista.OrdenacaoTipo = Campos.OrdenacaoTipo;
    Lista.VisaoSelecionada = Campos.VisaoSelecionada;
}
