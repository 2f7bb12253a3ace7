// Batch evaluation: the compiled queue as a tree walked once per batch of
// records over typed columns, instead of once per record over boxed values.
// Numbers take tight loops; every other case goes through the very code of the
// record path (Combine, Negate, the function's Call), so values are identical.

#include "query/qvuexpre.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <typeinfo>

namespace ombrix::query {

// ---- columns ----------------------------------------------------------------

void TPSEvColumn::Resize(int count)
{
    Kinds.assign(size_t(count), quint8(ekError));
    Ints.assign(size_t(count), 0);
    Floats.assign(size_t(count), 0.0);
    Strings.clear();
    Exact.clear();
    Decimals.clear();
    Nulls.clear();
}

void TPSEvColumn::Fit(int count)
{
    Exact.clear();
    Nulls.clear();
    if (Kinds.size() == size_t(count))
        return;
    Kinds.resize(size_t(count), quint8(ekError));
    Ints.resize(size_t(count), 0);
    Floats.resize(size_t(count), 0.0);
    if (!Strings.empty())
        Strings.resize(size_t(count));
}

void TPSEvColumn::SetString(int i, const QString &text)
{
    if (Strings.size() != Kinds.size())
        Strings.resize(Kinds.size());
    Kinds[size_t(i)] = ekString;
    Strings[size_t(i)] = text;
}

void TPSEvColumn::SetDecimal(int i, const TPSEvDecimal &v, double d)
{
    if (Exact.size() != Kinds.size())
        Exact.assign(Kinds.size(), 0);
    if (Decimals.size() != Kinds.size())
        Decimals.resize(Kinds.size());
    Kinds[size_t(i)] = ekFloat;
    Exact[size_t(i)] = 1;
    Decimals[size_t(i)] = v;
    Floats[size_t(i)] = d;
}

void TPSEvColumn::SetWhole(int i, qint64 v)
{
    if (v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max()) {
        Kinds[size_t(i)] = ekInteger;
        Ints[size_t(i)] = qint32(v);
        if (!Exact.empty())
            Exact[size_t(i)] = 0;
    } else {
        SetDecimal(i, TPSEvDecimal::FromInt(v), double(v));
    }
}

void TPSEvColumn::SetNull(int i)
{
    if (Nulls.size() != Kinds.size())
        Nulls.assign(Kinds.size(), 0);
    Nulls[size_t(i)] = 1;
}

void TPSEvColumn::SetMissing(int i)
{
    Kinds[size_t(i)] = ekError;
    if (!Exact.empty())
        Exact[size_t(i)] = 0;
    SetNull(i);
}

void TPSEvColumn::Set(int i, const TPSEvResult &v)
{
    if (v.Null)
        SetNull(i);
    else if (!Nulls.empty())
        Nulls[size_t(i)] = 0;
    if (v.Kind == ekFloat && v.Exact) {
        SetDecimal(i, v.Decimal, v.FloatValue);
        return;
    }
    if (!Exact.empty())
        Exact[size_t(i)] = 0;
    switch (v.Kind) {
    case ekString: SetString(i, v.StringValue); return;
    case ekBoolean: Ints[size_t(i)] = v.BoolValue ? 1 : 0; break;
    case ekInteger: Ints[size_t(i)] = v.IntValue; break;
    case ekFloat: Floats[size_t(i)] = v.FloatValue; break;
    default: break;
    }
    Kinds[size_t(i)] = v.Kind;
}

void TPSEvColumn::Get(int i, TPSEvResult &v) const
{
    v.Kind = TPSEvKind(Kinds[size_t(i)]);
    switch (v.Kind) {
    case ekString: v.StringValue = Strings[size_t(i)]; break;
    case ekBoolean: v.BoolValue = Ints[size_t(i)] != 0; break;
    case ekInteger: v.IntValue = Ints[size_t(i)]; break;
    case ekFloat: v.FloatValue = Floats[size_t(i)]; break;
    default: break;
    }
    v.Exact = IsExact(i);
    if (v.Exact)
        v.Decimal = Decimals[size_t(i)];
    v.Null = IsNull(i);
}

bool TPSEvDataset::SeekRecord(qint64) { return false; }

void TPSEvElementFunction::CallColumns(const TPSEvColumn *const *args, int argCount, TPSEvColumn &out, int count)
{
    Arguments.resize(argCount);
    TPSEvResult r;
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < argCount; ++k)
            args[k]->Get(i, Arguments[k]);
        ComputeGuarded(r);
        out.Set(i, r);
    }
    Arguments.clear();
}

bool TPSEvElementFunction::FixedKind(const quint8 *, int, TPSEvKind &) const { return false; }

void TPSEvDataset::ReadColumn(int index, TPSEvFieldType type, qint64 first, int count, TPSEvColumn &out)
{
    TPSEvResult r;
    for (int i = 0; i < count; ++i) {
        SeekRecord(first + i);
        TPSEvElementDataField::ReadValue(type, FieldValue(index), r);
        out.Set(i, r);
    }
}

// ---- the plan -----------------------------------------------------------------

