/*
 * Builds small widgets the tools share: a flat button that is not auto-default, a yes/no question
 * sent through ombrix::interaction() with a chosen default button, and a line edit sized to show
 * its whole text.
 */
#include "tools/qvccomuns.h"

#include <QLineEdit>

#include "platform/interaction.h"

#include <QPushButton>

QPushButton *BotaoPlano(QWidget *Pai, const char *Nome, const QString &Texto, const QString &Dica)
{
    auto *b = new QPushButton(Texto, Pai);
    b->setObjectName(QLatin1String(Nome));
    b->setFlat(true);
    b->setAutoDefault(false);
    b->setToolTip(Dica);
    return b;
}

QMessageBox::StandardButton PerguntaSimNao(QWidget *Pai, const QString &Texto, QMessageBox::StandardButton Padrao)
{
    ombrix::MessageBoxRequest r;
    r.text = Texto;
    r.icon = QMessageBox::Question;
    r.buttons = QMessageBox::Yes | QMessageBox::No;
    r.defaultButton = Padrao;
    return ombrix::interaction().messageBox(Pai, r);
}

void MostraTextoInteiro(QLineEdit *Campo, const QString &Texto, int Maximo)
{
    Campo->setText(Texto);
    Campo->setCursorPosition(0);
    // The width is the text's advance plus 24 pixels, kept between the field's current minimum and
    // Maximo: a 700-pixel text with Maximo 640 gives 640, and a short text never narrows the
    // field.
    const int largura = Campo->fontMetrics().horizontalAdvance(Texto) + 24;
    Campo->setMinimumWidth(qMin(Maximo, qMax(Campo->minimumWidth(), largura)));
}
