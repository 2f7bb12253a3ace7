/*
 * Two grid delegates. TDelegadoCodigo shows each stored code as its caption from a TListaCodigos
 * and edits it in a combo box whose item data are the codes, optionally led by a blank item.
 * TDelegadoTF draws a check box from a "T" text and flips the cell between "T" and "F" on a mouse
 * release or the Space key, with no editor widget.
 */
#include "tools/qvcdelegados.h"

#include <QComboBox>
#include <QEvent>
#include <QMouseEvent>

TDelegadoCodigo::TDelegadoCodigo(const TListaCodigos &Lista, QObject *parent, bool Vazio)
    : QStyledItemDelegate(parent), m_lista(Lista), m_vazio(Vazio)
{
}

QString TDelegadoCodigo::displayText(const QVariant &value, const QLocale &) const
{
    // A null value shows blank; any other value is looked up as text among the list's codes.
    return value.isNull() ? QString() : LegendaCodigo(m_lista, value.toString());
}

QWidget *TDelegadoCodigo::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *cb = new QComboBox(parent);
    cb->setToolTip(m_dica);
    // The blank item carries an empty code; setModelData turns that into null.
    if (m_vazio)
        cb->addItem(QString(), QString());
    for (const auto &p : m_lista)
        cb->addItem(p.second, p.first);
    return cb;
}

void TDelegadoCodigo::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *cb = static_cast<QComboBox *>(editor);
    // The stored code is trimmed before the search. findData gives -1 for a code not in the list,
    // so qMax falls back to item 0, the blank one when m_vazio holds.
    cb->setCurrentIndex(qMax(0, cb->findData(index.data(Qt::EditRole).toString().trimmed())));
}

void TDelegadoCodigo::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const QString c = static_cast<QComboBox *>(editor)->currentData().toString();
    // An empty code is written as a null QVariant, not as an empty string.
    model->setData(index, c.isEmpty() ? QVariant() : QVariant(c));
}

void TDelegadoTF::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->features |= QStyleOptionViewItem::HasCheckIndicator;
    // Only a trimmed "T" shows as checked; "F", null or any other text shows unchecked. The text
    // is cleared so the cell shows the box alone.
    option->checkState = index.data(Qt::EditRole).toString().trimmed() == QLatin1String("T") ? Qt::Checked : Qt::Unchecked;
    option->text.clear();
}

bool TDelegadoTF::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &,
                              const QModelIndex &index)
{
    // A cell without the editable flag ignores clicks and keys, leaving the event to the default
    // handling.
    if (!(index.flags() & Qt::ItemIsEditable))
        return false;
    if (event->type() == QEvent::MouseButtonRelease ||
        (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space)) {
        const bool marcado = index.data(Qt::EditRole).toString().trimmed() == QLatin1String("T");
        model->setData(index, marcado ? QStringLiteral("F") : QStringLiteral("T"));
        return true;
    }
    return false;
}
