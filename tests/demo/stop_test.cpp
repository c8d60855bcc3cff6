// Stopping the host library's long steps: the scene reader, the graph
// builder and the picture each ask the stop request they are handed often
// enough, and end at its first true answer.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "graph.h"
#include "host_process.h"
#include "output.h"
#include "scene.h"

namespace {

// A scene of about this many bytes: vector channels and a long list of
// values, so that the parser and the reader both have much to do.
std::string LargeScene(std::size_t bytes) {
    std::string text = "frames = 2\nshow = [\"v0\"]\n[[channel]]\nname = \"list\"\ntype = \"float\"\nvalue = { values = [";
    for (int i = 0; i < 50000; ++i) text += std::to_string(i % 97) + ".5, ";
    text += "] }\n";
    for (int i = 0; text.size() < bytes; ++i) {
        text += "[[channel]]\nname = \"v" + std::to_string(i) + "\"\ntype = \"vector\"\nvalue = [1, 2, 3]\n";
    }
    return text;
}

// A stop request that answers true from its n-th question on (never when
// n is 0), counting the questions.
struct CountingStop {
    int stopAt = 0;
    int asked = 0;
    vop_host::StopRequest Request() {
        return [this] { return ++asked >= stopAt && stopAt != 0; };
    }
};

// One channel of a million values: its text parsed in a few windows, its
// values read from the slices of the list.
std::string ListScene() {
    std::string text = "show = [\"list\"]\n[[channel]]\nname = \"list\"\ntype = \"float\"\nvalue = { values = [";
    for (int i = 0; i < 1000000; ++i) text += "1, ";
    return text + "] }\n";
}

TEST(Stopping, TheSceneReaderAsksAsItParsesAndAsItReadsValues) {
    const std::string text = ListScene();
    CountingStop never;
    vop_host::Scene scene;
    vop_host::Diagnostics diagnostics;
    ASSERT_TRUE(vop_host::ParseScene(text, "list.toml", &scene, &diagnostics, never.Request()));
    EXPECT_GE(static_cast<std::size_t>(never.asked), text.size() / (std::size_t{64} << 10) + 1000000 / 4096);
    CountingStop stop{never.asked};
    vop_host::Diagnostics none;
    EXPECT_FALSE(vop_host::ParseScene(text, "list.toml", &scene, &none, stop.Request()));
    EXPECT_EQ(stop.asked, never.asked);
}

TEST(Stopping, TheSceneReaderEndsAtTheFirstStopWhereverItComes) {
    const std::string text = LargeScene(std::size_t{2} << 20);
    CountingStop never;
    vop_host::Scene scene;
    vop_host::Diagnostics diagnostics;
    ASSERT_TRUE(vop_host::ParseScene(text, "large.toml", &scene, &diagnostics, never.Request()));
    // Asked at least once for every 64 KiB the parser reads, and again as
    // the values and channels are read.
    const int total = never.asked;
    EXPECT_GE(static_cast<std::size_t>(total), text.size() / (std::size_t{64} << 10));
    EXPECT_GT(scene.channels.size(), 10000u);
    // A stop at the first question, in the middle of the parse, at its
    // last question (the values and channels being read): the reading ends
    // there, false, and asks no more.
    for (const int at : {1, total / 4, total - 1, total}) {
        SCOPED_TRACE(at);
        CountingStop stop{at};
        vop_host::Diagnostics none;
        EXPECT_FALSE(vop_host::ParseScene(text, "large.toml", &scene, &none, stop.Request()));
        EXPECT_EQ(stop.asked, at);
        EXPECT_TRUE(none.empty());
    }
}

TEST(Stopping, TheGraphBuilderEndsAtTheFirstStop) {
    vop_host::Scene scene;
    vop_host::Diagnostics diagnostics;
    ASSERT_TRUE(vop_host::ParseScene(LargeScene(std::size_t{1} << 20), "large.toml", &scene, &diagnostics));
    CountingStop never;
    {
        Kel_Framework framework;
        vop_host::RegisterHostTypes(framework);
        std::string error;
        ASSERT_TRUE(vop_host::BuildGraph(scene, framework, &error, never.Request())) << error;
        EXPECT_GE(static_cast<std::size_t>(never.asked), scene.channels.size() / 4096);
    }
    for (const int at : {1, never.asked}) {
        SCOPED_TRACE(at);
        Kel_Framework framework;
        vop_host::RegisterHostTypes(framework);
        CountingStop stop{at};
        std::string error;
        EXPECT_FALSE(vop_host::BuildGraph(scene, framework, &error, stop.Request()));
        EXPECT_EQ(error, "interrupted");
        EXPECT_EQ(stop.asked, at);
        EXPECT_LT(framework.Channels().size(), scene.channels.size());
    }
}

TEST(Stopping, ThePictureIsToldInStepsAndWritesNothingOnceStopped) {
    vop_host::RunResult result;
    result.frames = 300000;
    for (const char* name : {"a", "b", "c"}) {
        vop_host::Series s;
        s.name = name;
        for (std::int64_t f = 0; f < result.frames; ++f) {
            s.values.insert(s.values.end(), {float(f), float(f % 7), -float(f)});
        }
        result.series.push_back(std::move(s));
    }
    std::vector<std::pair<std::int64_t, std::int64_t>> told;
    std::ostringstream whole;
    demo::WriteSvg(whole, result, "s.toml", [&](std::int64_t done, std::int64_t total) { told.emplace_back(done, total); });
    // A step for each panel, then the writing, the last one all of it.
    const std::vector<std::pair<std::int64_t, std::int64_t>> steps = {{1, 4}, {2, 4}, {3, 4}, {4, 4}};
    EXPECT_EQ(told, steps);
    EXPECT_NE(whole.str().find("</svg>"), std::string::npos);
    // Stopped in a panel's values, or between two panels.
    for (const int at : {1, 3, 7}) {
        SCOPED_TRACE(at);
        CountingStop stop{at};
        std::ostringstream out;
        demo::WriteSvg(out, result, "s.toml", {}, stop.Request());
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(stop.asked, at);
    }
}

}  // namespace

