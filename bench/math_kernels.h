// The loops of the math cases (math_cases.h) and the comparison of a peer
// with ours, as templates over an op of math_ops.h and an implementation:
// each translation unit that makes cases instantiates them for the
// implementations it holds.
#ifndef BENCH_MATH_KERNELS_H
#define BENCH_MATH_KERNELS_H

#include <algorithm>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

#include "math_agreement.h"
#include "math_cases.h"
#include "math_ops.h"
#include "math_ours.h"
#include "math_sets.h"

namespace bench {

// Out of line, with every call inside inlined that can be.
#define BENCH_MATH_LOOP __attribute__((noinline, flatten))

// Every output in memory, every input read again, at this point.
inline void EscapeAll() { asm volatile("" ::: "memory"); }
template <class T>
inline void EscapeItem(const T& value) {
    asm volatile("" : : "r"(&value) : "memory");
}

template <class Op>
std::shared_ptr<void> DrawItems(int n) {
    auto items = std::make_shared<std::vector<typename Op::Item>>(Op::Draw(n, kTimingSeed));
    return std::shared_ptr<void>(items, items->data());
}

template <class Op, class I>
BENCH_MATH_LOOP void ThroughputPass(void* items, int n) {
    auto* it = static_cast<typename Op::Item*>(items);
    for (int i = 0; i < n; ++i) {
        Op::template Apply<I>(it[i]);
        EscapeAll();
    }
}

template <class Op, class I>
BENCH_MATH_LOOP std::size_t LatencyPass(void* items, int n, std::size_t dep) {
    auto* it = static_cast<typename Op::Item*>(items);
    for (int i = 0; i < n; ++i) {
        typename Op::Item& item = it[static_cast<std::size_t>(i) + dep];
        Op::template Apply<I>(item);
        dep = ChainOf<Op>(item);
    }
    return dep;
}

template <class Op>
__attribute__((noinline)) void EmptyPass(void* items, int n) {
    auto* it = static_cast<typename Op::Item*>(items);
    for (int i = 0; i < n; ++i) {
        EmptyWork<Op>::Run(it[i]);
        EscapeItem(it[i]);
    }
}

template <class Op, class I>
MathCase MakeMathCase() {
    return MathCase{Op::Key(),         Op::Title(),           I::Name(),       &DrawItems<Op>,
                    &ThroughputPass<Op, I>, &LatencyPass<Op, I>, &EmptyPass<Op>};
}

// The cases of one implementation: every op (no value forms for ours out
// of line), in the order of BENCH_MATH_OPS.
template <class I, bool kValueForms>
void AddMathCases(std::vector<MathCase>* cases) {
#define BENCH_ADD_CASE(Op) \
    if constexpr (kValueForms || !IsValueForm<Op>::value) cases->push_back(MakeMathCase<Op, I>());
    BENCH_MATH_OPS(BENCH_ADD_CASE)
#undef BENCH_ADD_CASE
}

// ---- agreement ---------------------------------------------------------------

// Whether a peer reports a failure of its own for an op: only the
// line-plane intersections written with GLM do (a parallel line).
template <class P, class = void>
struct ReportsParallelLine : std::false_type {};
template <class P>
struct ReportsParallelLine<P, decltype(void(P::kReportsParallelLine))> : std::bool_constant<P::kReportsParallelLine> {};

template <class Op, class P>
Comparison Compare(const typename Op::Item& item) {
    typename Op::Item mine = item;
    typename Op::Item theirs = item;
    const bool oursOk = Op::template Apply<OursInline>(mine) && !Op::ShortPath(item);
    const bool peerOk = Op::template Apply<P>(theirs);
    if (!oursOk) {
        if (!peerOk) return {Verdict::BothFailed, 0.0};
        const bool reports = std::is_same_v<Op, PlaneLine> && ReportsParallelLine<P>::value;
        return {reports ? Verdict::Mismatch : Verdict::Skipped, 0.0};
    }
    if (!peerOk) return {Verdict::Mismatch, 0.0};
    return {Verdict::Compared, RelativeDifference(Op::Result(mine), Op::Result(theirs), Op::kResultSize)};
}

template <class Op, class P>
void CheckItems(const std::vector<typename Op::Item>& items, AgreementRow* row) {
    for (const auto& item : items) {
        const Comparison c = Compare<Op, P>(item);
        switch (c.verdict) {
            case Verdict::Compared:
                ++row->compared;
                row->largestDifference = std::max(row->largestDifference, c.difference);
                break;
            case Verdict::Skipped: ++row->skipped; break;
            case Verdict::BothFailed: ++row->bothFailed; break;
            case Verdict::Mismatch: ++row->mismatches; break;
        }
    }
}

// Every item of an op's timing set and of its general set, for one peer.
template <class Op, class P>
AgreementRow CheckOp(int n) {
    AgreementRow row{Op::Key(), P::Name()};
    CheckItems<Op, P>(Op::Draw(n, kTimingSeed), &row);
    CheckItems<Op, P>(GeneralSet<Op>::Draw(n, kGeneralSeed), &row);
    return row;
}

template <class P>
void CheckAllOps(int n, std::vector<AgreementRow>* rows) {
#define BENCH_CHECK_OP(Op) rows->push_back(CheckOp<Op, P>(n));
    BENCH_MATH_OPS(BENCH_CHECK_OP)
#undef BENCH_CHECK_OP
}

}  // namespace bench

#endif  // BENCH_MATH_KERNELS_H
