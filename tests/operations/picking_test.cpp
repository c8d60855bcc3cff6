// Picking under the cursor, code 19: the point of the plane z = 0 under the
// cursor for perspective and orthographic cameras, with and without a frame
// given by a matrix operand; the projection test's band; the order of the
// calls; and the outcomes where no pick can be made.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "camera_helpers/camera.h"
#include "kel/guids.h"
#include "kel/platform.h"
#include "operations/camera_rig.h"
#include "operations/operations.h"
#include "support/example_camera.h"
#include "support/mocks.h"
#include "support/operator_fixture.h"

namespace {

using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;
using ::testing::StrictMock;

constexpr int kPick = vop::CursorPlanePick;

// What currentValue holds before a pick: distinct from every result.
D3DXVECTOR3 Before() { return Vec(0.5f, -2.0f, 8.0f); }

// The device channel and the cursor channel that the operator reads, with
// nothing behind them yet: no device, no cursor point.
class PickTest : public OperatorFixture {
public:
    // Open to the table of faults below.
    using OperatorFixture::cursor;
    using OperatorFixture::device;
    using OperatorFixture::op;

    PickTest() {
        op->SetOperationType(kPick);
        op->SetVector(Before());
        ON_CALL(cursor, GetCursorState()).WillByDefault(Return(0));
    }

    D3DXVECTOR3 Pick() { return op->CalculateVector(); }

    // The checks before anything is read, in order: each missing piece ends
    // with (0, 0, 0) and keeps the value.
    void ExpectZero() {
        EXPECT_THAT(Pick(), BitsEq(Vec(0, 0, 0)));
        EXPECT_THAT(op->currentValue, BitsEq(Before()));
    }

    CursorPoint screenPoint{0, 0};
};

// The checks that need no device: no device channel, no device, no cursor
// channel, no cursor point.
TEST_F(PickTest, NoDeviceChannelGivesZero) {
    op->deviceChannel = nullptr;
    ExpectZero();
}

TEST_F(PickTest, NoDeviceGivesZeroBeforeTheCursorIsRead) {
    EXPECT_CALL(device, GetDevice()).WillOnce(Return(nullptr));
    EXPECT_CALL(cursor, GetCursorPoint()).Times(0);
    ExpectZero();
}

// A view that puts the camera at (0, 0, -10) looking along +z, and
// projections that the picking reads: only _11 and _22 of a perspective one,
// the inverse of an orthographic one.
D3DXMATRIX SimpleView() { return Matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1}); }
D3DXMATRIX SimplePerspective() { return Matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, -1, 0}); }
D3DXMATRIX SimpleOrthographic() { return IdentityMatrix(); }
D3DXMATRIX Translation(float x, float y, float z) { return Matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}); }

D3DVIEWPORT8 Viewport800x600(DWORD x = 0, DWORD y = 0) { return D3DVIEWPORT8{x, y, 800, 600, 0.0f, 1.0f}; }

void ExpectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "x of " << actual;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "y of " << actual;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << "z of " << actual;
}

// A camera rig behind the device channel, the cursor at a client point of
// its window, and optionally a frame linked as matrix operand 0.
class PickCameraTest : public PickTest {
public:
    void UseCamera(const D3DXMATRIX& view, const D3DXMATRIX& projection, const D3DVIEWPORT8& viewport,
                   POINT origin = POINT{0, 0}) {
        rig = std::make_unique<CameraRig>(view, projection, viewport, origin);
        clientOrigin = origin;
        ON_CALL(device, GetDevice()).WillByDefault(Return(rig->Device()));
        ON_CALL(device, GetWindowHandle()).WillByDefault(Return(rig->Window()));
        ON_CALL(cursor, GetCursorPoint()).WillByDefault(Return(&screenPoint));
    }

    void CursorAtClient(std::int32_t x, std::int32_t y) {
        screenPoint = CursorPoint{x + clientOrigin.x, y + clientOrigin.y};
    }

