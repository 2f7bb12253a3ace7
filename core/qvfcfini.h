#pragma once
// The configuration dialog "Configurações": the kill-session account, the schema and the
// switches of section "GERAL". Shown modally at start-up when the configuration is
// incomplete (Cancel then ends the program) and from the menu "Configurações...".
#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

class TfrmConfigFileIni : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmConfigFileIni(QWidget *parent = nullptr);

    QLineEdit *ed_UsuarioKill = nullptr;
    QLineEdit *ed_SenhaKill = nullptr;
    QLineEdit *ed_SCHEMA = nullptr;
    QCheckBox *ck_WTS = nullptr;
    QCheckBox *ck_CacheLocal = nullptr;
    QCheckBox *ck_CompactaPelaSegur = nullptr;
    QCheckBox *ck_DateFormat = nullptr;
    QLineEdit *ed_DateFormat = nullptr;
    QGroupBox *pnLogon = nullptr;
    QCheckBox *ck_LembrarSenha = nullptr;
    QCheckBox *ck_LogarAutomaticamente = nullptr;
    QPushButton *bt_OK = nullptr;
    QPushButton *bt_Cancel = nullptr;

public slots:
    void FormCreate();
    void FormShow();
    void ck_DateFormatClick();
    void bt_OKClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QTabWidget *pcConfiguracao = nullptr;
    QWidget *tsGeral = nullptr;
};