namespace {

enum class NodeKind : quint8 { Error, Constant, String, Field, Negate, Operator, Function };

struct Node {
    NodeKind Kind = NodeKind::Error;
    TPSEvElement *Element = nullptr;
    std::vector<int> Children;
};

// A float fault met in a batch; the batch is then run record by record.
struct BatchFault : ombrix::Erro {
    BatchFault() : Erro(QStringLiteral("valor fora do lote"), ombrix::TipoErro::Expressao) {}
};

inline double checkedBatch(double v)
{
    if (!std::isfinite(v))
        throw BatchFault();
    return v;
}

} // namespace

struct TPSEvaluator::BatchPlan {
    std::vector<Node> Nodes;  // Nodes[0] is the root
    std::vector<TPSEvDataset *> Datasets;
    std::vector<TPSEvColumn> Values;  // one per node, reused from batch to batch
    // The record path over the same tree: the nodes in the order the queue walk
    // computes them (operands first), each a step that writes a value of its own
    // kept from record to record, the root into the caller's.
    struct Step;
    using StepRun = void (*)(const Step &);
    struct Step {
        StepRun Run = nullptr;
        TPSEvElement *Element = nullptr;
        TPSEvResult *Out = nullptr;
        TPSEvResult *const *Operands = nullptr;  // the children's values, in order
        int OperandCount = 0;
        int FirstOperand = 0;  // where they are in the plan's Operands
        bool Fresh = false;  // starts from a fresh value, as the walk's temporary
        TPSFiFo *Queue = nullptr;
    };
    std::vector<Step> Steps;
    std::vector<TPSEvResult> Slots;
    std::vector<TPSEvResult *> Operands;
    // The kind a node gives on every record, when it is fixed; Varies otherwise.
    // ExactFloat: a float that is always exact (it combines through the record path's
    // exact arithmetic, never the typed steps of doubles).
    static constexpr quint8 Varies = 0xFF;
    static constexpr quint8 ExactFloat = 0xFE;
    std::vector<quint8> Kinds;

    // One record: the values of the queue walk (Evaluate), step by step.
    void Record(TPSEvResult &result)
    {
        Steps.back().Out = &result;
        for (const Step &s : Steps)
            s.Run(s);
    }

    static void fresh(TPSEvResult &v)
    {
        v.Kind = ekError;
        v.Exact = false;
        v.Null = false;
        v.IntValue = 0;
        v.FloatValue = 0.0;
        v.BoolValue = false;
        v.StringValue.clear();
    }
    static void runError(const Step &s)
    {
        if (s.Fresh)
            fresh(*s.Out);
        s.Out->SetError();
    }
    static void runConstant(const Step &s)
    {
        if (s.Fresh)
            fresh(*s.Out);
        s.Element->GetValue(*s.Queue, *s.Out);
    }
    static void runString(const Step &s)
    {
        if (s.Fresh)
            fresh(*s.Out);
        s.Out->Kind = ekString;
        s.Out->StringValue = static_cast<TPSEvElementString *>(s.Element)->Text;
    }
    static void runField(const Step &s)
    {
        if (s.Fresh)
            fresh(*s.Out);
        auto *f = static_cast<TPSEvElementDataField *>(s.Element);
        f->Dataset->ReadField(f->FieldIndex, f->Type, *s.Out);
    }
    // Moves an operand's value on as the walk does; the operand's own step
    // writes it again before it is read, and a typed step keeps its empty text.
    static void take(TPSEvResult &to, TPSEvResult &from)
    {
        to.Kind = from.Kind;
        to.Exact = from.Exact;
        to.Null = from.Null;
        to.Decimal = from.Decimal;
        to.IntValue = from.IntValue;
        to.FloatValue = from.FloatValue;
        to.BoolValue = from.BoolValue;
        to.StringValue.swap(from.StringValue);
        from.StringValue.clear();
    }
    static void runNegate(const Step &s)
    {
        take(*s.Out, *s.Operands[0]);
        TPSEvElementNegate::Negate(*s.Out);
    }
    static void runOperator(const Step &s)
    {
        if (s.Fresh)
            fresh(*s.Out);
        const TPSEvOperator op = static_cast<TPSEvElementOperator *>(s.Element)->Operator;
        TPSEvResult &a = *s.Operands[0], &b = *s.Operands[1];
        if (!TPSEvElementOperator::CombineNumbers(op, a, b, *s.Out))
            TPSEvElementOperator::Combine(op, a, b, *s.Out);
    }
    static void runFunction(const Step &s)
    {
        if (s.Fresh)
            fresh(*s.Out);
        auto *fn = static_cast<TPSEvElementFunction *>(s.Element);
        if (fn->Arguments.size() != s.OperandCount)
            fn->Arguments.resize(s.OperandCount);
        for (int k = 0; k < s.OperandCount; ++k)
            take(fn->Arguments[k], *s.Operands[k]);
        fn->Call(*s.Out);
    }

