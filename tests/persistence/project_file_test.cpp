// The project file: whole graphs saved and loaded, shared channels, and
// malformed files rejected with a message while the loaded graph stays.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/kel_framework.h"
#include "framework/project_file.h"
#include "framework/tagged_blocks.h"
#include "kel/kel_file.h"
#include "kel/vector_channel.h"
#include "operator/entry.h"
#include "operator/vector_operator.h"
#include "persistence/persistence_mocks.h"
#include "persistence/project_builder.h"
#include "support/mocks.h"
#include "vop/guids.h"

using ::testing::HasSubstr;

namespace {

// {12345678-0000-4000-8000-00000000ABCD}: a type no framework knows.
constexpr GUID kUnknownGuid = {0x12345678, 0x0000, 0x4000, {0x80, 0, 0, 0, 0, 0, 0xAB, 0xCD}};
// {0BADFAC7-0000-4000-8000-000000000001}: a type whose factory fails.
constexpr GUID kNullFactoryGuid = {0x0BADFAC7, 0x0000, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};

// A framework that also knows the vector channel module's type and the
// operator, created through the module's factory.
void RegisterModuleTypes(Kel_Framework& fw) {
    // RegisterType takes the type, its base type, a name and a factory. Both the saving and the
    // loading framework of a test need these entries: saving refuses a channel whose type is not
    // registered, and loading creates each channel through its type's factory.
    fw.RegisterType(vop::VectorChannelGuid, vop::VectorChannelGuid, "Vector", [] { return new Vop_VectorChannel(); });
    // The operator is a type of its own with the vector type as its base; its name and GUID are
    // what the expected error messages print for it, as in kOperator below.
    fw.RegisterType(vop::VectorOperatorGuid, vop::VectorChannelGuid, "VectorOperator",
                    [] { return static_cast<Kel_Channel*>(InitDLL()); });
    // Registered on purpose, so that the type lookup succeeds and the load gets as far as calling
    // the factory, which then yields null.
    fw.RegisterType(kNullFactoryGuid, kNullFactoryGuid, "NullFactory",
                    [] { return static_cast<Kel_Channel*>(nullptr); });
}

// The cast is unchecked, so fw must have been through RegisterModuleTypes first. The channel goes
// to the end of the graph, which gives it the position that links in a file and error messages
// refer to.
Vop_VectorOperator* AddOperator(Kel_Framework& fw, int code) {
    auto* op = static_cast<Vop_VectorOperator*>(fw.AddChannel(vop::VectorOperatorGuid));
    op->SetOperationType(code);
    return op;
}

// The same precondition as AddOperator: without the registered vector type there is no channel to
// cast and set.
Vop_VectorChannel* AddVector(Kel_Framework& fw, const D3DXVECTOR3& v) {
    auto* channel = static_cast<Vop_VectorChannel*>(fw.AddChannel(vop::VectorChannelGuid));
    channel->SetVector(v);
    return channel;
}

// ASSERT_TRUE returns from this helper alone: a refused link marks the test as failed, but the
// caller goes on. Having the assertion in a void function also lets the fixture's constructor use
// it, where ASSERT macros cannot stand directly.
void LinkOrFail(Kel_Framework& fw, Kel_Channel* parent, const GUID& link, int index, Kel_Channel* child) {
    std::string error;
    ASSERT_TRUE(fw.Link(parent, link, index, child, &error)) << error;
}

// EXPECT lets the function still return a value. On failure that is an empty vector, since a
// failed save leaves its output alone, so a comparison with real bytes fails as well.
Bytes Save(const Kel_Framework& fw) {
    Bytes bytes;
    std::string error;
    EXPECT_TRUE(Kel_SaveProject(fw, &bytes, &error)) << error;
    return bytes;
}

// Every operator's value for a number of frames, in graph order.
std::vector<std::uint32_t> Evaluate(Kel_Framework& fw, int frames) {
    // Bit patterns are collected instead of floats because a NaN never equals itself and -0.0
    // equals 0.0; as integers, both compare exactly.
    std::vector<std::uint32_t> bits;
    for (int frame = 0; frame < frames; ++frame) {
        // Each round starts a new frame before reading, so operators that keep state over frames
        // advance by one step a round. Two graphs are comparable only after the same number of
        // rounds.
        fw.BeginFrame();
        for (Kel_Channel* channel : fw.Channels()) {
            // The cast below relies on this test: a plain vector, float or matrix channel must not
            // be treated as an operator.
            if (!(channel->channelTypeGuid == vop::VectorOperatorGuid)) continue;
            const D3DXVECTOR3 v = static_cast<Vop_VectorOperator*>(channel)->GetVector();
            bits.insert(bits.end(), {Bits(v.x), Bits(v.y), Bits(v.z)});
        }
    }
    // Three words an operator a frame: the graph below has 7 operators, so 4 frames give 7 * 3 * 4
    // = 84 words.
    return bits;
}

// Builds a graph with several channel kinds, operators feeding operators and state over frames,
// then compares the loaded copy by its bytes, by its values over four frames and by two values
// known beforehand.
TEST(ProjectFile, WholeGraphEvaluatesTheSameAfterLoading) {
    Kel_Framework saved;
    RegisterModuleTypes(saved);
    // The loaded framework gets the same step further down; with different steps, the operators
    // that depend on time could differ even if the graphs were equal.
    saved.SetTimeStep(0.25f);
    // The sum comes first in the graph, before its operands.
    Vop_VectorOperator* sum = AddOperator(saved, 1);  // AddVectors
    // Position 1 in the graph, after the sum at 0; the name check after loading looks it up there.
    Vop_VectorChannel* a = AddVector(saved, Vec(1, 2, 3));
    a->SetChannelName("a");
    Vop_VectorChannel* b = AddVector(saved, Vec(4, 5, 6));
    auto* f = static_cast<Kel_FloatChannel*>(saved.AddChannel(vop::FloatChannelGuid));
    f->SetValue(2.5f);
    auto* m = static_cast<Kel_MatrixChannel*>(saved.AddChannel(vop::MatrixChannelGuid));
    D3DXMATRIX translate = IdentityMatrix();
    // Row 4 holds the translation in a Direct3D matrix. Distinct values with different signs would
    // show up swapped or misplaced elements.
    translate._41 = 10;
    translate._42 = -20;
    m->SetValue(translate);
    auto* o = static_cast<Kel_ObjectChannel*>(saved.AddChannel(vop::ObjectChannelGuid));
    o->SetVectors(Vec(-1, -2, -3), Vec(7, 8, 9));

    LinkOrFail(saved, sum, vop::VectorChannelGuid, 0, a);
    LinkOrFail(saved, sum, vop::VectorChannelGuid, 1, b);
    Vop_VectorOperator* scaled = AddOperator(saved, 5);  // VectorValueMultiply: an operator as operand
    // The sum is itself computed, so the value passes through two operators before it gets here,
    // and smooth and velocity extend the chain further.
    LinkOrFail(saved, scaled, vop::VectorChannelGuid, 0, sum);
    LinkOrFail(saved, scaled, vop::FloatChannelGuid, 0, f);
    Vop_VectorOperator* moved = AddOperator(saved, 0);  // TransformVector
    // This channel is already operand 0 of the sum. With two parents for one child the graph is
    // not a tree, and loading has to link both parents to the same channel instead of making a
    // copy for each.
    LinkOrFail(saved, moved, vop::VectorChannelGuid, 0, a);
    LinkOrFail(saved, moved, vop::MatrixChannelGuid, 0, m);
    Vop_VectorOperator* smooth = AddOperator(saved, 11);  // VectorSmooth: state over frames
    LinkOrFail(saved, smooth, vop::VectorChannelGuid, 0, scaled);
    LinkOrFail(saved, smooth, vop::FloatChannelGuid, 0, f);
    Vop_VectorOperator* velocity = AddOperator(saved, 12);  // VectorVelocity over the time channel
    LinkOrFail(saved, velocity, vop::VectorChannelGuid, 0, smooth);
    Vop_VectorOperator* first = AddOperator(saved, 24);  // ObjectFirstVector
    LinkOrFail(saved, first, vop::ObjectChannelGuid, 0, o);
    Vop_VectorOperator* kept = AddOperator(saved, 18);  // NoOperation keeps its stored value
    // Three values that a careless round trip would change: a NaN with payload bits, a negative
    // zero and a large number. The last check of this test expects exactly these bits.
    kept->SetVector(Vec(FromBits(0x7FC00ABC), -0.0f, 1e30f));
    kept->SetStoreCurrentValue(true);
    // Saved before either graph has evaluated a frame. Had the smoothing or velocity operator
    // already advanced here, the two graphs would not start the comparison from the same state.
    const Bytes bytes = Save(saved);

    Kel_Framework loaded;
    RegisterModuleTypes(loaded);
    loaded.SetTimeStep(0.25f);
    std::string error;
    ASSERT_TRUE(Kel_LoadProject(loaded, bytes.data(), bytes.size(), &error)) << error;
    // Fatal on a mismatch, because the lines below index into the loaded graph.
    ASSERT_EQ(loaded.Channels().size(), saved.Channels().size());
    EXPECT_STREQ(loaded.Channels()[1]->GetChannelName(), "a");
    // The same file again: nothing lost, nothing added.
    EXPECT_EQ(Save(loaded), bytes);

    // Both graphs run the same four frames from their start, so accumulated state has to agree as
    // well, not just the first result.
    const std::vector<std::uint32_t> expected = Evaluate(saved, 4);
    EXPECT_EQ(Evaluate(loaded, 4), expected);
    loaded.BeginFrame();
    // Comparing the graphs with each other would pass if both were wrong in the same way, so one
    // result is fixed by hand: (1, 2, 3) + (4, 5, 6) = (5, 7, 9).
    EXPECT_THAT(static_cast<Vop_VectorOperator*>(loaded.Channels()[0])->GetVector(), BitsEq(Vec(5, 7, 9)));
    // The NoOperation operator was added last, hence back().
    EXPECT_THAT(static_cast<Vop_VectorOperator*>(loaded.Channels().back())->GetVector(),
                BitsEq(Vec(FromBits(0x7FC00ABC), -0.0f, 1e30f)));
}

// Operators hold direct pointers to the shared device and cursor. If the loader created channels
// strictly in file order and shared them afterwards, the operator at position 0 would not point at
// the device from position 1.
TEST(ProjectFile, SharedChannelsAreInstalledBeforeAnyOperatorOfTheLoadIsCreated) {
    Kel_Framework saved;
    RegisterModuleTypes(saved);
    AddOperator(saved, 15);  // before the device in the file
    // Device and cursor take positions 1 and 2, between the operators at 0 and 3, so that one
    // operator precedes them and one follows.
    Kel_Channel* device = saved.AddChannel(vop::DeviceChannelGuid);
    Kel_Channel* cursor = saved.AddChannel(vop::CursorChannelGuid);
    std::string error;
    // Without a GUID argument the channel is shared under its own type, which is how
    // FindSharedChannel finds it after loading.
    ASSERT_TRUE(saved.ShareChannel(device, &error)) << error;
    ASSERT_TRUE(saved.ShareChannel(cursor, &error)) << error;
    AddOperator(saved, 19);
    const Bytes bytes = Save(saved);

    Kel_Framework loaded;
    RegisterModuleTypes(loaded);
    ASSERT_TRUE(Kel_LoadProject(loaded, bytes.data(), bytes.size(), &error)) << error;
    const auto graph = loaded.Channels();
    ASSERT_EQ(graph.size(), 4u);
    EXPECT_EQ(loaded.FindSharedChannel(vop::DeviceChannelGuid), graph[1]);
    EXPECT_EQ(loaded.FindSharedChannel(vop::CursorChannelGuid), graph[2]);
    // The operator before the shared channels and the one after them must hold the very same
    // pointers.
    for (std::size_t i : {0u, 3u}) {
        SCOPED_TRACE(i);
        auto* op = static_cast<Vop_VectorOperator*>(graph[i]);
        EXPECT_EQ(op->deviceChannel, graph[1]);
        EXPECT_EQ(op->cursorChannel, graph[2]);
    }
    // Equal bytes also show that the shared types were recorded again for the same channels.
    EXPECT_EQ(Save(loaded), bytes);
}

// A shared channel belongs to the graph it was added to, so replacing or clearing that graph must
// also drop the framework's entry for it; otherwise operators created later would hold a pointer
// to a deleted channel.
TEST(ProjectFile, ReplacedGraphTakesItsSharedChannelsWithIt) {
    Kel_Framework fw;
    RegisterModuleTypes(fw);
    Kel_Channel* oldDevice = fw.AddChannel(vop::DeviceChannelGuid);
    // The overload without an error string; a fatal check, since the test is about this channel
    // having been the shared one.
    ASSERT_TRUE(fw.ShareChannel(oldDevice));

    Kel_Framework other;  // a graph without a shared device
    RegisterModuleTypes(other);
    AddOperator(other, 1);
    const Bytes bytes = Save(other);
    std::string error;
    ASSERT_TRUE(Kel_LoadProject(fw, bytes.data(), bytes.size(), &error)) << error;
    // The old device went with its graph; the new operator holds the
    // framework's own, not the deleted one.
    auto* op = static_cast<Vop_VectorOperator*>(fw.Channels()[0]);
    EXPECT_NE(fw.FindSharedChannel(vop::DeviceChannelGuid), oldDevice);
    // The operator and the framework must agree on one device, whichever it is.
    EXPECT_EQ(static_cast<Kel_Channel*>(op->deviceChannel), fw.FindSharedChannel(vop::DeviceChannelGuid));

    // The same rule for a plain clear without a load: after the second ClearGraph the lookup gives
    // null, not the address of the device that was just removed.
    fw.ClearGraph();
    Kel_Channel* device = fw.AddChannel(vop::DeviceChannelGuid);
    ASSERT_TRUE(fw.ShareChannel(device));
    fw.ClearGraph();
    EXPECT_EQ(fw.FindSharedChannel(vop::DeviceChannelGuid), nullptr);
}

TEST(ProjectFile, ShareChannelTakesOnlyGraphChannelsOfTheRightKind) {
    Kel_Framework fw;
    RegisterModuleTypes(fw);
    Kel_Channel* f = fw.AddChannel(vop::FloatChannelGuid);
    // Of the right kind but on the stack and never added to the graph, so that membership is the
    // only reason for the refusal.
    Kel_DeviceChannel outside;
    std::string error;
    EXPECT_FALSE(fw.ShareChannel(&outside, vop::DeviceChannelGuid, &error));
    EXPECT_THAT(error, HasSubstr("only a channel of the graph"));
    // The opposite case: in the graph, but a float channel, which fails the kind check for a
    // device.
    EXPECT_FALSE(fw.ShareChannel(f, vop::DeviceChannelGuid, &error));
    EXPECT_THAT(error, HasSubstr("must be a device channel"));
    // Neither refused call may have installed anything.
    EXPECT_EQ(fw.FindSharedChannel(vop::DeviceChannelGuid), nullptr);
    // The shared type need not be the channel's own: a float channel is accepted as the time
    // channel.
    EXPECT_TRUE(fw.ShareChannel(f, vop::TimeChannelGuid, &error)) << error;
    const Kel_List shared = fw.SharedTypesOf(f);
    // Exactly one entry: the refused attempt to share this channel as a device left no trace in
    // its list.
    ASSERT_EQ(shared.Count(), 1u);
    ASSERT_NE(shared.At(0), nullptr);
    EXPECT_EQ(*shared.At(0), vop::TimeChannelGuid);
}

// The registry keeps one entry a type, in GUID order, with the name it was
// given; a factory with captures lives exactly as long as its type does:
// released once when the type is registered again, once when the
// framework goes.
TEST(FrameworkRegistry, ATypeRegisteredAgainTakesThePlaceOfTheFirstAndReleasesItsFactory) {
    const auto token = std::make_shared<int>(0);
    // The token itself accounts for one reference, so subtracting 1 leaves the copies captured by
    // registered factories.
    const auto live = [&] { return token.use_count() - 1; };  // copies held by factories
    {
        Kel_Framework fw;
        // A new framework already knows some types, so the count is checked against this number
        // instead of a fixed one.
        const std::size_t own = fw.TypeCount();
        // The lambda captures the token by value. The temporary is gone at the end of the
        // statement, which leaves the copy inside the framework: count 1.
        fw.RegisterType(kUnknownGuid, vop::FloatChannelGuid, "First", [token] { return new Kel_FloatChannel(); });
        EXPECT_EQ(live(), 1);
        std::string name = "Second";
        fw.RegisterType(kUnknownGuid, vop::VectorChannelGuid, name, [token] { return new Vop_VectorChannel(); });
        name = "Changed";  // the framework holds a copy of its own
        // Still 1, not 2: the second factory came in and the first one was released.
        EXPECT_EQ(live(), 1);
        ASSERT_EQ(fw.TypeCount(), own + 1);
        // A strict "less" between neighbours proves both the order and that no GUID occurs twice.
        for (std::size_t i = 1; i < fw.TypeCount(); ++i) {
            EXPECT_TRUE(Kel_GuidLess(fw.TypeAt(i - 1)->type, fw.TypeAt(i)->type)) << i;
        }
        // An index equal to the count is allowed and gives null, not an access past the end.
        EXPECT_EQ(fw.TypeAt(fw.TypeCount()), nullptr);
        const Kel_ChannelTypeInfo* info = fw.FindType(kUnknownGuid);
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->name, "Second");
        EXPECT_EQ(info->baseType, vop::VectorChannelGuid);
        // The first factory would have made a float channel; a vector channel shows that the
        // second one is in use.
        Kel_Channel* made = fw.AddChannel(kUnknownGuid);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetChannelType(), ChannelType::Vector);
    }
    // The framework was destroyed at the end of the block above, and its last factory with it.
    EXPECT_EQ(live(), 0);
}

