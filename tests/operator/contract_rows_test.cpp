// Contracts of the SDK and of the framework around the module that the rest
// of the suite reaches only in passing, one row each: the host that channels
// receive, the detached host, the plain types at the framework's interface,
// the file reader and the project writer without an output, an assignment
// between frameworks, and the order and growth of the operators' pool.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/file_io.h"
#include "framework/kel_framework.h"
#include "framework/project_file.h"
#include "kel/framework/interface_types.h"
#include "kel/kel_channel.h"
#include "kel/vector_channel.h"
#include "operator/entry.h"
#include "operator/operator_pool.h"
#include "operator/vector_operator.h"
#include "vop/guids.h"
#include "vop/operation_list.h"

namespace {

struct ContractRow {
    const char* name;
    void (*check)();
};

// A host that answers nothing, to tell one host from another.
class NamedHost : public Kel_Host {
public:
    Kel_Channel* GetChannelFromGuid(const GUID&, int) override { return nullptr; }
    Kel_Channel* CreateChannelFromGuid(const GUID&, int, int) override { return nullptr; }
    bool CheckRenderCount(Kel_Channel&) override { return true; }
    Kel_Channel* GetChildFromLinkGuid(Kel_Channel&, const GUID&, int) override { return nullptr; }
};

void NestedScopeRestoresTheOuterHost() {
    NamedHost outer;
    NamedHost inner;
    {
        Kel_HostScope outerScope(&outer);
        {
            Kel_HostScope innerScope(&inner);
            EXPECT_EQ(Kel_Host::Current(), &inner);
        }
        EXPECT_EQ(Kel_Host::Current(), &outer);
        Kel_Channel madeAfter;
        EXPECT_EQ(madeAfter.host, &outer);
        {
            // A null host stands for the detached one, and is undone too.
            Kel_HostScope none(nullptr);
            EXPECT_EQ(Kel_Host::Current(), Kel_Host::Detached());
        }
        EXPECT_EQ(Kel_Host::Current(), &outer);
    }
    EXPECT_EQ(Kel_Host::Current(), Kel_Host::Detached());
}

void DetachedHostKeepsItsGateClosedAndFindsOwnLinks() {
    Vop_VectorChannel child;
    Kel_Channel channel;
    ASSERT_EQ(channel.host, Kel_Host::Detached());
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(channel.CheckRenderCount()) << "read " << i;
    EXPECT_EQ(channel.renderFrame, 0UL);
    ASSERT_TRUE(channel.LinkChild(vop::VectorChannelGuid, 1, &child));
    EXPECT_EQ(channel.GetChildFromLinkGuid(vop::VectorChannelGuid, 1), &child);
    EXPECT_EQ(channel.GetChildFromLinkGuid(vop::VectorChannelGuid, 0), nullptr);
    EXPECT_EQ(channel.host->GetChannelFromGuid(vop::DeviceChannelGuid, 0), nullptr);
    EXPECT_EQ(channel.host->CreateChannelFromGuid(vop::TimeChannelGuid, 0, 0), nullptr);
    // An operator made so evaluates nothing: it gives the value it holds.
    Vop_VectorOperator op;
    op.SetOperationType(vop::AddVectors);
    op.SetVector(D3DXVECTOR3{1.0f, 2.0f, 3.0f});
    EXPECT_EQ(op.timeChannel, nullptr);
    EXPECT_EQ(op.GetVector().z, 3.0f);
}

void NullTextAndNullContainer() {
    const Kel_TextView view(static_cast<const char*>(nullptr));
    ASSERT_NE(view.data, nullptr);
    EXPECT_EQ(view.size, 0u);
    const Kel_TextOut text(static_cast<std::string*>(nullptr));
    EXPECT_FALSE(text);
    text.Set("ignored", 7);
    const Kel_BytesOut bytes(static_cast<std::vector<unsigned char>*>(nullptr));
    EXPECT_FALSE(bytes);
    const unsigned char some[] = {1, 2};
    bytes.Set(some, sizeof some);
    // Nowhere to write: the project writer refuses, as the file reader does.
    Kel_Framework fw;
    std::string error;
    EXPECT_FALSE(Kel_SaveProject(fw, bytes, &error));
    EXPECT_EQ(error, "no output buffer");
}

void FileReaderHonoursTheViewsSize() {
    const std::string name = "contract_rows_file.bin";
    {
        std::ofstream file(name, std::ios::binary);
        file << "abc";
    }
    // The view stops where the name does, inside a longer text.
    const std::string longer = name + ".missing";
    std::vector<unsigned char> bytes;
    std::string error;
    EXPECT_TRUE(Kel_ReadFileLimited(Kel_TextView(longer.data(), name.size()), 16, &bytes, &error)) << error;
    EXPECT_EQ(bytes, (std::vector<unsigned char>{'a', 'b', 'c'}));
    // Without an output nothing is read.
    error.clear();
    EXPECT_FALSE(Kel_ReadFileLimited(name, 16, nullptr, &error));
    EXPECT_EQ(error, name + ": no output buffer");
    std::remove(name.c_str());
}

// Time channels of one framework, counted while they live.
int g_timeChannels[2] = {0, 0};

template <int framework>
class CountedTimeChannel : public Kel_TimeChannel {
public:
    explicit CountedTimeChannel(const Kel_Framework* fw) : Kel_TimeChannel(fw) { ++g_timeChannels[framework]; }
    ~CountedTimeChannel() override { --g_timeChannels[framework]; }
};

template <int framework>
void RegisterCountedTime(Kel_Framework& fw) {
    fw.RegisterType(vop::TimeChannelGuid, vop::FloatChannelGuid, "Time",
                    [&fw] { return static_cast<Kel_Channel*>(new CountedTimeChannel<framework>(&fw)); });
}

void AssignmentBetweenFrameworksDeletesTheOldTimeChannelOnce() {
    Kel_Framework first;
    Kel_Framework second;
    RegisterCountedTime<0>(first);
    RegisterCountedTime<1>(second);
    std::unique_ptr<Vop_VectorOperator> target;
    std::unique_ptr<Vop_VectorOperator> source;
    {
        Kel_HostScope scope(&first);
        target = std::make_unique<Vop_VectorOperator>();
    }
    {
        Kel_HostScope scope(&second);
        source = std::make_unique<Vop_VectorOperator>();
    }
    ASSERT_EQ(g_timeChannels[0], 1);
    ASSERT_EQ(g_timeChannels[1], 1);
    Kel_FloatChannel* const sourceTime = source->timeChannel;
    *target = *source;
    EXPECT_EQ(target->host, &second);
    EXPECT_EQ(g_timeChannels[0], 0) << "the target's old time channel is deleted";
    EXPECT_EQ(g_timeChannels[1], 2) << "the target has one of its own from the source's framework";
    EXPECT_NE(target->timeChannel, sourceTime);
    // Assigned again under the same framework, it keeps the one it has.
    Kel_FloatChannel* const own = target->timeChannel;
    *target = *source;
    EXPECT_EQ(target->timeChannel, own);
    EXPECT_EQ(g_timeChannels[1], 2);
    target.reset();
    source.reset();
    EXPECT_EQ(g_timeChannels[0], 0);
    EXPECT_EQ(g_timeChannels[1], 0);
}

std::uintptr_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// Chunks of 16, 32 and 64 slots, the newest first. A slot given back to an
// older chunk brings that chunk to the front: the next operator takes that
// slot, the one after it goes on where the newest chunk left off.
void PoolTakesTheSlotGivenBackToAnOlderChunkFirst() {
    std::vector<Vop_VectorOperator*> ops;
    for (int i = 0; i < 16 + 32 + 1; ++i) ops.push_back(InitDLL());
    ASSERT_EQ(vop::OperatorPoolInUse().chunks, 3u);
    const std::size_t slot = vop::OperatorPoolInUse().slotBytes;
    EXPECT_EQ(Address(ops[20]), Address(ops[16]) + 4 * slot) << "the second chunk";
    const void* given = ops[20];
    delete ops[20];
    ops[20] = InitDLL();
    EXPECT_EQ(static_cast<const void*>(ops[20]), given);
    ops.push_back(InitDLL());
    EXPECT_EQ(Address(ops.back()), Address(ops[48]) + slot) << "after the last of the newest chunk";
    // Given back in an order that moves a middle chunk to the front and
    // unlinks it again; every chunk still goes back.
    delete ops[3];
    delete ops[30];
    for (std::size_t i = 0; i < ops.size(); ++i) {
        if (i != 3 && i != 30) delete ops[i];
    }
    EXPECT_EQ(vop::OperatorPoolInUse().chunks, 0u);
}

// Each chunk twice the one before, up to 4096 slots: 16 + ... + 4096 =
// 8176 slots in nine chunks, then chunks of 4096 slots.
void PoolGrowthStopsAtItsCap() {
    std::vector<Vop_VectorOperator*> ops;
    for (int i = 0; i < 8176 + 4096 + 1; ++i) ops.push_back(InitDLL());
    const vop::OperatorPoolUse use = vop::OperatorPoolInUse();
    EXPECT_EQ(use.chunks, 11u);
    EXPECT_LT(use.bytes, (8176 + 2 * 4096 + 64) * use.slotBytes);
    for (Vop_VectorOperator* op : ops) delete op;
    EXPECT_EQ(vop::OperatorPoolInUse().chunks, 0u);
}

const ContractRow kRows[] = {
    {"NestedScopeRestoresTheOuterHost", &NestedScopeRestoresTheOuterHost},
    {"DetachedHostKeepsItsGateClosedAndFindsOwnLinks", &DetachedHostKeepsItsGateClosedAndFindsOwnLinks},
    {"NullTextAndNullContainer", &NullTextAndNullContainer},
    {"FileReaderHonoursTheViewsSize", &FileReaderHonoursTheViewsSize},
    {"AssignmentBetweenFrameworksDeletesTheOldTimeChannelOnce", &AssignmentBetweenFrameworksDeletesTheOldTimeChannelOnce},
    {"PoolTakesTheSlotGivenBackToAnOlderChunkFirst", &PoolTakesTheSlotGivenBackToAnOlderChunkFirst},
    {"PoolGrowthStopsAtItsCap", &PoolGrowthStopsAtItsCap},
};

class Contracts : public ::testing::TestWithParam<ContractRow> {
protected:
    void SetUp() override { ASSERT_EQ(vop::OperatorPoolInUse().chunks, 0u) << "an earlier test left operators"; }
};

TEST_P(Contracts, Hold) { GetParam().check(); }

INSTANTIATE_TEST_SUITE_P(Rows, Contracts, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<ContractRow>& info) { return std::string(info.param.name); });

}  // namespace
