// Batch evaluation: the compiled queue as a tree walked once per batch of
// records over typed columns, instead of once per record over boxed values.
// Numbers take tight loops; every other case goes through the very code of the
// record path (Combine, Negate, the function's Call), so values are identical.

#include "query/qvuexpre.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace ombrix::query {

// ---- columns ----------------------------------------------------------------

void TPSEvColumn::Resize(int count)
{
    Kinds.assign(size_t(count), quint8(ekError));
    Ints.assign(size_t(count), 0);
    Floats.assign(size_t(count), 0.0);
    Strings.clear();
}

void TPSEvColumn::Fit(int count)
{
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

void TPSEvColumn::Set(int i, const TPSEvResult &v)
{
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
    // computes them (operands first), each into a value of its own kept from
    // record to record, the root into the caller's.
    std::vector<int> Order;
    std::vector<TPSEvResult> Slots;

    void Sequence(int n)
    {
        for (int c : Nodes[size_t(n)].Children)
            Sequence(c);
        Order.push_back(n);
    }

    // One record: the values of the queue walk (Evaluate), node by node.
    void Record(TPSEvResult &result)
    {
        for (const int n : Order) {
            const Node &node = Nodes[size_t(n)];
            TPSEvResult &out = n == 0 ? result : Slots[size_t(n)];
            if (n != 0) {
                // As fresh as the walk's temporary value.
                out.Kind = ekError;
                out.IntValue = 0;
                out.FloatValue = 0.0;
                out.BoolValue = false;
                out.StringValue.clear();
            }
            switch (node.Kind) {
            case NodeKind::Error:
                out.SetError();
                break;
            case NodeKind::Constant:
                node.Element->GetValue(Unused, out);
                break;
            case NodeKind::String:
                out.Kind = ekString;
                out.StringValue = static_cast<TPSEvElementString *>(node.Element)->Text;
                break;
            case NodeKind::Field: {
                auto *f = static_cast<TPSEvElementDataField *>(node.Element);
                TPSEvElementDataField::ReadValue(f->Type, f->Dataset->FieldValue(f->FieldIndex), out);
                break;
            }
            case NodeKind::Negate:
                out = std::move(Slots[size_t(node.Children[0])]);
                TPSEvElementNegate::Negate(out);
                break;
            case NodeKind::Operator: {
                const TPSEvOperator op = static_cast<TPSEvElementOperator *>(node.Element)->Operator;
                TPSEvResult &a = Slots[size_t(node.Children[0])], &b = Slots[size_t(node.Children[1])];
                if (!TPSEvElementOperator::CombineNumbers(op, a, b, out))
                    TPSEvElementOperator::Combine(op, a, b, out);
                break;
            }
            case NodeKind::Function: {
                auto *fn = static_cast<TPSEvElementFunction *>(node.Element);
                fn->Arguments.clear();
                for (int c : node.Children)
                    fn->Arguments.append(std::move(Slots[size_t(c)]));
                fn->Call(out);
                break;
            }
            }
        }
    }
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
                    Values[size_t(node.Children[1])], out, count);
            return;
        case NodeKind::Function: {
            auto *fn = static_cast<TPSEvElementFunction *>(node.Element);
            QVarLengthArray<const TPSEvColumn *, 4> args;
            for (int c : node.Children)
                args.append(&Values[size_t(c)]);
            fn->CallColumns(args.data(), int(args.size()), out, count);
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

    // Both operands integers in the whole batch: one loop per operator,
    // wrapping at 32 bits as the record path does. False for an operator it
    // leaves to the mixed path (division gives a float there).
    static bool integerBatch(TPSEvOperator op, const TPSEvColumn &a, const TPSEvColumn &b, TPSEvColumn &out,
                             int count)
    {
        const qint32 *p = a.Ints.data(), *q = b.Ints.data();
        qint32 *v = out.Ints.data();
        quint8 kind = ekBoolean;
        switch (op) {
        case opLess: loop(p, q, v, count, [](qint32 x, qint32 y) { return qint32(x < y); }); break;
        case opLessEqual: loop(p, q, v, count, [](qint32 x, qint32 y) { return qint32(x <= y); }); break;
        case opGreater: loop(p, q, v, count, [](qint32 x, qint32 y) { return qint32(x > y); }); break;
        case opGreaterEqual: loop(p, q, v, count, [](qint32 x, qint32 y) { return qint32(x >= y); }); break;
        case opEqual: loop(p, q, v, count, [](qint32 x, qint32 y) { return qint32(x == y); }); break;
        case opNotEqual: loop(p, q, v, count, [](qint32 x, qint32 y) { return qint32(x != y); }); break;
        case opPlus:
            kind = ekInteger;
            loop(p, q, v, count, [](qint32 x, qint32 y) { return qint32(quint32(x) + quint32(y)); });
            break;
        case opMinus:
            kind = ekInteger;
            loop(p, q, v, count, [](qint32 x, qint32 y) { return qint32(quint32(x) - quint32(y)); });
            break;
        case opMul:
            kind = ekInteger;
            loop(p, q, v, count, [](qint32 x, qint32 y) { return qint32(quint32(x) * quint32(y)); });
            break;
        case opOr: kind = ekInteger; loop(p, q, v, count, [](qint32 x, qint32 y) { return x | y; }); break;
        case opAnd: kind = ekInteger; loop(p, q, v, count, [](qint32 x, qint32 y) { return x & y; }); break;
        default: return false;
        }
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
            for (int i = 0; i < count; ++i) {
                const bool zero = q[i] == 0.0;
                d[i] = zero ? 0.0 : p[i] / q[i];
                finite &= std::isfinite(d[i]);
                out.Kinds[size_t(i)] = zero ? quint8(ekError) : quint8(ekFloat);
            }
            if (!finite)
                throw BatchFault();
            return true;
        }
        default: return false;
        }
    }

    // Integers and floats in tight loops, over the whole batch when its kinds
    // are uniform; any other pair of kinds through the record path's own
    // combination.
    std::vector<double> Scratch;
    void Combine(TPSEvOperator op, const TPSEvColumn &a, const TPSEvColumn &b, TPSEvColumn &out, int count)
    {
        if (allOf(a, count, true) && allOf(b, count, true) && integerBatch(op, a, b, out, count))
            return;
        if (allOf(a, count, false) && allOf(b, count, false) && numberBatch(op, a, b, out, count, Scratch))
            return;
        TPSEvResult x, y, r;
        for (int i = 0; i < count; ++i) {
            const quint8 ka = a.Kinds[size_t(i)];
            const quint8 kb = b.Kinds[size_t(i)];
            if (ka == ekInteger && kb == ekInteger && op != opDiv) {
                const qint32 p = a.Ints[size_t(i)];
                const qint32 q = b.Ints[size_t(i)];
                quint8 k = ekBoolean;
                qint32 v = 0;
                if (compare(op, p, q, v)) {
                    out.Kinds[size_t(i)] = k;
                    out.Ints[size_t(i)] = v;
                    continue;
                }
                switch (op) {
                case opPlus: k = ekInteger; v = qint32(quint32(p) + quint32(q)); break;
                case opMinus: k = ekInteger; v = qint32(quint32(p) - quint32(q)); break;
                case opMul: k = ekInteger; v = qint32(quint32(p) * quint32(q)); break;
                case opOr: k = ekInteger; v = p | q; break;
                case opAnd: k = ekInteger; v = p & q; break;
                default: k = ekError; break;
                }
                out.Kinds[size_t(i)] = k;
                out.Ints[size_t(i)] = v;
                continue;
            }
            if ((ka == ekInteger || ka == ekFloat) && (kb == ekInteger || kb == ekFloat)) {
                const double p = ka == ekInteger ? double(a.Ints[size_t(i)]) : a.Floats[size_t(i)];
                const double q = kb == ekInteger ? double(b.Ints[size_t(i)]) : b.Floats[size_t(i)];
                quint8 k = ekBoolean;
                qint32 v = 0;
                double d = 0.0;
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
                    if (q == 0.0)
                        k = ekError;
                    else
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
    if (!plan->Nodes.empty())
        plan->Sequence(0);
    m_plan = std::move(plan);
    return !m_plan->Nodes.empty();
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
