// Stateful filters, codes 11 (smoothing), 12 (velocity) and 26 (smoothing by
// the time step): sequences of evaluations, the shared priming flag, and
// how often the operands and the time channel are read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "kel/guids.h"
#include "operations/operations.h"
#include "support/mocks.h"
#include "support/operator_fixture.h"

namespace {

using ::testing::AnyNumber;
using ::testing::InSequence;
using ::testing::Mock;
using ::testing::Return;
using ::testing::StrictMock;

constexpr int kSmooth = vop::VectorSmooth;
constexpr int kVelocity = vop::VectorVelocity;
constexpr int kTimeSmooth = vop::VectorTimeSmooth;

float NaN() { return std::numeric_limits<float>::quiet_NaN(); }

class FilterTest : public OperatorFixture {
protected:
    FilterTest() {
        Link(vop::VectorChannelGuid, 0, &input);
        Link(vop::FloatChannelGuid, 0, &rate);
    }

    // The expectations of the float operand are cleared after each
    // evaluation; its destruction is no getter call.
    ~FilterTest() override { EXPECT_CALL(rate, Destroyed()).Times(AnyNumber()); }

    // The time channel's value from now on (it must exist).
    void SetTime(float t) { timeValue = t; }

    // How often one evaluation of `code` reads the time channel: never for
    // code 11, once for code 26, and for code 12 once, plus once per
    // component when the value is above 0.
    int TimeReads(int code) const {
        if (time == nullptr || code == kSmooth) return 0;
        if (code == kTimeSmooth) return 1;
        return timeValue > 0.0f ? 4 : 1;
    }

    static void ExpectReads(MockFloatChannel& channel, int times, float value) {
        if (times == 0) {
            EXPECT_CALL(channel, GetFloat()).Times(0);
        } else {
            EXPECT_CALL(channel, GetFloat()).Times(times).WillRepeatedly(Return(value));
        }
    }

    // One evaluation of `code` with both operands linked: the vector
    // operand gives `in`, the float operand (codes 11, 26) `s`. Every getter
    // is expected exactly as often as the code reads it.
    D3DXVECTOR3 Evaluate(int code, D3DXVECTOR3 in, float s = 0.0f) {
        op->SetOperationType(code);
        EXPECT_CALL(input, GetVector()).WillOnce(Return(in));
        ExpectReads(rate, code == kVelocity ? 0 : 1, s);
        if (time != nullptr) ExpectReads(*time, TimeReads(code), timeValue);
        const D3DXVECTOR3 result = op->GetVector();
        Mock::VerifyAndClearExpectations(&input);
        Mock::VerifyAndClearExpectations(&rate);
        if (time != nullptr) Mock::VerifyAndClearExpectations(time);
        return result;
    }

    // One evaluation of `code` with the vector operand (or the float one)
    // missing: nothing may be read.
    D3DXVECTOR3 EvaluateMissing(int code, bool vectorMissing) {
        op->SetOperationType(code);
        Link(vectorMissing ? vop::VectorChannelGuid : vop::FloatChannelGuid, 0, nullptr);
        if (time != nullptr) EXPECT_CALL(*time, GetFloat()).Times(0);
        const D3DXVECTOR3 result = op->GetVector();
        if (time != nullptr) Mock::VerifyAndClearExpectations(time);
        Link(vop::VectorChannelGuid, 0, &input);
        Link(vop::FloatChannelGuid, 0, &rate);
        return result;
    }

