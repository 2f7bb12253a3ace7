/*
 * Builds an in-memory pivot cube from a row source. A map of source fields (TDimSums of TDimSum
 * items) marks each field as a dimension, a summary or unknown, and SyncDimensionMap keeps that
 * map in step with the source's fields. SetActive(true) runs buildCube in three steps: it turns
 * the map into TDimension and TSummary objects, fills each dimension that has a lookup table from
 * that table, then reads every fact row into a TFactTable with one member column per dimension and
 * one value column per summary. During the fact read each dimension has a DimReader, which turns a
 * row's field value into a member position through hash tables built for its key kind: integers,
 * case-folded texts, floats, display texts, composite paths, lookup keys or value ranges. A data
 * set and a map with at least one dimension and one summary must be set before activation, and
 * listeners hear of each change to the active state or the data set.
 */
#include "cube/xhpivotcube.h"

#include "cube/xharrays.h"
#include "platform/dataset/column.h"
#include "cube/xhsummaryarray.h"

#include <QHash>
#include <QVarLengthArray>
#include <sys/mman.h>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

namespace ombrix::cube {

namespace {

// Tells the busy handler true for one scope and false when the scope ends.
class BusyScope {
public:
    // The handler is held by reference, so the std::function must outlive the scope. An empty
    // handler makes both the constructor's call and the destructor's call do nothing.
    explicit BusyScope(const std::function<void(bool)> &onBusy) : m_onBusy(onBusy)
    {
        if (m_onBusy)
            m_onBusy(true);
    }
    // The destructor also runs during stack unwinding, so the handler is told false even when
    // buildCube throws inside the scope.
    ~BusyScope()
    {
        if (m_onBusy)
            m_onBusy(false);
    }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    // A reference, not a copy: the caller's handler object is the one called on both ends.
    const std::function<void(bool)> &m_onBusy;
};

// Keeps the build progress shown for one scope: Begin now, End when the scope ends; the
// running flag lets the build's steps reach it meanwhile.
class ProgressScope {
public:
    // While m_running is true, progressStep sends each step to this progress and stops the build
    // when Step returns false. Begin comes before the flag is set, so no step can reach a progress
    // that has not begun.
    ProgressScope(ICubeProgress &progress, bool &running) : m_progress(progress), m_running(running)
    {
        m_progress.Begin(TCustomPivotCube::ProgressTitle);
        m_running = true;
    }
    ~ProgressScope()
    {
        // The flag is cleared before End, so no step reaches the progress after it has ended, even
        // when the scope is left by an exception.
        m_running = false;
        m_progress.End();
    }
    ProgressScope(const ProgressScope &) = delete;
    ProgressScope &operator=(const ProgressScope &) = delete;

private:
    ICubeProgress &m_progress;
    bool &m_running;
};

} // namespace

// --- dimension map -------------------------------------------------------------

void TDimCollectionItem::SetLookupDataSet(RowSource *ds)
{
    // Without a lookup table, the ID and name fields have nothing to refer to, so they are cleared
    // along with it.
    LookupDataSet = ds;
    if (!ds) {
        ID_Field.clear();
        Name_Field.clear();
    }
}

// Removing the lookup also clears every setting that names one of its fields: the ID, the parent
// ID, the default attribute and the attribute list.
void TDimSum::SetLookupDataSet(RowSource *ds)
{
    m_lookup = ds;
    if (!ds) {
        ID_Field.clear();
        ParentID_Field.clear();
        m_defaultAttribute.clear();
        Attributes.clear();
    }
}

// Setting the same name again returns at once. An empty name is stored but leaves Attributes
// unchanged. Any other name is put first in Attributes unless it is already listed: with
// Attributes "Name; Code", the default "Region" gives "Region; Name; Code".
void TDimSum::SetDefaultAttribute(const QString &name)
{
    if (name == m_defaultAttribute)
        return;
    m_defaultAttribute = name;
    if (name.isEmpty())
        return;
    // pos starts at 1 and is moved on by NextListItem. The loop ends at the end of the list, or
    // returns early when the name is already there.
    int pos = 1;
    while (pos <= Attributes.size())
        if (NextListItem(Attributes, pos) == name)
            return;
    Attributes = Attributes.isEmpty() ? name : name + QStringLiteral("; ") + Attributes;
}

// The item's position in its owning collection, or -1 when the owner no longer holds it.
int TDimSum::Index() const { return m_owner->IndexOf(this); }

// The target is clamped to the collection's range, so with 5 items SetIndex(9) moves the item to
// 4. An item its owner does not hold is left where it is.
void TDimSum::SetIndex(int index)
{
    const int from = Index();
    if (from >= 0)
        m_owner->Move(from, std::clamp(index, 0, m_owner->Count() - 1));
}

// Moves the item to the position the first dsUnknown item holds now, or to the end when there is
// none. For an item that lies after that unknown item, this puts it just before it, so classified
// fields collect ahead of unclassified ones.
void TDimSum::MoveBeforeUnknown()
{
    const int unknown = m_owner->FirstUnknownIndex();
    SetIndex(unknown >= 0 ? unknown : m_owner->Count() - 1);
}

// The item lives in a unique_ptr, so its address stays the same when Move reorders the collection.
// Pointers handed out stay valid until Delete destroys the item.
TDimSum *TDimSums::Add()
{
    m_items.push_back(std::make_unique<TDimSum>(this));
    return m_items.back().get();
}

// i must be a valid index. The item is destroyed, so any pointer taken from Add or the finders for
// it becomes dangling.
void TDimSums::Delete(int i) { m_items.erase(m_items.begin() + i); }

int TDimSums::IndexOf(const TDimSum *item) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)].get() == item)
            return i;
    return -1;
}

// The item is taken out before it is put back, so `to` is its index in the final order: with [A,
// B, C], Move(0, 2) gives [B, C, A].
void TDimSums::Move(int from, int to)
{
    if (from == to)
        return;
    auto item = std::move(m_items[size_t(from)]);
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + to, std::move(item));
}

// Rewrites each composite item's list as the "; "-joined base names of the plain fields it names,
// using their spelling in the map. Names that match no plain field are dropped. The result also
// becomes the item's BaseFieldName, so " city;STATE " becomes "City; State" when the map has
// fields City and State that textKeyEquals matches.
void TDimSums::NormalizeComposedFields()
{
    for (auto &item : m_items) {
        if (!item->Composite || item->ComposedFields.trimmed().isEmpty())
            continue;
        QStringList names;
        for (const QString &part : item->ComposedFields.split(QLatin1Char(';'))) {
            const QString name = part.trimmed();
            if (TDimSum *f = FindByFieldName(name))
                names << f->BaseFieldName;
        }
        item->ComposedFields = names.join(QStringLiteral("; "));
        item->BaseFieldName = item->ComposedFields;
    }
}

// Both the field type and the name must match. A field that is in the map under another type
// counts as missing here.
int TDimSums::IndexOfField(const QString &name, TFieldType type) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)]->BaseFieldType == type && textKeyEquals(m_items[size_t(i)]->BaseFieldName, name))
            return i;
    return -1;
}

// Composite and transformed items are skipped, so only a plain field's item is found. When several
// names match, the first in map order wins.
TDimSum *TDimSums::FindByFieldName(const QString &name) const
{
    for (const auto &item : m_items)
        if (!item->Composite && !item->EnableTransformation && textKeyEquals(item->BaseFieldName, name))
            return item.get();
    return nullptr;
}

// The first summary item whose base field name matches, by the same name comparison as the other
// finders.
TDimSum *TDimSums::FindSummaryItem(const QString &name) const
{
    for (const auto &item : m_items)
        if (item->DimSumType == dsSummary && textKeyEquals(item->BaseFieldName, name))
            return item.get();
    return nullptr;
}

int TDimSums::DimensionCount() const
{
    return int(std::count_if(m_items.begin(), m_items.end(),
                             [](const auto &i) { return i->DimSumType == dsDimension; }));
}

int TDimSums::SummaryCount() const
{
    return int(std::count_if(m_items.begin(), m_items.end(),
                             [](const auto &i) { return i->DimSumType == dsSummary; }));
}

// The index of the first item not yet marked as a dimension or a summary, or -1 when every item is
// marked. MoveBeforeUnknown uses it as its target.
int TDimSums::FirstUnknownIndex() const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)]->DimSumType == dsUnknown)
            return i;
    return -1;
}

// --- dimension -------------------------------------------------------------------

qint64 TDimension::IntegerKey(int position) const
{
    // Outside the stored keys, the position itself stands as the key. Float and Display dimensions
    // keep no integer keys, so for them the key of member 3 is 3.
    if (position >= 0 && size_t(position) < m_intKeys.size())
        return m_intKeys[size_t(position)];
    return position;
}

QString TDimension::TextKey(int position) const
{
    if (position >= 0 && size_t(position) < m_textKeys.size())
        return m_textKeys[size_t(position)];
    return QString();
}

// -1 stands both for a root member and for a position without a parent entry, for example in a
// dimension that is not hierarchical.
int TDimension::Parent(int position) const
{
    if (position >= 0 && size_t(position) < m_parents.size())
        return m_parents[size_t(position)];
    return -1;
}

QStringList TDimension::AttributeNames() const
{
    QStringList out;
    for (const auto &a : m_attributes)
        out << a.name;
    return out;
}

// Names are matched with TStringArray::CompareValues, the same comparison that keeps m_attributes
// sorted. An unknown name gives nullptr.
const std::vector<QString> *TDimension::AttributeValues(const QString &name) const
{
    for (const auto &a : m_attributes)
        if (TStringArray::CompareValues(a.name, name) == 0)
            return &a.values;
    return nullptr;
}

// Keeps m_attributes sorted by CompareValues. A missing name is inserted at its sorted place with
// no values. The insert can move the vector, so a reference returned earlier is not kept across
// calls; fillLookupMembers fetches it again for each value.
TDimension::Attribute &TDimension::attribute(const QString &name)
{
    auto it = std::lower_bound(m_attributes.begin(), m_attributes.end(), name,
                               [](const Attribute &a, const QString &n) {
                                   return TStringArray::CompareValues(a.name, n) < 0;
                               });
    if (it != m_attributes.end() && TStringArray::CompareValues(it->name, name) == 0)
        return *it;
    return *m_attributes.insert(it, Attribute{name, {}});
}

