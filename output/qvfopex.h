#pragma once
// "Preferências Exportação texto": whether text exports carry a header row and line
// numbers. OK stores the two boxes into the options; Cancel leaves them as they were.
#include "output/qvuexportagrade.h"

#include <QDialog>

class QCheckBox;
class QPushButton;

class TfrmOpcoesExportacaoTexto : public QDialog
{
public:
    explicit TfrmOpcoesExportacaoTexto(TOpcoesExportacaoTexto &Opcoes, QWidget *Pai = nullptr);

    QCheckBox *ck_IncluirCabecalho = nullptr;
    QCheckBox *ck_IncluirNumeroLinha = nullptr;
    QPushButton *bt_Ok = nullptr;
    QPushButton *bt_Cancela = nullptr;

    void FormShow();
    void bt_OkClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    TOpcoesExportacaoTexto &m_opcoes;
};

// Shows the dialog over the given options; true when confirmed (they are then changed).
bool PergunteOpcoesExportacaoTexto(QWidget *Pai, TOpcoesExportacaoTexto &Opcoes);
