// The operation list against the operations: hosts and the reference of
// the codes learn from the list what each code reads and what it gives
// without an operand, while the operations do their own lookups. Each code
// must read exactly the operands of its entry, first touching them in the
// list's order, and end as its entry says when one of them is missing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "kel/guids.h"
#include "kel/platform.h"
#include "operations/camera_rig.h"
#include "operator/vector_operator.h"
#include "support/mocks.h"
#include "support/operator_fixture.h"
#include "vop/operation_list.h"

// A failing case names its code rather than the entry's bytes.
namespace vop {
void PrintTo(const OperationEntry& entry, std::ostream* os) { *os << "code " << entry.code << " " << entry.name; }
}  // namespace vop

namespace {

using ::testing::_;
using ::testing::AnyNumber;
using ::testing::NiceMock;
using ::testing::Return;

D3DXMATRIX IdentityMatrix() { return Matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}); }

// The operands a code can lose, each taken away in a run of its own.
constexpr vop::Operands kLosable[] = {vop::kV0,   vop::kV1,     vop::kF0,     vop::kM0,
                                      vop::kO0,   vop::kTime,   vop::kDevice, vop::kCursor};

class OperationListEntry : public OperatorFixture, public ::testing::WithParamInterface<vop::OperationEntry> {
protected:
    OperationListEntry()
        : rig(IdentityMatrix(), IdentityMatrix(), D3DVIEWPORT8{0, 0, 800, 600, 0.0f, 1.0f}), point{400, 300} {
        LinkLogged(vop::VectorChannelGuid, 0, vop::kV0, &vector0);
        LinkLogged(vop::VectorChannelGuid, 1, vop::kV1, &vector1);
        LinkLogged(vop::FloatChannelGuid, 0, vop::kF0, &float0);
        LinkLogged(vop::MatrixChannelGuid, 0, vop::kM0, &matrix0);
        LinkLogged(vop::ObjectChannelGuid, 0, vop::kO0, &object0);
        ON_CALL(vector0, GetVector()).WillByDefault(Return(Vec(1, 2, 3)));
        ON_CALL(vector1, GetVector()).WillByDefault(Return(Vec(4, 5, 6)));
        ON_CALL(float0, GetFloat()).WillByDefault(Return(0.5f));
        ON_CALL(matrix0, GetMatrix()).WillByDefault(Return(IdentityMatrix()));
        EXPECT_CALL(float0, Destroyed()).Times(AnyNumber());
        ON_CALL(device, GetDevice()).WillByDefault([this] {
            Touch(vop::kDevice);
            return rig.Device();
        });
        ON_CALL(device, GetWindowHandle()).WillByDefault(Return(rig.Window()));
        ON_CALL(device, GetScreenMatrix(_)).WillByDefault([](D3DXMATRIX* out) { *out = IdentityMatrix(); });
        ON_CALL(cursor, GetCursorPoint()).WillByDefault([this] {
            Touch(vop::kCursor);
            return &point;
        });
        ON_CALL(*time, GetFloat()).WillByDefault([this] {
            Touch(vop::kTime);
            return 1.0f;
        });
    }

    void LinkLogged(const GUID& link, int index, vop::Operands flag, Kel_Channel* child) {
        ON_CALL(host, GetChildFromLinkGuid(_, IsGuid(link), index))
            .WillByDefault([this, flag, child](Kel_Channel&, const GUID&, int) {
                Touch(flag);
                return flag == missing ? nullptr : child;
            });
    }

    // Keeps the first touch of each operand.
    void Touch(vop::Operands flag) {
        for (vop::Operands seen : touched) {
            if (seen == flag) return;
        }
        touched.push_back(flag);
    }

    // Evaluates from (0.5, -2, 8) with `flag` taken away (none: kNoOperands).
    D3DXVECTOR3 EvaluateWithout(vop::Operands flag) {
        missing = flag;
        touched.clear();
        op->deviceChannel = flag == vop::kDevice ? nullptr : &device;
        op->cursorChannel = flag == vop::kCursor ? nullptr : &cursor;
        // The operator's own time channel, put back for it to delete.
        Kel_FloatChannel* const ownTime = op->timeChannel;
        if (flag == vop::kTime) op->timeChannel = nullptr;
        op->SetOperationType(GetParam().code);
        op->SetVector(Vec(0.5f, -2, 8));
        const D3DXVECTOR3 result = op->CalculateVector();
        op->timeChannel = ownTime;
        return result;
    }