    // Two numbers whose kinds are fixed (float or integer on each side): the
    // operator's own case of CombineNumbers, without the tests of kinds. The value
    // keeps the one member its kind uses, the others as fresh as the walk's.
    template <TPSEvOperator Op, bool FloatA, bool FloatB>
    static void runNumbers(const Step &s)
    {
        const TPSEvResult &a = *s.Operands[0], &b = *s.Operands[1];
        TPSEvResult &r = *s.Out;
        // The kinds the plan settled, as plain numbers; any other value on this record
        // (a null, an integer grown past 32 bits, a failure) takes the general way.
        if (Q_UNLIKELY(a.Kind != (FloatA ? ekFloat : ekInteger) || b.Kind != (FloatB ? ekFloat : ekInteger)
                       || (a.Null | b.Null | a.Exact | b.Exact))) {
            if (!TPSEvElementOperator::CombineNumbers(Op, a, b, r))
                TPSEvElementOperator::Combine(Op, const_cast<TPSEvResult &>(a), const_cast<TPSEvResult &>(b), r);
            return;
        }
        r.Null = false;
        r.Exact = false;
        using T = std::conditional_t<FloatA || FloatB, double, qint32>;
        const T x = FloatA ? T(a.FloatValue) : T(a.IntValue);
        const T y = FloatB ? T(b.FloatValue) : T(b.IntValue);
        constexpr bool integers = !FloatA && !FloatB;
        const auto number = [&r](auto v) {
            if constexpr (integers) {
                r.SetWhole(v);
            } else {
                if (!std::isfinite(v))
                    TPSEvElementOperator::FloatOverflow();
                r.Kind = ekFloat;
                r.FloatValue = v;
            }
        };
        switch (Op) {
        case opLess: r.Kind = ekBoolean; r.BoolValue = x < y; return;
        case opLessEqual: r.Kind = ekBoolean; r.BoolValue = x <= y; return;
        case opGreater: r.Kind = ekBoolean; r.BoolValue = x > y; return;
        case opGreaterEqual: r.Kind = ekBoolean; r.BoolValue = x >= y; return;
        case opEqual: r.Kind = ekBoolean; r.BoolValue = x == y; return;
        case opNotEqual: r.Kind = ekBoolean; r.BoolValue = x != y; return;
        case opPlus:
            if constexpr (integers)
                number(qint64(x) + qint64(y));
            else
                number(x + y);
            return;
        case opMinus:
            if constexpr (integers)
                number(qint64(x) - qint64(y));
            else
                number(x - y);
            return;
        case opMul:
            if constexpr (integers)
                number(qint64(x) * qint64(y));
            else
                number(x * y);
            return;
        case opDiv:
            if (y == 0) {
                r.SetMissing();
                r.FloatValue = 0.0;
                return;
            }
            {
                const double q = double(x) / double(y);
                if (!std::isfinite(q))
                    TPSEvElementOperator::FloatOverflow();
                r.Kind = ekFloat;
                r.FloatValue = q;
            }
            return;
        default: return;  // not taken: other operators stay with runOperator
        }
    }
    template <TPSEvOperator Op>
    static StepRun numbersOf(bool floatA, bool floatB)
    {
        return floatA ? (floatB ? &runNumbers<Op, true, true> : &runNumbers<Op, true, false>)
                      : (floatB ? &runNumbers<Op, false, true> : &runNumbers<Op, false, false>);
    }
    // The typed step of an operator over two numbers of fixed kinds and the kind
    // it gives; nullptr for any other case.
    static StepRun numbers(TPSEvOperator op, quint8 ka, quint8 kb, quint8 &kind)
    {
        const auto number = [](quint8 k) { return k == ekInteger || k == ekFloat; };
        if (!number(ka) || !number(kb))
            return nullptr;
        const bool fa = ka == ekFloat, fb = kb == ekFloat;
        if (op == opDiv && !fa && !fb)
            return nullptr;  // the quotient of two integers is exact: the record path's arithmetic
        kind = fa || fb ? ekFloat : ekInteger;
        switch (op) {
        case opLess: kind = ekBoolean; return numbersOf<opLess>(fa, fb);
        case opLessEqual: kind = ekBoolean; return numbersOf<opLessEqual>(fa, fb);
        case opGreater: kind = ekBoolean; return numbersOf<opGreater>(fa, fb);
        case opGreaterEqual: kind = ekBoolean; return numbersOf<opGreaterEqual>(fa, fb);
        case opEqual: kind = ekBoolean; return numbersOf<opEqual>(fa, fb);
        case opNotEqual: kind = ekBoolean; return numbersOf<opNotEqual>(fa, fb);
        case opPlus: return numbersOf<opPlus>(fa, fb);
        case opMinus: return numbersOf<opMinus>(fa, fb);
        case opMul: return numbersOf<opMul>(fa, fb);
        case opDiv: kind = Varies; return numbersOf<opDiv>(fa, fb);  // the error kind for a zero divisor
        default: return nullptr;
        }
    }

    static bool nonZeroConstant(const Node &node)
    {
        if (node.Kind != NodeKind::Constant)
            return false;
        const TPSEvResult &v = static_cast<TPSEvElementConstant *>(node.Element)->Value;
        return (v.Kind == ekInteger && v.IntValue != 0) || (v.Kind == ekFloat && v.FloatValue != 0.0);
    }

