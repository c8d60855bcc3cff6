// Deep graphs: every operator evaluates its operands from inside its own
// evaluation, so the host gives the frames a stack sized from the graph's
// depth. These tests measure what one level of nesting takes in this build
// (against the figure the host reserves) and run a chain of a million
// operators through the built host.
#include <gtest/gtest.h>

#include <pthread.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "codes.h"
#include "deep_stack.h"
#include "framework/project_file.h"
#include "graph.h"
#include "kel/vector_channel.h"
#include "plugin_loader.h"
#include "scene.h"
#include "support.h"
#include "vop/guids.h"

namespace {

using demo_test::HostRun;
using demo_test::RunHost;
using demo_test::TempDir;

// A chain of operators of one code: each reads the one before as v0, and
// every other operand it may read is there too, so that each code goes as
// deep into its operation as it can.
std::string ChainScene(int code, int length) {
    std::ostringstream s;
    s << "frames = 1\nshow = [\"op" << length - 1 << "\"]\n"
      << "[camera]\neye = [0, 0, -10]\nat = [0, 0, 0]\n"
      << "[cursor]\npath = [400, 300]\n"
      << "[[channel]]\nname = \"base\"\ntype = \"vector\"\nvalue = [1, 2, 3]\n"
      << "[[channel]]\nname = \"two\"\ntype = \"float\"\nvalue = 2\n"
      << "[[channel]]\nname = \"m\"\ntype = \"matrix\"\ntranslation = [1, 0, 0]\n"
      << "[[channel]]\nname = \"obj\"\ntype = \"object\"\nfirst = [1, 0, 0]\n";
    for (int i = 0; i < length; ++i) {
        s << "[[operator]]\nname = \"op" << i << "\"\noperationType = " << code << "\noperands = { v0 = \""
          << (i == 0 ? std::string("base") : "op" + std::to_string(i - 1))
          << "\", v1 = \"base\", f0 = \"two\", m0 = \"m\", o0 = \"obj\" }\n";
    }
    return s.str();
}

struct Loaded {
    Loaded() : folder(std::filesystem::path(VOP_MODULE_FILE).parent_path().string(), vop_host::MakePlatformLoader()) {
        vop_host::RegisterHostTypes(framework);
    }
    vop_host::PluginFolder folder;
    Kel_Framework framework;
};

// Runs work on a thread whose stack is filled with a pattern first, and
// returns how many bytes of it the work touched.
std::size_t StackTouchedBy(const std::function<void()>& work) {
    constexpr std::size_t kBytes = std::size_t{32} << 20;
    std::vector<unsigned char> stack(kBytes, 0xA5);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstack(&attributes, stack.data(), stack.size());
    pthread_t thread;
    auto start = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    EXPECT_EQ(pthread_create(&thread, &attributes, start, const_cast<std::function<void()>*>(&work)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    // The stack grows down: the lowest byte changed marks the depth.
    std::size_t untouched = 0;
    while (untouched < stack.size() && stack[untouched] == 0xA5) ++untouched;
    return stack.size() - untouched;
}

TEST(DeepGraphs, EachLevelOfNestingFitsTheStackTheHostReserves) {
    Loaded host;
    std::string error;
    ASSERT_TRUE(vop_host::RegisterVectorOperator(host.framework, host.folder, &error)) << error;
    constexpr int kShallow = 200, kDeep = 600;
    std::size_t worst = 0;
    int worstCode = -1;
    for (const vop_host::OperationInfo& op : vop_host::Operations()) {
        SCOPED_TRACE(op.code);
        vop_host::Scene scene;
        vop_host::Diagnostics diagnostics;
        ASSERT_TRUE(vop_host::ParseScene(ChainScene(op.code, kDeep), "chain.toml", &scene, &diagnostics));
        ASSERT_TRUE(vop_host::BuildGraph(scene, host.framework, &error)) << error;
        ASSERT_EQ(host.framework.LinkDepth(), std::size_t(kDeep) + 1);
        // The operators come last, in order: the top of a chain of n is
        // the n-th of them.
        const auto channels = host.framework.Channels();
        auto stackOf = [&](int length) {
            auto* top = static_cast<Vop_VectorChannel*>(channels[channels.size() - std::size_t(kDeep - length + 1)]);
            return StackTouchedBy([&] {
                host.framework.BeginFrame();
                top->GetVector();
            });
        };
        const std::size_t shallow = stackOf(kShallow);
        const std::size_t deep = stackOf(kDeep);
        const std::size_t perLevel = deep > shallow ? (deep - shallow) / (kDeep - kShallow) : 0;
        if (perLevel > worst) {
            worst = perLevel;
            worstCode = op.code;
        }
    }
    // The host keeps twice what the deepest code takes, at least.
    std::printf("stack per level: %zu bytes (code %d); the host reserves %zu\n", worst, worstCode,
                vop_host::StackBytesPerLevel());
    EXPECT_GT(worst, 0u);
    EXPECT_LE(2 * worst, vop_host::StackBytesPerLevel()) << "code " << worstCode;
}

TEST(DeepGraphs, DepthBeyondTheLimitIsRefusedNamingIt) {
    EXPECT_GE(vop_host::kMaxLinkDepth, 1000000u);
    EXPECT_GE(vop_host::StackBytesFor(vop_host::kMaxLinkDepth), vop_host::kMaxLinkDepth * vop_host::StackBytesPerLevel());
    Kel_Framework framework;
    std::string error;
    std::size_t depth = 0;
    EXPECT_TRUE(vop_host::CheckLinkDepth(framework, &depth, &error));
    EXPECT_EQ(depth, 0u);
    Kel_Channel* previous = framework.AddChannel(vop::FloatChannelGuid);
    for (int i = 0; i < 4; ++i) {
        Kel_Channel* next = framework.AddChannel(vop::FloatChannelGuid);
        ASSERT_TRUE(framework.Link(next, vop::TimeChannelGuid, 0, previous, &error)) << error;
        previous = next;
    }
    // Five channels, four links on the chain: four levels.
    EXPECT_TRUE(vop_host::CheckLinkDepth(framework, &depth, &error, 4));
    EXPECT_EQ(depth, 4u);
    EXPECT_FALSE(vop_host::CheckLinkDepth(framework, &depth, &error, 3));
    EXPECT_EQ(depth, 4u);
    EXPECT_EQ(error, "the graph's links nest 4 levels deep, more than the 3 this host evaluates");
    // One channel without links: no level.
    Kel_Framework single;
    single.AddChannel(vop::FloatChannelGuid);
    EXPECT_TRUE(vop_host::CheckLinkDepth(single, &depth, &error, 0));
    EXPECT_EQ(depth, 0u);
}

// The bytes of a project file, written here directly (the layout is
// docs/project-file.md), so that the test spends its time in the host.
class ProjectBytes {
public:
    explicit ProjectBytes(std::uint32_t channels) {
        bytes_ = {'K', 'E', 'L', 'P'};
        U32(1);
        U32(16);
        U32(channels);
    }
    void U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
    void F32(float f) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        U32(bits);
    }
    void Guid(const GUID& g) {
        U32(g.Data1);
        for (unsigned half : {unsigned{g.Data2}, unsigned{g.Data3}}) {
            bytes_.push_back(static_cast<unsigned char>(half));
            bytes_.push_back(static_cast<unsigned char>(half >> 8));
        }
        bytes_.insert(bytes_.end(), g.Data4, g.Data4 + 8);
    }
    void Text(const std::string& t) { bytes_.insert(bytes_.end(), t.begin(), t.end()); }
    // A record: its size is filled in by End.
    void Begin(const GUID& type) {
        record_ = bytes_.size();
        U32(0);
        Guid(type);
        U32(0);  // shared as nothing
    }
    void Block(const char* tag, std::uint32_t size) {
        Text(std::string(tag, 4));
        U32(size);
    }
    void End() {
        const std::uint32_t size = static_cast<std::uint32_t>(bytes_.size() - record_ - 4);
        for (int i = 0; i < 4; ++i) bytes_[record_ + std::size_t(i)] = static_cast<unsigned char>(size >> (8 * i));
    }
    const std::vector<unsigned char>& Bytes() const { return bytes_; }

private:
    std::vector<unsigned char> bytes_;
    std::size_t record_ = 0;
};

// A constant track of one key: mode, components, key count, frame, values.
void ConstantTrack(ProjectBytes& p, const std::vector<float>& value) {
    p.U32(0);
    p.U32(static_cast<std::uint32_t>(value.size()));
    p.U32(1);
    p.U32(0);
    for (float v : value) p.F32(v);
}

// A million operators, each adding the base (1, 0, 0) to the one before,
// loaded and run by the built host, which must give the value of the plain
// recursive evaluation: 1000001.
// Where a level may take more than 1 KiB of stack (unoptimised and
// sanitizer builds, in which a million take 3 to 7.7 GB with the graph),
// a quarter of a million, so that the run stays well under 4 GiB.
TEST(DeepGraphs, AMillionOperatorChainRunsInTheHost) {
    const std::uint32_t kLength = vop_host::StackBytesPerLevel() <= 1024 ? 1000000 : 250000;
    TempDir dir("deep");
    {
        ProjectBytes p(kLength + 2);
        p.Begin(vop_host::SceneSettingsGuid);
        p.Block("KNAM", 8);
        p.Text("settings");
        p.Block("DSCN", 4 + 4 + 20 + 4 + 8);
        p.U32(0);  // no title
        p.U32(2);  // frames
        ConstantTrack(p, {1.0f});
        p.U32(1);
        p.U32(4);
        p.Text("last");
        p.End();
        p.Begin(vop_host::AnimatedVectorGuid);
        p.Block("KNAM", 4);
        p.Text("base");
        p.Block("DVEC", 28);
        ConstantTrack(p, {1, 0, 0});
        p.End();
        for (std::uint32_t i = 0; i < kLength; ++i) {
            p.Begin(vop::VectorOperatorGuid);
            const bool last = i + 1 == kLength;
            p.Block("KNAM", last ? 4 : 0);
            if (last) p.Text("last");
            p.Block("KLNK", 4 + 2 * 24);
            p.U32(2);
            p.Guid(vop::VectorChannelGuid);
            p.U32(0);
            p.U32(i == 0 ? 1 : i + 1);  // the one before
            p.Guid(vop::VectorChannelGuid);
            p.U32(1);
            p.U32(1);  // the base
            p.Block("VEOT", 4);
            p.U32(1);  // AddVectors
            p.End();
        }
        std::ofstream(dir / "chain.vop", std::ios::binary)
            .write(reinterpret_cast<const char*>(p.Bytes().data()), static_cast<std::streamsize>(p.Bytes().size()));
    }
    // Under AddressSanitizer the host's stack frames would each take a slot
    // of its fake stack for finding uses after return, whose search for a
    // free slot does not scale to a million nested frames; that one check
    // is off for this run (the others stay).
    const char* options = std::getenv("ASAN_OPTIONS");
    const std::string asan = "ASAN_OPTIONS=" + demo_test::ShellQuote(std::string(options != nullptr ? options : "") +
                                                                     ":detect_stack_use_after_return=0");
    const HostRun run = RunHost({"run", dir / "chain.vop", "--csv", dir / "chain.csv"}, {asan});
    ASSERT_EQ(run.exit, 0) << run.err;
    const demo_test::Csv csv = demo_test::ParseCsv(demo_test::ReadFile(dir / "chain.csv"));
    ASSERT_EQ(csv.rows.size(), 2u);
    EXPECT_EQ(csv.At(0, "last.x"), double(kLength) + 1);
    EXPECT_EQ(csv.At(1, "last.x"), double(kLength) + 1);
    EXPECT_EQ(csv.At(1, "last.y"), 0.0);
}

// A chain of operators of code 3 (VectorNormalize), each reading the one
// before, over the base (1, 0, 0): as many levels deep as it is long, and
// (1, 0, 0) at its top when every level is evaluated.
std::string NormalizeChainProject(const TempDir& dir, std::uint32_t length) {
    ProjectBytes p(length + 2);
    p.Begin(vop_host::SceneSettingsGuid);
    p.Block("DSCN", 4 + 4 + 20 + 4 + 7);
    p.U32(0);  // no title
    p.U32(1);  // frames
    ConstantTrack(p, {1.0f});
    p.U32(1);
    p.U32(3);
    p.Text("top");
    p.End();
    p.Begin(vop_host::AnimatedVectorGuid);
    p.Block("DVEC", 28);
    ConstantTrack(p, {1, 0, 0});
    p.End();
    for (std::uint32_t i = 0; i < length; ++i) {
        p.Begin(vop::VectorOperatorGuid);
        if (i + 1 == length) {
            p.Block("KNAM", 3);
            p.Text("top");
        }
        p.Block("KLNK", 4 + 24);
        p.U32(1);
        p.Guid(vop::VectorChannelGuid);
        p.U32(0);
        p.U32(i + 1);  // the one before, the base for the first
        p.Block("VEOT", 4);
        p.U32(3);
        p.End();
    }
    const std::string path = dir / ("chain-" + std::to_string(length) + ".vop");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(p.Bytes().data()), static_cast<std::streamsize>(p.Bytes().size()));
    return path;
}

// The limit counts levels as its message names them: a chain of exactly
// kMaxLinkDepth operators runs, one more is refused. Where a level may
// take more than 1 KiB of stack (unoptimised and sanitizer builds, whose
// frames are several times larger), the deepest chain is loaded and
// checked against the limit but not run: its two million levels would
// take more than 4 GiB of stack, and the million-operator chain above runs
// there.
TEST(DeepGraphs, TheDeepestChainRunsAndOneLevelMoreIsRefused) {
    TempDir dir("edge");
    const char* options = std::getenv("ASAN_OPTIONS");
    const std::string asan = "ASAN_OPTIONS=" + demo_test::ShellQuote(std::string(options != nullptr ? options : "") +
                                                                     ":detect_stack_use_after_return=0");
    const auto length = static_cast<std::uint32_t>(vop_host::kMaxLinkDepth);
    const std::string deepest = NormalizeChainProject(dir, length);
    if (vop_host::StackBytesPerLevel() <= 1024) {
        const HostRun run = RunHost({"run", deepest, "--csv", "-"}, {asan});
        ASSERT_EQ(run.exit, 0) << run.err;
        EXPECT_EQ(run.out, "frame,top.x,top.y,top.z\n0,1,0,0\n");
    } else {
        const HostRun check = RunHost({"check", deepest}, {asan});
        ASSERT_EQ(check.exit, 0) << check.err;
        EXPECT_NE(check.out.find("ok: the project file loads"), std::string::npos) << check.out;
    }
    std::filesystem::remove(deepest);

    const std::string deeper = NormalizeChainProject(dir, length + 1);
    const HostRun refused = RunHost({"run", deeper}, {asan});
    EXPECT_EQ(refused.exit, 1);
    EXPECT_EQ(refused.err, "vop-demo: " + deeper + ": the graph's links nest 2000001 levels deep, more than the 2000000 "
                           "this host evaluates\n");
}

}  // namespace
