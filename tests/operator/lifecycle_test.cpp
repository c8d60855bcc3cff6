// The operator's construction, destruction, copies, accessors and the
// evaluation gate.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

#include "framework/kel_framework.h"
#include "kel/guids.h"
#include "operator/vector_operator.h"
#include "support/mocks.h"
#include "support/operator_fixture.h"
#include "vop/operation_list.h"

using ::testing::_;
using ::testing::AnyNumber;
using ::testing::InSequence;
using ::testing::NiceMock;
using ::testing::Return;
using ::testing::StrictMock;

namespace {

// The strict mock fails on any host call not listed here, so construction must make exactly these
// three requests and may neither ask about the gate nor look up a link.
TEST(OperatorConstruction, AsksTheHostInOrderAndStartsEmpty) {
    StrictMock<MockHost> host;
    NiceMock<MockDeviceChannel> device;
    NiceMock<MockCursorChannel> cursor;
    // Made with new because the operator owns its time channel and deletes it. The device and
    // cursor channels are borrowed, so they can live on the stack.
    auto* time = new NiceMock<MockFloatChannel>();
    {
        // Only expectations set while this object lives are tied to an order, hence the block
        // around the three.
        InSequence order;
        EXPECT_CALL(host, GetChannelFromGuid(IsGuid(vop::DeviceChannelGuid), 0)).WillOnce(Return(&device));
        EXPECT_CALL(host, GetChannelFromGuid(IsGuid(vop::CursorChannelGuid), 0)).WillOnce(Return(&cursor));
        EXPECT_CALL(host, CreateChannelFromGuid(IsGuid(vop::TimeChannelGuid), 0, 0)).WillOnce(Return(time));
    }
    // The operator takes the current host when it is constructed, so the scope has to be open
    // before the next line.
    Kel_HostScope scope(&host);
    Vop_VectorOperator op;

    EXPECT_EQ(op.host, &host);
    EXPECT_STREQ(op.GetChannelName(), "VectorOperator");
    EXPECT_EQ(op.GetOperationType(), 0);
    EXPECT_FALSE(op.GetStoreCurrentValue());
    EXPECT_FALSE(op.filterPrimed);
    EXPECT_THAT(op.currentValue, BitsEq(Vec(0, 0, 0)));
    EXPECT_THAT(op.previousInput, BitsEq(Vec(0, 0, 0)));
    EXPECT_EQ(op.deviceChannel, &device);
    EXPECT_EQ(op.cursorChannel, &cursor);
    EXPECT_EQ(op.timeChannel, time);
    // Set just before the test ends: op is declared last and so goes first, and its destructor has
    // to delete the time channel while the mocks around it still live.
    EXPECT_CALL(*time, Destroyed()).Times(1);
}

// The channel names itself and describes its operands entry before it asks
// the host for anything: the first host call already sees both.
TEST(OperatorConstruction, UsesTheChannelServicesBeforeAskingTheHost) {
    NiceMock<MockHost> host;
    // The address has to be known before the constructor runs, because the action below reads the
    // half-built operator from inside it. A plain local or a new expression would give the address
    // too late.
    alignas(Vop_VectorOperator) unsigned char storage[sizeof(Vop_VectorOperator)];
    // The operator is built in `storage`; its Kel_Channel part shares the address.
    const Kel_Channel* const channel = reinterpret_cast<const Kel_Channel*>(storage);
    // These start values differ from anything construction could leave, so a request that never
    // came is told apart from one that came too early.
    std::string nameSeen = "(no call)";
    int countSeen = -1;
    std::string entrySeen = "(no call)";
    // Google Mock tries the newest expectation first, so the device request goes to the next one
    // and the cursor request falls back to this one. Without it the cursor request would match no
    // expectation and fail the test.
    EXPECT_CALL(host, GetChannelFromGuid(_, _)).Times(AnyNumber());
    // Runs in the middle of the operator's constructor. It reads only the Kel_Channel part, whose
    // own construction is already complete by then.
    EXPECT_CALL(host, GetChannelFromGuid(IsGuid(vop::DeviceChannelGuid), 0)).WillOnce([&](const GUID&, int) {
        nameSeen = channel->GetChannelName();
        countSeen = channel->GetChildCreationCount();
        const ChildCreation* entry = channel->GetChildCreateType(0);
        entrySeen = entry != nullptr ? entry->entryName : "(none)";
        return static_cast<Kel_Channel*>(nullptr);
    });
    Kel_HostScope scope(&host);
    auto* op = new (storage) Vop_VectorOperator();
    EXPECT_EQ(nameSeen, "VectorOperator");
    EXPECT_EQ(countSeen, 1);
    EXPECT_EQ(entrySeen, "Operands");
    // Placement new has no delete to pair with and the storage is on the stack, so the destructor
    // is called by hand.
    op->~Vop_VectorOperator();
}

// A null answer is stored and construction goes on to the next request,
// whichever of the three is missing.
struct MissingChannelsCase {
    const char* name;
    // In each of the three flags, true means that the host answers the request with a mock and
    // false that it answers null.
    bool device;
    bool cursor;
    bool time;
};

class OperatorMissingChannels : public ::testing::TestWithParam<MissingChannelsCase> {};

TEST_P(OperatorMissingChannels, StoresNullAndGoesOnAskingInOrder) {
    const MissingChannelsCase& c = GetParam();
    StrictMock<MockHost> host;
    NiceMock<MockDeviceChannel> device;
    NiceMock<MockCursorChannel> cursor;
    // Allocated only when the operator will receive it, since nothing else would delete it.
    auto* time = c.time ? new NiceMock<MockFloatChannel>() : nullptr;
    Kel_Channel* const deviceAnswer = c.device ? &device : nullptr;
    Kel_Channel* const cursorAnswer = c.cursor ? &cursor : nullptr;
    {
        InSequence order;
        EXPECT_CALL(host, GetChannelFromGuid(IsGuid(vop::DeviceChannelGuid), 0)).WillOnce(Return(deviceAnswer));
        EXPECT_CALL(host, GetChannelFromGuid(IsGuid(vop::CursorChannelGuid), 0)).WillOnce(Return(cursorAnswer));
        // Still expected after null answers to the earlier requests: a constructor that gave up at
        // the first null would leave this expectation unmet.
        EXPECT_CALL(host, CreateChannelFromGuid(IsGuid(vop::TimeChannelGuid), 0, 0)).WillOnce(Return(time));
    }
    Kel_HostScope scope(&host);
    Vop_VectorOperator op;
    EXPECT_EQ(op.deviceChannel, deviceAnswer);
    EXPECT_EQ(op.cursorChannel, cursorAnswer);
    EXPECT_EQ(op.timeChannel, time);
    EXPECT_FALSE(op.GetStoreCurrentValue());
    EXPECT_EQ(op.GetOperationType(), 0);
    // With a null time channel there is nothing to watch, but the operator's destructor still runs
    // and must cope with the null.
    if (time != nullptr) EXPECT_CALL(*time, Destroyed()).Times(1);
}

// Each channel is missing once on its own, and the last case has two nulls in a row before the
// time request. The test below covers all three missing.
INSTANTIATE_TEST_SUITE_P(Answers, OperatorMissingChannels,
                         ::testing::Values(MissingChannelsCase{"NoDevice", false, true, true},
                                           MissingChannelsCase{"NoCursor", true, false, true},
                                           MissingChannelsCase{"NoTime", true, true, false},
                                           MissingChannelsCase{"NoDeviceNoCursor", false, false, true}),
                         [](const ::testing::TestParamInfo<MissingChannelsCase>& info) {
                             // The name becomes part of the test's name, so it has to be unique
                             // and made of letters, digits and underscores only.
                             return std::string(info.param.name);
                         });

TEST(OperatorConstruction, MissingHostChannelsAreKeptNull) {
    NiceMock<MockHost> host;  // every channel request answers null
    Kel_HostScope scope(&host);
    Vop_VectorOperator op;
    EXPECT_EQ(op.deviceChannel, nullptr);
    EXPECT_EQ(op.cursorChannel, nullptr);
    EXPECT_EQ(op.timeChannel, nullptr);
    EXPECT_STREQ(op.GetChannelName(), "VectorOperator");
}

// Compares raw memory instead of fields, so a member that moves or changes its size fails here
// even if every field still reads back correctly.
TEST(OperatorConstruction, DescribesItsOperandsEntryByteForByte) {
    NiceMock<MockHost> host;
    Kel_HostScope scope(&host);
    Vop_VectorOperator op;
    ASSERT_EQ(op.GetChildCreationCount(), 1);
    const ChildCreation* record = op.GetChildCreateType(0);
    ASSERT_NE(record, nullptr);

    unsigned char expected[264];
    // Bytes that nothing below writes must be zero in the record too: 128 to 131, 136 and 137, and
    // the rest of both texts after their terminators.
    std::memset(expected, 0, sizeof expected);
    // The text has 24 characters; the 25th byte is its terminator. The 9 bytes of the entry name
    // below are likewise 8 characters and a terminator.
    std::memcpy(expected, "Type depends on setting!", 25);
    const unsigned char wildcard[16] = {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                        0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11};
    std::memcpy(expected + 80, wildcard, 16);
    std::memcpy(expected + 96, wildcard, 16);
    // Writes the low byte first: 51 at offset 116 becomes 0x33, 0, 0, 0, and -1 at 132 becomes
    // four bytes of 0xFF. Shifting the unsigned value keeps negative numbers well defined.
    auto putInt = [&](int at, std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i) expected[at + i] = static_cast<unsigned char>(u >> (8 * i));
    };
    putInt(112, 1);
    putInt(116, 51);
    putInt(120, 1);
    putInt(124, 0);
    putInt(132, -1);
    std::memcpy(expected + 138, "Operands", 9);
    putInt(256, 0);
    putInt(260, 1);

