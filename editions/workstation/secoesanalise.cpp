/*
 * Copies an analysis's print options and its query order, synthesis and ABC settings into the
 * sections of a saved analysis document, and reads the print section back into the options.
 * graveImpressao and ConfigureTelaImpressao are the two directions of the print section. Numbers
 * are written as strings and colours in the packed red-low-byte form. Sections with nothing to say
 * are left empty.
 */
#include "editions/workstation/secoesanalise.h"

#include "core/qvfpagina.h"
#include "core/qvucontexto.h"
#include "editions/workstation/relatorio.h"
#include "formats/qvuanalise.h"
#include "editions/workstation/analiseaberta.h"
#include "output/qvulistagem.h"
#include "platform/xml/valores.h"
#include "query/qvuordem.h"


namespace {

// Colours are stored as Windows colour values (red in the low byte).
qint32 corWindows(const QColor &c) { return qint32(c.red() | (c.green() << 8) | (c.blue() << 16)); }
// Inverse of corWindows: 0x0000FF reads back as red 255, green 0, blue 0.
QColor corDeWindows(qint32 c) { return QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff); }

// Entries are numbered from 1 in list order. The direction is written only when ComDirecao,
// otherwise left empty.
QList<TColunaListaAnalise> lista(const TOrdemConsulta &O, TListaColuna Lista, bool ComDirecao)
{
    QList<TColunaListaAnalise> r;
    for (const auto &[nome, direcao] : O.ColunasDaLista(Lista))
        r << TColunaListaAnalise{nome, QString::number(r.size() + 1), ComDirecao ? direcao : QString()};
    return r;
}

bool oracle(const TContextoSessao &Contexto) { return Contexto.codigo() == TCodigoDialeto::Oracle; }

void graveImpressao(const TOpcoesImpressao &O, TImpressaoAnalise &Im)
{
    Im.Orientacao = QString::number(O.Orientacao);
    // The count is padded to three characters, so 2 is written as "  2"; the reader trims it.
    Im.QtdColuna = QString::number(O.Colunas).rightJustified(3, QLatin1Char(' '));
    Im.Folha = O.Papel.isEmpty() ? QStringLiteral("A4") : O.Papel;
    Im.PosicaoTitulo = QString::number(O.PosicaoTitulo);
    Im.PosicaoTotal = QString::number(O.PosicaoTotal);
    // The chosen level wins; with none chosen (-1) the remembered level is written.
    Im.TotalizarAte = QString::number(O.NivelEscolhido >= 0 ? O.NivelEscolhido : O.NivelLembrado);
    Im.MostrarPercentual = O.MostrarPercentual;
    Im.CorQuebra = corWindows(O.CorQuebra);
    Im.HideFuncoesCab = O.EscondeCabecalhoFuncoes;
    TFonteAnalise fonte;
    fonte.Nome = O.Fonte.family();
    fonte.Tamanho = QString::number(O.Fonte.pointSize());
    fonte.Negrito = O.Fonte.bold();
    fonte.Italico = O.Fonte.italic();
    fonte.Sublinhado = O.Fonte.underline();
    fonte.Tachado = O.Fonte.strikeOut();
    fonte.Cor = QString::number(corWindows(O.CorFonte));
    Im.Fonte = fonte;
}

} // namespace

