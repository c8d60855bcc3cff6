// The operator's blocks: "VEOT" (operationType) always, "VECV" (currentValue)
// when storeCurrentValue is set, after the base part's data.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "kel/guids.h"
#include "kel/kel_file.h"
#include "operator/vector_operator.h"
#include "persistence/persistence_mocks.h"
#include "support/mocks.h"

using ::testing::_;
using ::testing::DoAll;
using ::testing::InSequence;
using ::testing::NiceMock;
using ::testing::Return;
using ::testing::StrEq;
using ::testing::StrictMock;

namespace {

// An operator under a host that hands out no channels and keeps the
// evaluation gate open.
class OperatorBlocks : public ::testing::Test {
protected:
    // With this default action the mock answers true to every CheckRenderCount that no expectation
    // covers, so a test that never mentions the gate can still evaluate its operator.
    OperatorBlocks() { ON_CALL(host, CheckRenderCount(_)).WillByDefault(Return(true)); }

    // The scope makes the fixture's host current only while the operator is constructed and ends
    // on return. The operator still reaches that host afterwards: the last test counts
    // CheckRenderCount calls made by GetVector long after the scope has closed.
    std::unique_ptr<Vop_VectorOperator> NewOperator() {
        Kel_HostScope scope(&host);
        return std::make_unique<Vop_VectorOperator>();
    }