    // The kind a field of this type always reads as.
    static quint8 kindOfField(TPSEvFieldType type)
    {
        switch (type) {
        case TPSEvFieldType::Integer: return ekInteger;
        case TPSEvFieldType::Float: case TPSEvFieldType::DateTime: return ekFloat;
        case TPSEvFieldType::Decimal: return ExactFloat;
        case TPSEvFieldType::String: return ekString;
        case TPSEvFieldType::Boolean: return ekBoolean;
        case TPSEvFieldType::Other: break;
        }
        return ekError;
    }

    // A quotient of two integers (node q) that an operator combines with a double (node
    // other): the operator reads the quotient's nearest double, never its exact digits,
    // so the quotient is computed in double, as its step and in batches (Inexact), and an
    // expression of integers and doubles pays nothing for exact decimals.
    std::vector<quint8> Inexact;
    void InDouble(TPSEvOperator op, int q, int other)
    {
        const bool numeric = op != opOr && op != opAnd && op != opLike && op != opNotLike;
        const Node &node = Nodes[size_t(q)];
        if (!numeric || Kinds[size_t(other)] != ekFloat || node.Kind != NodeKind::Operator
            || static_cast<TPSEvElementOperator *>(node.Element)->Operator != opDiv
            || Kinds[size_t(node.Children[0])] != ekInteger || Kinds[size_t(node.Children[1])] != ekInteger)
            return;
        for (Step &step : Steps)
            if (step.Out == &Slots[size_t(q)]) {
                step.Run = numbersOf<opDiv>(false, false);
                step.Fresh = false;
            }
        Inexact[size_t(q)] = 1;
        Kinds[size_t(q)] = ekFloat;
    }

    // The steps of node n's subtree, operands first; the kind of n's value.
    void Sequence(int n)
    {
        const Node &node = Nodes[size_t(n)];
        for (int c : node.Children)
            Sequence(c);
        Step s;
        s.Element = node.Element;
        s.Out = &Slots[size_t(n)];
        s.Fresh = n != 0;
        s.Queue = &Unused;
        s.OperandCount = int(node.Children.size());
        quint8 kind = Varies;
        switch (node.Kind) {
        case NodeKind::Error: s.Run = &runError; kind = ekError; break;
        case NodeKind::Constant: {
            s.Run = &runConstant;
            const TPSEvResult &v = static_cast<TPSEvElementConstant *>(node.Element)->Value;
            kind = v.Kind == ekFloat && v.Exact ? ExactFloat : quint8(v.Kind);
            break;
        }
        case NodeKind::String: s.Run = &runString; kind = ekString; break;
        case NodeKind::Field:
            s.Run = &runField;
            kind = kindOfField(static_cast<TPSEvElementDataField *>(node.Element)->Type);
            break;
        case NodeKind::Negate: s.Run = &runNegate; break;
        case NodeKind::Operator: {
            const TPSEvOperator op = static_cast<TPSEvElementOperator *>(node.Element)->Operator;
            s.Run = &runOperator;
            InDouble(op, node.Children[0], node.Children[1]);
            InDouble(op, node.Children[1], node.Children[0]);
            if (StepRun typed = numbers(op, Kinds[size_t(node.Children[0])], Kinds[size_t(node.Children[1])], kind)) {
                if (op == opDiv && nonZeroConstant(Nodes[size_t(node.Children[1])]))
                    kind = ekFloat;  // no zero divisor: never the error kind
                s.Run = typed;
                // Its value starts fresh once; the typed step writes the same member every record.
                s.Fresh = false;
                // It only reads its operands: a constant among them is computed once.
                for (int c : node.Children)
                    if (Nodes[size_t(c)].Kind == NodeKind::Constant)
                        Once.push_back(c);
            } else {
                kind = Varies;
            }
            break;
        }
        case NodeKind::Function: {
            s.Run = &runFunction;
            std::vector<quint8> args;
            for (int c : node.Children)
                args.push_back(Kinds[size_t(c)]);
            TPSEvKind fixed = ekError;
            if (std::find(args.begin(), args.end(), Varies) == args.end()
                && static_cast<TPSEvElementFunction *>(node.Element)->FixedKind(args.data(), int(args.size()), fixed))
                kind = fixed;
            break;
        }
        }
        Kinds[size_t(n)] = kind;
        s.FirstOperand = int(Operands.size());
        for (int c : node.Children)
            Operands.push_back(&Slots[size_t(c)]);
        Steps.push_back(s);
    }
    // Called once the steps are all made: the operand lists point into Operands,
    // and the values computed once are computed and their steps dropped.
    void LinkOperands()
    {
        for (Step &s : Steps)
            s.Operands = Operands.data() + s.FirstOperand;
        std::vector<Step> kept;
        for (Step &s : Steps) {
            if (std::find_if(Once.begin(), Once.end(), [&](int n) { return s.Out == &Slots[size_t(n)]; }) != Once.end())
                s.Run(s);
            else
                kept.push_back(s);
        }
        Steps = std::move(kept);
    }
    std::vector<int> Once;  // nodes whose value is computed once, at the start
    TPSFiFo Unused;  // the queue of elements that read none