// A channel that writes its block twice.
class TwiceWritingChannel : public Kel_FloatChannel {
public:
    bool SaveChannel(KelFileSaver& saver) override {
        const int v = 1;
        // The second write repeats a tag within one channel, which the saver refuses. Both results
        // are dropped here, so the save can fail only if the saver itself remembers the error.
        Kel_WriteBlock(saver, "TWCE", &v, 4);
        Kel_WriteBlock(saver, "TWCE", &v, 4);
        return true;  // unaware of the saver's refusal
    }
};

TEST(ProjectFile, SavingFailsOnUnregisteredTypesAndMalformedBlocks) {
    Kel_Framework fw;
    RegisterModuleTypes(fw);
    fw.AddChannel(vop::FloatChannelGuid);
    // AdoptChannel accepts a ready-made channel under a type that was never registered. It lands
    // at position 1, after the float channel, which is the number the message names.
    fw.AdoptChannel(new Kel_FloatChannel(), kUnknownGuid);
    // Filled beforehand, so that a failed save which cleared or partly wrote the output would be
    // noticed.
    Bytes out{1, 2, 3};
    std::string error;
    EXPECT_FALSE(Kel_SaveProject(fw, &out, &error));
    EXPECT_THAT(error, HasSubstr("channel 1 (unknown type 12345678-0000-4000-8000-00000000ABCD): the type is not "
                                 "registered"));
    EXPECT_EQ(out, (Bytes{1, 2, 3}));

    // Links and shared channels made past Link and ShareChannel: a file
    // that could not be loaded again is not written.
    struct Bypass {
        const char* name;
        // Receives the graph, its operator at position 0 and its vector channel at position 1; the
        // expected messages name these positions.
        std::function<void(Kel_Framework&, Kel_Channel*, Kel_Channel*)> make;
        const char* message;
    };
    const Bypass bypasses[] = {
        {"negative index",
         [](Kel_Framework&, Kel_Channel* op, Kel_Channel* v) { op->LinkChild(vop::VectorChannelGuid, -1, v); },
         "channel 0 (VectorOperator 2EAD7434-29D5-4CA1-9700-B6A770FBD7F7): link 0 "
         "(9D045960-EAC2-4C40-9BBF-10F32F7FA305, index -1): a link index must not be negative"},
        {"child of the wrong kind",
         // One whose kind changed after it was linked, which no link
         // refuses.
         [](Kel_Framework&, Kel_Channel* op, Kel_Channel* v) {
             // The kind is switched to float just long enough for the float link to be accepted,
             // then switched back. The link now has a child of the wrong kind, which only a check
             // at saving time can find.
             v->SetChannelInterfaceType(static_cast<int>(ChannelType::Float));
             op->LinkChild(vop::FloatChannelGuid, 0, v);
             v->SetChannelInterfaceType(static_cast<int>(ChannelType::Vector));
         },
         "to channel 1: a float link needs a float channel, not a vector channel"},
        {"shared as the wrong kind",
         [](Kel_Framework& fw, Kel_Channel*, Kel_Channel* v) { fw.SetSharedChannel(vop::CursorChannelGuid, v); },
         "channel 1 (Vector 9D045960-EAC2-4C40-9BBF-10F32F7FA305): the shared channel of type "
         "B973720E-2CC1-4F5C-A35A-33A152E2453E must be a cursor channel"},
    };
    // A new graph for each entry, so that the bad link of one cannot cause the error expected from
    // the next.
    for (const Bypass& b : bypasses) {
        SCOPED_TRACE(b.name);
        Kel_Framework graph;
        RegisterModuleTypes(graph);
        Kel_Channel* op = AddOperator(graph, 1);
        Kel_Channel* v = AddVector(graph, Vec(1, 2, 3));
        b.make(graph, op, v);
        EXPECT_FALSE(Kel_SaveProject(graph, &out, &error));
        EXPECT_THAT(error, HasSubstr(b.message));
    }

    Kel_Framework twice;
    // This framework registers the otherwise unknown GUID, so saving passes the type check,
    // reaches the blocks, and the message shows the name "Twice".
    twice.RegisterType(kUnknownGuid, vop::FloatChannelGuid, "Twice", [] { return new TwiceWritingChannel(); });
    twice.AddChannel(kUnknownGuid);
    EXPECT_FALSE(Kel_SaveProject(twice, &out, &error));
    EXPECT_THAT(error,
                HasSubstr("channel 0 (Twice 12345678-0000-4000-8000-00000000ABCD): block \"TWCE\" written twice"));
}

