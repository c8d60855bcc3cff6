// View and projection, codes 15 (project), 16 (unproject) and 27 (project to
// the screen): results for identity and perspective cameras, the order of
// the device calls, and the outcomes without operand, device channel,
// device or inverse.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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
using ::testing::DoAll;
using ::testing::InSequence;
using ::testing::NiceMock;
using ::testing::Ref;
using ::testing::Return;
using ::testing::SetArgPointee;
using ::testing::StrictMock;

constexpr int kProject = vop::ProjectVector;
constexpr int kUnproject = vop::UnprojectVector;
constexpr int kProjectToScreen = vop::ProjectVectorToScreen;

// What currentValue holds before an evaluation: distinct from every result.
D3DXVECTOR3 Before() { return Vec(0.5f, -2.0f, 8.0f); }

class ProjectionTest : public OperatorFixture {
protected:
    ProjectionTest() {
        Link(vop::VectorChannelGuid, 0, &operand);
        op->SetVector(Before());
    }

    D3DXVECTOR3 Evaluate(int code, D3DXVECTOR3 v) {
        op->SetOperationType(code);
        ON_CALL(operand, GetVector()).WillByDefault(Return(v));
        return op->CalculateVector();
    }

    NiceMock<MockVectorChannel> operand;
};

// The operand missing: unchanged, and neither the device channel nor the
// device is called (the strict device channel has no expectations).
TEST_F(ProjectionTest, MissingOperandLeavesValueAndCallsNoDevice) {
    StrictMock<MockDeviceChannel> strictChannel;
    op->deviceChannel = &strictChannel;
    Link(vop::VectorChannelGuid, 0, nullptr);
    for (int code : {kProject, kUnproject, kProjectToScreen}) {
        EXPECT_THAT(Evaluate(code, Vec(1, 2, 3)), BitsEq(Before())) << "code " << code;
        EXPECT_THAT(op->currentValue, BitsEq(Before()));
    }
}

// Without a device channel the operand is still read, then the evaluation
// ends unchanged, as with a missing operand.
TEST_F(ProjectionTest, NoDeviceChannelReadsOperandThenLeavesValue) {
    op->deviceChannel = nullptr;
    for (int code : {kProject, kUnproject, kProjectToScreen}) {
        EXPECT_CALL(operand, GetVector()).WillOnce(Return(Vec(1, 2, 3)));
        EXPECT_THAT(Evaluate(code, Vec(1, 2, 3)), BitsEq(Before())) << "code " << code;
        EXPECT_THAT(op->currentValue, BitsEq(Before()));
        ::testing::Mock::VerifyAndClearExpectations(&operand);
    }
}

// A device channel that gives no device for the projection read: unchanged,
// and nothing more is asked of the channel.
TEST_F(ProjectionTest, NoDeviceForProjectionLeavesValue) {
    StrictMock<MockDeviceChannel> strictChannel;
    op->deviceChannel = &strictChannel;
    for (int code : {kProject, kUnproject, kProjectToScreen}) {
        EXPECT_CALL(strictChannel, GetDevice()).WillOnce(Return(nullptr));
        EXPECT_THAT(Evaluate(code, Vec(1, 2, 3)), BitsEq(Before())) << "code " << code;
        ::testing::Mock::VerifyAndClearExpectations(&strictChannel);
    }
}

D3DMATRIX AsDevice(const D3DXMATRIX& m) { return ToDeviceMatrix(m); }

// The device calls, in order, with a view V that translates by (1, 2, 3), a
// projection P that scales by (2, 3, 4) and (code 27) a screen matrix S that
// translates by (10, 20, 30). The results tell the roles apart: V x P takes
// (0, 0, 0) to (2, 6, 12), P x V would give (1, 2, 3); its inverse takes
// (0, 0, 0) to (-1, -2, -3); code 27 then adds S's translation.
struct OrderCase {
    const char* name;
    int code;
    D3DXVECTOR3 expected;
};

