#pragma once
// The help window of the data-access check: how to install the Qt SQL drivers from the
// Debian packages (first page: the SQLite driver the exports need; second page: the
// servers' drivers), with links to the packages' pages.
#include <QDialog>
#include <memory>

class QLabel;
namespace Ui {
class TfrmMDAC;
}

class TfrmMDAC : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmMDAC(QWidget *parent = nullptr);
    ~TfrmMDAC() override;

    // The first page in front.
    void FormCreate();
    // Opens the clicked label's caption as an address.
    void lb_Link(QLabel *Rotulo);

protected:
    bool eventFilter(QObject *Obj, QEvent *Event) override;

private:
    std::unique_ptr<Ui::TfrmMDAC> ui;
};

// The check with its edition rules: "Ok"; in the server edition, which runs unattended,
// the text of the failure; in the other editions a missing driver shows the help window
// modally and answers an empty text, and a driver that does not load answers its text.
// The caller goes on only on "Ok", shows another non-empty text as an error and stops
// silently on an empty one.
QString VerifiqueMDAC(QWidget *Pai = nullptr);