    void UseFrame(const D3DXMATRIX& m) {
        ON_CALL(frame, GetMatrix()).WillByDefault(Return(m));
        Link(vop::MatrixChannelGuid, 0, &frame);
    }

    std::unique_ptr<CameraRig> rig;
    POINT clientOrigin{0, 0};
    NiceMock<MockMatrixChannel> frame;
};

// The cursor at the centre of the viewport picks the point looked at, for
// the perspective camera (a line from the eye) and for the orthographic one
// (a line along the viewing direction).
TEST_F(PickCameraTest, CentreOfPerspectiveViewPicksThePointLookedAt) {
    UseCamera(example_camera::View(), example_camera::Perspective(), Viewport800x600());
    CursorAtClient(400, 300);
    const D3DXVECTOR3 r = Pick();
    ExpectNear(r, Vec(0, 1, 0), 1e-5f);
    EXPECT_THAT(op->currentValue, BitsEq(r));
}

TEST_F(PickCameraTest, CentreOfOrthographicViewPicksThePointLookedAt) {
    UseCamera(example_camera::View(), example_camera::Orthographic(), Viewport800x600());
    CursorAtClient(400, 300);
    ExpectNear(Pick(), Vec(0, 1, 0), 1e-5f);
}

// The client area's corner stands for the viewport's: X and Y of the
// viewport change nothing.
TEST_F(PickCameraTest, ViewportOriginDoesNotMoveThePick) {
    UseCamera(example_camera::View(), example_camera::Perspective(), Viewport800x600());
    CursorAtClient(520, 170);
    const D3DXVECTOR3 atOrigin = Pick();
    UseCamera(example_camera::View(), example_camera::Perspective(), Viewport800x600(100, 50));
    CursorAtClient(520, 170);
    EXPECT_THAT(Pick(), BitsEq(atOrigin));
}

// A line of sight parallel to z = 0 (the camera at (0, 1, 0) looking at
// (10, 1, 0)) meets no point: (0, 0, 0) is stored, or the origin of the
// frame, (2, 3, 4), when a frame translating by (2, 3, 4) is linked.
struct ParallelCase {
    const char* name;
    bool orthographic;
    bool withFrame;
    D3DXVECTOR3 expected;
};

class PickParallelTest : public PickCameraTest, public ::testing::WithParamInterface<ParallelCase> {};

