#pragma once
// What the expression builder computes, without its window: the expression in its
// two forms (internal with field names between blanks, display with captions in
// double quotes) over the columns it offers, the pieces appended by its buttons
// with their undo history, the functions of a category, and a function call built
// argument by argument (each argument asked from a nested builder).
#include "query/qvuexpre.h"
#include "query/qvuexprecampo.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace ombrix::dataset {
class Dataset;
}

namespace ombrix::query {

class TMontadorExpressao
{
public:
    // The categories of the function list, index 0 listing them all.
    static QStringList Categorias();

    // Offers the COLUNA, EXPRES and PROPOR fields of a dataset (none without one).
    void DefinaDataSet(const dataset::Dataset *DataSet);
    // The captions offered ("~" a blank), parallel to the internal names.
    const QStringList &Colunas() const { return m_nomes.NomesDisplay; }
    const QStringList &NomesInternos() const { return m_nomes.NomesInternos; }

    void DefinaExpressao(const QString &Display);
    // The display text typed by the user: both forms follow it.
    void EditeDisplay(const QString &Display);
    const QString &ExpressaoInterna() const { return m_interna; }
    const QString &ExpressaoDisplay() const { return m_display; }

    // Appends a piece to the internal form, keeping the former text for undo.
    void AdicioneTexto(const QString &Pedaco);
    // The constant as typed ("Numeric") or between single quotes ("String").
    void AdicioneConstante(const QString &Texto, bool Numerica);
    // The internal name of an offered column.
    void AdicioneColuna(int Indice);
    bool PodeVoltar() const { return !m_historico.isEmpty(); }
    void Volte();
    void Apague();

    // The functions of a category, sorted by name.
    static QList<const TPSLibraryEntry *> Funcoes(int Categoria);
    // "ROUNDDEC(<X>,<Y>)" and its description, split at the first "|".
    static QPair<QString, QString> DescricaoFuncao(const TPSLibraryEntry &Entrada);

    // Asks one argument (context text, the argument in display form, in and out);
    // false when cancelled.
    using TPergunta = std::function<bool(const QString &Contexto, QString &Argumento)>;
    // Builds the call of a function, asking each argument; appends nothing when one
    // is cancelled. True when the call was appended.
    bool AdicioneFuncao(const TPSLibraryEntry &Entrada, const TPergunta &Pergunta);
    // "(" + a nested expression + ")".
    bool AdicioneParenteses(const TPergunta &Pergunta);

private:
    void atualize();

    TNomesCampos m_nomes;
    QString m_interna, m_display;
    QStringList m_historico;  // newest first
};

} // namespace ombrix::query

namespace ombrix::query {
// The evaluator's word on an expression in internal form over a dataset's fields:
// empty when it compiles cleanly, otherwise the message with its 1-based position.
QString DiagnosticoExpressao(const QString &Interna, const dataset::Dataset *DataSet);
} // namespace ombrix::query
