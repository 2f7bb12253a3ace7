#pragma once
// The virtual columns of the open query: calculated columns of the result set, one
// TExpressionField each, with their row in the column work table (OX_COL, VIRTUAL
// "T") and their entry in the column registry, so that the grid, the report and the
// exports treat them like any other column.
//
// Besides the editor's dialog, saved analyses use these operations: AddExpressao
// (a column read from a file, its expression in internal form), the walk
// ReinicieColunasVirtuais / ProximaColunaVirtual (the columns to write, under
// ObtemNomeExpSave of their names), TraduzaNomesVirtuais (names saved by a file to
// the names of this run) and LimpeColunasVirtuais (a new query or a new file).
#include "query/qvuexprecampo.h"

#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TRegistroPropColuna;

namespace ombrix::dataset {
class LocalTable;
}

namespace ombrix::query {

// One virtual column as saved analyses hold it.
struct TFieldVirtual {
    QString Nome;        // field name ("FIM" ends the walk of ProximaColunaVirtual)
    QString NomeSalvo;   // the name it was saved under
    QString Descricao;   // caption
    QString Expressao;
    quint8 Alinhamento = 0;  // 0 left, 1 right, 2 centred
    quint8 Decimais = 0;
    quint8 Estado = 0;       // 1 as read, 2 internal form, 3 display form
};

// "EXPRES" (any case) becomes "EXPSAVE": the name a virtual column is saved under.
QString ObtemNomeExpSave(const QString &Nome);

// The checks of a column typed in the editor: the message of the first that fails
// (empty when all pass) and which edit gets the focus (0 expression, 1 caption).
QString ValideColunaVirtual(const QString &Expressao, const QString &Descricao, int *Foco = nullptr);

// "Ocorreu um erro ao apresentar a coluna virtual ..." for one caption; for several, one
// text naming the first ten and counting the others. Said of a column that cannot be
// built and of one whose calculation failed on some records (their cells are empty).
QString TextoColunasVirtuaisComErro(const QStringList &Descricoes);

class TColunasVirtuais
{
public:
    struct TItem {
        QString Texto;  // the expression in display form, as the list shows it
        std::unique_ptr<TExpressionField> Campo;
    };

    TColunasVirtuais();
    ~TColunasVirtuais();

    // The result dataset the columns live on (SetValores), the work table (may be
    // none) and the expression prefix of the session ("EXPRES" or "expres").
    dataset::Dataset *DataSet = nullptr;
    dataset::LocalTable *OxCol = nullptr;
    // The column registry of the query the columns belong to (none: not registered).
    TRegistroPropColuna *Registro = nullptr;
    // The result's field names and captions the columns' display forms are written with
    // (refilled by SetValores; the editor refills them after a change).
    TNomesCampos Nomes;
    QString PrefixoExpressao = QStringLiteral("EXPRES");

    const std::vector<TItem> &Itens() const { return m_itens; }
    int Quantidade() const { return int(m_itens.size()); }
    TExpressionField *Coluna(int Indice) const;

    // Binds the dataset, refills the name lists and rebuilds the display forms.
    void SetValores(dataset::Dataset *DataSet);
    // A column from a saved analysis (expression in internal form, with references
    // to earlier columns under their saved names in double quotes). A number that does
    // not convert leaves it listed in error, as a syntax error does.
    TExpressionField *AddExpressao(const TFieldVirtual &R);
    // Saved names to this run's names: with Aspas, "OLD" becomes " NEW "; without,
    // every whole OLD name becomes NEW (EXPSAVE1 is never taken for the start of
    // EXPSAVE12). Either way in one pass over the text, whatever the number of columns.
    QString TraduzaNomesVirtuais(const QString &Texto, bool Aspas) const;
    void ReinicieColunasVirtuais() { m_posicao = 0; }
    // Fills R with the next column; after the last one R.Nome is "FIM" and the
    // result is false.
    bool ProximaColunaVirtual(TFieldVirtual &R);
    // Ends every column, leaving the fields to the result set about to be rebuilt.
    void LimpeColunasVirtuais();
    const QStringList &NomesAntigos() const { return m_antigos; }
    const QStringList &NomesNovos() const { return m_novos; }

    // Creates a column (state 2: internal form, 3: display form) and registers it.
    // Throws TPSEvConvertError for a number that does not convert.
    TExpressionField *CrieColunaVirtual(const TFieldVirtual &R);
    // Changes a listed column from what the editor holds.
    void AltereColuna(int Indice, const QString &Expressao, const QString &Descricao, const QString &Decimais);
    // Drops a listed column, its work-table row and its registry entry. A column that
    // another one reads is kept: the result is then the message that names the column
    // reading it (empty when the column was dropped).
    QString ExcluaColuna(int Indice);
    // The caption of the first other column whose expression reads the column at Indice;
    // empty when none does.
    QString ColunaQueUsa(int Indice) const;
    // The work-table row and registry entry of a column (removed when it is in error).
    void RegistreColunaVirtual(TExpressionField &E);
    // Deletes every work-table row of a virtual column (VIRTUAL "T"), so that the columns
    // rebuilt on a new result are registered once each.
    void ExcluaLinhasVirtuais();
    // The field name a new column gets.
    QString ProximoNome() const;

private:
    void aplicaMascara(TExpressionField &E) const;
    // Positions the work table on the row of a column (CAMPO); false when it has none.
    bool localizeLinha(const QString &Nome);
    // After this object posted (Existe) or deleted the row of a column.
    void linhaMudou(const QString &Nome, bool Existe);

    std::vector<TItem> m_itens;
    // The listed columns' field names, case-folded, with how many columns have each.
    QHash<QString, int> m_nomesItens;
    QStringList m_antigos, m_novos;
    QHash<QString, int> m_indiceAntigos; // saved name -> its first position in m_antigos
    // Saved names that are no single word of letters, digits and "_", longest first.
    struct TNomeAvulso {
        int Indice;  // in m_antigos
        QRegularExpression Padrao;
    };
    std::vector<TNomeAvulso> m_avulsos;
    // The work table's rows by CAMPO (the first of each), as of the table's data version.
    QHash<QString, dataset::Bookmark> m_linhasOxCol;
    const dataset::LocalTable *m_mapaOxCol = nullptr;
    quint64 m_versaoOxCol = 0;
    int m_posicao = 0;
};

} // namespace ombrix::query
