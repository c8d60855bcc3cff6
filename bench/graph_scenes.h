// The operator where a host runs it: in a graph of the stand-in host
// framework, one BeginFrame per pass opening every operator's evaluation
// gate once, each operator asked for its vector through the vector channel
// interface. The same scenes and graphs are built of the interface floor's
// operators (interface_floor.h), on the same host with the same channels.
// Beside each, the plain floor: a hand-written function doing the same
// arithmetic on plain structs, the operands reached through one pointer.
#ifndef BENCH_GRAPH_SCENES_H
#define BENCH_GRAPH_SCENES_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/kel_framework.h"
#include "kel/host_channels.h"
#include "kel/vector_channel.h"
#include "math/vector_math.h"
#include "platform/software_device.h"
#include "vop/operation_list.h"

namespace bench {

constexpr int kCodeCount = vop::kOperationCount;

// The enumerator of a code and the operands that it reads.
const char* CodeName(int code);
// "transform" for the codes whose work is a matrix transform (0, 15, 16,
// 17, 19, 27), "arithmetic" for the others.
bool IsTransformCode(int code);

// What every operand and host channel holds, the same for the operator's
// channels and for the floor's structs: a perspective camera on a 640 x 480
// viewport, the cursor inside the window, an invertible matrix operand.
struct PlainInputs {
    D3DXVECTOR3 v0;
    D3DXVECTOR3 v1;
    float f0;
    D3DXMATRIX m0;
    D3DXVECTOR3 first;
    D3DXVECTOR3 second;
    D3DXMATRIX view;
    D3DXMATRIX projection;
    D3DXMATRIX screen;
    float time;
    std::int32_t cursorX;
    std::int32_t cursorY;
    std::int32_t originX;
    std::int32_t originY;
    std::uint32_t width;
    std::uint32_t height;
};
PlainInputs StandardInputs();

// The floor's node: its value, its filter state and its operands.
struct PlainNode {
    D3DXVECTOR3 value;
    D3DXVECTOR3 previous;
    bool primed;
    const PlainInputs* in;
};
using FloorFunction = void (*)(PlainNode& node);
// The floor of a code: not inlined into its caller, as an operator is not.
FloorFunction FloorFor(int code);

// What a scene or graph is made of: the module's operators, or the
// interface floor's (interface_floor.h).
enum class Subject {
    Operator,
    InterfaceFloor,
};

// A framework with the operator types registered: the module's operator,
// the interface floor's operator and the vector channel.
class BenchFramework {
public:
    BenchFramework();
    Kel_Framework& framework() { return framework_; }
    Vop_VectorChannel* AddOperator(int code, Subject subject = Subject::Operator);
    Vop_VectorChannel* AddVector(const D3DXVECTOR3& value);

private:
    Kel_Framework framework_;
};

// One branch of a code: what its scene sets otherwise than the standard
// inputs to take the code through that branch. Every code has its main
// branch ("main": every operand there, a perspective camera, no matrix
// operand for code 19) and one for each way it can end otherwise or take
// another path: an operand missing, a failure of the camera, the cursor or
// the device, an orthographic camera, the optional matrix operand.
struct Branch {
    const char* name = "main";
    const char* what = "every operand there";
    // Operands of the code left unlinked.
    vop::Operands leaveOut = 0;
    // Code 19's optional matrix operand linked (its plane in the matrix's
    // frame), and that matrix without an inverse.
    bool linkMatrix = false;
    bool singularMatrix = false;
    // The camera: an orthographic projection, a projection without an
    // inverse (its depth column zero), a perspective one whose _11 is 0, a
    // view without an inverse, a view along the plane z = 0 through the
    // cursor's point (a line parallel to the plane).
    bool orthographic = false;
    bool singularProjection = false;
    bool zeroScale = false;
    bool singularView = false;
    bool parallelLine = false;
    // The host: no device channel, one that gives no device, no cursor
    // channel, no cursor point, the cursor held (state 1), an empty
    // viewport, no time channel for the operator, a time step of 0.
    bool noDeviceChannel = false;
    bool noDevice = false;
    bool noCursorChannel = false;
    bool noCursorPoint = false;
    bool cursorHeld = false;
    bool emptyViewport = false;
    bool noTimeChannel = false;
    bool zeroTime = false;
    // Vector operand 0 of unit length (code 3's copy) or zero (too short),
    // vector operand 1 with a zero component (code 6's kept dividend).
    bool unitVector = false;
    bool zeroVector = false;
    bool zeroDivisor = false;
};

// Every branch of a code, the main one first.
std::vector<Branch> BranchesOf(int code);

// One operator of a code with the operands that the code reads, linked
// under their link GUIDs, and the host's device, cursor and time channels,
// set up for one branch of the code.
class CodeScene {
public:
    explicit CodeScene(int code, Subject subject = Subject::Operator) : CodeScene(code, Branch{}, subject) {}
    CodeScene(int code, const Branch& branch, Subject subject = Subject::Operator);
    // One pass: BeginFrame, then GetVector with the gate open.
    D3DXVECTOR3 Evaluate() {
        framework_.framework().BeginFrame();
        return op_->GetVector();
    }
    // The frame alone, for subtracting its cost.
    void BeginFrame() { framework_.framework().BeginFrame(); }
    Vop_VectorChannel* op() { return op_; }

private:
    BenchFramework framework_;
    PlainInputs inputs_;
    Kel_SoftwareDevice device_;
    Kel_SoftwareWindow window_;
    Vop_VectorChannel* op_;
};

// The floor of the same code on plain structs.
class FloorScene {
public:
    explicit FloorScene(int code);
    D3DXVECTOR3 Evaluate() {
        floor_(node_);
        return node_.value;
    }

private:
    PlainInputs inputs_;
    PlainNode node_;
    FloorFunction floor_;
};

enum class Shape {
    Chain,  // operator k reads operator k - 1 (the first reads a vector channel)
    Fan,    // one operator reads two vector channels, every other operator reads it
};
const char* ShapeName(Shape shape);

// size operators of code 1 (AddVectors: operand 0 the previous operator or
// the root, operand 1 a shared vector channel: two child reads) or of code
// 3 (VectorNormalize: operand 0 only, one child read), or of another code
// whose operands are among these: each operator has a shared float channel
// as float operand 0 too (code 11 reads operand 0 and it), and the host the
// camera and cursor of CodeScene (code 19 reads them). The pass evaluates
// every operator once, in graph order, as a host does: each operator's
// operator operand has already been evaluated in the pass, so reading it
// finds its gate closed.
class OperatorGraph {
public:
    OperatorGraph(Shape shape, int size, Subject subject = Subject::Operator);
    void SetCode(int code);
    D3DXVECTOR3 Pass() {
        framework_.framework().BeginFrame();
        D3DXVECTOR3 last{0.0f, 0.0f, 0.0f};
        for (Vop_VectorChannel* op : ops_) last = op->GetVector();
        return last;
    }
    int Evaluations() const { return static_cast<int>(ops_.size()); }

private:
    BenchFramework framework_;
    PlainInputs inputs_;
    Kel_SoftwareDevice device_;
    Kel_SoftwareWindow window_;
    Subject subject_;
    std::vector<Vop_VectorChannel*> ops_;
};

// What one operator of an OperatorGraph holds in memory: its slot in the
// module's pool, and on the heap its host's data (its links, its name and
// child-creation record, its time channel, the framework's bookkeeping),
// measured by building a graph of size operators through the bench
// program's counting operator new (heap_use.cpp).
struct HeapUse {
    std::size_t slotBytes; // an operator's slot in the module's pool
    double operatorBytes;  // the pool's chunks grown by the graph, per operator
    std::size_t dataSlotBytes;  // a channel's slot in the framework's arena for its data
    double dataSlots;      // the arena's slots taken by the graph, per operator
    double dataBytes;      // the arena's chunks grown by the graph, per operator
    double hostBytes;      // everything else asked for and still held, per operator
    double hostBlocks;     // the blocks of it, per operator
    std::string sizes;     // "264 B x1, 64 B x1, ...": those blocks by size, per operator
};
HeapUse HeapPerOperator(int size);

// The same graph as plain structs: each node holds its value and pointers
// to its operands' values; a pass calls the code's floor for each node.
struct FloorGraphNode {
    D3DXVECTOR3 value;
    const D3DXVECTOR3* a;
    const D3DXVECTOR3* b;
};

class FloorGraph {
public:
    FloorGraph(Shape shape, int size);
    void SetCode(int code);
    D3DXVECTOR3 Pass() {
        for (FloorGraphNode& node : nodes_) floor_(node);
        return nodes_.back().value;
    }
    int Evaluations() const { return static_cast<int>(nodes_.size()); }

private:
    D3DXVECTOR3 leafA_;
    D3DXVECTOR3 leafB_;
    std::vector<FloorGraphNode> nodes_;
    void (*floor_)(FloorGraphNode& node);
};

}  // namespace bench

#endif  // BENCH_GRAPH_SCENES_H
