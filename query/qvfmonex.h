#pragma once
// The expression builder "Montador de expressões": constants, operators, result
// columns, functions by category and parenthesised parts appended by clicks, each
// function argument and each parenthesised part built in a nested builder. It shows
// and returns the display form (captions in double quotes).
#include "query/qvumonex.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class TfrmMontaExpressao : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmMontaExpressao(QWidget *parent = nullptr);

    void DefinaDataSet(const ombrix::dataset::Dataset *DataSet);
    void DefinaExpressao(const QString &Display);
    QString ExpressaoDisplay() const { return m_logica.ExpressaoDisplay(); }
    ombrix::query::TMontadorExpressao &Logica() { return m_logica; }

    QLineEdit *aConstant = nullptr;
    QComboBox *ConstantType = nullptr, *FunctionType = nullptr;
    QListWidget *AvailableFunc = nullptr, *DisplayName = nullptr;
    QLabel *FunctionName = nullptr, *FunctionDescript = nullptr, *CurrentExpr = nullptr, *lb_Erro = nullptr;
    QPlainTextEdit *mmDisplayElement = nullptr;
    QPushButton *Undo = nullptr, *AddFunction = nullptr, *AddDatafield = nullptr, *AddNumeric = nullptr;

    void CarregueFuncoes(int Categoria);
    void AddFunctionClick();
    void AddParenteseClick();

    // How a nested builder is run: by default a new modal builder (MonteExpressao).
    static std::function<bool(const QString &Contexto, QString &Expressao, const ombrix::dataset::Dataset *DataSet,
                              QWidget *Pai)> &Aninhado();

private:
    void mostreDescricao(int Linha);
    void atualizeDisplay();
    void adicione(const QString &Pedaco);
    ombrix::query::TMontadorExpressao::TPergunta pergunta();

    ombrix::query::TMontadorExpressao m_logica;
    const ombrix::dataset::Dataset *m_dados = nullptr;
    bool m_atualizando = false;
};

// A push button of the expression dialogs: named, not a default button.
QPushButton *BotaoDialogo(QWidget *Pai, const char *Nome, const QString &Texto);

// Opens the builder with a context text and an expression (display form, in and
// out: it takes the builder's text whatever the button); true on OK.
bool MonteExpressao(const QString &Contexto, QString &Expressao, const ombrix::dataset::Dataset *DataSet,
                    QWidget *Pai = nullptr);
