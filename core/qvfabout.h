#pragma once
// The workstation's about box: program version, dictionary version, operating system,
// where the log is written and the company the installation belongs to. Escape closes it.
#include <QDialog>

class QLabel;

class TfrmAboutBox : public QDialog
{
    Q_OBJECT
public:
    // VersaoMetadados and Empresa are what the login read (empty before login).
    TfrmAboutBox(const QString &VersaoMetadados, const QString &Empresa, QWidget *parent = nullptr);

    QLabel *Versao = nullptr;
    QLabel *lb_VerMet = nullptr;
    QLabel *lb_VerWin = nullptr;
    QLabel *lb_DirTemp = nullptr;
    QLabel *LabelEmpresa = nullptr;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void FormShow();
    QString m_versaoMetadados, m_empresa;
};

// Creates an about box and shows it modally; it is freed on closing.
void MostraSobre(const QString &VersaoMetadados, const QString &Empresa, QWidget *parent = nullptr);
