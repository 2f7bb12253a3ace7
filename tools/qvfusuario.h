#pragma once
// The user administration window (Pellux): choose or create a user, edit the nickname,
// e-mail, password and rights, save or delete. Passwords are never read back into the form:
// empty password fields on an existing user mean "unchanged".
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class TSessaoFerramenta;

class TfrmUsuario : public QDialog
{
    Q_OBJECT
public:
    TfrmUsuario(TSessaoFerramenta &Sessao, QWidget *parent = nullptr);

    QComboBox *cb_Usuario = nullptr;
    QLineEdit *ed_Codigo = nullptr, *ed_Apelido = nullptr, *ed_Email = nullptr, *ed_Senha = nullptr, *ed_Confirma = nullptr;
    QCheckBox *cb_SenhaBanco = nullptr, *cb_UsaQVConfig = nullptr, *cb_AgendaTarefas = nullptr, *cb_EditaFormatos = nullptr,
              *cb_UsaQVBrowser = nullptr;
    QPushButton *bt_Novo = nullptr, *bt_Excluir = nullptr, *bt_Ok = nullptr;
    // The superior (other users; data "FILUSU|CODUSU") and the sector (data CODTAB); the
    // first, blank item of each stands for none.
    QComboBox *cb_Superior = nullptr, *cb_Setor = nullptr;
    QPushButton *bt_NovoSetor = nullptr;

    void CarregaUsuarios();
    void bt_NovoClick();
    void cb_UsuarioChange();
    bool GraveUsuario();
    void bt_ExcluirClick();
    // Reloads the superiors without the user of code Codigo and selects Filial/Superior.
    void CarregaSuperiores(const QString &Codigo, const QString &Filial = {}, const QString &Superior = {});
    // Reloads the sectors and selects Setor (null: none).
    void CarregaSetores(const QVariant &Setor);
    // The sector window, modal; the sector list is read again afterwards.
    void bt_NovoSetorClick();

private:
    TSessaoFerramenta &m_sessao;
    QString m_filial;
    bool m_novo = true;
};
