// Scripted evaluations for the operations that read only their operands.
//
// A case lists, in order, every call an evaluation must make: the operand
// lookups (link GUID and index) and the getter calls with the values they
// return. The fixture turns the script into one strict sequence on the host
// and on strict mock children, so a lookup or getter out of order, repeated
// or missing fails the test. From each case it also derives one run per
// operand in which that operand is missing: every lookup is still made, no
// getter is called, and the evaluation ends with the code's missing-operand
// outcome.
//
// Included by one test file per group; everything stays local to that file.
#ifndef TESTS_OPERATIONS_OPERAND_SCRIPT_H
#define TESTS_OPERATIONS_OPERAND_SCRIPT_H

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "kel/guids.h"
#include "operations/operations.h"
#include "operator/vector_operator.h"
#include "support/mocks.h"
#include "support/operator_fixture.h"

namespace {

using ::testing::_;
using ::testing::AnyNumber;
using ::testing::InSequence;
using ::testing::Return;
using ::testing::StrictMock;

// The operands an operation can look up.
enum class Operand { Vector0, Vector1, Float0, Matrix0, Object0 };

inline const char* OperandName(Operand operand) {
    switch (operand) {
        case Operand::Vector0: return "Vector0";
        case Operand::Vector1: return "Vector1";
        case Operand::Float0: return "Float0";
        case Operand::Matrix0: return "Matrix0";
        case Operand::Object0: return "Object0";
    }
    return "?";
}

// One expected call of an evaluation.
struct Step {
    enum Kind { Lookup, GetVector, GetFloat, GetMatrix, GetFirstVector, GetSecondVector };
    Kind kind;
    Operand operand;       // Lookup and GetVector: which operand
    D3DXVECTOR3 vector{};  // GetVector, GetFirstVector, GetSecondVector: returned
    float scalar = 0.0f;   // GetFloat: returned
    D3DXMATRIX matrix{};   // GetMatrix: returned
};

inline Step Find(Operand operand) { return Step{Step::Lookup, operand}; }
inline Step ReadVector(Operand operand, D3DXVECTOR3 value) {
    Step s{Step::GetVector, operand};
    s.vector = value;
    return s;
}
inline Step ReadFloat(float value) {
    Step s{Step::GetFloat, Operand::Float0};
    s.scalar = value;
    return s;
}
inline Step ReadMatrix(const D3DXMATRIX& value) {
    Step s{Step::GetMatrix, Operand::Matrix0};
    s.matrix = value;
    return s;
}
inline Step ReadFirst(D3DXVECTOR3 value) {
    Step s{Step::GetFirstVector, Operand::Object0};
    s.vector = value;
    return s;
}
inline Step ReadSecond(D3DXVECTOR3 value) {
    Step s{Step::GetSecondVector, Operand::Object0};
    s.vector = value;
    return s;
}

// What currentValue holds before each scripted evaluation: distinct from
// every expected result, so that a kept value and a stored one differ.
inline D3DXVECTOR3 StartValue() { return Vec(0.5f, -2.0f, 8.0f); }

struct ScriptCase {
    const char* name;  // letters, digits and underscores
    std::int32_t code;
    std::vector<Step> steps;
    D3DXVECTOR3 expected;        // the value stored on the normal path
    vop::Outcome whenMissing;    // Stored means (0, 0, 0) is stored
};

// Bit-for-bit, except that any NaN matches any NaN (the sign and payload of
// a NaN made by the hardware differ between processors).
inline bool SameFloat(float expected, float actual) {
    if (std::isnan(expected)) return std::isnan(actual);
    return Bits(expected) == Bits(actual);
}

inline std::string Describe(const D3DXVECTOR3& v) {
    std::ostringstream os;
    os << std::hex << std::uppercase << std::setfill('0') << "(0x" << std::setw(8) << Bits(v.x) << ", 0x"
       << std::setw(8) << Bits(v.y) << ", 0x" << std::setw(8) << Bits(v.z) << ")";
    return os.str();
}

MATCHER_P(SameVector, expected, "is bit for bit " + Describe(expected)) {
    *result_listener << "whose bits are " << Describe(arg);
    return SameFloat(expected.x, arg.x) && SameFloat(expected.y, arg.y) && SameFloat(expected.z, arg.z);
}

// One run: a case, with the operand at lookup position `missing` absent
// (-1: every operand present).
struct ScriptRun {
    const ScriptCase* script;
    int missing;
};

inline std::vector<ScriptRun> AllRuns(const std::vector<ScriptCase>& cases) {
    std::vector<ScriptRun> runs;
    for (const ScriptCase& c : cases) {
        runs.push_back({&c, -1});
        int lookups = 0;
        for (const Step& s : c.steps) {
            if (s.kind == Step::Lookup) ++lookups;
        }
        for (int i = 0; i < lookups; ++i) runs.push_back({&c, i});
    }
    return runs;
}

inline std::string RunLabel(const ScriptRun& run) {
    std::string name = run.script->name;
    if (run.missing < 0) return name;
    int i = 0;
    for (const Step& s : run.script->steps) {
        if (s.kind != Step::Lookup) continue;
        if (i++ == run.missing) return name + "_Missing" + OperandName(s.operand);
    }
    return name + "_Missing";
}

inline std::string RunName(const ::testing::TestParamInfo<ScriptRun>& info) { return RunLabel(info.param); }

// Shown by GoogleTest in place of the parameter's bytes.
inline void PrintTo(const ScriptRun& run, std::ostream* os) { *os << RunLabel(run); }

// An operator with one strict mock child for every kind of operand.
class ScriptFixture : public OperatorFixture, public ::testing::WithParamInterface<ScriptRun> {
protected:
    ScriptFixture() {
        // A mock float channel reports its destruction; that is no getter.
        EXPECT_CALL(float0, Destroyed()).Times(AnyNumber());
    }

