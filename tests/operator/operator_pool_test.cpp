// The operators' storage: the module's own pool behind InitDLL and the
// class's operator new and delete.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "operator/entry.h"
#include "operator/operator_pool.h"
#include "operator/vector_operator.h"

namespace {

std::uintptr_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// No host is current in these tests: the operators make no host calls and
// hold no time channel.
class OperatorPool : public ::testing::Test {
protected:
    void SetUp() override {
        const vop::OperatorPoolUse use = vop::OperatorPoolInUse();
        ASSERT_EQ(use.slotsInUse, 0u) << "an operator of an earlier test is still alive";
        ASSERT_EQ(use.chunks, 0u);
    }
    void TearDown() override {
        const vop::OperatorPoolUse use = vop::OperatorPoolInUse();
        EXPECT_EQ(use.slotsInUse, 0u);
        EXPECT_EQ(use.chunks, 0u) << "a chunk is kept after its last operator is gone";
        EXPECT_EQ(use.bytes, 0u);
    }
};

TEST_F(OperatorPool, OperatorsMadeInTurnLieSideBySideOnLineBoundaries) {
    std::vector<std::unique_ptr<Vop_VectorOperator>> ops;
    for (int i = 0; i < 16; ++i) ops.emplace_back(InitDLL());
    const std::uintptr_t stride = Address(ops[1].get()) - Address(ops[0].get());
    EXPECT_GE(stride, sizeof(Vop_VectorOperator));
    EXPECT_LT(stride, sizeof(Vop_VectorOperator) + 64);
    EXPECT_EQ(stride % 64, 0u);
    for (std::size_t i = 0; i < ops.size(); ++i) {
        EXPECT_EQ(Address(ops[i].get()) % 64, 0u) << "operator " << i;
        EXPECT_EQ(Address(ops[i].get()), Address(ops[0].get()) + i * stride) << "operator " << i;
    }
    EXPECT_EQ(vop::OperatorPoolInUse().slotsInUse, 16u);
    EXPECT_EQ(vop::OperatorPoolInUse().chunks, 1u);
}

// The host deletes what InitDLL made through the virtual destructor of a
// base class; the storage goes back to the pool, and a slot given back is
// handed out again.
TEST_F(OperatorPool, DeletionThroughABaseGivesTheSlotBackForTheNextOperator) {
    Vop_VectorOperator* a = InitDLL();
    Vop_VectorOperator* b = InitDLL();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const void* slotOfA = a;
    DllInterface* asTheHostHoldsIt = a;
    delete asTheHostHoldsIt;
    EXPECT_EQ(vop::OperatorPoolInUse().slotsInUse, 1u);

    Vop_VectorOperator* c = InitDLL();
    EXPECT_EQ(static_cast<const void*>(c), slotOfA);
    EXPECT_EQ(c->GetOperationType(), 0);
    EXPECT_STREQ(c->GetChannelName(), "VectorOperator");
    delete static_cast<Kel_Channel*>(b);
    delete c;
}

// Operators made with new (copies among them) share the pool; objects of
// another size, a class derived from the operator with fields of its own,
// take the global heap, and their deletion through the base finds them there.
class WiderOperator : public Vop_VectorOperator {
public:
    double extra[4] = {1.0, 2.0, 3.0, 4.0};
};

TEST_F(OperatorPool, CopiesShareThePoolAndWiderObjectsTakeTheGlobalHeap) {
    auto original = std::make_unique<Vop_VectorOperator>();
    original->SetOperationType(7);
    auto copy = std::make_unique<Vop_VectorOperator>(*original);
    EXPECT_EQ(copy->GetOperationType(), 7);
    EXPECT_EQ(vop::OperatorPoolInUse().slotsInUse, 2u);

    std::unique_ptr<Vop_VectorOperator> wide(new WiderOperator());
    EXPECT_EQ(vop::OperatorPoolInUse().slotsInUse, 2u);
    EXPECT_EQ(static_cast<WiderOperator*>(wide.get())->extra[3], 4.0);
    wide.reset();
    EXPECT_EQ(vop::OperatorPoolInUse().slotsInUse, 2u);
}

// Each new chunk holds twice the operators of the one before (up to a
// limit), so a large graph takes few chunks, and every one goes back once
// its operators are deleted, in whatever order.
TEST_F(OperatorPool, ChunksGrowAndAllGoBackWithTheirOperators) {
    std::vector<Vop_VectorOperator*> ops;
    for (int i = 0; i < 1000; ++i) ops.push_back(InitDLL());
    const vop::OperatorPoolUse use = vop::OperatorPoolInUse();
    EXPECT_EQ(use.slotsInUse, 1000u);
    // 16 + 32 + ... + 512 = 1008 slots.
    EXPECT_EQ(use.chunks, 6u);
    EXPECT_GE(use.bytes, 1000 * sizeof(Vop_VectorOperator));
    for (std::size_t i = 0; i < ops.size(); i += 2) delete ops[i];
    for (std::size_t i = 1; i < ops.size(); i += 2) delete ops[i];
}

}  // namespace