// Looks first at the named attribute, when it has a value at this position. Otherwise a text
// dimension shows its text key, and any other dimension shows its integer key, which is the
// position itself when there are no stored keys.
QString TDimension::MemberCaption(int position, const QString &attributeName) const
{
    if (const auto *values = AttributeValues(attributeName))
        if (!values->empty() && position >= 0 && size_t(position) < values->size())
            return (*values)[size_t(position)];
    if (m_textKeyFlag)
        return TextKey(position);
    return QString::number(IntegerKey(position));
}

// A linear search through the stored integer keys. With no stored keys, an in-range key is taken
// as a position: for MemberCount 3, key 2 gives 2 and key 3 gives -1.
int TDimension::FindIntegerKey(qint64 key) const
{
    for (size_t i = 0; i < m_intKeys.size(); ++i)
        if (m_intKeys[i] == key)
            return int(i);
    if (m_intKeys.empty() && key >= 0 && key < MemberCount())
        return int(key);
    return -1;
}

// Without case sensitivity the comparison is textKeyEquals. The first matching position is
// returned, or -1 when none matches.
int TDimension::FindTextKey(const QString &key, bool caseSensitive) const
{
    for (size_t i = 0; i < m_textKeys.size(); ++i)
        if (caseSensitive ? m_textKeys[i] == key : textKeyEquals(m_textKeys[i], key))
            return int(i);
    return -1;
}

// --- fact table ------------------------------------------------------------------

void *allocateLargeBlock(size_t bytes)
{
    // TLargeBlockAllocator releases the blocks it gets from here with std::free.
    return ombrix::dataset::cellmemory::allocate(bytes);
}

