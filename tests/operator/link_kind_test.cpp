// Link kinds: a child linked under an operand link GUID must be of the kind
// the GUID names, since the operator reads it through that interface
// without testing it. Every channel type of the host against every operand
// link: the framework links the right kind and refuses every other one,
// through the channel's LinkChild and the framework's Link alike, with the
// links left as they were and a message that names both kinds.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "framework/kel_framework.h"
#include "kel/framework/link_kinds.h"
#include "kel/host_channels.h"
#include "kel/vector_channel.h"
#include "operator/vector_operator.h"
#include "vop/guids.h"

namespace {

struct ChannelKind {
    const char* name;
    ChannelType kind;
    std::function<Kel_Channel*(Kel_Framework&)> make;  // owned by the framework's graph
};

const ChannelKind kChannels[] = {
    {"vector channel", ChannelType::Vector, [](Kel_Framework& fw) { return fw.AddChannel(vop::VectorChannelGuid); }},
    {"operator", ChannelType::Vector, [](Kel_Framework& fw) { return fw.AddChannel(vop::VectorOperatorGuid); }},
    {"float channel", ChannelType::Float, [](Kel_Framework& fw) { return fw.AddChannel(vop::FloatChannelGuid); }},
    {"time channel", ChannelType::Float, [](Kel_Framework& fw) { return fw.AddChannel(vop::TimeChannelGuid); }},
    {"matrix channel", ChannelType::Matrix, [](Kel_Framework& fw) { return fw.AddChannel(vop::MatrixChannelGuid); }},
    {"object channel", ChannelType::Object, [](Kel_Framework& fw) { return fw.AddChannel(vop::ObjectChannelGuid); }},
    {"device channel", ChannelType::Device, [](Kel_Framework& fw) { return fw.AddChannel(vop::DeviceChannelGuid); }},
    {"cursor channel", ChannelType::Cursor, [](Kel_Framework& fw) { return fw.AddChannel(vop::CursorChannelGuid); }},
    {"plain channel", ChannelType::Generic,
     [](Kel_Framework& fw) { return fw.AdoptChannel(new Kel_Channel(), vop::ZeroGuid); }},
};

struct OperandLink {
    const char* name;
    const GUID* link;
    ChannelType kind;
    const char* refusal;
};

const OperandLink kLinks[] = {
    {"vector", &vop::VectorChannelGuid, ChannelType::Vector, "a vector link needs a vector channel, not "},
    {"float", &vop::FloatChannelGuid, ChannelType::Float, "a float link needs a float channel, not "},
    {"matrix", &vop::MatrixChannelGuid, ChannelType::Matrix, "a matrix link needs a matrix channel, not "},
    {"object", &vop::ObjectChannelGuid, ChannelType::Object, "an object link needs an object channel, not "},
};

// The framework with the module's types, its graph owning every channel.
class LinkKinds : public ::testing::Test {
protected:
    LinkKinds() {
        fw.RegisterType(vop::VectorChannelGuid, vop::VectorChannelGuid, "Vector",
                        [] { return static_cast<Kel_Channel*>(new Vop_VectorChannel()); });
        fw.RegisterType(vop::VectorOperatorGuid, vop::VectorChannelGuid, "VectorOperator",
                        [] { return static_cast<Kel_Channel*>(new Vop_VectorOperator()); });
        parent = fw.AddChannel(vop::VectorOperatorGuid);
    }

