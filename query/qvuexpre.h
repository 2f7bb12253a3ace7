#pragma once
// Expression evaluator of calculated columns and record filters.
//
// An expression is compiled once (SetExpression) into a queue of elements in
// prefix order and then evaluated as often as needed (Evaluate), typically
// once per record, without parsing the text again. Field values come from the
// datasets of a caller-owned list through the small TPSEvDataset interface
// (TPSEvRows reads a row of the platform's row interface).
//
// Grammar, loosest first (each level splits at its first operator found at
// parenthesis depth 0, outside quotes, never at the first or last character):
//   expression  simple [ ("<"|"<="|">"|">="|"="|"<>"|"~"|"!~") simple ]   one only
//   simple      term   [ ("+"|"-"|" or ") simple ]    after "-" the signs of the rest swap
//   term        factor [ ("*"|"/"|" and ") term ]     after "/" "*" and "/" of the rest swap
//   factor      not f | -f | +f | number | name | name(args) | 'text' | (expr) | [field]
// Malformed parts compile to error elements (kind 4 when evaluated) and are
// reported by ErrorPosition/ErrorMessage; a number that passes the character
// test but does not convert throws TPSEvConvertError from SetExpression.
//
// Kept as saved analyses know them (they look odd, they are intended):
// - one relational operator per level: "1 = 1 or 2 = 3" is an error, write
//   "(1 = 1) or (2 = 3)";
// - a blank before a sign leaves an empty operand: "2 + -3" and the argument
//   " -1" in "COPY(X, 1, -1)" are errors, "2+-3" and "(-3)" are not;
// - "1E-3" splits at its "-" and raises the conversion error;
// - "not" negates like "-" ("not 5" is -5) and needs no blank, so a name
//   beginning with "not" must be written in brackets;
// - "and"/"or" need blanks around them, evaluate both operands and are the
//   bitwise operators of integers; IF evaluates both branches;
// - texts are cut to 255 characters.
// Differences from the original, on purpose:
// - inside "[...]" no character is an operator or a separator, so a bracketed
//   field name may hold "-", "+", "," or ")" as the brackets promise;
// - texts longer than 255 characters are compiled whole, under MaxLength and
//   MaxDepth (a crafted text cannot exhaust the stack);
// - the first malformed part is reported with its position;
// - a chain of "*" and "/" alone is computed step by step from the left, as a
//   server computes it: x * y / z is (x * y) / z, not x * (y / z), and x / y * z
//   is (x / y) * z, not x / (y / z); a chain with " and " keeps the grouping above;
// - integers do not wrap: "+", "-", "*", negation, INT, TRUNC, ROUND and DIV give an
//   integer while the result fits 32 bits and an exact float beyond them;
// - a null operand of "+", "-", "*" or "/" (a null field's value, a server's NULL)
//   gives a missing value (the error kind, marked Null), as does a zero divisor and
//   an exact result beyond 38 digits: the cell is empty, never the null taken for
//   zero nor a double's approximation. Comparisons and functions read a null as its
//   kind's empty value, as before.

#include "platform/dataset/rows.h"
#include "platform/erro.h"
#include "query/qvuexpre_decimal.h"

#include <QList>
#include <QString>
#include <QVarLengthArray>
#include <QVariant>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace ombrix::query {

// Longest text a value holds; longer texts are cut wherever they are stored.
inline constexpr int PSEvMaxString = 255;

enum TPSEvKind : quint8 { ekInteger = 0, ekFloat = 1, ekString = 2, ekBoolean = 3, ekError = 4 };

// One value of the evaluator. Only the member matching Kind is meaningful;
// dates and times travel as floats (days since 30/12/1899). A float computed from
// exact numbers (integers, decimal columns, decimal literals) also holds its exact
// value (Exact, Decimal); FloatValue is then the nearest double of it (of the true
// quotient, for one of two integers), for what reads a double.
struct TPSEvResult {
    TPSEvKind Kind = ekError;
    bool Exact = false;
    // A value that is missing: a null field (its kind's empty value held, which is what
    // comparisons and functions read), or, on the error kind, a failure that the record's
    // data caused (a null operand of "+", "-", "*" or "/", a zero divisor, a result beyond
    // what the numbers hold) rather than the expression itself.
    bool Null = false;
    qint32 IntValue = 0;
    double FloatValue = 0.0;
    QString StringValue;
    bool BoolValue = false;
    TPSEvDecimal Decimal;