// Rounds the start up and the end down to 2 MiB boundaries, so only the whole huge pages inside
// the range are advised. For p = 0x1F0000 and 5 MiB, begin is 0x200000 and end is 0x600000, giving
// 4 MiB. A null pointer, or a range with no whole page in it, advises nothing.
void adviseLargeBlock(void *p, size_t bytes)
{
    constexpr std::uintptr_t Huge = std::uintptr_t(2) << 20;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(p) + Huge - 1) & ~(Huge - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(Huge - 1);
    if (p && end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
}

// The columns start empty. resizeRecords gives them their rows before the read.
TFactTable::TFactTable(int dimensionCount, int summaryCount)
    : m_members(size_t(dimensionCount)), m_values(size_t(summaryCount))
{
}

// Sets every column to n rows, and new rows read as 0. Whether this is a shrink is judged from the
// first member column, or from the first value column when there are no dimensions. Only on a
// shrink is spare capacity given back. readFactRows calls this first with the row count and then
// with the records actually kept.
void TFactTable::resizeRecords(qint64 n)
{
    const bool shrink = !m_members.empty() ? qint64(m_members[0].size()) > n
                                           : (!m_values.empty() && qint64(m_values[0].size()) > n);
    for (auto &c : m_members) {
        c.resize(size_t(n), 0);
        if (shrink)
            c.shrink_to_fit();
    }
    for (auto &c : m_values) {
        c.resize(size_t(n), 0.0);
        if (shrink)
            c.shrink_to_fit();
    }
}

// Counts capacity rather than size, so before a shrink the figure includes the rows reserved but
// not kept.
size_t TFactTable::MemoryBytes() const
{
    size_t n = 0;
    for (const auto &c : m_members)
        n += c.capacity() * sizeof(std::int32_t);
    for (const auto &c : m_values)
        n += c.capacity() * sizeof(double);
    return n;
}

// --- cube ---------------------------------------------------------------------------

TCustomPivotCube::TCustomPivotCube() = default;

// m_destroying is set first, so NotifyListeners and the close callbacks keep quiet during
// destruction. Listeners are iterated over a copy, so one may remove itself from within
// CubeDestroyed.
TCustomPivotCube::~TCustomPivotCube()
{
    m_destroying = true;
    const auto listeners = m_listeners;
    for (ICubeListener *l : listeners)
        l->CubeDestroyed(this);
    if (m_dataSet)
        closeSource(*m_dataSet);
}

// Records the code where callers can read it and throws, so the caller's code after raiseCode
// never runs.
void TCustomPivotCube::raiseCode(CubeMessageCode code)
{
    m_errorCode = code;
    throw ECubeError(CubeMessage(code));
}

// A new data set deactivates the cube and frees its lists. SetActive(false) on an inactive cube
// returns without notifying, so the notification here makes sure listeners hear of the change
// exactly once.
void TCustomPivotCube::SetDataSet(RowSource *ds)
{
    if (ds == m_dataSet)
        return;
    m_dataSet = ds;
    SetActive(false);
    NotifyListeners(TCubeChange::ActiveOrDataSet);
}

// ShowProgressBar is always taken. LookupHasntTheValue decides how the fact read treats lookup
// values that are missing, so it can change only while the cube is inactive.
void TCustomPivotCube::SetOptions(const TPivotCubeOptions &o)
{
    m_options.ShowProgressBar = o.ShowProgressBar;
    if (!m_active)
        m_options.LookupHasntTheValue = o.LookupHasntTheValue;
}

void TCustomPivotCube::freeLists()
{
    m_dimensions.clear();
    m_summaries.clear();
}

// Does nothing when the state is unchanged. Opening calls BeforeOpen, clears the lists and builds
// under a progress or busy scope. Any exception frees the lists, leaves the cube inactive and
// propagates, so neither AfterOpen nor the listeners are called. Closing skips its callbacks
// during destruction.
void TCustomPivotCube::SetActive(bool value)
{
    if (value == m_active)
        return;
    if (value) {
        if (BeforeOpen)
            BeforeOpen(this);
        freeLists();
        try {
            if (m_options.ShowProgressBar && m_progress) {
                ProgressScope progress(*m_progress, m_progressRunning);
                // Only in the progress branch are XhError exceptions rethrown as ECubeError with
                // the same message. In the busy branch they pass on unchanged.
                try {
                    buildCube();
                } catch (const XhError &e) {
                    throw ECubeError(e.mensagem());
                }
            } else {
                BusyScope busy(OnBusy);
                buildCube();
            }
            // The cube becomes active only after the whole build has succeeded.
            m_active = true;
        } catch (...) {
            m_active = false;
            freeLists();
            throw;
        }
        if (AfterOpen)
            AfterOpen(this);
    } else {
        if (BeforeClose && !m_destroying)
            BeforeClose(this);
        m_active = false;
        freeLists();
        if (AfterClose && !m_destroying)
            AfterClose(this);
    }
    NotifyListeners(TCubeChange::ActiveOrDataSet);
}

// A listener already registered is not added twice, but it still gets the initial CubeChanged call
// that tells it the current state.
void TCustomPivotCube::AddListener(ICubeListener *listener)
{
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
    listener->CubeChanged(TCubeChange::ActiveOrDataSet, this);
}

void TCustomPivotCube::RemoveListener(ICubeListener *listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void TCustomPivotCube::NotifyListeners(TCubeChange code)
{
    if (m_destroying)
        return;
    // The loop runs over a copy, so a listener may add or remove listeners from inside CubeChanged
    // without invalidating it.
    const auto listeners = m_listeners;
    for (ICubeListener *l : listeners)
        l->CubeChanged(code, this);
}

void TCustomPivotCube::progressStep(const QString &text)
{
    // A false from Step means the user cancelled. The exception unwinds the build, and SetActive
    // then frees the partial lists.
    if (m_progressRunning && !m_progress->Step(text))
        throw EUserCanceledError(QStringLiteral("Processo terminado pelo usuário"));
}

QString TCustomPivotCube::GetDimensionName(int index) const
{
    // An index out of range gives an empty name instead of failing.
    return index >= 0 && index < DimensionCount() ? m_dimensions[size_t(index)]->DisplayName : QString();
}

QString TCustomPivotCube::GetDimensionFieldName(int index) const
{
    return index >= 0 && index < DimensionCount() ? m_dimensions[size_t(index)]->FieldName : QString();
}

// Only a plain field's item can be found; composite and transformed items give nullptr. The item's
// type is set before it moves, so FirstUnknownIndex no longer finds the item itself.
TDimSum *TCustomPivotCube::SetFieldAsDimension(const QString &fieldName, TDimGroup area)
{
    TDimSum *item = m_map.FindByFieldName(fieldName);
    if (!item)
        return nullptr;
    item->DimSumType = dsDimension;
    item->DimGroup = area;
    item->TotalAppearance = taLast;
    item->MoveBeforeUnknown();
    return item;
}

TDimSum *TCustomPivotCube::SetFieldAsSummary(const QString &fieldName)
{
    // Same as SetFieldAsDimension except that no dimension area is set.
    TDimSum *item = m_map.FindByFieldName(fieldName);
    if (!item)
        return nullptr;
    item->DimSumType = dsSummary;
    item->TotalAppearance = taLast;
    item->MoveBeforeUnknown();
    return item;
}

void TCustomPivotCube::SetFactValue(qint64 record, int summary, double value)
{
    // Out-of-range records or summaries, and a cube with no fact table, are ignored without an
    // error.
    if (!m_facts || record < 0 || record >= m_facts->Count() || summary < 0 || summary >= m_facts->SummaryCount())
        return;
    m_facts->m_values[size_t(summary)][size_t(record)] = value;
}

// One QChar per listed key field, holding the numeric value of that field's type, or 0 for a name
// the map does not hold as a plain field. Two listed names always give a two-character string.
QString TCustomPivotCube::KeyFieldTypes() const
{
    QString out;
    int pos = 1;
    while (pos <= KeyFields.size()) {
        const QString name = NextListItem(KeyFields, pos);
        const TDimSum *item = m_map.FindByFieldName(name);
        out += QChar(ushort(item ? item->BaseFieldType : 0));
    }
    return out;
}

// A source that is already open is left as it is. A failed open sets cmCannotConnect and throws
// with the source's own error appended. The open state is checked once more, since openSource can
// report success without the source being open.
void TCustomPivotCube::openDataSet()
{
    if (!m_dataSet)
        raiseCode(cmNoDataSet);
    if (isSourceOpen(*m_dataSet))
        return;
    QString error;
    if (!openSource(*m_dataSet, &error)) {
        m_errorCode = cmCannotConnect;
        throw ECubeError(QStringLiteral("Erro na abertura da fonte de dados: \r\n") + error);
    }
    if (!isSourceOpen(*m_dataSet)) {
        m_errorCode = cmCannotConnect;
        throw ECubeError(CubeMessage(cmCannotConnect));
    }
}

bool TCustomPivotCube::refreshSourceFields()
{
    BusyScope busy(OnBusy);
    // The source's open state is remembered so it can be restored: a source that was closed before
    // is closed again afterwards, whether the read failed or not.
    const bool wasOpen = isSourceOpen(*m_dataSet);
    bool ok = true;
    try {
        openDataSet();
        m_sourceFields.Clear();
        for (int c = 0; c < m_dataSet->fieldCount(); ++c) {
            const dataset::Field &f = m_dataSet->field(c);
            m_sourceFields.Add(f.name, f.label(), fieldTypeOf(f));
        }
        m_errorCode = cmOk;
    } catch (const XhError &) {
        // A failure to connect is reported by the return value and m_errorCode instead of by an
        // exception.
        m_errorCode = cmNoConnection;
        ok = false;
    }
    if (!wasOpen && isSourceOpen(*m_dataSet))
        closeSource(*m_dataSet);
    return ok;
}

bool TCustomPivotCube::SyncDimensionMap()
{
    if (!m_dataSet)
        raiseCode(cmNoDataSet);
    if (!refreshSourceFields())
        return false;
    // The walk runs backwards so that Delete does not skip the item that follows. An item stays
    // when its field is still in the source under its type; a string item also stays when the
    // source field is a memo. Composite items are never removed here.
    for (int i = m_map.Count() - 1; i >= 0; --i) {
        const TDimSum *item = m_map.Items(i);
        if (!item->Composite && m_sourceFields.IndexOf(item->BaseFieldName, item->BaseFieldType) < 0
            && m_sourceFields.IndexOf(item->BaseFieldName, item->BaseFieldType == ftString ? ftMemo : item->BaseFieldType) < 0)
            m_map.Delete(i);
    }
    for (int f = 0; f < m_sourceFields.Count(); ++f) {
        const TSourceField &sf = m_sourceFields.Items(f);
        // Memo source fields are mapped as strings, which matches the memo fallback of the removal
        // loop above.
        const TFieldType type = sf.DataType == ftMemo ? ftString : sf.DataType;
        if (m_map.IndexOfField(sf.FieldName, type) >= 0)
            continue;
        TDimSum *item = m_map.Add();
        item->BaseFieldName = sf.FieldName;
        item->DisplayName = sf.DisplayName;
        item->BaseFieldType = type;
    }
    // Normalizing comes last, so composite lists drop the names of fields that have just been
    // removed.
    m_map.NormalizeComposedFields();
    return true;
}

// The lookups are read before the facts because the fact read resolves lookup dimensions against
// the members they load. The member limit can only be checked after the read, when every member
// has been met.
void TCustomPivotCube::buildCube()
{
    createDimensionObjects();
    for (size_t d = 0; d < m_dimensions.size(); ++d) {
        TDimension &dim = *m_dimensions[d];
        TDimSum &item = *m_map.Items(dim.MapIndex);
        if (item.LookupDataSet())
            readDimensionLookup(dim, item);
    }
    readFactTable();
    for (const auto &dim : m_dimensions) {
        const int count = dim->MemberCount();
        if (count > MaxDimensionMembers)
            throw ELookupHasntTheValueError(
                QStringLiteral("A dimensão \"%1\" tem muitos membros (%2).\r\nDiminua a contagem de membros")
                    .arg(dim->DisplayName).arg(count));
    }
}

void TCustomPivotCube::createDimensionObjects()
{
    // The code is reset first, so a successful build leaves cmOk unless a later step sets another
    // code.
    m_errorCode = cmOk;
    if (m_map.Count() == 0)
        raiseCode(cmNoMap);
    if (m_map.DimensionCount() == 0)
        raiseCode(cmNoDimension);
    if (m_map.SummaryCount() == 0)
        raiseCode(cmNoSummary);
    for (int i = 0; i < m_map.Count(); ++i) {
        const TDimSum &item = *m_map.Items(i);
        // Composites with an empty field list, and items still dsUnknown, become neither a
        // dimension nor a summary, yet MapIndex keeps pointing at the item in the map.
        if (item.Composite && item.ComposedFields.trimmed().isEmpty())
            continue;
        if (item.DimSumType == dsUnknown)
            continue;
        TDimensionOrSummary *obj;
        if (item.DimSumType == dsDimension) {
            auto dim = std::make_unique<TDimension>();
            // A text-typed base field makes a text-keyed dimension. Composite dimensions are
            // switched to text keys later, in dimensionReaders.
            dim->m_textKeyFlag = isTextFieldType(item.BaseFieldType);
            dim->m_area = item.DimGroup;
            dim->m_totalAppearance = item.TotalAppearance;
            dim->m_defaultAttribute = item.DefaultAttribute();
            dim->m_sortType = item.SortType;
            dim->m_transformation = item.EnableTransformation;
            dim->m_rangeCount = item.SeriesMemberCount;
            dim->m_transformMethod = item.TransformMethod;
            if (item.Composite)
                dim->m_components = item.DimCollection;
            obj = dim.get();
            m_dimensions.push_back(std::move(dim));
        } else {
            auto sum = std::make_unique<TSummary>();
            obj = sum.get();
            m_summaries.push_back(std::move(sum));
        }
        obj->MapIndex = i;
        obj->FieldName = item.BaseFieldName;
        obj->DisplayName = item.DisplayName;
        obj->Composite = item.Composite;
        obj->ComposedFields = item.ComposedFields;
    }
}

// The fields of a dimension table that the lookup reads.
struct TCustomPivotCube::LookupFields {
    // The column of the lookup's ID field in the lookup source. lookupFields throws before
    // returning when the column is missing.
    int id = -1;
    QStringList attrNames;
    // Parallel to attrNames: attrCols[i] is the column read for attrNames[i].
    std::vector<int> attrCols;
    // The column of the parent ID, or a negative value when none is set or the column is missing.
    // Only a value of 0 or more links parents.
    int parent = -1;
};

// The key of every row of a dimension table (texts or integers, as the
// dimension keys its members) and the rows in key order.
struct TCustomPivotCube::LookupKeys {
    bool text = false;
    std::vector<QString> texts;
    std::vector<qint64> ints;
    // Row indexes of the lookup source sorted by key, with equal keys left in source order.
    std::vector<qint64> order;
    // Compares the keys of two rows, given by row index, under the comparison that sorted them.
    bool same(qint64 a, qint64 b) const
    {
        return text ? TStringArray::CompareValues(texts[size_t(a)], texts[size_t(b)]) == 0 : ints[size_t(a)] == ints[size_t(b)];
    }
};

void TCustomPivotCube::readDimensionLookup(TDimension &dim, TDimSum &item)
{
    RowSource &ds = *item.LookupDataSet();
    const bool wasOpen = openLookupSource(ds);
    // Closes the lookup source at scope exit, exceptions included, only when this call opened it.
    struct Restore {
        RowSource &ds;
        bool wasOpen;
        ~Restore() { if (!wasOpen) closeSource(ds); }
    } restore{ds, wasOpen};
    const LookupFields fields = lookupFields(ds, item);
    const LookupKeys keys = readLookupKeys(ds, fields.id, dim.m_textKeyFlag);
    const std::vector<qint64> kept = distinctLookupRows(ds, keys, fields.id);
    fillLookupMembers(dim, ds, fields, keys, kept);
    dim.m_hasLookup = true;
}

// Returns whether the source was open before. The empty-table case closes the source itself, since
// the caller's Restore guard does not exist yet when this throws.
bool TCustomPivotCube::openLookupSource(RowSource &ds)
{
    const bool wasOpen = isSourceOpen(ds);
    if (!wasOpen) {
        QString error;
        if (!openSource(ds, &error) || !isSourceOpen(ds)) {
            m_errorCode = cmLookupOpen;
            throw ECubeError(error.isEmpty() ? CubeMessage(cmLookupOpen) : error);
        }
    }
    if (ds.rowCount() == 0) {
        if (!wasOpen)
            closeSource(ds);
        m_errorCode = cmLookupEmpty;
        throw ECubeError(formatMessage(CubeMessages[cmLookupEmpty], {sourceName(ds)}));
    }
    return wasOpen;
}

TCustomPivotCube::LookupFields TCustomPivotCube::lookupFields(const RowSource &ds, const TDimSum &item)
{
    LookupFields f;
    // An empty or unknown ID field is an error: without keys, fact rows cannot be matched to
    // members.
    f.id = item.ID_Field.isEmpty() ? -1 : indexOfColumn(ds, item.ID_Field);
    if (f.id < 0) {
        m_errorCode = cmLookupWrongField;
        throw ECubeError(formatMessage(CubeMessages[cmLookupWrongField], {sourceName(ds), item.ID_Field}));
    }
    // Attribute fields, the default one becoming the caption list.
    int pos = 1;
    // Empty names in the attribute list are skipped. Every listed attribute must exist as a
    // column, or the lookup fails with cmLookupRead.
    while (pos <= item.Attributes.size()) {
        const QString name = NextListItem(item.Attributes, pos);
        if (!name.isEmpty())
            f.attrNames << name;
    }
    for (const QString &name : f.attrNames) {
        const int c = indexOfColumn(ds, name);
        if (c < 0) {
            m_errorCode = cmLookupRead;
            throw ECubeError(QStringLiteral("Campo '%1' não encontrado").arg(name));
        }
        f.attrCols.push_back(c);
    }
    f.parent = item.ParentID_Field.isEmpty() ? -1 : indexOfColumn(ds, item.ParentID_Field);
    return f;
}

TCustomPivotCube::LookupKeys TCustomPivotCube::readLookupKeys(const RowSource &ds, int idCol, bool text)
{
    LookupKeys k;
    k.text = text;
    // The keys are read as text through displayText for text-keyed dimensions and as integers
    // otherwise, so a text and an integer lookup of the same column can disagree.
    const qint64 rows = ds.rowCount();
    k.order.resize(size_t(rows));
    for (qint64 r = 0; r < rows; ++r)
        k.order[size_t(r)] = r;
    if (text) {
        k.texts.resize(size_t(rows));
        for (qint64 r = 0; r < rows; ++r)
            k.texts[size_t(r)] = ds.displayText(r, idCol);
        // A stable sort keeps equal keys in source order, which lets distinctLookupRows keep the
        // first row of each key. Keys [5, 3, 5] give the order [1, 0, 2].
        std::stable_sort(k.order.begin(), k.order.end(), [&](qint64 a, qint64 b) {
            return TStringArray::CompareValues(k.texts[size_t(a)], k.texts[size_t(b)]) < 0;
        });
    } else {
        k.ints.resize(size_t(rows));
        for (qint64 r = 0; r < rows; ++r)
            k.ints[size_t(r)] = ds.asInteger(r, idCol);
        std::stable_sort(k.order.begin(), k.order.end(),
                         [&](qint64 a, qint64 b) { return k.ints[size_t(a)] < k.ints[size_t(b)]; });
    }
    return k;
}

std::vector<qint64> TCustomPivotCube::distinctLookupRows(const RowSource &ds, const LookupKeys &keys, int idCol)
{
    // Members in sorted key order; a key met again keeps its first row.
    std::vector<qint64> kept;
    // Since the rows come in key order, a duplicate can only match the last kept row. Continuing
    // the example, rows 1 and 0 are kept, and row 2 is logged and skipped.
    for (const qint64 r : keys.order) {
        if (!kept.empty() && keys.same(kept.back(), r)) {
            if (OnLog)
                OnLog(QStringLiteral("Cubo - chave repetida na tabela lookup %1 ignorada: %2")
                          .arg(sourceName(ds), ds.displayText(r, idCol)));
            continue;
        }
        kept.push_back(r);
    }
    return kept;
}

// Member p is taken from row kept[p], so members follow ascending key order. lookupMember relies
// on this for its binary search over text keys. m_sequence holds each member's source row: kept
// [1, 0] gives integer keys [3, 5] and sequence [1, 0].
void TCustomPivotCube::fillLookupMembers(TDimension &dim, const RowSource &ds, const LookupFields &fields,
                                         const LookupKeys &keys, const std::vector<qint64> &kept)
{
    dim.m_attributes.clear();
    // Every attribute is registered first, so each one has a value list even before its values are
    // added.
    for (const QString &name : fields.attrNames)
        dim.attribute(name);
    dim.m_intKeys.clear();
    dim.m_textKeys.clear();
    dim.m_sequence.clear();
    for (const qint64 r : kept) {
        if (keys.text)
            dim.m_textKeys.push_back(keys.texts[size_t(r)]);
        else
            dim.m_intKeys.push_back(keys.ints[size_t(r)]);
        dim.m_sequence.push_back(int(r));
        for (int a = 0; a < fields.attrNames.size(); ++a)
            dim.attribute(fields.attrNames[a]).values.push_back(ds.displayText(r, fields.attrCols[size_t(a)]));
    }
    if (fields.parent >= 0)
        linkLookupParents(dim, ds, fields.parent, keys.text, kept);
}

void TCustomPivotCube::linkLookupParents(TDimension &dim, const RowSource &ds, int parentCol, bool text,
                                         const std::vector<qint64> &kept)
{
    // Every member's parent: the member whose key is the row's parent key.
    dim.m_parents.assign(kept.size(), -1);
    if (text) {
        QHash<QString, int> at;
        for (size_t p = 0; p < dim.m_textKeys.size(); ++p)
            at.insert(textKey(dim.m_textKeys[p]), int(p));
        for (size_t p = 0; p < kept.size(); ++p)
            dim.m_parents[p] = at.value(textKey(ds.displayText(kept[p], parentCol)), -1);
    } else {
        QHash<qint64, int> at;
        for (size_t p = 0; p < dim.m_intKeys.size(); ++p)
            at.insert(dim.m_intKeys[p], int(p));
        for (size_t p = 0; p < kept.size(); ++p)
            dim.m_parents[p] = at.value(ds.asInteger(kept[p], parentCol), -1);
    }
    // Set only when a parent column exists, even if every member turns out to be a root.
    dim.m_hierarchical = true;
}

// --- reading the facts ------------------------------------------------------------

namespace {

// The members of a text dimension by their case-folded spelling, without a folded
// copy per member: an open-addressing table of member positions, hashed over the
// folded characters (ASCII texts folded on the fly, others through toCaseFolded()).
// Two texts are one member when their case-folded forms are equal.
class FoldedIndex
{
public:
    // The texts of the members by position (the dimension's text keys).
    const std::vector<QString> *keys = nullptr;

    // Sizes the table to a power of two of at least 16 that is at least twice the member count, so
    // the load stays at half or less. For 100 members that is 256 slots.
    void reserve(qsizetype members)
    {
        m_hash.reserve(size_t(members));
        size_t want = 16;
        while (want < size_t(members) * 2)
            want *= 2;
        if (want > m_slots.size())
            rehash(want);
    }
    // The member whose text folds as `text` does, or `fresh` when there is none; the
    // caller then appends `text` at position `fresh` of the keys.
    int memberOf(QStringView text, int fresh)
    {
        // Grows before a member is added whenever the table would become more than half full. This
        // leaves an empty slot, so the probe loop below always ends.
        if ((m_count + 1) * 2 > m_slots.size())
            rehash(std::max<size_t>(16, m_slots.size() * 2));
        const size_t h = hashOf(text);
        const size_t mask = m_slots.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            const std::int32_t p = m_slots[i];
            // An empty slot means the text is new: the slot takes `fresh` and its hash is stored
            // at index fresh. The caller must append the text to the keys at that position, since
            // later probes compare against (*keys)[fresh].
            if (p < 0) {
                m_slots[i] = fresh;
                if (m_hash.size() == size_t(fresh))
                    m_hash.push_back(h);
                else {
                    m_hash.resize(std::max(m_hash.size(), size_t(fresh) + 1));
                    m_hash[size_t(fresh)] = h;
                }
                ++m_count;
                return fresh;
            }
            // The stored hash is compared before the texts, so a case-folded comparison runs only
            // for texts that hash alike.
            if (m_hash[size_t(p)] == h && same((*keys)[size_t(p)], text))
                return p;
        }
    }

private:
    static bool ascii(QStringView s)
    {
        for (QChar c : s)
            if (c.unicode() >= 0x80)
                return false;
        return true;
    }
    // Only A to Z are lowered. For ASCII text this matches toCaseFolded, so the ASCII and
    // non-ASCII paths hash equal folded forms alike: the Kelvin sign folds to "k" and hashes like
    // an ASCII "k" or "K".
    static char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }
    // FNV-1a over the UTF-16 units of the folded text, then mixed.
    static size_t hashOf(QStringView s)
    {
        std::uint64_t h = 1469598103934665603ull;
        const auto add = [&h](char16_t c) {
            // Each UTF-16 unit is fed as two bytes, low byte first.
            h = (h ^ (c & 0xff)) * 1099511628211ull;
            h = (h ^ (c >> 8)) * 1099511628211ull;
        };
        if (ascii(s)) {
            for (QChar c : s)
                add(lower(c.unicode()));
        } else {
            for (QChar c : s.toString().toCaseFolded())
                add(c.unicode());
        }
        // The final mix spreads the high bits into the low ones, since a slot is chosen by the low
        // bits (h & mask).
        h ^= h >> 29;
        h *= 0xbf58476d1ce4e5b9ull;
        h ^= h >> 32;
        return size_t(h);
    }
    static bool same(QStringView a, QStringView b)
    {
        if (ascii(a) && ascii(b)) {
            if (a.size() != b.size())
                return false;
            for (qsizetype i = 0; i < a.size(); ++i)
                if (lower(a[i].unicode()) != lower(b[i].unicode()))
                    return false;
            return true;
        }
        // When either text is non-ASCII, the texts are compared by their full case-folded copies,
        // which may differ in length from the originals.
        return a.toString().toCaseFolded() == b.toString().toCaseFolded();
    }
    void rehash(size_t size)
    {
        // Positions 0 to m_count - 1 are placed again from their stored hashes, with no text
        // rehashed. This relies on members having consecutive positions from 0.
        m_slots.assign(size, -1);
        const size_t mask = size - 1;
        for (size_t p = 0; p < size_t(m_count); ++p) {
            size_t i = m_hash[p] & mask;
            while (m_slots[i] >= 0)
                i = (i + 1) & mask;
            m_slots[i] = std::int32_t(p);
        }
    }

    std::vector<std::int32_t> m_slots;  // member positions, -1 empty
    std::vector<size_t> m_hash;         // the hash of every member's text
    size_t m_count = 0;
};

// Exact spellings -> member, looked up by view: a hit costs no copy. A slot keeps
// a part of its spelling's hash and the spelling's first characters, so that a
// probe for a short spelling reads nothing but the slot.
class ExactTexts
{
public:
    int find(QStringView s) const { return find(s, hashOf(s)); }
    // The same with the spelling's hash (hashOf) computed by the caller.
    int find(QStringView s, std::uint64_t h) const
    {
        if (m_slots.empty())
            return -1;
        // The slot is chosen by the low bits of the hash and the tag holds the high 32 bits, so
        // the tag filters out collisions that the slot index cannot tell apart.
        const std::uint32_t tag = std::uint32_t(h >> 32);
        const qsizetype head = std::min<qsizetype>(s.size(), kHead);
        const size_t mask = m_slots.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            const Slot &slot = m_slots[i];
            // Linear probing with no deletions: reaching an empty slot proves the spelling is
            // absent.
            if (slot.entry < 0)
                return -1;
            if (slot.tag != tag || slot.size != s.size() || !same(slot.head, chars(s), head))
                continue;
            // A spelling of at most kHead characters has all its characters in the slot, so a hit
            // reads nothing but the slot.
            if (s.size() <= kHead)
                return slot.pos;
            const QString &text = m_entries[size_t(slot.entry)];
            if (same(chars(text) + kHead, chars(s) + kHead, s.size() - kHead))
                return slot.pos;
        }
    }
    // `text` must not be in the table yet.
    void insert(const QString &text, int pos)
    {
        // Keeps the load at half or less, starting at 64 slots, so that find's probe always
        // reaches an empty slot.
        if ((m_entries.size() + 1) * 2 > m_slots.size())
            rehash(std::max<size_t>(64, m_slots.size() * 2));
        m_entries.push_back(text);
        m_positions.push_back(pos);
        place(m_entries.size() - 1);
    }

    // Asks the processor for the slot where a probe for a hash starts, so that a
    // later find() of it does not wait for memory.
    // (Without a condition: the compiler drops a prefetch under one.)
    void prefetch(std::uint64_t h) const { __builtin_prefetch(m_slots.data() + (h & m_mask)); }
    // Eight bytes at a time, then mixed.
    __attribute__((always_inline)) static std::uint64_t hashOf(QStringView s)
    {
        const char *p = reinterpret_cast<const char *>(s.data());
        size_t n = size_t(s.size()) * sizeof(QChar);
        // The byte length is folded into the seed, so texts that share leading bytes but differ in
        // length start from different states.
        std::uint64_t h = 0x9e3779b97f4a7c15ull ^ n;
        for (; n >= 8; p += 8, n -= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            h = (h ^ w) * 0xff51afd7ed558ccdull;
            h ^= h >> 32;
        }
        if (n > 0) {
            // The last 2, 4 or 6 bytes in at most two fixed-size loads (a copy of
            // a variable length would go byte by byte); the length is in h already.
            std::uint64_t w;
            // A UTF-16 tail is 2, 4 or 6 bytes. For 6 bytes the two 4-byte loads overlap: a covers
            // bytes 0 to 3 and b covers bytes 2 to 5. For 2 bytes a single 16-bit load is enough.
            if (n >= 4) {
                std::uint32_t a, b;
                std::memcpy(&a, p, 4);
                std::memcpy(&b, p + n - 4, 4);
                w = (std::uint64_t(b) << 32) | a;
            } else {
                std::uint16_t a;
                std::memcpy(&a, p, 2);
                w = a;
            }
            h = (h ^ w) * 0xff51afd7ed558ccdull;
        }
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ull;
        h ^= h >> 29;
        return h;
    }

private:
    // Texts up to 8 UTF-16 units are held whole in the slot's head.
    static constexpr qsizetype kHead = 8;
    // tag, entry, pos and size take 4 bytes each, plus 16 bytes of head, so a Slot is 32 bytes.
    struct Slot {
        std::uint32_t tag = 0;
        std::int32_t entry = -1;
        std::int32_t pos = 0;
        std::int32_t size = 0;
        char16_t head[kHead] = {};
    };
    static const char16_t *chars(QStringView s) { return reinterpret_cast<const char16_t *>(s.data()); }
    static bool same(const char16_t *a, const char16_t *b, qsizetype n)
    {
        for (qsizetype i = 0; i < n; ++i)
            if (a[i] != b[i])
                return false;
        return true;
    }
    // The member position is copied into the slot, so a hit never reads m_positions or m_entries
    // for short spellings.
    void place(size_t e)
    {
        const QString &text = m_entries[e];
        const std::uint64_t h = hashOf(text);
        const size_t mask = m_slots.size() - 1;
        size_t i = h & mask;
        while (m_slots[i].entry >= 0)
            i = (i + 1) & mask;
        Slot &slot = m_slots[i];
        slot.tag = std::uint32_t(h >> 32);
        slot.entry = std::int32_t(e);
        slot.pos = m_positions[e];
        slot.size = std::int32_t(text.size());
        std::copy_n(chars(text), std::min<qsizetype>(text.size(), kHead), slot.head);
    }
    // Every spelling is placed again, with its hash computed afresh from the stored text.
    void rehash(size_t size)
    {
        m_slots.assign(size, Slot{});
        m_mask = size - 1;
        for (size_t e = 0; e < m_entries.size(); ++e)
            place(e);
    }
    std::vector<QString> m_entries;   // the spellings
    std::vector<int> m_positions;     // their members
    std::vector<Slot> m_slots;
    size_t m_mask = 0;                // m_slots.size() - 1; 0 while empty
};

