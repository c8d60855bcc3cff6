// Every operation code, through Vop_VectorOperator::CalculateVector on a
// host framework graph whose operands are value channels, a device channel
// with a camera device and a window, the cursor channel and the time step.
//
// Each code runs on an operator of its own, made by the module's factory,
// for a series of cases, so that the filters' state carries from one case
// to the next. A case sets every operand's value; some cases unlink one
// operand (or take the device or the cursor point away). A line prints the
// inputs that the code's entry in the operation list names, the returned
// vector, the operator's state afterwards and how often each getter was
// called:
//   <code> <case> [reset] <inputs> -> <result> cur <currentValue>
//       prev <previousInput> primed <filterPrimed>
//       calls <v0> <v1> <f0> <m0> <o0 first> <o0 second>
//       dev <GetTransform> <GetViewport> # <result as hex floats>
// Inputs: "v0 x y z", "f0 a b c" (the values of three successive calls),
// "m0 m#k" (matrix k of the table), "o0 <first> <second>", "time t",
// "camera k" (camera k of the table, "no-device" when the device channel
// gives none), "cursor x y state s"; "none" for an unlinked operand.
#include <climits>
#include <string>

#include "framework/kel_framework.h"
#include "kel/vector_channel.h"
#include "operator/entry.h"
#include "operator/vector_operator.h"
#include "same_bits.h"
#include "vop/guids.h"
#include "vop/operation_list.h"

