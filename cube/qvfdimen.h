#pragma once
// The cube dimensions dialog: which result columns become dimensions (with their area and
// total) and which become summaries. It edits the build step's work tables.
#include "cube/qvedimen.h"

#include <QDialog>

class QCheckBox;
class QTableWidget;
class QTabWidget;
class QPushButton;

class TfrmDimensoesCUBO : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDimensoesCUBO(QWidget *parent = nullptr);

    QTabWidget *PageControl = nullptr;
    QTableWidget *gd_Dimensao = nullptr;
    QTableWidget *gd_Sumario = nullptr;
    QCheckBox *ck_RestauraLargura = nullptr;
    QCheckBox *ck_RestauraSituacao = nullptr;
    QPushButton *btOk = nullptr;
    QPushButton *btCancel = nullptr;

    // Shows the tables (copied in); Tabelas() gives them back as edited.
    void CarregaTabelas(const ombrix::cube::TTabelasDimensao &Tabelas);
    const ombrix::cube::TTabelasDimensao &Tabelas() const { return m_tabelas; }

    void btOkClick();

private:
    void mostraLinha(int Linha);
    void gd_DimensaoFieldChanged(int Linha, int Coluna);
    ombrix::cube::TTabelasDimensao m_tabelas;
    bool m_carregando = false;
};
