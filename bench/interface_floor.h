// The interface floor: what one evaluation costs when it makes exactly the
// calls an operator must make, and nothing else. A hand-written operator
// class on the floor's host (floor_host.h): the host asks it for its vector
// through the vector channel interface (virtual), its gate asks the host
// (virtual), it calls its CalculateVector through its virtual table, which
// dispatches on the code and calls the named getters of codes 0 to 5
// through the virtual table too; every operand is looked up through the
// host (virtual) and read through its own virtual getter, the device, the
// cursor and the time channel likewise, in the orders the operator uses.
// The math is written inline by hand, in the order of every formula, so
// that the floor gives the operator's bits (checked before timing) without
// calling the operator's math.
#ifndef BENCH_INTERFACE_FLOOR_H
#define BENCH_INTERFACE_FLOOR_H

#include <cstddef>
#include <memory>
#include <vector>

#include "floor_host.h"
#include "graph_scenes.h"
#include "math/vector_math.h"

namespace bench {

// One floor operator of a code with the operands that the code reads and
// the same inputs as CodeScene.
class InterfaceScene {
public:
    explicit InterfaceScene(int code);
    ~InterfaceScene();
    // One pass: a new frame, then GetVector with the gate open.
    D3DXVECTOR3 Evaluate() {
        host_.BeginFrame();
        return op_->GetVector();
    }
    void BeginFrame() { host_.BeginFrame(); }

private:
    iface::Host host_;
    PlainInputs inputs_;
    std::vector<std::unique_ptr<iface::Channel>> channels_;
    std::unique_ptr<iface::Device> device_;
    std::unique_ptr<iface::Window> window_;
    iface::VectorChannel* op_;
};

// The graphs of OperatorGraph on the floor: size floor operators of code 3
// or 1, chained or fanned the same way, evaluated once per pass in graph
// order. The operators lie in one block, each with its links in place.
class InterfaceGraph {
public:
    InterfaceGraph(Shape shape, int size);
    ~InterfaceGraph();
    InterfaceGraph(const InterfaceGraph&) = delete;
    InterfaceGraph& operator=(const InterfaceGraph&) = delete;
    void SetCode(int code);
    D3DXVECTOR3 Pass() {
        host_.BeginFrame();
        D3DXVECTOR3 last{0.0f, 0.0f, 0.0f};
        for (iface::VectorChannel* op : ops_) last = op->GetVector();
        return last;
    }
    int Evaluations() const { return static_cast<int>(ops_.size()); }
    // Bytes one floor operator takes (its links included).
    static std::size_t OperatorBytes();

private:
    iface::Host host_;
    std::unique_ptr<iface::VectorChannel> leafA_;
    std::unique_ptr<iface::VectorChannel> leafB_;
    void* block_;
    std::vector<iface::VectorChannel*> ops_;
};

// Evaluates every code, and the graphs, on the operator and on the floor a
// few times each and compares the results bit for bit, so that no floor
// leaves out work the operator does. Prints each difference to stderr;
// true when there is none.
bool InterfaceFloorAgrees();

}  // namespace bench

#endif  // BENCH_INTERFACE_FLOOR_H
