// The frame step: each frame's input (cursor, time step, track frame,
// client area) is in place before anything of the frame is evaluated, the
// framework's frame counter moves once a frame, and each channel shown is
// read once. Graphs of the real module, built from scenes written here.
#include <gtest/gtest.h>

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

namespace {

using vop_host::FrameInput;

using host_test::Graph;
using host_test::Operator;
using host_test::Vector;

// The values of one channel at each frame of a fresh graph given these
// inputs (NaN each when the graph did not build, which fails the test).
std::vector<D3DXVECTOR3> Values(const vop_host::Scene& scene, const std::string& name, const std::vector<FrameInput>& inputs) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<D3DXVECTOR3> values(inputs.size(), D3DXVECTOR3{nan, nan, nan});
    Graph graph(scene);
    if (!graph.Built()) return values;
    vop_host::FrameStep frames = graph.Frames({name});
    if (frames.Shown().size() != 1) return values;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        frames.Step(inputs[i]);
        values[i] = frames.Shown()[0].value;
    }
    return values;
}

bool SameBits(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string Text(const D3DXVECTOR3& v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

FrameInput At(std::int64_t frame) {
    FrameInput input;
    input.frame = frame;
    return input;
}

FrameInput Cursor(std::int32_t x, std::int32_t y, std::int32_t state = 0) {
    FrameInput input;
    input.cursor.point = CursorPoint{x, y};
    input.cursor.state = state;
    return input;
}

// A pick under the cursor, seen by the default camera (from z = -10 down
// the z axis, an 800 x 600 viewport).
vop_host::Scene PickScene() {
    vop_host::Scene scene;
    scene.hasCamera = true;
    scene.hasCursor = true;
    scene.operators.push_back(Operator("pick", vop::CursorPlanePick));
    return scene;
}

TEST(FrameStep, APickSeesTheCursorOfItsOwnFrame) {
#if defined(_WIN32)
    GTEST_SKIP() << "on Windows a camera works on the window's real device, which the viewer's tests drive";
#endif
    const vop_host::Scene scene = PickScene();
    FrameInput off = Cursor(0, 0);
    off.cursor.onScreen = false;
    struct Case {
        const char* what;
        std::vector<FrameInput> inputs;  // the last frame is compared
        std::vector<FrameInput> alone;   // a fresh graph given only this frame's cursor, or empty
        bool sameAsBefore;               // the last frame keeps the value of the one before
    };
    const Case cases[] = {
        {"a new point", {Cursor(300, 200), Cursor(500, 420)}, {Cursor(500, 420)}, false},
        {"the button held keeps the pick", {Cursor(300, 200), Cursor(500, 420, 1)}, {}, true},
        {"no point is no pick", {Cursor(300, 200), off}, {off}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<D3DXVECTOR3> values = Values(scene, "pick", c.inputs);
        const D3DXVECTOR3& last = values.back();
        const D3DXVECTOR3& before = values[values.size() - 2];
        EXPECT_EQ(SameBits(last, before), c.sameAsBefore) << Text(before) << " then " << Text(last);
        if (!c.alone.empty()) {
            const D3DXVECTOR3 alone = Values(scene, "pick", c.alone).back();
            EXPECT_TRUE(SameBits(last, alone)) << Text(last) << " where the frame alone gives " << Text(alone);
        }
    }
    // Without a point the pick has no cursor: zero.
    const D3DXVECTOR3 none = Values(scene, "pick", {off}).back();
    EXPECT_TRUE(SameBits(none, D3DXVECTOR3{0.0f, 0.0f, 0.0f})) << Text(none);
}

TEST(FrameStep, TheTimeStepReachesTheOperatorsBeforeTheyEvaluate) {
    // Code 12 divides v0's change by time step x 0.04: a step of 0.25
    // gives exactly twice what a step of 0.5 gives (both are 0.04 scaled
    // by powers of two).
    vop_host::Scene scene;
    scene.channels.push_back(Vector("moving", vop_host::Track::Ramp({0, 0, 0}, {1, 2, 3})));
    scene.operators.push_back(Operator("speed", vop::VectorVelocity, {{"v0", "moving"}}));
    auto run = [&](float step) {
        FrameInput first = At(0), second = At(1);
        second.timeStep = step;
        return Values(scene, "speed", {first, second}).back();
    };
    const D3DXVECTOR3 half = run(0.5f);
    const D3DXVECTOR3 quarter = run(0.25f);
    EXPECT_FALSE(SameBits(half, quarter)) << Text(half);
    EXPECT_TRUE(SameBits(quarter, D3DXVECTOR3{2 * half.x, 2 * half.y, 2 * half.z})) << Text(half) << Text(quarter);
}

TEST(FrameStep, TracksArePlayedAtTheInputsFrameBeforeTheEvaluation) {
    vop_host::Scene scene;
    scene.channels.push_back(
        Vector("keyed", vop_host::Track::FromKeys(vop_host::Track::Mode::Keys, 3, {0, 10}, {0, 0, 0, 10, 20, 30})));
    scene.channels.push_back(Vector("one", vop_host::Track::Constant({1, 1, 1})));
    scene.operators.push_back(Operator("sum", vop::AddVectors, {{"v0", "keyed"}, {"v1", "one"}}));
    // Frames in any order: the frame given, not a count of steps.
    const std::vector<D3DXVECTOR3> values = Values(scene, "sum", {At(4), At(7), At(2)});
    const D3DXVECTOR3 expected[] = {{5, 9, 13}, {8, 15, 22}, {3, 5, 7}};
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_TRUE(SameBits(values[i], expected[i])) << "step " << i << ": " << Text(values[i]);
    }
}

TEST(FrameStep, EachOperatorEvaluatesOnceAFrameHoweverOftenItIsRead) {
    // A running sum shown twice and read by another operator as well.
    vop_host::Scene scene;
    scene.channels.push_back(Vector("step", vop_host::Track::Constant({1, 2, 3})));
    scene.operators.push_back(Operator("total", vop::VectorAccumulate, {{"v0", "step"}}));
    scene.operators.push_back(Operator("twice", vop::AddVectors, {{"v0", "total"}, {"v1", "total"}}));
    Graph graph(scene);
    ASSERT_TRUE(graph.Built());
    vop_host::FrameStep frames = graph.Frames({"total", "twice", "total"});
    for (std::int64_t frame = 0; frame < 3; ++frame) frames.Step(At(frame));
    const std::vector<vop_host::ShownChannel>& shown = frames.Shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_TRUE(SameBits(shown[0].value, D3DXVECTOR3{3, 6, 9})) << Text(shown[0].value);
    EXPECT_TRUE(SameBits(shown[1].value, D3DXVECTOR3{6, 12, 18})) << Text(shown[1].value);
    EXPECT_TRUE(SameBits(shown[2].value, shown[0].value)) << Text(shown[2].value);
}

TEST(FrameStep, TheCameraFollowsTheClientAreaTheInputGives) {
#if defined(_WIN32)
    GTEST_SKIP() << "on Windows a camera works on the window's real device, which the viewer's tests drive";
#endif
    // Code 27 puts the world origin, which the camera looks at, at the
    // centre of the viewport's pixels.
    vop_host::Scene scene;
    scene.hasCamera = true;
    scene.camera.viewport = D3DVIEWPORT8{0, 0, 1024, 768, 0.0f, 1.0f};
    scene.channels.push_back(Vector("origin", vop_host::Track::Constant({0, 0, 0})));
    scene.operators.push_back(Operator("pixel", vop::ProjectVectorToScreen, {{"v0", "origin"}}));
    auto client = [](int width, int height) {
        FrameInput input;
        input.clientWidth = width;
        input.clientHeight = height;
        return input;
    };
    const std::vector<D3DXVECTOR3> values =
        Values(scene, "pixel", {client(0, 0), client(640, 480), client(0, 0), client(200, 100)});
    const float expected[][2] = {{512, 384}, {320, 240}, {320, 240}, {100, 50}};
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(values[i].x, expected[i][0]) << "step " << i;
        EXPECT_EQ(values[i].y, expected[i][1]) << "step " << i;
    }
}

TEST(FrameStep, ACameraPoseTakesThePlaceOfTheScenesUntilAnInputGivesNone) {
#if defined(_WIN32)
    GTEST_SKIP() << "on Windows a camera works on the window's real device, which the viewer's tests drive";
#endif
    // Code 15 gives device coordinates: under an identity view and
    // projection those are the point itself.
    vop_host::Scene scene;
    scene.hasCamera = true;
    scene.channels.push_back(Vector("point", vop_host::Track::Constant({0.25f, 0.5f, 0.75f})));
    scene.operators.push_back(Operator("device", vop::ProjectVector, {{"v0", "point"}}));
    FrameInput posed;
    posed.camera.set = true;
    D3DXMATRIX identity = {};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    posed.camera.view = identity;
    posed.camera.projection = identity;
    const std::vector<D3DXVECTOR3> values = Values(scene, "device", {At(0), posed, At(0), posed});
    EXPECT_FALSE(SameBits(values[0], D3DXVECTOR3{0.25f, 0.5f, 0.75f})) << Text(values[0]);
    EXPECT_TRUE(SameBits(values[1], D3DXVECTOR3{0.25f, 0.5f, 0.75f})) << Text(values[1]);
    EXPECT_TRUE(SameBits(values[2], values[0])) << "the scene's camera back: " << Text(values[2]);
    EXPECT_TRUE(SameBits(values[3], values[1])) << Text(values[3]);
}

TEST(FrameStep, HoldPutsTheCursorAndTheClientAreaAndEvaluatesNothing) {
    vop_host::Scene scene = PickScene();
    scene.channels.push_back(Vector("step", vop_host::Track::Constant({1, 2, 3})));
    scene.operators.push_back(Operator("total", vop::VectorAccumulate, {{"v0", "step"}}));
    Graph graph(scene);
    ASSERT_TRUE(graph.Built());
    vop_host::FrameStep frames = graph.Frames({"total"});
    ASSERT_EQ(frames.Shown().size(), 1u);
    frames.Step(At(0));
    FrameInput held = Cursor(123, 45, 1);
    held.clientWidth = 640;
    held.clientHeight = 480;
    frames.Hold(held);
    ASSERT_NE(vop_host::HostCursor(graph.Framework()), nullptr);
    ASSERT_NE(vop_host::HostCamera(graph.Framework()), nullptr);
    const CursorPoint* point = vop_host::HostCursor(graph.Framework())->GetCursorPoint();
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->x, 123);
    EXPECT_EQ(point->y, 45);
    EXPECT_EQ(vop_host::HostCursor(graph.Framework())->GetCursorState(), 1);
    EXPECT_EQ(vop_host::HostCamera(graph.Framework())->Config().viewport.Width, 640u);
    // The running sum was read once, and is read again only by a step.
    EXPECT_TRUE(SameBits(frames.Shown()[0].value, D3DXVECTOR3{1, 2, 3}));
    frames.Step(At(1));
    EXPECT_TRUE(SameBits(frames.Shown()[0].value, D3DXVECTOR3{2, 4, 6}));
}

