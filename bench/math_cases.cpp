// The math cases of ours (out of line and inline), GLM in its default
// configuration and Eigen; GLM SIMD's come from math_glm_simd.cpp.
#include "math_cases.h"

#include <algorithm>

#include "math_eigen.h"
#include "math_glm.h"
#include "math_kernels.h"

namespace bench {

std::vector<MathCase> DefaultMathCases() {
    std::vector<MathCase> cases;
    // The false leaves out the ops that IsValueForm marks; the other three get every op.
    AddMathCases<Ours, false>(&cases);
    AddMathCases<OursInline, true>(&cases);
    AddMathCases<Glm, true>(&cases);
    AddMathCases<Eig, true>(&cases);
    return cases;
}

std::vector<MathOpTitle> MathOps() {
    std::vector<MathOpTitle> ops;
#define BENCH_OP_TITLE(Op) ops.push_back({Op::Key(), Op::Title()});
    BENCH_MATH_OPS(BENCH_OP_TITLE)
#undef BENCH_OP_TITLE
    return ops;
}

// Built and sorted once, on the first call; later calls return the same vector.
const std::vector<MathCase>& MathCases() {
    static const std::vector<MathCase> cases = [] {
        std::vector<MathCase> all = DefaultMathCases();
        for (MathCase& c : GlmSimdMathCases()) all.push_back(std::move(c));
        const std::vector<MathOpTitle> ops = MathOps();
        auto opIndex = [&](const std::string& key) {
            return std::find_if(ops.begin(), ops.end(), [&](const MathOpTitle& o) { return o.key == key; }) - ops.begin();
        };
        auto implIndex = [](const std::string& impl) {
            return std::find(std::begin(kMathImpls), std::end(kMathImpls), impl) - std::begin(kMathImpls);
        };
        // Cases arrive grouped by implementation, so they are regrouped by op, then by place in
        // kMathImpls: "GLM SIMD" has index 3 and lands between "GLM" at 2 and "Eigen" at 4, though
        // appended last. A name not found gets the index past the end and sorts last.
        std::stable_sort(all.begin(), all.end(), [&](const MathCase& a, const MathCase& b) {
            const auto ka = opIndex(a.key), kb = opIndex(b.key);
            return ka != kb ? ka < kb : implIndex(a.impl) < implIndex(b.impl);
        });
        return all;
    }();
    return cases;
}

}  // namespace bench
