// The depth of a graph's links, from which a host sizes the stack of its
// evaluations: the longest chain of channels, cycles counted once.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/kel_framework.h"
#include "kel/guids.h"

namespace {

// {C0FFEE00-0000-4000-8000-000000000001}: a link no operand uses, so any
// channel may be linked under it.
constexpr GUID kPlainLink = {0xC0FFEE00, 0x0000, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};

struct DepthCase {
    const char* name;
    int channels;
    std::vector<std::pair<int, int>> links;  // parent, child
    std::size_t depth;
};

const DepthCase kCases[] = {
    {"empty graph", 0, {}, 0},
    {"channels without links", 3, {}, 1},
    {"a chain", 4, {{0, 1}, {1, 2}, {2, 3}}, 4},
    {"a chain linked in the other order", 4, {{3, 2}, {2, 1}, {1, 0}}, 4},
    {"a diamond: the longer side counts", 5, {{0, 1}, {1, 2}, {2, 4}, {0, 3}, {3, 4}}, 4},
    {"a channel linked to itself", 2, {{0, 0}, {0, 1}}, 2},
    {"a cycle of three with a tail", 5, {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 4}}, 5},
    {"a cycle entered from two chains", 6, {{0, 2}, {1, 2}, {2, 3}, {3, 2}, {3, 4}, {5, 0}}, 5},
    {"two links between the same channels", 2, {{0, 1}, {0, 1}}, 2},
};

TEST(LinkDepth, CountsTheLongestChainWithCyclesOnce) {
    for (const DepthCase& c : kCases) {
        SCOPED_TRACE(c.name);
        Kel_Framework fw;
        std::vector<Kel_Channel*> channels;
        for (int i = 0; i < c.channels; ++i) channels.push_back(fw.AddChannel(vop::FloatChannelGuid));
        int index = 0;
        for (const auto& link : c.links) {
            std::string error;
            ASSERT_TRUE(fw.Link(channels[std::size_t(link.first)], kPlainLink, index++, channels[std::size_t(link.second)],
                                &error))
                << error;
        }
        EXPECT_EQ(fw.LinkDepth(), c.depth);
    }
}

// Measuring must not nest as deep as the graph does.
TEST(LinkDepth, MeasuresAChainOfAMillionWithoutRecursion) {
    Kel_Framework fw;
    Kel_Channel* previous = fw.AddChannel(vop::FloatChannelGuid);
    std::string error;
    for (int i = 1; i < 1000000; ++i) {
        Kel_Channel* next = fw.AddChannel(vop::FloatChannelGuid);
        fw.Link(previous, kPlainLink, 0, next, &error);
        previous = next;
    }
    EXPECT_EQ(fw.LinkDepth(), 1000000u);
}

}  // namespace