    void SetInteger(qint32 v) { Kind = ekInteger; IntValue = v; Null = false; }
    // A whole number: an integer within 32 bits, an exact float beyond them.
    void SetWhole(qint64 v)
    {
        if (v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max())
            SetInteger(qint32(v));
        else
            SetDecimal(TPSEvDecimal::FromInt(v), double(v));
    }
    void SetFloat(double v) { Kind = ekFloat; FloatValue = v; Exact = false; Null = false; }
    void SetDecimal(const TPSEvDecimal &v) { SetDecimal(v, v.ToDouble()); }
    // An exact float whose nearest double (d) is known.
    void SetDecimal(const TPSEvDecimal &v, double d)
    {
        Kind = ekFloat;
        Decimal = v;
        FloatValue = d;
        Exact = true;
        Null = false;
    }
    // An integer or an exact float as a decimal; false for any other value.
    bool ExactValue(TPSEvDecimal &v) const
    {
        if (Kind == ekInteger) {
            v = TPSEvDecimal::FromInt(IntValue);
            return true;
        }
        if (Kind == ekFloat && Exact) {
            v = Decimal;
            return true;
        }
        return false;
    }
    void SetString(const QString &v);  // cut to PSEvMaxString
    void SetBoolean(bool v) { Kind = ekBoolean; BoolValue = v; Null = false; }
    void SetError() { Kind = ekError; Null = false; }
    // The error kind of a failure the record's data caused (see Null).
    void SetMissing() { Kind = ekError; Null = true; }
    bool Missing() const { return Kind == ekError && Null; }

    static TPSEvResult Integer(qint32 v) { TPSEvResult r; r.SetInteger(v); return r; }
    static TPSEvResult Float(double v) { TPSEvResult r; r.SetFloat(v); return r; }
    static TPSEvResult String(const QString &v) { TPSEvResult r; r.SetString(v); return r; }
    static TPSEvResult Boolean(bool v) { TPSEvResult r; r.SetBoolean(v); return r; }
    static TPSEvResult Error() { return TPSEvResult(); }
};

// The box of one evaluated function argument.
using TPSEvResultClass = TPSEvResult;

// Raised out of SetExpression for a number that passes the character test but
// does not convert ("1.2.3", "1E"). Position is 1-based in the expression.
class TPSEvConvertError : public ombrix::Erro
{
public:
    TPSEvConvertError(const QString &message, int position);
    int Position;
};

// Raised out of Evaluate for the floating-point faults the evaluator does not
// turn into the error kind: float overflow, SQRT of a negative number, INT,
// TRUNC, ROUND or DIV of a float beyond the 64-bit integer range.
class TPSEvFloatError : public ombrix::Erro
{
public:
    explicit TPSEvFloatError(const char *mensagem)
        : ombrix::Erro(QString::fromUtf8(mensagem), ombrix::TipoErro::Expressao) {}
};

// ---- field access --------------------------------------------------------

