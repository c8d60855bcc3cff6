// The operator's virtual table as a host uses it: calling slot k of the
// table reaches the member that support/operator_vtable.h names for it. The
// table there is written independently of the class declaration, so a
// member declared out of its place, in this class or in a base class,
// moves a slot and fails here.
//
// A slot is called through a pointer to member built from the slot's
// number: in the GCC ABI a pointer to a virtual member holds 1 plus the
// byte offset of its slot, and calling through it makes the compiler load
// that slot of the object's table and call it with the member's own calling
// convention. The test first checks that encoding on a member it names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "framework/tagged_blocks.h"
#include "kel/guids.h"
#include "kel/kel_file.h"
#include "operator/vector_operator.h"
#include "support/mocks.h"
#include "support/operator_vtable.h"

#if defined(__GNUC__) && !defined(_MSC_VER)

using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;

namespace {

using vop_test::kOperatorVtable;
using vop_test::OperatorVtableEntry;
using vop_test::VtableAbi;
using vop_test::VtableFirstSlot;

// A pointer to a member function as the GCC ABI lays it out.
struct MemberPointerBits {
    std::ptrdiff_t ptr;  // function address, or 1 + slot offset in bytes for a virtual member
    std::ptrdiff_t adj;  // adjustment of this
};

template <class R, class... A>
using Member = R (Vop_VectorOperator::*)(A...);

template <class R, class... A>
R CallSlot(Vop_VectorOperator& op, int slot, A... args) {
    static_assert(sizeof(Member<R, A...>) == sizeof(MemberPointerBits), "GCC ABI pointer to member");
    const MemberPointerBits bits{1 + slot * static_cast<std::ptrdiff_t>(sizeof(void*)), 0};
    Member<R, A...> member;
    std::memcpy(&member, &bits, sizeof member);
    return (op.*member)(args...);
}

template <class R, class... A>
MemberPointerBits BitsOf(Member<R, A...> member) {
    MemberPointerBits bits;
    std::memcpy(&bits, &member, sizeof bits);
    return bits;
}

// The member each call reached, with what it was given.
std::string g_reached;

// Replaces every virtual member: each records its name and arguments and
// answers with a value of its own, so that the call and its result both
// show which member ran.
class Probe : public Vop_VectorOperator {
public:
    ~Probe() override { g_reached = "~"; }
    void CallChannel() override { g_reached = "CallChannel"; }
    void OneTimeInitialize() override { g_reached = "OneTimeInitialize"; }
    void DoEvent(int event, unsigned long data) override {
        g_reached = "DoEvent " + std::to_string(event) + " " + std::to_string(data);
    }
    ChannelType GetChannelType() override {
        g_reached = "GetChannelType";
        return ChannelType::Cursor;
    }
    bool SaveChannel(KelFileSaver&) override {
        g_reached = "SaveChannel";
        return true;
    }
    bool LoadChannel(KelFileLoader&, Kel_ChannelGroup* group) override {
        g_reached = std::string("LoadChannel") + (group == nullptr ? " null" : " group");
        return true;
    }
    void SetChannelInterfaceType(int type) override { g_reached = "SetChannelInterfaceType " + std::to_string(type); }
    Kel_Channel* GetChannelFromChannel(Kel_Channel* channel, ChildInfo*) override {
        g_reached = "GetChannelFromChannel";
        return channel;
    }
    unsigned long GetTimeStamp() override {
        g_reached = "GetTimeStamp";
        return 4242;
    }
    void SetTimeStamp() override { g_reached = "SetTimeStamp"; }
    void DoDependencyInit(Kel_List* list) override {
        g_reached = std::string("DoDependencyInit") + (list == nullptr ? " null" : " list");
    }
    D3DXVECTOR3 GetVector() override { return Answer("GetVector", 13); }
    void SetVector(D3DXVECTOR3 v) override {
        g_reached = "SetVector " + std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z);
    }
    bool SetFloat(int index, float value) override {
        g_reached = "SetFloat " + std::to_string(index) + " " + std::to_string(value);
        return true;
    }
    D3DXVECTOR3 CalculateVector() override { return Answer("CalculateVector", 16); }
    void SetOperationType(int code) override { g_reached = "SetOperationType " + std::to_string(code); }
    int GetOperationType() override {
        g_reached = "GetOperationType";
        return 1818;
    }
    D3DXVECTOR3 GetTransformVector() override { return Answer("GetTransformVector", 19); }
    D3DXVECTOR3 GetAddVectors() override { return Answer("GetAddVectors", 20); }
    D3DXVECTOR3 GetCrossProduct() override { return Answer("GetCrossProduct", 21); }
    D3DXVECTOR3 GetVectorNormalize() override { return Answer("GetVectorNormalize", 22); }
    D3DXVECTOR3 GetVectorMultiply() override { return Answer("GetVectorMultiply", 23); }
    D3DXVECTOR3 GetVectorValueMultiply() override { return Answer("GetVectorValueMultiply", 24); }
    void SetStoreCurrentValue(bool store) override {
        g_reached = std::string("SetStoreCurrentValue ") + (store ? "true" : "false");
    }
    bool GetStoreCurrentValue() override {
        g_reached = "GetStoreCurrentValue";
        return true;
    }

private:
    static D3DXVECTOR3 Answer(const char* name, int entry) {
        g_reached = name;
        const auto e = static_cast<float>(entry);
        return Vec(e, -e, 0.5f * e);
    }
};