namespace same_bits {
namespace {

// The operands a code reads, as its entry in the operation list gives them.
using vop::kCursor;
using vop::kDevice;
using vop::kF0;
using vop::kM0;
using vop::kO0;
using vop::kTime;
using vop::kV0;
using vop::kV1;
constexpr unsigned kAllOperands = kV0 | kV1 | kF0 | kM0 | kO0 | kTime | kDevice | kCursor;

struct Code {
    std::int32_t code;
    std::string name;
    unsigned operands;
    unsigned optional;  // those of the operands the code does without
};

std::vector<Code> Codes() {
    std::vector<Code> codes;
    for (const vop::OperationEntry& entry : vop::kOperationList) {
        codes.push_back(Code{entry.code, std::string(entry.code < 10 ? "op0" : "op") + std::to_string(entry.code) + ":" +
                                             entry.name,
                             entry.operands, entry.optional});
    }
    for (std::int32_t code : {-1, vop::kOperationCount, vop::kOperationCount + 1, 1000, INT_MAX, INT_MIN}) {
        codes.push_back(Code{code, "op" + std::to_string(code) + ":OutOfRange", 0U, 0U});
    }
    return codes;
}

// Value channels that count their getter calls.
class VectorOperand : public Vop_VectorChannel {
public:
    D3DXVECTOR3 GetVector() override {
        ++calls;
        return Vop_VectorChannel::GetVector();
    }
    int calls = 0;
};

// Successive calls within one case give values[0], values[1], values[2].
class FloatOperand : public Kel_FloatChannel {
public:
    float GetFloat() override {
        const float value = values[calls % 3];
        ++calls;
        return value;
    }
    float values[3] = {0.0f, 0.0f, 0.0f};
    int calls = 0;
};

class MatrixOperand : public Kel_MatrixChannel {
public:
    D3DXMATRIX GetMatrix() override {
        ++calls;
        return Kel_MatrixChannel::GetMatrix();
    }
    int calls = 0;
};

class ObjectOperand : public Kel_ObjectChannel {
public:
    D3DXVECTOR3 GetFirstVector() override {
        ++firstCalls;
        return Kel_ObjectChannel::GetFirstVector();
    }
    D3DXVECTOR3 GetSecondVector() override {
        ++secondCalls;
        return Kel_ObjectChannel::GetSecondVector();
    }
    int firstCalls = 0;
    int secondCalls = 0;
};

struct Case {
    D3DXVECTOR3 v0;
    D3DXVECTOR3 v1;
    float f0[3];
    std::size_t matrix;
    D3DXVECTOR3 first;
    D3DXVECTOR3 second;
    float time;
    std::size_t camera;
    CursorPoint cursor;
    std::int32_t cursorState;
    // Operands taken away: kV0, kV1, kF0, kM0, kO0, kDevice (no device),
    // kCursor (no cursor point).
    unsigned missing;
};

constexpr std::size_t kRandomCases = 150;
constexpr std::size_t kCasesWithoutOperands = 12;
constexpr std::size_t kMixedCases = 300;
const std::int32_t kCursorStates[] = {0, 2, 0, 1, -1, 0, 5};

// The float slots of a case that a code reads, in print order.
std::vector<float*> FloatSlots(Case& c, unsigned operands) {
    std::vector<float*> slots;
    if (operands & kV0) slots.insert(slots.end(), {&c.v0.x, &c.v0.y, &c.v0.z});
    if (operands & kV1) slots.insert(slots.end(), {&c.v1.x, &c.v1.y, &c.v1.z});
    if (operands & kF0) slots.insert(slots.end(), {&c.f0[0], &c.f0[1], &c.f0[2]});
    if (operands & kO0) {
        slots.insert(slots.end(), {&c.first.x, &c.first.y, &c.first.z, &c.second.x, &c.second.y, &c.second.z});
    }
    if (operands & kTime) slots.push_back(&c.time);
    return slots;
}

std::uint32_t Count(std::size_t n) { return static_cast<std::uint32_t>(n); }

// Ordinary values everywhere, one edge value in one of the code's slots,
// designed matrices, cameras and cursor points in turn.
Case EdgeCase(Pcg32& rng, const Inputs& in, unsigned operands, unsigned optional, std::size_t i) {
    Case c;
    c.v0 = D3DXVECTOR3{OrdinaryFloat(rng), OrdinaryFloat(rng), OrdinaryFloat(rng)};
    c.v1 = D3DXVECTOR3{OrdinaryFloat(rng), OrdinaryFloat(rng), OrdinaryFloat(rng)};
    for (float& f : c.f0) f = OrdinaryFloat(rng);
    c.first = D3DXVECTOR3{OrdinaryFloat(rng), OrdinaryFloat(rng), OrdinaryFloat(rng)};
    c.second = D3DXVECTOR3{OrdinaryFloat(rng), OrdinaryFloat(rng), OrdinaryFloat(rng)};
    c.time = static_cast<float>(1 + i % 4) / 4.0f;
    c.matrix = i % in.designedMatrices;
    c.camera = i % in.designedCameras;
    c.cursor = in.cursorPoints[(i / in.designedCameras) % in.cursorPoints.size()];
    c.cursorState = kCursorStates[i % (sizeof kCursorStates / sizeof kCursorStates[0])];
    c.missing = (optional & kM0) != 0 && i % 3 != 0 ? kM0 : 0U;
    const std::vector<float*> slots = FloatSlots(c, operands);
    if (!slots.empty()) {
        const std::size_t edges = in.edges.size();
        *slots[(i + i / edges) % slots.size()] = in.edges[i % edges];
    }
    return c;
}

Case RandomCase(Pcg32& rng, const Inputs& in, unsigned operands, unsigned optional) {
    Case c;
    c.v0 = RandomVector(rng, in);
    c.v1 = RandomVector(rng, in);
    for (float& f : c.f0) f = RandomFloat(rng, in);
    c.first = RandomVector(rng, in);
    c.second = RandomVector(rng, in);
    c.time = rng.Below(4) == 0 ? RandomFloat(rng, in) : static_cast<float>(rng.Range(1, 64)) / 32.0f;
    c.matrix = rng.Below(Count(in.matrices.size()));
    c.camera = rng.Below(Count(in.cameras.size()));
    c.cursor = rng.Below(4) == 0 ? in.cursorPoints[rng.Below(Count(in.cursorPoints.size()))]
                                 : CursorPoint{rng.Range(-100, 1100), rng.Range(-100, 800)};
    c.cursorState = kCursorStates[rng.Below(sizeof kCursorStates / sizeof kCursorStates[0])];
    c.missing = 0;
    if ((optional & kM0) != 0 && rng.Below(2) == 0) c.missing |= kM0;
    // One case in eight takes one of the operands the code needs away.
    if (rng.Below(8) == 0) {
        std::vector<unsigned> present;
        for (unsigned operand : {kV0, kV1, kF0, kM0, kO0, kDevice, kCursor}) {
            if ((operands & operand) != 0 && (optional & operand) == 0) present.push_back(operand);
        }
        if (!present.empty()) c.missing |= present[rng.Below(Count(present.size()))];
    }
    return c;
}

class Graph {
public:
    Graph() : window_(MakeWindow()) {
        framework_.RegisterType(vop::VectorChannelGuid, vop::VectorChannelGuid, "Vector",
                                [] { return static_cast<Kel_Channel*>(new Vop_VectorChannel()); });
        framework_.RegisterType(vop::VectorOperatorGuid, vop::VectorChannelGuid, "VectorOperator",
                                [] { return static_cast<Kel_Channel*>(InitDLL()); });
        deviceChannel_ = static_cast<Kel_DeviceChannel*>(framework_.GetChannelFromGuid(vop::DeviceChannelGuid, 0));
        cursorChannel_ = static_cast<Kel_CursorChannel*>(framework_.GetChannelFromGuid(vop::CursorChannelGuid, 0));
        deviceChannel_->SetWindowHandle(window_);
        v0_ = Adopt(new VectorOperand(), vop::VectorChannelGuid);
        v1_ = Adopt(new VectorOperand(), vop::VectorChannelGuid);
        f0_ = Adopt(new FloatOperand(), vop::FloatChannelGuid);
        m0_ = Adopt(new MatrixOperand(), vop::MatrixChannelGuid);
        o0_ = Adopt(new ObjectOperand(), vop::ObjectChannelGuid);
    }
    ~Graph() {
        framework_.ClearGraph();
        DestroyWindowDouble(window_);
    }
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;

