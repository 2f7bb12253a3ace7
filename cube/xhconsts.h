#pragma once
// Vocabulary of the cube engine: enumerations, display-text tables, the
// cube message list and the ";"-separated list helpers.
#include "platform/erro.h"

#include <QString>
#include <QStringList>
#include <array>

namespace ombrix::cube {

enum TDimSumType { dsUnknown, dsDimension, dsSummary };
enum TDimGroup { dgRow, dgCol, dgPage, dgNone };
enum TTotalAppearance { taFirst, taLast, taInvisible };
enum TFunction {
    stSum, stCount, stAverage, stMin, stMax, stVariance, stStdDev, stMeanAbsDev,
    stSkewness, stKurtosis, stMedian, stCustom1, stCustom2, stCustom3, stCustom4, stCustom5
};
enum TDimSortType { dsDatabase, dsNameAsc, dsNameDesc, dsCustom };
enum TTransformMethod { tmEqualDensity, tmEqualRange };
enum TxhcColorSchema { xhcHighestIsHot, xhcHighestIsCold };

// What the layout model's outermost EndUpdate does, and the code its update message
// carries to the grid and the other controls. The values are those the message has always
// carried.
enum class TUpdateCode {
    Recompute = 0,        // rebuild, summary changes: recompute and relayout
    MoveDimension = 1,    // a dimension moved: recompute and relayout
    WordWrap = 2,         // relabel
    ExpandNode = 3,       // one node expanded or collapsed: resort
    RowSort = 4,          // sort of a row dimension, ApplySort: resort
    ColumnSort = 5,       // sort of a column dimension: resort
    PivotState = 6,       // a pivot state applied: recompute and relayout
    ExpandAll = 7,        // every node of a dimension expanded or collapsed: resort
    PageMembers = 8,      // member visibility in a page dimension, fact edit: relayout
    CubeSet = 9,          // another cube: sent without an update bracket, no work
    DisplayDepth = 10,    // value matrices and data columns
    TotalAppearance = 11, // total appearance of a dimension: relayout
};

// The cube's change message to its layout models.
enum class TCubeChange {
    ActiveOrDataSet = 2,  // activation or dataset changed
};
enum TLookupHasntTheValue { lvIgnoreSumValue, lvException };

constexpr int FunctionCount = 16;
constexpr int SubFunctionCount = 9;
constexpr int CubeMessageCount = 26;
constexpr int MaxDimensionMembers = 262144;

// Indexes of the cube message list used by the engine.
enum CubeMessageCode : unsigned char {
    cmOk = 0, cmNoConnection = 1, cmNoMap = 2, cmNoDimension = 3, cmNoSummary = 4,
    cmQueryFailed = 5, cmCannotConnect = 6, cmLookupOpen = 7, cmLookupRead = 8,
    cmLookupWrongField = 9, cmLookupEmpty = 10, cmNoDataSet = 17,
    cmTooManyActiveDims = 22, cmCapacity = 23, cmReadingFacts = 25
};

extern const std::array<const char *, FunctionCount> FunctionNames;
extern const std::array<const char *, SubFunctionCount> SubFunctionNames;
extern const std::array<const char *, 4> SortTypeNames;
extern const std::array<const char *, 3> TotalAppearanceNames;
extern const std::array<const char *, CubeMessageCount> CubeMessages;

QString FunctionName(TFunction f);
QString SubFunctionName(int number);
QString TotalAppearanceName(TTotalAppearance t);
QString SortTypeName(TDimSortType t);
QString CubeMessage(int code);

// Positions count from 1. Returns the trimmed item starting at `position` and
// moves `position` one past the ";" that ends it (or past the end).
QString NextListItem(const QString &list, int &position);
// Position (from 1) of the first character of the item equal to `item`
// (case-sensitive, after trimming), or -1.
int ListItemPosition(const QString &item, const QString &list);

// Base of the engine's exceptions: a Portuguese message and the kind of failure.
class XhError : public ombrix::Erro {
public:
    explicit XhError(QString message, ombrix::TipoErro tipo = ombrix::TipoErro::Cubo)
        : ombrix::Erro(std::move(message), tipo) {}
};
class ECubeError : public XhError { using XhError::XhError; };
class ELookupHasntTheValueError : public XhError { using XhError::XhError; };
// The build was cancelled from its progress callback.
class EUserCanceledError : public XhError {
public:
    explicit EUserCanceledError(QString message) : XhError(std::move(message), ombrix::TipoErro::Cancelado) {}
};
class EArrayError : public XhError { using XhError::XhError; };
// A saved cube stream that cannot be read back.
class EStreamError : public XhError {
public:
    explicit EStreamError(QString message) : XhError(std::move(message), ombrix::TipoErro::Formato) {}
};
// A calculated summary's formula that does not parse.
class EParseError : public XhError {
public:
    // `caret`: position (from 1) in the formula as typed where the editor puts its caret.
    explicit EParseError(QString message, int caret = -1)
        : XhError(std::move(message), ombrix::TipoErro::Expressao), m_caret(caret) {}
    int caret() const { return m_caret; }
private:
    int m_caret;
};

// Text member identity: Unicode case-folded equality, accents significant.
QString textKey(const QString &s);
bool textKeyEquals(const QString &a, const QString &b);
size_t textKeyHash(const QString &s, size_t seed = 0);

// Locale-aware comparison as a Portuguese reader expects (-1, 0, 1).
int localeCompare(const QString &a, const QString &b, bool caseSensitive);

// printf-like filling of the message tables ("%s", "%d", "%x").
QString formatMessage(const char *pattern, const QStringList &args);

// "%g" as the engine prints it: 15 significant digits, decimal comma.
QString formatG(double v);
// "%.0n": rounded to an integer with "." as thousands separator.
QString formatThousands(double v);

} // namespace ombrix::cube
