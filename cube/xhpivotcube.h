#pragma once
// The cube component: turns the rows of an open source into dimensions with
// members, summaries and a fact table (one record per source row).
#include "cube/xharrays.h"
#include "cube/xhconsts.h"
#include "cube/xhlargeblock.h"
#include "cube/xhrowsource.h"
#include "cube/xhsrcflds.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace ombrix::cube {

class TDimSums;
class TCustomPivotCube;

// Lookup of one composed field of a composite dimension.
struct TDimCollectionItem {
    RowSource *LookupDataSet = nullptr;
    QString ID_Field;
    QString Name_Field;
    QString FormatString;
    QString FieldName;
    void SetLookupDataSet(RowSource *ds);
};

// One item of the dimension map: how a source field is used.
class TDimSum {
public:
    explicit TDimSum(TDimSums *owner) : m_owner(owner) {}

    QString BaseFieldName;
    TFieldType BaseFieldType = ftUnknown;
    QString DisplayName;
    TDimSumType DimSumType = dsUnknown;
    QString ID_Field;
    QString ParentID_Field;
    TDimGroup DimGroup = dgRow;
    TTotalAppearance TotalAppearance = taLast;
    bool Composite = false;
    QString ComposedFields;
    std::vector<TDimCollectionItem> DimCollection;
    QString Attributes;
    TDimSortType SortType = dsDatabase;
    bool EnableTransformation = false;
    int SeriesMemberCount = 0;
    TTransformMethod TransformMethod = tmEqualDensity;

    RowSource *LookupDataSet() const { return m_lookup; }
    void SetLookupDataSet(RowSource *ds);
    QString DefaultAttribute() const { return m_defaultAttribute; }
    void SetDefaultAttribute(const QString &name);
    QString Name_Field() const { return m_defaultAttribute; }
    void SetName_Field(const QString &name) { SetDefaultAttribute(name); }

    int Index() const;
    void SetIndex(int index);
    void MoveBeforeUnknown();

private:
    TDimSums *m_owner;
    RowSource *m_lookup = nullptr;
    QString m_defaultAttribute;
};

class TDimSums {
public:
    TDimSum *Add();
    int Count() const { return int(m_items.size()); }
    TDimSum *Items(int i) const { return m_items.at(size_t(i)).get(); }
    void Delete(int i);
    void Clear() { m_items.clear(); }
    int IndexOf(const TDimSum *item) const;
    void Move(int from, int to);

    void NormalizeComposedFields();
    int IndexOfField(const QString &name, TFieldType type) const;
    TDimSum *FindByFieldName(const QString &name) const;
    TDimSum *FindSummaryItem(const QString &name) const;
    int DimensionCount() const;
    int SummaryCount() const;
    int FirstUnknownIndex() const;

private:
    std::vector<std::unique_ptr<TDimSum>> m_items;
};

struct TPivotCubeOptions {
    bool ShowProgressBar = true;
    TLookupHasntTheValue LookupHasntTheValue = lvException;
};

class TDimensionOrSummary {
public:
    virtual ~TDimensionOrSummary() = default;
    int MapIndex = -1;
    QString FieldName;
    QString DisplayName;
    bool Composite = false;
    QString ComposedFields;
};

class TSummary : public TDimensionOrSummary {};

class TFactTable;
class TDimension;
// Stream sections of a fact table and of a dimension (see cube/xhstreamed.h).
void ReadFromStream(TMemoryStream &s, TFactTable &t);
void WriteToStream(TMemoryStream &s, const TDimension &d);
void ReadFromStream(TMemoryStream &s, TDimension &d);

// How the members of a dimension are keyed while reading the facts.
enum class TMemberKeyKind {
    Integer,    // 64-bit integer value
    Text,       // display text, merged case-insensitively
    Float,      // exact value, captioned with a decimal comma
    Display,    // display text, exact (dates and times)
    Composite,  // joined display texts of the composed fields
    Lookup,     // key of the lookup dataset
    Ranges      // value ranges of a numeric field
};

class TDimension : public TDimensionOrSummary {
public:
    static inline const QString DefaultAttributeName = QStringLiteral("Atributo padrão");

    int MemberCount() const { return int(m_sequence.size()); }
    bool HasTextKeys() const { return m_textKeyFlag; }
    bool HasLookup() const { return m_hasLookup; }
    bool Hierarchical() const { return m_hierarchical; }
    TMemberKeyKind KeyKind() const { return m_kind; }
    TDimGroup Area() const { return m_area; }
    TTotalAppearance TotalAppearance() const { return m_totalAppearance; }
    TDimSortType SortType() const { return m_sortType; }
    QString DefaultAttribute() const { return m_defaultAttribute; }

    // Key of the member at `position`: its integer key (the position itself
    // for members keyed by text) and its text key (empty for integer keys).
    qint64 IntegerKey(int position) const;
    QString TextKey(int position) const;
    // First-appearance (or lookup row) rank of the member.
    int Sequence(int position) const { return m_sequence.at(size_t(position)); }
    // Parent member position, -1 at the top or without hierarchy.
    int Parent(int position) const;
    // Sorted member positions that occur in the facts (lookup dimensions only).
    const std::vector<int> &UsedMembers() const { return m_used; }

