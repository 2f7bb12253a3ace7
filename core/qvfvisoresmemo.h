#pragma once
// The memo viewers of the result set: one read-only plain-text viewer per memo column,
// named as the result names it ("RichParaGrid" and the position), hidden beside the
// grid and following the current row. Memo texts are shown as plain text: database text
// is never read as markup.
#include "core/qvuresultado.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QPlainTextEdit;
class QWidget;

class TVisoresMemo : public QObject
{
    Q_OBJECT
public:
    // Makes the viewers of every result that opens, as children of Dono.
    TVisoresMemo(TResultadoAnalise &Resultado, QWidget *Dono);
    ~TVisoresMemo() override;

    QList<QPointer<QPlainTextEdit>> ListaRich; // every viewer made, oldest first

private:
    void Cria(const QList<TColunaMemo> &Colunas, ombrix::dataset::Dataset *Dados);
    QPointer<QWidget> m_dono;
};
