/*
 * Keeps the rows of one query in memory and tracks every edit until it is written back. open() and
 * openEmpty() fill m_rows with upper-cased field names, and each row keeps its current values, its
 * values as read, and a state. m_view maps visible positions to indices in m_rows. It is rebuilt
 * from the filter and the deleted state, so every public position and every model row index goes
 * through it. applyUpdates() writes the pending rows in three passes, binding their named
 * parameters through prepareNamed(). After the caller's transaction ends, commitUpdates() or
 * cancelUpdates() settles the rows.
 */
#include "platform/dataset/cachedrows.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace ombrix::dataset {

// Scans the text once and tracks whether it is inside a quoted literal. Each ":NAME" outside
// quotes becomes "?" and adds one value, so a name used twice is bound twice. For example, "SET
// A=:A WHERE ID=:OLD_ID" becomes "SET A=? WHERE ID=?" with values valor("A") and valor("OLD_ID").
// A doubled quote inside a literal closes and reopens it, so the literal state stays right.
bool prepareNamed(QSqlQuery &q, const QString &sql, const std::function<QVariant(const QString &)> &valor)
{
    QString texto;
    QVariantList valores;
    texto.reserve(sql.size());
    QChar aspa;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!aspa.isNull()) {
            texto += c;
            if (c == aspa)
                aspa = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            aspa = c;
            texto += c;
            continue;
        }
        // Both colons of "::" are copied at once, so the second colon is never read as the start
        // of a parameter.
        if (c == QLatin1Char(':') && i + 1 < sql.size() && sql[i + 1] == QLatin1Char(':')) {
            texto += QStringLiteral("::");
            ++i;
            continue;
        }
        // A name must start with a letter or underscore, so ":1" or ": X" stays as plain text.
        if (c == QLatin1Char(':') && i + 1 < sql.size() && (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_'))) {
            qsizetype j = i + 1;
            while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_')))
                ++j;
            // The order of `valores` follows the order of the "?" marks, which is what positional
            // binding needs.
            valores << valor(sql.mid(i + 1, j - i - 1));
            texto += QLatin1Char('?');
            i = j - 1;
            continue;
        }
        texto += c;
    }
    if (!q.prepare(texto))
        return false;
    for (const QVariant &v : valores)
        q.addBindValue(v);
    return true;
}

bool sameStoredValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    // Normalises one value's text. Trailing blanks are cut, and a text that looks like a decimal
    // with a point loses its trailing fraction zeros and a bare point: "1.500" and "1.5" both
    // become "1.5", and "2.0" becomes "2". A text without a point, such as "10", is left as it is.
    const auto forma = [](const QVariant &v) {
        QString t = v.toString();
        while (t.endsWith(u' '))
            t.chop(1);
        static const QRegularExpression numero(QStringLiteral("^-?[0-9]*\\.[0-9]*$"));
        if (numero.match(t).hasMatch()) {
            while (t.endsWith(u'0'))
                t.chop(1);
            if (t.endsWith(u'.'))
                t.chop(1);
        }
        return t;
    };
    return forma(a) == forma(b);
}

bool execBound(QSqlQuery &q, const QString &sql, const QVariantList &values)
{
    if (!q.prepare(sql))
        return false;
    for (const QVariant &v : values)
        q.addBindValue(v);
    return q.exec();
}

CachedRows::CachedRows(const QString &name, QObject *parent) : QAbstractTableModel(parent), m_name(name)
{
    setObjectName(name);
}

void CachedRows::open(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    // Forward-only reading is enough because every row is copied into m_rows at once.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The error is thrown before beginResetModel(), so a failing statement leaves the model and
    // its rows as they were.
    if (!execBound(q, sql, values))
        throw Erro(q.lastError().text(), TipoErro::Banco);
    beginResetModel();
    m_fields.clear();
    // Labels and read-only flags are keyed by column index, which the new statement may change, so
    // they are cleared together with the fields.
    m_labels.clear();
    m_readOnly.clear();
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        m_fields << rec.fieldName(i).toUpper();
    m_rows.clear();
    while (q.next()) {
        Row r;
        r.cur.resize(m_fields.size());
        for (int i = 0; i < m_fields.size(); ++i)
            r.cur[i] = q.value(i);
        // Right after reading, the originals equal the current values. applyUpdates() later binds
        // these as the ":OLD_X" values.
        r.old = r.cur;
        m_rows << r;
    }
    m_open = true;
    // The filter field and value are kept across open(), so the new rows are filtered by the
    // previous setFilter().
    rebuildView();
    endResetModel();
}

void CachedRows::openEmpty(const QStringList &fields)
{
    beginResetModel();
    m_fields.clear();
    m_labels.clear();
    m_readOnly.clear();
    for (const QString &f : fields)
        m_fields << f.toUpper();
    m_rows.clear();
    m_open = true;
    rebuildView();
    endResetModel();
}