// Hash of text members: exact spellings first, then the case-folded identity.
struct TextMembers {
    // Maps each spelling met to its member, case and all. A new spelling is then resolved through
    // `members` by its folded form.
    ExactTexts spellings;         // plain text members
    QHash<QString, int> exact;    // composite members: joined spelling
    // Keyed by the joined text after toCaseFolded, so composite paths that differ only in case
    // share a member.
    QHash<QString, int> folded;   // composite members: joined spelling, case-folded
    FoldedIndex members;          // plain text members
    // Recently seen texts by the address of their characters. An entry holds
    // a reference to its text, so the address cannot be reused for another
    // text while it is cached; texts that do not own their characters are
    // never cached.
    struct Recent {
        QString text;
        int pos = -1;
    };
    // 64 slots chosen by character address. A newer text whose address maps to the same slot
    // replaces the older entry.
    std::array<Recent, 64> recent;
    // Bits 4 to 9 of the characters' address pick the slot.
    static size_t slotOf(const QString &s) { return (quintptr(s.constData()) >> 4) & 63; }
    int findRecent(const QString &s) const
    {
        const Recent &r = recent[slotOf(s)];
        // A hit needs the same character pointer and the same size, which holds for a QString
        // sharing the cached text's data.
        return r.pos >= 0 && r.text.constData() == s.constData() && r.text.size() == s.size() ? r.pos : -1;
    }
    void remember(const QString &s, int pos)
    {
        if (!s.isEmpty() && s.capacity() > 0)
            recent[slotOf(s)] = {s, pos};
    }
};

