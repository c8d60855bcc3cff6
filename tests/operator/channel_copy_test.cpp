// The base part keeps its name, child-creation entries and links behind one
// pointer of its own: copies must not share them.
#include <gtest/gtest.h>

#include "kel/guids.h"
#include "kel/kel_channel.h"
#include "kel/records.h"

namespace {

// The record starts zeroed, so a name shorter than the array stays terminated although the loop
// doesn't copy the '\0'.
ChildCreation Entry(const char* name) {
    ChildCreation record{};
    for (int i = 0; name[i] != '\0' && i < 100; ++i) record.entryName[i] = name[i];
    return record;
}

// A link GUID that asks for no kind of child, so that a plain channel may
// be linked under it.
const GUID kPlainLink{0xA0000001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};

void Fill(Kel_Channel& channel, const char* name, int links, Kel_Channel* child) {
    channel.SetChannelName(name);
    channel.SetChildCreationCount(1);
    channel.SetChildCreateType(Entry(name), 0);
    for (int i = 0; i < links; ++i) channel.LinkChild(kPlainLink, i, child);
}

void ExpectHolds(const Kel_Channel& channel, const char* name, std::size_t links) {
    EXPECT_STREQ(channel.GetChannelName(), name);
    // Stops this helper before entry 0 is dereferenced; the calling test still goes on.
    ASSERT_EQ(channel.GetChildCreationCount(), 1);
    EXPECT_STREQ(channel.GetChildCreateType(0)->entryName, name);
    EXPECT_EQ(channel.GetLinks().size(), links);
}

TEST(ChannelCopy, CopyAndAssignmentHoldTheirOwnNameEntriesAndLinks) {
    Kel_Channel child;
    Kel_Channel original;
    Fill(original, "original", 2, &child);

    Kel_Channel copy(original);
    ExpectHolds(copy, "original", 2);
    Fill(copy, "copy", 3, &child);
    ExpectHolds(copy, "copy", 3);
    ExpectHolds(original, "original", 2);

    Kel_Channel target;
    Fill(target, "target", 1, &child);
    // The target's own link under index 0 must not add to the two assigned.
    target = original;
    ExpectHolds(target, "original", 2);
    Fill(target, "changed", 4, &child);
    ExpectHolds(original, "original", 2);

    // Self-assignment must keep the contents; releasing the old data before copying would lose
    // them.
    Kel_Channel& self = target;
    target = self;
    ExpectHolds(target, "changed", 4);
}

TEST(ChannelCopy, DependencyListCopiesAreIndependent) {
    Kel_List list;
    list.Add(vop::DeviceChannelGuid);
    Kel_List copy(list);
    copy.Add(vop::CursorChannelGuid);
    Kel_List assigned;
    assigned = copy;
    assigned.Add(vop::TimeChannelGuid);
    EXPECT_EQ(list.Count(), 1u);
    EXPECT_EQ(copy.Count(), 2u);
    ASSERT_EQ(assigned.Count(), 3u);
    ASSERT_NE(assigned.At(2), nullptr);
    EXPECT_TRUE(*assigned.At(2) == vop::TimeChannelGuid);
}

}  // namespace
