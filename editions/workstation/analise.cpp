#include "editions/workstation/analise.h"
#include "editions/workstation/graficoabc.h"
#include "editions/workstation/exportacao.h"
#include "editions/workstation/pacote.h"
#include "editions/workstation/graficocubo.h"
#include "editions/workstation/analiseviva.h"
#include "editions/workstation/gravaformato.h"

#include "core/qvfmain.h"
#include "core/qvufnger_geral.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "core/qvupropcol.h"
#include "formats/qvfpaginas_formatos.h"
#include "formats/qvuanalise_aplica.h"
#include "formats/qvuanalise_grava.h"
#include "output/qvfpaginas_saida.h"
#include "output/qvuregras.h"
#include "platform/interaction.h"
#include "platform/xml/valores.h"
#include "query/qvuassistente.h"
#include "query/qvucamposexpr.h"
#include "query/qvuordem.h"

#include <QAction>
#include <QDateTime>
#include <QFileInfo>
#include <QMenu>
#include <QToolButton>
#include <memory>

namespace {

// The analysis opened or saved last, with its path. It is the open analysis while the
// wizard's format path is that path (a new query clears the wizard's path).
struct TAnaliseAberta {
    QString Caminho;
    std::shared_ptr<TDocumentoAnalise> Doc;
};
TAnaliseAberta &ultimaAnalise()
{
    static TAnaliseAberta a;
    return a;
}
std::shared_ptr<TDocumentoAnalise> analiseAberta(const TfrmLogoAppForm &Form)
{
    const TAnaliseAberta &a = ultimaAnalise();
    return !a.Caminho.isEmpty() && a.Caminho == Form.Assistente.NomeFormato ? a.Doc : nullptr;
}
void guardeAnalise(TfrmLogoAppForm &Form, const QString &Caminho, const TDocumentoAnalise &Doc)
{
    ultimaAnalise() = {Caminho, std::make_shared<TDocumentoAnalise>(Doc)};
    Form.Assistente.NomeFormato = Caminho;
}

QString nomeCampo(const TItemCampo &c)
{
    return c.NomCpo.section(QLatin1Char(';'), 0, 0);
}

QString texto(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return DataHoraParaTexto(v.toDate());
    if (v.typeId() == QMetaType::QDateTime)
        return DataHoraParaTexto(v.toDateTime());
    return v.toString();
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

TPropriedadesAnalise propriedades(const TPropriedadesColuna &p, const QString &Dicionario)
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
    if (p.FILTROIDX != 0 || !p.FILTRODE.isEmpty() || !p.FILTROATE.isEmpty())
        s.FiltroDin = TFiltroAnalise{{}, QString::number(p.FILTROIDX), p.FILTRODE, p.FILTROATE};
    return s;
}

// The open query as an analysis; what the screens do not hold comes from the previous
// file (the cube, the ABC chart, the print options).
TDocumentoAnalise monteAnalise(TfrmLogoAppForm &Form, const TAssistenteConsulta &A)
{
    TDocumentoAnalise d = NovaAnalise(EhServidor() ? TEdicaoFormato::Dravik : TEdicaoFormato::Lumera);
    if (const auto anterior = analiseAberta(Form)) {
        d.Impressao = anterior->Impressao;
        d.Cubo = anterior->Cubo;
        d.Abc = anterior->Abc;
        d.Configuracao = anterior->Configuracao;
        d.ChavesSac = anterior->ChavesSac;
        d.Ordem = anterior->Ordem;
        d.Sinteze = anterior->Sinteze;
        d.Contadores = anterior->Contadores;
        d.Consulta.Wizard = anterior->Consulta.Wizard;
        d.TabelaOuNova(QStringLiteral("VIRTUAL")).Virtuais =
            anterior->Tabela(QStringLiteral("VIRTUAL")) ? anterior->Tabela(QStringLiteral("VIRTUAL"))->Virtuais
                                                        : QList<TColunaVirtualAnalise>();
    }
    GraveGraficoABC(Form, d.Abc);
    d.Cabecalho.Data = DataHoraParaTexto(QDateTime::currentDateTime());
    d.Cabecalho.Usuario = Form.Sessao().UsuarioLogado();
    const auto &pc = puPropriedadesConsulta;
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
    for (const TFonteConsulta &f : A.Modelo.Fontes()) {
        TTabelaAnalise &t = d.TabelaOuNova(f.Codigo);
        t.BuscaUnica = f.BuscaUnica.Checked;
        for (int i = 0; i < f.Campos.size(); ++i) {
            const TItemCampo &c = f.Campos[i];
            TColunaAnalise col;
            col.Nome = nomeCampo(c);
            for (const TLinhaFiltro &l : f.Filtros)
                if (l.IndiceCampo == i && l.Operador >= 1 && l.Enabled)
                    col.Filtros << TFiltroAnalise{{}, QString::number(l.Operador), texto(l.ValorDe),
                                                  l.ValorAte.isNull() || texto(l.ValorAte).isEmpty()
                                                      ? std::nullopt
                                                      : std::optional<QString>(texto(l.ValorAte))};
            if (c.Checked) {
                if (const TPropriedadesColuna *p = puPropConsulta.Find(f.Codigo + QLatin1Char('.') + col.Nome);
                    p || (p = ObtemPropColuna(f.Codigo + QLatin1Char('.') + col.Nome)))
                    col.Propriedades = propriedades(*p, c.CaptionFmt.isEmpty() ? c.Caption : c.CaptionFmt);
            } else if (col.Filtros.isEmpty()) {
                continue;
            } else {
                col.SoFiltro = true;
                col.AlinhamentoFiltro = letraTipo(c.TipoCampo);
            }
            t.Colunas << col;
        }
    }
    const TPrefixosColuna prefixos = Form.Contexto().Prefixos;
    auto qualificado = [&](const QString &Campo) {
        if (Campo.isEmpty() || Campo == QLatin1String("Todos"))
            return Campo;
        const QString n = ObtemNOMCPO_PropColuna(prefixos, Campo);
        return n.isEmpty() ? Campo : n;
    };
    for (const auto &item : oRegras.Itens()) {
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
    AcrescenteEstadoVivo(Form, d, analiseAberta(Form).get());
    // The cube chart's options go into the cube views just written.
    GraveGraficoCubo(Form, d);
    return d;
}

void grave(TfrmLogoAppForm &Form, const TAssistenteConsulta &A)
{
    GravaFormato(Form, A, QStringLiteral("OMBRIX BI Formato"), QStringLiteral("QVF"), false);
}

// Opens a saved analysis: its tables become the sources, its columns are ticked and its
// filter rows filled, then the wizard goes to the run page (or the field page to edit).
void abra(TfrmLogoAppForm &Form, TAssistenteConsulta &A, const QString &Caminho, const QString &Nome)
{
    GravaLog(QStringLiteral("LeFormato - Inicio"));
    if (QFileInfo(Caminho).suffix().compare(QLatin1String("QVD"), Qt::CaseInsensitive) == 0) {
        QString erro;
        if (!AbraPacoteAnalise(Form, A, Caminho, Nome, &erro))
            Form.MensagemLocal(erro, TTipoMensagem::Erro);
        return;
    }
    GravaLog(QStringLiteral("LeFormato - Execute Reabretabelascache"));
    GravaLog(QStringLiteral("LeFormato - Inicializando variaveis"));
    // The tables are checked against the dictionary (read now when no query was started
    // since the login).
    if (A.Dicionario.Tabelas().isEmpty() && A.OrigemDicionario)
        A.CarregaDicionario(A.OrigemDicionario());
    OpcoesLeituraAnalise op;
    op.tabelaExiste = [&A](const QString &Codigo) { return A.Dicionario.Tabela(Codigo) != nullptr; };
    op.log = [](const QString &l) { GravaLog(l); };
    TDocumentoAnalise d;
    QString msg;
    if (LeiaArquivoAnalise(Caminho, op, d, &msg) != ResultadoAnalise::Ok) {
        Form.MensagemLocal(msg, TTipoMensagem::Erro);
        return;
    }
    const bool edicao = Form.Assistente.Situacao == 1;
    for (const auto &passo : Form.PassosNovaConsulta)
        passo();
    for (const QString &codigo : d.TabelasDicionario())
        if (!A.IncluaFonte(codigo))
            return; // the wizard said why
    for (TFonteConsulta &f : A.Modelo.Fontes()) {
        const TTabelaAnalise *t = d.Tabela(f.Codigo);
        if (!t)
            continue;
        f.BuscaUnica.Checked = t->BuscaUnica;
        for (int i = 0; i < f.Campos.size(); ++i) {
            TItemCampo &c = f.Campos[i];
            const TColunaAnalise *col = nullptr;
            for (const auto &k : t->Colunas)
                if (k.Nome == nomeCampo(c))
                    col = &k;
            c.Checked = col && !col->SoFiltro;
            if (!col)
                continue;
            int n = 0;
            for (TLinhaFiltro &l : f.Filtros) {
                if (l.IndiceCampo != i || n >= col->Filtros.size())
                    continue;
                const TFiltroAnalise &s = col->Filtros[n++];
                l.Operador = LeInteiroPadrao(s.Filtro, 0);
                l.ValorDe = s.De;
                l.ValorAte = s.Ate ? QVariant(*s.Ate) : QVariant();
            }
        }
    }
    A.Modelo.BLOQUEARCARTESIANO = d.Consulta.BloquearCartesiano;
    A.Modelo.DOMINIOOUTERJOIN = d.Consulta.DominioOuterJoin;
    A.Modelo.MSGCARTESIANO = d.Consulta.MsgCartesiano;
    AplicaPropriedadesConsultaAnalise(d, puPropriedadesConsulta);
    emit A.FontesMudaram();
    // The run page needs what the filter page completes: the joins and the work table of
    // the order, synthesis and ABC choices.
    GravaLog(QStringLiteral("LeFormato - FimEscolhaFiltros"));
    auto *ordem = Form.findChild<TOrdemConsulta *>(QStringLiteral("OrdemConsulta"), Qt::FindDirectChildrenOnly);
    if (ordem)
        ordem->DoFormato = true;
    const bool completou = edicao || !A.FimEscolhaFiltros || A.FimEscolhaFiltros();
    if (ordem)
        ordem->DoFormato = false;
    if (!completou)
        return;
    GravaLog(QStringLiteral("LeFormato - Execute ConfigureTelaImpressao"));
    AplicaEstadoAberto(Form, d);
    guardeAnalise(Form, Caminho, d);
    LeiaGraficoCubo(d);
    GravaLog(QStringLiteral("LeFormato - Execute PrepareAmbiente"));
    GravaLog(QStringLiteral("LeFormato - Ajustando os paines princiais"));
    GravaLog(QStringLiteral("LeFormato - Execute MudaPagina"));
    Form.MudaPagina(Form.PaginaAtual(), edicao ? TIdPagina::pgEscolheCampos : TIdPagina::pgExecutaFormato);
    Form.setWindowTitle(Form.windowTitle().section(QStringLiteral(" - "), 0, 0) + QStringLiteral(" - ") + Nome);
    GravaLog(QStringLiteral("LeFormato - Fim"));
}

} // namespace

void InstalaAnalisesSalvas(TfrmLogoAppForm &Form, TAssistenteConsulta &A, TPaginaAbreFormato &Biblioteca)
{
    Biblioteca.LeFormato = [&Form, &A](const QString &Caminho, const QString &Nome) { abra(Form, A, Caminho, Nome); };
    Form.GanchosAssistente.LeFormatoProvisorio = false;
    if (Form.pm_SalvaFormato && !Form.findChild<QAction *>(QStringLiteral("pmQVF"))) {
        auto *acao = new QAction(QStringLiteral("Ombrix BI Formato"), Form.pm_SalvaFormato);
        acao->setObjectName(QStringLiteral("pmQVF"));
        // The export menus reuse this item: they must not give it a second save.
        acao->setProperty("ligada", true);
        Form.pm_SalvaFormato->insertAction(Form.pm_SalvaFormato->actions().value(0), acao);
        QObject::connect(acao, &QAction::triggered, &Form, [&Form, &A] { grave(Form, A); });
    }
    // The save menu's own "Ombrix BI Formato" item (made by the export menus when they came
    // first) saves the analysis too.
    const TAssistenteConsulta *assistente = &A;
    GravaFormatoMenus() = [assistente](TfrmLogoAppForm &F, const QString &Legenda, const QString &Codigo, bool Email) {
        GravaFormato(F, *assistente, Legenda, Codigo, Email);
    };
}

void AplicaAnaliseAberta(TfrmLogoAppForm &Form)
{
    const auto d = analiseAberta(Form);
    if (!d)
        return;
    TrateColunasVirtuais(Form, *d);
    TAplicacaoAnalise op;
    op.log = [](const QString &l) { GravaLog(l); };
    op.TraduzaNomeVirtual = [](const QString &n) { return ombrix::query::ColunasVirtuais().TraduzaNomesVirtuais(n, false); };
    // Oracle with break levels: the percent columns sit after their base columns.
    const auto *ordem = Form.findChild<TOrdemConsulta *>(QStringLiteral("OrdemConsulta"), Qt::FindDirectChildrenOnly);
    op.ColunasPercentuais = Form.Contexto().codigo() == TCodigoDialeto::Oracle && ordem && ordem->IndiceQuebra > 0;
    op.PrefixoColuna = Form.Contexto().Prefixos.Coluna;
    op.PrefixoExpressao = Form.Contexto().Prefixos.Expressao;
    AplicaPropriedadesAnalise(*d, puPropConsulta, op);
    AplicaGraficoABCSalvo(Form, d->Abc);
    oRegras.Clear();
    for (const TRegraAnalise &g : RegrasAplicaveis(*d, puPropConsulta, op.log)) {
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
        oRegras.Add(r.ACAO_COLUNA, r);
    }
    if (auto *g = dynamic_cast<TPaginaGrid *>(Form.Pagina(TIdPagina::pgGrid))) {
        if (g->bt_FiltroRegras)
            g->bt_FiltroRegras->setEnabled(!oRegras.isEmpty());
        g->TrataColunas();
        AtualizeColunasVirtuais();
        g->RedesenheGrid();
        // A column saved with a result filter: the filter is applied to the new result.
        if (op.FiltroDinamico)
            g->ApliqueFiltroSalvo();
    }
}

TDocumentoAnalise AnaliseAtual(TfrmLogoAppForm &Form, const TAssistenteConsulta &A) { return monteAnalise(Form, A); }

void AnaliseGravada(TfrmLogoAppForm &Form, const QString &Caminho, const TDocumentoAnalise &Doc)
{
    guardeAnalise(Form, Caminho, Doc);
}