    QStringList AttributeNames() const;
    const std::vector<QString> *AttributeValues(const QString &name) const;
    // The caption rule: current attribute, else text key, else the integer key's text.
    QString MemberCaption(int position, const QString &attribute) const;
    QString MemberCaption(int position) const { return MemberCaption(position, m_defaultAttribute); }
    // Position of the member with that caption-independent key, -1 when absent.
    int FindIntegerKey(qint64 key) const;
    int FindTextKey(const QString &key, bool caseSensitive) const;

private:
    friend class TCustomPivotCube;
    friend void WriteToStream(TMemoryStream &s, const TDimension &d);
    friend void ReadFromStream(TMemoryStream &s, TDimension &d);
    struct Attribute {
        QString name;
        std::vector<QString> values;
    };
    Attribute &attribute(const QString &name);

    TMemberKeyKind m_kind = TMemberKeyKind::Integer;
    bool m_textKeyFlag = false;
    bool m_hasLookup = false;
    bool m_hierarchical = false;
    TDimGroup m_area = dgRow;
    TTotalAppearance m_totalAppearance = taLast;
    TDimSortType m_sortType = dsDatabase;
    QString m_defaultAttribute;
    bool m_transformation = false;
    TTransformMethod m_transformMethod = tmEqualDensity;
    int m_rangeCount = 0;
    std::vector<TDimCollectionItem> m_components;

    std::vector<qint64> m_intKeys;       // by position
    std::vector<QString> m_textKeys;     // by position (text, composite and lookup text keys)
    std::vector<int> m_sequence;         // by position
    std::vector<int> m_parents;          // by position, empty without hierarchy
    std::vector<int> m_used;             // lookup dimensions
    std::vector<Attribute> m_attributes; // sorted by name
};

// Fact table: per record the member position of every dimension and the value
// of every summary (held column by column).
class TFactTable {
public:
    TFactTable(int dimensionCount, int summaryCount);
    int DimensionCount() const { return int(m_members.size()); }
    int SummaryCount() const { return int(m_values.size()); }
    qint64 Count() const { return m_count; }
    std::int32_t Member(qint64 record, int dimension) const { return m_members[size_t(dimension)][size_t(record)]; }
    double Value(qint64 record, int summary) const { return m_values[size_t(summary)][size_t(record)]; }
    const std::int32_t *MemberColumn(int dimension) const { return m_members[size_t(dimension)].data(); }
    const double *ValueColumn(int summary) const { return m_values[size_t(summary)].data(); }
    size_t MemoryBytes() const;

private:
    friend class TCustomPivotCube;
    friend void ReadFromStream(TMemoryStream &s, TFactTable &t);
    void resizeRecords(qint64 n);
    std::vector<std::vector<std::int32_t, TLargeBlockAllocator<std::int32_t>>> m_members;
    std::vector<std::vector<double, TLargeBlockAllocator<double>>> m_values;
    qint64 m_count = 0;
};

// The values of the key fields (KeyFields) of every fact record, under the
// fact table's record numbers. Fields of types other than text, integer,
// Boolean, real, currency and date-time keep empty values.
class TKeySet : public TDatasetArray {};

// A pivot layout model that follows the cube's changes.
class ICubeListener {
public:
    virtual ~ICubeListener() = default;
    virtual void CubeChanged(TCubeChange code, TCustomPivotCube *cube) = 0;
    // The cube is going away: forget it.
    virtual void CubeDestroyed(TCustomPivotCube *cube) { (void)cube; }
};

// Build progress: title, then texts; returning false from Step cancels.
class ICubeProgress {
public:
    virtual ~ICubeProgress() = default;
    virtual void Begin(const QString &title) { (void)title; }
    virtual bool Step(const QString &text) = 0;
    virtual void End() {}
};

class TCustomPivotCube {
public:
    TCustomPivotCube();
    virtual ~TCustomPivotCube();
    TCustomPivotCube(const TCustomPivotCube &) = delete;
    TCustomPivotCube &operator=(const TCustomPivotCube &) = delete;

    static inline const QString ProgressTitle = QStringLiteral("Contruindos dados do Cubo...");

    RowSource *DataSet() const { return m_dataSet; }
    void SetDataSet(RowSource *ds);
    TDimSums &DimensionMap() { return m_map; }
    const TDimSums &DimensionMap() const { return m_map; }
    TPivotCubeOptions Options() const { return m_options; }
    void SetOptions(const TPivotCubeOptions &o);
    const TSourceFields &SourceFields() const { return m_sourceFields; }

    bool Active() const { return m_active; }
    void SetActive(bool value);
    int ErrorCode() const { return m_errorCode; }

