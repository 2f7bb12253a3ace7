/*
 * Holds the display settings of a pivot layout's summaries. Each summary has a fixed array of
 * functions, and each function has sub-functions with visibility, format and alignment; any
 * visible sub-function makes its owner visible. TSummarySettings owns the summaries, makes
 * SettingsIndex equal to position through Renumber, and tells the grid model about calculated
 * adds, removals and applied edits. Assign and ApplyEditedCopy copy every field but SummaryIndex,
 * which ties a setting to a cube summary. TFunctionDefs holds function names, with the first
 * eleven flagged as user-allowed.
 */
#include "cube/xhsummarysettings.h"

#include "cube/xhgridinfo.h"

#include <algorithm>

namespace ombrix::cube {

bool TFunctionInfo::Visible() const
{
    return std::any_of(Sub.begin(), Sub.end(), [](const TSubFunctionInfo &s) { return s.Visible; });
}

void TFunctionInfo::SetVisible(bool v)
{
    // Showing turns on only the first sub-function; hiding clears all of them.
    if (v)
        Sub[0].Visible = true;
    else
        for (auto &s : Sub)
            s.Visible = false;
}

bool TSummaryInfo::Visible() const
{
    return std::any_of(Functions.begin(), Functions.end(), [](const TFunctionInfo &f) { return f.Visible(); });
}

void TSummaryInfo::SetVisible(bool v)
{
    // Showing a summary turns on the first sub-function of its sum.
    if (v)
        Functions[stSum].SetVisible(true);
    else
        for (auto &f : Functions)
            f.SetVisible(false);
}

void TSummaryInfo::SetDefaultFormats()
{
    for (int f = 0; f < FunctionCount; ++f)
        for (int s = 0; s < SubFunctionCount; ++s) {
            TSubFunctionInfo &sub = Functions[size_t(f)].Sub[size_t(s)];
            sub.Visible = false;
            sub.Alignment = taRightJustify;
            // Count, and sub-functions 1 and 2, are whole numbers; sub-functions 3 and 4 become
            // percentages; all others get two decimals.
            sub.FormatString = (f == stCount || s == 1 || s == 2) ? QStringLiteral("0") : QStringLiteral("0.00");
            if (s == 3 || s == 4)
                sub.FormatString = QStringLiteral("0.0\"%\"");
        }
    Functions[stSum].Sub[0].Visible = true;
}

void TSummaryInfo::CopyFrom(const TSummaryInfo &o)
{
    FieldName = o.FieldName;
    DisplayName = o.DisplayName;
    SettingsIndex = o.SettingsIndex;
    DimensionMapIndex = o.DimensionMapIndex;
    Functions = o.Functions;
    // SummaryIndex is not copied; callers keep it themselves.
    m_formula = o.m_formula;
}

TSummaryInfo *TSummarySettings::Add()
{
    auto item = std::make_unique<TSummaryInfo>();
    // A new summary starts with only its sum value visible.
    item->SetDefaultFormats();
    m_items.push_back(std::move(item));
    return m_items.back().get();
}

TSummaryInfo *TSummarySettings::AddCalculated(const QString &name, const QString &formula)
{
    TSummaryInfo *item = Add();
    item->FieldName = name;
    item->DisplayName = name;
    item->SetFormula(formula);
    item->DimensionMapIndex = CalculatedMapIndex;
    // Its SettingsIndex is its own position, since Add appended it last.
    item->SettingsIndex = Count() - 1;
    if (m_model)
        m_model->SummariesChanged(true);
    return item;
}

void TSummarySettings::RemoveCalculated(const QString &name)
{
    for (int i = 0; i < Count(); ++i) {
        TSummaryInfo *item = Items(i);
        // Only the first calculated summary with this name is removed, then indices are
        // renumbered.
        if (item->IsCalculated() && textKeyEquals(item->FieldName, name)) {
            m_items.erase(m_items.begin() + i);
            Renumber();
            if (m_model)
                m_model->SummariesChanged(true);
            return;
        }
    }
}

TSummaryInfo *TSummarySettings::FindByFieldName(const QString &name) const
{
    for (const auto &i : m_items)
        if (textKeyEquals(i->FieldName, name))
            return i.get();
    return nullptr;
}

TSummaryInfo *TSummarySettings::FindBySettingsIndex(int index) const
{
    for (const auto &i : m_items)
        if (i->SettingsIndex == index)
            return i.get();
    return nullptr;
}

// Delete does not renumber; callers call Renumber when they need it.
void TSummarySettings::Delete(int i) { m_items.erase(m_items.begin() + i); }

void TSummarySettings::Renumber()
{
    for (int i = 0; i < Count(); ++i)
        m_items[size_t(i)]->SettingsIndex = i;
}

void TSummarySettings::Assign(const TSummarySettings &o)
{
    // Items are rebuilt only when the counts differ, and new items carry SummaryIndex -1.
    if (o.Count() != Count()) {
        m_items.clear();
        for (int i = 0; i < o.Count(); ++i)
            m_items.push_back(std::make_unique<TSummaryInfo>());
    }
    for (int i = 0; i < o.Count(); ++i) {
        // Items are matched by position, and each keeps its own SummaryIndex.
        const int state = m_items[size_t(i)]->SummaryIndex;
        m_items[size_t(i)]->CopyFrom(*o.Items(i));
        m_items[size_t(i)]->SummaryIndex = state;
    }
}

bool TSummarySettings::ApplyEditedCopy(const TSummarySettings &copy)
{
    bool changed = false;
    for (int i = 0; i < copy.Count(); ++i) {
        const TSummaryInfo *src = copy.Items(i);
        // Summaries not yet placed in the copy are appended as new items.
        if (src->SettingsIndex == UnplacedSettingsIndex) {
            TSummaryInfo *item = Add();
            item->CopyFrom(*src);
            changed = true;
        } else if (TSummaryInfo *target = FindBySettingsIndex(src->SettingsIndex)) {
            // The snapshot limits the change check to Functions, DisplayName and Formula.
            TSummaryInfo before;
            before.CopyFrom(*target);
            const int state = target->SummaryIndex;
            target->CopyFrom(*src);
            target->SummaryIndex = state;
            changed = changed || before.Functions != target->Functions || before.DisplayName != target->DisplayName
                || before.Formula() != target->Formula();
        }
    }
    // Walking backwards means Delete never shifts an item still to be visited; unplaced and
    // calculated summaries are never deleted here.
    for (int i = Count() - 1; i >= 0; --i) {
        const int index = Items(i)->SettingsIndex;
        if (index == UnplacedSettingsIndex || Items(i)->IsCalculated())
            continue;
        if (!copy.FindBySettingsIndex(index)) {
            Delete(i);
            changed = true;
        }
    }
    if (changed) {
        // After adds and deletes, SettingsIndex is brought back in line with positions.
        Renumber();
        if (m_model)
            m_model->SummariesChanged(true);
    }
    return changed;
}

TFunctionDefs::TFunctionDefs()
{
    // Starts with the eleven built-in definitions.
    while (Count() < 11)
        Add();
}

TFunctionDef &TFunctionDefs::Add()
{
    // FunctionCount is the upper bound on definitions.
    if (Count() >= FunctionCount)
        throw XhError(QStringLiteral("Muitas funções calculadas"));
    const int index = Count();
    // Only the first eleven are marked UserAllowed.
    m_items.push_back({FunctionName(TFunction(index)), index < 11});
    return m_items.back();
}

void TFunctionDefs::Assign(const TFunctionDefs &o)
{
    m_items = o.m_items;
}

} // namespace ombrix::cube