// Values of consecutive records in typed columns, as the batch evaluation
// keeps them: the kind of each value, integers and booleans (0/1) in Ints,
// floats in Floats, texts in Strings (sized only when a text is held), for
// exact floats a mark in Exact and the value in Decimals (both sized only when
// one is held; a float without the mark is a double), and the values that are
// missing (TPSEvResult::Null) marked in Nulls (sized only when one is held).
struct TPSEvColumn {
    std::vector<quint8> Kinds;
    std::vector<qint32> Ints;
    std::vector<double> Floats;
    std::vector<QString> Strings;
    std::vector<quint8> Exact;
    std::vector<TPSEvDecimal> Decimals;
    std::vector<quint8> Nulls;
    void Resize(int count);
    // Sized for `count` values, keeping what is held when the size is already right
    // (the batch reuses its columns; every value is written before it is read). The
    // exact and missing marks are dropped: whoever writes such a value marks it again.
    void Fit(int count);
    void SetString(int i, const QString &text);
    void SetDecimal(int i, const TPSEvDecimal &v) { SetDecimal(i, v, v.ToDouble()); }
    // An exact float whose nearest double (d) is known.
    void SetDecimal(int i, const TPSEvDecimal &v, double d);
    // A whole number: an integer within 32 bits, an exact float beyond them.
    void SetWhole(int i, qint64 v);
    // Marks value i missing (a null read; on the error kind, a failure of the data).
    void SetNull(int i);
    // The error kind of a failure the record's data caused.
    void SetMissing(int i);
    bool HasExact() const { return !Exact.empty(); }
    bool IsExact(int i) const { return !Exact.empty() && Exact[size_t(i)]; }
    bool HasNull() const { return !Nulls.empty(); }
    bool IsNull(int i) const { return !Nulls.empty() && Nulls[size_t(i)]; }
    void Set(int i, const TPSEvResult &value);
    void Get(int i, TPSEvResult &value) const;
};

// Field types as the evaluator sees them.
enum class TPSEvFieldType {
    String,    // kind 2, cut to 255 characters
    Integer,   // 32-bit, 16-bit, unsigned 16-bit, auto-increment: kind 0
    Float,     // float, currency: kind 1
    Decimal,   // exact decimal (BCD, a server's NUMERIC, 64-bit integer of the result): kind 1, exact
    Boolean,   // kind 3
    DateTime,  // date, time, date-time, time stamp: kind 1 (serial)
    Other      // 64-bit integer, memo, blob, ...: kind 4
};

// A source of named fields positioned on a current record. The evaluator
// resolves names once, at compile time, and reads values by index per record.
class TPSEvDataset
{
public:
    virtual ~TPSEvDataset();
    // The component name an expression may qualify fields with ("DS.FIELD").
    virtual QString ComponentName() const = 0;
    // Index of the field named `name`, compared without regard to case; -1 if none.
    virtual int FieldIndex(const QString &name) const = 0;
    virtual TPSEvFieldType FieldType(int index) const = 0;
    // The value in the current record; a null QVariant for a null field.
    // DateTime fields may give QDateTime, QDate, QTime or a serial double.
    virtual QVariant FieldValue(int index) const = 0;
    // The value in the current record as the field element takes it: the same
    // as ReadValue(type, FieldValue(index)), which is what the default does.
    // Datasets that hold typed values read them in place, without the QVariant.
    virtual void ReadField(int index, TPSEvFieldType type, TPSEvResult &out) const;

    // Positions the dataset on a record (0-based) for batch evaluation; false
    // when the dataset cannot seek, and the batch then cannot run over it.
    virtual bool SeekRecord(qint64 record);
    // The values of a field over `count` records from `first`, as the field
    // element would read them record by record. The default seeks each record.
    virtual void ReadColumn(int index, TPSEvFieldType type, qint64 first, int count, TPSEvColumn &out);
};

using TPSEvDatasetList = QList<TPSEvDataset *>;

// A dataset of one record held in memory: the field list of the command-line
// tool, of tests and of callers that evaluate over their own rows.
class TPSEvRecord : public TPSEvDataset
{
public:
    explicit TPSEvRecord(const QString &componentName = QString());
    int AddField(const QString &name, TPSEvFieldType type, const QVariant &value = QVariant());
    void SetValue(int index, const QVariant &value);
    bool SetValue(const QString &name, const QVariant &value);
    int FieldCount() const { return int(m_fields.size()); }
    QString FieldName(int index) const { return m_fields[index].name; }

    QString ComponentName() const override { return m_name; }
    int FieldIndex(const QString &name) const override;
    TPSEvFieldType FieldType(int index) const override { return m_fields[index].type; }
    QVariant FieldValue(int index) const override { return m_fields[index].value; }
    void ReadField(int index, TPSEvFieldType type, TPSEvResult &out) const override;

private:
    struct Field {
        QString name;
        TPSEvFieldType type;
        QVariant value;
    };
    QString m_name;
    std::vector<Field> m_fields;
};

