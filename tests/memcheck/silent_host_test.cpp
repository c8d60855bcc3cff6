// A device, a device channel and a window that report success and write
// nothing into what the operation hands them: the camera operations (codes
// 15, 16, 27 and 19) then compute from zeros, exactly as with a host that
// writes zeros, never from what the memory held before. scripts/memcheck.sh
// runs this program under valgrind's memcheck, which fails on any use of
// uninitialised memory; by itself it compares the results with those of a
// host that writes zeros.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "kel/guids.h"
#include "kel/platform.h"
#include "operations/operations.h"
#include "support/mocks.h"
#include "support/operator_fixture.h"

namespace {

using ::testing::_;
using ::testing::DoAll;
using ::testing::NiceMock;
using ::testing::Return;
using ::testing::SetArgPointee;

const D3DXVECTOR3 kBefore = Vec(0.5f, -2.0f, 8.0f);

D3DMATRIX ZeroDeviceMatrix() {
    D3DMATRIX m;
    std::memset(&m, 0, sizeof m);
    return m;
}

// The identity moved 5 along z.
D3DMATRIX Camera() {
    D3DMATRIX m = ZeroDeviceMatrix();
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1.0f;
    m.m[3][2] = -5.0f;
    return m;
}

D3DXMATRIX ZeroMatrix() {
    D3DXMATRIX m;
    std::memset(&m, 0, sizeof m);
    return m;
}

class SilentHostTest : public OperatorFixture {
protected:
    SilentHostTest() {
        Link(vop::VectorChannelGuid, 0, &operand);
        ON_CALL(operand, GetVector()).WillByDefault(Return(Vec(1, 2, 3)));
        ON_CALL(cursor, GetCursorPoint()).WillByDefault(Return(&point));
        // The devices report success; the silent one writes nothing (the
        // default of a nice mock), the other zeros.
        ON_CALL(silentDevice, GetTransform(_, _)).WillByDefault(Return(D3D_OK));
        ON_CALL(silentDevice, GetViewport(_)).WillByDefault(Return(D3D_OK));
        ON_CALL(zeroDevice, GetTransform(_, _)).WillByDefault(DoAll(SetArgPointee<1>(ZeroDeviceMatrix()), Return(D3D_OK)));
        ON_CALL(zeroDevice, GetViewport(_))
            .WillByDefault(DoAll(SetArgPointee<0>(D3DVIEWPORT8{0, 0, 0, 0, 0.0f, 0.0f}), Return(D3D_OK)));
    }

    // The result and the stored value of one evaluation of code with the
    // device channel handing out device; the screen matrix is written as
    // zeros when writeScreen is set and not at all otherwise.
    D3DXVECTOR3 Evaluate(int code, IDirect3DDevice8* dev, bool writeScreen, D3DXVECTOR3* stored) {
        op->SetOperationType(code);
        op->SetVector(kBefore);
        ON_CALL(device, GetDevice()).WillByDefault(Return(dev));
        if (writeScreen) {
            ON_CALL(device, GetScreenMatrix(_)).WillByDefault(SetArgPointee<0>(ZeroMatrix()));
        } else {
            ON_CALL(device, GetScreenMatrix(_)).WillByDefault(Return());
        }
        const D3DXVECTOR3 result = op->CalculateVector();
        *stored = op->currentValue;
        return result;
    }

    NiceMock<MockVectorChannel> operand;
    NiceMock<MockDevice> silentDevice;
    NiceMock<MockDevice> zeroDevice;
    CursorPoint point{100, 50};
};

// Each camera operation gives the results of zeros: 15 and 27 transform by
// zero matrices (w = 0 makes every component NaN), 16 finds no inverse and
// leaves the value, 19 finds an empty viewport and gives zero.
TEST_F(SilentHostTest, CameraOperationsComputeFromZerosWhereTheHostWroteNothing) {
    for (int code : {vop::ProjectVector, vop::UnprojectVector, vop::ProjectVectorToScreen, vop::CursorPlanePick}) {
        D3DXVECTOR3 zeroStored;
        const D3DXVECTOR3 fromZeros = Evaluate(code, &zeroDevice, true, &zeroStored);
        D3DXVECTOR3 silentStored;
        const D3DXVECTOR3 fromNothing = Evaluate(code, &silentDevice, false, &silentStored);
        EXPECT_THAT(fromNothing, BitsEq(fromZeros)) << "code " << code;
        EXPECT_THAT(silentStored, BitsEq(zeroStored)) << "code " << code;
    }
}

// On a device that gives a camera, a device channel that writes no screen
// matrix: code 27 takes the point through a zero screen matrix (w = 0, so
// NaN), as with a channel that writes zeros.
TEST_F(SilentHostTest, ProjectionToTheScreenUsesZerosWhereTheChannelWroteNoScreenMatrix) {
    NiceMock<MockDevice> camera;
    ON_CALL(camera, GetTransform(_, _)).WillByDefault(DoAll(SetArgPointee<1>(Camera()), Return(D3D_OK)));
    D3DXVECTOR3 zeroStored;
    const D3DXVECTOR3 fromZeros = Evaluate(vop::ProjectVectorToScreen, &camera, true, &zeroStored);
    D3DXVECTOR3 silentStored;
    const D3DXVECTOR3 fromNothing = Evaluate(vop::ProjectVectorToScreen, &camera, false, &silentStored);
    EXPECT_THAT(fromNothing, BitsEq(fromZeros));
    EXPECT_THAT(silentStored, BitsEq(zeroStored));
}

#if !defined(_WIN32)

// A window whose ScreenToClient fails and writes nothing leaves the cursor's
// screen point as the client point: code 19 finds the same point as with a
// window whose client area starts at the screen's origin, which writes the
// point back as it was.
TEST_F(SilentHostTest, PickingKeepsTheScreenPointWhereTheWindowWroteNothing) {
    NiceMock<MockDevice> camera;
    ON_CALL(camera, GetTransform(_, _)).WillByDefault(DoAll(SetArgPointee<1>(Camera()), Return(D3D_OK)));
    ON_CALL(camera, GetViewport(_))
        .WillByDefault(DoAll(SetArgPointee<0>(D3DVIEWPORT8{0, 0, 400, 200, 0.0f, 1.0f}), Return(D3D_OK)));
    NiceMock<MockWindow> silentWindow;
    NiceMock<MockWindow> originWindow;
    ON_CALL(silentWindow, ScreenToClient(_)).WillByDefault(Return(FALSE));
    ON_CALL(originWindow, ScreenToClient(_)).WillByDefault([](POINT* client) {
        *client = POINT{client->x, client->y};
        return TRUE;
    });

    D3DXVECTOR3 stored;
    ON_CALL(device, GetWindowHandle()).WillByDefault(Return(&originWindow));
    const D3DXVECTOR3 atOrigin = Evaluate(vop::CursorPlanePick, &camera, true, &stored);
    ON_CALL(device, GetWindowHandle()).WillByDefault(Return(&silentWindow));
    const D3DXVECTOR3 unwritten = Evaluate(vop::CursorPlanePick, &camera, true, &stored);
    EXPECT_THAT(unwritten, BitsEq(atOrigin));
    EXPECT_THAT(stored, BitsEq(atOrigin));
}

#endif  // !defined(_WIN32)

}  // namespace
