// The framework's data of each channel: its links, held in a slot of the
// framework's arena with room for the first three and on the heap beyond
// them, and looked up with the entries past the last link taken for none.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/channel_arena.h"
#include "framework/kel_framework.h"
#include "kel/guids.h"
#include "kel/kel_channel.h"
#include "operator/vector_operator.h"

namespace {

std::uintptr_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

bool operator==(const Kel_ChildLink& a, const Kel_ChildLink& b) {
    return a.link == b.link && a.index == b.index && a.child == b.child;
}

class ChannelData : public ::testing::Test {
protected:
    void SetUp() override {
        const Kel_ChannelDataUse use = Kel_ChannelDataInUse();
        ASSERT_EQ(use.slotsInUse, 0u) << "a channel of an earlier test still holds its data";
        ASSERT_EQ(use.chunks, 0u);
    }
    void TearDown() override {
        const Kel_ChannelDataUse use = Kel_ChannelDataInUse();
        EXPECT_EQ(use.slotsInUse, 0u);
        EXPECT_EQ(use.chunks, 0u) << "a chunk is kept after its last channel is gone";
        EXPECT_EQ(use.bytes, 0u);
    }
};

// What the channel must hold, kept the plain way: links in the order they
// were made, a link again under its key replacing the child, a null child
// removing the link.
struct ModelLinks {
    std::vector<Kel_ChildLink> links;

