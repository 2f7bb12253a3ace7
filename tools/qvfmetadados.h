#pragma once
// The windows of the export tool (Quiros) and of the import tool (Tarnel): a folder field
// with its browse button, a progress bar and the start and close buttons; the work itself is
// in tools/qvumetadados.h.
#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class TSessaoFerramenta;

// The folder field and its browse button, shared by both windows.
class TfrmPastaTroca : public QDialog
{
    Q_OBJECT
public:
    TfrmPastaTroca(TSessaoFerramenta &Sessao, QWidget *parent = nullptr);

    QLineEdit *ComboDir = nullptr;
    QToolButton *btDir = nullptr;
    QProgressBar *ProgressBar = nullptr;

    void ComboDirCustomDlg();

protected:
    TSessaoFerramenta &m_sessao;
    void passo();
};

class TfrmExportacao : public TfrmPastaTroca
{
    Q_OBJECT
public:
    TfrmExportacao(TSessaoFerramenta &Sessao, QWidget *parent = nullptr);
    QPushButton *Ok = nullptr;
    QPushButton *bt_Close = nullptr;
    void OkClick();
};

class TfrmImportacao : public TfrmPastaTroca
{
    Q_OBJECT
public:
    TfrmImportacao(TSessaoFerramenta &Sessao, QWidget *parent = nullptr);
    QPushButton *OK = nullptr;
    QPushButton *buFechar = nullptr;
    QCheckBox *ck_AtivarLog = nullptr;
    void OkClick();
};
