#pragma once
// How the save menus and the support form hand files to the e-mail form: the program's
// start-up puts the sender among the main form's extensions; without one the e-mail items
// are not offered.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

struct TPedidoEmail {
    QStringList Anexos;  // full paths of the files to attach
    QString Assunto;
    QString Corpo;
    // The attachments are copies made for this message: removed once it was sent or
    // given up.
    bool AnexosTemporarios = false;
    // Writes the attachments once the form is confirmed, before the first send (a file
    // exported for the message): a cancelled form writes nothing. False: nothing was
    // written (the user was told why) and nothing is sent. None: they exist already.
    std::function<bool()> Prepara;
};

// True when the message was sent (or queued); false when cancelled or refused (the form
// has told the user why).
using TEnvioEmail = std::function<bool(QWidget *Pai, const TPedidoEmail &Pedido)>;
