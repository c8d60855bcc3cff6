/*
 * Builds a Vop_VectorOperator on mock channels and sets what the mock host answers; GoogleMock
 * tries the newest matching default first, so a later Link() or SetGate() overrides the
 * constructor's answers.
 */
#include "support/operator_fixture.h"

using ::testing::_;
using ::testing::Return;

OperatorFixture::OperatorFixture() {
    ON_CALL(host, GetChildFromLinkGuid(_, _, _)).WillByDefault(Return(nullptr));
    ON_CALL(host, CheckRenderCount(_)).WillByDefault(Return(true));
    MakeOperator(true);
}

// The operator goes first, while the mock host and channels it was built on still exist.
OperatorFixture::~OperatorFixture() { op.reset(); }

void OperatorFixture::MakeOperator(bool withTime) {
    // The old operator owns the old time channel, so `time` is simply overwritten below, not
    // deleted.
    op.reset();
    time = withTime ? new ::testing::NiceMock<MockFloatChannel>() : nullptr;
    ON_CALL(host, GetChannelFromGuid(IsGuid(vop::DeviceChannelGuid), 0)).WillByDefault(Return(&device));
    ON_CALL(host, GetChannelFromGuid(IsGuid(vop::CursorChannelGuid), 0)).WillByDefault(Return(&cursor));
    EXPECT_CALL(host, CreateChannelFromGuid(IsGuid(vop::TimeChannelGuid), 0, 0)).WillOnce(Return(time));
    // The scope ends with this function, so the answers above must be in place before the operator
    // is constructed.
    Kel_HostScope scope(&host);
    op = std::make_unique<Vop_VectorOperator>();
}

void OperatorFixture::Link(const GUID& link, int index, Kel_Channel* child) {
    ON_CALL(host, GetChildFromLinkGuid(_, IsGuid(link), index)).WillByDefault(Return(child));
}

void OperatorFixture::SetGate(bool open) { ON_CALL(host, CheckRenderCount(_)).WillByDefault(Return(open)); }