// A dataset over rows of the platform's row interface, positioned on one row
// (0-based, in the rows' order): the result set and other row lists evaluated
// record by record. The rows must outlive it.
class TPSEvRows : public TPSEvDataset
{
public:
    explicit TPSEvRows(const dataset::Rows &rows, const QString &componentName = QString());
    void SetRow(qint64 row) { m_row = row; }
    qint64 Row() const { return m_row; }
    const dataset::Rows &Rows() const { return m_rows; }

    QString ComponentName() const override { return m_name; }
    int FieldIndex(const QString &name) const override;
    TPSEvFieldType FieldType(int index) const override;
    QVariant FieldValue(int index) const override;
    bool SeekRecord(qint64 record) override { m_row = record; return true; }

    // The evaluator's type of a field kind (64-bit integers, exact server
    // decimals, memos and blobs are "other").
    static TPSEvFieldType TypeOfKind(dataset::FieldKind kind);

private:
    const dataset::Rows &m_rows;
    QString m_name;
    qint64 m_row = 0;
};

// ---- compiled elements ----------------------------------------------------

class TPSFiFo;

class TPSEvElement
{
public:
    TPSEvElement() = default;
    virtual ~TPSEvElement();
    TPSEvElement(const TPSEvElement &) = delete;
    TPSEvElement &operator=(const TPSEvElement &) = delete;
    // Computes the element's value, reading its operands from the queue.
    virtual void GetValue(TPSFiFo &queue, TPSEvResult &result);
    bool IsArgumentEnd() const { return m_argumentEnd; }

protected:
    bool m_argumentEnd = false;
};

enum TPSEvOperator : quint8 {
    opLess = 0, opLessEqual = 1, opGreater = 2, opGreaterEqual = 3, opEqual = 4, opNotEqual = 5,
    opLike = 6, opNotLike = 7, opPlus = 8, opMinus = 9, opOr = 10, opMul = 11, opDiv = 12, opAnd = 13
};