    // A fixture member outlives the operators, which are locals of the test bodies, so an operator
    // never holds a host that is already gone. NiceMock lets calls without an expectation pass
    // with no warning.
    NiceMock<MockHost> host;
};

// The 14 letters go in without a terminating zero, so the whole block is 4 tag bytes, 4 size bytes
// and 14 data bytes, 22 in all.
const Bytes kNameBlock = Block("KNAM", Bytes{'V', 'e', 'c', 't', 'o', 'r', 'O', 'p', 'e', 'r', 'a', 't', 'o', 'r'});

TEST_F(OperatorBlocks, WithoutStoredValueWritesOnlyTheCodeBlockAfterTheBasePart) {
    auto op = NewOperator();
    op->SetOperationType(7);
    // The vector is set although it must not be written: the store flag is left as constructed,
    // and the strict saver would fail on a VECV tag. Having a value is therefore not enough to get
    // it saved.
    op->SetVector(Vec(1, 2, 3));
    StrictMock<MockSaver> saver;
    {
        // Expectations join the sequence only while this object lives, which is why they have a
        // block of their own that closes before SaveChannel runs.
        InSequence order;
        // The base part: the channel name, 14 bytes, and no links.
        EXPECT_CALL(saver, SaveTag(StrEq("KNAM")));
        EXPECT_CALL(saver, SaveBlockSize(14));
        EXPECT_CALL(saver, SaveDataToFile(_, 14));
        EXPECT_CALL(saver, SaveTag(StrEq("VEOT")));
        EXPECT_CALL(saver, SaveBlockSize(4));
        // The pointer is matched by address, so the saver must be handed the field itself; a
        // temporary copy with the same value would fail here.
        EXPECT_CALL(saver, SaveDataToFile(&op->operationType, 4));
    }
    EXPECT_TRUE(op->SaveChannel(saver));
}

TEST_F(OperatorBlocks, StoredValueFollowsTheCodeAndTheSaverResultsAreNotLookedAt) {
    auto op = NewOperator();
    op->SetStoreCurrentValue(true);
    StrictMock<MockSaver> saver;
    {
        InSequence order;
        EXPECT_CALL(saver, SaveTag(StrEq("KNAM")));
        EXPECT_CALL(saver, SaveBlockSize(14));
        EXPECT_CALL(saver, SaveDataToFile(_, 14));
        // From here each call reports -1, yet the next one is still expected and SaveChannel still
        // returns true. A writer that stopped at the first bad result would leave the later
        // expectations unmet.
        EXPECT_CALL(saver, SaveTag(StrEq("VEOT"))).WillOnce(Return(-1));
        EXPECT_CALL(saver, SaveBlockSize(4)).WillOnce(Return(-1));
        EXPECT_CALL(saver, SaveDataToFile(&op->operationType, 4)).WillOnce(Return(-1));
        EXPECT_CALL(saver, SaveTag(StrEq("VECV"))).WillOnce(Return(-1));
        EXPECT_CALL(saver, SaveBlockSize(12)).WillOnce(Return(-1));
        EXPECT_CALL(saver, SaveDataToFile(&op->currentValue, 12)).WillOnce(Return(-1));
    }
    EXPECT_TRUE(op->SaveChannel(saver));
}

TEST_F(OperatorBlocks, BlockDataAreTheFieldBytesLittleEndian) {
    auto op = NewOperator();
    op->SetOperationType(-2);
    op->SetVector(Vec(1.5f, -0.0f, std::numeric_limits<float>::infinity()));
    op->SetStoreCurrentValue(true);
    // -2 is 0xFFFFFFFE; 1.5f is 0x3FC00000, -0.0f 0x80000000, +inf 0x7F800000.
    const Bytes expected =
        Concat({kNameBlock, Block("VEOT", {0xFE, 0xFF, 0xFF, 0xFF}),
                Block("VECV", {0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x80, 0x7F})});
    // The comparison covers the complete output, 22 bytes of name, 12 of VEOT and 20 of VECV, so
    // an extra block or a changed order fails as surely as a wrong byte.
    EXPECT_EQ(SaveBlocks(*op), expected);
}

TEST_F(OperatorBlocks, FailedBasePartWritesNothingOfTheOperators) {
    auto op = NewOperator();
    Vop_VectorChannel outside;  // not in the group being saved
    // This link is what makes the base part fail: the saver below is given no group, so the child
    // cannot be found among the saved channels. The failure has to come before the first tag,
    // since the strict saver would reject even KNAM.
    op->LinkChild(vop::VectorChannelGuid, 0, &outside);
    StrictMock<MockSaver> saver;  // any call fails the test
    EXPECT_FALSE(op->SaveChannel(saver));
    EXPECT_TRUE(saver.Failed());
    EXPECT_THAT(saver.Error(), ::testing::HasSubstr("refers to a channel outside the saved graph"));
}

struct RoundTripCase {
    std::int32_t code;
    // Kept as integers because float comparison would mislead: a NaN never equals itself, and -0
    // equals +0. Bit patterns tell all of these apart.
    std::uint32_t x, y, z;  // bits of currentValue
};

TEST_F(OperatorBlocks, RoundTripRestoresCodeValueAndStoreFlagBitForBit) {
    const RoundTripCase cases[] = {
        {1, 0x3F800000, 0x40000000, 0x40400000},                                         // 1, 2, 3
        {-1, 0x80000000, 0x7F800000, 0xFF800000},                                        // -0, +inf, -inf
        {std::numeric_limits<std::int32_t>::min(), 0x7FC12345, 0xFFFFFFFF, 0x00000001},  // NaN payloads, denormal
        {29, 0x7F7FFFFF, 0x80800000, 0x7F800001},  // FLT_MAX, -FLT_MIN, signalling NaN
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.code);
        const D3DXVECTOR3 value = Vec(FromBits(c.x), FromBits(c.y), FromBits(c.z));
        auto saved = NewOperator();
        saved->SetOperationType(c.code);
        saved->SetVector(value);
        saved->SetStoreCurrentValue(true);
        const Bytes blocks = SaveBlocks(*saved);

        auto loaded = NewOperator();
        ASSERT_TRUE(LoadBlocks(*loaded, blocks));
        EXPECT_EQ(loaded->GetOperationType(), c.code);
        // A new operator starts with the flag off, as the first test relies on, so true here can
        // only come from the VECV block having been found. The flag has no block of its own.
        EXPECT_TRUE(loaded->GetStoreCurrentValue());
        EXPECT_THAT(loaded->currentValue, BitsEq(value));
    }
}

