// Stateful filters: codes 11 (smoothing), 12 (velocity) and 26 (smoothing
// scaled by the time step).
//
// The three share filterPrimed: the first of them to find its operands sets
// it, seeding its own state from the input (currentValue for the smoothing
// filters, previousInput for the velocity), and nothing ever clears it. An
// evaluation with an operand missing changes no state and reads nothing.
#include "operations/operands.h"
#include "operations/operations.h"

namespace vop {
namespace {

constexpr float kVelocityTimeScale = 0.04f;

// currentValue + ((target - currentValue) * t) * s, component by component,
// with t the time channel's value when byTime (code 26); code 11 leaves the
// difference unscaled by time.
VOP_STEP D3DXVECTOR3 Smooth(Vop_VectorOperator& op, bool byTime) {
    Vop_VectorChannel* targetChannel = FindVectorOperand(op, 0);
    Kel_FloatChannel* rateChannel = FindFloatOperand(op);
    if (!AllFound(targetChannel, rateChannel)) return Zero();

    const D3DXVECTOR3 target = targetChannel->GetVector();
    if (!op.filterPrimed) {
        op.filterPrimed = true;
        op.currentValue = target;
    }
    D3DXVECTOR3 step{target.x - op.currentValue.x, target.y - op.currentValue.y, target.z - op.currentValue.z};
    // A missing time channel leaves the step unscaled, as for code 11.
    if (byTime && op.timeChannel != nullptr) {
        const float t = op.timeChannel->GetFloat();
        step = D3DXVECTOR3{step.x * t, step.y * t, step.z * t};
    }
    const float s = rateChannel->GetFloat();
    // currentValue is read again here, after the getters: a getter that sets
    // the operator's value moves the base the step is added to.
    return Stored(op, D3DXVECTOR3{step.x * s + op.currentValue.x, step.y * s + op.currentValue.y,
                                  step.z * s + op.currentValue.z});
}

}  // namespace

D3DXVECTOR3 RunVectorSmooth(Vop_VectorOperator& op) { return Smooth(op, false); }

D3DXVECTOR3 RunVectorTimeSmooth(Vop_VectorOperator& op) { return Smooth(op, true); }

// (input - previousInput) / (t * 0.04) when t > 0, else the plain change.
// The time channel is read once for the test and, past it, once more for
// each component, each component divided by the product of its own read.
D3DXVECTOR3 RunVectorVelocity(Vop_VectorOperator& op) {
    Vop_VectorChannel* inputChannel = FindVectorOperand(op, 0);
    if (!AllFound(inputChannel)) return Zero();

    const D3DXVECTOR3 input = inputChannel->GetVector();
    if (!op.filterPrimed) {
        op.filterPrimed = true;
        op.previousInput = input;
    }
    D3DXVECTOR3 change{input.x - op.previousInput.x, input.y - op.previousInput.y, input.z - op.previousInput.z};
    Kel_FloatChannel* time = op.timeChannel;
    // Strictly greater: 0, negative steps and NaN leave the change undivided.
    if (time != nullptr && time->GetFloat() > 0.0f) {
        change.x = change.x / (time->GetFloat() * kVelocityTimeScale);
        change.y = change.y / (time->GetFloat() * kVelocityTimeScale);
        change.z = change.z / (time->GetFloat() * kVelocityTimeScale);
    }
    op.previousInput = input;
    return Stored(op, change);
}

}  // namespace vop
