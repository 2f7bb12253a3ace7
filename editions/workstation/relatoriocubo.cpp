/*
 * Builds the report of the cube's pivot, shows it in the preview page and supplies it to the cube
 * page's save menu. ImprimaCubo opens the options dialog, derives TOpcoesRelatorioCubo through
 * opcoesRelatorio and renders with monte. It then records the shown document in a per-analysis
 * TRelatorioCuboMostrado, so PreviewMostraRelatorioCubo can tell the cube report from the grid
 * listing. AcrescenteRelatorioCubo registers the print routine, the menu connection and the save
 * document for the cube page. The save document is rebuilt into a per-analysis TRelatorioCuboSalvo
 * on each request.
 */
#include "editions/workstation/relatoriocubo.h"

#include "editions/workstation/analiseaberta.h"
#include "editions/workstation/relatorio.h"

#include "shell/qvfmain.h"
#include "core/qvuresultado.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "core/qvupropcol.h"
#include "cube/qvcgradepivo.h"
#include "cube/qvcrelatoriocubo.h"
#include "cube/qvfgraficocubo.h"
#include "cube/qvfpaginadecisor.h"
#include "output/qvfimpr.h"
#include "output/qvfpaginas_saida.h"
#include "output/qvfpreview.h"
#include "platform/fmt/formatfloat.h"
#include "platform/machine.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>

using namespace ombrix::relatorio;

namespace {

const QString kVersao = QStringLiteral(" - Versão ") + QStringLiteral("3.3") + QStringLiteral("a - R3");

TCuboDecisor *cubo(TServicosShell &Form) { return Form.Capacidade<TCuboDecisor>(TIdPagina::pgDecisor); }

// The last cube report made for the save menu, one per analysis.
class TRelatorioCuboSalvo : public QObject
{
public:
    // Parenting to the given object ties its lifetime to that owner.
    explicit TRelatorioCuboSalvo(QObject *Pai) : QObject(Pai) {}
    // Held by value; the pointer handed to the save menu stays valid until the next request
    // rebuilds it.
    TDocumentoRelatorio Documento;
};

// The cube report last put into the preview page, one per analysis.
class TRelatorioCuboMostrado : public QObject
{
public:
    explicit TRelatorioCuboMostrado(QObject *Pai) : QObject(Pai) {}
    // A weak reference, so this record does not keep a report alive once the preview drops it.
    std::weak_ptr<const TDocumentoRelatorio> Documento;
};

bool temDimensoes(TCuboDecisor &c)
{
    // True when the pivot has at least one row or column dimension.
    return !c.Modelo().RowDims().empty() || !c.Modelo().ColumnDims().empty();
}

// The options the report takes from the dialog and the main form. Modo -1: by the edition
// and the sender.
TOpcoesRelatorioCubo opcoesRelatorio(TServicosShell &Form, TCuboDecisor &c, const TAnalise &Analise, QObject *Sender)
{
    const TOpcoesImpressao &Impressao = Analise.Impressao;
    TOpcoesRelatorioCubo o;
    // Orientation 1 means landscape; any other value gives portrait.
    o.Paisagem = Impressao.Orientacao == 1;
    o.Papel = Impressao.TipoPapelEscolhido();
    o.EscondeCabecalhoFuncoes = Impressao.EscondeCabecalhoFuncoes;
    o.FonteCelula = TFonteRelatorio::De(Impressao.FonteCubo, Impressao.CorFonte);
    o.Versao = Form.CaptionSemArquivo() + kVersao;
    const TPropriedadesResultado &propriedades = Analise.Resultado.Propriedades;
    o.Titulo = propriedades.Consulta.TITULO;
    o.DataHora = ombrix::fmt::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), ombrix::machine().now());
    QStringList filtros;
    if (auto *g = Form.Capacidade<TResultadoGrid>(TIdPagina::pgGrid))
        filtros = g->TextoFiltros().split(QLatin1Char('\n'));
    // Trailing empty filter lines are dropped. The rest are joined with carriage returns and cut
    // to 254 characters.
    while (!filtros.isEmpty() && filtros.last().isEmpty())
        filtros.removeLast();
    o.Filtro = filtros.join(QLatin1Char('\r')).left(254);
    // The width callbacks hold a raw pointer to the cube page and so must not be used after it is
    // gone.
    o.LarguraColuna = [p = &c](int Coluna) { return p->LarguraColuna(Coluna); };
    // Only the client edition adds the pivot's exceptions to the filter, after the cut, and sets
    // the mode and chart image; elsewhere Modo keeps its default.
    if (EhCliente()) {
        o.Filtro = AdicioneExcecoesFiltro(c.Modelo(), o.Filtro,
                                          [&propriedades](const QString &Campo) { return ObtemNOMUSU_PropColuna(propriedades.Colunas, Campo); });
        o.Modo = Form.ModoImpressaoCubo(Sender);
        o.Grafico = [p = &c](QSize Tamanho) { return p->ImagemDoGrafico(Tamanho); };
    }
    return o;
}

