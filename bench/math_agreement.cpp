/*
 * Measures how far peer math results lie from ours and turns that into a pass or fail.
 * CheckAgreement gathers one list of rows from the glm, glm SIMD and Eigen checks and groups it by
 * function; ReportAgreement prints that list and gives the verdict. RelativeDifference is the
 * measure for a pair of float arrays.
 */
#include "math_agreement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "math_cases.h"
#include "math_eigen.h"
#include "math_glm.h"
#include "math_kernels.h"

namespace bench {

// The largest gap is divided by the largest magnitude in either array, not component by component:
// {1000, 0.001} against {1000, 0.002} gives about 1e-6, not 0.5.
double RelativeDifference(const float* a, const float* b, int n) {
    double largest = 0.0;
    double scale = 0.0;
    for (int i = 0; i < n; ++i) {
        const bool finiteA = std::isfinite(a[i]);
        const bool finiteB = std::isfinite(b[i]);
        if (!finiteA || !finiteB) {
            // Two NaNs match whatever their bits; infinities must have the same sign.
            const bool same = !finiteA && !finiteB && (std::isnan(a[i]) == std::isnan(b[i])) &&
                              (std::isnan(a[i]) || a[i] == b[i]);
            if (!same) return INFINITY;
            continue;
        }
        largest = std::max(largest, std::fabs(static_cast<double>(a[i]) - b[i]));
        scale = std::max({scale, std::fabs(static_cast<double>(a[i])), std::fabs(static_cast<double>(b[i]))});
    }
    // All zeros, or no finite pair, would otherwise give 0/0, a NaN.
    return scale == 0.0 ? largest : largest / scale;
}

std::vector<AgreementRow> CheckAgreement(int n) {
    std::vector<AgreementRow> rows;
    CheckAllOps<Glm>(n, &rows);
    for (AgreementRow& row : CheckGlmSimdAgreement(n)) rows.push_back(std::move(row));
    CheckAllOps<Eig>(n, &rows);
    // Op by op, each op's peers in the order of the tables.
    const std::vector<MathOpTitle> ops = MathOps();
    // An op absent from the table gets ops.size() and so sorts last.
    auto opIndex = [&](const std::string& key) {
        return std::find_if(ops.begin(), ops.end(), [&](const MathOpTitle& o) { return o.key == key; }) - ops.begin();
    };
    // Must be stable: the order of the pushes above is the peer order within each op.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const AgreementRow& a, const AgreementRow& b) { return opIndex(a.op) < opIndex(b.op); });
    return rows;
}

bool ReportAgreement(const std::vector<AgreementRow>& rows) {
    bool ok = true;
    std::printf("Agreement with ours before timing (relative tolerance %.0e):\n", kAgreementTolerance);
    std::printf("  %-24s %-8s %9s %9s %9s %9s %12s\n", "function", "peer", "compared", "skipped", "both fail",
                "mismatch", "largest rel");
    for (const AgreementRow& r : rows) {
        // Skipped and both-failed cases don't count against a row; a NaN difference fails the
        // comparison.
        const bool good = r.mismatches == 0 && r.largestDifference <= kAgreementTolerance;
        ok = ok && good;
        std::printf("  %-24s %-8s %9d %9d %9d %9d %12.3g%s\n", r.op.c_str(), r.peer.c_str(), r.compared, r.skipped,
                    r.bothFailed, r.mismatches, r.largestDifference, good ? "" : "  DISAGREES");
    }
    std::printf("  skipped: ours failed (singular matrix, parallel line) or found the vector too short to\n"
                "  normalise, where the peer has no failure result and computes through instead.\n\n");
    return ok;
}

}  // namespace bench