    // Reads one value's subtree from the queue as the record path would;
    // -1 for an element the batch does not know.
    int Read(const TPSFiFo &queue, int &pos)
    {
        const int self = int(Nodes.size());
        Nodes.emplace_back();
        if (pos >= queue.Count())
            return self;  // a missing operand is the error kind
        TPSEvElement *e = queue.At(pos++);
        Nodes[size_t(self)].Element = e;
        NodeKind kind;
        int operands = 0;
        if (dynamic_cast<TPSEvElementOperator *>(e)) {
            kind = NodeKind::Operator;
            operands = 2;
        } else if (dynamic_cast<TPSEvElementNegate *>(e)) {
            kind = NodeKind::Negate;
            operands = 1;
        } else if (dynamic_cast<TPSEvElementConstant *>(e)) {
            kind = NodeKind::Constant;
        } else if (dynamic_cast<TPSEvElementString *>(e)) {
            kind = NodeKind::String;
        } else if (auto *f = dynamic_cast<TPSEvElementDataField *>(e)) {
            kind = NodeKind::Field;
            if (std::find(Datasets.begin(), Datasets.end(), f->Dataset) == Datasets.end())
                Datasets.push_back(f->Dataset);
        } else if (dynamic_cast<TPSEvElementFunction *>(e)) {
            kind = NodeKind::Function;
            operands = -1;
        } else if (typeid(*e) == typeid(TPSEvElementError)) {
            kind = NodeKind::Error;
        } else {
            return -1;
        }
        Nodes[size_t(self)].Kind = kind;
        for (int k = 0; operands < 0 || k < operands; ++k) {
            if (operands < 0) {
                if (pos >= queue.Count())
                    break;
                if (queue.At(pos)->IsArgumentEnd()) {
                    ++pos;
                    break;
                }
            }
            const int child = Read(queue, pos);
            if (child < 0)
                return -1;
            Nodes[size_t(self)].Children.push_back(child);
        }
        return self;
    }

    void Run(int n, qint64 first, int count)
    {
        Node &node = Nodes[size_t(n)];
        for (int c : node.Children)
            Run(c, first, count);
        TPSEvColumn &out = Values[size_t(n)];
        out.Fit(count);
        switch (node.Kind) {
        case NodeKind::Error:
            std::fill_n(out.Kinds.begin(), count, quint8(ekError));
            return;
        case NodeKind::Constant: {
            const TPSEvResult &v = static_cast<TPSEvElementConstant *>(node.Element)->Value;
            TPSEvResult r;
            r.Kind = v.Kind;
            r.IntValue = v.IntValue;
            r.FloatValue = v.FloatValue;
            r.BoolValue = v.BoolValue;
            if (r.Kind == ekFloat && v.Exact) {
                for (int i = 0; i < count; ++i)
                    out.SetDecimal(i, v.Decimal);
                return;
            }
            if (r.Kind == ekString) {
                for (int i = 0; i < count; ++i)
                    out.SetString(i, r.StringValue);
                return;
            }
            out.Set(0, r);
            std::fill_n(out.Kinds.begin() + 1, count - 1, out.Kinds[0]);
            std::fill_n(out.Ints.begin() + 1, count - 1, out.Ints[0]);
            std::fill_n(out.Floats.begin() + 1, count - 1, out.Floats[0]);
            return;
        }
        case NodeKind::String: {
            const QString &text = static_cast<TPSEvElementString *>(node.Element)->Text;
            for (int i = 0; i < count; ++i)
                out.SetString(i, text);
            return;
        }
        case NodeKind::Field: {
            auto *f = static_cast<TPSEvElementDataField *>(node.Element);
            f->Dataset->ReadColumn(f->FieldIndex, f->Type, first, count, out);
            return;
        }
        case NodeKind::Negate: {
            const TPSEvColumn &a = Values[size_t(node.Children[0])];
            TPSEvResult r;
            for (int i = 0; i < count; ++i) {
                a.Get(i, r);
                TPSEvElementNegate::Negate(r);
                out.Set(i, r);
            }
            return;
        }
        case NodeKind::Operator:
            Combine(static_cast<TPSEvElementOperator *>(node.Element)->Operator, Values[size_t(node.Children[0])],
                    Values[size_t(node.Children[1])], out, count, Inexact[size_t(n)] != 0);
            return;
        case NodeKind::Function: {
            auto *fn = static_cast<TPSEvElementFunction *>(node.Element);
            QVarLengthArray<const TPSEvColumn *, 4> args;
            for (int c : node.Children)
                args.append(&Values[size_t(c)]);
            fn->CallColumns(args.data(), int(args.size()), out, count);
            // A failure of the data in an argument is one of the call too, as on the record path.
            for (const TPSEvColumn *a : args)
                if (a->HasNull())
                    for (int i = 0; i < count; ++i)
                        if (out.Kinds[size_t(i)] == ekError && a->Kinds[size_t(i)] == ekError && a->IsNull(i))
                            out.SetNull(i);
            return;
        }
        }
    }

