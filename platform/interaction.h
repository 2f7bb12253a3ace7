#pragma once
// The seams through which the suite talks to a person or to the machine's desk:
// message boxes, file and folder dialogs, the printer list and the clock.
// The default responder shows the real dialogs; tests install a TestResponder,
// which answers from a queue and records what was asked, so nothing waits for a person.
// The clock, the printers and the questions of logic are the widget-free seam of
// platform/machine.h; the responder here is that seam for programs with windows.
#include "platform/machine.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

namespace ombrix {

struct MessageBoxRequest {
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

struct FileDialogRequest {
    enum Kind { Open, Save, Folder };
    Kind kind = Open;
    QString caption;
    QString dir;
    QString filter;
    QString selectedFilter;  // the filter entry the dialog opens on; empty: the first
};

// A one-line text input box: caption, prompt and the text it starts with.
struct InputTextRequest {
    QString caption;
    QString prompt;
    QString text;
};

// The colour dialog: the colour it starts at and its caption.
struct ColorDialogRequest {
    QColor initial;
    QString title;
};

class InteractionResponder : public MachineResponder
{
public:
    ~InteractionResponder() override;
    virtual QMessageBox::StandardButton messageBox(QWidget *parent, const MessageBoxRequest &req);
    // Empty text: the person cancelled.
    virtual QString fileDialog(QWidget *parent, const FileDialogRequest &req);
    // The text typed; cancelling gives back the text the box started with.
    virtual QString inputText(QWidget *parent, const InputTextRequest &req);
    // The colour chosen; an invalid colour: the person cancelled.
    virtual QColor colorDialog(QWidget *parent, const ColorDialogRequest &req);
    // The system's printers, plus the one OMBRIX_DEFAULT_PRINTER names.
    QString defaultPrinterName() override;
    QStringList printerNames() override;
    // A message of logic as a box over the active window (through messageBox).
    MessageAnswer ask(MessageKind kind, const QString &text, const QString &title) override;
};

// The responder in force (the default one unless a test installed another).
InteractionResponder &interaction();
// Installs a responder (not owned), also as the machine seam; nullptr restores the default.
void setInteraction(InteractionResponder *responder);

// Convenience wrappers over interaction().
QString askOpenFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
QString askSaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                        const QString &selectedFilter = QString());
QString askExistingDirectory(QWidget *parent, const QString &caption, const QString &dir);
// The folder of the last file or folder chosen in a dialog of this run (empty before).
QString lastDialogFolder();
// Where a file dialog opens: a file name the caller suggests stays where it is; a folder
// (or nothing) gives way to the last folder chosen in this run.
QString dialogStartDir(const QString &dir);
QColor askColor(QWidget *parent, const QColor &initial, const QString &title = QString());

// For tests: answers from queues, records every request. A message box with no queued
// answer gets its default button (or the first of Ok, Yes, the lowest one shown).
class TestResponder : public InteractionResponder
{
public:
    TestResponder();            // installs itself
    ~TestResponder() override;  // restores the previous responder

    QMessageBox::StandardButton messageBox(QWidget *parent, const MessageBoxRequest &req) override;
    QString fileDialog(QWidget *parent, const FileDialogRequest &req) override;
    // No queued answer: as if cancelled (the starting text).
    QString inputText(QWidget *parent, const InputTextRequest &req) override;
    // No queued answer: as if cancelled (an invalid colour).
    QColor colorDialog(QWidget *parent, const ColorDialogRequest &req) override;
    QString defaultPrinterName() override { return printer; }
    QStringList printerNames() override { return printers; }
    QDateTime now() override { return clock.isValid() ? clock : QDateTime::currentDateTime(); }

    QList<QMessageBox::StandardButton> messageAnswers;   // consumed front first
    QStringList fileAnswers;                             // consumed front first
    QStringList textAnswers;                             // consumed front first
    QList<QColor> colorAnswers;                          // consumed front first
    QList<MessageBoxRequest> messages;                   // what was shown
    QList<FileDialogRequest> fileRequests;
    QList<InputTextRequest> textRequests;
    QList<ColorDialogRequest> colorRequests;
    QString printer = QStringLiteral("PDF");
    QStringList printers{QStringLiteral("PDF")};
    QDateTime clock;                                     // invalid: the real clock

private:
    InteractionResponder *previous_ = nullptr;
};

} // namespace ombrix
