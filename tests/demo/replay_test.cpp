// vop-demo run --replay: a session's frames run in place of the scene's
// own, one row a frame; a scene and its project file give the same bits;
// a session that cannot be read, or an output over it, ends with a message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session.h"
#include "support.h"

namespace {

using demo_test::HostRun;
using demo_test::RunHost;
using demo_test::TempDir;

std::string SessionFile(const TempDir& dir, const std::vector<vop_host::SessionFrame>& frames) {
    std::vector<unsigned char> bytes;
    vop_host::AppendSessionHeader(&bytes);
    for (const vop_host::SessionFrame& f : frames) vop_host::AppendSessionFrame(f, &bytes);
    return dir.Write("recorded.session", std::string(bytes.begin(), bytes.end()));
}

vop_host::SessionFrame At(std::int64_t frame, double fraction, float step) {
    vop_host::SessionFrame f;
    f.input.frame = frame;
    f.input.fraction = fraction;
    f.input.timeStep = step;
    return f;
}

TEST(Replay, ASessionsFramesRunInPlaceOfTheScenesOwn) {
    TempDir dir("replay");
    // examples/filters.toml by elapsed time: a quarter of a frame (0.125 s
    // of its 0.5) each time, the third frame held.
    std::vector<vop_host::SessionFrame> frames = {At(0, 0.0, 0.125f), At(0, 0.25, 0.125f), At(0, 0.5, 0.125f),
                                              At(0, 0.75, 0.125f)};
    frames[2].evaluated = false;
    const std::string session = SessionFile(dir, frames);
    const HostRun scene = RunHost({"run", demo_test::Example("filters.toml"), "--replay", session, "--csv", "-",
                                   "--save", dir / "filters.vop"});
    ASSERT_EQ(scene.exit, 0) << scene.err;
    const demo_test::Csv csv = demo_test::ParseCsv(scene.out);
    ASSERT_EQ(csv.rows.size(), 4u) << scene.out;
    for (std::size_t f = 0; f < 4; ++f) EXPECT_EQ(csv.At(f, "frame"), double(f));
    // The mover's quarter frame over 0.125 s: (1, 2, 3) / 4 / (0.125 x 0.04).
    EXPECT_EQ(csv.At(0, "speed.x"), 0.0);
    EXPECT_NEAR(csv.At(1, "speed.x"), 50.0, 1e-3);
    EXPECT_NEAR(csv.At(1, "speed.z"), 150.0, 1e-3);
    // Held: the values of the frame before; then a step of two quarters.
    EXPECT_EQ(csv.At(2, "speed.x"), csv.At(1, "speed.x"));
    EXPECT_NEAR(csv.At(3, "speed.x"), 100.0, 1e-3);
    // The target is on its way from 0 to 8 (frame 1): 2 at a quarter.
    EXPECT_EQ(csv.At(1, "smooth.x"), 1.0);  // half of 2
    // The project file saved from the scene gives the same bits.
    const HostRun project = RunHost({"run", dir / "filters.vop", "--replay", session, "--csv", "-"});
    ASSERT_EQ(project.exit, 0) << project.err;
    EXPECT_EQ(project.out, scene.out);
    // --frames runs the first frames of the session.
    const HostRun two = RunHost({"run", demo_test::Example("filters.toml"), "--replay", session, "--frames", "2",
                                 "--csv", "-"});
    ASSERT_EQ(two.exit, 0) << two.err;
    EXPECT_EQ(demo_test::ParseCsv(two.out).rows.size(), 2u);
}

// A scene without a camera or a cursor of its own runs on the viewer's:
// the camera from (0, 0, -10) and the recorded cursor, moved from its
// window's place to the camera's client area.
TEST(Replay, AGraphWithoutACameraOrACursorRunsOnTheHostsOwn) {
    TempDir dir("replay-defaults");
    const std::string scene = dir.Write("pick.toml",
                                        "show = [\"back\"]\n"
                                        "[[operator]]\nname = \"pick\"\noperationType = \"CursorPlanePick\"\n"
                                        "[[operator]]\nname = \"back\"\noperationType = \"ProjectVectorToScreen\"\n"
                                        "operands = { v0 = \"pick\" }\n");
    vop_host::SessionFrame f = At(0, 0.0, 1.0f / 60.0f);
    f.input.cursor.point = CursorPoint{500, 350};
    f.origin = CursorPoint{100, 50};
    f.input.clientWidth = 640;
    f.input.clientHeight = 480;
    const HostRun run = RunHost({"run", scene, "--replay", SessionFile(dir, {f}), "--csv", "-"});
    ASSERT_EQ(run.exit, 0) << run.err;
    const demo_test::Csv csv = demo_test::ParseCsv(run.out);
    ASSERT_EQ(csv.rows.size(), 1u) << run.out;
    EXPECT_NEAR(csv.At(0, "back.x"), 400.0, 1e-3) << run.out;
    EXPECT_NEAR(csv.At(0, "back.y"), 300.0, 1e-3) << run.out;
}

TEST(Replay, ASessionThatCannotBeReadEndsTheRunSayingWhy) {
    TempDir dir("replay-bad");
    const std::string session = SessionFile(dir, {At(0, 0.0, 0.5f)});
    const std::string broken = dir.Write("broken.session", "VOPSESS");
    const struct {
        const char* what;
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {"no such file", {"--replay", dir / "none.session"}, "none.session: cannot be opened: "},
        {"not a session", {"--replay", broken}, "broken.session: not a session file"},
        {"the CSV over the session", {"--replay", session, "--csv", session}, "it is the input file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"run", demo_test::Example("filters.toml")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const HostRun run = RunHost(args);
        EXPECT_EQ(run.exit, 1);
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    }
    EXPECT_EQ(demo_test::ReadFile(session).size(), vop_host::kSessionHeaderBytes + vop_host::kSessionRecordBytes);
}

}  // namespace