    unsigned char actual[264];
    std::memcpy(actual, record, sizeof actual);
    // Checked byte by byte so that a failure names the offset that differs.
    for (int i = 0; i < 264; ++i) EXPECT_EQ(actual[i], expected[i]) << "byte " << i;
}

TEST(OperatorDependencies, DeclaresDeviceCursorAndTimeInOrder) {
    NiceMock<MockHost> host;
    Kel_HostScope scope(&host);
    Vop_VectorOperator op;
    Kel_List list;
    op.DoDependencyInit(&list);
    // An assertion that stops the test, because the entries are dereferenced below and At gives
    // null past the end.
    ASSERT_EQ(list.Count(), 3U);
    ASSERT_NE(list.At(2), nullptr);
    EXPECT_TRUE(*list.At(0) == vop::DeviceChannelGuid);
    EXPECT_TRUE(*list.At(1) == vop::CursorChannelGuid);
    EXPECT_TRUE(*list.At(2) == vop::TimeChannelGuid);
    EXPECT_EQ(list.At(3), nullptr);
}

class OperatorTest : public OperatorFixture {};

TEST_F(OperatorTest, SettersStoreAnyValue) {
    // Negative and extreme codes come back unchanged: the setter neither clamps nor rejects, so
    // whatever reads the code has to cope with any int.
    for (int code : {-5, 0, 18, 29, 30, 1000, INT32_MIN, INT32_MAX}) {
        op->SetOperationType(code);
        EXPECT_EQ(op->GetOperationType(), code);
    }
    op->SetStoreCurrentValue(true);
    EXPECT_TRUE(op->GetStoreCurrentValue());
    op->SetStoreCurrentValue(false);
    EXPECT_FALSE(op->GetStoreCurrentValue());
}

