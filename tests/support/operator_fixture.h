// A fixture with a mock host and an operator built under it. The operator
// gets a mock device channel, a mock cursor channel and a mock time channel;
// children are linked with Link() and looked up through the mock host.
#ifndef TESTS_SUPPORT_OPERATOR_FIXTURE_H
#define TESTS_SUPPORT_OPERATOR_FIXTURE_H

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "operator/vector_operator.h"
#include "support/mocks.h"

class OperatorFixture : public ::testing::Test {
protected:
    OperatorFixture();
    ~OperatorFixture() override;

    // Builds the operator; by default on the fixture's construction. Pass
    // withTime = false for an operator whose time channel is null.
    void MakeOperator(bool withTime = true);

    // Every lookup of (link, index) returns child (null: missing).
    void Link(const GUID& link, int index, Kel_Channel* child);
    // The gate answers open for every call from now on, or closed.
    void SetGate(bool open);

    ::testing::NiceMock<MockHost> host;
    ::testing::NiceMock<MockDeviceChannel> device;
    ::testing::NiceMock<MockCursorChannel> cursor;
    // Owned by the operator once it is built.
    ::testing::NiceMock<MockFloatChannel>* time = nullptr;
    std::unique_ptr<Vop_VectorOperator> op;
};

#endif  // TESTS_SUPPORT_OPERATOR_FIXTURE_H
