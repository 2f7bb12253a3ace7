#pragma once
// Grid editors of the dictionary editor: a drop-down list that shows the captions of a
// code list and stores the codes, and a check box that stores "T" or "F".
#include "tools/qvulistas.h"

#include <QStyledItemDelegate>

class TDelegadoCodigo : public QStyledItemDelegate
{
public:
    TDelegadoCodigo(const TListaCodigos &Lista, QObject *parent, bool Vazio = true);
    QString displayText(const QVariant &value, const QLocale &locale) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    // The hint of the drop-down list.
    void setDica(const QString &Dica) { m_dica = Dica; }

private:
    TListaCodigos m_lista;
    bool m_vazio;
    QString m_dica;
};

class TDelegadoTF : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const override { return nullptr; }
};
