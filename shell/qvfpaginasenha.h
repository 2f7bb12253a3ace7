#pragma once
// The login page (FichaSenha): the system user and password, the database fields of the
// connection-key file, the log switch; TrataSenha runs the login of the form's session.
#include "core/qvfpagina.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class TfrmLogoAppForm;

class TPaginaSenha : public TPaginaWidget
{
    Q_OBJECT
public:
    explicit TPaginaSenha(TfrmLogoAppForm &Form);

    // The login: on success the form signals LoginConcluido, runs its own after-login
    // steps, and the wizard goes to the format library; a failed login stays.
    std::optional<TIdPagina> Avanca() override;
    // Coming back from a later page ("Ir para o início", "Voltar" on the library), the
    // system password is cleared unless the program remembers it: the next person at the
    // screen types it again.
    void Entra(TIdPagina De) override;

    void CarregueDadosConexao();
    void GraveDadosConexao();
    void MostreCamposBanco(bool Visivel);
    bool CamposBancoVisiveis() const;
    bool TrataSenha();
    void cb_BancoDadosChange();
    void FoqueCampoLogin();
    // The login panel shown or hidden, and the focus on the system password.
    void MostraPainelSenha(bool Visivel);
    void FoqueSenha();
    void ed_SenhaUsuSisExit();
    void FichaSenhaResize();
    // The log switch's caption names the log file of the temporary folder.
    void MostraArquivoLog(const QString &PastaTemporaria);
    // The start-up's login fields (the database user and password are cleared).
    void PreencheLogin(const QString &Usuario, const QString &Senha);
    bool LoginPreenchido() const;
    QString SenhaSistema() const;
    // The log switch and its caption (a click on the caption toggles the switch).
    void ck_AtivaLogClick();
    void lb_AtivaLogClick();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void CriaComponentes();
    void ConectaEventos();

    TfrmLogoAppForm &m_form;
    bool m_erroChaveMostrado = false;

    QFrame *pn_Senha = nullptr;
    QLabel *im_SenhaQS = nullptr, *im_SenhaQV = nullptr;
    QLabel *lb_NomeUsuSis = nullptr, *lb_SenhaUsuSis = nullptr;
    QLineEdit *ed_NomeUsuSis = nullptr, *ed_SenhaUsuSis = nullptr;
    QLabel *lb_BancoDados = nullptr, *lb_Endereco = nullptr, *lb_NomeUsuDB = nullptr, *lb_SenhaUsuDB = nullptr;
    QComboBox *cb_BancoDados = nullptr;
    QLineEdit *ed_Endereco = nullptr, *ed_NomeUsuDB = nullptr, *ed_SenhaUsuDB = nullptr;
    QLabel *lb_AutenticaBD = nullptr, *lb_AutenticaBD2 = nullptr;
    QCheckBox *ck_AtivaLog = nullptr;
    QLabel *lb_AtivaLog = nullptr;
    QCheckBox *ck_Regra = nullptr;
};