    StrictMock<MockVectorChannel> input;
    StrictMock<MockFloatChannel> rate;
    float timeValue = 1.0f;
};

// A sequence of targets and the values each evaluation should give.
struct Step {
    D3DXVECTOR3 target;
    D3DXVECTOR3 expected;
};

TEST_F(FilterTest, SmoothHalvesTheDistanceAfterPrimingOnTheFirstTarget) {
    const std::vector<Step> steps = {
        {Vec(0, 0, 0), Vec(0, 0, 0)},
        {Vec(8, 0, 0), Vec(4, 0, 0)},
        {Vec(8, 0, 0), Vec(6, 0, 0)},
        {Vec(8, 0, 0), Vec(7, 0, 0)},
    };
    for (const Step& step : steps) {
        EXPECT_THAT(Evaluate(kSmooth, step.target, 0.5f), BitsEq(step.expected));
        EXPECT_THAT(op->currentValue, BitsEq(step.expected));
    }
    EXPECT_TRUE(op->filterPrimed);
}

// Rate 1 jumps to each target, rate 0 holds the primed value, for code 11
// and for code 26 with a time step of 1; code 26 with t = 2 and s = 0.5 also
// jumps. The first evaluation returns its target whatever s and t are.
struct RateCase {
    const char* name;
    int code;
    float time;
    float rate;
    D3DXVECTOR3 second;  // after the targets (1, 2, 3), then (5, 5, 5)
};

class SmoothRateTest : public FilterTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(SmoothRateTest, PrimesOnTargetThenSteps) {
    const RateCase& c = GetParam();
    SetTime(c.time);
    EXPECT_THAT(Evaluate(c.code, Vec(1, 2, 3), c.rate), BitsEq(Vec(1, 2, 3)));
    EXPECT_THAT(Evaluate(c.code, Vec(5, 5, 5), c.rate), BitsEq(c.second));
}

INSTANTIATE_TEST_SUITE_P(
    Rates, SmoothRateTest,
    ::testing::Values(RateCase{"Smooth_Rate1", kSmooth, 1.0f, 1.0f, Vec(5, 5, 5)},
                      RateCase{"Smooth_Rate0", kSmooth, 1.0f, 0.0f, Vec(1, 2, 3)},
                      RateCase{"Smooth_Rate3Overshoots", kSmooth, 1.0f, 3.0f, Vec(13, 11, 9)},
                      RateCase{"TimeSmooth_Time1Rate1", kTimeSmooth, 1.0f, 1.0f, Vec(5, 5, 5)},
                      RateCase{"TimeSmooth_Time0HoldsValue", kTimeSmooth, 0.0f, 1.0f, Vec(1, 2, 3)},
                      RateCase{"TimeSmooth_Time2RateHalf", kTimeSmooth, 2.0f, 0.5f, Vec(5, 5, 5)},
                      // ((5 - 1) * -2) * 0.5 + 1 = -3: a negative step moves away.
                      RateCase{"TimeSmooth_NegativeTimeMovesAway", kTimeSmooth, -2.0f, 0.5f, Vec(-3, -1, 1)},
                      // (4 * -1) * 3 + 1 = -11 at once: the first result is still the target.
                      RateCase{"TimeSmooth_FirstIsTargetWhateverRates", kTimeSmooth, -1.0f, 3.0f,
                               Vec(-11, -7, -3)}),
    [](const ::testing::TestParamInfo<RateCase>& info) { return std::string(info.param.name); });

// Code 26 with t = 1 takes the same float32 steps as code 11 with the same
// rate, for rates that round differently.
TEST_F(FilterTest, TimeSmoothWithTimeOneMatchesSmoothBitForBit) {
    const std::vector<D3DXVECTOR3> targets = {Vec(0.1f, -3.7f, 1e6f), Vec(2.3f, 0.3f, -1e-3f), Vec(-9.1f, 7.7f, 1.0f)};
    for (float s : {0.3f, 0.7f, 1.3f, -0.2f}) {
        std::vector<D3DXVECTOR3> smooth;
        MakeOperator();
        for (const D3DXVECTOR3& target : targets) smooth.push_back(Evaluate(kSmooth, target, s));
        MakeOperator();
        SetTime(1.0f);
        for (size_t i = 0; i < targets.size(); ++i) {
            EXPECT_THAT(Evaluate(kTimeSmooth, targets[i], s), BitsEq(smooth[i])) << "rate " << s << ", step " << i;
        }
    }
}

// Code 26 multiplies by t first and s second. From 0 toward 3 with t = 7
// and s = 0.7f: (3 * 7) * s rounds to 0x416B3333, whereas 3 * (7 * s) gives
// 0x416B3334 and (3 * s) * 7 gives 0x416B3332.
TEST_F(FilterTest, TimeSmoothScalesByTimeBeforeRate) {
    SetTime(7.0f);
    EXPECT_THAT(Evaluate(kTimeSmooth, Vec(0, 0, 0), 0.7f), BitsEq(Vec(0, 0, 0)));
    EXPECT_THAT(Evaluate(kTimeSmooth, Vec(3, 0, 0), 0.7f), BitsEq(Vec(FromBits(0x416B3333u), 0, 0)));
}

TEST_F(FilterTest, TimeSmoothReadsTargetThenTimeThenRateOnce) {
    op->SetOperationType(kTimeSmooth);
    {
        InSequence order;
        EXPECT_CALL(input, GetVector()).WillOnce(Return(Vec(2, 2, 2)));
        EXPECT_CALL(*time, GetFloat()).WillOnce(Return(1.0f));
        EXPECT_CALL(rate, GetFloat()).WillOnce(Return(0.5f));
    }
    op->CalculateVector();
}

TEST_F(FilterTest, SmoothReadsTargetThenRateAndNeverTheTime) {
    op->SetOperationType(kSmooth);
    {
        InSequence order;
        EXPECT_CALL(input, GetVector()).WillOnce(Return(Vec(2, 2, 2)));
        EXPECT_CALL(rate, GetFloat()).WillOnce(Return(0.5f));
    }
    EXPECT_CALL(*time, GetFloat()).Times(0);
    op->CalculateVector();
}

// The step is taken from currentValue as it is when the target has been
// read, and added to currentValue as it is once the rate (and, for code 26,
// the time step) has been read: a getter that sets the operator's value in
// between moves the base. From (2, 4, 8) toward (10, 20, 40) the step is
// (8, 16, 32); the rate getter sets (1, 1, 1) and answers 0.5: (5, 9, 17).
// For code 26 the time getter first sets (100, 100, 100) and answers 2: the
// step becomes (16, 32, 64), and the rate getter's (1, 1, 1) is the base:
// (9, 17, 33).
struct WritingGetterCase {
    const char* name;
    int code;
    D3DXVECTOR3 expected;
};

class WritingGetterTest : public FilterTest, public ::testing::WithParamInterface<WritingGetterCase> {};

TEST_P(WritingGetterTest, AddsTheStepToTheValueAsItIsAfterTheReads) {
    const WritingGetterCase& c = GetParam();
    op->SetOperationType(c.code);
    op->filterPrimed = true;
    op->SetVector(Vec(2, 4, 8));
    Vop_VectorOperator* self = op.get();
    {
        InSequence order;
        EXPECT_CALL(input, GetVector()).WillOnce(Return(Vec(10, 20, 40)));
        if (c.code == kTimeSmooth) {
            EXPECT_CALL(*time, GetFloat()).WillOnce([self] {
                self->SetVector(Vec(100, 100, 100));
                return 2.0f;
            });
        }
        EXPECT_CALL(rate, GetFloat()).WillOnce([self] {
            self->SetVector(Vec(1, 1, 1));
            return 0.5f;
        });
    }
    EXPECT_THAT(op->CalculateVector(), BitsEq(c.expected));
    EXPECT_THAT(op->currentValue, BitsEq(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Codes, WritingGetterTest,
                         ::testing::Values(WritingGetterCase{"Smooth", kSmooth, Vec(5, 9, 17)},
                                           WritingGetterCase{"TimeSmooth", kTimeSmooth, Vec(9, 17, 33)}),
                         [](const ::testing::TestParamInfo<WritingGetterCase>& info) {
                             return std::string(info.param.name);
                         });

// Without a time channel code 26 leaves the step unscaled by time: the same
// values as code 11.
TEST_F(FilterTest, TimeSmoothWithoutTimeChannelSmoothsAsCode11) {
    MakeOperator(false);
    ASSERT_EQ(op->timeChannel, nullptr);
    EXPECT_THAT(Evaluate(kTimeSmooth, Vec(0, 0, 0), 0.5f), BitsEq(Vec(0, 0, 0)));
    EXPECT_THAT(Evaluate(kTimeSmooth, Vec(8, -8, 2), 0.5f), BitsEq(Vec(4, -4, 1)));
}

// The velocity's second result for the inputs (0, 0, 0), then `input`
// ((1, 2, 3) unless a case names another): input / (t * 0.04) when t > 0,
// the change itself otherwise. Each quotient is the float32 nearest to the
// exact one (1 / 0.04f = 25.0000006).
struct VelocityCase {
    const char* name;
    float time;
    D3DXVECTOR3 second;
    D3DXVECTOR3 input{1, 2, 3};
};

class VelocityTest : public FilterTest, public ::testing::WithParamInterface<VelocityCase> {};

TEST_P(VelocityTest, DividesTheChangeByTheScaledTimeStep) {
    SetTime(GetParam().time);
    EXPECT_THAT(Evaluate(kVelocity, Vec(0, 0, 0)), BitsEq(Vec(0, 0, 0)));
    EXPECT_THAT(Evaluate(kVelocity, GetParam().input), BitsEq(GetParam().second));
    EXPECT_THAT(op->previousInput, BitsEq(GetParam().input));
}

INSTANTIATE_TEST_SUITE_P(TimeSteps, VelocityTest,
                         ::testing::Values(VelocityCase{"Time1", 1.0f, Vec(25, 50, 75)},
                                           VelocityCase{"Time2", 2.0f, Vec(12.5f, 25, 37.5f)},
                                           VelocityCase{"Time0", 0.0f, Vec(1, 2, 3)},
                                           VelocityCase{"NegativeTime", -1.0f, Vec(1, 2, 3)},
                                           VelocityCase{"NaNTime", NaN(), Vec(1, 2, 3)},
                                           // Float32 step-by-step (tools/order_search): in
                                           // every lane d * (1 / (t * 0.04)), (d / t) / 0.04
                                           // and (d / t) * 25 give other bits.
                                           VelocityCase{"OneDivisionByTheProduct", 2.12f,
                                                        Vec(FromBits(0xC27A0003u), FromBits(0x421BA910u),
                                                            FromBits(0xC25443A1u)),
                                                        Vec(-5.3f, 3.3f, -4.5f)}),
                         [](const ::testing::TestParamInfo<VelocityCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(FilterTest, VelocityWithoutTimeChannelGivesTheChange) {
    MakeOperator(false);
    EXPECT_THAT(Evaluate(kVelocity, Vec(0, 0, 0)), BitsEq(Vec(0, 0, 0)));
    EXPECT_THAT(Evaluate(kVelocity, Vec(1, 2, 3)), BitsEq(Vec(1, 2, 3)));
}

// Past the test read, x, y and z are each divided by the product formed with
// the value of their own read: 1 (the test), then 1, 2 and 4.
TEST_F(FilterTest, VelocityDividesEachComponentByItsOwnTimeRead) {
    op->SetOperationType(kVelocity);
    op->filterPrimed = true;
    op->previousInput = Vec(0, 0, 0);
    EXPECT_CALL(input, GetVector()).WillOnce(Return(Vec(1, 2, 3)));
    {
        InSequence order;
        EXPECT_CALL(*time, GetFloat()).WillOnce(Return(1.0f)).WillOnce(Return(1.0f)).WillOnce(Return(2.0f)).WillOnce(
            Return(4.0f));
    }
    // 1 / 0.04f = 25, 2 / 0.08f = 25, 3 / 0.16f = 18.75, each rounded to these.
    EXPECT_THAT(op->CalculateVector(), BitsEq(Vec(25, 25, 18.75f)));
}

// The first filter to run primes; the others then start from the state it
// left. Code 12 after code 11: previousInput still holds its starting value,
// (0, 0, 0).
TEST_F(FilterTest, VelocityAfterSmoothPrimedTakesTheChangeFromTheStartingValue) {
    SetTime(0.0f);
    EXPECT_THAT(Evaluate(kSmooth, Vec(9, 9, 9), 0.5f), BitsEq(Vec(9, 9, 9)));
    EXPECT_THAT(Evaluate(kVelocity, Vec(1, 2, 3)), BitsEq(Vec(1, 2, 3)));
}

TEST_F(FilterTest, VelocityResumesFromItsOwnLastInputAcrossSmoothing) {
    SetTime(0.0f);
    EXPECT_THAT(Evaluate(kVelocity, Vec(1, 1, 1)), BitsEq(Vec(0, 0, 0)));
    Evaluate(kSmooth, Vec(7, 7, 7), 0.5f);
    Evaluate(kSmooth, Vec(7, 7, 7), 0.5f);
    EXPECT_THAT(op->previousInput, BitsEq(Vec(1, 1, 1)));
    EXPECT_THAT(Evaluate(kVelocity, Vec(3, 3, 3)), BitsEq(Vec(2, 2, 2)));
}

TEST_F(FilterTest, SmoothAfterVelocityStartsFromTheLastVelocity) {
    SetTime(0.0f);
    Evaluate(kVelocity, Vec(0, 0, 0));
    EXPECT_THAT(Evaluate(kVelocity, Vec(2, 2, 2)), BitsEq(Vec(2, 2, 2)));
    EXPECT_THAT(Evaluate(kSmooth, Vec(10, 0, 0), 0.5f), BitsEq(Vec(6, 1, 1)));
}

TEST_F(FilterTest, SwitchingBetweenSmoothingCodesContinuesWithoutAJump) {
    SetTime(1.0f);
    EXPECT_THAT(Evaluate(kSmooth, Vec(0, 0, 0), 0.5f), BitsEq(Vec(0, 0, 0)));
    EXPECT_THAT(Evaluate(kTimeSmooth, Vec(8, 0, 0), 0.5f), BitsEq(Vec(4, 0, 0)));
    EXPECT_THAT(Evaluate(kSmooth, Vec(8, 0, 0), 0.5f), BitsEq(Vec(6, 0, 0)));
}

// SetVector before priming is overwritten by the priming; after it, the
// smoothing moves on from the vector set. Neither touches the flag.
TEST_F(FilterTest, SetVectorIsOverwrittenByPrimingAndFollowedAfterIt) {
    op->SetVector(Vec(100, 100, 100));
    EXPECT_THAT(Evaluate(kSmooth, Vec(2, 2, 2), 0.5f), BitsEq(Vec(2, 2, 2)));
    op->SetVector(Vec(10, 10, 10));
    EXPECT_TRUE(op->filterPrimed);
    EXPECT_THAT(Evaluate(kSmooth, Vec(2, 2, 2), 0.5f), BitsEq(Vec(6, 6, 6)));
}

// A missing operand returns (0, 0, 0) and changes nothing: no getter is
// read (the strict mocks would fail), the time channel neither, the flag,
// currentValue and previousInput stay, and the next evaluation that finds
// its operands is the first to prime.
struct MissingCase {
    const char* name;
    int code;
    bool vectorMissing;
};

class FilterMissingTest : public FilterTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(FilterMissingTest, ChangesNothingAndLeavesPrimingToTheNextEvaluation) {
    const MissingCase& c = GetParam();
    op->SetVector(Vec(5, 6, 7));
    op->previousInput = Vec(-1, -2, -3);
    SetTime(0.0f);

    EXPECT_THAT(EvaluateMissing(c.code, c.vectorMissing), BitsEq(Vec(0, 0, 0)));
    EXPECT_THAT(op->currentValue, BitsEq(Vec(5, 6, 7)));
    EXPECT_THAT(op->previousInput, BitsEq(Vec(-1, -2, -3)));
    EXPECT_FALSE(op->filterPrimed);

    // Primes now: the smoothing codes on their target, the velocity on its input.
    const D3DXVECTOR3 first = Evaluate(c.code, Vec(1, 2, 3), 0.5f);
    EXPECT_TRUE(op->filterPrimed);
    EXPECT_THAT(first, BitsEq(c.code == kVelocity ? Vec(0, 0, 0) : Vec(1, 2, 3)));
}

INSTANTIATE_TEST_SUITE_P(Operands, FilterMissingTest,
                         ::testing::Values(MissingCase{"Smooth_Vector", kSmooth, true},
                                           MissingCase{"Smooth_Float", kSmooth, false},
                                           MissingCase{"TimeSmooth_Vector", kTimeSmooth, true},
                                           MissingCase{"TimeSmooth_Float", kTimeSmooth, false},
                                           MissingCase{"Velocity_Vector", kVelocity, true}),
                         [](const ::testing::TestParamInfo<MissingCase>& info) {
                             return std::string(info.param.name);
                         });

// After a gap of evaluations without its operand, code 12 takes the change
// since the last evaluation that found it, divided by one time step.
TEST_F(FilterTest, VelocityAfterMissingEvaluationsSpansTheGap) {
    SetTime(1.0f);
    Evaluate(kVelocity, Vec(1, 1, 1));
    EXPECT_THAT(EvaluateMissing(kVelocity, true), BitsEq(Vec(0, 0, 0)));
    EXPECT_THAT(EvaluateMissing(kVelocity, true), BitsEq(Vec(0, 0, 0)));
    // (2, 3, 5) / 0.04f.
    EXPECT_THAT(Evaluate(kVelocity, Vec(3, 4, 6)), BitsEq(Vec(50, 75, 125)));
}

// Other codes between the filters replace currentValue but leave the flag
// and previousInput alone.
TEST_F(FilterTest, OtherCodesLeaveFlagAndPreviousInputAlone) {
    SetTime(0.0f);
    Evaluate(kVelocity, Vec(4, 4, 4));
    op->SetOperationType(vop::VectorNormalize);
    EXPECT_CALL(input, GetVector()).Times(AnyNumber()).WillRepeatedly(Return(Vec(0, 3, 4)));
    op->CalculateVector();
    Mock::VerifyAndClearExpectations(&input);
    EXPECT_TRUE(op->filterPrimed);
    EXPECT_THAT(op->previousInput, BitsEq(Vec(4, 4, 4)));
    EXPECT_THAT(Evaluate(kVelocity, Vec(5, 6, 7)), BitsEq(Vec(1, 2, 3)));
}

}  // namespace