// Each setter writes its own field and nothing else.
TEST_F(OperatorTest, SettersLeaveEveryOtherFieldAlone) {
    // Every field gets a value other than its initial one, so that a setter that reset a neighbour
    // would show.
    op->SetOperationType(12);
    op->SetVector(Vec(1, 2, 3));
    op->previousInput = Vec(-4, -5, -6);
    op->filterPrimed = true;

    op->SetVector(Vec(7, 8, 9));
    EXPECT_THAT(op->currentValue, BitsEq(Vec(7, 8, 9)));
    op->SetOperationType(3);
    op->SetStoreCurrentValue(true);

    EXPECT_EQ(op->GetOperationType(), 3);
    EXPECT_THAT(op->currentValue, BitsEq(Vec(7, 8, 9)));
    EXPECT_THAT(op->previousInput, BitsEq(Vec(-4, -5, -6)));
    EXPECT_TRUE(op->filterPrimed);
    EXPECT_TRUE(op->GetStoreCurrentValue());
    EXPECT_EQ(op->deviceChannel, &device);
    EXPECT_EQ(op->cursorChannel, &cursor);
    EXPECT_EQ(op->timeChannel, time);
}

TEST_F(OperatorTest, ClosedGateReturnsTheValueWithoutEvaluating) {
    op->SetVector(Vec(1, 2, 3));
    SetGate(false);
    // A closed gate must stop the call before any operand is fetched, whatever the code; comparing
    // the returned value alone would not show a needless lookup.
    EXPECT_CALL(host, GetChildFromLinkGuid(_, _, _)).Times(0);
    for (int code : {0, 1, 6, 19, 28}) {
        op->SetOperationType(code);
        EXPECT_THAT(op->GetVector(), BitsEq(Vec(1, 2, 3)));
    }
}