    Vop_VectorOperator* NewOperator() {
        return static_cast<Vop_VectorOperator*>(framework_.AddChannel(vop::VectorOperatorGuid));
    }

    // Sets every operand's value and links the operator's children.
    void Apply(Vop_VectorOperator* op, const Inputs& in, const Case& c) {
        v0_->SetVector(c.v0);
        v1_->SetVector(c.v1);
        for (int k = 0; k < 3; ++k) f0_->values[k] = c.f0[k];
        m0_->SetValue(in.matrices[c.matrix]);
        o0_->SetVectors(c.first, c.second);
        framework_.SetTimeStep(c.time);
        const Camera& camera = in.cameras[c.camera];
        device_.Set(camera);
        deviceChannel_->SetScreenMatrix(camera.screen);
        deviceChannel_->SetDevice((c.missing & kDevice) != 0 ? nullptr : device_.Device());
        if ((c.missing & kCursor) != 0) {
            cursorChannel_->ClearCursorPoint();
        } else {
            cursorChannel_->SetCursorPoint(c.cursor);
        }
        cursorChannel_->SetCursorState(c.cursorState);
        Link(op, vop::VectorChannelGuid, 0, v0_, (c.missing & kV0) != 0);
        Link(op, vop::VectorChannelGuid, 1, v1_, (c.missing & kV1) != 0);
        Link(op, vop::FloatChannelGuid, 0, f0_, (c.missing & kF0) != 0);
        Link(op, vop::MatrixChannelGuid, 0, m0_, (c.missing & kM0) != 0);
        Link(op, vop::ObjectChannelGuid, 0, o0_, (c.missing & kO0) != 0);
        v0_->calls = v1_->calls = f0_->calls = m0_->calls = 0;
        o0_->firstCalls = o0_->secondCalls = 0;
        device_.ResetCalls();
        framework_.BeginFrame();
    }

    void PrintInputs(Line& line, const Case& c, unsigned operands) const {
        auto vector = [&](const char* name, const D3DXVECTOR3& v, unsigned operand) {
            line.Word(name);
            if ((c.missing & operand) != 0) {
                line.Word("none");
            } else {
                line.V(v);
            }
        };
        if (operands & kV0) vector("v0", c.v0, kV0);
        if (operands & kV1) vector("v1", c.v1, kV1);
        if (operands & kF0) {
            line.Word("f0");
            if ((c.missing & kF0) != 0) {
                line.Word("none");
            } else {
                line.F(c.f0[0]).F(c.f0[1]).F(c.f0[2]);
            }
        }
        if (operands & kM0) {
            line.Word("m0");
            if ((c.missing & kM0) != 0) {
                line.Word("none");
            } else {
                line.MatrixRef(c.matrix);
            }
        }
        if (operands & kO0) {
            line.Word("o0");
            if ((c.missing & kO0) != 0) {
                line.Word("none");
            } else {
                line.V(c.first).V(c.second);
            }
        }
        if (operands & kTime) line.Word("time").F(c.time);
        if (operands & kDevice) {
            line.Word("camera").Int(static_cast<long long>(c.camera));
            if ((c.missing & kDevice) != 0) line.Word("no-device");
        }
        if (operands & kCursor) {
            line.Word("cursor");
            if ((c.missing & kCursor) != 0) {
                line.Word("none");
            } else {
                line.Int(c.cursor.x).Int(c.cursor.y);
            }
            line.Word("state").Int(c.cursorState);
        }
    }