// What loading the given blocks does to an operator that holds code 3,
// (9, 8, 7) and storeCurrentValue true.
struct LoadCase {
    const char* name;
    Bytes blocks;
    // What LoadChannel is to return. When it is false, the three members below repeat the state
    // before loading.
    bool result;
    std::int32_t code;
    // After a successful load the flag tells whether VECV was present, whatever it was before;
    // after a failed one it stays true.
    bool store;
    D3DXVECTOR3 value;
};

TEST_F(OperatorBlocks, LoadingTakesWhatIsPresentAndRejectsMalformedBlocksWhole) {
    const D3DXVECTOR3 before = Vec(9, 8, 7);
    const D3DXVECTOR3 v = Vec(-0.0f, 0.5f, 4.0f);
    const Bytes veot = Block("VEOT", BytesOf<std::int32_t>(12));
    const Bytes vecv = Block("VECV", BytesOf(v));
    // Blocks are found by tag, so order and unknown neighbours do not matter. A load is all or
    // nothing: in the row with a good VEOT followed by an 8-byte VECV, the code ends as 3 and not
    // as the 12 that the first block carried.
    const LoadCase cases[] = {
        {"both blocks", Concat({veot, vecv}), true, 12, true, v},
        {"code only: store off, value kept", veot, true, 12, false, before},
        {"no blocks: code kept, store off", {}, true, 3, false, before},
        {"value only: code kept", vecv, true, 3, true, v},
        {"blocks in another order", Concat({vecv, veot}), true, 12, true, v},
        {"unknown blocks skipped", Concat({Block("XTRA", {1, 2, 3}), veot}), true, 12, false, before},
        {"VEOT of 2 bytes", Block("VEOT", {1, 0}), false, 3, true, before},
        {"VEOT of 8 bytes", Block("VEOT", BytesOf<std::int64_t>(12)), false, 3, true, before},
        {"VEOT of 0 bytes", Block("VEOT", {}), false, 3, true, before},
        {"VECV of 8 bytes after a good VEOT", Concat({veot, Block("VECV", BytesOf<std::int64_t>(1))}), false, 3, true,
         before},
        {"VECV of 16 bytes", Concat({veot, Block("VECV", Bytes(16, 0x41))}), false, 3, true, before},
        {"base part fails: link block too short", Concat({Block("KLNK", {1, 0, 0}), veot, vecv}), false, 3, true,
         before},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto op = NewOperator();
        op->SetOperationType(3);
        op->SetVector(before);
        op->SetStoreCurrentValue(true);
        // Both filter fields get values that a reset would disturb, so the checks after loading
        // can notice one.
        op->filterPrimed = true;
        op->previousInput = Vec(-1, -2, -3);
        // LoadBlocks separately expects the loader to open the bytes, even in the failing rows.
        // Their tags and sizes are well formed as blocks, so the refusal must come from the
        // channel, which finds a size that does not suit its field.
        EXPECT_EQ(LoadBlocks(*op, c.blocks), c.result);
        EXPECT_EQ(op->GetOperationType(), c.code);
        EXPECT_EQ(op->GetStoreCurrentValue(), c.store);
        EXPECT_THAT(op->currentValue, BitsEq(c.value));
        // The filters' state is not part of the blocks: loading leaves it.
        EXPECT_TRUE(op->filterPrimed);
        EXPECT_THAT(op->previousInput, BitsEq(Vec(-1, -2, -3)));
    }
}

