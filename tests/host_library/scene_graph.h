// Scenes made in code and their graphs on the real module, for the host
// library's tests: a vector channel, an operator with its operand links, and
// a scene's graph in a framework of its own with a frame step over it.
#ifndef TESTS_HOST_LIBRARY_SCENE_GRAPH_H
#define TESTS_HOST_LIBRARY_SCENE_GRAPH_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "channel_types.h"
#include "codes.h"
#include "frame_step.h"
#include "graph.h"
#include "scene.h"
#include "support.h"

namespace host_test {

inline vop_host::ChannelDecl Vector(const std::string& name, vop_host::Track value) {
    vop_host::ChannelDecl c;
    c.name = name;
    c.kind = vop_host::ChannelKind::Vector;
    c.value = std::move(value);
    return c;
}

// An operator of a code whose operands are (key, target) pairs: "v0" links
// the first vector operand to the channel named target, and so on.
inline vop_host::OperatorDecl Operator(const std::string& name, std::int32_t code,
                                       const std::vector<std::pair<std::string, std::string>>& operands = {}) {
    vop_host::OperatorDecl o;
    o.name = name;
    o.code = code;
    for (const auto& [key, target] : operands) {
        vop_host::OperandDecl operand;
        operand.key = key;
        operand.kind = key[0];
        operand.index = key[1] - '0';
        operand.target = target;
        o.operands.push_back(operand);
    }
    return o;
}

// A scene's graph in a framework of its own, with the module's operators.
class Graph {
public:
    explicit Graph(const vop_host::Scene& scene) {
        vop_host::RegisterHostTypes(framework_);
        std::string error;
        built_ = vop_host::RegisterVectorOperator(framework_, BuiltPlugins(), &error) &&
                 vop_host::BuildGraph(scene, framework_, &error);
        EXPECT_TRUE(built_) << error;
    }
    bool Built() const { return built_; }
    Kel_Framework& Framework() { return framework_; }
    // A frame step over the graph that shows these channels.
    vop_host::FrameStep Frames(const std::vector<std::string>& names) {
        std::vector<std::pair<std::string, Kel_Channel*>> shown;
        for (const std::string& name : names) {
            Kel_Channel* channel = vop_host::FindChannel(framework_, name);
            EXPECT_NE(channel, nullptr) << name;
            if (channel != nullptr) shown.emplace_back(name, channel);
        }
        return vop_host::FrameStep(framework_, vop_host::HostCursor(framework_), vop_host::HostCamera(framework_), shown);
    }

private:
    Kel_Framework framework_;
    bool built_ = false;
};

}  // namespace host_test

#endif  // TESTS_HOST_LIBRARY_SCENE_GRAPH_H