// How to call each entry's slot, what the member should record, and a check
// of what the call returned. The entry's signature comes from the table.
struct SlotCall {
    int entry;
    std::string reached;  // what the member named for the entry records
    std::function<bool(Vop_VectorOperator&, int slot)> call;
};

bool IsAnswer(const D3DXVECTOR3& v, int entry) {
    const auto e = static_cast<float>(entry);
    return v.x == e && v.y == -e && v.z == 0.5f * e;
}

std::vector<SlotCall> SlotCalls(Kel_Channel* someChannel) {
    auto vectorGetter = [](int entry) {
        return [entry](Vop_VectorOperator& op, int slot) { return IsAnswer(CallSlot<D3DXVECTOR3>(op, slot), entry); };
    };
    return {
        {2, "CallChannel", [](Vop_VectorOperator& op, int slot) { return CallSlot<void>(op, slot), true; }},
        {3, "OneTimeInitialize", [](Vop_VectorOperator& op, int slot) { return CallSlot<void>(op, slot), true; }},
        {4, "DoEvent 7 90000",
         [](Vop_VectorOperator& op, int slot) { return CallSlot<void, int, unsigned long>(op, slot, 7, 90000UL), true; }},
        {5, "GetChannelType",
         [](Vop_VectorOperator& op, int slot) { return CallSlot<ChannelType>(op, slot) == ChannelType::Cursor; }},
        {6, "SaveChannel",
         [](Vop_VectorOperator& op, int slot) {
             KelFileSaver saver;
             return CallSlot<bool, KelFileSaver&>(op, slot, saver);
         }},
        {7, "LoadChannel group",
         [](Vop_VectorOperator& op, int slot) {
             KelFileLoader loader;
             Kel_ChannelGroup group;
             return CallSlot<bool, KelFileLoader&, Kel_ChannelGroup*>(op, slot, loader, &group);
         }},
        {8, "SetChannelInterfaceType 5",
         [](Vop_VectorOperator& op, int slot) { return CallSlot<void, int>(op, slot, 5), true; }},
        {9, "GetChannelFromChannel",
         [someChannel](Vop_VectorOperator& op, int slot) {
             return CallSlot<Kel_Channel*, Kel_Channel*, ChildInfo*>(op, slot, someChannel, nullptr) == someChannel;
         }},
        {10, "GetTimeStamp", [](Vop_VectorOperator& op, int slot) { return CallSlot<unsigned long>(op, slot) == 4242; }},
        {11, "SetTimeStamp", [](Vop_VectorOperator& op, int slot) { return CallSlot<void>(op, slot), true; }},
        {12, "DoDependencyInit list",
         [](Vop_VectorOperator& op, int slot) {
             Kel_List list;
             return CallSlot<void, Kel_List*>(op, slot, &list), true;
         }},
        {13, "GetVector", vectorGetter(13)},
        {14, "SetVector 1.500000 -2.000000 3.000000",
         [](Vop_VectorOperator& op, int slot) { return CallSlot<void, D3DXVECTOR3>(op, slot, Vec(1.5f, -2, 3)), true; }},
        {15, "SetFloat 2 0.250000",
         [](Vop_VectorOperator& op, int slot) { return CallSlot<bool, int, float>(op, slot, 2, 0.25f); }},
        {16, "CalculateVector", vectorGetter(16)},
        {17, "SetOperationType 29", [](Vop_VectorOperator& op, int slot) { return CallSlot<void, int>(op, slot, 29), true; }},
        {18, "GetOperationType", [](Vop_VectorOperator& op, int slot) { return CallSlot<int>(op, slot) == 1818; }},
        {19, "GetTransformVector", vectorGetter(19)},
        {20, "GetAddVectors", vectorGetter(20)},
        {21, "GetCrossProduct", vectorGetter(21)},
        {22, "GetVectorNormalize", vectorGetter(22)},
        {23, "GetVectorMultiply", vectorGetter(23)},
        {24, "GetVectorValueMultiply", vectorGetter(24)},
        {25, "SetStoreCurrentValue true",
         [](Vop_VectorOperator& op, int slot) { return CallSlot<void, bool>(op, slot, true), true; }},
        {26, "GetStoreCurrentValue", [](Vop_VectorOperator& op, int slot) { return CallSlot<bool>(op, slot); }},
    };
}

class OperatorVtable : public ::testing::Test {
protected:
    OperatorVtable() { ON_CALL(host, CheckRenderCount(_)).WillByDefault(Return(false)); }
    NiceMock<MockHost> host;
    Kel_HostScope scope{&host};
};