std::shared_ptr<TDocumentoRelatorio> monte(TCuboDecisor &c, const TOpcoesRelatorioCubo &o)
{
    // The wait cursor covers only the rendering; the build log is written afterwards.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QStringList log;
    auto doc = std::make_shared<TDocumentoRelatorio>(MontaRelatorioCubo(c.Modelo(), o, &log));
    QApplication::restoreOverrideCursor();
    for (const QString &l : log)
        GravaLog(l);
    return doc;
}

} // namespace

void ImprimaCubo(TServicosShell &Form, TAnalise &Analise, QObject *Sender, const QString &Impressora, int Copias,
                 bool SemDimensoes)
{
    TCuboDecisor *c = cubo(Form);
    auto *p = Form.Capacidade<TVisorRelatorio>(TIdPagina::pgPreview);
    // Nothing happens without a cube page, a preview page and, unless SemDimensoes, a dimension.
    if (!c || !p || (!SemDimensoes && !temDimensoes(*c)))
        return;
    TOpcoesImpressao &impressao = Analise.Impressao;
    // Unlike the grid path, no total levels are refreshed before the dialog.
    const int resultado = EditeOpcoesImpressao(Form.Janela(), &Analise.Alteracoes, Form.TipoImpressao(), impressao, true);
    if (resultado == TfrmImpressao::Cancela || resultado == QDialog::Rejected)
        return;
    const TOpcoesRelatorioCubo o = opcoesRelatorio(Form, *c, Analise, Sender);
    auto doc = monte(*c, o);
    for (const QString &a : doc->Avisos)
        Form.MensagemLocal(a, TTipoMensagem::Aviso);
    // A report with no pages only shows its warnings and leaves the current page as it is.
    if (doc->Paginas.empty())
        return;
    Form.MudaPagina(TIdPagina::pgPreview);
    p->Mostre(doc);
    // Makes the preview's way back lead to the cube page rather than the grid.
    p->DefinaPaginaVolta(TIdPagina::pgDecisor);
    Analise.Servico<TRelatorioCuboMostrado>().Documento = doc;
    // After "Imprime", Imprima finds the preview current and prints it.
    if (resultado == TfrmImpressao::Imprime && Form.PaginaAtual() == TIdPagina::pgPreview)
        Imprima(Form, Analise, Sender, Impressora, Copias);
}

bool PreviewMostraRelatorioCubo(TServicosShell &Form, TAnalise &Analise)
{
    auto *p = Form.Capacidade<TVisorRelatorio>(TIdPagina::pgPreview);
    const std::shared_ptr<const TDocumentoRelatorio> doc = Analise.Servico<TRelatorioCuboMostrado>().Documento.lock();
    return p && doc && p->Documento() == doc;
}

void AcrescenteRelatorioCubo(TExtensoesForm &Extensoes, const std::shared_ptr<TAnalisesAbertas> &Analises)
{
    // Print requests for the cube page are routed here with the sender, printer and copies given.
    Extensoes.Impressoes[TIdPagina::pgDecisor] = [Analises](TServicosShell &f, QObject *s, const QString &i, int c) {
        ImprimaCubo(f, Analises->De(f), s, i, c);
    };
    Extensoes.Criacao.append([Analises](TfrmLogoAppForm &f) {
        TfrmLogoAppForm *form = &f;
        TAnalise *analise = &Analises->De(f);
        // The menu signal acts only while the cube page is in front.
        QObject::connect(&f, &TfrmLogoAppForm::ImpressaoCuboAcionada, &f, [form, analise](QObject *Item) {
            if (form->PaginaAtual() == TIdPagina::pgDecisor)
                ImprimaCubo(*form, *analise, Item, QString(), 0);
        });
    });
    // Builds a fresh report on each call with mode 0 and no sender. It answers null without a cube
    // page or without dimensions.
    Extensoes.Documentos[TIdPagina::pgDecisor] = [Analises](TServicosShell &f) -> const TDocumentoRelatorio * {
        TCuboDecisor *c = cubo(f);
        if (!c || !temDimensoes(*c))
            return nullptr;
        TAnalise &analise = Analises->De(f);
        auto &salvo = analise.Servico<TRelatorioCuboSalvo>();
        TOpcoesRelatorioCubo o = opcoesRelatorio(f, *c, analise, nullptr);
        o.Modo = 0;
        salvo.Documento = *monte(*c, o);
        return &salvo.Documento;
    };
}

::TPagina *CriaPaginaDecisor(TServicosShell &Form, TAnalise &Analise)
{
    auto *p = new TPaginaDecisor;
    p->DefinaAlteracoes(&Analise.Alteracoes);
    // The chart's look is the analysis's: "Novo" and every opening start it over.
    if (p->GraficoDoCubo())
        Analise.GraficoCubo = &p->GraficoDoCubo()->Configuracao();
    TServicosShell *f = &Form;
    TAnalise *a = &Analise;
    QObject::connect(p, &TPaginaDecisor::ImpressaoPedida, p, [f, a] { Imprima(*f, *a, nullptr, QString(), 0); });
    // The page's messages (moves, formulas, export) go to the main form's message line.
    QObject::connect(p, &TPaginaDecisor::Aviso, p, [f](const QString &Texto) { f->MensagemLocal(Texto, TTipoMensagem::Aviso); });
    return p;
}