quint64 doubleBits(double v)
{
    // -0.0 == 0.0 holds, so the assignment turns -0 into +0. NaN fails the test and keeps its
    // bits, so NaNs with different bit patterns become different members.
    if (v == 0.0)
        v = 0.0;   // one member for 0 and -0
    quint64 b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

QString floatCaption(double v)
{
    // Whole values below 9.2e18 in magnitude, within qint64 range, are shown without decimals: 3.0
    // gives "3", while 2.5 and infinities go through formatG.
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 9.2e18)
        return QString::number(qint64(v));
    return formatG(v);
}

// The members of a text field by the reference of their text in the source's column:
// a row whose text is shared with an earlier row is placed without reading its
// characters. Given up (for the rest of the read) once most rows bring a reference
// of their own, as in a column of mostly distinct texts.
class RefMembers
{
public:
    bool active() const { return m_active; }
    void start()
    {
        m_active = true;
        rehash(64);
    }
    // The member of a reference met before; -1 when it is new.
    int find(quint64 ref) const
    {
        // Linear probing until the reference or an empty slot is found. Call it only while
        // active(), since an inactive table has no slots.
        for (size_t i = slotOf(ref);; i = (i + 1) & m_mask) {
            const Slot &slot = m_slots[i];
            if (slot.member < 0 || slot.ref == ref)
                return slot.member;
        }
    }
    // `ref` must be new; `rowsRead` counts the rows read so far.
    void insert(quint64 ref, int member, qint64 rowsRead)
    {
        // After at least kMinGiveUp references, more distinct references than half the rows read
        // means most rows bring their own text. At row 10000 with 5001 references the table is
        // dropped, this reference is not stored, and active() turns false for the rest of the
        // read.
        if (m_count >= kMinGiveUp && qint64(m_count) * 2 > rowsRead) {
            m_active = false;
            m_slots = {};
            return;
        }
        // Keeps the load at half or less, so the probe in find always meets an empty slot.
        if ((m_count + 1) * 2 > m_slots.size())
            rehash(m_slots.size() * 2);
        place(ref, member);
        ++m_count;
    }

private:
    static constexpr size_t kMinGiveUp = 4096;
    struct Slot {
        quint64 ref = 0;
        std::int32_t member = -1;
    };
    // A multiplicative hash that takes the top log2(size) bits of ref times the constant. With 64
    // slots m_shift is 58, giving 6 bits.
    size_t slotOf(quint64 ref) const { return size_t((ref * 0x9e3779b97f4a7c15ull) >> m_shift); }
    void place(quint64 ref, int member)
    {
        size_t i = slotOf(ref);
        while (m_slots[i].member >= 0)
            i = (i + 1) & m_mask;
        m_slots[i] = {ref, member};
    }
    void rehash(size_t size)
    {
        std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(size));
        m_mask = size - 1;
        // Sizes are always powers of two (64, then doubled), so countr_zero gives log2(size).
        m_shift = 64 - std::countr_zero(size);
        for (const Slot &slot : old)
            if (slot.member >= 0)
                place(slot.ref, slot.member);
    }
    std::vector<Slot> m_slots;
    size_t m_mask = 0, m_count = 0;
    int m_shift = 64;
    bool m_active = false;
};

// One field of the source, read row by row: through the typed column that holds
// it when the source keeps one (resolved once for the whole read), otherwise
// through the row interface. Both ways give the same values.
class FieldAccess {
public:
    FieldAccess() = default;
    // columnRows maps each source row to its row in the typed columns. When it is empty, or the
    // field has no typed column, every read goes through the row interface.
    FieldAccess(const RowSource &src, int col, const std::vector<int> &columnRows)
        : m_src(&src), m_col(col), m_column(src.column(col)), m_rows(columnRows.data())
    {
        if (!m_column || columnRows.empty())
            return;
        switch (m_column->store()) {
        case dataset::Column::Store::Int32:
        case dataset::Column::Store::Int64:
            m_integers = true;
            m_numbers = true;
            break;
        case dataset::Column::Store::Float:
        case dataset::Column::Store::Decimal:
            m_numbers = true;
            break;
        case dataset::Column::Store::Text:
            m_texts = true;
            m_refs = m_column->textRefs();
            break;
        default:
            break;
        }
        // Dates and times read as the date-time serial, which the row interface computes.
        if (dataset::isDateTimeKind(src.field(col).kind))
            m_numbers = m_integers = false;
        if (m_numbers) {
            // A store may give only some of these arrays. Any that is null falls back to floatAt
            // or intAt in the reads below.
            m_i32 = m_column->int32Values();
            m_i64 = m_column->int64Values();
            m_f64 = m_column->floatValues();
        }
    }
    int col() const { return m_col; }
    // Whether the source lends the field's texts (text()).
    bool lendsTexts() const { return m_texts; }
    // Whether number() reads the column in place.
    bool typedNumbers() const { return m_numbers; }