    // The six comparisons of two numbers; false for any other operator.
    template <typename T>
    static bool compare(TPSEvOperator op, T p, T q, qint32 &v)
    {
        switch (op) {
        case opLess: v = p < q; return true;
        case opLessEqual: v = p <= q; return true;
        case opGreater: v = p > q; return true;
        case opGreaterEqual: v = p >= q; return true;
        case opEqual: v = p == q; return true;
        case opNotEqual: v = p != q; return true;
        default: return false;
        }
    }

    // Every value of the batch an integer (integers only) or a number.
    static bool allOf(const TPSEvColumn &c, int count, bool integersOnly)
    {
        // ekInteger is 0 and ekFloat 1: an OR of the kinds (less the low bit for
        // numbers) is 0 exactly when every value qualifies.
        static_assert(ekInteger == 0 && ekFloat == 1);
        const quint8 *k = c.Kinds.data();
        const quint8 mask = integersOnly ? 0xFF : 0xFE;
        quint8 any = 0;
        for (int i = 0; i < count; ++i)
            any |= k[i];
        return (any & mask) == 0;
    }

    // out[i] = f(a[i], b[i]) over the whole batch, of one result kind.
    template <typename T, typename F>
    static void loop(const T *a, const T *b, T *out, int count, F f)
    {
        for (int i = 0; i < count; ++i)
            out[i] = f(a[i], b[i]);
    }

    // Both operands integers in the whole batch: one loop per operator. False
    // for an operator it leaves to the mixed path (division gives a float
    // there), and for a sum, difference or product that leaves 32 bits in some
    // record (that record's integer grows into an exact float there, no wrap).
    static bool integerBatch(TPSEvOperator op, const TPSEvColumn &a, const TPSEvColumn &b, TPSEvColumn &out,
                             int count)
    {
        const qint32 *p = a.Ints.data(), *q = b.Ints.data();
        qint32 *v = out.Ints.data();
        quint8 kind = ekBoolean;
        bool overflow = false;
        const auto wide = [&](auto f) {
            for (int i = 0; i < count; ++i) {
                const qint64 w = f(qint64(p[i]), qint64(q[i]));
                v[i] = qint32(w);
                overflow |= w != qint64(v[i]);
            }
        };
        switch (op) {
        case opLess: loop(p, q, v, count, [](qint32 x, qint32 y) { return qint32(x < y); }); break;
        case opLessEqual: loop(p, q, v, count, [](qint32 x, qint32 y) { return qint32(x <= y); }); break;
        case opGreater: loop(p, q, v, count, [](qint32 x, qint32 y) { return qint32(x > y); }); break;
        case opGreaterEqual: loop(p, q, v, count, [](qint32 x, qint32 y) { return qint32(x >= y); }); break;
        case opEqual: loop(p, q, v, count, [](qint32 x, qint32 y) { return qint32(x == y); }); break;
        case opNotEqual: loop(p, q, v, count, [](qint32 x, qint32 y) { return qint32(x != y); }); break;
        case opPlus: kind = ekInteger; wide([](qint64 x, qint64 y) { return x + y; }); break;
        case opMinus: kind = ekInteger; wide([](qint64 x, qint64 y) { return x - y; }); break;
        case opMul: kind = ekInteger; wide([](qint64 x, qint64 y) { return x * y; }); break;
        case opOr: kind = ekInteger; loop(p, q, v, count, [](qint32 x, qint32 y) { return x | y; }); break;
        case opAnd: kind = ekInteger; loop(p, q, v, count, [](qint32 x, qint32 y) { return x & y; }); break;
        default: return false;
        }
        if (overflow)
            return false;
        std::fill_n(out.Kinds.begin(), count, kind);
        return true;
    }

    // Both operands numbers in the whole batch: the integers widened to
    // doubles, then one loop per operator. A result that is not finite is a
    // float fault, left to the record path; false for an operator that is not
    // arithmetic or a comparison.
    static bool numberBatch(TPSEvOperator op, const TPSEvColumn &a, const TPSEvColumn &b, TPSEvColumn &out,
                            int count, std::vector<double> &scratch)
    {
        scratch.resize(size_t(2 * count));
        double *p = scratch.data(), *q = scratch.data() + count;
        for (int i = 0; i < count; ++i) {
            p[i] = a.Kinds[size_t(i)] == ekInteger ? double(a.Ints[size_t(i)]) : a.Floats[size_t(i)];
            q[i] = b.Kinds[size_t(i)] == ekInteger ? double(b.Ints[size_t(i)]) : b.Floats[size_t(i)];
        }
        qint32 *v = out.Ints.data();
        double *d = out.Floats.data();
        auto compareAll = [&](auto f) {
            for (int i = 0; i < count; ++i)
                v[i] = qint32(f(p[i], q[i]));
            std::fill_n(out.Kinds.begin(), count, quint8(ekBoolean));
        };
        // Two integers add, subtract and multiply as integers: the loop takes
        // only batches where every pair holds a float.
        auto floatInEveryPair = [&] {
            quint8 all = 1;
            for (int i = 0; i < count; ++i)
                all &= quint8(a.Kinds[size_t(i)] | b.Kinds[size_t(i)]);
            return all == 1;
        };
        auto arithmetic = [&](auto f) {
            if (!floatInEveryPair())
                return false;
            bool finite = true;
            for (int i = 0; i < count; ++i) {
                d[i] = f(p[i], q[i]);
                finite &= std::isfinite(d[i]);
            }
            if (!finite)
                throw BatchFault();
            std::fill_n(out.Kinds.begin(), count, quint8(ekFloat));
            return true;
        };
        switch (op) {
        case opLess: compareAll([](double x, double y) { return x < y; }); return true;
        case opLessEqual: compareAll([](double x, double y) { return x <= y; }); return true;
        case opGreater: compareAll([](double x, double y) { return x > y; }); return true;
        case opGreaterEqual: compareAll([](double x, double y) { return x >= y; }); return true;
        case opEqual: compareAll([](double x, double y) { return x == y; }); return true;
        case opNotEqual: compareAll([](double x, double y) { return x != y; }); return true;
        case opPlus: return arithmetic([](double x, double y) { return x + y; });
        case opMinus: return arithmetic([](double x, double y) { return x - y; });
        case opMul: return arithmetic([](double x, double y) { return x * y; });
        case opDiv: {
            bool finite = true;
            bool zeros = false;
            for (int i = 0; i < count; ++i) {
                const bool zero = q[i] == 0.0;
                d[i] = zero ? 0.0 : p[i] / q[i];
                finite &= std::isfinite(d[i]);
                zeros |= zero;
                out.Kinds[size_t(i)] = zero ? quint8(ekError) : quint8(ekFloat);
            }
            if (!finite)
                throw BatchFault();
            if (zeros)
                for (int i = 0; i < count; ++i)
                    if (q[i] == 0.0)
                        out.SetNull(i);  // a zero divisor: a failure of the data
            return true;
        }
        default: return false;
        }
    }

