/*
 * Routes every dialog of the suite through one replaceable responder object. interaction() returns
 * the responder installed by setInteraction, or a function-local default that opens real Qt
 * dialogs; setInteraction also registers the same object as the machine seam through setMachine.
 * The file and folder wrappers record the folder of each answer in g_lastFolder, which
 * dialogStartDir then offers as the starting place of later dialogs. TestResponder installs itself
 * when constructed and puts back the previous responder when destroyed, answering from queues and
 * recording each request.
 */
#include "platform/interaction.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QPrinterInfo>
#include <QPushButton>

namespace ombrix {

namespace {
// A function-local static, so it exists on first use even when called during another file's static
// initialisation.
InteractionResponder &defaultResponder()
{
    static InteractionResponder r;
    return r;
}
// Null means the default responder is in force; the object pointed to is not owned.
InteractionResponder *g_current = nullptr;
QString g_lastFolder;

// Remembers the folder of what a dialog answered.
QString remember(const QString &answer, bool isFolder)
{
    // A cancelled dialog gives empty text and leaves the remembered folder as it was. A file
    // answer keeps its containing folder, a folder answer the folder itself: "/a/b.txt" gives
    // "/a", folder "/a/c" gives "/a/c".
    if (!answer.isEmpty())
        g_lastFolder = isFolder ? QFileInfo(answer).absoluteFilePath() : QFileInfo(answer).absolutePath();
    return answer;
}

// A program that has this seam answers the questions of logic with real boxes.
const bool g_instalado = [] {
    setMachine(&defaultResponder());
    return true;
}();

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
    // A text longer than a box can show (a list of refusals): its first lines in the box,
    // the whole of it in the box's details, which scroll.
    constexpr int LinhasNaCaixa = 15;
    // For a text of 20 lines the box shows the first 15 and a note of 5 more, with the whole text
    // as detailed text.
    if (const QStringList linhas = req.text.split(QLatin1Char('\n')); linhas.size() > LinhasNaCaixa) {
        box.setText(linhas.mid(0, LinhasNaCaixa).join(QLatin1Char('\n')) +
                    QStringLiteral("\n\n(e mais %1 linhas: o botão de detalhes mostra o texto todo)")
                        .arg(linhas.size() - LinhasNaCaixa));
        box.setDetailedText(req.text);
    }
    // Each standard button is relabelled after the box is built, from the caption table.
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
    const QString dir = dialogStartDir(req.dir);
    switch (req.kind) {
    case FileDialogRequest::Open: return QFileDialog::getOpenFileName(parent, req.caption, dir, req.filter);
    case FileDialogRequest::Save: {
        // A copy of the selected filter is passed only when one was given, so an empty one leaves
        // the dialog on its first filter; the filter picked is not returned.
        QString selected = req.selectedFilter;
        return QFileDialog::getSaveFileName(parent, req.caption, dir, req.filter,
                                            selected.isEmpty() ? nullptr : &selected);
    }
    case FileDialogRequest::Folder: return QFileDialog::getExistingDirectory(parent, req.caption, dir);
    }
    return {};
}

QString InteractionResponder::inputText(QWidget *parent, const InputTextRequest &req)
{
    bool ok = false;
    const QString texto = QInputDialog::getText(parent, req.caption, req.prompt, QLineEdit::Normal, req.text, &ok);
    // Cancel returns the starting text, so a caller cannot tell cancelling from confirming
    // unchanged text.
    return ok ? texto : req.text;
}

QColor InteractionResponder::colorDialog(QWidget *parent, const ColorDialogRequest &req)
{
    return QColorDialog::getColor(req.initial, parent, req.title);
}

QString InteractionResponder::defaultPrinterName()
{
    // A non-empty OMBRIX_DEFAULT_PRINTER wins over the system default, and printerNames puts it
    // first when the system does not list it.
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

MessageAnswer InteractionResponder::ask(MessageKind kind, const QString &text, const QString &title)
{
    MessageBoxRequest req;
    req.text = text;
    req.title = title;
    // Each kind gets an icon and a button set; the box goes through the virtual messageBox so a
    // test responder catches it too, and any button other than Ok, Cancel, Yes or No comes back as
    // MessageAnswer::None.
    switch (kind) {
    case MessageKind::Error: req.icon = QMessageBox::Critical; req.buttons = QMessageBox::Ok; break;
    case MessageKind::Warning: req.icon = QMessageBox::Warning; req.buttons = QMessageBox::Ok; break;
    case MessageKind::Information: req.icon = QMessageBox::Information; req.buttons = QMessageBox::Ok; break;
    case MessageKind::YesNo: req.icon = QMessageBox::Question; req.buttons = QMessageBox::Yes | QMessageBox::No; break;
    case MessageKind::YesNoCancel:
        req.icon = QMessageBox::Question;
        req.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    case MessageKind::OkCancel: req.icon = QMessageBox::Question; req.buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case MessageKind::Plain: req.icon = QMessageBox::NoIcon; req.buttons = QMessageBox::Ok; break;
    }
    // Without a QApplication instance (a program with only QCoreApplication) there is no window to
    // own the box, so it opens with no parent.
    QWidget *dono = qobject_cast<QApplication *>(QCoreApplication::instance()) ? QApplication::activeWindow() : nullptr;
    switch (messageBox(dono, req)) {
    case QMessageBox::Ok: return MessageAnswer::Ok;
    case QMessageBox::Cancel: return MessageAnswer::Cancel;
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    default: return MessageAnswer::None;
    }
}

InteractionResponder &interaction()
{
    (void)g_instalado;
    return g_current ? *g_current : defaultResponder();
}

void setInteraction(InteractionResponder *responder)
{
    g_current = responder;
    // nullptr makes interaction() fall back to the default and sets the default as machine seam
    // too, so both seams point at the same object.
    setMachine(responder ? responder : &defaultResponder());
}

QString askOpenFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return remember(interaction().fileDialog(parent, {FileDialogRequest::Open, caption, dir, filter}), false);
}

QString askSaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                        const QString &selectedFilter)
{
    return remember(interaction().fileDialog(parent, {FileDialogRequest::Save, caption, dir, filter, selectedFilter}),
                    false);
}

