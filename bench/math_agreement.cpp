/*
 * Runs our math and each peer over the same drawn inputs and tallies how far their results part.
 * CheckOp draws an op's sets and keeps one row per peer, CheckOne adds each item's verdict to that
 * row, and Compare settles the verdict from both success flags before it looks at numbers.
 * ReportAgreement turns the rows into a table and a single pass or fail.
 */
#include "math_agreement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "math_ops.h"
#include "math_peers.h"
#include "math_sets.h"

namespace bench {

// The scale is the largest finite magnitude in either array, not each element's own, so rounding
// noise near zero is not blown up: {1000, 0.001} against {1000, 0.002} gives 0.001 / 1000 = 1e-6.
double RelativeDifference(const float* a, const float* b, int n) {
    double largest = 0.0;
    double scale = 0.0;
    for (int i = 0; i < n; ++i) {
        const bool finiteA = std::isfinite(a[i]);
        const bool finiteB = std::isfinite(b[i]);
        if (!finiteA || !finiteB) {
            // Infinities must match in sign, and a NaN matches only a NaN. A matching pair stays
            // out of the scale, which an infinity would swamp.
            const bool same = !finiteA && !finiteB && (std::isnan(a[i]) == std::isnan(b[i])) &&
                              (std::isnan(a[i]) || a[i] == b[i]);
            if (!same) return INFINITY;
            continue;
        }
        largest = std::max(largest, std::fabs(static_cast<double>(a[i]) - b[i]));
        scale = std::max({scale, std::fabs(static_cast<double>(a[i])), std::fabs(static_cast<double>(b[i]))});
    }
    // A zero scale means no finite element differs from zero, so largest is zero too and dividing
    // would give 0 / 0.
    return scale == 0.0 ? largest : largest / scale;
}

namespace {

// Whether a peer reports a failure of its own for an op; only the GLM
// line-plane intersection does.
template <class Op, class P>
struct ReportsFailure {
    static constexpr bool value = false;
};
template <>
struct ReportsFailure<PlaneLine, Glm> {
    static constexpr bool value = true;
};

template <class Op, class P>
Comparison Compare(const typename Op::Item& item) {
    typename Op::Item mine = item;
    typename Op::Item theirs = item;
    // ShortPath gets the untouched item, since Apply works on a copy. A short path counts as our
    // failure even when Apply succeeds.
    const bool oursOk = Op::template Apply<Ours>(mine) && !Op::ShortPath(item);
    const bool peerOk = Op::template Apply<P>(theirs);
    if (!oursOk) {
        if (!peerOk) return {Verdict::BothFailed, 0.0};
        // A peer that succeeds where ours failed is at fault only if it can report failure for
        // this op.
        return {ReportsFailure<Op, P>::value ? Verdict::Mismatch : Verdict::Skipped, 0.0};
    }
    if (!peerOk) return {Verdict::Mismatch, 0.0};
    const int n = Op::ResultSize();
    return {Verdict::Compared, RelativeDifference(Op::Result(mine), Op::Result(theirs), n)};
}

template <class Op, class P>
void CheckOne(const std::vector<typename Op::Item>& items, AgreementRow* row) {
    for (const auto& item : items) {
        const Comparison c = Compare<Op, P>(item);
        switch (c.verdict) {
            case Verdict::Compared:
                ++row->compared;
                // An infinite difference, from unlike non-finite values, stays the maximum and so
                // fails the whole row.
                row->largestDifference = std::max(row->largestDifference, c.difference);
                break;
            case Verdict::Skipped: ++row->skipped; break;
            case Verdict::BothFailed: ++row->bothFailed; break;
            case Verdict::Mismatch: ++row->mismatches; break;
        }
    }
}

template <class Op>
void CheckOp(int n, std::vector<AgreementRow>* rows) {
    const auto timing = Op::Draw(n, kTimingSeed);
    const auto general = GeneralSet<Op>::Draw(n, kGeneralSeed);
    // Each row gathers both sets, so its counts are totals over the timing and general items.
    AgreementRow glm{Op::Key(), Glm::Name()};
    AgreementRow eigen{Op::Key(), Eig::Name()};
    CheckOne<Op, Glm>(timing, &glm);
    CheckOne<Op, Eig>(timing, &eigen);
    CheckOne<Op, Glm>(general, &glm);
    CheckOne<Op, Eig>(general, &eigen);
    rows->push_back(glm);
    rows->push_back(eigen);
}

}  // namespace

std::vector<AgreementRow> CheckAgreement(int n) {
    std::vector<AgreementRow> rows;
    CheckOp<PointTransform>(n, &rows);
    CheckOp<DirectionTransform>(n, &rows);
    CheckOp<Normalization>(n, &rows);
    CheckOp<Interpolation>(n, &rows);
    CheckOp<ProductDistinct>(n, &rows);
    CheckOp<ProductOutA>(n, &rows);
    CheckOp<ProductOutB>(n, &rows);
    CheckOp<ProductOutAB>(n, &rows);
    CheckOp<Inversion>(n, &rows);
    CheckOp<PlaneLine>(n, &rows);
    CheckOp<Projection>(n, &rows);
    CheckOp<Unprojection>(n, &rows);
    return rows;
}

bool ReportAgreement(const std::vector<AgreementRow>& rows) {
    bool ok = true;
    std::printf("Agreement with ours before timing (relative tolerance %.0e):\n", kAgreementTolerance);
    std::printf("  %-22s %-6s %9s %9s %9s %9s %12s\n", "function", "peer", "compared", "skipped", "both fail",
                "mismatch", "largest rel");
    for (const AgreementRow& r : rows) {
        const bool good = r.mismatches == 0 && r.largestDifference <= kAgreementTolerance;
        ok = ok && good;
        std::printf("  %-22s %-6s %9d %9d %9d %9d %12.3g%s\n", r.op.c_str(), r.peer.c_str(), r.compared, r.skipped,
                    r.bothFailed, r.mismatches, r.largestDifference, good ? "" : "  DISAGREES");
    }
    std::printf("  skipped: ours failed (singular matrix, parallel line) or found the vector too short to\n"
                "  normalise, where the peer has no failure result and computes through instead.\n\n");
    return ok;
}

}  // namespace bench