// The file the malformed cases start from: a vector channel, an operator
// linked to it with its stored value, a float channel and the shared
// device channel.
ProjectFileLayout GoodFile() {
    // The cases address channels and blocks by position, so their order here matters. With the
    // 16-byte header, the records start at offsets 16, 69, 171 and 216 and the file ends at 264.
    // Record 0, for example, takes 4 bytes of size, 16 of type, 4 of shared count and blocks of 9
    // and 20 bytes: 53 in all.
    ProjectFileLayout layout;
    layout.channels = {
        {vop::VectorChannelGuid, {}, {{"KNAM", {'a'}}, {"VCSV", BytesOf(Vec(1, 2, 3))}}},
        {vop::VectorOperatorGuid,
         {},
         {{"KNAM", {'o', 'p'}},
          {"KLNK", Concat({BytesOf<std::uint32_t>(1),
                           [] {
                               // Built by hand to 16 + 4 + 4 = 24 bytes; with the count before it
                               // the block holds 28.
                               Bytes link;
                               AppendGuid(link, vop::VectorChannelGuid);
                               AppendU32(link, 0);  // index
                               AppendU32(link, 0);  // child: channel 0
                               return link;
                           }()})},
          {"VEOT", BytesOf<std::int32_t>(18)},
          {"VECV", BytesOf(Vec(4, 5, 6))}}},
        {vop::FloatChannelGuid, {}, {{"KNAM", {'f'}}, {"FLTV", BytesOf(2.0f)}}},
        {vop::DeviceChannelGuid, {vop::DeviceChannelGuid}, {{"KNAM", {}}}},
    };
    return layout;
}

