#pragma once
// Summary settings of a pivot layout: which summaries, functions and
// sub-functions are shown and how, calculated summaries, function definitions.
#include "cube/xhconsts.h"

#include <QString>
#include <array>
#include <memory>
#include <vector>

namespace ombrix::cube {

class TGridInfo;
class TFormulaParser;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

constexpr int CalculatedMapIndex = -9999;
constexpr int UnplacedSettingsIndex = -9999;

struct TSubFunctionInfo {
    bool Visible = false;
    QString FormatString = QStringLiteral("###,###,###,###,##0.00");
    TAlignment Alignment = taRightJustify;
    bool operator==(const TSubFunctionInfo &) const = default;
};

struct TFunctionInfo {
    std::array<TSubFunctionInfo, SubFunctionCount> Sub;
    bool Visible() const;
    void SetVisible(bool v);   // true shows the value, false hides all nine
    bool operator==(const TFunctionInfo &) const = default;
};

class TSummaryInfo {
public:
    QString FieldName;
    QString DisplayName;
    int SettingsIndex = UnplacedSettingsIndex;
    int DimensionMapIndex = 0;
    std::array<TFunctionInfo, FunctionCount> Functions;
    int SummaryIndex = -1;   // the cube summary it shows (its state), -1 for none

    QString Formula() const { return m_formula; }
    void SetFormula(const QString &f) { m_formula = f.trimmed(); }
    bool Visible() const;
    void SetVisible(bool v);   // true shows the value of the sum
    bool IsCalculated() const { return DimensionMapIndex == CalculatedMapIndex; }
    void SetDefaultFormats();
    void CopyFrom(const TSummaryInfo &o);

private:
    QString m_formula;
};

class TSummarySettings {
public:
    explicit TSummarySettings(TGridInfo *model = nullptr) : m_model(model) {}
    int Count() const { return int(m_items.size()); }
    TSummaryInfo *Items(int i) const { return m_items.at(size_t(i)).get(); }
    TSummaryInfo *Add();
    TSummaryInfo *AddCalculated(const QString &name, const QString &formula);
    void RemoveCalculated(const QString &name);
    TSummaryInfo *FindByFieldName(const QString &name) const;
    TSummaryInfo *FindBySettingsIndex(int index) const;
    void Delete(int i);
    void Clear() { m_items.clear(); }
    void Renumber();
    void Assign(const TSummarySettings &o);
    bool ApplyEditedCopy(const TSummarySettings &copy);
    static bool IsCalculated(const TSummaryInfo *item) { return item && item->IsCalculated(); }

private:
    TGridInfo *m_model;
    std::vector<std::unique_ptr<TSummaryInfo>> m_items;
};

struct TFunctionDef {
    QString DisplayName;
    bool UserAllowed = true;
};

// At least the eleven built-in functions, at most sixteen.
class TFunctionDefs {
public:
    TFunctionDefs();
    int Count() const { return int(m_items.size()); }
    TFunctionDef &Items(int i) { return m_items.at(size_t(i)); }
    const TFunctionDef &Items(int i) const { return m_items.at(size_t(i)); }
    TFunctionDef &Add();   // raises "Muitas funções calculadas" for a 17th
    void Assign(const TFunctionDefs &o);
private:
    std::vector<TFunctionDef> m_items;
};

} // namespace ombrix::cube