void CachedRows::close()
{
    beginResetModel();
    m_rows.clear();
    m_view.clear();
    m_open = false;
    // The field names stay after close(), so columnCount() keeps reporting them while rowCount()
    // becomes 0.
    m_filterField.clear();
    endResetModel();
}

int CachedRows::fieldIndex(const QString &name) const
{
    // Names are stored upper-cased, so upper-casing the argument makes the lookup ignore case.
    return int(m_fields.indexOf(name.toUpper()));
}

int CachedRows::fieldOrThrow(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw Erro(m_name + QStringLiteral(": campo ") + name + QStringLiteral(" não encontrado."), TipoErro::Dados);
    return i;
}

// An unknown field or a position outside the visible rows gives an invalid QVariant instead of
// throwing.
QVariant CachedRows::value(int pos, const QString &field) const
{
    const int f = fieldIndex(field);
    if (f < 0 || pos < 0 || pos >= m_view.size())
        return {};
    return m_rows[m_view[pos]].cur[f];
}

QVariant CachedRows::oldValue(int pos, const QString &field) const
{
    const int f = fieldIndex(field);
    if (f < 0 || pos < 0 || pos >= m_view.size())
        return {};
    // value(f) is used instead of indexing because an appended row has an empty `old`; such a row
    // yields an invalid QVariant here.
    return m_rows[m_view[pos]].old.value(f);
}

// No bounds check is made: `pos` must be a visible position.
CachedRows::RowState CachedRows::state(int pos) const { return m_rows[m_view[pos]].state; }

void CachedRows::setValue(int pos, const QString &field, const QVariant &v)
{
    const int f = fieldOrThrow(field);
    Row &r = m_rows[m_view[pos]];
    // Equal values with different nullness, such as a null and an empty value, still count as a
    // change.
    if (r.cur[f] == v && r.cur[f].isNull() == v.isNull())
        return;
    r.cur[f] = v;
    // Only Unchanged becomes Modified. An Inserted row stays Inserted, so it is still written with
    // the insert text.
    if (r.state == RowState::Unchanged)
        r.state = RowState::Modified;
    emit dataChanged(index(pos, f), index(pos, f));
    // The field name is sent upper-cased, as stored, whatever case the caller used.
    emit valueChanged(pos, m_fields[f]);
}

int CachedRows::append()
{
    Row r;
    // Every value of the new row starts as an invalid QVariant, and `old` stays empty. That empty
    // `old` is how the other methods recognise a row the server never had.
    r.cur.resize(m_fields.size());
    r.state = RowState::Inserted;
    const int pos = int(m_view.size());
    beginInsertRows({}, pos, pos);
    m_rows << r;
    // The new row always goes at the end of the view, even when the current filter would hide it;
    // the filter is applied to it only at the next rebuildView().
    m_view << int(m_rows.size() - 1);
    endInsertRows();
    // The hook runs after endInsertRows(), so the views already know the row when the hook's
    // setValue() calls emit their signals.
    if (onNewRow)
        onNewRow(pos);
    return pos;
}

void CachedRows::remove(int pos)
{
    if (pos < 0 || pos >= m_view.size())
        return;
    const int fisica = m_view[pos];
    beginRemoveRows({}, pos, pos);
    // A new row has no originals: dropped again, it never reaches the server.
    m_rows[fisica].state = RowState::Deleted;
    m_view.removeAt(pos);
    endRemoveRows();
}

bool CachedRows::passes(const Row &r) const
{
    if (r.state == RowState::Deleted)
        return false;
    if (m_filterField.isEmpty())
        return true;
    const int f = fieldIndex(m_filterField);
    // Values are compared as trimmed texts against the trimmed filter value. A filter field that
    // does not exist hides every row.
    return f >= 0 && r.cur[f].toString().trimmed() == m_filterValue;
}

void CachedRows::rebuildView()
{
    m_view.clear();
    for (int i = 0; i < m_rows.size(); ++i)
        if (passes(m_rows[i]))
            m_view << i;
}

void CachedRows::setFilter(const QString &field, const QVariant &value)
{
    beginResetModel();
    m_filterField = field;
    m_filterValue = value.toString().trimmed();
    rebuildView();
    endResetModel();
}

bool CachedRows::hasPendingUpdates() const
{
    for (const Row &r : m_rows) {
        if (r.state == RowState::Deleted && r.old.isEmpty())
            continue;  // added and dropped again
        if (r.state != RowState::Unchanged)
            return true;
    }
    return false;
}