// The data of channel 1's "KLNK" block: the count (bytes 0 to 3), then its
// one link: GUID (4 to 19), index (20 to 23), child position (24 to 27).
Bytes& LinkEntryOf(ProjectFileLayout& s) { return s.channels[1].blocks[1].data; }

// The damage is done to a fresh copy of the good file. The message is a function of the damaged
// layout because a change of length moves all later offsets, and it is matched as a substring, so
// it may leave out the rest of the text.
struct MalformedCase {
    const char* name;
    std::function<void(ProjectFileLayout&)> damage;
    std::function<std::string(const ProjectFileLayout&)> message;
};

std::string N(std::size_t n) { return std::to_string(n); }

// A plain character pointer, which is why the cases put "offset " + N(...) in parentheses: two
// character pointers cannot be added, but a pointer and the resulting string can.
const char* const kOperator = "channel 1 (VectorOperator 2EAD7434-29D5-4CA1-9700-B6A770FBD7F7): ";

const MalformedCase kMalformed[] = {
    {"empty file", [](ProjectFileLayout& s) { s.truncateTo = 0; },
     [](const ProjectFileLayout&) {
         return "offset 0: the file is truncated: 0 bytes, too short for the magic number";
     }},
    {"wrong magic",
     [](ProjectFileLayout& s) {
         s.magic = {'K', 'E', 'L', 'Q'};
     },
     [](const ProjectFileLayout&) { return "offset 0: wrong magic number \"KELQ\""; }},
    {"truncated header", [](ProjectFileLayout& s) { s.truncateTo = 10; },
     [](const ProjectFileLayout&) {
         return "offset 10: the header is truncated: the file ends after 10 of its 16 bytes";
     }},
    {"newer version", [](ProjectFileLayout& s) { s.version = 2; },
     [](const ProjectFileLayout&) { return "offset 4: unsupported version 2 (this framework reads version 1)"; }},
    {"header size too small", [](ProjectFileLayout& s) { s.headerBytes = 12; },
     [](const ProjectFileLayout&) { return "offset 8: header size 12 is smaller than 16"; }},
    {"header size past the end", [](ProjectFileLayout& s) { s.headerBytes = 1u << 30; },
     [](const ProjectFileLayout&) { return "offset 8: header size 1073741824 runs past the end of the file"; }},
    {"absurd channel count", [](ProjectFileLayout& s) { s.count = 0xFFFFFFFFu; },
     [](const ProjectFileLayout&) { return "offset 12: channel count 4294967295 is absurd"; }},
    {"one channel more than recorded", [](ProjectFileLayout& s) { s.count = 5; },
     [](const ProjectFileLayout& s) {
         // A fifth record is looked for at offset 264, the very end of the file, where nothing is
         // left of its size field.
         return "channel 4: offset " + N(s.Size()) + ": the record size is truncated: 0 of 4 bytes left";
     }},
    {"one channel fewer than recorded", [](ProjectFileLayout& s) { s.count = 3; },
     [](const ProjectFileLayout& s) {
         // Reading stops after three records at offset 216, so the fourth record's 264 - 216 = 48
         // bytes are left over.
         return "offset " + N(s.RecordOffset(3)) + ": " + N(s.Size() - s.RecordOffset(3)) +
                " bytes after the last of the 3 channels";
     }},
    {"file cut inside the last channel", [](ProjectFileLayout& s) { s.truncateTo = s.Size() - 5; },
     [](const ProjectFileLayout& s) {
         // The file is cut to 259 bytes. The last record starts at 216 and its size field takes 4,
         // so 259 - 220 = 39 of its 44 bytes remain.
         return "channel 3: offset " + N(s.RecordOffset(3)) +
                ": the record of 44 bytes runs past the end of the file (39 bytes left)";
     }},
    {"record size too small", [](ProjectFileLayout& s) { s.channels[1].recordSize = 10; },
     [](const ProjectFileLayout& s) {
         // The smallest record is a type GUID of 16 bytes and a shared count of 4, with no shared
         // types and no blocks.
         return "channel 1: offset " + N(s.RecordOffset(1)) +
                ": record size 10 is too small for a channel record (at least 20)";
     }},
    {"record size past the end", [](ProjectFileLayout& s) { s.channels[2].recordSize = 100000; },
     [](const ProjectFileLayout& s) {
         return "channel 2: offset " + N(s.RecordOffset(2)) +
                ": the record of 100000 bytes runs past the end of the file";
     }},
    {"record one byte short of its last block",
     [](ProjectFileLayout& s) {
         // The distance between the two records is 102 bytes, of which 4 are the size field.
         // Subtracting 5 therefore gives 97, one less than the true 98.
         s.channels[1].recordSize = static_cast<std::uint32_t>(s.RecordOffset(2) - s.RecordOffset(1) - 5);
     },
     [](const ProjectFileLayout& s) {
         // The record's end, not the file's, limits a block: the twelfth byte is there in the file
         // but lies outside the declared record.
         return kOperator + ("offset " + N(s.BlockOffset(1, 3))) +
                ": block \"VECV\" declares 12 bytes but only 11 are left in the channel";
     }},
    {"unknown channel type", [](ProjectFileLayout& s) { s.channels[2].type = kUnknownGuid; },
     [](const ProjectFileLayout& s) {
         // The type GUID follows the 4-byte record size, hence the 4 added to the record's offset.
         return "channel 2 (unknown type 12345678-0000-4000-8000-00000000ABCD): offset " + N(s.RecordOffset(2) + 4) +
                ": unknown channel type";
     }},
    {"factory that creates nothing", [](ProjectFileLayout& s) { s.channels[2].type = kNullFactoryGuid; },
     [](const ProjectFileLayout& s) {
         return "channel 2 (NullFactory 0BADFAC7-0000-4000-8000-000000000001): offset " + N(s.RecordOffset(2) + 4) +
                ": the type's factory created no channel";
     }},
    {"block size past its channel", [](ProjectFileLayout& s) { s.channels[1].blocks[2].size = 1000; },
     [](const ProjectFileLayout& s) {
         // After the tag and size at offset 139 come 4 bytes of operation code and the 20-byte
         // "VECV" block: 24 in this record.
         return kOperator + ("offset " + N(s.BlockOffset(1, 2))) +
                ": block \"VEOT\" declares 1000 bytes but only 24 are left in the channel";
     }},
    {"tag twice", [](ProjectFileLayout& s) { s.channels[1].blocks[3].tag = "VEOT"; },
     [](const ProjectFileLayout& s) {
         // The renamed block still has 12 bytes of data, a wrong length for an operation code, yet
         // the repeated tag is what must be reported.
         return kOperator + ("offset " + N(s.BlockOffset(1, 3))) + ": block \"VEOT\" appears twice (first at offset " +
                N(s.BlockOffset(1, 2)) + ")";
     }},
    {"unprintable tag", [](ProjectFileLayout& s) { s.channels[2].blocks[1].tag = std::string("FL\nV"); },
     [](const ProjectFileLayout& s) {
         return "channel 2 (Float BE69CCC4-CFC1-4362-AC81-767D199BBFC3): offset " + N(s.BlockOffset(2, 1)) +
                ": block tag \"FL\\x0AV\" is not printable ASCII";
     }},
    {"operation code of 2 bytes",
     [](ProjectFileLayout& s) {
         // The layout writes a matching size of 2, so the block is well formed and the refusal has
         // to come from the channel that reads it.
         s.channels[1].blocks[2].data = {18, 0};
     },
     [](const ProjectFileLayout& s) {
         return kOperator + ("offset " + N(s.BlockOffset(1, 2))) +
                ": block \"VEOT\" of 2 bytes: the channel refused its data";
     }},
    {"current value of 16 bytes", [](ProjectFileLayout& s) { s.channels[1].blocks[3].data = Bytes(16, 0); },
     [](const ProjectFileLayout& s) {
         return kOperator + ("offset " + N(s.BlockOffset(1, 3))) +
                ": block \"VECV\" of 16 bytes: the channel refused its data";
     }},
    {"link to a channel that does not exist", [](ProjectFileLayout& s) { LinkEntryOf(s)[24] = 7; },
     [](const ProjectFileLayout& s) {
         // The link entry starts 12 bytes into the block: tag, size and link count take 4 each.
         // With four channels the positions 0 to 3 are valid.
         return kOperator + ("offset " + N(s.BlockOffset(1, 1))) +
                ": block \"KLNK\": link 0 (9D045960-EAC2-4C40-9BBF-10F32F7FA305, index 0) at offset " +
                N(s.BlockOffset(1, 1) + 12) + " refers to channel 7, but the file holds 4 channels";
     }},
    {"link to a child of the wrong kind", [](ProjectFileLayout& s) { LinkEntryOf(s)[24] = 2; },
     [](const ProjectFileLayout&) { return "to channel 2: a vector link needs a vector channel"; }},
    {"negative link index", [](ProjectFileLayout& s) { LinkEntryOf(s)[23] = 0x80; },
     [](const ProjectFileLayout&) { return "index -2147483648) at offset"; }},
    {"absurd link count", [](ProjectFileLayout& s) { LinkEntryOf(s)[3] = 0x7F; },
     [](const ProjectFileLayout&) { return "declares 2130706433 links in 24 bytes; each link takes 24"; }},
    {"absurd shared count", [](ProjectFileLayout& s) { s.channels[3].sharedCount = 0x10000000; },
     [](const ProjectFileLayout& s) {
         // The count sits behind the record size and the type, 4 + 16 bytes in. At 16 bytes a
         // GUID, 268435456 types come to 2^32 bytes, which wraps to 0 in 32 bits, so a size check
         // in 32-bit arithmetic would let this count through.
         return "channel 3 (Device E2D1C95B-1B84-4D94-A373-BEBABADF7AEE): offset " + N(s.RecordOffset(3) + 20) +
                ": 268435456 shared types do not fit";
     }},
    {"vector channel shared as the device",
     [](ProjectFileLayout& s) {
         // The real device stops being shared, so the wrong kind is the one error left in the
         // file.
         s.channels[3].shared.clear();
         s.channels[0].shared = {vop::DeviceChannelGuid};
     },
     [](const ProjectFileLayout& s) {
         // The first shared GUID starts after the record size, type and shared count: 4 + 16 + 4 =
         // 24 bytes in.
         return "channel 0 (Vector 9D045960-EAC2-4C40-9BBF-10F32F7FA305): offset " + N(s.RecordOffset(0) + 24) +
                ": the shared channel of type E2D1C95B-1B84-4D94-A373-BEBABADF7AEE must be a device "
                "channel";
     }},
    {"two shared devices", [](ProjectFileLayout& s) { s.channels[2].shared = {vop::DeviceChannelGuid}; },
     [](const ProjectFileLayout& s) {
         // Channel 2 is a float channel and could not be a device either, but the duplicate is
         // expected to be reported first, at the second channel that claims the type.
         return "channel 3 (Device E2D1C95B-1B84-4D94-A373-BEBABADF7AEE): offset " + N(s.RecordOffset(3) + 24) +
                ": shared as E2D1C95B-1B84-4D94-A373-BEBABADF7AEE, as channel 2 is already";
     }},
    {"float value of 8 bytes", [](ProjectFileLayout& s) { s.channels[2].blocks[1].data = Bytes(8, 0); },
     [](const ProjectFileLayout& s) {
         return "channel 2 (Float BE69CCC4-CFC1-4362-AC81-767D199BBFC3): offset " + N(s.BlockOffset(2, 1)) +
                ": block \"FLTV\": holds 8 bytes, expected 4";
     }},
    {"zero byte in a name",
     [](ProjectFileLayout& s) {
         // The block's size counts both bytes, so the zero is part of the name's data and not a
         // terminator to be skipped.
         s.channels[0].blocks[0].data = {'a', 0};
     },
     [](const ProjectFileLayout& s) {
         return "channel 0 (Vector 9D045960-EAC2-4C40-9BBF-10F32F7FA305): offset " + N(s.BlockOffset(0, 0)) +
                ": block \"KNAM\": the channel name holds a zero byte";
     }},
};