class TPSEvElementOperator : public TPSEvElement
{
public:
    explicit TPSEvElementOperator(TPSEvOperator op) : Operator(op) {}
    void GetValue(TPSFiFo &queue, TPSEvResult &result) override;
    // Combines two operands by the operator (exposed for tests).
    static void Combine(TPSEvOperator op, TPSEvResult &left, TPSEvResult &right, TPSEvResult &result);
    // Combine of two numbers, without a call; false (nothing done) for operands
    // of any other kind. Two integers stay integers while the result fits 32
    // bits, and are an exact float beyond (no wrap); their quotient is an exact
    // float. Exact numbers (integers, exact floats) combine in exact decimal, and
    // a result beyond 38 digits is missing; with a double the other is widened
    // to a double, and a float result that is not finite raises TPSEvFloatError.
    // A null operand of "+", "-", "*" or "/" and a zero divisor give a missing
    // value (the error kind, Null).
    static bool CombineNumbers(TPSEvOperator op, const TPSEvResult &a, const TPSEvResult &b, TPSEvResult &r)
    {
        if (a.Kind == ekInteger && b.Kind == ekInteger && (!(a.Null | b.Null) || !Arithmetic(op))) {
            const qint32 x = a.IntValue, y = b.IntValue;
            if (CompareNumbers(op, x, y, r))
                return true;
            switch (op) {
            case opPlus: r.SetWhole(qint64(x) + qint64(y)); return true;
            case opMinus: r.SetWhole(qint64(x) - qint64(y)); return true;
            case opMul: r.SetWhole(qint64(x) * qint64(y)); return true;
            case opDiv:
                if (y == 0)
                    r.SetMissing();
                else if (!CombineExact(op, TPSEvDecimal::FromInt(x), TPSEvDecimal::FromInt(y), r))
                    r.SetFloat(double(x) / double(y));
                return true;
            case opOr: r.SetInteger(x | y); return true;
            case opAnd: r.SetInteger(x & y); return true;
            default: r.SetError(); return true;
            }
        }
        if ((a.Kind == ekFloat || a.Kind == ekInteger) && (b.Kind == ekFloat || b.Kind == ekInteger)) {
            // A null operand of arithmetic leaves the value missing, as a server's NULL.
            if ((a.Null | b.Null) && Arithmetic(op)) {
                r.SetMissing();
                return true;
            }
            if ((a.Exact || a.Kind == ekInteger) && (b.Exact || b.Kind == ekInteger)) {
                TPSEvDecimal p, q;
                a.ExactValue(p);
                b.ExactValue(q);
                if (CombineExact(op, p, q, r))
                    return true;
                if (Arithmetic(op)) {
                    // Beyond 38 digits: missing, never a double's approximation of it.
                    r.SetMissing();
                    return true;
                }
            }
            const double x = a.Kind == ekFloat ? a.FloatValue : double(a.IntValue);
            const double y = b.Kind == ekFloat ? b.FloatValue : double(b.IntValue);
            const auto checked = [](double v) {
                if (!std::isfinite(v))
                    FloatOverflow();
                return v;
            };
            if (CompareNumbers(op, x, y, r))
                return true;
            switch (op) {
            case opPlus: r.SetFloat(checked(x + y)); return true;
            case opMinus: r.SetFloat(checked(x - y)); return true;
            case opMul: r.SetFloat(checked(x * y)); return true;
            case opDiv:
                if (y == 0.0)
                    r.SetMissing();
                else
                    r.SetFloat(checked(x / y));
                return true;
            default: r.SetError(); return true;
            }
        }
        return false;
    }
    static constexpr bool Arithmetic(TPSEvOperator op)
    {
        return op == opPlus || op == opMinus || op == opMul || op == opDiv;
    }
    // Combine of two exact numbers in exact decimal: comparisons, "+", "-", "*" and
    // "/" (the error kind for a zero divisor); false, nothing done, for another
    // operator or a result that does not fit (the caller then computes in double).
    static bool CombineExact(TPSEvOperator op, const TPSEvDecimal &x, const TPSEvDecimal &y, TPSEvResult &r);
    [[noreturn]] static void FloatOverflow();
    TPSEvOperator Operator;

private:
    // The six comparisons of two numbers; false for any other operator.
    template <typename T>
    static bool CompareNumbers(TPSEvOperator op, T x, T y, TPSEvResult &r)
    {
        switch (op) {
        case opLess: r.SetBoolean(x < y); return true;
        case opLessEqual: r.SetBoolean(x <= y); return true;
        case opGreater: r.SetBoolean(x > y); return true;
        case opGreaterEqual: r.SetBoolean(x >= y); return true;
        case opEqual: r.SetBoolean(x == y); return true;
        case opNotEqual: r.SetBoolean(x != y); return true;
        default: return false;
        }
    }
};

// Negation of its one operand ("-x", "not x"): integers and floats change
// sign, booleans invert, anything else gives the error kind.
class TPSEvElementNegate : public TPSEvElement
{
public:
    void GetValue(TPSFiFo &queue, TPSEvResult &result) override;
    static void Negate(TPSEvResult &value);
};

class TPSEvElementConstant : public TPSEvElement
{
public:
    explicit TPSEvElementConstant(const TPSEvResult &value) : Value(value) {}
    void GetValue(TPSFiFo &queue, TPSEvResult &result) override;
    TPSEvResult Value;
};

class TPSEvElementString : public TPSEvElement
{
public:
    explicit TPSEvElementString(const QString &text);
    void GetValue(TPSFiFo &queue, TPSEvResult &result) override;
    QString Text;
};

class TPSEvElementDataField : public TPSEvElement
{
public:
    TPSEvElementDataField(TPSEvDataset *dataset, int fieldIndex);
    void GetValue(TPSFiFo &queue, TPSEvResult &result) override;
    // Converts a field value of the given type into a result; a null gives the type's
    // empty value, marked Null.
    static void ReadValue(TPSEvFieldType type, const QVariant &value, TPSEvResult &result);
    TPSEvDataset *Dataset;
    int FieldIndex;
    TPSEvFieldType Type;

private:
    static void ReadNonNull(TPSEvFieldType type, const QVariant &value, TPSEvResult &result);
};