    // A null cell reads as 0.0 on the typed path. The arrays are tried in the order float, 32-bit,
    // then 64-bit.
    double number(qint64 row) const
    {
        if (!m_numbers)
            return m_src->asFloat(row, m_col);
        const int r = m_rows[row];
        if (m_column->isNull(r))
            return 0.0;
        return m_f64 ? m_f64[r] : m_i32 ? double(m_i32[r]) : m_i64 ? double(m_i64[r]) : m_column->floatAt(r);
    }
    qint64 integer(qint64 row) const
    {
        if (!m_numbers)
            return m_src->asInteger(row, m_col);
        const int r = m_rows[row];
        if (m_column->isNull(r))
            return 0;
        if (m_i32)
            return m_i32[r];
        if (m_i64)
            return m_i64[r];
        // A non-integer column is rounded to the nearest integer with halves away from zero, so
        // 2.5 gives 3 and -2.5 gives -3.
        return m_integers ? m_column->intAt(r) : qint64(std::llround(number(row)));
    }
    // The text of a text field without a copy ("" for null); only when lendsTexts().
    QStringView text(qint64 row) const
    {
        const int r = m_rows[row];
        // The view points into the column's storage, so it stays valid only as long as the column
        // keeps the text unchanged.
        return m_column->isNull(r) ? QStringView() : m_column->textAt(r);
    }
    // The reference of a text field's text (see Column::textRefs); false for a null.
    // Only when lendsTexts().
    bool textRef(qint64 row, quint64 &ref) const
    {
        const int r = m_rows[row];
        if (m_column->isNull(r))
            return false;
        ref = m_refs[r];
        return true;
    }
    // Always goes through the row interface, whatever the store, so it formats the value as the
    // source shows it.
    QString displayText(qint64 row) const { return m_src->displayText(row, m_col); }

private:
    const RowSource *m_src = nullptr;
    int m_col = -1;
    const dataset::Column *m_column = nullptr;
    const int *m_rows = nullptr;
    // The column's values in place, for the stores that keep them so.
    const qint32 *m_i32 = nullptr;
    const qint64 *m_i64 = nullptr;
    const double *m_f64 = nullptr;
    const quint64 *m_refs = nullptr;
    bool m_numbers = false, m_integers = false, m_texts = false;
};

// The row of its typed columns of every row of the source, when the source keeps
// typed columns for any of `cols`; empty otherwise.
std::vector<int> typedColumnRows(const RowSource &src, const std::vector<int> &cols)
{
    std::vector<int> rows;
    // Negative columns, such as a composite dimension's -1, are ignored. With no typed column
    // among the rest, the empty result makes every FieldAccess use the row interface.
    if (std::none_of(cols.begin(), cols.end(), [&](int c) { return c >= 0 && src.column(c); }))
        return rows;
    const qint64 n = src.rowCount();
    rows.resize(size_t(n));
    // One entry per source row, so a source with millions of rows builds an int array of that
    // length once for all fields.
    for (qint64 r = 0; r < n; ++r)
        rows[size_t(r)] = src.columnRow(r);
    return rows;
}

} // namespace

// A summary field: its values in place for rows held in memory (a null reads as
// 0), otherwise through its field access.
struct TCustomPivotCube::SummaryReader {
    FieldAccess field;
    const double *values = nullptr;
    const std::uint8_t *null = nullptr;
    double value(qint64 row) const
    {
        // The in-place arrays are indexed by source row directly. When values is set, null must be
        // set too, since each read checks it first.
        return values ? (null[row] ? 0.0 : values[row]) : field.number(row);
    }
};

struct TCustomPivotCube::DimReader {
    TDimension *dim = nullptr;
    // Chosen once by dimensionReaders, this decides which of the tables below memberOfRow uses.
    TMemberKeyKind kind = TMemberKeyKind::Integer;
    // -1 for composite dimensions, which read the columns in `cols` instead.
    int col = -1;
    FieldAccess field;
    std::vector<int> cols;               // composite
    // Integer key to member position, used by Integer and by integer-keyed Lookup dimensions.
    QHash<qint64, int> ints;
    // Keyed by doubleBits, so 0 and -0 share a member.
    QHash<quint64, int> floats;
    TextMembers texts;
    RefMembers refs;                     // text fields the source lends
    // Text columns that hand out per-row codes: the member of every code, -1
    // until the code is first met (the last entry stands for null).
    MemoryRowSource::TextCodes codes;
    // Indexed by code, with textCount as the index for null. Its size is textCount + 1 whenever
    // the source hands out codes, and 0 otherwise.
    std::vector<int> memberOfCode;
    QHash<QString, int> display;
    // One (value, record) pair per kept row, held until buildRanges can assign the ranges once all
    // values are known.
    std::vector<std::pair<double, qint64>> rangeValues;
    // One flag per lookup member, set when a fact row matches it.
    std::vector<char> used;              // lookup
    // A cache of fact texts already resolved to a member, filled in front of the binary search of
    // lookupMember.
    QHash<QString, int> lookupText;      // lookup: exact spelling -> position
};

void TCustomPivotCube::openFactSource()
{
    if (m_summaries.empty())
        raiseCode(cmNoSummary);
    if (m_dimensions.empty())
        raiseCode(cmNoDimension);
    // The previous fact table and key set are dropped before any check that could fail, so a
    // failed read leaves neither behind.
    m_facts.reset();
    m_keySet.reset();
    if (!m_dataSet)
        raiseCode(cmNoDataSet);
    if (!isSourceOpen(*m_dataSet)) {
        try {
            openDataSet();
        } catch (const XhError &) {
            // Any connection failure is reported as cmNoConnection, whatever openDataSet recorded.
            raiseCode(cmNoConnection);
        }
    }
}

int TCustomPivotCube::factColumn(const QString &name) const
{
    const int c = indexOfColumn(*m_dataSet, name);
    // Leaves m_errorCode alone. Inside readFactTable, the catch turns any failure into
    // cmReadingFacts.
    if (c < 0)
        throw ECubeError(QStringLiteral("Campo '%1' não encontrado").arg(name));
    return c;
}

void TCustomPivotCube::readFactTable()
{
    openFactSource();
    try {
        RowSource &src = *m_dataSet;
        if (m_progressRunning)
            progressStep(QStringLiteral("Lendo tabela factível..."));
        std::vector<DimReader> readers = dimensionReaders();
        std::vector<int> sumCols;
        for (const auto &s : m_summaries)
            sumCols.push_back(factColumn(s->FieldName));
        std::vector<int> typedCols = sumCols;
        for (const DimReader &r : readers)
            typedCols.push_back(r.col);
        // Computed once for all summary and dimension columns, so every FieldAccess shares one
        // source-to-column row map.
        const std::vector<int> columnRows = typedColumnRows(src, typedCols);
        for (DimReader &r : readers) {
            if (r.col >= 0)
                r.field = FieldAccess(src, r.col, columnRows);
            // Reference matching is tried only for text dimensions whose source lends texts and
            // hands out no codes, since codes resolve members on their own.
            if (r.kind == TMemberKeyKind::Text && r.memberOfCode.empty() && r.field.lendsTexts())
                r.refs.start();
        }
        std::vector<SummaryReader> sums(sumCols.size());
        // A memory source gives its summary values in place. SummaryReader then reads them
        // directly instead of through FieldAccess.
        const auto *memory = dynamic_cast<const MemoryRowSource *>(&src);
        for (size_t s = 0; s < sums.size(); ++s) {
            sums[s].field = FieldAccess(src, sumCols[s], columnRows);
            if (memory)
                memory->numberColumn(sumCols[s], sums[s].values, sums[s].null);
        }
        const std::vector<int> keyCols = openKeySet();
        readFactRows(readers, sums, keyCols);
        finishDimensions(readers);
    } catch (...) {
        // Codes set earlier by openFactSource stay, since it runs outside this try. Any failure
        // from here on is reported as cmReadingFacts.
        m_errorCode = cmReadingFacts;
        throw;
    }
}

std::vector<TCustomPivotCube::DimReader> TCustomPivotCube::dimensionReaders()
{
    const RowSource &src = *m_dataSet;
    std::vector<DimReader> readers(m_dimensions.size());
    for (size_t d = 0; d < readers.size(); ++d) {
        DimReader &r = readers[d];
        TDimension &dim = *m_dimensions[d];
        r.dim = &dim;
        const TDimSum &item = *m_map.Items(dim.MapIndex);
        if (!dim.Composite)
            r.col = factColumn(dim.FieldName);
        // The kind is chosen in this order: transformation, lookup, composite, text, integer,
        // float, then display as a last resort. So a transformed field with a lookup is read as
        // ranges.
        if (dim.m_transformation) {
            r.kind = TMemberKeyKind::Ranges;
        } else if (dim.m_hasLookup) {
            r.kind = TMemberKeyKind::Lookup;
            // Lookup dimensions keep the members that readDimensionLookup loaded; these tables map
            // fact values onto those members.
            r.used.assign(size_t(dim.MemberCount()), 0);
            for (size_t p = 0; p < dim.m_textKeys.size(); ++p)
                r.lookupText.insert(dim.m_textKeys[p], int(p));
            for (size_t p = 0; p < dim.m_intKeys.size(); ++p)
                r.ints.insert(dim.m_intKeys[p], int(p));
        } else if (dim.Composite) {
            r.kind = TMemberKeyKind::Composite;
            const QStringList names = dim.ComposedFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
            for (const QString &n : names)
                r.cols.push_back(factColumn(n.trimmed()));
            // A composite dimension is keyed by its joined texts, whatever the types of its parts.
            dim.m_textKeyFlag = true;
        } else if (dim.m_textKeyFlag) {
            r.kind = TMemberKeyKind::Text;
            r.texts.members.keys = &dim.m_textKeys;
            const auto *memory = dynamic_cast<const MemoryRowSource *>(&src);
            if (memory && memory->textCodes(r.col, r.codes)) {
                // Sized for every code plus null, and the member tables are reserved to match, so
                // the read itself does not need to grow them.
                r.memberOfCode.assign(size_t(r.codes.textCount) + 1, -1);
                r.texts.members.reserve(r.codes.textCount + 1);
                dim.m_textKeys.reserve(size_t(r.codes.textCount) + 1);
                dim.m_sequence.reserve(size_t(r.codes.textCount) + 1);
            }
        } else if (isIntegerFieldType(item.BaseFieldType)) {
            r.kind = TMemberKeyKind::Integer;
        } else if (isFloatFieldType(item.BaseFieldType)) {
            r.kind = TMemberKeyKind::Float;
        } else {
            r.kind = TMemberKeyKind::Display;
        }
        dim.m_kind = r.kind;
        // Any dimension not read through a lookup starts with no members, since the fact read
        // creates every one of them.
        if (r.kind != TMemberKeyKind::Lookup) {
            dim.m_intKeys.clear();
            dim.m_textKeys.clear();
            dim.m_sequence.clear();
            dim.m_parents.clear();
            dim.m_attributes.clear();
        }
        // These kinds caption their members through the default attribute, so the attribute is
        // created and named default before the first member is added.
        if (r.kind == TMemberKeyKind::Ranges || r.kind == TMemberKeyKind::Composite
            || r.kind == TMemberKeyKind::Text || r.kind == TMemberKeyKind::Float
            || r.kind == TMemberKeyKind::Display) {
            dim.m_defaultAttribute = TDimension::DefaultAttributeName;
            dim.attribute(TDimension::DefaultAttributeName);
        }
    }
    return readers;
}

