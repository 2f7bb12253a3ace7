#pragma once
// The pivot grid's dialogs: the members of a dimension (shown or hidden), the summary and
// function chooser, the formula editor of calculated summaries (with the caret put where
// the formula fails) and the build progress with its cancel button.
#include "cube/xhgridinfo.h"
#include "cube/xhpivotcube.h"

#include <QDialog>
#include <QString>
#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressDialog;
class QTreeWidget;

// The members of one dimension as a check list: ticked = shown. OK applies the change to
// the dimension state (with the recompute its area needs).
class TDialogoMembros : public QDialog
{
    Q_OBJECT
public:
    TDialogoMembros(ombrix::cube::TGridInfo &Modelo, int Dim, QWidget *parent = nullptr);
    QListWidget *Lista = nullptr;
    // Writes the ticks into the dimension state; true when something changed.
    bool Aplica();

private:
    ombrix::cube::TGridInfo &m_modelo;
    int m_dim;
};

// Summaries, functions and sub-functions as a tree of check boxes. OK applies the
// visibility to the model's summary settings.
class TDialogoSumarios : public QDialog
{
    Q_OBJECT
public:
    explicit TDialogoSumarios(ombrix::cube::TGridInfo &Modelo, QWidget *parent = nullptr);
    QTreeWidget *Arvore = nullptr;
    void Aplica();

private:
    ombrix::cube::TGridInfo &m_modelo;
};

// The formula editor: name, formula and mask of a calculated summary; the summaries it may
// refer to, each with the function names, insert a reference on a double click. OK parses
// the formula: on an error the message is shown and the caret stands where it failed.
class TDialogoFormula : public QDialog
{
    Q_OBJECT
public:
    TDialogoFormula(ombrix::cube::TGridInfo &Modelo, const QString &Nome = {}, QWidget *parent = nullptr);
    QLineEdit *ed_Nome = nullptr;
    QPlainTextEdit *me_Formula = nullptr;
    QLineEdit *ed_Mascara = nullptr;
    QTreeWidget *Sumarios = nullptr;
    QLabel *lb_Erro = nullptr;
    // Checks the formula; empty when it parses, else the message (the caret is moved).
    QString Valida();
    // Adds (or replaces) the calculated summary in the model.
    bool Aplica();
    void accept() override;

private:
    ombrix::cube::TGridInfo &m_modelo;
    QString m_original;
};

// Build progress in a window-modal dialog that blocks the rest of the window while the
// cube reads its rows; Cancel stops the build at the next step.
class TProgressoCubo : public ombrix::cube::ICubeProgress
{
public:
    explicit TProgressoCubo(QWidget *Pai);
    ~TProgressoCubo() override;
    void Begin(const QString &title) override;
    bool Step(const QString &text) override;
    void End() override;
    QProgressDialog *Dialogo() const { return m_dialogo.get(); }
    // Tests: called at each step (cancel from there).
    std::function<void(TProgressoCubo &)> AoPasso;
    void Cancela();

private:
    QWidget *m_pai;
    std::unique_ptr<QProgressDialog> m_dialogo;
    bool m_cancelado = false;
};
