/*
 * Keeps the chosen total level steady when the level list changes, and lists the levels with a
 * trailing "Não Totalizar" entry. It turns the chosen index into the IDs of the levels to total
 * and resolves the paper name to a paper size. It also converts these options into the listing's
 * options.
 */
#include "output/qvuopcoesimpressao.h"

#include "output/qvubandas.h"

using namespace ombrix::relatorio;

const QString &TextoNaoTotalizar()
{
    static const QString t = QStringLiteral("Não Totalizar");
    return t;
}

TOpcoesImpressao TOpcoesImpressao::Padrao(const QFont &FonteGrid)
{
    TOpcoesImpressao o;
    o.Fonte = FonteGrid;
    return o;
}

void TOpcoesImpressao::DefinaNiveis(const QList<QPair<QString, int>> &Novos)
{
    bool eraUltimo = false;
    // A NivelEscolhido equal to the list size is the trailing "Não Totalizar" entry, and that
    // choice moves to the new list's end. Any other index is kept if it still fits: 3 levels with
    // index 3, then 2 new levels, gives index 2.
    if (NivelEscolhido >= 0) {
        NivelLembrado = NivelEscolhido;
        eraUltimo = NivelEscolhido == Niveis.size();
    }
    Niveis = Novos;
    if (NivelLembrado != -1 && NivelLembrado <= Niveis.size() && !eraUltimo) {
        NivelEscolhido = NivelLembrado;
    } else {
        NivelEscolhido = int(Niveis.size());
        NivelLembrado = NivelEscolhido;
    }
    if (!Totaliza())
        MostrarPercentual = false;
}

QStringList TOpcoesImpressao::TextosNiveis() const
{
    QStringList r;
    for (const auto &n : Niveis)
        r << n.first;
    r << TextoNaoTotalizar();
    return r;
}

QList<int> TOpcoesImpressao::NiveisEscolhidos() const
{
    QList<int> ids;
    if (!Totaliza())
        return ids;
    // Levels are cumulative, so index 1 gives the IDs of the first two levels.
    for (int i = 0; i <= NivelEscolhido; ++i)
        ids << Niveis[i].second;
    return ids;
}

int TOpcoesImpressao::TipoPapelEscolhido() const
{
    const int i = NomesPapel().indexOf(Papel);
    // An empty or unknown paper name falls back to A4's index.
    return TipoPapel(!Papel.isEmpty() && i >= 0 ? i : int(NomesPapel().indexOf(QStringLiteral("A4"))));
}

TOpcoesListagem TOpcoesImpressao::Listagem(const QFont &FonteGrid, bool TemLegenda, bool TemComentario) const
{
    TOpcoesListagem o;
    o.Paisagem = Orientacao == 1;
    o.Papel = TipoPapelEscolhido();
    o.Colunas = Colunas;
    // A negative title position counts as Pagina.
    o.PosicaoTitulo = TPosicaoTitulo(std::max(0, PosicaoTitulo));
    o.MostrarPercentual = MostrarPercentual;
    o.CorQuebra = CorQuebra;
    o.Fonte = TFonteRelatorio::De(Fonte, CorFonte);
    o.FonteGrid = TFonteRelatorio::De(FonteGrid);
    o.MostrarLegenda = MostrarLegenda && TemLegenda;
    o.MostrarComentario = MostrarComentario && TemComentario;
    return o;
}
