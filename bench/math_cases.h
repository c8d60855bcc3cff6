// The math benchmarks' cases: one per function (an op of math_ops.h) and
// implementation (ours out of line, ours inline, GLM, GLM SIMD, Eigen),
// each a set of inputs and its loops, out of line and the same for the
// timings (vop_bench) and the instruction counts (the driver under
// callgrind), so that both measure the same code.
//
// Each loop is compiled with every call in it inlined that the compiler
// can see (flatten): the inline forms of ours and the peers, header
// libraries, run with no call left of their own; ours out of line calls
// the static library. The calls that remain are counted (the instruction
// check prints them per call).
//
// The cases of GLM SIMD come from a translation unit of their own
// (math_glm_simd.cpp), where GLM is configured for its SSE2 code; the
// others from math_cases.cpp.
#ifndef BENCH_MATH_CASES_H
#define BENCH_MATH_CASES_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "math_agreement.h"

namespace bench {

struct MathCase {
    std::string key;    // the op: "inverse"
    std::string title;  // what it is: "matrix inverse (MatrixInverse)"
    std::string impl;   // "ours", "inline", "GLM", "GLM SIMD", "Eigen"
    // The first n items of the timing set, owned by the pointer.
    std::shared_ptr<void> (*draw)(int n);
    // One pass over n items, each independent of the others, every output
    // escaped before the next call.
    void (*throughput)(void* items, int n);
    // One pass over n items, each call's inputs read at an address that
    // depends on every element of the previous call's output; returns the
    // zero that carries the dependence into the next pass.
    std::size_t (*latency)(void* items, int n, std::size_t dep);
    // The throughput pass with the call left out: the loop alone.
    void (*empty)(void* items, int n);
};

// The implementations in the order of the tables.
inline const char* const kMathImpls[] = {"ours", "inline", "GLM", "GLM SIMD", "Eigen"};
// The peers among them.
inline const char* const kMathPeers[] = {"GLM", "GLM SIMD", "Eigen"};

// Every case, op by op in the order of BENCH_MATH_OPS, each op's
// implementations in the order above (ours out of line has no value forms).
const std::vector<MathCase>& MathCases();
// The op keys in order, with their titles.
struct MathOpTitle {
    std::string key;
    std::string title;
};
std::vector<MathOpTitle> MathOps();

// The cases of math_cases.cpp and of math_glm_simd.cpp.
std::vector<MathCase> DefaultMathCases();
std::vector<MathCase> GlmSimdMathCases();
// The agreement of GLM SIMD with ours (math_glm_simd.cpp).
std::vector<AgreementRow> CheckGlmSimdAgreement(int n);

}  // namespace bench

#endif  // BENCH_MATH_CASES_H