// A framework holding a graph of its own, with a shared device channel,
// into which the malformed files are loaded.
class LoadedGraph : public ::testing::Test {
protected:
    // Positions are device 0, operator 1 and vector 2. The state is recorded last, once the graph
    // is complete, for ExpectUntouched to compare with.
    LoadedGraph() {
        RegisterModuleTypes(fw);
        device = fw.AddChannel(vop::DeviceChannelGuid);
        fw.ShareChannel(device);
        Vop_VectorOperator* op = AddOperator(fw, 1);  // AddVectors
        Vop_VectorChannel* v = AddVector(fw, Vec(7, 7, 7));
        LinkOrFail(fw, op, vop::VectorChannelGuid, 0, v);
        // One channel serves as both operands, so the sum is 7 + 7 = 14 in each component.
        LinkOrFail(fw, op, vop::VectorChannelGuid, 1, v);
        before = Save(fw);
        channels.assign(fw.Channels().begin(), fw.Channels().end());
    }

    // Compares the channel pointers as well as the saved bytes: a graph that had been rebuilt with
    // equal content would give the same bytes, but from other objects, and pointers held by a host
    // would dangle.
    void ExpectUntouched() {
        EXPECT_THAT(fw.Channels(), ::testing::ElementsAreArray(channels));
        EXPECT_EQ(Save(fw), before);
        EXPECT_EQ(fw.FindSharedChannel(vop::DeviceChannelGuid), device);
        // Evaluating shows that the links still work, which the list of channels alone would not.
        fw.BeginFrame();
        EXPECT_THAT(static_cast<Vop_VectorOperator*>(channels[1])->GetVector(), BitsEq(Vec(14, 14, 14)));
    }

