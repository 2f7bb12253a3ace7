#pragma once
// The print options of an analysis: every layout option of the grid listing and of the
// cube report, as the options dialog "Impressão" edits them and an analysis file stores
// them. A plain value: the open analysis holds one, the dialog edits a copy of it.
#include "output/qvulistagem.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPair>
#include <QString>

struct TOpcoesImpressao {
    int Orientacao = 0;          // 0 "Retrato", 1 "Paisagem"
    int PosicaoTitulo = 0;       // "Página", "Classificação", "Vertical", "Ficha"
    int PosicaoTotal = 0;        // "Vertical", "Horizontal" (kept and saved only)
    int Colunas = 1;             // page columns of the listing
    QString Papel;               // a name of the paper list; empty: none chosen ("A4")
    // The total levels offered (caption, work-table ID), "Não Totalizar" not included;
    // the item chosen (an index of those levels, their count for "Não Totalizar", -1
    // none) and the level remembered for the next list.
    QList<QPair<QString, int>> Niveis;
    int NivelEscolhido = -1;
    int NivelLembrado = 0;
    bool MostrarPercentual = false;
    QColor CorQuebra = QColor(192, 192, 192);
    QFont Fonte = QFont(QStringLiteral("Arial"), 9);      // the grid listing's
    QFont FonteCubo = QFont(QStringLiteral("Arial"), 9);  // the cube report's
    QColor CorFonte = Qt::black;
    bool MostrarLegenda = false;
    bool MostrarComentario = false;
    bool EscondeCabecalhoFuncoes = false;

    // The options of a new query: the defaults, with the grid's font as the listing's.
    static TOpcoesImpressao Padrao(const QFont &FonteGrid);

    // The total levels of the result, "Não Totalizar" after them: the remembered level is
    // chosen again when it lies inside the list and "Não Totalizar" was not the one chosen
    // before; else "Não Totalizar" is chosen and remembered.
    void DefinaNiveis(const QList<QPair<QString, int>> &Novos);
    // The captions of the list, "Não Totalizar" last.
    QStringList TextosNiveis() const;
    bool Totaliza() const { return NivelEscolhido >= 0 && NivelEscolhido < Niveis.size(); }
    // The IDs of the levels 0..k taking part (empty: "Não Totalizar", none chosen or no
    // level at all).
    QList<int> NiveisEscolhidos() const;
    // The paper size of the chosen paper ("A4" when none is).
    int TipoPapelEscolhido() const;
    // The options of the grid listing; the legend and the comment only where the analysis
    // has one.
    ombrix::relatorio::TOpcoesListagem Listagem(const QFont &FonteGrid, bool TemLegenda, bool TemComentario) const;

    bool operator==(const TOpcoesImpressao &) const = default;
};

// The caption of the last item of the total levels.
const QString &TextoNaoTotalizar();
