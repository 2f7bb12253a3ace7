#pragma once
// The dialog "Exportação de relatório para o Ombrix SAC & Kelvo": the subject of the
// service messages and the customer's two key columns (branch, then code), chosen from the
// captions of the grid's columns.
#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;

class TfrmHalvet : public QDialog
{
    Q_OBJECT

public:
    // "Aplica": confirm and export; OK (Accepted): keep the keys and the subject only.
    enum { Aplica = 2 };

    explicit TfrmHalvet(QWidget *parent = nullptr);

    QLineEdit *EdAssunto = nullptr;
    QListWidget *SrcList = nullptr, *DstList = nullptr;
    QPushButton *IncludeBtn = nullptr, *IncAllBtn = nullptr, *ExcludeBtn = nullptr, *ExAllBtn = nullptr;
    QPushButton *btOK = nullptr, *btAplica = nullptr, *btCancel = nullptr;

    void FormShow() { AtualizeBotoes(); }
    void IncluaSelecionados();
    void IncluaTodos();
    void ExcluaSelecionados();
    void ExcluaTodos();
    void AtualizeBotoes();
    void btOKClick(QObject *Sender);

protected:
    void showEvent(QShowEvent *e) override;
};