    // Integers and floats in tight loops, over the whole batch when its kinds
    // are uniform; any other pair of kinds through the record path's own
    // combination.
    std::vector<double> Scratch;
    static bool anyInteger(const TPSEvColumn &c, int count)
    {
        return std::find(c.Kinds.begin(), c.Kinds.begin() + count, quint8(ekInteger)) != c.Kinds.begin() + count;
    }
    void Combine(TPSEvOperator op, const TPSEvColumn &a, const TPSEvColumn &b, TPSEvColumn &out, int count,
                 bool inexact = false)
    {
        TPSEvResult x, y, r;
        // A null operand of arithmetic somewhere in the batch: record by record, as
        // the record path does (the null's value is missing there).
        if (TPSEvElementOperator::Arithmetic(op) && (a.HasNull() || b.HasNull())) {
            for (int i = 0; i < count; ++i) {
                a.Get(i, x);
                b.Get(i, y);
                if (!TPSEvElementOperator::CombineNumbers(op, x, y, r))
                    TPSEvElementOperator::Combine(op, x, y, r);
                out.Set(i, r);
            }
            return;
        }
        // Exact numbers on both sides of some record (an exact float, or a quotient of
        // integers) combine record by record in exact decimal.
        const bool exact = a.HasExact() || b.HasExact()
                           || (op == opDiv && !inexact && anyInteger(a, count) && anyInteger(b, count));
        if (!exact && allOf(a, count, true) && allOf(b, count, true) && integerBatch(op, a, b, out, count))
            return;
        if (!exact && allOf(a, count, false) && allOf(b, count, false) && numberBatch(op, a, b, out, count, Scratch))
            return;
        for (int i = 0; i < count; ++i) {
            const quint8 ka = a.Kinds[size_t(i)];
            const quint8 kb = b.Kinds[size_t(i)];
            if (exact && (ka == ekInteger || a.IsExact(i)) && (kb == ekInteger || b.IsExact(i))
                && (op != opOr && op != opAnd) && !(ka == ekInteger && kb == ekInteger && op != opDiv)) {
                const TPSEvDecimal p = ka == ekInteger ? TPSEvDecimal::FromInt(a.Ints[size_t(i)]) : a.Decimals[size_t(i)];
                const TPSEvDecimal q = kb == ekInteger ? TPSEvDecimal::FromInt(b.Ints[size_t(i)]) : b.Decimals[size_t(i)];
                if (TPSEvElementOperator::CombineExact(op, p, q, r)) {
                    out.Set(i, r);
                    continue;
                }
                if (TPSEvElementOperator::Arithmetic(op)) {
                    // Beyond 38 digits: missing, as on the record path.
                    out.SetMissing(i);
                    continue;
                }
            }
            if (ka == ekInteger && kb == ekInteger && op != opDiv) {
                const qint32 p = a.Ints[size_t(i)];
                const qint32 q = b.Ints[size_t(i)];
                quint8 k = ekBoolean;
                qint32 v = 0;
                if (compare(op, p, q, v)) {
                    out.Kinds[size_t(i)] = k;
                    out.Ints[size_t(i)] = v;
                    if (!out.Exact.empty())
                        out.Exact[size_t(i)] = 0;
                    continue;
                }
                switch (op) {
                case opPlus: out.SetWhole(i, qint64(p) + qint64(q)); continue;
                case opMinus: out.SetWhole(i, qint64(p) - qint64(q)); continue;
                case opMul: out.SetWhole(i, qint64(p) * qint64(q)); continue;
                case opOr: k = ekInteger; v = p | q; break;
                case opAnd: k = ekInteger; v = p & q; break;
                default: k = ekError; break;
                }
                out.Kinds[size_t(i)] = k;
                out.Ints[size_t(i)] = v;
                if (!out.Exact.empty())
                    out.Exact[size_t(i)] = 0;
                continue;
            }
            if ((ka == ekInteger || ka == ekFloat) && (kb == ekInteger || kb == ekFloat)) {
                const double p = ka == ekInteger ? double(a.Ints[size_t(i)]) : a.Floats[size_t(i)];
                const double q = kb == ekInteger ? double(b.Ints[size_t(i)]) : b.Floats[size_t(i)];
                quint8 k = ekBoolean;
                qint32 v = 0;
                double d = 0.0;
                if (!out.Exact.empty())
                    out.Exact[size_t(i)] = 0;
                if (compare(op, p, q, v)) {
                    out.Kinds[size_t(i)] = k;
                    out.Ints[size_t(i)] = v;
                    continue;
                }
                switch (op) {
                case opPlus: k = ekFloat; d = checkedBatch(p + q); break;
                case opMinus: k = ekFloat; d = checkedBatch(p - q); break;
                case opMul: k = ekFloat; d = checkedBatch(p * q); break;
                case opDiv:
                    if (q == 0.0) {
                        out.SetMissing(i);
                        continue;
                    }
                    k = ekFloat, d = checkedBatch(p / q);
                    break;
                default: k = ekError; break;
                }
                out.Kinds[size_t(i)] = k;
                out.Ints[size_t(i)] = v;
                out.Floats[size_t(i)] = d;
                continue;
            }
            a.Get(i, x);
            b.Get(i, y);
            TPSEvElementOperator::Combine(op, x, y, r);
            out.Set(i, r);
        }
    }
};

