// CalculateVector: the range test, the code without an operation, the three
// ways an evaluation ends and fresh operand lookups at every evaluation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "kel/guids.h"
#include "operations/operations.h"
#include "operator/vector_operator.h"
#include "support/mocks.h"
#include "support/operator_fixture.h"

namespace {

using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;
using ::testing::StrictMock;

// Code 18 and every code outside 0 to 29, negative ones included (the range
// test is unsigned), keep the stored value and touch no channel.
class NoOperationCode : public OperatorFixture, public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(NoOperationCode, KeepsTheStoredValueAndLooksUpNothing) {
    EXPECT_CALL(host, GetChildFromLinkGuid(_, _, _)).Times(0);
    EXPECT_CALL(device, GetDevice()).Times(0);
    EXPECT_CALL(cursor, GetCursorPoint()).Times(0);
    EXPECT_CALL(*time, GetFloat()).Times(0);
    op->SetOperationType(GetParam());
    op->SetVector(Vec(1, -2, 3));

    EXPECT_THAT(op->CalculateVector(), BitsEq(Vec(1, -2, 3)));
    EXPECT_THAT(op->GetVector(), BitsEq(Vec(1, -2, 3)));  // gate open
    EXPECT_THAT(op->currentValue, BitsEq(Vec(1, -2, 3)));
    EXPECT_EQ(op->operationType, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Codes, NoOperationCode,
                         ::testing::Values(18, -1, 30, 31, 1000, std::numeric_limits<std::int32_t>::max(),
                                           std::numeric_limits<std::int32_t>::min()));

class Dispatch : public OperatorFixture {
protected:
    Dispatch() {
        ON_CALL(first, GetVector()).WillByDefault(Return(Vec(4, 5, 6)));
        ON_CALL(second, GetVector()).WillByDefault(Return(Vec(2, 0, -1)));
        Link(vop::VectorChannelGuid, 0, &first);
        Link(vop::VectorChannelGuid, 1, &second);
    }

    NiceMock<MockVectorChannel> first;
    NiceMock<MockVectorChannel> second;
};

// The zero outcome returns (0, 0, 0) but keeps the value, so a later gated
// read still sees it; the named getters store their zero instead.
TEST_F(Dispatch, ZeroOutcomeKeepsTheValueWhereNamedCodesStoreZero) {
    op->SetOperationType(vop::VectorDivide);
    EXPECT_THAT(op->GetVector(), BitsEq(Vec(2, 5, -6)));

    Link(vop::VectorChannelGuid, 1, nullptr);
    // The result vector starts at (0, 0, 0) again: nothing of the stored
    // evaluation shows through.
    EXPECT_THAT(op->GetVector(), BitsEq(Vec(0, 0, 0)));
    EXPECT_THAT(op->currentValue, BitsEq(Vec(2, 5, -6)));
    SetGate(false);
    EXPECT_THAT(op->GetVector(), BitsEq(Vec(2, 5, -6)));

    SetGate(true);
    op->SetOperationType(vop::AddVectors);
    EXPECT_THAT(op->GetVector(), BitsEq(Vec(0, 0, 0)));
    EXPECT_THAT(op->currentValue, BitsEq(Vec(0, 0, 0)));
    SetGate(false);
    EXPECT_THAT(op->GetVector(), BitsEq(Vec(0, 0, 0)));
}

// The unchanged outcome returns the value stored by whatever ran before.
TEST_F(Dispatch, UnchangedOutcomeReturnsThePreviousResult) {
    op->SetOperationType(vop::SubtractVectors);
    EXPECT_THAT(op->GetVector(), BitsEq(Vec(2, 5, 7)));
    op->SetOperationType(vop::TransformNormal);  // no matrix operand linked
    EXPECT_THAT(op->GetVector(), BitsEq(Vec(2, 5, 7)));
    EXPECT_THAT(op->currentValue, BitsEq(Vec(2, 5, 7)));
}

// Nothing is cached between evaluations: every one looks its operands up and
// reads them again, so relinking takes effect at once.
TEST_F(Dispatch, LooksUpAndReadsOperandsAnewAtEveryEvaluation) {
    StrictMock<MockVectorChannel> replacement;
    op->SetOperationType(vop::AddVectors);
    EXPECT_CALL(host, GetChildFromLinkGuid(_, IsGuid(vop::VectorChannelGuid), 0)).Times(3);
    EXPECT_CALL(host, GetChildFromLinkGuid(_, IsGuid(vop::VectorChannelGuid), 1)).Times(3);
    EXPECT_CALL(first, GetVector()).Times(3);
    EXPECT_CALL(second, GetVector()).Times(2);
    EXPECT_CALL(replacement, GetVector()).WillOnce(Return(Vec(40, 50, 60)));

    EXPECT_THAT(op->CalculateVector(), BitsEq(Vec(6, 5, 5)));
    EXPECT_THAT(op->CalculateVector(), BitsEq(Vec(6, 5, 5)));
    Link(vop::VectorChannelGuid, 1, &replacement);
    EXPECT_THAT(op->CalculateVector(), BitsEq(Vec(44, 55, 66)));
}

}  // namespace
