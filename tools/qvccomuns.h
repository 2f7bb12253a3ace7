#pragma once
// Small pieces the tools' windows share: their flat tool-bar buttons and the yes/no
// question asked through the interaction seam (so tests answer it).
#include <QMessageBox>
#include <QString>

class QLineEdit;
class QPushButton;
class QWidget;

// A flat button with its component name and hint, never the dialog's default button.
QPushButton *BotaoPlano(QWidget *Pai, const char *Nome, const QString &Texto, const QString &Dica);

// Asks a question with Yes and No; the answer.
QMessageBox::StandardButton PerguntaSimNao(QWidget *Pai, const QString &Texto,
                                           QMessageBox::StandardButton Padrao = QMessageBox::Yes);

// Puts a text into a field so that it reads whole: from its start, and the field at least
// as wide as the text (up to Maximo pixels).
void MostraTextoInteiro(QLineEdit *Campo, const QString &Texto, int Maximo = 640);