class TPSEvElementError : public TPSEvElement
{
public:
    void GetValue(TPSFiFo &queue, TPSEvResult &result) override;
};

class TPSEvElementArgumentEnd : public TPSEvElement
{
public:
    TPSEvElementArgumentEnd() { m_argumentEnd = true; }
};

class TPSEvElementFunction : public TPSEvElement
{
public:
    // Reads the arguments up to the argument end, then Compute.
    void GetValue(TPSFiFo &queue, TPSEvResult &result) override;
    // The function's own calculation from Arguments; the base gives the error kind.
    virtual void Compute(TPSEvResult &result);
    // Computes the call over the Arguments already set; they are kept until the
    // next call sets them (the record path reuses them from record to record).
    void Call(TPSEvResult &result);
    // The call for `count` records over columns of evaluated arguments, into `out`:
    // the same values as Call record by record. The base does exactly that;
    // functions with a tight loop of their own override it.
    virtual void CallColumns(const TPSEvColumn *const *args, int argCount, TPSEvColumn &out, int count);
    // The kind every call gives for arguments of these kinds (or it throws), when
    // that kind is fixed; false when it depends on the values. The record path
    // then combines the result without testing its kind.
    virtual bool FixedKind(const quint8 *argKinds, int argCount, TPSEvKind &kind) const;
    // Evaluated arguments of the running call.
    QVarLengthArray<TPSEvResultClass, 4> Arguments;

protected:
    // Compute from the error kind; a "caught" function turns any exception of
    // its calculation into the error kind.
    void ComputeGuarded(TPSEvResult &result);
    bool m_caught = false;
};

// Ordered list of elements with a read position; owns its elements.
class TPSFiFo
{
public:
    void Add(std::unique_ptr<TPSEvElement> element) { m_items.push_back(std::move(element)); }
    void Rewind() { m_pos = 0; }
    TPSEvElement *Next() { return m_pos < m_items.size() ? m_items[m_pos++].get() : nullptr; }
    int Count() const { return int(m_items.size()); }
    TPSEvElement *At(int index) const { return m_items[size_t(index)].get(); }

private:
    std::vector<std::unique_ptr<TPSEvElement>> m_items;
    size_t m_pos = 0;
};

// ---- the evaluator ----------------------------------------------------------

class TPSEvaluator
{
public:
    TPSEvaluator();
    virtual ~TPSEvaluator();
    TPSEvaluator(const TPSEvaluator &) = delete;
    TPSEvaluator &operator=(const TPSEvaluator &) = delete;

    // Datasets whose fields an expression may name, in search order. Owned by
    // the caller; it must outlive every compilation and evaluation.
    const TPSEvDatasetList *Datasets = nullptr;

    // Compiles `text` (an empty text compiles as "' '"). Throws
    // TPSEvConvertError for an unconvertible number; Compiled() is then false.
    void SetExpression(const QString &text);
    QString GetExpression() const { return m_expression; }
    bool Compiled() const { return m_compiled; }

    // Evaluates the compiled expression on the current records; the error
    // kind when nothing is compiled. May throw TPSEvFloatError.
    void Evaluate(TPSEvResult &result);
    TPSEvResult Evaluate();
    // The same by walking the compiled queue element by element, as Evaluate does
    // for a tree with an element only the walk knows: the reference that the
    // record and batch paths over the tree are held to.
    void EvaluateWalk(TPSEvResult &result);

