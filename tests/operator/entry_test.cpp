// GetType's record and its rewrite rules, and the InitDLL factory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "kel/guids.h"
#include "operator/entry.h"
#include "operator/vector_operator.h"
#include "support/mocks.h"
#include "support/replaced_new.h"

using ::testing::_;
using ::testing::NiceMock;
using ::testing::StrictMock;

namespace {

std::atomic<bool> g_failNothrowNew{false};

}  // namespace

namespace {

}  // namespace

// The nothrow allocation InitDLL uses can be made to fail.
void* vop_test::ReplacedAllocate(std::size_t size, vop_test::NewForm form) {
    if (form == vop_test::NewForm::NothrowSingle && g_failNothrowNew.load()) return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}

void vop_test::ReplacedRelease(void* p) { std::free(p); }

namespace {

// The record as the host sees it, written out from the table of offsets.
std::array<unsigned char, 132> ExpectedRecord() {
    std::array<unsigned char, 132> bytes{};
    std::memcpy(bytes.data(), "VectorOperator", 15);
    const unsigned char type[16] = {0x34, 0x74, 0xAD, 0x2E, 0xD5, 0x29, 0xA1, 0x4C,
                                    0x97, 0x00, 0xB6, 0xA7, 0x70, 0xFB, 0xD7, 0xF7};
    const unsigned char base[16] = {0x60, 0x59, 0x04, 0x9D, 0xC2, 0xEA, 0x40, 0x4C,
                                    0x9B, 0xBF, 0x10, 0xF3, 0x2F, 0x7F, 0xA3, 0x05};
    std::memcpy(bytes.data() + 80, type, 16);
    std::memcpy(bytes.data() + 96, base, 16);
    bytes[112] = 1;
    bytes[116] = 51;
    bytes[120] = 1;
    return bytes;
}

std::array<unsigned char, 132> RecordBytes(const TypeRecord* record) {
    std::array<unsigned char, 132> bytes;
    std::memcpy(bytes.data(), record, bytes.size());
    return bytes;
}

// Taken during the program's static initialisation, before any test has
// called GetType: the record as loading leaves it.
const std::array<unsigned char, 132> kRecordAtLoad = RecordBytes(&vop::TypeRecordAsItStands());

// Before the first GetType the name and both GUIDs are zero; only the
// host's integers have their values.
TEST(GetType, RecordHoldsOnlyTheHostsIntegersUntilTheFirstCall) {
    std::array<unsigned char, 132> expected{};
    expected[112] = 1;
    expected[116] = 51;
    expected[120] = 1;
    EXPECT_EQ(kRecordAtLoad, expected);
    EXPECT_EQ(&vop::TypeRecordAsItStands(), GetType());
}

TEST(GetType, ReturnsTheSameCompleteRecordEveryTime) {
    TypeRecord* first = GetType();
    const auto firstBytes = RecordBytes(first);
    TypeRecord* second = GetType();
    EXPECT_EQ(first, second);
    EXPECT_EQ(firstBytes, ExpectedRecord());
    EXPECT_EQ(RecordBytes(second), ExpectedRecord());
}

TEST(GetType, RewritesOnlyNameGuidsAndTheThirdInteger) {
    TypeRecord* record = GetType();
    // The host scribbles over the whole record...
    std::memset(record, 0xAB, sizeof *record);
    GetType();
    // ...and the next call restores the name with its terminator, both
    // GUIDs and the integer at offset 120, leaving the rest as the host left it.
    auto expected = ExpectedRecord();
    for (int i = 15; i < 80; ++i) expected[i] = 0xAB;
    for (int i : {112, 116, 124}) {
        for (int k = 0; k < 4; ++k) expected[i + k] = 0xAB;
    }
    for (int i = 128; i < 132; ++i) expected[i] = 0xAB;
    EXPECT_EQ(RecordBytes(record), expected);
    // Put the load-time values back for the other tests.
    std::memset(record, 0, sizeof *record);
    record->hostValue112 = 1;
    record->hostValue116 = 51;
    record->hostValue120 = 1;
    GetType();
}

TEST(InitDLL, BuildsIndependentOperators) {
    NiceMock<MockHost> host;
    Kel_HostScope scope(&host);
    std::unique_ptr<Vop_VectorOperator> a(InitDLL());
    std::unique_ptr<Vop_VectorOperator> b(InitDLL());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a.get(), b.get());
    // The operator, its DllInterface and its Kel_Channel share one address.
    EXPECT_EQ(static_cast<void*>(static_cast<DllInterface*>(a.get())), static_cast<void*>(a.get()));
    EXPECT_EQ(static_cast<void*>(static_cast<Kel_Channel*>(a.get())), static_cast<void*>(a.get()));
    a->SetOperationType(5);
    a->SetVector(Vec(1, 2, 3));
    EXPECT_EQ(b->GetOperationType(), 0);
    EXPECT_THAT(b->currentValue, BitsEq(Vec(0, 0, 0)));
    EXPECT_STREQ(b->GetChannelName(), "VectorOperator");
}

TEST(InitDLL, FailedAllocationReturnsNullWithoutCallingTheHost) {
    StrictMock<MockHost> host;  // any call would fail the test
    Kel_HostScope scope(&host);
    g_failNothrowNew = true;
    Vop_VectorOperator* op = InitDLL();
    g_failNothrowNew = false;
    EXPECT_EQ(op, nullptr);
}

}  // namespace
