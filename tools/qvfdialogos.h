#pragma once
// The small windows of the dictionary editor: the table search, the column search, the
// duplication pair and the column copy.
#include "tools/qvdconfi.h"

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QTableView;

// "Pesquisa de Tabelas": finds definitions by code, physical name, description and
// their columns.
class TfrmAchaTabela : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAchaTabela(TdmQVConfig &Dados, QWidget *parent = nullptr);
    // Shows the search; the code of the current row when the last search found rows
    // (however the window was left), else empty.
    QString ObtemTabela();
    // A column text (expression, logical name or caption) is still filled.
    bool BuscaPorColuna() const;

    QLineEdit *edNome, *edExpressao, *edNomFis, *edNomusu, *edExpress, *edNomCPO;
    QPushButton *btPesquisar, *btOk;
    QTableView *GridPesquisa;

    void btPesquisarClick();
    void btOkClick();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    TdmQVConfig &m_dados;
    QSqlQueryModel *m_modelo;
};

// "Busca Coluna": moves the column grid to the first column whose logical name,
// expression or caption begins with the text.
class TfrmBuscaColuna : public QDialog
{
    Q_OBJECT
public:
    TfrmBuscaColuna(TdmQVConfig &Dados, QTableView *GridLay, QWidget *parent = nullptr);
    QLineEdit *edNOMUSU, *edEXPRES, *edNOMCPO;
    QPushButton *btOk, *btCancelar;
    void btOkClick();

private:
    TdmQVConfig &m_dados;
    QTableView *m_grid;
};

// "Duplicar Tabelas": an origin with columns and a destination that does not exist yet.
class TfrmDuplicar : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDuplicar(TdmQVConfig &Dados, QWidget *parent = nullptr);
    // Both empty unless the dialog was accepted.
    std::pair<QString, QString> ObtemTabelas();
    QLineEdit *edOrigem, *edDestino;
    QPushButton *btOk, *btCancelar;
    void btOkClick();

private:
    TdmQVConfig &m_dados;
    QString m_origem, m_destino;
};

// "Copiar linha": copies another table's column definition, with its domain values, into
// the column being edited (nothing is saved here).
class TfrmCopia : public QDialog
{
    Q_OBJECT
public:
    // LinhaAtual: the editor's current column row; Atualiza: refreshes the editor's view.
    TfrmCopia(TdmQVConfig &Dados, std::function<int()> LinhaAtual, std::function<void()> Atualiza,
              QWidget *parent = nullptr);
    QLineEdit *edCodTab;
    QTableView *gridPesquisa;
    void CarregaTabela();
    void CopiaLinha(int Linha);

private:
    TdmQVConfig &m_dados;
    std::function<int()> m_linha;
    std::function<void()> m_atualiza;
    TdmQVConfig::Rows m_pesquisa{QStringLiteral("qrPesquisa")};
};
