#include "editions/workstation/analise.h"
#include "editions/workstation/graficoabc.h"
#include "editions/workstation/exportacao.h"
#include "editions/workstation/pacote.h"
#include "editions/workstation/graficocubo.h"
#include "editions/workstation/analiseviva.h"
#include "editions/workstation/gravaformato.h"
#include "editions/workstation/cubo.h"
#include "editions/workstation/secoesanalise.h"

#include "core/qvdmain.h"
#include "shell/qvfmain.h"
#include "core/qvfmensageiro.h"
#include "core/qvuresultado.h"
#include "core/qvutabelascache.h"
#include "core/qvufnger_geral.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "core/qvupropcol.h"
#include "cube/qvfgraficocubo.h"
#include "cube/qvfpaginadecisor.h"
#include "formats/qvfpaginas_formatos.h"
#include "formats/qvuanalise_aplica.h"
#include "formats/qvuanalise_grava.h"
#include "formats/qvuexecanalise.h"
#include "output/qvfpaginas_saida.h"
#include "output/qvuregras.h"
#include "platform/dataset/dataset.h"
#include "platform/erro.h"
#include "platform/interaction.h"
#include "platform/xml/valores.h"
#include "query/qvuassistente.h"
#include "query/qvucamposexpr.h"
#include "query/qvufiltros.h"
#include "query/qvuordem.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QMenu>
#include <QToolButton>
#include <QScopeGuard>
#include <memory>