    Kel_Framework fw;
    Kel_Channel* parent = nullptr;
};

TEST_F(LinkKinds, EachOperandLinkTakesItsKindAndRefusesEveryOther) {
    for (const OperandLink& link : kLinks) {
        // The child of its kind linked first, which a refusal keeps.
        Kel_Channel* own = nullptr;
        for (const ChannelKind& channel : kChannels) {
            if (channel.kind == link.kind && own == nullptr) own = channel.make(fw);
        }
        ASSERT_NE(own, nullptr);
        ASSERT_TRUE(parent->LinkChild(*link.link, 0, own));
        for (const ChannelKind& channel : kChannels) {
            SCOPED_TRACE(std::string(channel.name) + " under the " + link.name + " link");
            Kel_Channel* child = channel.make(fw);
            ASSERT_NE(child, nullptr);
            ASSERT_EQ(child->GetChannelType(), channel.kind);
            const bool fits = channel.kind == link.kind;

            EXPECT_EQ(parent->LinkChild(*link.link, 1, child), fits);
            EXPECT_EQ(parent->FindLinkedChild(*link.link, 1), fits ? child : nullptr);
            EXPECT_EQ(parent->LinkChild(*link.link, 0, child), fits);
            EXPECT_EQ(parent->FindLinkedChild(*link.link, 0), fits ? child : own);

            std::string error;
            EXPECT_EQ(fw.Link(parent, *link.link, 2, child, &error), fits);
            EXPECT_EQ(parent->FindLinkedChild(*link.link, 2), fits ? child : nullptr);
            if (fits) {
                EXPECT_EQ(error, "");
            } else {
                const char* kindName = Kel_ChannelKindName(channel.kind);
                EXPECT_EQ(error, std::string(link.refusal) + (channel.kind == ChannelType::Object ? "an " : "a ") +
                                     kindName + " channel");
            }
            // Put back what the cases of the next channel start from.
            ASSERT_TRUE(parent->LinkChild(*link.link, 0, own));
            ASSERT_TRUE(parent->LinkChild(*link.link, 1, nullptr));
            ASSERT_TRUE(parent->LinkChild(*link.link, 2, nullptr));
        }
    }
}

// Under a link GUID that names no kind, and for removing a link, any child
// passes.
TEST_F(LinkKinds, OtherLinksAndRemovalsTakeAnyChannel) {
    for (const ChannelKind& channel : kChannels) {
        SCOPED_TRACE(channel.name);
        Kel_Channel* child = channel.make(fw);
        EXPECT_TRUE(parent->LinkChild(vop::DeviceChannelGuid, 0, child));
        EXPECT_EQ(parent->FindLinkedChild(vop::DeviceChannelGuid, 0), child);
        EXPECT_TRUE(Kel_CheckLinkKind(vop::TimeChannelGuid, child, nullptr));
    }
    for (const OperandLink& link : kLinks) EXPECT_TRUE(parent->LinkChild(*link.link, 0, nullptr));
}

// What the refusal spares a host: a float channel offered as the vector
// operand of a sum is not linked, so the sum finds its operand missing
// instead of reading the float channel as a vector channel.
TEST_F(LinkKinds, AnOperatorNeverReadsARefusedChild) {
    auto* op = static_cast<Vop_VectorOperator*>(parent);
    op->SetOperationType(1);
    op->SetVector(D3DXVECTOR3{7.0f, 8.0f, 9.0f});
    auto* wrong = static_cast<Kel_FloatChannel*>(fw.AddChannel(vop::FloatChannelGuid));
    wrong->SetValue(2.5f);
    auto* right = static_cast<Vop_VectorChannel*>(fw.AddChannel(vop::VectorChannelGuid));
    right->SetVector(D3DXVECTOR3{1.0f, 2.0f, 3.0f});
    std::string error;
    EXPECT_FALSE(fw.Link(op, vop::VectorChannelGuid, 0, wrong, &error));
    EXPECT_FALSE(op->LinkChild(vop::VectorChannelGuid, 0, wrong));
    ASSERT_TRUE(fw.Link(op, vop::VectorChannelGuid, 1, right, &error)) << error;
    fw.BeginFrame();
    const D3DXVECTOR3 sum = op->GetVector();
    EXPECT_EQ(sum.x, 0.0f);
    EXPECT_EQ(sum.y, 0.0f);
    EXPECT_EQ(sum.z, 0.0f);
}

}  // namespace