class ProjectionOrderTest : public ProjectionTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(ProjectionOrderTest, LooksUpReadsThenAsksForDeviceBeforeEachTransform) {
    const OrderCase& c = GetParam();
    StrictMock<MockDeviceChannel> strictChannel;
    StrictMock<MockDevice> strictDevice;
    StrictMock<MockVectorChannel> strictOperand;
    op->deviceChannel = &strictChannel;
    op->SetOperationType(c.code);
    const D3DXMATRIX view = Matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1});
    const D3DXMATRIX projection = Matrix({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1});
    const D3DXMATRIX screen = Matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1});

    EXPECT_CALL(host, GetChildFromLinkGuid(_, _, _)).Times(0);
    {
        InSequence order;
        EXPECT_CALL(host, GetChildFromLinkGuid(Ref(static_cast<Kel_Channel&>(*op)), IsGuid(vop::VectorChannelGuid), 0))
            .WillOnce(Return(&strictOperand));
        EXPECT_CALL(strictOperand, GetVector()).WillOnce(Return(Vec(0, 0, 0)));
        EXPECT_CALL(strictChannel, GetDevice()).WillOnce(Return(&strictDevice));
        EXPECT_CALL(strictDevice, GetTransform(D3DTS_PROJECTION, _))
            .WillOnce(DoAll(SetArgPointee<1>(AsDevice(projection)), Return(D3D_OK)));
        EXPECT_CALL(strictChannel, GetDevice()).WillOnce(Return(&strictDevice));
        EXPECT_CALL(strictDevice, GetTransform(D3DTS_VIEW, _))
            .WillOnce(DoAll(SetArgPointee<1>(AsDevice(view)), Return(D3D_OK)));
        if (c.code == kProjectToScreen) EXPECT_CALL(strictChannel, GetScreenMatrix(_)).WillOnce(SetArgPointee<0>(screen));
    }

    EXPECT_THAT(op->CalculateVector(), BitsEq(c.expected));
    EXPECT_THAT(op->currentValue, BitsEq(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Codes, ProjectionOrderTest,
                         ::testing::Values(OrderCase{"Project", kProject, Vec(2, 6, 12)},
                                           OrderCase{"Unproject", kUnproject, Vec(-1, -2, -3)},
                                           OrderCase{"ProjectToScreen", kProjectToScreen, Vec(12, 26, 42)}),
                         [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

// A device for the projection but none for the view: unchanged, and the
// screen matrix is not asked for.
TEST_F(ProjectionTest, NoDeviceForViewLeavesValue) {
    StrictMock<MockDeviceChannel> strictChannel;
    NiceMock<MockDevice> device8;
    op->deviceChannel = &strictChannel;
    for (int code : {kProject, kUnproject, kProjectToScreen}) {
        InSequence order;
        EXPECT_CALL(strictChannel, GetDevice()).WillOnce(Return(&device8));
        EXPECT_CALL(strictChannel, GetDevice()).WillOnce(Return(nullptr));
        EXPECT_THAT(Evaluate(code, Vec(1, 2, 3)), BitsEq(Before())) << "code " << code;
        ::testing::Mock::VerifyAndClearExpectations(&strictChannel);
    }
}

// A device that reports a failure leaves zeros in the matrix it was asked
// for, whatever it wrote there: code 16 then finds View x Projection without
// an inverse and leaves the value, although the failing device wrote an
// invertible camera before it failed.
TEST_F(ProjectionTest, FailedTransformReadGivesZerosWhateverTheDeviceWrote) {
    NiceMock<MockDeviceChannel> channel;
    StrictMock<MockDevice> failing;
    op->deviceChannel = &channel;
    const D3DXMATRIX view = Matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1});
    const D3DXMATRIX projection = Matrix({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1});
    ON_CALL(channel, GetDevice()).WillByDefault(Return(&failing));
    EXPECT_CALL(failing, GetTransform(D3DTS_PROJECTION, _))
        .WillOnce(DoAll(SetArgPointee<1>(AsDevice(projection)), Return(D3DERR_INVALIDCALL)));
    EXPECT_CALL(failing, GetTransform(D3DTS_VIEW, _))
        .WillOnce(DoAll(SetArgPointee<1>(AsDevice(view)), Return(D3DERR_INVALIDCALL)));
    EXPECT_THAT(Evaluate(kUnproject, Vec(0, 0, 0)), BitsEq(Before()));
    EXPECT_THAT(op->currentValue, BitsEq(Before()));
}

// The operator's device channel hands out the device of a camera rig and,
// for code 27, a screen matrix.
class ProjectionCameraTest : public ProjectionTest {
protected:
    void UseCamera(const D3DXMATRIX& view, const D3DXMATRIX& projection) {
        rig = std::make_unique<CameraRig>(view, projection, example_camera::Viewport());
        ON_CALL(device, GetDevice()).WillByDefault(Return(rig->Device()));
    }
    void UseScreenMatrix(const D3DXMATRIX& screen) {
        ON_CALL(device, GetScreenMatrix(_)).WillByDefault(SetArgPointee<0>(screen));
    }

    std::unique_ptr<CameraRig> rig;
};

// The camera of the picking tests.
using example_camera::kAt;
using example_camera::kFar;
using example_camera::kNear;
using example_camera::OnLineOfSight;

void ExpectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "x of " << actual;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "y of " << actual;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << "z of " << actual;
}