    bool SyncDimensionMap();
    TDimSum *SetFieldAsDimension(const QString &fieldName, TDimGroup area);
    TDimSum *SetFieldAsSummary(const QString &fieldName);
    QString GetDimensionName(int index) const;
    QString GetDimensionFieldName(int index) const;

    int DimensionCount() const { return int(m_dimensions.size()); }
    int SummaryCount() const { return int(m_summaries.size()); }
    TDimension *Dimensions(int i) const { return m_dimensions.at(size_t(i)).get(); }
    TSummary *Summaries(int i) const { return m_summaries.at(size_t(i)).get(); }
    const TFactTable *FactTable() const { return m_facts.get(); }
    // None when the cube has no key fields or was never built.
    const TKeySet *KeySet() const { return m_keySet.get(); }
    TKeySet *KeySet() { return m_keySet.get(); }
    // Writes the value of a summary of one fact record (an edited fact); the layout
    // models recompute their cells themselves.
    void SetFactValue(qint64 record, int summary, double value);

    void AddListener(ICubeListener *listener);
    void RemoveListener(ICubeListener *listener);
    void NotifyListeners(TCubeChange code);

    // Set when a build shows progress (ShowProgressBar); not owned.
    void SetProgress(ICubeProgress *progress) { m_progress = progress; }
    // Called with true before a build without progress and false after it (busy cursor).
    std::function<void(bool)> OnBusy;
    std::function<void(TCustomPivotCube *)> BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    // Lines for the diagnostic log (skipped duplicate lookup keys).
    std::function<void(const QString &)> OnLog;

    QString KeyFields;
    QString KeyFieldTypes() const;

private:
    void raiseCode(CubeMessageCode code);
    void buildCube();
    void createDimensionObjects();
    // A dimension's members from its dimension table, step by step: the table
    // opened (true when it was open already), its fields, the keys of its rows in
    // key order, one row per key, then the members with their attributes and parents.
    void readDimensionLookup(TDimension &dim, TDimSum &item);
    struct LookupFields;
    struct LookupKeys;
    bool openLookupSource(RowSource &ds);
    LookupFields lookupFields(const RowSource &ds, const TDimSum &item);
    static LookupKeys readLookupKeys(const RowSource &ds, int idCol, bool text);
    std::vector<qint64> distinctLookupRows(const RowSource &ds, const LookupKeys &keys, int idCol);
    static void fillLookupMembers(TDimension &dim, const RowSource &ds, const LookupFields &fields,
                                  const LookupKeys &keys, const std::vector<qint64> &kept);
    static void linkLookupParents(TDimension &dim, const RowSource &ds, int parentCol, bool text,
                                  const std::vector<qint64> &kept);
    // Reading the fact table, step by step: the source checked and opened, one
    // reader per dimension, the key set, then the rows; a reader finds the member
    // of a row (-1: the row is left out).
    struct DimReader;
    struct SummaryReader;
    void readFactTable();
    void openFactSource();
    int factColumn(const QString &name) const;
    std::vector<DimReader> dimensionReaders();
    std::vector<int> openKeySet();
    void readFactRows(std::vector<DimReader> &readers, const std::vector<SummaryReader> &sums,
                      const std::vector<int> &keyCols);
    void readFactRowsByRow(std::vector<DimReader> &readers, const std::vector<SummaryReader> &sums,
                           const std::vector<int> &keyCols);
    void readFactRowsByBlock(std::vector<DimReader> &readers, const std::vector<SummaryReader> &sums,
                             const std::vector<int> &keyCols);
    void membersOfRows(DimReader &r, qint64 from, qint64 to, std::int32_t *out);
    void reportRowsRead(qint64 from, qint64 to);
    int memberOfRow(DimReader &r, qint64 row, qint64 rec);
    int integerMember(DimReader &r, qint64 key);
    int textMember(DimReader &r, qint64 row);
    int newSpelling(DimReader &r, const QString &text);
    int floatMember(DimReader &r, double v);
    int displayMember(DimReader &r, const QString &text);
    int compositeMember(DimReader &r, qint64 row);
    int lookupMember(DimReader &r, qint64 row);
    void finishDimensions(std::vector<DimReader> &readers);
    void buildRanges(TDimension &dim, std::vector<std::pair<double, qint64>> &values);
    bool refreshSourceFields();
    void openDataSet();
    void progressStep(const QString &text);
    void freeLists();

    RowSource *m_dataSet = nullptr;
    TDimSums m_map;
    TSourceFields m_sourceFields;
    CubeMessageCode m_errorCode = cmOk;
    TPivotCubeOptions m_options;
    bool m_active = false;
    std::vector<ICubeListener *> m_listeners;
    bool m_destroying = false;
    std::unique_ptr<TFactTable> m_facts;
    std::unique_ptr<TKeySet> m_keySet;
    std::vector<std::unique_ptr<TDimension>> m_dimensions;
    std::vector<std::unique_ptr<TSummary>> m_summaries;
    ICubeProgress *m_progress = nullptr;
    bool m_progressRunning = false;
};

class TPivotCube : public TCustomPivotCube {};

} // namespace ombrix::cube
