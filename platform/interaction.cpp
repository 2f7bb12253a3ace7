#include "platform/interaction.h"

#include <QFileDialog>
#include <QPrinterInfo>
#include <QPushButton>

namespace ombrix {

namespace {
InteractionResponder &defaultResponder()
{
    static InteractionResponder r;
    return r;
}
InteractionResponder *g_current = nullptr;

// Portuguese captions for the standard buttons the suite uses.
QString caption(QMessageBox::StandardButton b)
{
    switch (b) {
    case QMessageBox::Ok: return QStringLiteral("OK");
    case QMessageBox::Cancel: return QStringLiteral("Cancelar");
    case QMessageBox::Yes: return QStringLiteral("Sim");
    case QMessageBox::No: return QStringLiteral("Não");
    case QMessageBox::Abort: return QStringLiteral("Anular");
    case QMessageBox::Retry: return QStringLiteral("Repetir");
    case QMessageBox::Ignore: return QStringLiteral("Ignorar");
    case QMessageBox::Close: return QStringLiteral("Fechar");
    case QMessageBox::Help: return QStringLiteral("Ajuda");
    default: return {};
    }
}
} // namespace

InteractionResponder::~InteractionResponder() = default;

QMessageBox::StandardButton InteractionResponder::messageBox(QWidget *parent, const MessageBoxRequest &req)
{
    QMessageBox box(req.icon, req.title, req.text, req.buttons, parent);
    for (QAbstractButton *b : box.buttons()) {
        const QString c = caption(box.standardButton(b));
        if (!c.isEmpty())
            b->setText(c);
    }
    if (req.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(req.defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString InteractionResponder::fileDialog(QWidget *parent, const FileDialogRequest &req)
{
    switch (req.kind) {
    case FileDialogRequest::Open: return QFileDialog::getOpenFileName(parent, req.caption, req.dir, req.filter);
    case FileDialogRequest::Save: return QFileDialog::getSaveFileName(parent, req.caption, req.dir, req.filter);
    case FileDialogRequest::Folder: return QFileDialog::getExistingDirectory(parent, req.caption, req.dir);
    }
    return {};
}

QString InteractionResponder::defaultPrinterName()
{
    const QString forced = qEnvironmentVariable("OMBRIX_DEFAULT_PRINTER");
    if (!forced.isEmpty())
        return forced;
    return QPrinterInfo::defaultPrinterName();
}

QStringList InteractionResponder::printerNames()
{
    QStringList names = QPrinterInfo::availablePrinterNames();
    const QString forced = qEnvironmentVariable("OMBRIX_DEFAULT_PRINTER");
    if (!forced.isEmpty() && !names.contains(forced))
        names.prepend(forced);
    return names;
}

QDateTime InteractionResponder::now() { return QDateTime::currentDateTime(); }

InteractionResponder &interaction() { return g_current ? *g_current : defaultResponder(); }

void setInteraction(InteractionResponder *responder) { g_current = responder; }

QString askOpenFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return interaction().fileDialog(parent, {FileDialogRequest::Open, caption, dir, filter});
}

QString askSaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return interaction().fileDialog(parent, {FileDialogRequest::Save, caption, dir, filter});
}

QString askExistingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    return interaction().fileDialog(parent, {FileDialogRequest::Folder, caption, dir, QString()});
}

QDateTime agora() { return interaction().now(); }

TestResponder::TestResponder() : previous_(g_current) { setInteraction(this); }

TestResponder::~TestResponder() { setInteraction(previous_); }

QMessageBox::StandardButton TestResponder::messageBox(QWidget *, const MessageBoxRequest &req)
{
    messages.append(req);
    if (!messageAnswers.isEmpty())
        return messageAnswers.takeFirst();
    if (req.defaultButton != QMessageBox::NoButton)
        return req.defaultButton;
    if (req.buttons.testFlag(QMessageBox::Ok))
        return QMessageBox::Ok;
    if (req.buttons.testFlag(QMessageBox::Yes))
        return QMessageBox::Yes;
    for (unsigned bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1)
        if (req.buttons.testFlag(static_cast<QMessageBox::StandardButton>(bit)))
            return static_cast<QMessageBox::StandardButton>(bit);
    return QMessageBox::NoButton;
}

QString TestResponder::fileDialog(QWidget *, const FileDialogRequest &req)
{
    fileRequests.append(req);
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

} // namespace ombrix
