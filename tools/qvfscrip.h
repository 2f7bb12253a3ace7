#pragma once
// "Geração de Script": the SQL script of the open table's dictionary rows, to copy or
// save; and the scripts of every table written to the temporary folder.
#include "tools/qvusenha.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class TfrmScript : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmScript(TSessaoFerramenta &Sessao, QWidget *parent = nullptr);

    QPlainTextEdit *Script;
    QPushButton *btClip, *btSalvar;

    // Builds the script of one table into Script (the code trimmed).
    void GeraScript(const QString &Codigo);
    // The script of every table to the temporary folder, "MD" + code + ".sql" each;
    // the files written.
    QStringList GeraScriptTodas();
    // Shows the script of one table modally.
    void Mostra(const QString &Codigo);
    void btClipClick();
    void btSalvarClick();

private:
    TSessaoFerramenta &m_sessao;
};
