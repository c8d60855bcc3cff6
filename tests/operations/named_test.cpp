// The named getters, the codes of vop::kNamedGetterCodes: lookups, getter
// calls, results and the stored zero when an operand is missing, through
// CalculateVector and called directly; and the virtual calls that let a
// derived class replace each getter.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "operations/operand_script.h"

namespace {

using ::testing::NiceMock;
using vop::Outcome;

constexpr Operand V0 = Operand::Vector0;
constexpr Operand V1 = Operand::Vector1;
constexpr Operand F0 = Operand::Float0;
constexpr Operand M0 = Operand::Matrix0;

const std::vector<ScriptCase>& NamedCases() {
    static const std::vector<ScriptCase> cases = {
        // Code 0: the matrix is read before the vector; (a, 1) * M, then / w.
        {"TransformVector_Translation", 0,
         {Find(V0), Find(M0), ReadMatrix(Matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1})),
          ReadVector(V0, Vec(1, 2, 3))},
         Vec(6, 8, 10), Outcome::Stored},
        // Column 4 = (0, 0, 1, 0) makes w = z = 4.
        {"TransformVector_DividesByW", 0,
         {Find(V0), Find(M0), ReadMatrix(Matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0})),
          ReadVector(V0, Vec(1, 2, 4))},
         Vec(0.25f, 0.5f, 1), Outcome::Stored},
        // Float32 step-by-step (tools/order_search): in every lane each other
        // order of the four terms gives other bits. Here w = 1 + 3 ulps is
        // within eps of 1 and the point is not divided (dividing would change
        // every lane); in the second row w = -1.49 and it is, by one
        // reciprocal (three divisions would change a lane).
        {"TransformVector_NearOneWIsNotDivided", 0,
         {Find(V0), Find(M0),
          ReadMatrix(Matrix({7.5f, -0.1f, 7.6f, 0, 4.8f, 6.1f, 2.7f, 0, -6.1f, -6.6f, -4.6f, 0, 5.3f, 4.2f, -5.1f,
                             FromBits(0x3F800003u)})),
          ReadVector(V0, Vec(2.2f, 4.4f, 5.3f))},
         Vec(FromBits(0x412970A5u), FromBits(0xC0851EB6u), FromBits(0xBF6147D8u)), Outcome::Stored},
        {"TransformVector_OrderOfTheSumsThenDivided", 0,
         {Find(V0), Find(M0),
          ReadMatrix(Matrix({0.5f, 4.4f, -4, -5.2f, -4.6f, -7.3f, 1.9f, -7.4f, 7.6f, 4.8f, 6.1f, -5.8f, -4.1f, -0.3f,
                             -1.4f, 4.1f})),
          ReadVector(V0, Vec(-7.9f, -6.2f, -2))},
         Vec(FromBits(0x3D52441Cu), FromBits(0x3BBF832Du), FromBits(0x3D782B7Eu)), Outcome::Stored},

        // Code 1: a + b; inf + -inf is NaN, -0 + -0 stays -0.
        {"AddVectors", 1, {Find(V0), Find(V1), ReadVector(V0, Vec(1, 2, 3)), ReadVector(V1, Vec(4, 5, 6))},
         Vec(5, 7, 9), Outcome::Stored},
        {"AddVectors_SpecialValues", 1,
         {Find(V0), Find(V1), ReadVector(V0, Vec(1, Inf(), -0.0f)), ReadVector(V1, Vec(4, -Inf(), -0.0f))},
         Vec(5, NaN(), -0.0f), Outcome::Stored},

        // Code 2: operand 0 x operand 1.
        {"CrossProduct_XCrossY", 2,
         {Find(V0), Find(V1), ReadVector(V0, Vec(1, 0, 0)), ReadVector(V1, Vec(0, 1, 0))}, Vec(0, 0, 1),
         Outcome::Stored},
        {"CrossProduct_YCrossX", 2,
         {Find(V0), Find(V1), ReadVector(V0, Vec(0, 1, 0)), ReadVector(V1, Vec(1, 0, 0))}, Vec(0, 0, -1),
         Outcome::Stored},
        // (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4)
        {"CrossProduct_General", 2,
         {Find(V0), Find(V1), ReadVector(V0, Vec(1, 2, 3)), ReadVector(V1, Vec(4, 5, 6))}, Vec(-3, 6, -3),
         Outcome::Stored},

        // Code 3: 1/5 times (3, 4, 0): 0.6f and 0.8f.
        {"VectorNormalize", 3, {Find(V0), ReadVector(V0, Vec(3, 4, 0))},
         Vec(FromBits(0x3F19999Au), FromBits(0x3F4CCCCDu), 0), Outcome::Stored},
        {"VectorNormalize_ZeroVector", 3, {Find(V0), ReadVector(V0, Vec(0, 0, 0))}, Vec(0, 0, 0),
         Outcome::Stored},
        // Float32 step-by-step (tools/order_search): the squared length summed
        // in another order, or each lane divided by the length instead of
        // multiplied by its reciprocal, gives other bits in every lane.
        {"VectorNormalize_OrderAndReciprocal", 3, {Find(V0), ReadVector(V0, Vec(6.9f, 0.7f, 8.8f))},
         Vec(FromBits(0x3F1DA6C5u), FromBits(0x3D7FE5E3u), FromBits(0x3F49100Eu)), Outcome::Stored},

        // Code 4: component by component; 0 times a negative is -0.
        {"VectorMultiply", 4, {Find(V0), Find(V1), ReadVector(V0, Vec(1, 2, 3)), ReadVector(V1, Vec(4, 5, 6))},
         Vec(4, 10, 18), Outcome::Stored},
        {"VectorMultiply_SignedZeros", 4,
         {Find(V0), Find(V1), ReadVector(V0, Vec(-1, 0, 2)), ReadVector(V1, Vec(0, -3, 0.5f))},
         Vec(-0.0f, -0.0f, 1), Outcome::Stored},

        // Code 5: a * s, s read once.
        {"VectorValueMultiply", 5, {Find(V0), Find(F0), ReadVector(V0, Vec(1, -1, 0.5f)), ReadFloat(2)},
         Vec(2, -2, 1), Outcome::Stored},
        {"VectorValueMultiply_NegativeValue", 5,
         {Find(V0), Find(F0), ReadVector(V0, Vec(0, 3, -1)), ReadFloat(-2)}, Vec(-0.0f, -6, 2),
         Outcome::Stored},
    };
    return cases;
}