std::vector<int> TCustomPivotCube::openKeySet()
{
    // The key set: one field per name of KeyFields, typed as its source field.
    std::vector<int> keyCols;
    // Without key fields no key set is made and keyCols stays empty, which tells the row readers
    // to append nothing.
    if (KeyFields.trimmed().isEmpty())
        return keyCols;
    const RowSource &src = *m_dataSet;
    m_keySet = std::make_unique<TKeySet>();
    int at = 1;
    while (at <= KeyFields.size()) {
        const QString name = NextListItem(KeyFields, at);
        // Empty names in the list are skipped. Each remaining name must be a source column, or
        // factColumn throws.
        if (name.isEmpty())
            continue;
        const int c = factColumn(name);
        m_keySet->AddField(src.field(c).name, fieldTypeOf(src.field(c)));
        keyCols.push_back(c);
    }
    m_keySet->Open();
    return keyCols;
}

void TCustomPivotCube::readFactRows(std::vector<DimReader> &readers, const std::vector<SummaryReader> &sums,
                                    const std::vector<int> &keyCols)
{
    const RowSource &src = *m_dataSet;
    m_facts = std::make_unique<TFactTable>(int(readers.size()), int(sums.size()));
    TFactTable &facts = *m_facts;
    const qint64 rows = src.rowCount();
    // Space for every source row is set aside up front, so each reader writes at a fixed index
    // without any reallocation.
    facts.resizeRecords(rows);
    // Only a lookup dimension can drop a row, and only then is the slower row-by-row read needed.
    const bool mayDrop = std::any_of(readers.begin(), readers.end(),
                                     [](const DimReader &r) { return r.kind == TMemberKeyKind::Lookup; });
    if (mayDrop)
        readFactRowsByRow(readers, sums, keyCols);
    else
        readFactRowsByBlock(readers, sums, keyCols);
    // Trims the table to the records actually kept, giving back memory when rows were dropped.
    facts.resizeRecords(facts.m_count);
}

void TCustomPivotCube::reportRowsRead(qint64 from, qint64 to)
{
    if (!m_progressRunning)
        return;
    // One step for each multiple of 500 in (from, to]. For from 4096 and to 8192 that is 4500 to
    // 8000, eight steps, and by row a step comes whenever row + 1 is a multiple of 500.
    for (qint64 n = (from / 500 + 1) * 500; n <= to; n += 500)
        progressStep(QStringLiteral("Linhas lidas: ") + formatThousands(double(n)));
}

void TCustomPivotCube::readFactRowsByRow(std::vector<DimReader> &readers, const std::vector<SummaryReader> &sums,
                                         const std::vector<int> &keyCols)
{
    const RowSource &src = *m_dataSet;
    TFactTable &facts = *m_facts;
    const qint64 rows = src.rowCount();
    const int nd = int(readers.size());
    for (qint64 row = 0; row < rows; ++row) {
        // The next record number. It advances only for kept rows, so a dropped row's partial
        // members are overwritten by the next kept row.
        const qint64 rec = facts.m_count;
        bool dropped = false;
        for (int d = 0; d < nd && !dropped; ++d) {
            const int pos = memberOfRow(readers[size_t(d)], row, rec);
            if (pos < 0) {
                // A row whose lookup value is missing is left out: the range values
                // the earlier dimensions took from it go too.
                for (int e = 0; e < d; ++e) {
                    auto &rv = readers[size_t(e)].rangeValues;
                    // Only the pair added for this record is removed, since range readers push
                    // exactly one pair per row they are asked about.
                    if (!rv.empty() && rv.back().second == rec)
                        rv.pop_back();
                }
                dropped = true;
                break;
            }
            facts.m_members[size_t(d)][size_t(rec)] = pos;
        }
        if (!dropped) {
            for (size_t s = 0; s < sums.size(); ++s)
                facts.m_values[s][size_t(rec)] = sums[s].value(row);
            ++facts.m_count;
            // Keys of dropped rows are not kept, so that key records stay
            // under the fact record numbers.
            if (!keyCols.empty())
                m_keySet->AppendRecord(src, row, keyCols);
        }
        reportRowsRead(row, row + 1);
    }
}

void TCustomPivotCube::readFactRowsByBlock(std::vector<DimReader> &readers, const std::vector<SummaryReader> &sums,
                                           const std::vector<int> &keyCols)
{
    // No row is left out, so record and row numbers are the same: the rows are
    // read a block at a time, one dimension after the other, which keeps the
    // member tables of one dimension at hand for the whole block.
    const RowSource &src = *m_dataSet;
    TFactTable &facts = *m_facts;
    const qint64 rows = src.rowCount();
    constexpr qint64 kBlock = 4096;
    for (qint64 from = 0; from < rows; from += kBlock) {
        const qint64 to = std::min(rows, from + kBlock);
        for (size_t d = 0; d < readers.size(); ++d)
            membersOfRows(readers[d], from, to, facts.m_members[d].data());
        for (size_t s = 0; s < sums.size(); ++s) {
            double *values = facts.m_values[s].data();
            for (qint64 row = from; row < to; ++row)
                values[row] = sums[s].value(row);
        }
        if (!keyCols.empty())
            for (qint64 row = from; row < to; ++row)
                m_keySet->AppendRecord(src, row, keyCols);
        facts.m_count = to;
        reportRowsRead(from, to);
    }
}

// Fills out[from, to) with members. Integer keys and non-lent texts go row by row. Lent texts go
// first through the reference table while it is active, then through the prefetching pipeline for
// the rest of the block. If the reference table gives up partway, the pipeline starts from that
// row.
void TCustomPivotCube::membersOfRows(DimReader &r, qint64 from, qint64 to, std::int32_t *out)
{
    if (r.kind == TMemberKeyKind::Integer) {
        for (qint64 row = from; row < to; ++row)
            out[row] = integerMember(r, r.field.integer(row));
        return;
    }
    if (r.kind != TMemberKeyKind::Text || !r.memberOfCode.empty() || !r.field.lendsTexts()) {
        for (qint64 row = from; row < to; ++row)
            out[row] = memberOfRow(r, row, row);
        return;
    }
    for (; from < to && r.refs.active(); ++from)
        out[from] = textMember(r, from);
    // Texts lent by the source: the hashes of a few rows ahead are taken first and
    // their slots asked for, so that the probes of a large member table overlap.
    constexpr qint64 kAhead = 16;
    // A ring of 16 entries indexed by row % 16 holds the views and hashes of the rows taken ahead.
    QStringView views[kAhead];
    std::uint64_t hashes[kAhead];
    const auto take = [&](qint64 row) {
        const size_t k = size_t(row % kAhead);
        views[k] = r.field.text(row);
        hashes[k] = ExactTexts::hashOf(views[k]);
        r.texts.spellings.prefetch(hashes[k]);
    };
    // Fills the ring with the first rows before the loop starts consuming it.
    for (qint64 row = from; row < std::min(to, from + kAhead); ++row)
        take(row);
    for (qint64 row = from; row < to; ++row) {
        const size_t k = size_t(row % kAhead);
        // The view and hash are copied out before take() refills the same ring entry with row +
        // 16.
        const QStringView view = views[k];
        const std::uint64_t h = hashes[k];
        if (row + kAhead < to)
            take(row + kAhead);
        const int pos = r.texts.spellings.find(view, h);
        // A miss copies the text only when it becomes a new spelling.
        out[row] = pos >= 0 ? pos : newSpelling(r, view.toString());
    }
}

int TCustomPivotCube::memberOfRow(DimReader &r, qint64 row, qint64 rec)
{
    switch (r.kind) {
    case TMemberKeyKind::Integer: return integerMember(r, r.field.integer(row));
    case TMemberKeyKind::Text: return textMember(r, row);
    case TMemberKeyKind::Float: return floatMember(r, r.field.number(row));
    case TMemberKeyKind::Display: return displayMember(r, r.field.displayText(row));
    case TMemberKeyKind::Composite: return compositeMember(r, row);
    case TMemberKeyKind::Lookup: return lookupMember(r, row);
    case TMemberKeyKind::Ranges:
        // A range dimension returns 0 as a placeholder. buildRanges writes the real range into the
        // member column once every value is known.
        r.rangeValues.emplace_back(r.field.number(row), rec);
        return 0;
    }
    return 0;
}

// Members are numbered in the order their keys first appear among the rows.
int TCustomPivotCube::integerMember(DimReader &r, qint64 key)
{
    auto it = r.ints.constFind(key);
    if (it != r.ints.constEnd())
        return it.value();
    TDimension &dim = *r.dim;
    const int pos = int(dim.m_intKeys.size());
    dim.m_intKeys.push_back(key);
    dim.m_sequence.push_back(pos);
    r.ints.insert(key, pos);
    return pos;
}

int TCustomPivotCube::textMember(DimReader &r, qint64 row)
{
    TDimension &dim = *r.dim;
    if (!r.memberOfCode.empty()) {
        // A null row takes the extra last code. Each code is resolved once, and later rows with
        // that code cost one array read.
        const std::int32_t code = r.codes.null[row] ? r.codes.textCount : r.codes.code[row];
        int &member = r.memberOfCode[size_t(code)];
        if (member < 0) {
            // Null becomes the empty text, which shares a member with any empty string met through
            // a code.
            const QString text = code < r.codes.textCount ? r.codes.texts[code] : QString();
            const int fresh = int(dim.m_textKeys.size());
            member = r.texts.members.memberOf(text, fresh);
            if (member == fresh) {
                dim.m_textKeys.push_back(text);
                dim.m_sequence.push_back(fresh);
            }
        }
        return member;
    }
    // A text the source lends is looked up without a copy; it is copied only
    // when it becomes a new spelling.
    if (r.field.lendsTexts()) {
        quint64 ref = 0;
        // Null texts have no reference, so they always go through the spelling lookup.
        const bool byRef = r.refs.active() && r.field.textRef(row, ref);
        if (byRef) {
            const int pos = r.refs.find(ref);
            if (pos >= 0)
                return pos;
        }
        const QStringView view = r.field.text(row);
        int pos = r.texts.spellings.find(view);
        if (pos < 0)
            pos = newSpelling(r, view.toString());
        // row + 1 is the number of rows read so far, which the give-up test in RefMembers::insert
        // needs.
        if (byRef)
            r.refs.insert(ref, pos, row + 1);
        return pos;
    }
    const QString text = r.field.displayText(row);
    // A text sharing its characters with a recent one is resolved without hashing it.
    int pos = r.texts.findRecent(text);
    if (pos >= 0)
        return pos;
    pos = r.texts.spellings.find(text);
    if (pos < 0)
        pos = newSpelling(r, text);
    r.texts.remember(text, pos);
    return pos;
}