TEST_F(OperatorTest, OpenGateEvaluatesEachTime) {
    // Three actions also mean exactly three calls: each GetVector asks the gate once, whether the
    // answer is yes or no. The value is the same on all three reads, so this test counts questions
    // and the next one counts evaluations.
    EXPECT_CALL(host, CheckRenderCount(_)).WillOnce(Return(true)).WillOnce(Return(false)).WillOnce(Return(true));
    op->SetOperationType(18);
    op->SetVector(Vec(4, 5, 6));
    for (int i = 0; i < 3; ++i) EXPECT_THAT(op->GetVector(), BitsEq(Vec(4, 5, 6)));
}

// A derived operator sees every evaluation the gate lets through.
class CountingOperator : public Vop_VectorOperator {
public:
    // Returns its result without storing it in currentValue, which lets the test below tell an
    // evaluated answer from a held one.
    D3DXVECTOR3 CalculateVector() override {
        ++calls;
        return Vec(7, 8, 9);
    }
    int calls = 0;
};

TEST(OperatorGate, CallsCalculateVectorThroughTheVirtualTable) {
    NiceMock<MockHost> host;
    EXPECT_CALL(host, CheckRenderCount(_)).WillOnce(Return(true)).WillOnce(Return(false));
    Kel_HostScope scope(&host);
    CountingOperator op;
    EXPECT_THAT(op.GetVector(), BitsEq(Vec(7, 8, 9)));
    // With the gate closed GetVector gives currentValue. That is still zero, as neither the
    // override nor GetVector stored the (7, 8, 9) of the first read.
    EXPECT_THAT(op.GetVector(), BitsEq(Vec(0, 0, 0)));
    EXPECT_EQ(op.calls, 1);
}

// The stand-in framework's gate before its first BeginFrame: the framework
// starts in a frame of its own, so an operator evaluates once in it, as in
// any frame, and gives the value it computed for the rest of it.
TEST(OperatorGate, OpensOnceBeforeTheFrameworksFirstFrame) {
    Kel_Framework framework;
    Vop_VectorChannel a;
    Vop_VectorChannel b;
    a.SetVector(Vec(1, 2, 3));
    b.SetVector(Vec(10, 20, 30));
    // Declared after the framework and both operands, so it is destroyed before the things it
    // points to.
    std::unique_ptr<Vop_VectorOperator> op;
    {
        Kel_HostScope scope(&framework);
        // The scope matters only while the operator is constructed; afterwards it goes on asking
        // the host it took then.
        op = std::make_unique<Vop_VectorOperator>();
    }
    op->SetOperationType(vop::AddVectors);
    op->LinkChild(vop::VectorChannelGuid, 0, &a);
    op->LinkChild(vop::VectorChannelGuid, 1, &b);

    EXPECT_THAT(op->GetVector(), BitsEq(Vec(11, 22, 33)));
    // The new sum, (2+10, 3+20, 4+30) = (12, 23, 34), must not show until BeginFrame opens the
    // gate again.
    a.SetVector(Vec(2, 3, 4));
    EXPECT_THAT(op->GetVector(), BitsEq(Vec(11, 22, 33))) << "the gate stays closed for the rest of the frame";
    framework.BeginFrame();
    EXPECT_THAT(op->GetVector(), BitsEq(Vec(12, 23, 34)));
    EXPECT_THAT(op->GetVector(), BitsEq(Vec(12, 23, 34)));
}

TEST_F(OperatorTest, DestructionDeletesTheTimeChannelOnce) {
    EXPECT_CALL(*time, Destroyed()).Times(1);
    op.reset();
}