namespace {

using demo_test::TempDir;

// The resident size of a process in bytes, or 0 once it is gone.
[[maybe_unused]] std::size_t Resident(pid_t process) {
    std::ifstream statm("/proc/" + std::to_string(process) + "/statm");
    std::size_t pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Ctrl-C while the host parses a large scene: it stops there, says so and
// exits 130, leaving the old output and no temporary. Told by memory, not
// by a clock: the host may take 128 MiB, five times the scene, in which
// it reads the scene but runs out of memory long before the parser's tree
// of all of it is built (which the test then sees, exit 1). Not under the
// address sanitizer, whose shadow memory no such limit leaves room for.
TEST(Stopping, AnInterruptDuringTheParseEndsItThere) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STOP_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(STOP_TEST_ASAN)
    GTEST_SKIP() << "a limit on the address space and the address sanitizer do not go together";
#else
    TempDir dir("parse");
    const std::string text = LargeScene(std::size_t{24} << 20);
    const std::string scene = dir.Write("large.toml", text);
    dir.Write("v.csv", "old values\n");
    demo_test::StartOptions limited;
    limited.memoryLimit = rlim_t{128} << 20;
    const pid_t host = demo_test::Start({"run", scene, "--no-table", "--csv", dir / "v.csv"}, dir, limited);
    ASSERT_GT(host, 0);
    // Once the scene is read whole, the parse has begun.
    ASSERT_TRUE(demo_test::WaitFor([&] { return Resident(host) > text.size(); }));
    ::kill(host, SIGINT);
    EXPECT_EQ(demo_test::Wait(host), 130);
    EXPECT_EQ(demo_test::ReadFile(dir / "host.err"), "vop-demo: interrupted\n");
    EXPECT_EQ(demo_test::ReadFile(dir / "v.csv"), "old values\n");
    EXPECT_EQ(demo_test::Files(dir), (std::vector<std::string>{"host.err", "host.out", "large.toml", "v.csv"}));
#endif
}

}  // namespace