// The spelling also goes into `spellings`, so the next row with the exact spelling hits there.
// "Paris" and later "PARIS" become one member, keyed and captioned by "Paris".
int TCustomPivotCube::newSpelling(DimReader &r, const QString &text)
{
    // A spelling not met yet: the member of its case-folded text, new when none.
    TDimension &dim = *r.dim;
    const int fresh = int(dim.m_textKeys.size());
    const int pos = r.texts.members.memberOf(text, fresh);
    if (pos == fresh) {
        dim.m_textKeys.push_back(text);
        dim.m_sequence.push_back(pos);
    }
    r.texts.spellings.insert(text, pos);
    return pos;
}

int TCustomPivotCube::floatMember(DimReader &r, double v)
{
    const quint64 bits = doubleBits(v);
    auto it = r.floats.constFind(bits);
    if (it != r.floats.constEnd())
        return it.value();
    TDimension &dim = *r.dim;
    // Float members keep no keys. The position is the member count so far, and the caption is
    // taken from the first value met.
    const int pos = int(dim.m_sequence.size());
    dim.m_sequence.push_back(pos);
    dim.attribute(TDimension::DefaultAttributeName).values.push_back(floatCaption(v));
    r.floats.insert(bits, pos);
    return pos;
}

int TCustomPivotCube::displayMember(DimReader &r, const QString &text)
{
    // The match is exact and case-sensitive, so "a" and "A" become two members.
    auto it = r.display.constFind(text);
    if (it != r.display.constEnd())
        return it.value();
    TDimension &dim = *r.dim;
    const int pos = int(dim.m_sequence.size());
    dim.m_sequence.push_back(pos);
    dim.attribute(TDimension::DefaultAttributeName).values.push_back(text);
    r.display.insert(text, pos);
    return pos;
}

// Parts "BR" and "SP" give member "BR" with parent -1 and member "BR;SP" with parent "BR". The
// deepest member is returned, and each member's caption is its last part.
int TCustomPivotCube::compositeMember(DimReader &r, qint64 row)
{
    // Every prefix of the joined parts is a member of its own, the parent of the next.
    TDimension &dim = *r.dim;
    const RowSource &src = *m_dataSet;
    QString joined;
    int parent = -1;
    for (size_t k = 0; k < r.cols.size(); ++k) {
        const QString part = src.displayText(row, r.cols[k]);
        joined = k == 0 ? part : joined + QLatin1Char(';') + part;
        auto it = r.texts.exact.constFind(joined);
        int p;
        if (it != r.texts.exact.constEnd()) {
            p = it.value();
        } else {
            // Only a miss on the exact spelling pays for case folding. The exact spelling is then
            // cached for the member found or made.
            const QString folded = joined.toCaseFolded();
            auto jt = r.texts.folded.constFind(folded);
            if (jt != r.texts.folded.constEnd()) {
                p = jt.value();
            } else {
                p = int(dim.m_textKeys.size());
                dim.m_textKeys.push_back(joined);
                dim.m_sequence.push_back(p);
                dim.m_parents.push_back(parent);
                dim.attribute(TDimension::DefaultAttributeName).values.push_back(part);
                r.texts.folded.insert(folded, p);
            }
            r.texts.exact.insert(joined, p);
        }
        parent = p;
    }
    return parent;
}

int TCustomPivotCube::lookupMember(DimReader &r, qint64 row)
{
    // -1 when the dimension table lacks the value and the options say to leave the
    // row out; an error when they do not.
    TDimension &dim = *r.dim;
    int p = -1;
    QString shown;
    if (dim.m_textKeyFlag) {
        const QString key = r.field.displayText(row);
        auto it = r.lookupText.constFind(key);
        if (it != r.lookupText.constEnd()) {
            p = it.value();
        } else {
            // A binary search by CompareValues over text keys kept in that order by
            // fillLookupMembers. Only hits are cached, so a missing key is searched again on every
            // row that brings it.
            int lo = 0, hi = int(dim.m_textKeys.size()) - 1;
            while (lo <= hi && p < 0) {
                const int mid = (lo + hi) / 2;
                const int c = TStringArray::CompareValues(dim.m_textKeys[size_t(mid)], key);
                if (c < 0)
                    lo = mid + 1;
                else if (c > 0)
                    hi = mid - 1;
                else
                    p = mid;
            }
            if (p >= 0)
                r.lookupText.insert(key, p);
        }
        shown = key;
    } else {
        const qint64 key = r.field.integer(row);
        p = r.ints.value(key, -1);
        shown = QString::number(key);
    }
    if (p < 0) {
        // With lvIgnoreSumValue the row is dropped silently. Otherwise the whole build fails with
        // the dimension and the value named.
        if (m_options.LookupHasntTheValue == lvIgnoreSumValue)
            return -1;
        throw ELookupHasntTheValueError(
            QStringLiteral("Uma tabela de dimensão não tem o valor da tabela factível. \r\n"
                           "Dimensão: %1\r\nValor da Dimensão: %2")
                .arg(dim.DisplayName, shown));
    }
    r.used[size_t(p)] = 1;
    return p;
}

void TCustomPivotCube::finishDimensions(std::vector<DimReader> &readers)
{
    for (DimReader &r : readers) {
        TDimension &dim = *r.dim;
        if (r.kind == TMemberKeyKind::Lookup) {
            dim.m_used.clear();
            // The member positions that at least one fact row matched, in ascending order.
            for (size_t p = 0; p < r.used.size(); ++p)
                if (r.used[p])
                    dim.m_used.push_back(int(p));
        } else if (r.kind == TMemberKeyKind::Composite) {
            dim.m_hierarchical = true;
        }
    }
    // Ranges are built last, after every row has been read and dropped rows' values have been
    // removed.
    for (DimReader &r : readers)
        if (r.kind == TMemberKeyKind::Ranges)
            buildRanges(*r.dim, r.rangeValues);
}

void TCustomPivotCube::buildRanges(TDimension &dim, std::vector<std::pair<double, qint64>> &values)
{
    // Equal values keep the latest record first, as the sorted insert leaves them.
    std::stable_sort(values.begin(), values.end(), [](const auto &a, const auto &b) {
        // Values are ordered by valueLess, and values that neither side calls less are ordered by
        // record, latest first.
        if (valueLess(a.first, b.first) || valueLess(b.first, a.first))
            return valueLess(a.first, b.first);
        return a.second > b.second;
    });
    const int n = int(values.size());
    const int c = dim.m_rangeCount;
    auto &captions = dim.attribute(TDimension::DefaultAttributeName).values;
    captions.clear();
    dim.m_sequence.clear();
    dim.m_intKeys.clear();
    if (n == 0)
        return;
    const double minV = values.front().first;
    const double maxV = values.back().first;
    // Finds this dimension's index, which selects its member column in the fact table.
    const int dimIndex = int(std::find_if(m_dimensions.begin(), m_dimensions.end(),
                                          [&](const auto &p) { return p.get() == &dim; })
                             - m_dimensions.begin());
    auto &members = m_facts->m_members[size_t(dimIndex)];
    // With fewer than two ranges, every record falls in range 0, captioned from the minimum to the
    // maximum.
    if (c < 2) {
        for (const auto &v : values)
            members[size_t(v.second)] = 0;
        dim.m_sequence.push_back(0);
        dim.m_intKeys.push_back(0);
        captions.push_back(formatG(minV) + QStringLiteral(" <= X <= ") + formatG(maxV));
        return;
    }
    std::vector<int> bounds;
    if (dim.m_transformMethod == tmEqualRange) {
        // Equal-width ranges. Each bound is the first index whose value reaches the next edge. For
        // values 0 to 9 and c = 3 the edges are 3 and 6, giving bounds [3, 6].
        const double step = (maxV - minV) / c;
        double e = minV + step;
        for (int j = 0; j < c - 1; ++j) {
            int b = int(std::lower_bound(values.begin(), values.end(), e,
                                         [](const auto &v, double x) { return v.first < x; })
                        - values.begin());
            bounds.push_back(std::min(b, n - 1));
            e += step;
        }
    } else {
        // Equal-count ranges. nearbyint rounds halves to even under the default mode, so n = 10
        // and c = 4 give the edges 2.5, 5 and 7.5 and the bounds [2, 5, 8].
        const double step = double(n) / c;
        double e = step;
        for (int j = 0; j < c - 1; ++j) {
            bounds.push_back(std::min(int(std::nearbyint(e)), n - 1));
            e += step;
        }
    }
    int prev = -1;
    // Range j takes the sorted indexes after the previous bound up to bounds[j]. Bounds [2, 5, 8]
    // over 10 values give ranges of 3, 3, 3 and 1 values.
    for (int j = 0; j < c - 1; ++j) {
        for (int k = prev + 1; k <= bounds[size_t(j)]; ++k)
            members[size_t(values[size_t(k)].second)] = j;
        // prev only grows, so a bound that does not pass the previous one assigns nothing and
        // leaves its range empty.
        prev = std::max(prev, bounds[size_t(j)]);
    }
    // Whatever lies past the last bound goes to the final range.
    for (int k = prev + 1; k < n; ++k)
        members[size_t(values[size_t(k)].second)] = c - 1;
    for (int j = 0; j < c; ++j) {
        dim.m_sequence.push_back(j);
        dim.m_intKeys.push_back(j);
        QString caption;
        // Captions are built from the values at the bounds. With bounds [3, 6] over values 0 to 9,
        // they read 0 <= X <= 3, 3 < X <= 6 and 6 <= X <= 9.
        if (j == 0)
            caption = formatG(minV) + QStringLiteral(" <= X <= ") + formatG(values[size_t(bounds[0])].first);
        else if (j == c - 1)
            caption = formatG(values[size_t(bounds[size_t(j - 1)])].first) + QStringLiteral(" <= X <= ") + formatG(maxV);
        else
            caption = formatG(values[size_t(bounds[size_t(j - 1)])].first) + QStringLiteral(" < X <= ")
                + formatG(values[size_t(bounds[size_t(j)])].first);
        captions.push_back(caption);
    }
}

} // namespace ombrix::cube