using Getter = D3DXVECTOR3 (Vop_VectorOperator::*)();

Getter GetterFor(std::int32_t code) {
    switch (code) {
        case 0: return &Vop_VectorOperator::GetTransformVector;
        case 1: return &Vop_VectorOperator::GetAddVectors;
        case 2: return &Vop_VectorOperator::GetCrossProduct;
        case 3: return &Vop_VectorOperator::GetVectorNormalize;
        case 4: return &Vop_VectorOperator::GetVectorMultiply;
        case 5: return &Vop_VectorOperator::GetVectorValueMultiply;
        default: return nullptr;
    }
}

class NamedOperation : public ScriptFixture {};

// Through CalculateVector: a missing operand stores (0, 0, 0).
TEST_P(NamedOperation, MakesTheScriptedCallsAndStoresTheResult) { EvaluateScript(GetParam()); }

// Called directly, the getter makes the same calls and gives the same vector
// but changes nothing in the operator, whatever operationType says.
TEST_P(NamedOperation, CalledDirectlyLeavesTheOperatorAlone) {
    const ScriptRun& run = GetParam();
    op->SetOperationType(vop::NoOperation);
    op->SetVector(StartValue());
    op->previousInput = Vec(-7, 6, -5);
    ExpectScript(*run.script, run.missing);

    const D3DXVECTOR3 returned = (op.get()->*GetterFor(run.script->code))();

    EXPECT_THAT(returned, SameVector(run.missing < 0 ? run.script->expected : Vec(0, 0, 0)));
    EXPECT_THAT(op->currentValue, BitsEq(StartValue()));
    EXPECT_THAT(op->previousInput, BitsEq(Vec(-7, 6, -5)));
    EXPECT_FALSE(op->filterPrimed);
    EXPECT_EQ(op->operationType, vop::NoOperation);
}

INSTANTIATE_TEST_SUITE_P(Codes, NamedOperation, ::testing::ValuesIn(AllRuns(NamedCases())), RunName);

// Every getter replaced: CalculateVector must reach each through the virtual
// table and store what it returns.
class ReplacedGetters : public Vop_VectorOperator {
public:
    D3DXVECTOR3 GetTransformVector() override { return Vec(10, 20, -1); }
    D3DXVECTOR3 GetAddVectors() override { return Vec(11, 21, -2); }
    D3DXVECTOR3 GetCrossProduct() override { return Vec(12, 22, -3); }
    D3DXVECTOR3 GetVectorNormalize() override { return Vec(13, 23, -4); }
    D3DXVECTOR3 GetVectorMultiply() override { return Vec(14, 24, -5); }
    D3DXVECTOR3 GetVectorValueMultiply() override { return Vec(15, 25, -6); }
};

TEST(NamedGetterDispatch, CallsEachGetterThroughTheVirtualTable) {
    NiceMock<MockHost> host;
    ON_CALL(host, CheckRenderCount(_)).WillByDefault(Return(true));
    // The replacements look nothing up; the base getters would.
    EXPECT_CALL(host, GetChildFromLinkGuid(_, _, _)).Times(0);
    Kel_HostScope scope(&host);
    ReplacedGetters op;
    Vop_VectorOperator& base = op;

    for (std::int32_t code = 0; code <= 5; ++code) {
        SCOPED_TRACE(code);
        const auto c = static_cast<float>(code);
        base.SetOperationType(code);
        EXPECT_THAT(base.GetVector(), BitsEq(Vec(10 + c, 20 + c, -1 - c)));
        EXPECT_THAT(base.currentValue, BitsEq(Vec(10 + c, 20 + c, -1 - c)));
    }
}

}  // namespace
