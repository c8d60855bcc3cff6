// Matrix and object queries, codes 17, 20 to 25 and 29: lookups, getter
// calls, results and outcomes, each case also run once per missing operand.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "operations/operand_script.h"

namespace {

using vop::Outcome;

constexpr Operand V0 = Operand::Vector0;
constexpr Operand M0 = Operand::Matrix0;
constexpr Operand O0 = Operand::Object0;

// Sixteen distinct elements, so that a row, column or index mix-up shows.
D3DXMATRIX Counting() { return Matrix({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}); }

// The upper-left 3x3 block given, row 4 and column 4 NaN: a result that
// depends on them comes out NaN.
D3DXMATRIX Block(float a11, float a12, float a13, float a21, float a22, float a23, float a31, float a32,
                 float a33) {
    const float n = NaN();
    return Matrix({a11, a12, a13, n, a21, a22, a23, n, a31, a32, a33, n, n, n, n, n});
}

const std::vector<ScriptCase>& QueryCases() {
    static const std::vector<ScriptCase> cases = {
        // Code 17: v through the 3x3 block, v read before M.
        // A quarter turn about z plus a translation: the translation is ignored.
        {"TransformNormal_QuarterTurn", 17,
         {Find(V0), Find(M0), ReadVector(V0, Vec(1, 0, 0)),
          ReadMatrix(Matrix({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1}))},
         Vec(0, 1, 0), Outcome::Unchanged},
        {"TransformNormal_ScaleChangesLength", 17,
         {Find(V0), Find(M0), ReadVector(V0, Vec(0, 0, 1)),
          ReadMatrix(Matrix({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}))},
         Vec(0, 0, 2), Outcome::Unchanged},
        // x = (1*1 + 1*2^-24) + 1*2^-24: each addition is a tie that rounds
        // back to 1. Adding the two small terms first would give 1 + 2^-23.
        // Row 4 and column 4 are NaN and must not be read.
        {"TransformNormal_SumsInRowOrder", 17,
         {Find(V0), Find(M0), ReadVector(V0, Vec(1, 1, 1)),
          ReadMatrix(Block(1, 0, 0, FromBits(0x33800000u), 1, 0, FromBits(0x33800000u), 0, 1))},
         Vec(1, 1, 1), Outcome::Unchanged},
        // Float32 step-by-step (tools/order_search): in every lane x + (y + z)
        // and (x + z) + y give other bits.
        {"TransformNormal_OrderInEveryLane", 17,
         {Find(V0), Find(M0), ReadVector(V0, Vec(3.4f, 3.9f, -0.5f)),
          ReadMatrix(Matrix({-0.7f, -3.9f, -8.3f, -0.6f, 2.1f, -5.6f, 6.5f, 6.8f, 6.4f, 5.7f, -0.2f, -5.8f, -4.1f, 4.3f,
                             8.7f, -7}))},
         Vec(FromBits(0x40270A3Bu), FromBits(0xC217CCCCu), FromBits(0xC03147B2u)), Outcome::Unchanged},

        // Codes 20 to 23: rows 4, 1, 2 and 3, first three elements.
        {"MatrixTranslation", 20, {Find(M0), ReadMatrix(Counting())}, Vec(13, 14, 15), Outcome::Unchanged},
        {"MatrixXAxis", 21, {Find(M0), ReadMatrix(Counting())}, Vec(1, 2, 3), Outcome::Unchanged},
        {"MatrixYAxis", 22, {Find(M0), ReadMatrix(Counting())}, Vec(5, 6, 7), Outcome::Unchanged},
        {"MatrixZAxis", 23, {Find(M0), ReadMatrix(Counting())}, Vec(9, 10, 11), Outcome::Unchanged},
        {"MatrixTranslation_CopiesNaNAndInfinity", 20,
         {Find(M0), ReadMatrix(Matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, NaN(), -Inf(), -0.0f, 1}))},
         Vec(NaN(), -Inf(), -0.0f), Outcome::Unchanged},

        // Codes 24 and 25: each calls only its own getter.
        {"ObjectFirstVector", 24, {Find(O0), ReadFirst(Vec(1, 2, 3))}, Vec(1, 2, 3), Outcome::Unchanged},
        {"ObjectSecondVector", 25, {Find(O0), ReadSecond(Vec(4, 5, 6))}, Vec(4, 5, 6), Outcome::Unchanged},

        // Code 29: sqrt((c*c + b*b) + a*a) for rows 1 to 3.
        {"MatrixScale_Diagonal", 29,
         {Find(M0), ReadMatrix(Matrix({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1}))}, Vec(2, 3, 4),
         Outcome::Unchanged},
        {"MatrixScale_RotatedAndTranslated", 29,
         {Find(M0), ReadMatrix(Matrix({0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 1, 0, 9, 9, 9, 1}))}, Vec(2, 2, 1),
         Outcome::Unchanged},
        {"MatrixScale_MirrorGivesMagnitude", 29,
         {Find(M0), ReadMatrix(Matrix({-2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}))}, Vec(2, 1, 1),
         Outcome::Unchanged},
        // Row 1 (1, 0.3f, 0.7f): 0.49f + 0.09f first, then + 1, gives the sum
        // 1.5799999237060547 and the length 0x3FA0E4BC; summing 1 + 0.09f
        // first would give 0x3FA0E4BD. Row 2 (3, 0.1f, 7): 49 + 0.01f + 9
        // gives 0x40F3B9CA (the other order 0x40F3B9CB). Row 3 (0, 3, 4): 5.
        // Row 4 and column 4 are NaN and must not be read.
        {"MatrixScale_SumsThirdSecondFirst", 29,
         {Find(M0), ReadMatrix(Block(1, 0.3f, 0.7f, 3, 0.1f, 7, 0, 3, 4))},
         Vec(FromBits(0x3FA0E4BCu), FromBits(0x40F3B9CAu), 5), Outcome::Unchanged},
        // Float32 step-by-step (tools/order_search): in every lane the sum
        // of squares in the order first, second, third, or as third + (second
        // + first), gives another length.
        {"MatrixScale_OrderInEveryLane", 29,
         {Find(M0), ReadMatrix(Matrix({3.83f, 5.54f, 6.93f, -8.54f, -3.05f, -3.8f, -2.25f, -4.99f, -1.4f, -8.01f, -4.39f,
                                       -7.91f, -8.53f, -5.33f, -4.56f, -5.88f}))},
         Vec(FromBits(0x411A9E28u), FromBits(0x40ABBEB3u), FromBits(0x4113DA47u)), Outcome::Unchanged},
    };
    return cases;
}

class QueryOperation : public ScriptFixture {};

TEST_P(QueryOperation, MakesTheScriptedCallsAndEndsAsExpected) { EvaluateScript(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Codes, QueryOperation, ::testing::ValuesIn(AllRuns(QueryCases())), RunName);

}  // namespace