TEST_P(PickParallelTest, StoresTheFrameOrigin) {
    const ParallelCase& c = GetParam();
    const D3DXMATRIX view = camera::LookAtLeftHanded(Vec(0, 1, 0), Vec(10, 1, 0), Vec(0, 1, 0));
    UseCamera(view, c.orthographic ? example_camera::Orthographic() : example_camera::Perspective(), Viewport800x600());
    CursorAtClient(400, 300);
    if (c.withFrame) UseFrame(Translation(2, 3, 4));
    EXPECT_THAT(Pick(), BitsEq(c.expected));
    EXPECT_THAT(op->currentValue, BitsEq(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Lines, PickParallelTest,
                         ::testing::Values(ParallelCase{"Perspective", false, false, Vec(0, 0, 0)},
                                           ParallelCase{"Orthographic", true, false, Vec(0, 0, 0)},
                                           ParallelCase{"PerspectiveInFrame", false, true, Vec(2, 3, 4)},
                                           ParallelCase{"OrthographicInFrame", true, true, Vec(2, 3, 4)}),
                         [](const ::testing::TestParamInfo<ParallelCase>& info) {
                             return std::string(info.param.name);
                         });

// A frame translating by (0, 0, h) picks on the world plane z = h. From the
// simple camera, the cursor at (600, 300) (x = 0.5 in normalised device
// coordinates) looks along (0.5, 0, 1) from (0, 0, -10): z = 2 is met at
// x = 6, z = 0 at x = 5.
TEST_F(PickCameraTest, TranslatedFrameMovesThePlane) {
    UseCamera(SimpleView(), SimplePerspective(), Viewport800x600());
    CursorAtClient(600, 300);
    EXPECT_THAT(Pick(), BitsEq(Vec(5, 0, 0)));
    UseFrame(Translation(0, 0, 2));
    EXPECT_THAT(Pick(), BitsEq(Vec(6, 0, 2)));
}

// The perspective line's far point is (dx, dy, 1) transformed by the inverse
// view Vi with the picking's own order of additions: x = ((dx*_11 + 1*_31)
// + dy*_21) + _41, y and z = ((1*_3c + dy*_2c) + dx*_1c) + _4c. The cursor at
// client (800, 0) with P._11 = 1 and P._22 = 2^24 gives dx = 1, dy = 2^-24 =
// s, and Vi is chosen so that the terms are 1, -1 and s: summed 1 - 1 first
// they leave s, summed 1 + s first they leave 0 (1 + s rounds to 1).
struct OrderOfSumsCase {
    const char* name;
    D3DXMATRIX inverseView;
    D3DXVECTOR3 expected;
};

class PickSumOrderTest : public PickCameraTest, public ::testing::WithParamInterface<OrderOfSumsCase> {};

TEST_P(PickSumOrderTest, AffineTransformAddsInItsOwnOrder) {
    const OrderOfSumsCase& c = GetParam();
    D3DXMATRIX view{};
    ASSERT_NE(vop::MatrixInverse(&view, &c.inverseView), nullptr);
    D3DXMATRIX back{};
    ASSERT_NE(vop::MatrixInverse(&back, &view), nullptr);
    for (int i = 0; i < 16; ++i) {
        // Up to the sign of zeros.
        ASSERT_EQ(back.m[i / 4][i % 4], c.inverseView.m[i / 4][i % 4]) << "the inverse view comes back exactly";
    }
    const D3DXMATRIX projection = Matrix({1, 0, 0, 0, 0, 16777216.0f, 0, 0, 0, 0, 1, 1, 0, 0, -1, 0});
    UseCamera(view, projection, Viewport800x600());
    CursorAtClient(800, 0);
    EXPECT_THAT(Pick(), BitsEq(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Components, PickSumOrderTest,
    ::testing::Values(
        // x: 1 - 1 + s = s; y: (1 + s) - 1 = 0. A = (0, 0, -1), B = (s, 0, 0)
        // lies on the plane and is the pick (t = 1).
        OrderOfSumsCase{"XAndY", Matrix({1, -1, 0, 0, 1, 1, 0, 0, -1, 1, 1, 0, 0, 0, -1, 1}),
                        Vec(FromBits(0x33800000u), 0, 0)},
        // z: (1 + s) - 1 - 1 = -1 = A.z, so the line is parallel to z = 0 and
        // (0, 0, 0) is stored; summed in another order B.z would be s - 1.
        OrderOfSumsCase{"Z", Matrix({1, 0, -1, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, -1, 1}), Vec(0, 0, 0)}),
    [](const ::testing::TestParamInfo<OrderOfSumsCase>& info) { return std::string(info.param.name); });

// Picks from the simple camera, exact or nearly: the perspective line runs
// from (0, 0, -10) along (nx, ny, 1), the orthographic one from (nx, ny, -10)
// along +z (ny counted upward). The cursor outside the client area is not
// clamped: the line leaves the visible volume and its intersection is
// returned all the same.
struct SimplePickCase {
    const char* name;
    bool orthographic;
    std::int32_t x, y;  // client point in the 800 x 600 viewport
    D3DXVECTOR3 expected;
};

class PickSimpleTest : public PickCameraTest, public ::testing::WithParamInterface<SimplePickCase> {};

TEST_P(PickSimpleTest, PicksWhereTheLineMeetsThePlane) {
    const SimplePickCase& c = GetParam();
    UseCamera(SimpleView(), c.orthographic ? SimpleOrthographic() : SimplePerspective(), Viewport800x600());
    CursorAtClient(c.x, c.y);
    ExpectNear(Pick(), c.expected, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Cursor, PickSimpleTest,
    ::testing::Values(SimplePickCase{"Perspective_Right", false, 600, 300, Vec(5, 0, 0)},
                      SimplePickCase{"Perspective_Up", false, 400, 150, Vec(0, 5, 0)},
                      SimplePickCase{"Perspective_LeftOfClientArea", false, -400, 300, Vec(-20, 0, 0)},
                      SimplePickCase{"Perspective_RightOfClientArea", false, 1200, 300, Vec(20, 0, 0)},
                      SimplePickCase{"Perspective_AboveClientArea", false, 400, -300, Vec(0, 20, 0)},
                      SimplePickCase{"Orthographic_Right", true, 600, 300, Vec(0.5f, 0, 0)},
                      SimplePickCase{"Orthographic_Up", true, 400, 150, Vec(0, 0.5f, 0)},
                      SimplePickCase{"Orthographic_LeftOfClientArea", true, -400, 300, Vec(-2, 0, 0)},
                      SimplePickCase{"Orthographic_BelowClientArea", true, 400, 1200, Vec(0, -3, 0)}),
    [](const ::testing::TestParamInfo<SimplePickCase>& info) { return std::string(info.param.name); });

// Off the centre, the example camera's picks agree with the geometry worked
// out in double: the camera's axes from their definitions (z toward the
// target, x = up x z normalised, y = z x x), the cursor's view-space offset
// from the field of view (perspective) or the view volume (orthographic).
struct Axes {
    double x[3], y[3], z[3];
};

Axes ExampleAxes() {
    const double eye[3] = {3, 4, -10};
    double z[3] = {0 - eye[0], 1 - eye[1], 0 - eye[2]};
    const double zl = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
    for (double& c : z) c /= zl;
    // up = (0, 1, 0): up x z = (z.z, 0, -z.x).
    double x[3] = {z[2], 0, -z[0]};
    const double xl = std::sqrt(x[0] * x[0] + x[2] * x[2]);
    for (double& c : x) c /= xl;
    const double y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
    return Axes{{x[0], x[1], x[2]}, {y[0], y[1], y[2]}, {z[0], z[1], z[2]}};
}

// The point of z = 0 on the line through p along d.
D3DXVECTOR3 OnPlaneZ0(const double p[3], const double d[3]) {
    const double t = -p[2] / d[2];
    return Vec(static_cast<float>(p[0] + t * d[0]), static_cast<float>(p[1] + t * d[1]), 0.0f);
}

TEST_F(PickCameraTest, OffCentrePicksMatchTheGeometry) {
    const Axes a = ExampleAxes();
    const double eye[3] = {3, 4, -10};
    const std::int32_t cx = 610, cy = 120;
    const double nx = 2.0 * cx / 800 - 1, ny = 1 - 2.0 * cy / 600;  // ny upward

    // Perspective: view-space direction (nx / xScale, ny / yScale, 1).
    const double yScale = 1 / std::tan(3.14159265358979323846 / 8), xScale = yScale * 3 / 4;
    const double v[3] = {nx / xScale, ny / yScale, 1};
    double d[3];
    for (int i = 0; i < 3; ++i) d[i] = v[0] * a.x[i] + v[1] * a.y[i] + v[2] * a.z[i];
    UseCamera(example_camera::View(), example_camera::Perspective(), Viewport800x600());
    CursorAtClient(cx, cy);
    ExpectNear(Pick(), OnPlaneZ0(eye, d), 1e-4f);

    // Orthographic, 20 x 15: the point (nx * 10, ny * 7.5) of the view plane
    // through the eye, along the view direction.
    double p[3];
    for (int i = 0; i < 3; ++i) p[i] = eye[i] + nx * 10 * a.x[i] + ny * 7.5 * a.y[i];
    UseCamera(example_camera::View(), example_camera::Orthographic(), Viewport800x600());
    CursorAtClient(cx, cy);
    ExpectNear(Pick(), OnPlaneZ0(p, a.z), 1e-4f);
}

// The example camera, perspective and orthographic, with and without a frame
// whose column 4 is (0.01, 0.02, 0, 1), so that its w is not 1; the cursor at
// client (96, 491). Float32 step-by-step (tools/order_search): each of these
// gives other bits: a perspective line's far point at view depth 2, or
// transformed in Vec3TransformCoord's order; an orthographic line 100 long,
// starting at depth 1, or with its start transformed in Vec3TransformCoord's
// order; the line and the pick taken through the frame without the division
// by w.
struct PickBitsCase {
    const char* name;
    bool orthographic;
    bool withFrame;
    D3DXVECTOR3 expected;
};

class PickBitsTest : public PickCameraTest, public ::testing::WithParamInterface<PickBitsCase> {};

TEST_P(PickBitsTest, ExampleCameraBitForBit) {
    const PickBitsCase& c = GetParam();
    UseCamera(example_camera::FixedView(),
              c.orthographic ? example_camera::FixedOrthographic() : example_camera::FixedPerspective(),
              Viewport800x600());
    CursorAtClient(96, 491);
    if (c.withFrame) UseFrame(Matrix({0.8f, 0.6f, 0, 0.01f, -0.6f, 0.8f, 0, 0.02f, 0, 0, 1, 0, 1.5f, -2.5f, 0.5f, 1}));
    EXPECT_THAT(Pick(), BitsEq(c.expected));
    EXPECT_THAT(op->currentValue, BitsEq(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, PickBitsTest,
    ::testing::Values(PickBitsCase{"Perspective", false, false,
                                   Vec(FromBits(0xC0C00AAEu), FromBits(0xC0503478u), 0)},
                      PickBitsCase{"PerspectiveInFrame", false, true,
                                   Vec(FromBits(0xC0CE5858u), FromBits(0xC067416Bu), FromBits(0x3EFE3D27u))},
                      PickBitsCase{"Orthographic", true, false,
                                   Vec(FromBits(0xC0FDE885u), FromBits(0xC093F2B6u), 0)},
                      PickBitsCase{"OrthographicInFrame", true, true,
                                   Vec(FromBits(0xC1016170u), FromBits(0xC098CD12u), FromBits(0x3F016984u))}),
    [](const ::testing::TestParamInfo<PickBitsCase>& info) { return std::string(info.param.name); });

// The window's client area starts at (100, 50) on the screen: the screen
// point is converted on a copy, and the cursor channel's point is left as
// it was.
TEST_F(PickCameraTest, ConvertsACopyOfTheCursorPoint) {
    UseCamera(SimpleView(), SimplePerspective(), Viewport800x600(), POINT{100, 50});
    CursorAtClient(600, 300);
    EXPECT_THAT(Pick(), BitsEq(Vec(5, 0, 0)));
    EXPECT_EQ(screenPoint.x, 700);
    EXPECT_EQ(screenPoint.y, 350);
}

// Cursor state 1 holds the last pick: the value is returned unchanged and
// the cursor is neither brought up to date nor read again. Any other state
// picks.
TEST_F(PickCameraTest, CursorStateOneHoldsTheValue) {
    UseCamera(SimpleView(), SimplePerspective(), Viewport800x600());
    CursorAtClient(600, 300);
    EXPECT_CALL(cursor, GetCursorState()).WillOnce(Return(1));
    EXPECT_CALL(cursor, CallChannel()).Times(0);
    EXPECT_CALL(cursor, GetCursorPoint()).Times(1);
    EXPECT_THAT(Pick(), BitsEq(Before()));
    EXPECT_THAT(op->currentValue, BitsEq(Before()));
}

TEST_F(PickCameraTest, OtherCursorStatesPick) {
    UseCamera(SimpleView(), SimplePerspective(), Viewport800x600());
    CursorAtClient(600, 300);
    for (std::int32_t state : {0, 2, -1, 7}) {
        op->SetVector(Before());
        EXPECT_CALL(cursor, GetCursorState()).WillOnce(Return(state));
        EXPECT_THAT(Pick(), BitsEq(Vec(5, 0, 0))) << "state " << state;
    }
}

// The projection is orthographic when _14, _24 and _34 all lie strictly
// between the double values -0.001 and 0.001. From the simple camera with
// the cursor at (600, 300), the perspective line picks (5, 0, 0) and the
// orthographic one (0.5, 0, 0). The float32 nearest to 0.001 lies above it
// (0.0010000000475) and counts as perspective; the float32 below it
// (0.00099999993) as orthographic. _44 is not looked at.
struct BandCase {
    const char* name;
    int element;  // 3, 7 or 11: _14, _24 or _34 in row-major order
    float value;
    bool perspective;
};

float BelowThousandth() { return std::nextafter(0.001f, 0.0f); }

class PickBandTest : public PickCameraTest, public ::testing::WithParamInterface<BandCase> {};

TEST_P(PickBandTest, ChoosesTheLine) {
    const BandCase& c = GetParam();
    D3DXMATRIX projection = SimpleOrthographic();
    projection.m[c.element / 4][c.element % 4] = c.value;
    UseCamera(SimpleView(), projection, Viewport800x600());
    CursorAtClient(600, 300);
    ExpectNear(Pick(), c.perspective ? Vec(5, 0, 0) : Vec(0.5f, 0, 0), 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Band, PickBandTest,
    ::testing::Values(BandCase{"AllZero", 11, 0.0f, false},
                      BandCase{"M34_NearestToThousandth", 11, 0.001f, true},
                      BandCase{"M34_MinusNearestToThousandth", 11, -0.001f, true},
                      BandCase{"M34_BelowThousandth", 11, BelowThousandth(), false},
                      BandCase{"M34_MinusBelowThousandth", 11, -BelowThousandth(), false},
                      BandCase{"M14_NearestToThousandth", 3, 0.001f, true},
                      BandCase{"M14_BelowThousandth", 3, BelowThousandth(), false},
                      BandCase{"M24_NearestToThousandth", 7, 0.001f, true},
                      BandCase{"M24_BelowThousandth", 7, BelowThousandth(), false},
                      BandCase{"M34_NaN", 11, std::numeric_limits<float>::quiet_NaN(), true},
                      BandCase{"M44_NotLookedAt", 15, 2.0f, false}),
    [](const ::testing::TestParamInfo<BandCase>& info) { return std::string(info.param.name); });

// Where the inputs give no line, the pick ends with (0, 0, 0) and keeps the
// value: every case starts from the simple camera with the cursor at
// (600, 300), which otherwise stores (5, 0, 0), and breaks one thing.
struct ZeroCase {
    const char* name;
    void (*breakIt)(PickCameraTest& t);
};

class PickZeroTest : public PickCameraTest, public ::testing::WithParamInterface<ZeroCase> {};

TEST_P(PickZeroTest, EndsWithZeroAndKeepsTheValue) {
    UseCamera(SimpleView(), SimplePerspective(), Viewport800x600());
    CursorAtClient(600, 300);
    GetParam().breakIt(*this);
    ExpectZero();
}

// The device channel gives a device for its first `calls` calls, then none.
void DeviceFor(PickCameraTest& t, int calls) {
    auto count = std::make_shared<int>(0);
    IDirect3DDevice8* device = t.rig->Device();
    ON_CALL(t.device, GetDevice()).WillByDefault([count, calls, device]() -> IDirect3DDevice8* {
        return ++*count <= calls ? device : nullptr;
    });
}

void WithCamera(PickCameraTest& t, const D3DXMATRIX& view, const D3DXMATRIX& projection, const D3DVIEWPORT8& vp) {
    t.UseCamera(view, projection, vp);
    t.CursorAtClient(600, 300);
}

D3DXMATRIX PerspectiveWith(int element, float value) {
    D3DXMATRIX m = SimplePerspective();
    m.m[element / 4][element % 4] = value;
    return m;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PickZeroTest,
    ::testing::Values(
        ZeroCase{"NoCursorChannel", [](PickCameraTest& t) { t.op->cursorChannel = nullptr; }},
        ZeroCase{"NoCursorPoint",
                 [](PickCameraTest& t) { ON_CALL(t.cursor, GetCursorPoint()).WillByDefault(Return(nullptr)); }},
        // A device for the checks, but none for reading the viewport, the
        // projection or the view.
        ZeroCase{"NoDeviceForViewport", [](PickCameraTest& t) { DeviceFor(t, 1); }},
        ZeroCase{"NoDeviceForProjection", [](PickCameraTest& t) { DeviceFor(t, 2); }},
        ZeroCase{"NoDeviceForView", [](PickCameraTest& t) { DeviceFor(t, 3); }},
        // The cursor channel has no point once it is brought up to date.
        ZeroCase{"CursorPointGoneAfterUpdate",
                 [](PickCameraTest& t) {
                     auto gone = std::make_shared<bool>(false);
                     const CursorPoint* point = &t.screenPoint;
                     ON_CALL(t.cursor, CallChannel()).WillByDefault([gone] { *gone = true; });
                     ON_CALL(t.cursor, GetCursorPoint()).WillByDefault([gone, point]() -> const CursorPoint* {
                         return *gone ? nullptr : point;
                     });
                     EXPECT_CALL(t.device, GetWindowHandle()).Times(0);
                 }},
        ZeroCase{"ZeroWidth",
                 [](PickCameraTest& t) {
                     WithCamera(t, SimpleView(), SimplePerspective(), D3DVIEWPORT8{0, 0, 0, 600, 0.0f, 1.0f});
                 }},
        ZeroCase{"ZeroHeight",
                 [](PickCameraTest& t) {
                     WithCamera(t, SimpleView(), SimplePerspective(), D3DVIEWPORT8{0, 0, 800, 0, 0.0f, 1.0f});
                 }},
        ZeroCase{"OrthographicZeroWidth",
                 [](PickCameraTest& t) {
                     WithCamera(t, SimpleView(), SimpleOrthographic(), D3DVIEWPORT8{0, 0, 0, 600, 0.0f, 1.0f});
                 }},
        ZeroCase{"Perspective11Zero",
                 [](PickCameraTest& t) {
                     WithCamera(t, SimpleView(), PerspectiveWith(0, 0.0f), Viewport800x600());
                 }},
        ZeroCase{"Perspective22Zero",
                 [](PickCameraTest& t) {
                     WithCamera(t, SimpleView(), PerspectiveWith(5, -0.0f), Viewport800x600());
                 }},
        ZeroCase{"PerspectiveViewWithoutInverse",
                 [](PickCameraTest& t) { WithCamera(t, Matrix({}), SimplePerspective(), Viewport800x600()); }},
        ZeroCase{"OrthographicViewWithoutInverse",
                 [](PickCameraTest& t) { WithCamera(t, Matrix({}), SimpleOrthographic(), Viewport800x600()); }},
        // Orthographic (column 4 = (0, 0, 0, 1)) with a zero depth scale.
        ZeroCase{"OrthographicProjectionWithoutInverse",
                 [](PickCameraTest& t) {
                     WithCamera(t, SimpleView(), Matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}),
                                Viewport800x600());
                 }},
        // Read once; the second read after the intersection is not made.
        ZeroCase{"FrameWithoutInverse",
                 [](PickCameraTest& t) {
                     t.UseFrame(Matrix({}));
                     EXPECT_CALL(t.frame, GetMatrix()).Times(1);
                 }}),
    [](const ::testing::TestParamInfo<ZeroCase>& info) { return std::string(info.param.name); });

#if !defined(_WIN32)
// (Native only: on Windows ScreenToClient is the platform's and cannot take
// its place in the sequence.)
//
// The calls of one pick, in order, for both kinds of line: the checks, the
// viewport and projection (each through a device of its own call), the
// cursor update and the conversion of its point, the view, then the frame,
// read before and again after the intersection. With the frame translating
// by (0, 0, 2), the perspective line picks (6, 0, 2), the orthographic one
// (0.5, 0, 2).
struct OrderCase {
    const char* name;
    D3DXMATRIX projection;
    D3DXVECTOR3 expected;
};

class PickOrderTest : public PickTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(PickOrderTest, MakesTheCallsInOrder) {
    using ::testing::DoAll;
    using ::testing::InSequence;
    using ::testing::Invoke;
    using ::testing::Ref;
    using ::testing::SetArgPointee;
    const OrderCase& c = GetParam();
    StrictMock<MockDeviceChannel> strictChannel;
    StrictMock<MockCursorChannel> strictCursor;
    StrictMock<MockDevice> strictDevice;
    StrictMock<MockWindow> strictWindow;
    StrictMock<MockMatrixChannel> strictFrame;
    op->deviceChannel = &strictChannel;
    op->cursorChannel = &strictCursor;
    const CursorPoint cursorPoint{700, 350};
    const D3DXMATRIX frameMatrix = Translation(0, 0, 2);

    EXPECT_CALL(host, GetChildFromLinkGuid(_, _, _)).Times(0);
    {
        InSequence order;
        EXPECT_CALL(strictChannel, GetDevice()).WillOnce(Return(&strictDevice));
        EXPECT_CALL(strictCursor, GetCursorPoint()).WillOnce(Return(&cursorPoint));
        EXPECT_CALL(strictCursor, GetCursorState()).WillOnce(Return(0));
        EXPECT_CALL(strictChannel, GetDevice()).WillOnce(Return(&strictDevice));
        EXPECT_CALL(strictDevice, GetViewport(_))
            .WillOnce(DoAll(SetArgPointee<0>(Viewport800x600(30, 40)), Return(D3D_OK)));
        EXPECT_CALL(strictChannel, GetDevice()).WillOnce(Return(&strictDevice));
        EXPECT_CALL(strictDevice, GetTransform(D3DTS_PROJECTION, _))
            .WillOnce(DoAll(SetArgPointee<1>(ToDeviceMatrix(c.projection)), Return(D3D_OK)));
        EXPECT_CALL(strictCursor, CallChannel());
        EXPECT_CALL(strictCursor, GetCursorPoint()).WillOnce(Return(&cursorPoint));
        EXPECT_CALL(strictChannel, GetWindowHandle()).WillOnce(Return(&strictWindow));
        EXPECT_CALL(strictWindow, ScreenToClient(_)).WillOnce(Invoke([&cursorPoint](POINT* p) {
            // A copy of the point, not the cursor channel's own.
            EXPECT_NE(static_cast<const void*>(p), static_cast<const void*>(&cursorPoint));
            EXPECT_EQ(p->x, 700);
            EXPECT_EQ(p->y, 350);
            p->x -= 100;
            p->y -= 50;
            return TRUE;
        }));
        EXPECT_CALL(strictChannel, GetDevice()).WillOnce(Return(&strictDevice));
        EXPECT_CALL(strictDevice, GetTransform(D3DTS_VIEW, _))
            .WillOnce(DoAll(SetArgPointee<1>(ToDeviceMatrix(SimpleView())), Return(D3D_OK)));
        EXPECT_CALL(host, GetChildFromLinkGuid(Ref(static_cast<Kel_Channel&>(*op)), IsGuid(vop::MatrixChannelGuid), 0))
            .WillOnce(Return(&strictFrame));
        EXPECT_CALL(strictFrame, GetMatrix()).WillOnce(Return(frameMatrix));
        EXPECT_CALL(strictFrame, GetMatrix()).WillOnce(Return(frameMatrix));
    }

    const D3DXVECTOR3 r = Pick();
    ExpectNear(r, c.expected, 1e-5f);
    EXPECT_THAT(op->currentValue, BitsEq(r));
}

INSTANTIATE_TEST_SUITE_P(Lines, PickOrderTest,
                         ::testing::Values(OrderCase{"Perspective", SimplePerspective(), Vec(6, 0, 2)},
                                           OrderCase{"Orthographic", SimpleOrthographic(), Vec(0.5f, 0, 2)}),
                         [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });
#endif  // !defined(_WIN32)

}  // namespace
