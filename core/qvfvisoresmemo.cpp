/*
 * Listens to the result's MemosAbertos signal and, for each batch, replaces the previous viewers
 * with one hidden read-only plain-text editor per memo column. Each editor is refreshed from the
 * dataset's current row on currentChanged and once when made. The object is a child of the result
 * and deletes the viewers it still holds when it is destroyed.
 */
#include "core/qvfvisoresmemo.h"

#include <QPlainTextEdit>

using ombrix::dataset::Dataset;

TVisoresMemo::TVisoresMemo(TResultadoAnalise &Resultado, QWidget *Dono) : QObject(&Resultado), m_dono(Dono)
{
    connect(&Resultado, &TResultadoAnalise::MemosAbertos, this,
            [this](const QList<TColunaMemo> &Colunas, Dataset *Dados) { Cria(Colunas, Dados); });
}

TVisoresMemo::~TVisoresMemo()
{
    // A viewer already destroyed elsewhere reads as null through its QPointer, and deleting null
    // does nothing.
    for (const auto &r : std::as_const(ListaRich))
        delete r.data();
}

void TVisoresMemo::Cria(const QList<TColunaMemo> &Colunas, Dataset *Dados)
{
    // The viewers of the previous result go with it.
    for (const auto &r : std::as_const(ListaRich))
        delete r.data();
    ListaRich.clear();
    for (const TColunaMemo &c : Colunas) {
        auto *editor = new QPlainTextEdit(m_dono.data());
        editor->setObjectName(c.Nome);
        editor->setReadOnly(true);
        editor->setVisible(false);
        editor->setWindowTitle(c.Titulo);
        editor->setProperty("documentTitle", QStringLiteral("BI Imprime RichEdit"));
        const QString campo = c.Campo;
        QPointer<QPlainTextEdit> guarda(editor);
        auto atualiza = [guarda, Dados, campo] {
            if (!guarda)
                return;
            // Example: with no current row (-1), or with a field name Dados lacks, the viewer
            // shows empty text.
            const int linha = Dados->currentRow();
            const int col = Dados->fieldIndex(campo);
            guarda->setPlainText(linha >= 0 && col >= 0 ? Dados->text(linha, col) : QString());
        };
        connect(Dados, &Dataset::currentChanged, editor, atualiza);
        atualiza();
        ListaRich << editor;
    }
}