    Kel_Framework fw;
    Kel_Channel* device = nullptr;
    Bytes before;
    // Pointers into fw's graph, valid only as long as that graph has not been replaced or cleared.
    std::vector<Kel_Channel*> channels;
};

// Confirms that the undamaged layout is accepted, so that a refusal in the malformed cases is due
// to their damage. It also shows a successful load replacing the fixture's three channels with the
// file's four.
TEST_F(LoadedGraph, TheGoodFileLoads) {
    const Bytes file = GoodFile().Build();
    std::string error;
    ASSERT_TRUE(Kel_LoadProject(fw, file.data(), file.size(), &error)) << error;
    ASSERT_EQ(fw.Channels().size(), 4u);
    auto* op = static_cast<Vop_VectorOperator*>(fw.Channels()[1]);
    EXPECT_STREQ(op->GetChannelName(), "op");
    EXPECT_EQ(op->FindLinkedChild(vop::VectorChannelGuid, 0), fw.Channels()[0]);
    // The device stands after the operator in the file, yet the operator must already hold it.
    EXPECT_EQ(static_cast<Kel_Channel*>(op->deviceChannel), fw.Channels()[3]);
    // Operation 18 keeps the stored value, so the result is (4, 5, 6) and not the linked vector
    // (1, 2, 3).
    EXPECT_THAT(op->GetVector(), BitsEq(Vec(4, 5, 6)));
}

