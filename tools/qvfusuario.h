#pragma once
// "Cadastro de Usuários" (Pellux): choose a user to edit or delete, or create one; Desfaz
// drops the edit. The window is browsing (only the user list and Novo) or editing one user;
// F10 Novo, F12 OK, Esc Desfaz (outside an edit it asks to leave), Enter the next field.
// Passwords are never read back into the form: empty password fields on an existing user
// mean "unchanged". The code of a chosen user cannot be edited: saves and deletes touch the
// row that was chosen, whatever the fields show.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class TSessaoFerramenta;

class TfrmUsuario : public QDialog
{
    Q_OBJECT
public:
    TfrmUsuario(TSessaoFerramenta &Sessao, QWidget *parent = nullptr);

    QComboBox *cb_Usuario = nullptr;
    QLineEdit *ed_Filial = nullptr, *ed_Codigo = nullptr, *ed_Apelido = nullptr, *ed_Nome = nullptr, *ed_Email = nullptr,
              *ed_Senha = nullptr, *ed_Confirma = nullptr;
    QCheckBox *cb_SenhaBanco = nullptr, *cb_UsaQVConfig = nullptr, *cb_AgendaTarefas = nullptr, *cb_EditaFormatos = nullptr,
              *cb_UsaQVBrowser = nullptr;
    QPushButton *bt_Novo = nullptr, *bt_Desfazer = nullptr, *bt_Excluir = nullptr, *bt_Ok = nullptr;
    // The superior (other users; data "FILUSU|CODUSU") and the sector (data CODTAB); the
    // first, blank item of each stands for none.
    QComboBox *cb_Superior = nullptr, *cb_Setor = nullptr;
    QPushButton *bt_NovoSetor = nullptr;
    // "Caminho": the user's format folder (PATQVB) and its folder button.
    QLineEdit *cb_Caminho = nullptr;
    QToolButton *bt_Caminho = nullptr;

    void CarregaUsuarios();
    void bt_NovoClick();
    void cb_UsuarioChange();
    bool GraveUsuario();
    void bt_OkClick();
    void bt_DesfazerClick();
    void bt_ExcluirClick();
    void cb_SenhaBancoClick();
    void cb_CaminhoCustomDlg();
    // Reloads the superiors without the user FilialUsuario/Codigo (a new user: no branch,
    // code "000") and selects Filial/Superior.
    void CarregaSuperiores(const QString &Codigo, const QString &FilialUsuario = {}, const QString &Filial = {},
                           const QString &Superior = {});
    // Reloads the sectors and selects Setor (null: none).
    void CarregaSetores(const QVariant &Setor);
    // The sector window, modal; the sector list is read again afterwards.
    void bt_NovoSetorClick();
    bool Editando() const { return m_editando; }
    // A field was changed since the user was chosen or created.
    bool Alterado() const { return m_editando && m_alterado; }

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void modoEdicao(bool Editando);
    void limpa();
    TSessaoFerramenta &m_sessao;
    QString m_filial;  // the branch of a new user (OX_IDF)
    // The key and names of the chosen user as stored: what a save or a delete touches.
    QString m_chaveFilial, m_chaveCodigo, m_chaveApelido, m_chaveNome;
    QHash<QString, QVariant> m_lido;  // the chosen user's row as read (the columns a save writes)
    bool m_novo = true;
    bool m_tinhaSenhaBanco = false;  // the chosen user has no stored password
    bool m_editando = false;
    bool m_alterado = false;
    bool m_carregando = false;
};
