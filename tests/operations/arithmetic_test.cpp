// Operand arithmetic, codes 6 to 10, 13, 14 and 28: lookups, getter calls,
// float32 results and outcomes, each case also run once per missing operand.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "operations/operand_script.h"

namespace {

using vop::Outcome;

constexpr Operand V0 = Operand::Vector0;
constexpr Operand V1 = Operand::Vector1;
constexpr Operand F0 = Operand::Float0;

// The smallest positive float32 (a subnormal).
float Tiny() { return FromBits(0x00000001u); }

// Expected values are worked out by hand in float32; where a result is not
// exact its bit pattern is given with the reasoning.
const std::vector<ScriptCase>& ArithmeticCases() {
    static const std::vector<ScriptCase> cases = {
        // Code 6: a.c / b.c, but a.c itself where b.c is +0, -0 or NaN.
        {"Divide_ZeroDivisorsKeepDividend", 6,
         {Find(V0), Find(V1), ReadVector(V0, Vec(4, 5, 6)), ReadVector(V1, Vec(2, 0, -0.0f))},
         Vec(2, 5, 6), Outcome::Zero},
        {"Divide_NaNDivisorKeepsDividend", 6,
         {Find(V0), Find(V1), ReadVector(V0, Vec(4, 5, 6)), ReadVector(V1, Vec(-8, NaN(), 0.25f))},
         Vec(-0.5f, 5, 24), Outcome::Zero},
        // 1 / 2^-149 overflows to +inf; 0 / 2^-149 is +0; -1 / 3 rounds to
        // 0xBEAAAAAB.
        {"Divide_TinyDivisorDivides", 6,
         {Find(V0), Find(V1), ReadVector(V0, Vec(1, 0, -1)), ReadVector(V1, Vec(Tiny(), Tiny(), 3))},
         Vec(Inf(), 0, FromBits(0xBEAAAAABu)), Outcome::Zero},

        // Code 7: r = 1 / s once, then r * a.c.
        {"ValueDivide_ByHalf", 7,
         {Find(V0), Find(F0), ReadVector(V0, Vec(2, 4, 0)), ReadFloat(0.5f)},
         Vec(4, 8, 0), Outcome::Zero},
        // 1 / 0 = +inf: nonzero components become +inf, 0 * inf is NaN.
        {"ValueDivide_ByZero", 7,
         {Find(V0), Find(F0), ReadVector(V0, Vec(2, 4, 0)), ReadFloat(0.0f)},
         Vec(Inf(), Inf(), NaN()), Outcome::Zero},
        // r = 1/3 = 0x3EAAAAAB = 11184811 * 2^-25. 5r = 55924055 * 2^-25 rounds
        // up to 0x3FD55556, whereas 5 / 3 would round to 0x3FD55555; 10r is 2 * 5r.
        {"ValueDivide_MultipliesByOneReciprocal", 7,
         {Find(V0), Find(F0), ReadVector(V0, Vec(5, 10, -1)), ReadFloat(3.0f)},
         Vec(FromBits(0x3FD55556u), FromBits(0x40555556u), FromBits(0xBEAAAAABu)), Outcome::Zero},

        // Code 8: a.c - b.c; inf - inf is NaN.
        {"Subtract", 8,
         {Find(V0), Find(V1), ReadVector(V0, Vec(1, Inf(), 0.5f)), ReadVector(V1, Vec(4, Inf(), -0.25f))},
         Vec(-3, NaN(), 0.75f), Outcome::Zero},
        {"Subtract_OperandOrder", 8,
         {Find(V0), Find(V1), ReadVector(V0, Vec(4, 6, 8)), ReadVector(V1, Vec(1, 2, 3))},
         Vec(3, 4, 5), Outcome::Zero},

        // Code 9: the float operand read once per component, x, y, z.
        {"ValueSubtract_SameValue", 9,
         {Find(V0), Find(F0), ReadVector(V0, Vec(1, 2, 3)), ReadFloat(1), ReadFloat(1), ReadFloat(1)},
         Vec(0, 1, 2), Outcome::Zero},
        {"ValueSubtract_FreshValuePerComponent", 9,
         {Find(V0), Find(F0), ReadVector(V0, Vec(1, 2, 3)), ReadFloat(1), ReadFloat(2), ReadFloat(3)},
         Vec(0, 0, 0), Outcome::Zero},

        // Code 10: s + a.c, again with one read per component.
        {"ValueAdd_FreshValuePerComponent", 10,
         {Find(V0), Find(F0), ReadVector(V0, Vec(1, 2, 3)), ReadFloat(1), ReadFloat(2), ReadFloat(3)},
         Vec(2, 4, 6), Outcome::Zero},
        {"ValueAdd_NegativeValue", 10,
         {Find(V0), Find(F0), ReadVector(V0, Vec(1, 2, 3)), ReadFloat(-0.5f), ReadFloat(-2), ReadFloat(-4)},
         Vec(0.5f, 0, -1), Outcome::Zero},

        // Code 13: (b.c - a.c) * s + a.c, s unclamped.
        {"Interpolate_Halfway", 13,
         {Find(V0), Find(V1), Find(F0), ReadVector(V0, Vec(1, 2, 3)), ReadVector(V1, Vec(11, 22, 33)),
          ReadFloat(0.5f)},
         Vec(6, 12, 18), Outcome::Zero},
        {"Interpolate_AtZeroGivesFirst", 13,
         {Find(V0), Find(V1), Find(F0), ReadVector(V0, Vec(1, 2, 3)), ReadVector(V1, Vec(11, 22, 33)),
          ReadFloat(0.0f)},
         Vec(1, 2, 3), Outcome::Zero},
        {"Interpolate_Extrapolates", 13,
         {Find(V0), Find(V1), Find(F0), ReadVector(V0, Vec(1, 2, 3)), ReadVector(V1, Vec(11, 22, 33)),
          ReadFloat(-1.0f)},
         Vec(-9, -18, -27), Outcome::Zero},
        // s = 1 is (b - a) + a, not b: 0.9f - 3.3f = -2.3999999761581421 exactly
        // rounds to -2.4000000953674316; adding 3.3f (3.2999999523162842)
        // gives 0.8999998569488525 = 0x3F666664, two units below 0.9f.
        {"Interpolate_AtOneIsComputedNotCopied", 13,
         {Find(V0), Find(V1), Find(F0), ReadVector(V0, Vec(3.3f, 0, -1)), ReadVector(V1, Vec(0.9f, 4, 1)),
          ReadFloat(1.0f)},
         Vec(FromBits(0x3F666664u), 4, 1), Outcome::Zero},
        // Float32 step-by-step (tools/order_search): in every lane a*(1 - s) +
        // b*s and (b*s - a*s) + a give other bits.
        {"Interpolate_OrderInEveryLane", 13,
         {Find(V0), Find(V1), Find(F0), ReadVector(V0, Vec(1.2f, -0.4f, -7)), ReadVector(V1, Vec(6.6f, -4.5f, -1)),
          ReadFloat(-0.91f)},
         Vec(FromBits(0xC06DB22Bu), FromBits(0x40552F1Au), FromBits(0xC1475C29u)), Outcome::Zero},

        // Code 14: s * normalised a; the vector is read before the float.
        {"NormalizeScale_AlongZ", 14,
         {Find(V0), Find(F0), ReadVector(V0, Vec(0, 0, 2)), ReadFloat(3)},
         Vec(0, 0, 3), Outcome::Zero},
        {"NormalizeScale_AlongNegativeY", 14,
         {Find(V0), Find(F0), ReadVector(V0, Vec(0, -5, 0)), ReadFloat(2)},
         Vec(0, -2, 0), Outcome::Zero},
        // A zero vector normalises to zero, and the zero is stored.
        {"NormalizeScale_ZeroVector", 14,
         {Find(V0), Find(F0), ReadVector(V0, Vec(0, 0, 0)), ReadFloat(3)},
         Vec(0, 0, 0), Outcome::Zero},
        // n = (0.6f, 0.8f, 0) = (0x3F19999A, 0x3F4CCCCD, 0). -5 * 0.6f is
        // -50331650 * 2^-24, a tie that rounds to even, -3; -5 * 0.8f is
        // -(4 + 2^-24), rounding to -4; -5 * +0 is -0.
        {"NormalizeScale_NegativeLength", 14,
         {Find(V0), Find(F0), ReadVector(V0, Vec(3, 4, 0)), ReadFloat(-5)},
         Vec(-3, -4, -0.0f), Outcome::Zero},
        // 1.000004f (0x3F800022) has a squared length within epsilon of 1, so
        // normalising leaves it as it is: 2 * 0x3F800022 = 0x40000022, not 2.
        {"NormalizeScale_NearUnitVectorIsNotRescaled", 14,
         {Find(V0), Find(F0), ReadVector(V0, Vec(FromBits(0x3F800022u), 0, 0)), ReadFloat(2)},
         Vec(FromBits(0x40000022u), 0, 0), Outcome::Zero},

        // Code 28: a.c + currentValue.c, from StartValue() = (0.5, -2, 8).
        {"Accumulate_AddsToCurrentValue", 28, {Find(V0), ReadVector(V0, Vec(1, 2, 3))}, Vec(1.5f, 0, 11),
         Outcome::Unchanged},
    };
    return cases;
}

class ArithmeticOperation : public ScriptFixture {};

TEST_P(ArithmeticOperation, MakesTheScriptedCallsAndEndsAsExpected) { EvaluateScript(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Codes, ArithmeticOperation, ::testing::ValuesIn(AllRuns(ArithmeticCases())), RunName);

// Code 28 builds on every earlier evaluation and keeps its total when its
// operand goes away.
class AccumulateSequence : public OperatorFixture {};

TEST_F(AccumulateSequence, GrowsByTheOperandEachEvaluationAndKeepsItsTotal) {
    ::testing::NiceMock<MockVectorChannel> operand;
    ON_CALL(operand, GetVector()).WillByDefault(Return(Vec(1, 2, 3)));
    Link(vop::VectorChannelGuid, 0, &operand);
    op->SetOperationType(vop::VectorAccumulate);

    EXPECT_THAT(op->GetVector(), BitsEq(Vec(1, 2, 3)));
    EXPECT_THAT(op->GetVector(), BitsEq(Vec(2, 4, 6)));
    EXPECT_THAT(op->GetVector(), BitsEq(Vec(3, 6, 9)));

    Link(vop::VectorChannelGuid, 0, nullptr);
    EXPECT_THAT(op->GetVector(), BitsEq(Vec(3, 6, 9)));
    EXPECT_THAT(op->currentValue, BitsEq(Vec(3, 6, 9)));
}

TEST_F(AccumulateSequence, ContinuesFromWhateverTheChannelHolds) {
    ::testing::NiceMock<MockVectorChannel> first;
    ::testing::NiceMock<MockVectorChannel> second;
    ON_CALL(first, GetVector()).WillByDefault(Return(Vec(1, 2, 3)));
    ON_CALL(second, GetVector()).WillByDefault(Return(Vec(10, 20, 30)));
    Link(vop::VectorChannelGuid, 0, &first);
    Link(vop::VectorChannelGuid, 1, &second);

    op->SetOperationType(vop::AddVectors);
    EXPECT_THAT(op->GetVector(), BitsEq(Vec(11, 22, 33)));
    op->SetOperationType(vop::VectorAccumulate);
    EXPECT_THAT(op->GetVector(), BitsEq(Vec(12, 24, 36)));
    op->SetVector(Vec(-1, -1, -1));
    EXPECT_THAT(op->GetVector(), BitsEq(Vec(0, 1, 2)));
}

// The sum is taken with currentValue as it is once the operand has been
// read: an operand whose getter changes the operator's value (it sets it,
// or it leads back to the operator and evaluates it again) moves the base
// the operand is added to. From (10, 20, 30): the getter sets (100, 200,
// 300) and gives (1, 2, 3): (101, 202, 303). Or the getter evaluates the
// operator once more, whose own read of the operand gives (1, 1, 1), so
// that the value becomes (11, 21, 31), and then gives (2, 2, 2): (13, 23, 33).
struct WritingOperandCase {
    const char* name;
    void (*read)(Vop_VectorOperator& self, MockVectorChannel& operand);
    D3DXVECTOR3 expected;
};

TEST_F(AccumulateSequence, AddsTheOperandToTheValueAsItIsAfterTheRead) {
    const WritingOperandCase cases[] = {
        {"getter sets the value",
         [](Vop_VectorOperator& self, MockVectorChannel& operand) {
             EXPECT_CALL(operand, GetVector()).WillOnce([&self] {
                 self.SetVector(Vec(100, 200, 300));
                 return Vec(1, 2, 3);
             });
         },
         Vec(101, 202, 303)},
        {"getter evaluates the operator again",
         [](Vop_VectorOperator& self, MockVectorChannel& operand) {
             ::testing::InSequence order;
             EXPECT_CALL(operand, GetVector()).WillOnce([&self] {
                 self.CalculateVector();
                 return Vec(2, 2, 2);
             });
             EXPECT_CALL(operand, GetVector()).WillOnce(Return(Vec(1, 1, 1))).RetiresOnSaturation();
         },
         Vec(13, 23, 33)},
    };
    for (const WritingOperandCase& c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::StrictMock<MockVectorChannel> operand;
        Link(vop::VectorChannelGuid, 0, &operand);
        op->SetOperationType(vop::VectorAccumulate);
        op->SetVector(Vec(10, 20, 30));
        c.read(*op, operand);
        EXPECT_THAT(op->CalculateVector(), BitsEq(c.expected));
        EXPECT_THAT(op->currentValue, BitsEq(c.expected));
        ::testing::Mock::VerifyAndClearExpectations(&operand);
    }
}

}  // namespace