    void Link(const GUID& link, int index, Kel_Channel* child) {
        for (auto it = links.begin(); it != links.end(); ++it) {
            if (it->link == link && it->index == index) {
                if (child == nullptr) {
                    links.erase(it);
                } else {
                    it->child = child;
                }
                return;
            }
        }
        if (child != nullptr) links.push_back(Kel_ChildLink{link, index, child});
    }
    Kel_Channel* Find(const GUID& link, int index) const {
        for (const Kel_ChildLink& entry : links) {
            if (entry.link == link && entry.index == index) return entry.child;
        }
        return nullptr;
    }
};

// Link GUIDs that ask for no kind of child (kel/framework/link_kinds.h), so
// that the plain channels of these cases may be linked under them.
const GUID kNoGuid{};
const GUID kKeyA{0xA0000001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
const GUID kKeyB{0xB0000002, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}};
const GUID kKeyC{0xC0000003, 0, 0, {0, 0, 0, 0, 0, 0, 0, 3}};
const GUID* const kLinkGuids[] = {&kKeyA, &kKeyB, &kKeyC, &kNoGuid};
const int kIndices[] = {-1, 0, 1, 2, 3, 7};

// Every key of the table, looked up by the channel itself and by the host,
// gives the model's answer; the links are the model's, in its order.
void ExpectHolds(Kel_Framework& host, Kel_Channel& channel, const ModelLinks& model, const std::string& step) {
    const Kel_ChildLinks links = channel.GetLinks();
    ASSERT_EQ(links.size(), model.links.size()) << step;
    for (std::size_t i = 0; i < links.size(); ++i) EXPECT_TRUE(links[i] == model.links[i]) << step << ", link " << i;
    for (const GUID* link : kLinkGuids) {
        for (int index : kIndices) {
            Kel_Channel* const expected = model.Find(*link, index);
            EXPECT_EQ(channel.FindLinkedChild(*link, index), expected)
                << step << ": " << Kel_GuidToString(*link) << ", index " << index;
            EXPECT_EQ(host.GetChildFromLinkGuid(channel, *link, index), expected)
                << step << ", through the host: " << Kel_GuidToString(*link) << ", index " << index;
        }
    }
}

struct LinkStep {
    const char* what;
    const GUID* link;
    int index;
    int child;  // into the children below; -1 for none (removes the link)
};

// From none to seven links (past the room at the fourth, a larger array at
// the seventh) and back, replacing and removing at the front, the middle and
// the end, with the entries past the last link asked for after every step.
// The zero GUID under index -1 is a key like any other: entries not in use
// must not pass for it.
TEST_F(ChannelData, LinksBeyondTheRoomAreFoundReplacedAndRemovedInOrder) {
    Kel_Framework host;
    Kel_Channel children[8];
    const LinkStep steps[] = {
        {"removing from a channel without links", &kKeyA, 0, -1},
        {"first link", &kKeyA, 0, 0},
        {"second", &kKeyA, 1, 1},
        {"third, the room full", &kKeyB, 0, 2},
        {"fourth, past the room", &kKeyC, 0, 3},
        {"fifth", &kKeyA, 3, 4},
        {"sixth", &kNoGuid, -1, 5},
        {"seventh, past the first array", &kKeyA, 2, 6},
        {"replacing the fourth", &kKeyC, 0, 7},
        {"removing the second", &kKeyA, 1, -1},
        {"removing the last", &kKeyA, 2, -1},
        {"removing the first", &kKeyA, 0, -1},
        {"removing a link never made", &kKeyA, 7, -1},
        {"removing the zero key", &kNoGuid, -1, -1},
        {"removing down to two", &kKeyC, 0, -1},
        {"removing down to one", &kKeyB, 0, -1},
        {"removing the last one", &kKeyA, 3, -1},
        {"the zero key in the room", &kNoGuid, -1, 1},
        {"and after it", &kKeyA, 0, 2},
        {"removing it from the front", &kNoGuid, -1, -1},
    };
    Kel_Channel channel;
    ModelLinks model;
    for (const LinkStep& step : steps) {
        Kel_Channel* child = step.child >= 0 ? &children[step.child] : nullptr;
        channel.LinkChild(*step.link, step.index, child);
        model.Link(*step.link, step.index, child);
        ExpectHolds(host, channel, model, step.what);
    }
}

// Copies and assignment between channels holding no links, links in the
// room and links past it: the copy holds the source's links and nothing of
// what it held before, and changing either leaves the other as it was.
TEST_F(ChannelData, CopiesAndAssignmentHoldTheirOwnLinksWhereverTheyAre) {
    Kel_Framework host;
    Kel_Channel children[12];
    auto fill = [&](Kel_Channel& channel, ModelLinks& model, int links, int firstChild) {
        for (int i = 0; i < links; ++i) {
            // Under other keys for source and target, so that an old link
            // left behind would be found.
            const GUID& link = firstChild == 0 ? kKeyA : kKeyB;
            channel.LinkChild(link, i, &children[firstChild + i]);
            model.Link(link, i, &children[firstChild + i]);
        }
    };
    for (int sourceLinks : {0, 1, 3, 5}) {
        for (int targetLinks : {0, 2, 6}) {
            const std::string name = std::to_string(sourceLinks) + " links over " + std::to_string(targetLinks);
            Kel_Channel source;
            ModelLinks sourceModel;
            fill(source, sourceModel, sourceLinks, 0);

            Kel_Channel copy(source);
            ExpectHolds(host, copy, sourceModel, "copy of " + name);

            Kel_Channel target;
            ModelLinks targetModel;
            fill(target, targetModel, targetLinks, 6);
            target = source;
            ExpectHolds(host, target, sourceModel, "assignment of " + name);

            ModelLinks changed = sourceModel;
            copy.LinkChild(kKeyC, 0, &children[11]);
            target.LinkChild(kKeyC, 0, &children[11]);
            changed.Link(kKeyC, 0, &children[11]);
            if (sourceLinks > 0) {
                copy.LinkChild(kKeyA, 0, nullptr);
                target.LinkChild(kKeyA, 0, nullptr);
                changed.Link(kKeyA, 0, nullptr);
            }
            ExpectHolds(host, copy, changed, "changed copy of " + name);
            ExpectHolds(host, target, changed, "changed target of " + name);
            ExpectHolds(host, source, sourceModel, "source after its copies changed, " + name);
        }
    }
}

// A channel that has held nothing reads data shared by all such channels;
// the first link, name or child-creation entries give it a slot of its own,
// and nothing it is given reaches another channel.
TEST_F(ChannelData, AChannelTakesASlotWhenItFirstHoldsSomethingAndSharesNothing) {
    Kel_Channel child;
    Kel_Channel bare, other;
    bare.LinkChild(kKeyA, 0, nullptr);
    EXPECT_STREQ(bare.GetChannelName(), "");
    EXPECT_EQ(bare.GetChildCreationCount(), 0);
    EXPECT_EQ(bare.GetChildCreateType(0), nullptr);
    bare.SetChildCreateType(ChildCreation{}, 0);
    Kel_Channel copyOfBare(bare);
    other = bare;
    EXPECT_EQ(Kel_ChannelDataInUse().slotsInUse, 0u);

    bare.LinkChild(kKeyA, 0, &child);
    EXPECT_EQ(Kel_ChannelDataInUse().slotsInUse, 1u);
    copyOfBare.SetChannelName("named");
    other.SetChildCreationCount(2);
    EXPECT_EQ(Kel_ChannelDataInUse().slotsInUse, 3u);

    Kel_Channel fresh;
    EXPECT_EQ(fresh.GetLinks().size(), 0u);
    EXPECT_EQ(fresh.FindLinkedChild(kKeyA, 0), nullptr);
    EXPECT_STREQ(fresh.GetChannelName(), "");
    EXPECT_EQ(fresh.GetChildCreationCount(), 0);
    EXPECT_EQ(copyOfBare.GetLinks().size(), 0u);
    EXPECT_STREQ(other.GetChannelName(), "");
    EXPECT_EQ(bare.GetChildCreationCount(), 0);

    // Assigning a channel that holds nothing empties the target and keeps
    // its slot for what comes next.
    bare = fresh;
    EXPECT_EQ(bare.GetLinks().size(), 0u);
    EXPECT_EQ(bare.FindLinkedChild(kKeyA, 0), nullptr);
    copyOfBare = fresh;
    EXPECT_STREQ(copyOfBare.GetChannelName(), "");
    EXPECT_EQ(Kel_ChannelDataInUse().slotsInUse, 3u);
}

// Operators made one after another under a host, each making its time
// channel, hold their links in consecutive slots: a host evaluating them in
// that order reads the framework's data in order too.
TEST_F(ChannelData, OperatorsMadeInTurnHaveTheirLinksSideBySide) {
    Kel_Framework host;
    Kel_HostScope scope(&host);
    Kel_Channel child;
    std::vector<std::unique_ptr<Vop_VectorOperator>> ops;
    for (int i = 0; i < 16; ++i) {
        ops.push_back(std::make_unique<Vop_VectorOperator>());
        ops.back()->LinkChild(kKeyA, 0, &child);
        ops.back()->LinkChild(kKeyA, 1, &child);
    }
    EXPECT_EQ(Kel_ChannelDataInUse().slotsInUse, 16u) << "the time, device and cursor channels hold nothing";
    EXPECT_EQ(Kel_ChannelDataInUse().chunks, 1u);
    const std::uintptr_t first = Address(ops[0]->GetLinks().begin());
    for (std::size_t i = 0; i < ops.size(); ++i) {
        EXPECT_EQ(Address(ops[i]->GetLinks().begin()), first + i * kel::kChannelSlotBytes) << "operator " << i;
        EXPECT_EQ(Address(ops[i]->GetLinks().begin()) / 64, (Address(ops[i]->GetLinks().begin() + 1) - 1) / 64)
            << "operator " << i << ": its first link lies on one cache line";
    }
}

// Chunks grow, and every one goes back once its channels are deleted, in
// whatever order; a slot given back is taken again.
TEST_F(ChannelData, SlotsAndChunksGoBackInAnyOrderOfDeletion) {
    Kel_Channel child;
    auto make = [&](std::size_t n) {
        std::vector<std::unique_ptr<Kel_Channel>> channels;
        for (std::size_t i = 0; i < n; ++i) {
            channels.push_back(std::make_unique<Kel_Channel>());
            channels.back()->LinkChild(kKeyA, 0, &child);
        }
        return channels;
    };
    const std::size_t kCount = 100;  // 16 + 32 + 64 slots
    for (int order = 0; order < 3; ++order) {
        std::vector<std::unique_ptr<Kel_Channel>> channels = make(kCount);
        EXPECT_EQ(Kel_ChannelDataInUse().slotsInUse, kCount);
        EXPECT_EQ(Kel_ChannelDataInUse().chunks, 3u);
        EXPECT_GE(Kel_ChannelDataInUse().bytes, kCount * kel::kChannelSlotBytes);
        const void* slotOfFifth = channels[5]->GetLinks().begin();
        channels[5].reset();
        channels[5] = std::make_unique<Kel_Channel>();
        channels[5]->LinkChild(kKeyA, 0, &child);
        EXPECT_EQ(static_cast<const void*>(channels[5]->GetLinks().begin()), slotOfFifth);
        if (order == 0) {
            for (auto& channel : channels) channel.reset();
        } else if (order == 1) {
            for (std::size_t i = kCount; i-- > 0;) channels[i].reset();
        } else {
            for (std::size_t i = 0; i < kCount; i += 2) channels[i].reset();
            for (std::size_t i = 1; i < kCount; i += 2) channels[i].reset();
        }
        EXPECT_EQ(Kel_ChannelDataInUse().slotsInUse, 0u) << "order " << order;
        EXPECT_EQ(Kel_ChannelDataInUse().chunks, 0u) << "order " << order;
    }
}

}  // namespace