namespace {

// The title of the messages of a format file's reading.
QString tituloLeitura() { return QStringLiteral("OMBRIX BI - Lendo formato..."); }

QString nomeCampo(const TItemCampo &c)
{
    return c.NomCpo.section(QLatin1Char(';'), 0, 0);
}

QString letraTipo(const QString &Tipo)
{
    if (Tipo == QLatin1String("@") || Tipo == QLatin1String("D"))
        return QStringLiteral("C");
    if (Tipo == QLatin1String("F") || Tipo == QLatin1String("G") || Tipo == QLatin1String("I")
        || Tipo == QLatin1String("S"))
        return QStringLiteral("D");
    return QStringLiteral("E");
}

TPropriedadesAnalise propriedades(const TPropriedadesColuna &p, const QString &Dicionario, bool FiltroLigado)
{
    TPropriedadesAnalise s;
    s.Descricao = CalculaDiferencasTexto(Dicionario, p.PP_NOMUSU);
    s.Alinhamento = p.PP_ALINHA;
    if (!p.PP_CORFONNULL)
        s.Cor = QString::number(p.PP_CORFON);
    s.Negrito = p.PP_NEGRITO;
    s.Italico = p.PP_ITALICO;
    if (!p.PP_CORFUNNULL)
        s.CorFundo = QString::number(p.PP_CORFUN);
    s.Posicao = QString::number(p.PP_INDCOL);
    s.Largura = QString::number(p.PP_LARGURA);
    s.NumDec = QString::number(p.PP_NUMDEC);
    s.Totalizavel = p.PP_TOTAL;
    s.Visivel = p.PP_VISIVEL;
    s.TipFil = p.PP_TIPFIL;
    s.OrdemPosicao = p.PP_ORDERBY.right(1);
    s.OrdemDirecao = p.PP_ORDERBY.left(1);
    s.FiltroDin = FiltroDinamicoSalvo(p, FiltroLigado);
    return s;
}

const TColunaAnalise *colunaDe(const TDocumentoAnalise *Doc, const QString &Tabela, const QString &Nome)
{
    const TTabelaAnalise *t = Doc ? Doc->Tabela(Tabela) : nullptr;
    if (t)
        for (const TColunaAnalise &c : t->Colunas)
            if (c.Nome == Nome)
                return &c;
    return nullptr;
}

// A filter row as the format stores it: the operator and the values as the row holds them
// (the keys chosen from a list joined by commas, the two ends of an interval or of a
// period, the text typed); no ATE for a row of one value.
TFiltroAnalise filtroSalvo(const TLinhaFiltro &l, const QString &Nome = {})
{
    static const QString semAte = QStringLiteral(";;XX;;");
    QString de, ate = semAte;
    ValorFiltro(l, semAte, de, ate);
    return {Nome, QString::number(l.Operador), de, ate == semAte ? std::nullopt : std::optional<QString>(ate)};
}

// The counter column of a table of the query ("_CON" the general one), when the result
// gave it properties.
std::optional<TColunaAnalise> colunaContador(const TRegistroPropColuna &Colunas, const QString &Tabela,
                                             const TOrdemConsulta *O, bool FiltroLigado)
{
    QString legenda = QStringLiteral("Contador");
    if (Tabela != QLatin1String("_CON")) {
        bool contado = false;
        for (const QString &e : O ? O->ItensContadores : QStringList())
            if (TOrdemConsulta::ValorEntrada(e) == Tabela) {
                contado = true;
                legenda = QStringLiteral("Contador~") + TOrdemConsulta::TextoEntrada(e);
            }
        if (!contado)
            return std::nullopt;
    }
    const TPropriedadesColuna *p = ObtemPropColuna(Colunas, Tabela + QStringLiteral(".BI_CONTADOR"));
    if (!p || p->CODTAB != Tabela)
        return std::nullopt;
    TColunaAnalise col;
    col.Nome = QStringLiteral("BI_CONTADOR");
    col.Propriedades = propriedades(*p, legenda, FiltroLigado);
    return col;
}

// The open query as an analysis, built from the live screens. The previous file of the
// analysis gives only what the screens do not hold now: the filters of an analysis opened
// to run (the values typed for a run are not saved), a ticked column without properties,
// the virtual columns before a run, the ABC chart while it is hidden, the cube off the
// cube page and the document-export engine settings.
TDocumentoAnalise monteAnalise(TServicosShell &Form, TAnalise &Analise)
{
    const TAssistenteConsulta &A = *Analise.Assistente;
    TDocumentoAnalise d = NovaAnalise(EhServidor() ? TEdicaoFormato::Dravik : TEdicaoFormato::Lumera);
    const TDocumentoAnalise *anterior = Analise.DocumentoAberto();
    if (!anterior)
        GravaLog(QStringLiteral("LeFormato - Arquivo XML antigo não está aberto, provavelmente não existe: ")
                 + Analise.Caminho);
    if (anterior) {
        d.Impressao.Exportacao = anterior->Impressao.Exportacao;
        d.Cubo = anterior->Cubo;
        d.Abc.GraficoSerie = anterior->Abc.GraficoSerie;
        d.Abc.GraficoGeral = anterior->Abc.GraficoGeral;
        d.Abc.TemGrafico = anterior->Abc.TemGrafico;
        d.TabelaOuNova(QStringLiteral("VIRTUAL")).Virtuais =
            anterior->Tabela(QStringLiteral("VIRTUAL")) ? anterior->Tabela(QStringLiteral("VIRTUAL"))->Virtuais
                                                        : QList<TColunaVirtualAnalise>();
    }
    GraveSecoesAnalise(Form.Contexto(), Form.EstadoAssistente(), Analise, d);
    GraveGraficoABC(Form.Capacidade<TResultadoGrid>(TIdPagina::pgGrid), d.Abc);
    d.Cabecalho.Data = DataHoraParaTexto(QDateTime::currentDateTime());
    d.Cabecalho.Usuario = Form.Sessao().UsuarioLogado();
    const TRegistroPropColuna &colunas = Analise.Resultado.Propriedades.Colunas;
    const auto &pc = Analise.Resultado.Propriedades.Consulta;
    d.Consulta.Titulo = pc.TITULO;
    d.Consulta.Comentario = pc.COMENTARIO;
    d.Consulta.Zebrado = pc.ZEBRADO;
    d.Consulta.CorZebrado = pc.CORZEBRADO;
    d.Consulta.ColunasCongeladas = pc.QTDCOLUNASCONGELADAS;
    d.Consulta.MostrarOrigem = pc.MOSTRARORIGEM;
    d.Consulta.MembrosSelecionados = pc.MEMBROSSELECIONADOS;
    d.Consulta.BloquearCartesiano = A.Modelo.BLOQUEARCARTESIANO;
    d.Consulta.DominioOuterJoin = A.Modelo.DOMINIOOUTERJOIN;
    d.Consulta.MsgCartesiano = A.Modelo.MSGCARTESIANO;
    // An analysis opened to run keeps the filters of its file.
    const bool filtrosDoArquivo = Form.EstadoAssistente().Situacao == 2 && anterior;
    if (filtrosDoArquivo)
        GravaLog(QStringLiteral("LeFormato - Manter a configuracao do filtro ja salvo"));
    const TOrdemConsulta *ordem = Analise.Ordem;
    // A result filter is saved while the grid's dynamic filter is on.
    const auto *grade = Form.Capacidade<TResultadoGrid>(TIdPagina::pgGrid);
    const bool filtroLigado = grade && grade->FiltroDinamicoLigado();
    for (const TFonteConsulta &f : A.Modelo.Fontes()) {
        TTabelaAnalise &t = d.TabelaOuNova(f.Codigo);
        t.BuscaUnica = f.BuscaUnica.Checked;
        for (int i = 0; i < f.Campos.size(); ++i) {
            const TItemCampo &c = f.Campos[i];
            TColunaAnalise col;
            col.Nome = nomeCampo(c);
            const TColunaAnalise *salva = colunaDe(anterior, f.Codigo, col.Nome);
            if (filtrosDoArquivo) {
                if (salva) {
                    if (!salva->Filtros.isEmpty())
                        col.Filtros << salva->Filtros.first();
                    col.Parametros = salva->Parametros;
                }
            } else {
                QList<TFiltroAnalise> parametros;
                for (const TLinhaFiltro &l : f.Filtros) {
                    if (l.Operador < 1 || !l.Enabled)
                        continue;
                    if (l.Parametro && (l.FuncaoPai == col.Nome || l.FuncaoPai == c.NomCpoFis))
                        parametros << filtroSalvo(l, l.NomCpo);
                    else if (!l.Parametro && l.IndiceCampo == i)
                        col.Filtros << filtroSalvo(l);
                }
                if (!parametros.isEmpty())
                    col.Parametros = parametros;
            }
            const bool filtrada = !col.Filtros.isEmpty() || col.Parametros || (filtrosDoArquivo && salva);
            if (c.Checked) {
                if (const TPropriedadesColuna *p = colunas.Find(f.Codigo + QLatin1Char('.') + col.Nome);
                    p || (p = ObtemPropColuna(colunas, f.Codigo + QLatin1Char('.') + col.Nome))) {
                    col.Propriedades = propriedades(*p, c.CaptionFmt.isEmpty() ? c.Caption : c.CaptionFmt, filtroLigado);
                } else if (salva && salva->Propriedades) {
                    GravaLog(QStringLiteral("LeFormato - Coluna: ") + f.Codigo + QLatin1Char('.') + col.Nome
                             + QStringLiteral(" nao encontrada, restaurar a configuracao ja salva"));
                    col.Propriedades = salva->Propriedades;
                }
            } else if (!filtrada) {
                continue;
            } else {
                col.SoFiltro = true;
                col.AlinhamentoFiltro = letraTipo(c.TipoCampo);
            }
            t.Colunas << col;
        }
        if (const auto contador = colunaContador(colunas, f.Codigo, ordem, filtroLigado))
            t.Colunas << *contador;
    }
    if (const auto contador = colunaContador(colunas, QStringLiteral("_CON"), ordem, filtroLigado))
        d.TabelaOuNova(QStringLiteral("_CON")).Colunas << *contador;
    const TPrefixosColuna prefixos = Form.Contexto().Prefixos;
    auto qualificado = [&](const QString &Campo) {
        if (Campo.isEmpty() || Campo == QLatin1String("Todos"))
            return Campo;
        const QString n = ObtemNOMCPO_PropColuna(colunas, prefixos, Campo);
        return n.isEmpty() ? Campo : n;
    };
    for (const auto &item : Analise.Regras.Itens()) {
        const TRegras &r = item.Regra;
        TRegraAnalise g;
        g.Coluna = qualificado(r.REGRA_COLUNA);
        g.Operador = r.REGRA_OPERADOR;
        g.ValCol = r.REGRA_VAL_COL;
        g.Valor = r.REGRA_VC_VALOR;
        g.VcColuna = r.REGRA_VC_COLUNA;
        g.AcaoColuna = qualificado(r.ACAO_COLUNA);
        if (!r.ACAO_CORFONNULL)
            g.CorFonte = r.ACAO_CORFON;
        if (!r.ACAO_CORFUNNULL)
            g.CorFundo = r.ACAO_CORFUN;
        g.Italico = r.ACAO_ITALICO;
        g.Negrito = r.ACAO_NEGRITO;
        g.Tachado = r.ACAO_TACHADO;
        d.Regras << g;
    }
    // Oracle with a break level: the percent columns of the result.
    if (d.Configuracao.ApresentarQuebraAte)
        d.TabelaOuNova(QStringLiteral("_PER")).Percentuais = ColunasPercentuaisAnalise(colunas);
    AcrescenteEstadoVivo(Form, Analise, d, anterior);
    // The cube chart's options go into the cube views just written.
    GraveGraficoCubo(Form, d);
    return d;
}

void grave(TfrmLogoAppForm &Form, TAnalise &Analise)
{
    GravaFormato(Form, Analise, QStringLiteral("OMBRIX BI Formato"), QStringLiteral("QVF"), false);
}

// Opens a saved analysis: its tables become the sources, with their filter rows built
// from the saved lines and the saved columns ticked; the order, synthesis, ABC and print
// choices are given back; then the wizard goes to the run page (or to the query start
// page to edit). A file that cannot be read is refused with its message and leaves the
// open analysis as it was.
void abra(TServicosShell &Form, TAnalise &Analise, const QString &Caminho, const QString &Nome)
{
    TAssistenteConsulta &A = *Analise.Assistente;
    GravaLog(QStringLiteral("LeFormato - Inicio"));
    if (QFileInfo(Caminho).suffix().compare(QLatin1String("QVD"), Qt::CaseInsensitive) == 0) {
        QString erro;
        if (!AbraPacoteAnalise(Form, Analise, Caminho, Nome, &erro))
            Form.MensagemLocal(erro, TTipoMensagem::Erro);
        return;
    }
    GravaLog(QStringLiteral("LeFormato - Execute Reabretabelascache"));
    GravaLog(QStringLiteral("LeFormato - Inicializando variaveis"));
    // The tables are checked against the dictionary (read now when no query was started
    // since the login).
    if (A.Dicionario.Tabelas().isEmpty() && A.OrigemDicionario)
        A.CarregaDicionario(A.OrigemDicionario());
    TDocumentoAnalise d;
    QString msg;
    if (!LeiaAnaliseExecucao(Caminho, &A.Dicionario, d, &msg)) {
        // The messages of the reading of a format file carry the reading's own title.
        MostraMensagem(msg, tituloLeitura(), TTipoMensagem::Erro, Form.ArvoreExecucao(),
                       false);
        return;
    }
    const bool edicao = Form.EstadoAssistente().Situacao == 1;
    // What the file chose, read before anything changes: a choice no door can read (an ABC
    // band, a damaged percent column) refuses the analysis and leaves the open one as it
    // was.
    try {
        EscolhasDaAnalise(d, Form.Contexto());
    } catch (const ombrix::Erro &e) {
        MostraMensagem(e.mensagem(), tituloLeitura(), TTipoMensagem::Erro, Form.ArvoreExecucao(), false);
        return;
    }
    Form.ComecaNovaConsulta();
    // The document in the query as every door applies it (the filter rows for the run page,
    // or editable); the pages show it.
    TEntradaExecucaoAnalise e;
    e.Contexto = &Form.Contexto();
    e.Dicionario = &A.Dicionario;
    e.Destino = edicao ? TDestinoAnalise::JanelaEdicao : TDestinoAnalise::JanelaExecucao;
    TAnaliseExecutada aplicada;
    GravaLog(QStringLiteral("LeFormato - FimEscolhaFiltros"));
    const bool listas = ApliqueAnaliseNaConsulta(d, e, A, *Analise.Ordem, aplicada);
    AplicaPropriedadesConsultaAnalise(d, Analise.Resultado.Propriedades.Consulta);
    Form.EstadoAssistente().WIZARD = d.Consulta.Wizard;
    emit A.FontesMudaram();
    // To run, the query must be complete; to edit, the pages complete its lists again later
    // (its tables must all be there).
    if (!listas && (!edicao || A.Modelo.QuantidadeFontes() != d.TabelasDicionario().size()))
        return; // the query said why
    GravaLog(QStringLiteral("LeFormato - Execute ConfigureTelaImpressao"));
    ConfigureTelaImpressao(Analise, d.Impressao);
    AplicaEstadoAberto(Form.Contexto(), Analise, d);
    Analise.GuardeArquivo(Caminho, d);
    LeiaGraficoCubo(Analise, d);
    GravaLog(QStringLiteral("LeFormato - Execute PrepareAmbiente"));
    GravaLog(QStringLiteral("LeFormato - Ajustando os paines princiais"));
    GravaLog(QStringLiteral("LeFormato - Execute MudaPagina"));
    Form.MudaPagina(Form.PaginaAtual(), edicao ? TIdPagina::pgExistente : TIdPagina::pgExecutaFormato);
    Form.MostraNomeNoTitulo(Nome);
    if (!edicao && !Form.EstadoAssistente().WIZARD.isEmpty())
        Form.HabilitaWizard();
    Analise.Alteracoes.MarcaFormatoAlterado(false);
    Analise.Alteracoes.MarcaCuboAlterado(false);
    GravaLog(QStringLiteral("LeFormato - Fim"));
}

} // namespace