    void PrintOutcome(Line& line, const Vop_VectorOperator& op, const D3DXVECTOR3& result) const {
        line.Arrow()
            .V(result)
            .Word("cur")
            .V(op.currentValue)
            .Word("prev")
            .V(op.previousInput)
            .Word("primed")
            .Int(op.filterPrimed ? 1 : 0)
            .Word("calls")
            .Int(v0_->calls)
            .Int(v1_->calls)
            .Int(f0_->calls)
            .Int(m0_->calls)
            .Int(o0_->firstCalls)
            .Int(o0_->secondCalls)
            .Word("dev")
            .Int(device_.TransformCalls())
            .Int(device_.ViewportCalls())
            .ReadV(result);
    }

private:
    template <class Channel>
    Channel* Adopt(Channel* channel, const GUID& type) {
        framework_.AdoptChannel(channel, type);
        return channel;
    }

    void Link(Vop_VectorOperator* op, const GUID& link, int index, Kel_Channel* child, bool missing) {
        framework_.Link(op, link, index, missing ? nullptr : child, nullptr);
    }

    // Declared first: the framework's channels point at them.
    CameraDevice device_;
    HWND window_;
    Kel_Framework framework_;
    Kel_DeviceChannel* deviceChannel_ = nullptr;
    Kel_CursorChannel* cursorChannel_ = nullptr;
    VectorOperand* v0_ = nullptr;
    VectorOperand* v1_ = nullptr;
    FloatOperand* f0_ = nullptr;
    MatrixOperand* m0_ = nullptr;
    ObjectOperand* o0_ = nullptr;
};

// The value a new operator is given before its first evaluation, so that
// the unchanged outcome shows.
const D3DXVECTOR3 kInitialValue{7.0f, -3.0f, 0.5f};

bool Finite(float value) { return (Bits(value) & 0x7F800000U) != 0x7F800000U; }

// An infinity or NaN in currentValue stays there for good under the
// smoothing and accumulating codes; such a value is set back to the initial
// one before the next case (and the line says "reset"), so that the later
// cases still show the filters at work.
void ResetIfNotFinite(Vop_VectorOperator* op, Line& line) {
    const D3DXVECTOR3& v = op->currentValue;
    if (Finite(v.x) && Finite(v.y) && Finite(v.z)) return;
    op->SetVector(kInitialValue);
    line.Word("reset");
}

}  // namespace

void DumpOperations(const Inputs& in) {
    Graph graph;
    for (const Code& code : Codes()) {
        Vop_VectorOperator* op = graph.NewOperator();
        op->SetOperationType(code.code);
        op->SetVector(kInitialValue);
        Pcg32 rng(0xC0DE0000ULL + static_cast<std::uint32_t>(code.code));
        const std::size_t edgeCases = code.operands == 0 ? 0 : 2 * in.edges.size();
        const std::size_t total = code.operands == 0 ? kCasesWithoutOperands : edgeCases + kRandomCases;
        for (std::size_t i = 0; i < total; ++i) {
            const Case c = i < edgeCases ? EdgeCase(rng, in, code.operands, code.optional, i)
                                         : RandomCase(rng, in, code.operands, code.optional);
            Line line(code.name, i);
            ResetIfNotFinite(op, line);
            graph.Apply(op, in, c);
            const D3DXVECTOR3 result = op->CalculateVector();
            graph.PrintInputs(line, c, code.operands);
            graph.PrintOutcome(line, *op, result);
            line.Emit();
        }
    }

    // One operator switching codes: the state that one code leaves is what
    // the next one starts from.
    std::vector<std::int32_t> sequence;
    for (const Code& code : Codes()) sequence.push_back(code.code);
    Vop_VectorOperator* op = graph.NewOperator();
    op->SetVector(kInitialValue);
    Pcg32 rng(0x31CEDULL);
    for (std::size_t i = 0; i < kMixedCases; ++i) {
        const std::int32_t code = sequence[rng.Below(Count(sequence.size()))];
        op->SetOperationType(code);
        const Case c = RandomCase(rng, in, kAllOperands, 0U);
        Line line("mix", i);
        line.Word("code").Int(code);
        ResetIfNotFinite(op, line);
        graph.Apply(op, in, c);
        const D3DXVECTOR3 result = op->CalculateVector();
        graph.PrintInputs(line, c, kAllOperands);
        graph.PrintOutcome(line, *op, result);
        line.Emit();
    }
}

}  // namespace same_bits
