// The math cases of GLM at its strongest (math_glm_simd.h): the only
// translation unit where GLM is configured for its SSE2 code.
#define GLM_FORCE_INTRINSICS
#define GLM_FORCE_DEFAULT_ALIGNED_GENTYPES

#include "math_glm_simd.h"

#include "math_cases.h"
#include "math_kernels.h"

namespace bench {

std::vector<MathCase> GlmSimdMathCases() {
    std::vector<MathCase> cases;
    AddMathCases<GlmSimd, true>(&cases);
    return cases;
}

std::vector<AgreementRow> CheckGlmSimdAgreement(int n) {
    std::vector<AgreementRow> rows;
    CheckAllOps<GlmSimd>(n, &rows);
    return rows;
}

}  // namespace bench
