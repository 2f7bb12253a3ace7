#pragma once
// Parser of calculated summaries: a formula over other summaries of the same
// cell, parsed once by rewriting into a token tree and evaluated per cell.
#include "cube/xhconsts.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace ombrix::cube {

class TSummaryInfo;
class TSummarySettings;

// How a cell answers the summary references of a formula.
struct TFormulaCell {
    std::function<bool(const TSummaryInfo *, int function, double &)> Value;
    std::function<bool(const TSummaryInfo *, const TSummaryInfo *, double &)> Correlation;
};

class TFormulaParser {
public:
    struct TToken {
        QString Name;
        int SourceLength = 0;
        int Right = -1;            // token index, or the function number of a summary token
        int Left = -1;             // token index
        int Condition = -1;        // token index (IF)
        double Value = 0;
        int Kind = -1;
        const TSummaryInfo *Summary = nullptr;
    };

    // Parses `formula` against the display names of `settings`, excluding
    // `defining` (the summary being defined). Raises EParseError.
    TFormulaParser(const QString &formula, const TSummarySettings *settings,
                   const TSummaryInfo *defining = nullptr, QChar decimalSeparator = QLatin1Char(','));

    // The value of the formula in a cell; false when the cell has no value.
    bool Calculate(const TFormulaCell &cell, double &value) const;

    int TokenCount() const { return int(m_tokens.size()); }
    const TToken &Token(int i) const { return m_tokens.at(size_t(i)); }
    // Summaries the formula refers to.
    std::vector<const TSummaryInfo *> References() const;

    static int PosWild(const QString &pattern, const QString &text, int start);
    static int PosFrom(const QString &sought, const QString &text, int start);
    static int CountChar(QChar c, const QString &text);

private:
    void parse();
    bool reduceNumber();
    void reduceSummary();
    int newToken(TToken t);
    int tokenAt(int pos) const;   // 1-based position in the working text
    void replace(int pos, int length, const QString &name);
    [[noreturn]] void fail(const QString &message, int position) const;
    bool reduceBinary(const QString &ops, int kindBase);
    bool reduceFunction();
    bool reduceParens();
    bool reduceComparison();
    bool reduceIf();
    static bool evaluate(const std::vector<TToken> &tokens, int token, double &out);

    std::vector<int> m_posMap;
    QString m_formula;
    QString m_work;
    QString m_counter = QStringLiteral("aa");
    std::vector<TToken> m_tokens;
    const TSummarySettings *m_settings;
    const TSummaryInfo *m_defining;
    QChar m_decimal;
};

} // namespace ombrix::cube
