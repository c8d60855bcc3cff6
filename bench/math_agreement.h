// Before anything is timed: does each peer compute what ours computes?
// Every item of every timing set (and, for the products, of a set of
// general matrices) is computed by ours and by each peer on copies, and the
// results must agree within a relative 1e-5.
#ifndef BENCH_MATH_AGREEMENT_H
#define BENCH_MATH_AGREEMENT_H

#include <string>
#include <vector>

namespace bench {

constexpr double kAgreementTolerance = 1e-5;

struct AgreementRow {
    std::string op;
    std::string peer;
    int compared = 0;
    int skipped = 0;      // ours failed (or found the vector too short); the peer has no failure result
    int bothFailed = 0;   // ours and the peer both reported a failure
    int mismatches = 0;   // one reported a failure, the other did not
    double largestDifference = 0.0;
};

// Checks n items of each set; the sets are the timing sets' seeds.
std::vector<AgreementRow> CheckAgreement(int n);
// Prints the rows; true when every peer agrees everywhere it can.
bool ReportAgreement(const std::vector<AgreementRow>& rows);

}  // namespace bench

#endif  // BENCH_MATH_AGREEMENT_H