    Kel_Channel* Child(Operand operand) {
        switch (operand) {
            case Operand::Vector0: return &vector0;
            case Operand::Vector1: return &vector1;
            case Operand::Float0: return &float0;
            case Operand::Matrix0: return &matrix0;
            case Operand::Object0: return &object0;
        }
        return nullptr;
    }

    static const GUID& Link(Operand operand) {
        switch (operand) {
            case Operand::Vector0:
            case Operand::Vector1: return vop::VectorChannelGuid;
            case Operand::Float0: return vop::FloatChannelGuid;
            case Operand::Matrix0: return vop::MatrixChannelGuid;
            case Operand::Object0: return vop::ObjectChannelGuid;
        }
        return vop::ZeroGuid;
    }

    static int Index(Operand operand) { return operand == Operand::Vector1 ? 1 : 0; }

    // Expects exactly the script's calls, in order, and nothing else: no other
    // lookup and no call on the device, cursor or time channels. With an
    // operand missing, only the lookups.
    void ExpectScript(const ScriptCase& c, int missing) {
        EXPECT_CALL(host, GetChildFromLinkGuid(_, _, _)).Times(0);
        EXPECT_CALL(device, GetDevice()).Times(0);
        EXPECT_CALL(cursor, GetCursorPoint()).Times(0);
        EXPECT_CALL(*time, GetFloat()).Times(0);
        InSequence order;
        int lookup = 0;
        for (const Step& s : c.steps) {
            switch (s.kind) {
                case Step::Lookup: {
                    Kel_Channel* child = lookup++ == missing ? nullptr : Child(s.operand);
                    EXPECT_CALL(host, GetChildFromLinkGuid(::testing::Ref(static_cast<Kel_Channel&>(*op)),
                                                           IsGuid(Link(s.operand)), Index(s.operand)))
                        .WillOnce(Return(child));
                    break;
                }
                case Step::GetVector:
                    if (missing < 0) {
                        auto& child = s.operand == Operand::Vector1 ? vector1 : vector0;
                        EXPECT_CALL(child, GetVector()).WillOnce(Return(s.vector));
                    }
                    break;
                case Step::GetFloat:
                    if (missing < 0) EXPECT_CALL(float0, GetFloat()).WillOnce(Return(s.scalar));
                    break;
                case Step::GetMatrix:
                    if (missing < 0) EXPECT_CALL(matrix0, GetMatrix()).WillOnce(Return(s.matrix));
                    break;
                case Step::GetFirstVector:
                    if (missing < 0) EXPECT_CALL(object0, GetFirstVector()).WillOnce(Return(s.vector));
                    break;
                case Step::GetSecondVector:
                    if (missing < 0) EXPECT_CALL(object0, GetSecondVector()).WillOnce(Return(s.vector));
                    break;
            }
        }
    }

    // Evaluates the scripted case through CalculateVector and checks the
    // returned vector, currentValue afterwards and the fields no stateless
    // operation touches.
    void EvaluateScript(const ScriptRun& run) {
        const ScriptCase& c = *run.script;
        op->SetOperationType(c.code);
        op->SetVector(StartValue());
        op->previousInput = Vec(-7.0f, 6.0f, -5.0f);
        ExpectScript(c, run.missing);

        const D3DXVECTOR3 returned = op->CalculateVector();

        D3DXVECTOR3 stored = StartValue();
        D3DXVECTOR3 expectedReturn = StartValue();
        if (run.missing < 0) {
            stored = expectedReturn = c.expected;
        } else if (c.whenMissing == vop::Outcome::Stored) {
            stored = expectedReturn = Vec(0.0f, 0.0f, 0.0f);
        } else if (c.whenMissing == vop::Outcome::Zero) {
            expectedReturn = Vec(0.0f, 0.0f, 0.0f);
        }
        EXPECT_THAT(returned, SameVector(expectedReturn));
        EXPECT_THAT(op->currentValue, SameVector(stored));
        EXPECT_THAT(op->previousInput, BitsEq(Vec(-7.0f, 6.0f, -5.0f)));
        EXPECT_FALSE(op->filterPrimed);
        EXPECT_EQ(op->operationType, c.code);
    }

    StrictMock<MockVectorChannel> vector0;
    StrictMock<MockVectorChannel> vector1;
    StrictMock<MockFloatChannel> float0;
    StrictMock<MockMatrixChannel> matrix0;
    StrictMock<MockObjectChannel> object0;
};

// Float32 helpers for writing expected values.
inline float Inf() { return FromBits(0x7F800000u); }
inline float NaN() { return FromBits(0x7FC00000u); }

}  // namespace

#endif  // TESTS_OPERATIONS_OPERAND_SCRIPT_H
