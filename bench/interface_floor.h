// The interface floor: what one evaluation of a code costs when it makes
// the calls the code must make, and the fewest instructions besides, on the
// same host as the operator. A hand-written operator class derived from the
// same vector channel base, made by the same framework, reading the same
// channels: the host asks it for its vector (virtual), its gate asks the
// host (virtual), it calls its CalculateVector through its own virtual
// table, which switches on the code and calls the named getters of codes 0
// to 5 through the virtual table too; every operand the code names is
// looked up through the host and read through its own getter, the device
// channel, the device, the cursor, the window and the time channel
// likewise, in the order the code's contract gives. It is written from
// those calls, not from the module's operations: where its arithmetic is
// the module's math (the transforms' value forms, the normalisation, the
// product, the inverse, the interpolation, the plane-line intersection) it
// calls that math and says so (FloorSharesWithModule, recorded with the
// figures), and the math answers to its own goals against the peers.
//
// Its storage is laid out as the operator's: the same fields at the same
// offsets after the same base classes, in slots of the size and alignment
// of the module's pool, handed out in order; its links are the framework's,
// like the operator's. Before timing, every code, in every branch of its
// scenes, and the graphs are evaluated a few times on the operator and on
// the floor, and the results must be the same bits (InterfaceFloorAgrees).
#ifndef BENCH_INTERFACE_FLOOR_H
#define BENCH_INTERFACE_FLOOR_H

#include <cstddef>

#include "graph_scenes.h"
#include "kel/vector_channel.h"

namespace bench {

// The type GUID the bench framework makes floor operators under.
extern const GUID kInterfaceFloorGuid;

// A floor operator (of code 0), made under the current host; the framework
// that makes it owns it.
Vop_VectorChannel* NewInterfaceFloorOperator();
// Sets the code of a floor operator.
void SetInterfaceFloorCode(Vop_VectorChannel* floorOperator, int code);

// One floor operator of a code with the operands that the code reads and
// the same inputs as CodeScene.
class InterfaceScene : public CodeScene {
public:
    explicit InterfaceScene(int code) : CodeScene(code, Subject::InterfaceFloor) {}
    InterfaceScene(int code, const Branch& branch) : CodeScene(code, branch, Subject::InterfaceFloor) {}
};

// The graphs of OperatorGraph, of floor operators.
class InterfaceGraph : public OperatorGraph {
public:
    InterfaceGraph(Shape shape, int size) : OperatorGraph(shape, size, Subject::InterfaceFloor) {}
    // Bytes one floor operator takes: its slot.
    static std::size_t OperatorBytes();
};

// The module's functions that the floor of a code calls (its math), comma
// separated; empty when it calls none.
const char* FloorSharesWithModule(int code);

// Evaluates every code in every branch, and the graphs, on the operator and on the floor a
// few times each and compares the results bit for bit, so that no floor
// leaves out work the operator does. Prints each difference to stderr;
// true when there is none.
bool InterfaceFloorAgrees();

}  // namespace bench

#endif  // BENCH_INTERFACE_FLOOR_H