// The loader copies each block into the field itself, as a host's loader
// expects to be given the fields' addresses.
TEST_F(OperatorBlocks, AsksForTheCodeThenTheValueAfterTheBasePartAndCopiesIntoTheFields) {
    auto op = NewOperator();
    StrictMock<MockLoader> loader;
    const std::int32_t code = 5;
    const D3DXVECTOR3 value = Vec(1, 2, 3);
    {
        InSequence order;
        // Answering false for both base blocks shows that they are optional: the base part
        // succeeds without them, asks for no size, and the operator's own blocks come next.
        EXPECT_CALL(loader, GetInfoIfTag(StrEq("KNAM"))).WillOnce(Return(false));
        EXPECT_CALL(loader, GetInfoIfTag(StrEq("KLNK"))).WillOnce(Return(false));
        EXPECT_CALL(loader, GetInfoIfTag(StrEq("VEOT"))).WillOnce(Return(true));
        EXPECT_CALL(loader, GetTagDataSize()).WillOnce(Return(4));
        EXPECT_CALL(loader, CopyTagDataToPointer(&op->operationType))
            .WillOnce(DoAll([&](void* to) { std::memcpy(to, &code, 4); }, Return(true)));
        EXPECT_CALL(loader, GetInfoIfTag(StrEq("VECV"))).WillOnce(Return(true));
        EXPECT_CALL(loader, GetTagDataSize()).WillOnce(Return(12));
        EXPECT_CALL(loader, CopyTagDataToPointer(&op->currentValue))
            .WillOnce(DoAll([&](void* to) { std::memcpy(to, &value, 12); }, Return(true)));
    }
    EXPECT_TRUE(op->LoadChannel(loader, nullptr));
    EXPECT_EQ(op->operationType, 5);
    EXPECT_TRUE(op->storeCurrentValue);
    EXPECT_THAT(op->currentValue, BitsEq(value));
}

// A block of another size than its field is refused before anything is
// copied (the strict loader fails the test on any other call), and a block
// refused or a copy that fails after an earlier block was copied into its
// field puts every field back: the load fails and loses nothing.
struct RefusedBlockCase {
    const char* name;
    std::uint32_t codeBytes;   // VEOT's size; the copy is asked for only at 4
    bool codeCopies;           // the answer of VEOT's copy, which writes 5
    std::uint32_t valueBytes;  // VECV's size, asked for only after VEOT's copy
    bool valueCopies;          // the answer of VECV's copy, which writes (1, 2, 3)
};

TEST_F(OperatorBlocks, ABlockRefusedWritesNothingAndPutsBackWhatWasCopied) {
    // Zero and false fill the members that a row never reaches; with VEOT refused, for instance,
    // VECV is not even asked for.
    const RefusedBlockCase cases[] = {
        {"VEOT of 8 bytes", 8, false, 0, false},
        {"VEOT of 2 bytes", 2, false, 0, false},
        {"VEOT's copy fails after writing", 4, false, 0, false},
        {"VECV of 16 bytes after VEOT", 4, true, 16, false},
        {"VECV of 4 bytes after VEOT", 4, true, 4, false},
        {"VECV's copy fails after writing", 4, true, 12, false},
    };
    const std::int32_t loadedCode = 5;
    const D3DXVECTOR3 loadedValue = Vec(1, 2, 3);
    for (const RefusedBlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto op = NewOperator();
        op->SetOperationType(3);
        op->SetVector(Vec(9, 8, 7));
        op->SetStoreCurrentValue(true);
        StrictMock<MockLoader> loader;
        {
            InSequence order;
            EXPECT_CALL(loader, GetInfoIfTag(StrEq("KNAM"))).WillOnce(Return(false));
            EXPECT_CALL(loader, GetInfoIfTag(StrEq("KLNK"))).WillOnce(Return(false));
            EXPECT_CALL(loader, GetInfoIfTag(StrEq("VEOT"))).WillOnce(Return(true));
            EXPECT_CALL(loader, GetTagDataSize()).WillOnce(Return(c.codeBytes));
            // The expectations stop where loading must stop. With a size of 8 no copy is expected,
            // and the strict loader fails the test if one is requested or if VECV is looked up.
            if (c.codeBytes == 4) {
                EXPECT_CALL(loader, CopyTagDataToPointer(&op->operationType))
                    .WillOnce(DoAll([&](void* to) { std::memcpy(to, &loadedCode, 4); }, Return(c.codeCopies)));
            }
            if (c.codeBytes == 4 && c.codeCopies) {
                EXPECT_CALL(loader, GetInfoIfTag(StrEq("VECV"))).WillOnce(Return(true));
                EXPECT_CALL(loader, GetTagDataSize()).WillOnce(Return(c.valueBytes));
                if (c.valueBytes == 12) {
                    // DoAll writes first and then gives the answer, so a false answer arrives with
                    // the field already overwritten. In the last row the fields hold 5 and (1, 2,
                    // 3) at that moment, and must be back at 3 and (9, 8, 7) when LoadChannel
                    // returns.
                    EXPECT_CALL(loader, CopyTagDataToPointer(&op->currentValue))
                        .WillOnce(DoAll([&](void* to) { std::memcpy(to, &loadedValue, 12); }, Return(c.valueCopies)));
                }
            }
        }
        EXPECT_FALSE(op->LoadChannel(loader, nullptr));
        EXPECT_EQ(op->operationType, 3);
        EXPECT_THAT(op->currentValue, BitsEq(Vec(9, 8, 7)));
        EXPECT_TRUE(op->storeCurrentValue);
    }
}

