// Tracks played by elapsed time: evaluated between two frames, and the
// clock that turns seconds into a scene's frames at its own time step and
// loops them; a filter that reads the time step then reads what the
// scene's own frames give.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "codes.h"
#include "frame_step.h"
#include "graph.h"
#include "kel/guids.h"
#include "plugin_loader.h"
#include "scene.h"
#include "scene_graph.h"
#include "support.h"
#include "track_clock.h"

namespace {

std::uint32_t Bits(float v) {
    std::uint32_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

TEST(TrackTime, TracksBetweenTwoFramesAreInterpolatedAsBetweenKeys) {
    const float inf = std::numeric_limits<float>::infinity();
    const vop_host::Track keys = vop_host::Track::FromKeys(vop_host::Track::Mode::Keys, 1, {0, 10}, {0.0f, 10.0f});
    const vop_host::Track ramp = vop_host::Track::Ramp({1.0f}, {2.0f});
    const vop_host::Track steps = vop_host::Track::FromKeys(vop_host::Track::Mode::Steps, 1, {0, 5}, {3.0f, 7.0f});
    const vop_host::Track beside = vop_host::Track::FromKeys(vop_host::Track::Mode::Keys, 1, {4, 5}, {1.0f, inf});
    const struct {
        const char* what;
        const vop_host::Track& track;
        std::int64_t frame;
        double fraction;
        float expected;
    } cases[] = {
        {"between two keys", keys, 4, 0.25, 4.25f},
        {"a ramp", ramp, 3, 0.5, 8.0f},
        {"a step track holds", steps, 4, 0.875, 3.0f},
        {"a key's own frame at fraction 0", beside, 4, 0.0, 1.0f},
        {"past a key's own frame toward an infinite one", beside, 4, 0.5, inf},
        {"before the first key, on its way to it", beside, 3, 0.75, 1.0f},
        {"after the last key", beside, 5, 0.5, inf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        float v = 0.0f;
        c.track.Evaluate(c.frame, c.fraction, &v);
        EXPECT_EQ(Bits(v), Bits(c.expected)) << v;
    }
    // A fraction of 0 is the whole frame, bit for bit.
    const vop_host::Track odd = vop_host::Track::FromKeys(vop_host::Track::Mode::Keys, 1, {0, 3}, {-1.67f, 6.43f});
    for (std::int64_t frame = -1; frame < 5; ++frame) {
        float between = 0.0f, whole = 0.0f;
        odd.Evaluate(frame, 0.0, &between);
        odd.Evaluate(frame, &whole);
        EXPECT_EQ(Bits(between), Bits(whole)) << "frame " << frame;
    }
}

vop_host::SceneSettings Settings(std::int64_t frames, vop_host::Track timeStep) {
    vop_host::SceneSettings s;
    s.frames = frames;
    s.timeStep = std::move(timeStep);
    return s;
}

TEST(TrackTime, TheClockPlaysEachFrameForItsTimeStepAndLoopsTheFrames) {
    // Frames of 1, 1.5, 2 and 2 seconds (the time step's keys at frames 0
    // and 2): the loop lasts 6.5 seconds.
    vop_host::TrackClock clock(Settings(4, vop_host::Track::FromKeys(vop_host::Track::Mode::Keys, 1, {0, 2}, {1.0f, 2.0f})));
    EXPECT_EQ(clock.Frames(), 4);
    EXPECT_EQ(clock.LoopSeconds(), 6.5);
    const struct {
        double seconds;  // advanced by
        std::int64_t frame;
        double fraction;
        std::uint64_t wraps;
    } steps[] = {
        {0.5, 0, 0.5, 0},    // 0.5 s
        {0.5, 1, 0.0, 0},    // 1 s: frame 1 begins
        {2.0, 2, 0.25, 0},   // 3 s: frame 2 began at 2.5 s and lasts 2 s
        {3.5, 0, 0.0, 1},    // 6.5 s: round again
        {0.0, 0, 0.0, 1},    // no time, no move
        {-1.0, 0, 0.0, 1},   // a step back is no step
        {std::numeric_limits<double>::quiet_NaN(), 0, 0.0, 1},
        {13.0 + 1.75, 1, 0.5, 3},  // two loops and 1.75 s
    };
    for (const auto& s : steps) {
        clock.Advance(s.seconds);
        EXPECT_EQ(clock.Frame(), s.frame) << "after " << s.seconds;
        EXPECT_DOUBLE_EQ(clock.Fraction(), s.fraction) << "after " << s.seconds;
        EXPECT_EQ(clock.Wraps(), s.wraps) << "after " << s.seconds;
    }
    clock.Restart();
    EXPECT_EQ(clock.Frame(), 0);
    EXPECT_EQ(clock.Fraction(), 0.0);
    // The longest step there is, and a scrub as long: still a place in the loop.
    clock.Advance(std::numeric_limits<double>::max());
    clock.Scrub(std::numeric_limits<double>::max());
    EXPECT_GE(clock.Frame(), 0);
    EXPECT_LT(clock.Frame(), 4);
    EXPECT_GE(clock.Fraction(), 0.0);
    EXPECT_LT(clock.Fraction(), 1.0);
}

TEST(TrackTime, AFrameWithoutAPositiveTimeStepLastsOneSecond) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const vop_host::SceneSettings s =
        Settings(4, vop_host::Track::FromKeys(vop_host::Track::Mode::Keys, 1, {0, 1, 2, 3}, {0.0f, -2.0f, nan, 0.25f}));
    EXPECT_EQ(vop_host::SceneFrameSeconds(s, 0), 1.0);
    EXPECT_EQ(vop_host::SceneFrameSeconds(s, 1), 1.0);
    EXPECT_EQ(vop_host::SceneFrameSeconds(s, 2), 1.0);
    EXPECT_EQ(vop_host::SceneFrameSeconds(s, 3), 0.25);
    EXPECT_EQ(vop_host::TrackClock(s).LoopSeconds(), 3.25);
}

TEST(TrackTime, AScrubMovesByFramesEitherWayAroundTheLoop) {
    vop_host::TrackClock clock(Settings(10, vop_host::Track::Constant({0.5f})));
    const struct {
        double frames;
        std::int64_t frame;
        double fraction;
    } scrubs[] = {{-0.25, 9, 0.75}, {0.5, 0, 0.25}, {3.0, 3, 0.25}, {-13.25, 0, 0.0}, {25.5, 5, 0.5}};
    for (const auto& s : scrubs) {
        clock.Scrub(s.frames);
        EXPECT_EQ(clock.Frame(), s.frame) << "by " << s.frames;
        EXPECT_NEAR(clock.Fraction(), s.fraction, 1e-12) << "by " << s.frames;
        EXPECT_LT(clock.Fraction(), 1.0);
    }
    // Played on from there at the scene's time step.
    clock.Advance(0.5);
    EXPECT_EQ(clock.Frame(), 6);
    EXPECT_NEAR(clock.Fraction(), 0.5, 1e-12);
}

using host_test::Graph;

// An operator reading v0 and, when given, f0.
vop_host::OperatorDecl Operator(const std::string& name, std::int32_t code, const std::string& v0,
                                const std::string& f0 = "") {
    std::vector<std::pair<std::string, std::string>> operands;
    if (!v0.empty()) operands.emplace_back("v0", v0);
    if (!f0.empty()) operands.emplace_back("f0", f0);
    return host_test::Operator(name, code, operands);
}

// The filters of examples/filters.toml played at 60 frames a second by
// elapsed time: the velocity reads the change per scene frame over the
// scene's time step, as the scene's own frames give it (50, 100, 150);
// the time-scaled smoothing closes its gap by e^(-rate x seconds).
TEST(TrackTime, FiltersPlayedByElapsedTimeReadWhatTheScenesFramesGive) {
    vop_host::Scene scene;
    scene.settings.frames = 10;
    scene.settings.timeStep = vop_host::Track::Constant({0.5f});
    vop_host::ChannelDecl mover;
    mover.name = "mover";
    mover.kind = vop_host::ChannelKind::Vector;
    mover.value = vop_host::Track::Ramp({0, 0, 0}, {1, 2, 3});
    vop_host::ChannelDecl target = mover;
    target.name = "target";
    target.value = vop_host::Track::FromKeys(vop_host::Track::Mode::Keys, 3, {0, 1}, {0, 0, 0, 8, 0, 0});
    vop_host::ChannelDecl half;
    half.name = "half";
    half.kind = vop_host::ChannelKind::Float;
    half.value = vop_host::Track::Constant({0.5f});
    scene.channels = {mover, target, half};
    scene.operators.push_back(Operator("speed", vop::VectorVelocity, "mover"));
    scene.operators.push_back(Operator("timed", vop::VectorTimeSmooth, "target", "half"));
    Graph graph(scene);
    ASSERT_TRUE(graph.Built());
    std::vector<std::pair<std::string, Kel_Channel*>> shown;
    for (const char* name : {"speed", "timed"}) shown.emplace_back(name, vop_host::FindChannel(graph.Framework(), name));
    vop_host::FrameStep frames(graph.Framework(), nullptr, nullptr, shown);
    vop_host::TrackClock clock(scene.settings);
    const float step = 1.0f / 60.0f;
    double elapsed = 0.0, settled = -1.0, settledGap = 0.0;
    for (int n = 0; n < 240; ++n) {  // 4 seconds, within the loop of 5
        vop_host::FrameInput input;
        input.frame = clock.Frame();
        input.fraction = clock.Fraction();
        input.timeStep = n == 0 ? 0.0f : step;
        frames.Step(input);
        const D3DXVECTOR3 speed = frames.Shown()[0].value;
        if (n > 0) {
            EXPECT_NEAR(speed.x, 50.0f, 0.01f) << "frame " << n;
            EXPECT_NEAR(speed.y, 100.0f, 0.01f) << "frame " << n;
            EXPECT_NEAR(speed.z, 150.0f, 0.01f) << "frame " << n;
        }
        // The target reaches 8 at track frame 1 (0.5 s) and stays.
        if (settled < 0.0 && input.frame >= 1) {
            settled = elapsed;
            settledGap = 8.0 - frames.Shown()[1].value.x;
        }
        clock.Advance(step);
        elapsed += n == 0 ? 0.0 : double(step);
    }
    // From then on the gap closes by (1 - 0.5 / 60) a frame: within a
    // percent of e^(-0.5 t), the time constant of 2 seconds.
    ASSERT_GT(settled, 0.0);
    const double gap = 8.0 - frames.Shown()[1].value.x;
    const double expected = settledGap * std::exp(-0.5 * (elapsed - settled));
    EXPECT_NEAR(gap / expected, 1.0, 0.01) << "gap " << gap << ", " << settledGap << " at " << settled << " s";
}

}  // namespace