void CachedRows::applyUpdates(QSqlDatabase db, const Statements &st)
{
    // Builds the error for a row that another user changed or deleted meanwhile.
    const auto alterado = [] { return Erro(QStringLiteral("Registro alterado por outro usuário."), TipoErro::Banco); };
    const auto executa = [&](const Row &r, const QString &sql, bool confereLinha) {
        // Resolves one parameter name for row r. "OLD_X" reads X from the originals, and any other
        // name reads the current value. An unknown field binds an invalid QVariant.
        const auto valor = [&](const QString &nome) -> QVariant {
            const bool antigo = nome.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive);
            const int f = fieldIndex(antigo ? nome.mid(4) : nome);
            if (f < 0)
                return {};
            return antigo ? r.old.value(f) : r.cur.value(f);
        };
        if (confereLinha && !st.readSql.isEmpty()) {
            // The row as stored now against the row as read: nobody's change is undone.
            QSqlQuery l(db);
            l.setForwardOnly(true);
            // The read text is bound through the same resolver, so its ":OLD_X" key parameters
            // take the row's original key.
            if (!prepareNamed(l, st.readSql, valor) || !l.exec())
                throw Erro(l.lastError().text(), TipoErro::Banco);
            if (!l.next())
                throw alterado();
            const QSqlRecord rec = l.record();
            for (int i = 0; i < rec.count(); ++i) {
                const int f = fieldIndex(rec.fieldName(i));
                // Only columns that the read gives and that this model also has are compared.
                // sameStoredValue() keeps padding and number formatting from being taken as a
                // change.
                if (f >= 0 && !sameStoredValue(l.value(i), r.old.value(f)))
                    throw alterado();
            }
        }
        QSqlQuery q(db);
        if (!prepareNamed(q, sql, valor) || !q.exec())
            throw Erro(q.lastError().text(), TipoErro::Banco);
        // A change or deletion matching no row means the row no longer has its original key
        // values. An insert is never checked this way.
        if (confereLinha && q.numRowsAffected() == 0)
            throw alterado();
    };
    // Deleted rows go first, then changed rows, then new rows. A deleted row with no originals was
    // only ever local and is skipped. The first failure throws; statements already run stay in the
    // caller's transaction, and no row state changes here.
    for (const Row &r : std::as_const(m_rows))
        if (r.state == RowState::Deleted && !r.old.isEmpty())
            executa(r, st.deleteSql, true);
    for (const Row &r : std::as_const(m_rows))
        if (r.state == RowState::Modified && r.cur != r.old)
            executa(r, st.modifySql, true);
    for (const Row &r : std::as_const(m_rows))
        if (r.state == RowState::Inserted)
            executa(r, st.insertSql, false);
}

void CachedRows::settle(bool keepCurrent)
{
    beginResetModel();
    QVector<Row> ficam;
    for (Row &r : m_rows) {
        // Kept: after a commit every row not deleted; after a cancel every row the
        // server had (also those deleted meanwhile), with its original values.
        const bool fica = keepCurrent ? r.state != RowState::Deleted
                                      : r.state != RowState::Inserted && !(r.state == RowState::Deleted && r.old.isEmpty());
        if (!fica)
            continue;
        if (keepCurrent)
            r.old = r.cur;
        else
            r.cur = r.old;
        r.state = RowState::Unchanged;
        ficam << r;
    }
    m_rows = ficam;
    rebuildView();
    endResetModel();
}

int CachedRows::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_view.size()); }

int CachedRows::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_fields.size()); }

QVariant CachedRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const QVariant v = m_rows[m_view[index.row()]].cur[index.column()];
    if (role == Qt::DisplayRole && v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        // A whole double such as 3.0 is shown as "3"; any other double, such as 2.5, is shown by
        // QString::number.
        return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d);
    }
    return v;
}

bool CachedRows::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || m_readOnly.contains(index.column()))
        return false;
    QVariant v = value;
    // An empty text typed into a grid cell is stored as null, not as an empty string.
    if (v.typeId() == QMetaType::QString && v.toString().isEmpty())
        v = QVariant();
    setValue(index.row(), m_fields[index.column()], v);
    return true;
}

Qt::ItemFlags CachedRows::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && !m_readOnly.contains(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant CachedRows::headerData(int section, Qt::Orientation o, int role) const
{
    if (role == Qt::DisplayRole && o == Qt::Horizontal && section >= 0 && section < m_fields.size())
        return m_labels.value(section, m_fields[section]);
    return QAbstractTableModel::headerData(section, o, role);
}

void CachedRows::setFieldLabel(const QString &field, const QString &label)
{
    const int f = fieldIndex(field);
    if (f >= 0)
        m_labels.insert(f, label);
}

void CachedRows::setReadOnly(const QString &field, bool on)
{
    const int f = fieldIndex(field);
    if (f < 0)
        return;
    if (on)
        m_readOnly.insert(f);
    else
        m_readOnly.remove(f);
}

// An unknown field gives index -1, which setReadOnly() never stores, so the answer is false.
bool CachedRows::isReadOnly(const QString &field) const { return m_readOnly.contains(fieldIndex(field)); }

} // namespace ombrix::dataset