void InstalaAnalisesSalvas(TfrmLogoAppForm &Form, TAnalise &Analise, TPaginaAbreFormato &Biblioteca)
{
    TfrmLogoAppForm *f = &Form;
    TAnalise *analise = &Analise;
    // The save button and "Salvar...": the last statement on the run page, the analysis
    // elsewhere.
    QObject::connect(&Form, &TfrmLogoAppForm::SalvarPedido, &Form, [f, analise] {
        if (f->PaginaAtual() == TIdPagina::pgExecutaFormato)
            GravaFormato(*f, *analise, QStringLiteral("Última SQL"), QStringLiteral("SQL"), false);
        else
            GravaFormato(*f, *analise, QStringLiteral("OMBRIX BI Formato"), QStringLiteral("QVF"), false);
    });
    QObject::connect(&Biblioteca, &TPaginaAbreFormato::FormatoEscolhido, &Biblioteca,
                     [f, analise](const QString &Caminho, const QString &Nome) {
                         // Whatever fails on the way from the file to the screen ends in a
                         // message, never out of the event loop.
                         const QString motivo = MotivoDaFalha([&] { abra(*f, *analise, Caminho, Nome); });
                         if (motivo.isEmpty())
                             return;
                         GravaLog(QStringLiteral("LeFormato - Erro: ") + motivo);
                         MostraMensagem(TextoArquivoDanificado(motivo), tituloLeitura(), TTipoMensagem::Erro,
                                        f->ArvoreExecucao(), false);
                     });
    Form.DefineLeituraProvisoria(false);
    // The item of the analysis, made once per form (the menu marks that it has it); the
    // export menus take it as the registry's item of the kind.
    if (QMenu *salva = Form.MenuExportacao(false); salva && !salva->property(ItemAnaliseMenuSalvar).value<QObject *>()) {
        auto *acao = new QAction(QStringLiteral("Ombrix BI Formato"), salva);
        salva->setProperty(ItemAnaliseMenuSalvar, QVariant::fromValue<QObject *>(acao));
        acao->setObjectName(QStringLiteral("pmQVF"));
        // The export menus reuse this item: they must not give it a second save.
        acao->setProperty("ligada", true);
        salva->insertAction(salva->actions().value(0), acao);
        QObject::connect(acao, &QAction::triggered, &Form, [f, analise] { grave(*f, *analise); });
    }
}