QString askExistingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    return remember(interaction().fileDialog(parent, {FileDialogRequest::Folder, caption, dir, QString()}), true);
}

QString lastDialogFolder() { return g_lastFolder; }

QString dialogStartDir(const QString &dir)
{
    // The remembered folder wins only while it still exists and dir is empty or an existing
    // folder: with last folder "/x", "" and "/tmp" give "/x", while "/tmp/a.txt" comes back
    // unchanged.
    if (g_lastFolder.isEmpty() || !QFileInfo(g_lastFolder).isDir())
        return dir;
    if (dir.isEmpty() || QFileInfo(dir).isDir())
        return g_lastFolder;
    // a suggested name: kept, in its own folder
    return dir;
}

QColor askColor(QWidget *parent, const QColor &initial, const QString &title)
{
    return interaction().colorDialog(parent, {initial, title});
}

// Saves what was installed before, null for the default, and installs itself; destroying test
// responders in reverse order of construction puts each earlier one back.
TestResponder::TestResponder() : previous_(g_current) { setInteraction(this); }

TestResponder::~TestResponder() { setInteraction(previous_); }

// Each request is recorded first; the answer then comes from the queue, else the default button,
// else Ok, else Yes, else the lowest button bit set.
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
    // Walks the button bits upward from FirstButton: for Save|Discard it returns Save, whose bit
    // is lower.
    for (unsigned bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1)
        if (req.buttons.testFlag(static_cast<QMessageBox::StandardButton>(bit)))
            return static_cast<QMessageBox::StandardButton>(bit);
    return QMessageBox::NoButton;
}

QString TestResponder::fileDialog(QWidget *, const FileDialogRequest &req)
{
    fileRequests.append(req);
    // An empty queue answers as a cancelled dialog.
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

QString TestResponder::inputText(QWidget *, const InputTextRequest &req)
{
    textRequests.append(req);
    return textAnswers.isEmpty() ? req.text : textAnswers.takeFirst();
}

QColor TestResponder::colorDialog(QWidget *, const ColorDialogRequest &req)
{
    colorRequests.append(req);
    return colorAnswers.isEmpty() ? QColor() : colorAnswers.takeFirst();
}

} // namespace ombrix
