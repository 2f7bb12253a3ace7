#pragma once
// The login dialog of the administration tools ("Inicialização"): data source, server,
// user and password. It connects the tool's session (tools/qvusenha.h) and stays open on
// every refusal, with the message shown and the focus on the field to correct.
#include "tools/qvusenha.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmSenha : public QDialog
{
    Q_OBJECT
public:
    // Sessao is the tool's session (not owned); Config the values of its ini file.
    TfrmSenha(TSessaoFerramenta &Sessao, const TConfigFerramenta &Config, QWidget *parent = nullptr);

    QComboBox *cb_FonteDados = nullptr;
    QLabel *lb_Endereco = nullptr;
    QLineEdit *ed_Servidor = nullptr;
    QLineEdit *ed_Usuario = nullptr;
    QLineEdit *ed_Senha = nullptr;
    QPushButton *bt_OK = nullptr;
    QPushButton *bt_Sair = nullptr;

    void bt_OKClick();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    TSessaoFerramenta &m_sessao;
};