    CameraRig rig;
    CursorPoint point;
    NiceMock<MockVectorChannel> vector0;
    NiceMock<MockVectorChannel> vector1;
    NiceMock<MockFloatChannel> float0;
    NiceMock<MockMatrixChannel> matrix0;
    NiceMock<MockObjectChannel> object0;
    vop::Operands missing = vop::kNoOperands;
    std::vector<vop::Operands> touched;
};

TEST_P(OperationListEntry, ReadsItsOperandsInTheListsOrder) {
    const vop::OperationEntry& entry = GetParam();
    std::vector<vop::Operands> listed;
    for (vop::Operands flag = 1; flag <= vop::kKnownOperands; flag <<= 1) {
        if ((entry.operands & flag) != 0) listed.push_back(flag);
    }
    EvaluateWithout(vop::kNoOperands);
    EXPECT_EQ(touched, listed);
}

TEST_P(OperationListEntry, EndsAsTheListSaysWithoutAnOperand) {
    const vop::OperationEntry& entry = GetParam();
    const D3DXVECTOR3 before = Vec(0.5f, -2, 8);
    for (vop::Operands flag : kLosable) {
        if ((entry.operands & flag) == 0) continue;
        SCOPED_TRACE(::testing::Message() << "without operand flag " << flag);
        const D3DXVECTOR3 returned = EvaluateWithout(flag);
        if (vop::IsOptional(entry, flag)) {
            // Computed without it and stored: neither the value kept nor
            // (0, 0, 0) handed out beside it.
            EXPECT_THAT(op->currentValue, BitsEq(returned));
            EXPECT_THAT(op->currentValue, ::testing::Not(BitsEq(before)));
            continue;
        }
        switch (entry.missing) {
            case vop::WhenMissing::StoresZero:
                EXPECT_THAT(returned, BitsEq(Vec(0, 0, 0)));
                EXPECT_THAT(op->currentValue, BitsEq(Vec(0, 0, 0)));
                break;
            case vop::WhenMissing::Zero:
                EXPECT_THAT(returned, BitsEq(Vec(0, 0, 0)));
                EXPECT_THAT(op->currentValue, BitsEq(before));
                break;
            case vop::WhenMissing::Unchanged:
                EXPECT_THAT(returned, BitsEq(before));
                EXPECT_THAT(op->currentValue, BitsEq(before));
                break;
        }
    }
}

// A code keeps state exactly when what it gives depends on what the
// operator evaluated before: v0 = (1, 2, 3), then (4, 5, 6), against
// (4, 5, 6) alone on a new operator.
TEST_P(OperationListEntry, KeepsStateAsTheListSays) {
    const vop::OperationEntry& entry = GetParam();
    op->SetOperationType(entry.code);
    op->CalculateVector();
    ON_CALL(vector0, GetVector()).WillByDefault(Return(Vec(4, 5, 6)));
    const D3DXVECTOR3 afterAnother = op->CalculateVector();

    MakeOperator();
    ON_CALL(*time, GetFloat()).WillByDefault(Return(1.0f));
    op->SetOperationType(entry.code);
    const D3DXVECTOR3 alone = op->CalculateVector();
    if (vop::KeepsState(entry)) {
        EXPECT_THAT(afterAnother, ::testing::Not(BitsEq(alone)));
    } else {
        EXPECT_THAT(afterAnother, BitsEq(alone));
    }
}

// The screen matrix takes part exactly in the codes whose result the list
// puts in its coordinates.
TEST_P(OperationListEntry, ReadsTheScreenMatrixOnlyForAResultInItsSpace) {
    int reads = 0;
    ON_CALL(device, GetScreenMatrix(_)).WillByDefault([&reads](D3DXMATRIX* out) {
        ++reads;
        *out = IdentityMatrix();
    });
    EvaluateWithout(vop::kNoOperands);
    EXPECT_EQ(reads > 0, GetParam().space == vop::ResultSpace::Screen) << reads << " reads";
}

INSTANTIATE_TEST_SUITE_P(Codes, OperationListEntry, ::testing::ValuesIn(vop::kOperationList),
                         [](const ::testing::TestParamInfo<vop::OperationEntry>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