// Identity view and projection: codes 15 and 16 store the point as it is,
// bit for bit; code 27 stores it through S alone. S of an 800 x 600
// viewport at (10, 20): (0.5, -0.5, 0.25) -> (1.5 * 400 + 10, 1.5 * 300 + 20, 0.25).
TEST_F(ProjectionCameraTest, IdentityCameraKeepsThePoint) {
    UseCamera(IdentityMatrix(), IdentityMatrix());
    UseScreenMatrix(camera::ScreenMatrix(D3DVIEWPORT8{10, 20, 800, 600, 0.0f, 1.0f}));
    for (const D3DXVECTOR3& v : {Vec(1, 2, 3), Vec(-0.5f, 1e-3f, 7e5f), Vec(0.5f, -0.5f, 0.25f)}) {
        EXPECT_THAT(Evaluate(kProject, v), BitsEq(v));
        EXPECT_THAT(Evaluate(kUnproject, v), BitsEq(v));
    }
    EXPECT_THAT(Evaluate(kProjectToScreen, Vec(0.5f, -0.5f, 0.25f)), BitsEq(Vec(610, 470, 0.25f)));
}

// On the line of sight the near plane projects to (0, 0, 0) and the far
// plane to (0, 0, 1); unprojecting those gives the points back.
TEST_F(ProjectionCameraTest, PerspectiveNearAndFarPlanesOnTheLineOfSight) {
    UseCamera(example_camera::View(), example_camera::Perspective());
    ExpectNear(Evaluate(kProject, OnLineOfSight(kNear)), Vec(0, 0, 0), 1e-6f);
    ExpectNear(Evaluate(kProject, OnLineOfSight(kFar)), Vec(0, 0, 1), 1e-5f);
    ExpectNear(Evaluate(kUnproject, Vec(0, 0, 0)), OnLineOfSight(kNear), 1e-5f);
    ExpectNear(Evaluate(kUnproject, Vec(0, 0, 1)), OnLineOfSight(kFar), 1e-3f);
}

TEST_F(ProjectionCameraTest, UnprojectOfProjectGivesThePointBack) {
    UseCamera(example_camera::View(), example_camera::Perspective());
    for (const D3DXVECTOR3& p : {Vec(0, 1, 0), Vec(2, -1, 3), Vec(-4, 2.5f, -5), OnLineOfSight(30)}) {
        const D3DXVECTOR3 projected = Evaluate(kProject, p);
        ExpectNear(Evaluate(kUnproject, projected), p, 1e-4f);
    }
}

// The look-at view has column 4 = (0, 0, 0, 1), so code 27 with S the
// identity divides only once, after the projection, as code 15 does.
TEST_F(ProjectionCameraTest, ProjectToScreenWithIdentityScreenMatchesProject) {
    UseCamera(example_camera::View(), example_camera::Perspective());
    UseScreenMatrix(IdentityMatrix());
    for (const D3DXVECTOR3& p : {Vec(0, 1, 0), Vec(2, -1, 3), Vec(-4, 2.5f, -5)}) {
        ExpectNear(Evaluate(kProjectToScreen, p), Evaluate(kProject, p), 1e-6f);
    }
}

// Code 27 transforms three times, each with its own test of w, instead of
// by one product. View and Projection are the identity except _44 =
// 1.000006f (0x3F800032): each w lies within epsilon of 1, so neither
// transform divides and the point comes through unchanged; the product's w,
// 1.0000119, does not, so code 15 divides by it.
TEST_F(ProjectionCameraTest, ProjectToScreenDividesAfterEachTransformOnItsOwn) {
    D3DXMATRIX nearlyIdentity = IdentityMatrix();
    nearlyIdentity._44 = FromBits(0x3F800032u);
    UseCamera(nearlyIdentity, nearlyIdentity);
    UseScreenMatrix(IdentityMatrix());
    EXPECT_THAT(Evaluate(kProjectToScreen, Vec(1, 2, 3)), BitsEq(Vec(1, 2, 3)));
    const D3DXVECTOR3 projected = Evaluate(kProject, Vec(1, 2, 3));
    EXPECT_LT(projected.x, 1.0f);
    EXPECT_NEAR(projected.x, 1.0f / 1.0000119f, 1e-7f);
}

// Code 27 goes through the screen matrix of the viewport: the point looked
// at lands on the viewport's centre.
TEST_F(ProjectionCameraTest, ProjectToScreenPutsTheTargetAtTheViewportCentre) {
    UseCamera(example_camera::View(), example_camera::Perspective());
    UseScreenMatrix(camera::ScreenMatrix(D3DVIEWPORT8{100, 50, 800, 600, 0.0f, 1.0f}));
    const D3DXVECTOR3 r = Evaluate(kProjectToScreen, kAt);
    EXPECT_NEAR(r.x, 500.0f, 1e-3f);
    EXPECT_NEAR(r.y, 350.0f, 1e-3f);
}

