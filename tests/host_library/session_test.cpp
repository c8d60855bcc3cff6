// Sessions: the frames' inputs kept in a file of a fixed layout and read
// back bit for bit, every malformed file refused with what is wrong and
// where, and a session run again giving the values the host that recorded
// it saw (held frames, a graph built anew, a cursor moved with its window).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "codes.h"
#include "frame_step.h"
#include "graph.h"
#include "kel/guids.h"
#include "plugin_loader.h"
#include "run.h"
#include "scene.h"
#include "session.h"
#include "support.h"

namespace {

using vop_host::SessionFrame;

// A frame whose values differ from one another, so that a field read from another's place shows.
// The layout test relies on these numbers: element 6 of the view is 0.5 * 6 - 3 = 0, element 15 is
// 4.5, and the projection runs from -1/3 to -1/18. Changing one here means changing it there too.
SessionFrame Sample() {
    SessionFrame f;
    f.input.frame = 7;
    f.input.fraction = 0.1;
    f.input.timeStep = 1.0f / 60.0f;
    f.input.cursor.point = CursorPoint{-3, 1200};
    f.input.cursor.state = 1;
    f.input.clientWidth = 720;
    f.input.clientHeight = 400;
    f.origin = CursorPoint{60, -5};
    f.evaluated = false;
    f.rebuilt = true;
    f.input.camera.set = true;
    for (int i = 0; i < 16; ++i) {
        f.input.camera.view.m[i / 4][i % 4] = 0.5f * float(i) - 3.0f;
        f.input.camera.projection.m[i / 4][i % 4] = -1.0f / float(i + 3);
    }
    return f;
}

// Builds a session in memory through the two append functions: the header once, then one record a
// frame, in the order given.
std::vector<unsigned char> File(const std::vector<SessionFrame>& frames) {
    std::vector<unsigned char> bytes;
    vop_host::AppendSessionHeader(&bytes);
    for (const SessionFrame& f : frames) vop_host::AppendSessionFrame(f, &bytes);
    return bytes;
}

// Floating-point fields are compared by their bytes, not with ==: a NaN must equal the same NaN,
// and -0.0 must not pass for 0.0. A field added to a frame has to be added here as well, or its
// loss goes unnoticed.
bool Same(const SessionFrame& a, const SessionFrame& b) {
    const vop_host::FrameInput &x = a.input, &y = b.input;
    return x.frame == y.frame && std::memcmp(&x.fraction, &y.fraction, sizeof x.fraction) == 0 &&
           std::memcmp(&x.timeStep, &y.timeStep, sizeof x.timeStep) == 0 && x.cursor.onScreen == y.cursor.onScreen &&
           x.cursor.point.x == y.cursor.point.x && x.cursor.point.y == y.cursor.point.y &&
           x.cursor.state == y.cursor.state && x.clientWidth == y.clientWidth && x.clientHeight == y.clientHeight &&
           x.camera.set == y.camera.set && std::memcmp(&x.camera.view, &y.camera.view, sizeof x.camera.view) == 0 &&
           std::memcmp(&x.camera.projection, &y.camera.projection, sizeof x.camera.projection) == 0 &&
           a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.evaluated == b.evaluated &&
           a.rebuilt == b.rebuilt;
}

TEST(Session, FramesComeBackBitForBit) {
    SessionFrame plain;
    plain.input.cursor.onScreen = false;
    // Negative zero equals zero under ==, so only the byte comparison in Same can tell that the
    // sign bit survived.
    plain.input.timeStep = -0.0f;
    SessionFrame nan = Sample();
    // A NaN in a camera matrix is kept as it is, while a NaN fraction makes the reader refuse the
    // file.
    nan.input.camera.view._23 = std::numeric_limits<float>::quiet_NaN();
    // The largest double below 1, the top of the range a fraction may have; 1 itself is refused.
    nan.input.fraction = std::nextafter(1.0, 0.0);
    const std::vector<SessionFrame> frames = {Sample(), plain, nan};
    const std::vector<unsigned char> bytes = File(frames);
    ASSERT_EQ(bytes.size(), vop_host::kSessionHeaderBytes + 3 * vop_host::kSessionRecordBytes);
    std::vector<SessionFrame> read;
    std::string error;
    ASSERT_TRUE(vop_host::ReadSession(bytes.data(), bytes.size(), &read, &error)) << error;
    ASSERT_EQ(read.size(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_TRUE(Same(read[i], frames[i])) << "frame " << i;
    // Without a pose the matrices are not kept.
    EXPECT_FALSE(read[1].input.camera.set);
}

// The layout is the file's documented form (docs/session-file.md): every
// field at its place, little-endian.
TEST(Session, TheLayoutOfAFile) {
    const std::vector<unsigned char> bytes = File({Sample()});
    // Puts the value together byte by byte, lowest first, so the check does not depend on the byte
    // order of the machine that runs it.
    auto u32 = [&](std::size_t at) {
        return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16 |
               std::uint32_t(bytes[at + 3]) << 24;
    };
    // Copies the bits into a float instead of converting the number: 0x3F800000 must come out as
    // 1.0, not as 1065353216.
    auto f32 = [&](std::size_t at) {
        const std::uint32_t b = u32(at);
        float v;
        std::memcpy(&v, &b, sizeof v);
        return v;
    };
    // The length is passed because the signature ends in a NUL; without it the string would stop
    // after 7 characters and never equal the 8 bytes read.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), std::string("VOPSESS\0", 8));
    EXPECT_EQ(u32(8), 1u);
    // The size of a record: 52 bytes of flags and plain fields, then two matrices of 16 floats, 52
    // + 64 + 64 = 180.
    EXPECT_EQ(u32(12), 180u);
    const std::size_t r = 16;
    EXPECT_EQ(u32(r + 0), 2u | 4u | 8u);  // rebuilt, on the screen, posed; held
    // The track frame takes 64 bits, low word first, so 7 is followed by a zero word.
    EXPECT_EQ(u32(r + 4), 7u);
    EXPECT_EQ(u32(r + 8), 0u);
    const double fraction = 0.1;
    // The fraction is a double at offset 12, which is not a multiple of 8; its bits are compared
    // as two 32-bit halves, the low one first.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &fraction, sizeof bits);
    EXPECT_EQ(u32(r + 12), std::uint32_t(bits & 0xFFFFFFFFu));
    EXPECT_EQ(u32(r + 16), std::uint32_t(bits >> 32));
    EXPECT_EQ(f32(r + 20), 1.0f / 60.0f);
    EXPECT_EQ(std::int32_t(u32(r + 24)), -3);
    EXPECT_EQ(u32(r + 28), 1200u);
    EXPECT_EQ(u32(r + 32), 1u);
    EXPECT_EQ(u32(r + 36), 60u);
    EXPECT_EQ(std::int32_t(u32(r + 40)), -5);
    EXPECT_EQ(u32(r + 44), 720u);
    EXPECT_EQ(u32(r + 48), 400u);
    // Matrices are stored row by row, 4 bytes an element. Row 2, column 3 is element 1 * 4 + 2 =
    // 6; the projection starts 64 bytes after the view, at 52 + 64 = 116.
    EXPECT_EQ(f32(r + 52 + 4 * 6), 0.0f);           // view._23
    EXPECT_EQ(f32(r + 52 + 4 * 15), 4.5f);          // view._44
    EXPECT_EQ(f32(r + 116), -1.0f / 3.0f);          // projection._11
    EXPECT_EQ(f32(r + 116 + 4 * 15), -1.0f / 18.0f);  // projection._44
}

TEST(Session, AFileThatIsNoSessionIsRefusedSayingWhy) {
    const std::vector<unsigned char> good = File({Sample(), Sample()});
    // Gives a copy of the good file with some bytes overwritten from the given offset. The copy
    // does not grow, so the offset plus the bytes put must stay within the file's 376 bytes.
    auto with = [&](std::size_t at, std::vector<unsigned char> put) {
        std::vector<unsigned char> b = good;
        std::copy(put.begin(), put.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    // Where the second record starts. Damage goes there so that the first record is read without
    // complaint and the message has to name the right one; records count from 0, so this is record
    // 1.
    const std::size_t second = 16 + 180;
    // One byte short: 375 - 16 - 180 leaves 179 bytes after the one whole record, the number the
    // message gives.
    std::vector<unsigned char> cut = good;
    cut.pop_back();
    const double one = 1.0, nan = std::numeric_limits<double>::quiet_NaN(), below = -0.5;
    auto bytesOf = [](double v) {
        std::vector<unsigned char> b(8);
        std::memcpy(b.data(), &v, 8);
        return b;
    };
    // Each case breaks one thing, so that a single check can refuse it. The project file has a
    // good version and record size and fails by its signature alone. Bytes 40 42 0F are 1000000,
    // and 01 40 is 16385. Eight FF bytes are -1, which the message shows as an unsigned number,
    // while a client side is shown signed. One zero side is refused, though a frame with the
    // default client area reads back in the first test.
    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
        const char* error;
    } cases[] = {
        {"empty", {}, "not a session file"},
        {"a project file", {'K', 'E', 'L', 'P', 0, 0, 0, 0, 1, 0, 0, 0, 180, 0, 0, 0}, "not a session file"},
        {"a header cut short", std::vector<unsigned char>(good.begin(), good.begin() + 12), "header is cut short"},
        {"another version", with(8, {2, 0, 0, 0}), "a session of version 2; this program reads version 1"},
        {"another record size", with(12, {200, 0, 0, 0}), "records of 200 bytes"},
        {"no frame", std::vector<unsigned char>(good.begin(), good.begin() + 16), "holds no frame"},
        {"a record cut short", cut, "cut short: 179 bytes after frame 1's whole record"},
        {"an unknown flag", with(second, {16, 0, 0, 0}), "record 1 of the session: unknown flags 16"},
        {"a frame past the last", with(second + 4, {0x40, 0x42, 0x0F, 0, 0, 0, 0, 0}), "record 1 of the session: the track frame 1000000"},
        {"a negative frame", with(second + 4, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), "the track frame 18446744073709551615"},
        {"a fraction of 1", with(second + 12, bytesOf(one)), "record 1 of the session: the fraction"},
        {"a fraction below 0", with(second + 12, bytesOf(below)), "the fraction"},
        {"a fraction of NaN", with(second + 12, bytesOf(nan)), "the fraction"},
        {"a client area of one side", with(second + 44, {0, 0, 0, 0}), "a client area of 0 x 400"},
        {"a client area too wide", with(second + 44, {0x01, 0x40, 0, 0}), "a client area of 16385 x 400"},
        {"a negative client area", with(second + 48, {0xFF, 0xFF, 0xFF, 0xFF}), "a client area of 720 x -1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One frame is there beforehand, so a reader that clears or fills the list before it has
        // checked the whole file is caught.
        std::vector<SessionFrame> read = {SessionFrame()};
        std::string error;
        // For the empty case data() may be null, so the reader has to go by the size before it
        // looks at a byte.
        EXPECT_FALSE(vop_host::ReadSession(c.bytes.data(), c.bytes.size(), &read, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(read.size(), 1u) << "the frames given are left as they were";
    }
}

TEST(Session, AFileWrittenFrameByFrameReadsBackAndErrorsNameTheFile) {
    const host_test::TempDir dir("session");
    const std::string path = (dir.Path() / "one.session").string();
    vop_host::SessionWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(path, &error)) << error;
    for (int i = 0; i < 3; ++i) {
        SessionFrame f = Sample();
        f.input.frame = i;
        ASSERT_TRUE(writer.Append(f, &error)) << error;
    }
    ASSERT_TRUE(writer.Close(&error)) << error;
    std::vector<SessionFrame> read;
    ASSERT_TRUE(vop_host::ReadSessionFile(path, &read, &error)) << error;
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[2].input.frame, 2);

    const std::string missing = (dir.Path() / "none.session").string();
    EXPECT_FALSE(vop_host::ReadSessionFile(missing, &read, &error));
    // A search from the end limited to position 0 matches only at the start: the message must
    // begin with the path, not just contain it.
    EXPECT_EQ(error.rfind(missing + ": cannot be opened: ", 0), 0u) << error;
    // Replaces the whole session with 7 bytes, one short of the signature. The temporary stream
    // closes at the end of the statement, so the bytes are in the file before it is read.
    std::ofstream(path, std::ios::binary) << "VOPSESS";
    EXPECT_FALSE(vop_host::ReadSessionFile(path, &read, &error));
    EXPECT_EQ(error.rfind(path + ": not a session file", 0), 0u) << error;
    vop_host::SessionWriter nowhere;
    // The folder "no" was never made, so the file cannot be created in it.
    EXPECT_FALSE(nowhere.Open((dir.Path() / "no" / "folder.session").string(), &error));
    EXPECT_NE(error.find("folder.session: cannot be written: "), std::string::npos) << error;
}

TEST(Session, ACursorMovesWithTheWindowItWasSampledIn) {
    SessionFrame f;
    f.input.cursor.point = CursorPoint{500, 350};
    f.origin = CursorPoint{100, 50};
    // The point keeps its place relative to the window: 500 - 100 + 0 = 400 and 350 - 50 + 0 =
    // 300. With the window at (-20, 1000) the same offset gives 380 and 1300.
    vop_host::CursorSample moved = vop_host::MovedCursor(f, CursorPoint{0, 0});
    EXPECT_EQ(moved.point.x, 400);
    EXPECT_EQ(moved.point.y, 300);
    moved = vop_host::MovedCursor(f, CursorPoint{-20, 1000});
    EXPECT_EQ(moved.point.x, 380);
    EXPECT_EQ(moved.point.y, 1300);
    // Far points are held to the range of a point, not wrapped.
    f.input.cursor.point = CursorPoint{std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()};
    // Taking off this origin passes both limits by 10: x would be the maximum + 10 and y the
    // minimum - 10.
    f.origin = CursorPoint{-10, 10};
    moved = vop_host::MovedCursor(f, CursorPoint{0, 0});
    EXPECT_EQ(moved.point.x, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(moved.point.y, std::numeric_limits<std::int32_t>::min());
}

// An operator with at most one link, its first vector operand. Without v0 it gets no operand, as
// the pick needs none.
vop_host::OperatorDecl Operator(const std::string& name, std::int32_t code, const std::string& v0 = "") {
    vop_host::OperatorDecl o;
    o.name = name;
    o.code = code;
    if (!v0.empty()) {
        vop_host::OperandDecl operand;
        operand.key = "v0";
        operand.kind = 'v';
        operand.index = 0;
        operand.target = v0;
        o.operands.push_back(operand);
    }
    return o;
}

// A scene without a camera or a cursor of its own: a pick through the
// host's defaults, put back on the screen (code 27), and a running sum.
vop_host::Scene SessionScene() {
    vop_host::Scene scene;
    scene.settings.frames = 4;
    // The order here is the order of the result's series, which the run's test reads by index: 1
    // is "back", 2 is "total".
    scene.settings.show = {"pick", "back", "total"};
    vop_host::ChannelDecl step;
    step.name = "step";
    step.kind = vop_host::ChannelKind::Vector;
    // The keys make the value at track time t equal to (t, 2t, 3t), so the running sums can be
    // worked out by hand.
    step.value = vop_host::Track::FromKeys(vop_host::Track::Mode::Keys, 3, {0, 4}, {0, 0, 0, 4, 8, 12});
    scene.channels.push_back(step);
    scene.operators.push_back(Operator("pick", vop::CursorPlanePick));
    scene.operators.push_back(Operator("back", vop::ProjectVectorToScreen, "pick"));
    scene.operators.push_back(Operator("total", vop::VectorAccumulate, "step"));
    return scene;
}

TEST(Session, ARunOfASessionGivesTheValuesOfTheFramesItRecorded) {
#if defined(_WIN32)
    GTEST_SKIP() << "on Windows a camera works on the window's real device, which the viewer's tests drive";
#endif
    const vop_host::Scene scene = SessionScene();
    vop_host::HostDefaults defaults;
    Kel_Framework framework;
    vop_host::RegisterHostTypes(framework);
    // The defaults are shared after the host types are registered and before the graph is built,
    // since this scene brings no camera or cursor of its own. Declared ahead of the framework,
    // they also outlive it.
    defaults.ShareWith(framework);
    std::string error;
    ASSERT_TRUE(vop_host::RegisterVectorOperator(framework, host_test::BuiltPlugins(), &error) &&
                vop_host::BuildGraph(scene, framework, &error))
        << error;
    // The cursor is given in screen coordinates with the window's client area at (100, 50), so
    // (420, 290) stands for client point (320, 240).
    auto frame = [](std::int64_t f, double fraction, int x, int y, bool evaluated = true, bool rebuilt = false) {
        SessionFrame s;
        s.input.frame = f;
        s.input.fraction = fraction;
        s.input.cursor.point = CursorPoint{x, y};
        s.input.clientWidth = 640;
        s.input.clientHeight = 480;
        s.origin = CursorPoint{100, 50};
        s.evaluated = evaluated;
        s.rebuilt = rebuilt;
        return s;
    };
    const std::vector<SessionFrame> session = {
        frame(0, 0.0, 420, 290),                // client (320, 240): the centre
        frame(1, 0.5, 200, 100),                // track time 1.5: a step of (1.5, 3, 4.5)
        frame(2, 0.0, 300, 300, false),         // held: nothing moves
        frame(3, 0.25, 110, 60, true, true),    // the graph built anew: the sum starts again
    };
    int rebuilds = 0;
    // Repeats the setup on the same framework in the same order: clear, share the defaults, build.
    // Types are not registered again, so they have to survive the clear.
    const vop_host::Rebuild rebuild = [&](std::string* message) {
        ++rebuilds;
        framework.ClearGraph();
        defaults.ShareWith(framework);
        return vop_host::BuildGraph(scene, framework, message);
    };
    vop_host::RunResult result;
    ASSERT_TRUE(vop_host::RunSession(framework, scene.settings, session, defaults, rebuild, nullptr, &result, &error))
        << error;
    EXPECT_EQ(rebuilds, 1);
    ASSERT_EQ(result.frames, 4);
    ASSERT_EQ(result.series.size(), 3u);
    // Values lie flat, three floats a frame: component c of frame i is at 3 * i + c.
    const std::vector<float>& back = result.series[1].values;
    const std::vector<float>& total = result.series[2].values;
    // Code 27 gives the client point each frame's cursor was at, in the
    // client area the frame gave.
    const float client[4][2] = {{320, 240}, {100, 50}, {100, 50}, {10, 10}};
    for (int i = 0; i < 4; ++i) {
        // The point goes through the pick and back through the projection, which rounds, hence the
        // tolerance. Frame 2 was held, so it repeats (100, 50) and not its own cursor's (200,
        // 250).
        EXPECT_NEAR(back[3 * i + 0], client[i][0], 1e-3) << "frame " << i;
        EXPECT_NEAR(back[3 * i + 1], client[i][1], 1e-3) << "frame " << i;
    }
    // Exact comparison works because these quarters have exact float values. Frame 2 adds nothing,
    // and frame 3 holds only its own step at time 3.25; without the rebuild x would be 1.5 + 3.25
    // = 4.75.
    const float sums[4][3] = {{0, 0, 0}, {1.5f, 3, 4.5f}, {1.5f, 3, 4.5f}, {3.25f, 6.5f, 9.75f}};
    for (int i = 0; i < 4; ++i) {
        for (int c = 0; c < 3; ++c) EXPECT_EQ(total[3 * i + c], sums[i][c]) << "frame " << i << " component " << c;
    }
    // A rebuild that fails stops the run with its message.
    const vop_host::Rebuild failing = [](std::string* message) {
        *message = "the scene is gone";
        return false;
    };
    EXPECT_FALSE(vop_host::RunSession(framework, scene.settings, session, defaults, failing, nullptr, &result, &error));
    // The run puts the frame and the reason in front of the callback's own message. Frame 3 is the
    // only one marked as rebuilt, so it is the one named.
    EXPECT_EQ(error, "frame 3, the graph built anew: the scene is gone");
}

}  // namespace
