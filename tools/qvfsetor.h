#pragma once
// "Cadastro de Setores": choose a sector to rename or delete it, or create one; its code
// is the database's.
#include "tools/qvusetor.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

class TfrmSetor : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSetor(QSqlDatabase Db, QWidget *parent = nullptr);

    QComboBox *cb_Setor;
    QPushButton *bt_Novo, *bt_Desfazer, *bt_Excluir, *bt_Ok;
    QLineEdit *ed_Codigo, *ed_Setor;

    void bt_NovoClick();
    void cb_SetorChange();
    void bt_DesfazerClick();
    bool GraveSetor();
    void bt_OkClick();
    void bt_ExcluirClick();
    bool Editando() const { return m_editando; }
    // The sector of the last successful save (null when none).
    QVariant UltimoGravado() const { return m_gravado; }

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void carrega();
    void modoEdicao(bool Editando);
    QSqlDatabase m_db;
    TSetor m_atual;
    QVariant m_gravado;
    bool m_editando = false;
};