TEST_F(OperatorTest, DestructionWithoutTimeChannelDeletesNothing) {
    MakeOperator(false);
    EXPECT_EQ(op->timeChannel, nullptr);
    op.reset();  // nothing to delete; the sanitizer run would catch a bad delete
}

TEST_F(OperatorTest, CopyConstructionCopiesFieldsAndCreatesItsOwnTimeChannel) {
    op->SetOperationType(11);
    // The negative zero is there for the bitwise comparison: it equals +0 under ==, so a copy that
    // lost the sign would otherwise pass.
    op->SetVector(Vec(1, -0.0f, 3));
    op->previousInput = Vec(4, 5, 6);
    op->filterPrimed = true;
    op->SetStoreCurrentValue(true);

    auto* copyTime = new NiceMock<MockFloatChannel>();
    // The copy asks the source's host for a time channel of its own. Sharing the source's would
    // have both destructors delete the same object.
    EXPECT_CALL(host, CreateChannelFromGuid(IsGuid(vop::TimeChannelGuid), 0, 0)).WillOnce(Return(copyTime));
    auto copy = std::make_unique<Vop_VectorOperator>(*op);

    EXPECT_EQ(copy->GetOperationType(), 11);
    EXPECT_THAT(copy->currentValue, BitsEq(Vec(1, -0.0f, 3)));
    EXPECT_THAT(copy->previousInput, BitsEq(Vec(4, 5, 6)));
    EXPECT_TRUE(copy->filterPrimed);
    EXPECT_TRUE(copy->GetStoreCurrentValue());
    EXPECT_EQ(copy->deviceChannel, &device);
    EXPECT_EQ(copy->cursorChannel, &cursor);
    EXPECT_EQ(copy->timeChannel, copyTime);
    EXPECT_STREQ(copy->GetChannelName(), "VectorOperator");

    EXPECT_CALL(*copyTime, Destroyed()).Times(1);
    copy.reset();
    // Set only after the copy is gone: the source's time channel must have outlived the copy and
    // be deleted now, with its owner.
    EXPECT_CALL(*time, Destroyed()).Times(1);
    op.reset();
}

TEST_F(OperatorTest, AssignmentKeepsTheTargetsTimeChannel) {
    auto* otherTime = new NiceMock<MockFloatChannel>();
    // Allows one request, the one made by the target's constructor. If the assignment asked for
    // another time channel although both operators have the same host, the extra call would fail
    // the test.
    EXPECT_CALL(host, CreateChannelFromGuid(IsGuid(vop::TimeChannelGuid), 0, 0)).WillOnce(Return(otherTime));
    Vop_VectorOperator* target = nullptr;
    {
        Kel_HostScope scope(&host);
        target = new Vop_VectorOperator();
    }
    target->filterPrimed = true;  // a false source carries over
    op->SetOperationType(3);
    op->SetVector(Vec(9, 8, 7));

    Vop_VectorOperator& result = (*target = *op);
    EXPECT_EQ(&result, target);
    EXPECT_EQ(target->GetOperationType(), 3);
    EXPECT_THAT(target->currentValue, BitsEq(Vec(9, 8, 7)));
    EXPECT_FALSE(target->filterPrimed);
    EXPECT_EQ(target->timeChannel, otherTime);

    *target = *target;  // self-assignment changes nothing
    EXPECT_EQ(target->timeChannel, otherTime);
    EXPECT_EQ(target->GetOperationType(), 3);

    // The target goes first, while the source still holds its own time channel; each operator
    // deletes one channel, its own.
    EXPECT_CALL(*otherTime, Destroyed()).Times(1);
    delete target;
    EXPECT_CALL(*time, Destroyed()).Times(1);
    op.reset();
}

// Operators made under two frameworks, each with its own device and cursor
// channels and its own time step. A copy or an assignment takes the
// source's host (the base part's copy does), and with it the source's
// device and cursor channels; the time channel is the operator's own, made
// by that same host, so that it gives the time step of the framework the
// operator runs in and never outlives it.
class TwoFrameworks : public ::testing::Test {
protected:
    TwoFrameworks() : second(std::make_unique<Kel_Framework>()) {
        // The steps differ so that reading a time channel tells which framework made it.
        first.SetTimeStep(0.5f);
        second->SetTimeStep(2.0f);
    }