void GraveSecoesAnalise(const TContextoSessao &Contexto, const TEstadoAssistente &Estado, const TAnalise &Analise,
                        TDocumentoAnalise &Doc)
{
    Doc.Consulta.Wizard = Estado.WIZARD;
    graveImpressao(Analise.Impressao, Doc.Impressao);
    const TOrdemConsulta *o = Analise.Ordem;
    if (!o)
        return;
    const TOpcoesABC &op = o->Opcoes;
    auto &cf = Doc.Configuracao;
    cf.Cone = op.InicioBusca.isEmpty() ? std::nullopt : std::optional<QString>(op.InicioBusca);
    cf.MostrarProporcao = ItemMostraProporcao(op.MostraProporcao);
    cf.PlanoPorRegra = op.Regra;
    // Written only for the Oracle dialect, with an index above 0 and inside the item list; index 0
    // writes nothing.
    cf.ApresentarQuebraAte = oracle(Contexto) && o->IndiceQuebra > 0 && o->IndiceQuebra < o->ItensQuebra.size()
                                 ? std::optional<QString>(o->ItensQuebra[o->IndiceQuebra])
                                 : std::nullopt;

    const QList<TColunaListaAnalise> ordem = lista(*o, TListaColuna::Ordem, true);
    Doc.Ordem = ordem.isEmpty() ? std::nullopt : std::optional(ordem);
    const QList<TColunaListaAnalise> sinteze = lista(*o, TListaColuna::Sintese, false);
    Doc.Sinteze = sinteze.isEmpty() ? std::nullopt : std::optional(sinteze);
    // Counters are saved only alongside a non-empty synthesis list.
    Doc.Contadores = sinteze.isEmpty() ? std::nullopt : std::optional(o->ContadoresSelecionados);

    TAbcAnalise &a = Doc.Abc;
    a.FaixaA = op.FaixaA;
    a.FaixaB = op.FaixaB;
    a.FaixaC = op.FaixaC;
    a.FiltroA = op.FiltroA;
    a.FiltroB = op.FiltroB;
    a.FiltroC = op.FiltroC;
    a.OrdenarPorAbc = op.OrdemABC;
    const QList<TColunaListaAnalise> abc = lista(*o, TListaColuna::ABC, false);
    a.Colunas = abc.isEmpty() ? std::nullopt : std::optional(abc);
    // The summary entry is written only when ABC columns exist. An index outside the items gives
    // an empty value to ValorEntrada.
    a.Sumario = abc.isEmpty() ? std::nullopt
                              : std::optional(TOrdemConsulta::ValorEntrada(o->ItensAnalisarABC.value(o->IndiceAnalisarABC)));
    // A ranking of 0 means none and is left out.
    a.Ranking = abc.isEmpty() || op.Ranking == 0
                    ? std::nullopt
                    : std::optional(qMakePair(QString::number(op.Ranking), QString::number(op.QtdRanking)));
}

void ConfigureTelaImpressao(TAnalise &Analise, const TImpressaoAnalise &Im)
{
    TOpcoesImpressao &o = Analise.Impressao;
    // A missing or bad count reads as 1, and any value is kept between 1 and 999.
    o.Colunas = std::clamp(LeInteiroPadrao(Im.QtdColuna.trimmed(), 1), 1, 999);
    o.Orientacao = LeInteiroPadrao(Im.Orientacao, 0);
    o.PosicaoTitulo = LeInteiroPadrao(Im.PosicaoTitulo, 0);
    o.PosicaoTotal = LeInteiroPadrao(Im.PosicaoTotal, 0);
    // The level is chosen when the run lists the levels.
    o.NivelEscolhido = -1;
    o.NivelLembrado = LeInteiroPadrao(Im.TotalizarAte, -1);
    o.EscondeCabecalhoFuncoes = Im.HideFuncoesCab;
    o.MostrarPercentual = Im.MostrarPercentual;
    o.CorQuebra = corDeWindows(Im.CorQuebra);
    // An empty paper name, or one not among the known names, falls back to "Letter".
    o.Papel = !Im.Folha.isEmpty() && ombrix::relatorio::NomesPapel().contains(Im.Folha) ? Im.Folha : QStringLiteral("Letter");
    // Without a stored font section the current font and font colour are kept.
    if (Im.Fonte) {
        // A bad size reads as 10 points, and a bad colour as 0, which is black.
        QFont f(Im.Fonte->Nome, LeInteiroPadrao(Im.Fonte->Tamanho, 10));
        f.setBold(Im.Fonte->Negrito);
        f.setItalic(Im.Fonte->Italico);
        f.setUnderline(Im.Fonte->Sublinhado);
        f.setStrikeOut(Im.Fonte->Tachado);
        o.Fonte = f;
        o.CorFonte = corDeWindows(LeInteiroPadrao(Im.Fonte->Cor, 0));
    }
}