    // Evaluates the compiled expression for `count` consecutive records from
    // `first` of every dataset (each must seek: SeekRecord), into results[0..count).
    // The same values as positioning the datasets and calling Evaluate per
    // record: the compiled tree is walked once per batch of records over typed
    // columns; a float fault re-runs the batch record by record, so the
    // exception leaves at the same record. False when a dataset cannot seek.
    bool EvaluateBatch(qint64 first, int count, std::vector<TPSEvResult> &results);
    // The kind the compiled expression gives on every record where it computes, as its
    // elements settle it (Exato: an exact float); the error kind when the kind depends
    // on the values.
    TPSEvKind FixedKind(bool *Exato);
    // Records per batch of the batch evaluation.
    static constexpr int BatchSize = 1024;

    // The first malformed part met by the last compilation: 1-based position
    // in the expression text and a message; 0 and empty when there was none.
    int ErrorPosition() const { return m_errorPosition; }
    QString ErrorMessage() const { return m_errorMessage; }
    bool HasParseError() const { return m_errorPosition > 0; }

    const TPSFiFo *Queue() const { return m_queue.get(); }

    // Limits that keep crafted expressions from exhausting the stack or time.
    static constexpr int MaxLength = 32768;
    static constexpr int MaxDepth = 1500;

protected:
    // Appends a function element, or a field, for a name with the argument
    // text [argBegin, argEnd) of the working text (argBegin < 0: none).
    virtual void ResolveName(const QString &name, int namePos, int argBegin, int argEnd, int depth);
    // Appends a data-field element for a name, or an error element.
    virtual void ResolveField(const QString &name, int namePos);

private:
    void CompileExpression(int b, int e, int depth);
    void CompileSimple(int b, int e, int depth);
    void CompileTerm(int b, int e, int depth);
    void CompileChain(int b, int e, int depth, bool additive);
    bool CompileProductChain(int b, int e, int depth);
    void CompileFactor(int b, int e, int depth);
    void CompileNumber(int b, int e);
    void CompileCall(int b, int e, int depth);
    void AddError(int pos, const QString &message);
    void SwapSigns(int b, int e, QChar x, QChar y);
    bool TooDeep(int b, int depth);

    struct BatchPlan;
    bool BuildPlan();
    // Evaluate over the plan's tree; false when it has none (an element only
    // the queue walk knows).
    bool EvaluatePlan(TPSEvResult &result);
    void EvaluateRecords(qint64 first, int count, std::vector<TPSEvResult> &results);
    bool SeekAll(qint64 record);

    std::unique_ptr<TPSFiFo> m_queue;
    std::shared_ptr<BatchPlan> m_plan;  // built on the first batch after a compilation
    bool m_compiled = false;
    QString m_expression;
    QString m_work;  // the text being compiled; sign swaps are made in place
    int m_errorPosition = 0;
    QString m_errorMessage;
};

// ---- function library -------------------------------------------------------

using TPSEvElementClass = TPSEvElementFunction *(*)();

struct TPSLibraryEntry {
    QString Description;    // call form, "|", description
    QString ArgumentCodes;  // category digit, then one letter per argument
    TPSEvElementClass ElementClass = nullptr;
    QString Name;
    QString Vendor;
};

class TPSLibrary
{
public:
    virtual ~TPSLibrary();
    void AddFunction(TPSEvElementClass elementClass, const QString &name, const QString &description,
                     const QString &argumentCodes, const QString &vendor);
    // A new element of the class registered under `name`, or an error element.
    std::unique_ptr<TPSEvElement> CreateElement(const QString &name) const;
    // The entry of that name (without regard to case), or nullptr.
    const TPSLibraryEntry *Find(const QString &name) const;
    // The entry at a position, or nullptr past the last one.
    virtual const TPSLibraryEntry *GetEntry(int index) const;
    int Count() const { return int(m_entries.size()); }

private:
    std::vector<std::unique_ptr<TPSLibraryEntry>> m_entries;
};

class TPSFunctionLibrary : public TPSLibrary
{
};

// Registers the functions of the evaluator, in their fixed order.
void RegistraFuncoes(TPSFunctionLibrary &library);
// The process-wide registry, filled once on first use and only read afterwards.
const TPSFunctionLibrary &FunctionLibrary();
// TIME, DATE and AGE read the clock through the interaction seam (ombrix::agora).

} // namespace ombrix::query