// Code 27's coordinates are the screen matrix's, whatever the device's
// viewport: a 640 x 480 viewport with the screen matrix of an 800 x 600 one
// puts the point looked at on that matrix's centre, (400, 300), not on the
// viewport's, (320, 240). A host builds the matrix from the viewport it
// renders to (camera::ScreenMatrix) to get that viewport's pixels.
TEST_F(ProjectionCameraTest, ProjectToScreenGivesTheScreenMatrixsCoordinatesNotTheViewports) {
    rig = std::make_unique<CameraRig>(example_camera::View(), example_camera::Perspective(),
                                      D3DVIEWPORT8{0, 0, 640, 480, 0.0f, 1.0f});
    ON_CALL(device, GetDevice()).WillByDefault(Return(rig->Device()));
    UseScreenMatrix(camera::ScreenMatrix(D3DVIEWPORT8{0, 0, 800, 600, 0.0f, 1.0f}));
    const D3DXVECTOR3 r = Evaluate(kProjectToScreen, kAt);
    EXPECT_NEAR(r.x, 400.0f, 1e-3f);
    EXPECT_NEAR(r.y, 300.0f, 1e-3f);
    UseScreenMatrix(camera::ScreenMatrix(D3DVIEWPORT8{0, 0, 640, 480, 0.0f, 1.0f}));
    const D3DXVECTOR3 own = Evaluate(kProjectToScreen, kAt);
    EXPECT_NEAR(own.x, 320.0f, 1e-3f);
    EXPECT_NEAR(own.y, 240.0f, 1e-3f);
}

// The example camera, perspective and orthographic, bit for bit. Float32
// step-by-step (tools/order_search): code 16 with the product of the two
// inverses (in either order) in place of the inverse of View x Projection
// gives other bits, and so does code 27 (perspective) through the one
// product View x Projection x S.
struct CameraBitsCase {
    const char* name;
    int code;
    bool orthographic;
    D3DXVECTOR3 v;
    D3DXVECTOR3 expected;
};

class ProjectionBitsTest : public ProjectionCameraTest, public ::testing::WithParamInterface<CameraBitsCase> {};

TEST_P(ProjectionBitsTest, ExampleCameraBitForBit) {
    const CameraBitsCase& c = GetParam();
    UseCamera(example_camera::FixedView(),
              c.orthographic ? example_camera::FixedOrthographic() : example_camera::FixedPerspective());
    UseScreenMatrix(example_camera::FixedScreen());
    EXPECT_THAT(Evaluate(c.code, c.v), BitsEq(c.expected));
    EXPECT_THAT(op->currentValue, BitsEq(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ProjectionBitsTest,
    ::testing::Values(
        CameraBitsCase{"Project_Perspective", kProject, false, Vec(0.7f, 1.9f, -2.3f),
                       Vec(FromBits(0x3B08E105u), FromBits(0x3D6F6A14u), FromBits(0x3F6371C3u))},
        CameraBitsCase{"Unproject_Perspective", kUnproject, false, Vec(0.3f, -0.2f, 0.6f),
                       Vec(FromBits(0x402E84A7u), FromBits(0x4047EA1Bu), FromBits(0xC0F56ACCu))},
        CameraBitsCase{"ProjectToScreen_Perspective", kProjectToScreen, false, Vec(0.7f, 1.9f, -2.3f),
                       Vec(FromBits(0x43C86AF0u), FromBits(0x438D3B7Du), FromBits(0x3F6371C2u))},
        CameraBitsCase{"Project_Orthographic", kProject, true, Vec(0.7f, 1.9f, -2.3f),
                       Vec(FromBits(0x3A7B1700u), FromBits(0x3CDB9698u), FromBits(0x3D971699u))},
        CameraBitsCase{"Unproject_Orthographic", kUnproject, true, Vec(0.3f, -0.2f, 0.6f),
                       Vec(FromBits(0xC12B0345u), FromBits(0xC161F5A7u), FromBits(0x42384598u))},
        CameraBitsCase{"ProjectToScreen_Orthographic", kProjectToScreen, true, Vec(0.7f, 1.9f, -2.3f),
                       Vec(FromBits(0x43C8310Au), FromBits(0x4391FAAEu), FromBits(0x3D971698u))}),
    [](const ::testing::TestParamInfo<CameraBitsCase>& info) { return std::string(info.param.name); });

// A View x Projection without an inverse (here a projection of zeros):
// code 16 leaves the value unchanged instead of transforming by it.
TEST_F(ProjectionCameraTest, UnprojectWithoutInverseLeavesValue) {
    UseCamera(example_camera::View(), Matrix({}));
    EXPECT_THAT(Evaluate(kUnproject, Vec(0, 0, 0.5f)), BitsEq(Before()));
    EXPECT_THAT(op->currentValue, BitsEq(Before()));
}

}  // namespace