void MostreAnaliseAberta(TServicosShell &Form, TAnalise &Analise, const TAnaliseExecutada &Execucao)
{
    const TDocumentoAnalise *d = Analise.DocumentoAberto();
    if (!d)
        return;
    // The virtual columns the run made in the analysis' editor.
    ColunasVirtuaisAplicadas(Analise);
    auto *g = Form.Capacidade<TResultadoGrid>(TIdPagina::pgGrid);
    AplicaGraficoABCSalvo(g, Analise, d->Abc);
    TListaRegras &regras = Analise.Regras;
    regras.Clear();
    for (const TRegraAnalise &r : Execucao.Regras) {
        const TRegras regra = RegraDaAnalise(r);
        regras.Add(regra.ACAO_COLUNA, regra);
    }
    if (!g)
        return;
    g->HabilitaFiltroRegras(!regras.isEmpty());
    g->TrataColunas();
    AtualizeColunasVirtuais(Analise);
    g->RedesenheGrid();
    // The record filter the analysis kept, as the run made it from its columns.
    if (Execucao.FiltroSalvo.Escolheu)
        g->ApliqueFiltroSalvo(Execucao.FiltroSalvo.Filtro, Execucao.FiltroSalvo.Expressao,
                              Execucao.FiltroSalvo.Descricao);
}

TDocumentoAnalise AnaliseAtual(TServicosShell &Form, TAnalise &Analise) { return monteAnalise(Form, Analise); }