TEST_F(OperatorBlocks, FailedBasePartIsPassedOnBeforeTheOperatorsBlocksAreAskedFor) {
    auto op = NewOperator();
    op->SetOperationType(4);
    op->SetVector(Vec(1, 1, 1));
    op->SetStoreCurrentValue(true);
    StrictMock<MockLoader> loader;
    {
        InSequence order;
        // A name longer than any channel's: the base part refuses it.
        EXPECT_CALL(loader, GetInfoIfTag(StrEq("KNAM"))).WillOnce(Return(true));
        // The size is 1048576 bytes. No copy is expected after it, so the name has to be refused
        // on its size alone, before any data is read.
        EXPECT_CALL(loader, GetTagDataSize()).WillOnce(Return(1u << 20));
    }
    EXPECT_FALSE(op->LoadChannel(loader, nullptr));
    EXPECT_EQ(op->operationType, 4);
    EXPECT_TRUE(op->storeCurrentValue);
    EXPECT_THAT(op->currentValue, BitsEq(Vec(1, 1, 1)));
    EXPECT_STREQ(op->GetChannelName(), "VectorOperator");
}

TEST_F(OperatorBlocks, CodesWithoutAnOperationKeepTheLoadedOrPreviousValueThroughEvaluations) {
    const D3DXVECTOR3 loadedValue = Vec(FromBits(0x7FC00001), -0.0f, 3.0f);
    const D3DXVECTOR3 previous = Vec(6, 5, 4);
    for (std::int32_t code : {18, -1}) {
        for (bool withValue : {true, false}) {
            SCOPED_TRACE(testing::Message() << "code " << code << (withValue ? " with VECV" : " without VECV"));
            Bytes blocks = Block("VEOT", BytesOf(code));
            if (withValue) blocks = Concat({blocks, Block("VECV", BytesOf(loadedValue))});
            auto op = NewOperator();
            // Set before loading, so that it is the value which must survive when the blocks hold
            // no VECV.
            op->SetVector(previous);
            ASSERT_TRUE(LoadBlocks(*op, blocks));
            const D3DXVECTOR3 expected = withValue ? loadedValue : previous;
            // Exactly three gate questions for three GetVector calls show that each call really
            // reaches the gate. Without this count the unchanged value could also mean that no
            // evaluation was attempted.
            EXPECT_CALL(host, CheckRenderCount(_)).Times(3).WillRepeatedly(Return(true));
            for (int i = 0; i < 3; ++i) EXPECT_THAT(op->GetVector(), BitsEq(expected));
            EXPECT_THAT(op->currentValue, BitsEq(expected));
            ::testing::Mock::VerifyAndClearExpectations(&host);
            // The counted expectation of this pass is gone by now, so later calls fall back on the
            // default answer, which keeps the gate open for the next pass.
            ON_CALL(host, CheckRenderCount(_)).WillByDefault(Return(true));
        }
    }
}

}  // namespace