TEST(FrameStep, ShowsVectorAndFloatChannelsWithTheirCodes) {
    vop_host::Scene scene;
    vop_host::ChannelDecl rate;
    rate.name = "rate";
    rate.kind = vop_host::ChannelKind::Float;
    rate.value = vop_host::Track::Constant({0.25f});
    scene.channels.push_back(rate);
    vop_host::ChannelDecl frame;
    frame.name = "frame";
    frame.kind = vop_host::ChannelKind::Matrix;
    scene.channels.push_back(frame);
    scene.channels.push_back(Vector("a", vop_host::Track::Constant({1, 2, 3})));
    scene.operators.push_back(Operator("scaled", vop::VectorValueMultiply, {{"v0", "a"}, {"f0", "rate"}}));
    Graph graph(scene);
    ASSERT_TRUE(graph.Built());
    // The matrix channel cannot be shown and is left out.
    vop_host::FrameStep frames = graph.Frames({"rate", "frame", "scaled", "a"});
    frames.Step(At(0));
    const std::vector<vop_host::ShownChannel>& shown = frames.Shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].name, "rate");
    EXPECT_EQ(shown[0].components, 1);
    EXPECT_EQ(shown[0].code, -1);
    EXPECT_TRUE(SameBits(shown[0].value, D3DXVECTOR3{0.25f, 0, 0}));
    EXPECT_EQ(shown[1].name, "scaled");
    EXPECT_EQ(shown[1].components, 3);
    EXPECT_EQ(shown[1].code, vop::VectorValueMultiply);
    EXPECT_TRUE(SameBits(shown[1].value, D3DXVECTOR3{0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(shown[2].code, -1);
}

TEST(FrameStep, AScenesOwnInputIsItsTimeStepAndCursorPathAtTheFrame) {
    vop_host::SceneSettings settings;
    settings.timeStep = vop_host::Track::FromKeys(vop_host::Track::Mode::Keys, 1, {0, 10}, {1.0f, 2.0f});
    vop_host::CursorConfig path;
    path.path = vop_host::Track::FromKeys(vop_host::Track::Mode::Keys, 2, {0, 10}, {0.0f, 0.0f, 21.0f, -41.0f});
    path.state = vop_host::Track::FromKeys(vop_host::Track::Mode::Steps, 1, {0, 5}, {0.0f, 1.0f});
    const vop_host::CursorPathChannel cursor(path);
    struct Case {
        std::int64_t frame;
        float step;
        CursorPoint point;  // rounded to the nearest pixel, halves away from zero
        std::int32_t state;
    };
    const Case cases[] = {{0, 1.0f, {0, 0}, 0}, {5, 1.5f, {11, -21}, 1}, {4, 1.4f, {8, -16}, 0}, {20, 2.0f, {21, -41}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("frame " + std::to_string(c.frame));
        const FrameInput input = vop_host::SceneFrameInput(settings, &cursor, c.frame);
        EXPECT_EQ(input.frame, c.frame);
        EXPECT_EQ(input.timeStep, c.step);
        EXPECT_TRUE(input.cursor.onScreen);
        EXPECT_EQ(input.cursor.point.x, c.point.x);
        EXPECT_EQ(input.cursor.point.y, c.point.y);
        EXPECT_EQ(input.cursor.state, c.state);
        EXPECT_EQ(input.clientWidth, 0);
    }
    // Without a path the cursor is the default sample.
    const FrameInput none = vop_host::SceneFrameInput(settings, nullptr, 5);
    EXPECT_EQ(none.cursor.point.x, 0);
    EXPECT_EQ(none.cursor.state, 0);
}

TEST(FrameStep, OnlyTheHostsOwnCursorAndCameraAreDriven) {
    Kel_Framework framework;
    vop_host::RegisterHostTypes(framework);
    EXPECT_EQ(vop_host::HostCursor(framework), nullptr);
    EXPECT_EQ(vop_host::HostCamera(framework), nullptr);
    // The framework's own cursor and device types are no host's.
    framework.ShareChannel(framework.AddChannel(vop::CursorChannelGuid));
    framework.ShareChannel(framework.AddChannel(vop::DeviceChannelGuid));
    EXPECT_EQ(vop_host::HostCursor(framework), nullptr);
    EXPECT_EQ(vop_host::HostCamera(framework), nullptr);
    Kel_Framework scene;
    vop_host::RegisterHostTypes(scene);
    scene.ShareChannel(scene.AddChannel(vop_host::CursorPathGuid), vop::CursorChannelGuid);
    scene.ShareChannel(scene.AddChannel(vop_host::CameraGuid), vop::DeviceChannelGuid);
    EXPECT_NE(vop_host::HostCursor(scene), nullptr);
    EXPECT_NE(vop_host::HostCamera(scene), nullptr);
}

}  // namespace
