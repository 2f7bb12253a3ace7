#pragma once
// The work tables of the cube build step and of the dimensions dialog, as plain rows:
// the candidate dimensions and summaries of a result, what the user ticked, and the
// rules that keep a dimension row consistent while it is edited.
#include <QString>
#include <QStringList>
#include <vector>

namespace ombrix::cube {

// One row of qr_Dimensao.
struct TLinhaDimensao {
    QString CHECK = QStringLiteral("F");   // "T" chosen
    QString NOMCOL;                         // result field name
    QString NOMCPO;
    QString NOMUSU;                         // caption, the dimension's display name
    QString TOTAL = QStringLiteral("F");   // "T" shows its total
    QString GRUPO;                          // "P" page, "L" row, "C" column
    int INDEX = 99999;
    int SEQUENCIA = 0;
};

// One row of qr_Sumario.
struct TLinhaSumario {
    QString CHECK = QStringLiteral("F");
    QString NOMCOL;
    QString NOMCPO;
    QString NOMUSU;
    int INDEX = 99999;
};

struct TTabelasDimensao {
    std::vector<TLinhaDimensao> Dimensoes;
    std::vector<TLinhaSumario> Sumarios;
    // The qualified names of the dimension rows, by row.
    QStringList Qualificados;
};

// Field-change rules of a dimension row.
void MudaCheck(TLinhaDimensao &Linha, bool Marcado);   // ticked: page with total; unticked: no area, no total
void MudaGrupo(TLinhaDimensao &Linha, const QString &Grupo);   // ticks the row
void MudaTotal(TLinhaDimensao &Linha, bool Total);     // ticks the row; no area yet: page

// OK of the dialog: the message that refuses it, or empty.
QString ValidaEscolha(const TTabelasDimensao &Tabelas);

// Pre-selects the rows named in the first saved view (columns, rows, pages), with the
// total from the shared list; returns how many rows were found.
int MarqueDimensoesSalvas(TTabelasDimensao &Tabelas, const QStringList &Colunas, const QStringList &Linhas,
                          const QStringList &Paginas, const QStringList &ComTotal);

// The rows in INDEX order (stable), as the build takes them.
std::vector<const TLinhaDimensao *> DimensoesPorIndice(const TTabelasDimensao &Tabelas);
std::vector<const TLinhaSumario *> SumariosPorIndice(const TTabelasDimensao &Tabelas);

} // namespace ombrix::cube
