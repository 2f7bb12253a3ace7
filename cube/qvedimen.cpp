/*
 * Keeps the rows of the dimension and summary tables consistent while they are edited, checks that
 * a choice can be accepted, ticks the rows named by a saved view and gives the rows in INDEX
 * order. Flags are the strings "T" and "F"; GRUPO holds "P", "L" or "C", or is empty when the row
 * has no area.
 */
#include "cube/qvedimen.h"

#include <algorithm>

namespace ombrix::cube {

void MudaCheck(TLinhaDimensao &Linha, bool Marcado)
{
    // Ticking always puts the row in the page area with a total, so any area it had before is
    // lost. Unticking clears the area and the total.
    Linha.CHECK = Marcado ? QStringLiteral("T") : QStringLiteral("F");
    Linha.GRUPO = Marcado ? QStringLiteral("P") : QString();
    Linha.TOTAL = Marcado ? QStringLiteral("T") : QStringLiteral("F");
}

void MudaGrupo(TLinhaDimensao &Linha, const QString &Grupo)
{
    Linha.GRUPO = Grupo;
    // Setting any area, even an empty one, ticks the row.
    Linha.CHECK = QStringLiteral("T");
}

void MudaTotal(TLinhaDimensao &Linha, bool Total)
{
    Linha.TOTAL = Total ? QStringLiteral("T") : QStringLiteral("F");
    Linha.CHECK = QStringLiteral("T");
    // An area the row already has is kept; only a row without one goes to the page area.
    if (Linha.GRUPO.isEmpty())
        Linha.GRUPO = QStringLiteral("P");
}

QString ValidaEscolha(const TTabelasDimensao &Tabelas)
{
    // The comparison is case-sensitive, so only an exact "T" counts as ticked.
    const bool dim = std::any_of(Tabelas.Dimensoes.begin(), Tabelas.Dimensoes.end(),
                                 [](const TLinhaDimensao &l) { return l.CHECK == QLatin1String("T"); });
    if (!dim)
        return QStringLiteral("Escolha no mínimo uma dimensão.");
    const bool sum = std::any_of(Tabelas.Sumarios.begin(), Tabelas.Sumarios.end(),
                                 [](const TLinhaSumario &l) { return l.CHECK == QLatin1String("T"); });
    if (!sum)
        return QStringLiteral("Escolha no mínimo um sumário.");
    return {};
}

int MarqueDimensoesSalvas(TTabelasDimensao &Tabelas, const QStringList &Colunas, const QStringList &Linhas,
                          const QStringList &Paginas, const QStringList &ComTotal)
{
    int achadas = 0;
    // Only the dimension part of the names is walked: a saved name that is now a summary
    // finds no row.
    for (size_t i = 0; i < Tabelas.Dimensoes.size() && int(i) < Tabelas.Qualificados.size(); ++i) {
        const QString &q = Tabelas.Qualificados[int(i)];
        TLinhaDimensao &l = Tabelas.Dimensoes[i];
        int at = -1;
        QString grupo;
        // Columns are tried before rows, and rows before pages, so a name saved in several lists
        // takes the first of these.
        if ((at = int(Colunas.indexOf(q))) >= 0)
            grupo = QStringLiteral("C");
        else if ((at = int(Linhas.indexOf(q))) >= 0)
            grupo = QStringLiteral("L");
        else if ((at = int(Paginas.indexOf(q))) >= 0)
            grupo = QStringLiteral("P");
        // Rows not named in any list are left as they were, keeping their CHECK and their INDEX
        // (99999 by default).
        if (at < 0)
            continue;
        ++achadas;
        l.CHECK = QStringLiteral("T");
        l.GRUPO = grupo;
        // Here the total list is searched case-insensitively, while the area lists above are
        // searched by exact case.
        l.TOTAL = ComTotal.contains(q, Qt::CaseInsensitive) ? QStringLiteral("T") : QStringLiteral("F");
        // INDEX becomes the position within its own list, so DimensoesPorIndice later gives each
        // area's rows in their saved order.
        l.INDEX = at;
    }
    return achadas;
}

namespace {
// The rows in INDEX order; rows of equal INDEX keep their table order.
template <class T> std::vector<const T *> porIndice(const std::vector<T> &Linhas)
{
    std::vector<const T *> out;
    for (const auto &l : Linhas)
        out.push_back(&l);
    // The pointers point into the table's vectors and stay valid only while those vectors are not
    // resized.
    std::stable_sort(out.begin(), out.end(), [](const T *a, const T *b) { return a->INDEX < b->INDEX; });
    return out;
}
} // namespace

std::vector<const TLinhaDimensao *> DimensoesPorIndice(const TTabelasDimensao &Tabelas)
{
    return porIndice(Tabelas.Dimensoes);
}

std::vector<const TLinhaSumario *> SumariosPorIndice(const TTabelasDimensao &Tabelas)
{
    return porIndice(Tabelas.Sumarios);
}

} // namespace ombrix::cube