    static std::unique_ptr<Vop_VectorOperator> MakeUnder(Kel_Framework& framework) {
        // The scope closes on return, so the operator keeps the framework as its host but the
        // framework does not stay current for the caller.
        Kel_HostScope scope(&framework);
        return std::make_unique<Vop_VectorOperator>();
    }

    // Two evaluations of code 12 through the first framework's gate, the
    // operand moving by (1, 2, 3): the change divided by the time step of
    // the first framework, 0.5 * 0.04 (the second's would give (12.5, 25,
    // 37.5)).
    static void ExpectVelocityByTheFirstFrameworksStep(Kel_Framework& framework, Vop_VectorOperator& op) {
        Vop_VectorChannel input;
        input.SetVector(Vec(0, 0, 0));
        op.LinkChild(vop::VectorChannelGuid, 0, &input);
        op.SetOperationType(vop::VectorVelocity);
        // The flag may have come over with a copy or an assignment. Clearing it makes the first
        // evaluation start afresh, giving zero and taking (0, 0, 0) as the previous input.
        op.filterPrimed = false;
        framework.BeginFrame();
        EXPECT_THAT(op.GetVector(), BitsEq(Vec(0, 0, 0)));
        input.SetVector(Vec(1, 2, 3));
        framework.BeginFrame();
        // 0.5 * 0.04 = 0.02, and (1, 2, 3) / 0.02 = (50, 100, 150).
        EXPECT_THAT(op.GetVector(), BitsEq(Vec(50, 100, 150)));
        // The operator outlives the local input and links hold plain pointers, so the link has to
        // be removed before input is destroyed.
        op.LinkChild(vop::VectorChannelGuid, 0, nullptr);
    }

    // Declared before the operators of each test, which borrow their shared
    // channels.
    Kel_Framework first;
    // Held by pointer so that a test can destroy it while the first framework and its operators
    // live on.
    std::unique_ptr<Kel_Framework> second;
};

TEST_F(TwoFrameworks, ACopyMadeUnderTheOtherBelongsToTheSourcesFramework) {
    auto source = MakeUnder(first);
    auto other = MakeUnder(*second);
    // If the two frameworks shared these channels, the comparisons with the source below would
    // prove nothing.
    ASSERT_NE(source->deviceChannel, other->deviceChannel);
    ASSERT_NE(source->cursorChannel, other->cursorChannel);
    std::unique_ptr<Vop_VectorOperator> copy;
    {
        // Makes the other framework current on purpose: the copy must follow its source's host,
        // not the current one.
        Kel_HostScope scope(second.get());
        copy = std::make_unique<Vop_VectorOperator>(*source);
    }
    EXPECT_EQ(copy->host, &first);
    EXPECT_EQ(copy->deviceChannel, source->deviceChannel);
    EXPECT_EQ(copy->cursorChannel, source->cursorChannel);
    ASSERT_NE(copy->timeChannel, nullptr);
    EXPECT_NE(copy->timeChannel, source->timeChannel);
    EXPECT_EQ(copy->timeChannel->GetFloat(), 0.5f);
    ExpectVelocityByTheFirstFrameworksStep(first, *copy);
}

TEST_F(TwoFrameworks, AnAssignedOperatorTakesItsTimeChannelFromTheSourcesFramework) {
    auto source = MakeUnder(first);
    auto target = MakeUnder(*second);
    // Shows that the target starts with the second framework's step, so the 0.5 read after the
    // assignment can only come from a replaced channel.
    ASSERT_EQ(target->timeChannel->GetFloat(), 2.0f);

    Vop_VectorOperator& result = (*target = *source);
    EXPECT_EQ(&result, target.get());
    EXPECT_EQ(target->host, &first);
    EXPECT_EQ(target->deviceChannel, source->deviceChannel);
    EXPECT_EQ(target->cursorChannel, source->cursorChannel);
    ASSERT_NE(target->timeChannel, nullptr);
    // Replaced by a new channel, not by the source's, since each operator deletes the one it
    // holds.
    EXPECT_NE(target->timeChannel, source->timeChannel);
    EXPECT_EQ(target->timeChannel->GetFloat(), 0.5f);

    // The framework it was made under may go first: the operator holds
    // nothing of it any more.
    second.reset();
    ExpectVelocityByTheFirstFrameworksStep(first, *target);
}

}  // namespace