bool TPSEvaluator::BuildPlan()
{
    auto plan = std::make_shared<BatchPlan>();
    int pos = 0;
    if (plan->Read(*m_queue, pos) < 0)
        plan->Nodes.clear();  // an element only the record path knows
    if (Datasets)
        for (TPSEvDataset *d : *Datasets)
            if (std::find(plan->Datasets.begin(), plan->Datasets.end(), d) == plan->Datasets.end())
                plan->Datasets.push_back(d);
    plan->Values.resize(plan->Nodes.size());
    plan->Slots.resize(plan->Nodes.size());
    plan->Kinds.resize(plan->Nodes.size());
    plan->Inexact.assign(plan->Nodes.size(), 0);
    if (!plan->Nodes.empty()) {
        plan->Sequence(0);
        plan->LinkOperands();
    }
    m_plan = std::move(plan);
    return !m_plan->Nodes.empty();
}

TPSEvKind TPSEvaluator::FixedKind(bool *Exato)
{
    *Exato = false;
    if (!m_compiled || !m_queue)
        return ekError;
    if (!m_plan)
        BuildPlan();
    if (m_plan->Nodes.empty())
        return ekError;
    const quint8 k = m_plan->Kinds[0];
    if (k == BatchPlan::ExactFloat) {
        *Exato = true;
        return ekFloat;
    }
    return k <= ekBoolean ? TPSEvKind(k) : ekError;
}

bool TPSEvaluator::EvaluatePlan(TPSEvResult &result)
{
    if (!m_plan)
        BuildPlan();
    if (m_plan->Nodes.empty())
        return false;
    m_plan->Record(result);
    return true;
}

bool TPSEvaluator::SeekAll(qint64 record)
{
    for (TPSEvDataset *d : m_plan->Datasets)
        if (!d->SeekRecord(record))
            return false;
    return true;
}

void TPSEvaluator::EvaluateRecords(qint64 first, int count, std::vector<TPSEvResult> &results)
{
    for (int i = 0; i < count; ++i) {
        SeekAll(first + i);
        Evaluate(results[size_t(i)]);
    }
}

bool TPSEvaluator::EvaluateBatch(qint64 first, int count, std::vector<TPSEvResult> &results)
{
    results.resize(size_t(qMax(count, 0)));
    if (!m_compiled || !m_queue) {
        for (TPSEvResult &r : results)
            r.SetError();
        return true;
    }
    if (!m_plan)
        BuildPlan();
    if (count <= 0)
        return true;
    if (!SeekAll(first))
        return false;
    if (m_plan->Nodes.empty()) {
        EvaluateRecords(first, count, results);
        return true;
    }
    for (int done = 0; done < count; done += BatchSize) {
        const int n = qMin(BatchSize, count - done);
        try {
            m_plan->Run(0, first + done, n);
        } catch (const ombrix::Erro &) {
            // Re-run record by record: the fault leaves at its own record.
            std::vector<TPSEvResult> part(static_cast<size_t>(n));
            EvaluateRecords(first + done, n, part);
            std::move(part.begin(), part.end(), results.begin() + done);
            continue;
        }
        const TPSEvColumn &root = m_plan->Values[0];
        for (int i = 0; i < n; ++i)
            root.Get(i, results[size_t(done + i)]);
    }
    return true;
}

} // namespace ombrix::query
