/*
 * Shows the help dialog for installing the SQL drivers, with the drivers Qt already finds listed
 * on it, and decides when to show it. The two link labels send their clicks through this dialog's
 * event filter, which opens the label's text as an address. VerifiqueMDAC runs the data-access
 * check and shows the dialog only for a missing driver outside the server edition.
 */
#include "core/qvfmdac.h"
#include "ui_qvfmdac.h"

#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "core/qvumdac.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QSqlDatabase>
#include <QUrl>

TfrmMDAC::TfrmMDAC(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TfrmMDAC>())
{
    ui->setupUi(this);
    // Sets exactly these flags, so the dialog's frame has only a title, a system menu and a close
    // button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Without the filter a click on these labels would reach no handler, since plain labels have
    // no click signal.
    for (QLabel *l : {ui->lb_LinkDCOM98, ui->lb_LinkMDAC})
        l->installEventFilter(this);
    // With no driver found, the label shows only its prefix.
    ui->lb_Drivers->setText(QStringLiteral("Drivers encontrados: ") + QSqlDatabase::drivers().join(QStringLiteral(", ")));
    FormCreate();
}

TfrmMDAC::~TfrmMDAC() = default;

void TfrmMDAC::FormCreate() { ui->PageControl1->setCurrentIndex(0); }

void TfrmMDAC::lb_Link(QLabel *Rotulo) { QDesktopServices::openUrl(QUrl(Rotulo->text())); }

bool TfrmMDAC::eventFilter(QObject *Obj, QEvent *Event)
{
    if (Event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(Event)->button() == Qt::LeftButton)
        if (auto *l = qobject_cast<QLabel *>(Obj)) {
            lb_Link(l);
            return true;
        }
    return QDialog::eventFilter(Obj, Event);
}

QString VerifiqueMDAC(QWidget *Pai)
{
    const TVerificacaoAcessoDados v = VerificaAcessoDados();
    // Every other situation, and a missing driver in the server edition, returns the check's text
    // unchanged.
    if (v.Situacao != TSituacaoAcessoDados::DriverAusente || EhServidor())
        return v.Texto;
    // The log line comes before the modal dialog, so it is written even if the user keeps the
    // window open.
    GravaLog(QStringLiteral("VerifiqueMDAC - ") + v.Texto);
    TfrmMDAC ajuda(Pai);
    ajuda.exec();
    return {};
}
