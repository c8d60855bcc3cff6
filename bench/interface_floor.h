// The interface floor: what one evaluation costs when it makes exactly the
// calls an operator must make, and nothing else, on the same host as the
// operator. A hand-written operator class derived from the same vector
// channel base, made by the same framework, reading the same channels: the
// host asks it for its vector (virtual), its gate asks the host (virtual),
// it calls its CalculateVector through its own virtual table, which
// switches on the code and calls the named getters of codes 0 to 5 through
// the virtual table too; every operand is looked up through the host and
// read through its own getter, the device channel, the device, the cursor,
// the window and the time channel likewise, in the operator's orders, with
// the same tests of missing channels. Its math is the module's inline math
// (vector_math_inline.h): the floor measures the interface, not the math.
//
// Its storage is laid out as the operator's: the same fields at the same
// offsets after the same base classes, in slots of the size and alignment
// of the module's pool, handed out in order; its links are the framework's,
// like the operator's. Before timing, every code and graph is evaluated a
// few times on the operator and on the floor, and the results must be the
// same bits (InterfaceFloorAgrees).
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
};

// The graphs of OperatorGraph, of floor operators.
class InterfaceGraph : public OperatorGraph {
public:
    InterfaceGraph(Shape shape, int size) : OperatorGraph(shape, size, Subject::InterfaceFloor) {}
    // Bytes one floor operator takes: its slot.
    static std::size_t OperatorBytes();
};

// Evaluates every code, and the graphs, on the operator and on the floor a
// few times each and compares the results bit for bit, so that no floor
// leaves out work the operator does. Prints each difference to stderr;
// true when there is none.
bool InterfaceFloorAgrees();

}  // namespace bench

#endif  // BENCH_INTERFACE_FLOOR_H