TEST_F(LoadedGraph, MalformedFilesNameWhatAndWhereAndLeaveTheGraph) {
    for (const MalformedCase& c : kMalformed) {
        SCOPED_TRACE(c.name);
        ProjectFileLayout layout = GoodFile();
        c.damage(layout);
        const Bytes file = layout.Build();
        std::string error;
        EXPECT_FALSE(Kel_LoadProject(fw, file.data(), file.size(), &error));
        EXPECT_THAT(error, HasSubstr(c.message(layout)));
        // Checked after each case, so a damaged graph is blamed on the file that caused it and the
        // next case starts from a known state.
        ExpectUntouched();
    }
}

TEST_F(LoadedGraph, EveryTruncationOfAGoodFileFailsCleanly) {
    const Bytes file = GoodFile().Build();
    // Stops one short of the full size, which would load. Each shorter file lacks at least the end
    // of the last record, since the header promises four channels.
    for (std::size_t size = 0; size < file.size(); ++size) {
        SCOPED_TRACE(size);
        // A copy of exactly this size, so that reading past it is caught.
        const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
        std::string error;
        EXPECT_FALSE(Kel_LoadProject(fw, cut.data(), cut.size(), &error));
        EXPECT_THAT(error, HasSubstr("offset "));
    }
    // Once after the loop is enough to notice a change: nothing in the loop would restore a graph
    // that one of the loads had altered.
    ExpectUntouched();
}

