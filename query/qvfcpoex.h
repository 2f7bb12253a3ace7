#pragma once
// The virtual-column editor "Colunas virtuais": the list of the open query's
// calculated columns, with their expression (display form), caption and decimals;
// "Novo", "Excluir", "&Ok", "&Cancelar" and "Fechar". The expression box's button
// opens the expression builder.
#include "query/qvucamposexpr.h"

#include <QDialog>
#include <functional>

struct TAlteracoes;

class QLineEdit;
class QListWidget;
class QPushButton;

class TfrmCamposExpr : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCamposExpr(ombrix::query::TColunasVirtuais &Colunas, QWidget *parent = nullptr);

    // 1 browsing, 2 editing the selected column, 3 entering a new one.
    int Estado() const { return m_estado; }

    QListWidget *lt_Expressao = nullptr;
    QPushButton *bt_Novo = nullptr, *bt_Excluir = nullptr, *bt_Ok = nullptr, *bt_Cancel = nullptr,
                *bt_Fechar = nullptr;
    QLineEdit *ed_Expressao = nullptr, *ed_DisplayLabel = nullptr, *ed_QtdDecimal = nullptr;

    // Called after a column was created, changed or deleted (the grid dresses its
    // columns anew).
    std::function<void()> AposAlterar;
    // The open analysis' change marks: a column added or removed is a new result and a
    // change of the format (null: nowhere).
    TAlteracoes *Alteracoes = nullptr;

    void FormShow();
    void lt_ExpressaoClick();
    void bt_NovoClick();
    void bt_ExcluirClick();
    void bt_OkClick();
    void bt_CancelClick();
    void ed_ExpressaoCustomDlg();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

private:
    void defina(int Estado);
    void mudou();
    void preenchaLista();
    bool podeFechar();

    ombrix::query::TColunasVirtuais &m_colunas;
    int m_estado = 1;
    bool m_preenchendo = false;
};