// The pointer-to-member encoding the calls rely on, checked on a member the
// table places: GetOperationType, entry 18.
TEST_F(OperatorVtable, PointersToVirtualMembersHoldTheirSlot) {
    const MemberPointerBits bits = BitsOf<int>(&Vop_VectorOperator::GetOperationType);
    ASSERT_EQ(bits.ptr % 2, 1) << "not the GCC ABI's pointer to a virtual member";
    EXPECT_EQ(bits.adj, 0);
    EXPECT_EQ((bits.ptr - 1) / static_cast<std::ptrdiff_t>(sizeof(void*)), VtableFirstSlot(VtableAbi::Gcc, 18));
}

TEST_F(OperatorVtable, EverySlotReachesTheMemberTheTableNames) {
    NiceMock<MockFloatChannel> someChannel;
    const std::vector<SlotCall> calls = SlotCalls(&someChannel);
    Probe probe;
    for (const OperatorVtableEntry& entry : kOperatorVtable) {
        if (entry.entry == 1) continue;  // the destructor: below
        const int slot = VtableFirstSlot(VtableAbi::Gcc, entry.entry);
        SCOPED_TRACE(std::string("entry ") + std::to_string(entry.entry) + " " + entry.member + ", slot " +
                     std::to_string(slot));
        const SlotCall* call = nullptr;
        for (const SlotCall& c : calls) {
            if (c.entry == entry.entry) call = &c;
        }
        ASSERT_NE(call, nullptr);
        ASSERT_EQ(call->reached.compare(0, std::strlen(entry.member), entry.member), 0);
        g_reached = "(nothing)";
        EXPECT_TRUE(call->call(probe, slot)) << "the result is not the named member's";
        EXPECT_EQ(g_reached, call->reached);
    }
}

// Slots 0 and 1 are the complete-object and the deleting destructor: both
// reach the operator's destructor, which deletes the time channel.
TEST_F(OperatorVtable, BothDestructorSlotsDestroyTheOperator) {
    ASSERT_EQ(vop_test::VtableSlotCount(VtableAbi::Gcc, 1), 2);
    for (int slot : {0, 1}) {
        SCOPED_TRACE(slot);
        auto* time = new NiceMock<MockFloatChannel>();
        EXPECT_CALL(host, CreateChannelFromGuid(IsGuid(vop::TimeChannelGuid), 0, 0)).WillOnce(Return(time));
        EXPECT_CALL(*time, Destroyed()).Times(1);
        g_reached = "(nothing)";
        if (slot == 0) {
            alignas(Probe) unsigned char storage[sizeof(Probe)];
            Probe* probe = new (storage) Probe();
            CallSlot<void>(*probe, 0);  // destroys without freeing the storage
        } else {
            Probe* probe = new Probe();
            CallSlot<void>(*probe, 1);  // destroys and frees
        }
        EXPECT_EQ(g_reached, "~");
        ::testing::Mock::VerifyAndClearExpectations(time);
    }
}

// The module's own table, not a probe's: the slots of the members with an
// effect of their own do what the table says.
TEST_F(OperatorVtable, AnOperatorsOwnSlotsReachItsMembers) {
    Vop_VectorOperator op;
    CallSlot<void, int>(op, VtableFirstSlot(VtableAbi::Gcc, 17), 18);
    EXPECT_EQ(op.operationType, 18);
    EXPECT_EQ(CallSlot<int>(op, VtableFirstSlot(VtableAbi::Gcc, 18)), 18);
    CallSlot<void, D3DXVECTOR3>(op, VtableFirstSlot(VtableAbi::Gcc, 14), Vec(1, 2, 3));
    EXPECT_THAT(op.currentValue, BitsEq(Vec(1, 2, 3)));
    EXPECT_THAT(CallSlot<D3DXVECTOR3>(op, VtableFirstSlot(VtableAbi::Gcc, 13)), BitsEq(Vec(1, 2, 3)));
    EXPECT_THAT(CallSlot<D3DXVECTOR3>(op, VtableFirstSlot(VtableAbi::Gcc, 16)), BitsEq(Vec(1, 2, 3)));
    CallSlot<void, bool>(op, VtableFirstSlot(VtableAbi::Gcc, 25), true);
    EXPECT_TRUE(op.storeCurrentValue);
    EXPECT_TRUE(CallSlot<bool>(op, VtableFirstSlot(VtableAbi::Gcc, 26)));
    Kel_List list;
    CallSlot<void, Kel_List*>(op, VtableFirstSlot(VtableAbi::Gcc, 12), &list);
    EXPECT_EQ(list.Count(), 3U);
    // SetFloat is the vector channel's: it takes component indices 0 to 2.
    const int setFloat = VtableFirstSlot(VtableAbi::Gcc, 15);
    EXPECT_TRUE((CallSlot<bool, int, float>(op, setFloat, 1, 5.0f)));
    EXPECT_FALSE((CallSlot<bool, int, float>(op, setFloat, 3, 5.0f)));
}

}  // namespace

#endif  // GCC ABI
