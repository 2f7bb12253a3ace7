#pragma once
// The fact-table editor of the pivot grid: the fact records behind one data cell, one line
// per fact in fact order. The first column holds the summary's value (captioned with its
// display name) and may be edited when the layout model allows it; the other columns are
// the members of the fact in each dimension, read-only. OK hands the changed values back.
#include "cube/xhgridinfo.h"
#include "cube/xhrowsource.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <functional>
#include <map>
#include <vector>

class QDialogButtonBox;
class QLabel;
class QTableView;

// The facts as a table; the value column takes numbers typed with a decimal comma or point.
class TTabelaFatos : public QAbstractTableModel
{
    Q_OBJECT
public:
    TTabelaFatos(const ombrix::cube::MemoryRowSource &Fatos, bool Editavel, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    bool Editavel() const { return m_editavel; }
    // The facts whose value differs from the one read, in fact order.
    std::vector<ombrix::cube::TPostedFact> Alterados() const;

private:
    double valor(int Linha) const;
    const ombrix::cube::MemoryRowSource &m_fatos;
    bool m_editavel;
    std::map<qint64, double> m_alterados;
};

class TEditorFatos : public QDialog
{
    Q_OBJECT
public:
    TEditorFatos(const ombrix::cube::MemoryRowSource &Fatos, bool Editavel, QWidget *parent = nullptr);
    QTableView *Tabela = nullptr;
    QLabel *lb_Registros = nullptr;
    QDialogButtonBox *Botoes = nullptr;
    TTabelaFatos &Modelo() { return *m_modelo; }
    // A value still being typed is taken before the dialog closes.
    void accept() override;

private:
    TTabelaFatos *m_modelo;
};

// Shows the editor for the layout model's EditCellFacts: modal by default; tests answer
// through the hook instead (it gets the dialog and returns the dialog's result code).
bool MostraEditorFatos(const ombrix::cube::MemoryRowSource &Fatos, bool Editavel,
                       std::vector<ombrix::cube::TPostedFact> &Alterados, QWidget *Pai,
                       const std::function<int(TEditorFatos &)> &Resposta);