TEST_F(LoadedGraph, FilesOnDiskRoundTripAndNameThePathOnFailure) {
    const std::string path = ::testing::TempDir() + "persistence_round_trip.kelp";
    std::string error;
    ASSERT_TRUE(Kel_SaveProjectFile(fw, path, &error)) << error;
    ASSERT_TRUE(Kel_SaveProjectFile(fw, path, &error)) << error;  // over an existing file
    Kel_Framework other;
    RegisterModuleTypes(other);
    ASSERT_TRUE(Kel_LoadProjectFile(other, path, &error)) << error;
    // A second framework loads the file, and its bytes must match those taken from memory in the
    // fixture.
    EXPECT_EQ(Save(other), before);

    {
        // The inner scope closes the stream, so the four bytes are on disk before the file is
        // loaded.
        std::ofstream damaged(path, std::ios::binary | std::ios::trunc);
        damaged << "KELP";
    }
    EXPECT_FALSE(Kel_LoadProjectFile(fw, path, &error));
    // The magic number is complete, so the error is the header ending at offset 4, with the path
    // put in front of the message.
    EXPECT_THAT(error, HasSubstr(path + ": offset 4: the header is truncated"));
    // Removed both to clean up and to make the next load fail at opening the file.
    std::remove(path.c_str());
    EXPECT_FALSE(Kel_LoadProjectFile(fw, path, &error));
    EXPECT_THAT(error, HasSubstr("cannot open " + path));
    ExpectUntouched();
}

}  // namespace
