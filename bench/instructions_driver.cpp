// The instruction-count driver: run under callgrind by
// bench/check_instructions.sh. Each kernel is an out-of-line loop over its
// inputs, every output escaped before the next call; the driver zeroes
// callgrind's counters before a kernel and dumps them, under the kernel's
// name, after it. For every kernel it prints
//
//     measure <name> <calls> <baseline>
//
// where <baseline> names the kernel whose count is subtracted first (the
// same loop doing nothing, or only the frame), or "-" for none, after
//
//     toolchain <what counts depend on>
//
// (the compiler, the flags and the peers' versions). Run natively, the
// requests cost a few instructions and count nothing.
#include <valgrind/callgrind.h>

#include <Eigen/Core>
#include <glm/glm.hpp>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "graph_scenes.h"
#include "interface_floor.h"
#include "math_cases.h"
#include "math_sets.h"
#include "math_solo.h"

namespace bench {
namespace {

// Each math kernel runs over 256 items, while a code scene is evaluated 64 times. The same numbers
// go into the measure lines as the call counts, so a kernel's loop length and its reported calls
// must change together.
constexpr int kMathCalls = 256;
constexpr int kCodeCalls = 64;
constexpr int kGraphSizes[] = {10, 100, 1000, 10000, 100000};

// Kept out of line, so that a kernel stays one function of its own and is not merged into the
// lambda that calls it or specialised for the one scene it is given there.
#define BENCH_KERNEL __attribute__((noinline))

// Emits no instruction, but the compiler must assume that all reachable memory is read and written
// here. Stores made before it cannot be dropped as dead or carried over to the next turn of the
// loop.
inline void Escape() { asm volatile("" ::: "memory"); }
// Takes the address of the value as an input, which forces the value into memory. Without it a
// result that nobody reads could be removed together with the work that made it.
template <class T>
inline void Escape(const T& value) {
    asm volatile("" : : "r"(&value) : "memory");
}

// The same loop and the same escape of the item, without the Apply; its count is what the other
// math kernels have subtracted.
template <class Op>
BENCH_KERNEL void EmptyMathKernel(typename Op::Item* items, int n) {
    for (int i = 0; i < n; ++i) Escape(items[i]);
}

BENCH_KERNEL void CodeKernel(CodeScene* scene, int n) {
    for (int i = 0; i < n; ++i) Escape(scene->Evaluate());
}
BENCH_KERNEL void FrameKernel(CodeScene* scene, int n) {
    for (int i = 0; i < n; ++i) {
        scene->BeginFrame();
        Escape();
    }
}
BENCH_KERNEL void InterfaceKernel(InterfaceScene* scene, int n) {
    for (int i = 0; i < n; ++i) Escape(scene->Evaluate());
}
BENCH_KERNEL void InterfaceFrameKernel(InterfaceScene* scene, int n) {
    for (int i = 0; i < n; ++i) {
        scene->BeginFrame();
        Escape();
    }
}
BENCH_KERNEL void FloorKernel(FloorScene* scene, int n) {
    for (int i = 0; i < n; ++i) Escape(scene->Evaluate());
}
BENCH_KERNEL void EmptyKernel(int n) {
    for (int i = 0; i < n; ++i) Escape();
}
// One pass only, without a loop: the work grows with the size of the graph, and MeasureGraphs
// reports that size as the number of calls.
template <class Graph>
BENCH_KERNEL void PassKernel(Graph* graph) {
    Escape(graph->Pass());
}

// Counts one kernel call under callgrind.
template <class F>
void Measure(const std::string& name, int calls, const std::string& baseline, F&& kernel) {
    // Zeroing comes directly before the kernel and the dump directly after it. The printf follows
    // the dump, so its instructions stay out of this kernel's record, and the next zeroing
    // discards them.
    CALLGRIND_ZERO_STATS;
    kernel();
    CALLGRIND_DUMP_STATS_AT(name.c_str());
    std::printf("measure %s %d %s\n", name.c_str(), calls, baseline.empty() ? "-" : baseline.c_str());
}

// Every math case (math_cases.h): its throughput loop over the first
// items of its timing set, once untimed (a warm-up of every path) and once
// counted on a fresh draw, less the same loop without the call, which is
// measured once per op.
void MeasureMath() {
    std::string lastKey;
    for (const MathCase& c : MathCases()) {
        const std::string prefix = "math." + c.key + ".";
        if (c.key != lastKey) {
            lastKey = c.key;
            const std::shared_ptr<void> items = c.draw(kMathCalls);
            c.empty(items.get(), kMathCalls);
            Measure(prefix + "empty", kMathCalls, "", [&] { c.empty(items.get(), kMathCalls); });
        }
        std::string impl = c.impl;
        std::replace(impl.begin(), impl.end(), ' ', '_');
        c.throughput(c.draw(kMathCalls).get(), kMathCalls);
        const std::shared_ptr<void> items = c.draw(kMathCalls);
        Measure(prefix + impl, kMathCalls, prefix + "empty", [&] { c.throughput(items.get(), kMathCalls); });
    }
}

template <class Op>
BENCH_KERNEL void SoloKernel(typename Op::Item* items, int n) {
    for (int i = 0; i < n; ++i) {
        Op::Apply(items[i]);
        Escape();
    }
}

// A function without a peer: ours alone.
template <class Op>
void MeasureSolo() {
    const std::string prefix = std::string("math.") + Op::Key() + ".";
    auto run = [&](const char* impl, auto kernel, bool baseline) {
        auto items = Op::Draw(kMathCalls, kTimingSeed);
        kernel(items.data(), kMathCalls);
        items = Op::Draw(kMathCalls, kTimingSeed);
        Measure(prefix + impl, kMathCalls, baseline ? "" : prefix + "empty",
                [&] { kernel(items.data(), kMathCalls); });
    };
    run("empty", EmptyMathKernel<Op>, true);
    run("ours", SoloKernel<Op>, false);
}

void MeasureCodes() {
    {
        CodeScene scene(1);
        FrameKernel(&scene, kCodeCalls);
        Measure("code.frame", kCodeCalls, "", [&] { FrameKernel(&scene, kCodeCalls); });
    }
    {
        InterfaceScene scene(1);
        InterfaceFrameKernel(&scene, kCodeCalls);
        Measure("code.iframe", kCodeCalls, "", [&] { InterfaceFrameKernel(&scene, kCodeCalls); });
    }
    EmptyKernel(kCodeCalls);
    Measure("code.empty", kCodeCalls, "", [&] { EmptyKernel(kCodeCalls); });
    for (int code = 0; code < kCodeCount; ++code) {
        char name[96];
        if (*FloorSharesWithModule(code) != '\0') std::printf("share %02d %s\n", code, FloorSharesWithModule(code));
        for (const Branch& branch : BranchesOf(code)) {
            std::printf("scene %02d.%s %s\n", code, branch.name, branch.what);
            CodeScene scene(code, branch);
            CodeKernel(&scene, kCodeCalls);
            std::snprintf(name, sizeof name, "code.%02d.%s.operator", code, branch.name);
            Measure(name, kCodeCalls, "code.frame", [&] { CodeKernel(&scene, kCodeCalls); });
            InterfaceScene iface(code, branch);
            InterfaceKernel(&iface, kCodeCalls);
            std::snprintf(name, sizeof name, "code.%02d.%s.interface", code, branch.name);
            Measure(name, kCodeCalls, "code.iframe", [&] { InterfaceKernel(&iface, kCodeCalls); });
        }
        FloorScene floor(code);
        FloorKernel(&floor, kCodeCalls);
        std::snprintf(name, sizeof name, "code.%02d.floor", code);
        Measure(name, kCodeCalls, "code.empty", [&] { FloorKernel(&floor, kCodeCalls); });
    }
}

void MeasureGraphs() {
    for (Shape shape : {Shape::Chain, Shape::Fan}) {
        for (int size : kGraphSizes) {
            OperatorGraph graph(shape, size);
            InterfaceGraph iface(shape, size);
            FloorGraph floor(shape, size);
            // The three graphs are built once for each shape and size and switched between codes
            // in place. The uncounted pass after the switch warms up the new code's path before it
            // is measured.
            for (int code : {3, 1}) {
                const std::string name =
                    std::string("graph.") + ShapeName(shape) + ".code" + std::to_string(code) + "." + std::to_string(size);
                graph.SetCode(code);
                iface.SetCode(code);
                floor.SetCode(code);
                PassKernel(&graph);
                // No baseline is subtracted from a graph. The call count is the number of
                // operators, so for size 1000 the count of one pass is shared among 1000.
                Measure(name + ".operator", size, "", [&] { PassKernel(&graph); });
                PassKernel(&iface);
                Measure(name + ".interface", size, "", [&] { PassKernel(&iface); });
                PassKernel(&floor);
                Measure(name + ".floor", size, "", [&] { PassKernel(&floor); });
            }
        }
    }
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
    using namespace bench;
    // The sections named on the command line ("math", "codes", "graphs"), or all.
    auto wanted = [&](const char* section) {
        if (argc == 1) return true;
        for (int i = 1; i < argc; ++i) {
            if (std::string(argv[i]) == section) return true;
        }
        return false;
    };
    std::printf("toolchain built %s; Eigen %d.%d.%d; GLM %d\n", BENCH_BUILD_FLAGS, EIGEN_WORLD_VERSION, EIGEN_MAJOR_VERSION,
                EIGEN_MINOR_VERSION, GLM_VERSION);
    if (!InterfaceFloorAgrees()) return 1;
    if (wanted("math")) {
        MeasureMath();
        MeasureSolo<SoloLengthSq>();
        MeasureSolo<SoloDivide>();
        MeasureSolo<SoloDivideInPlace>();
        MeasureSolo<SoloPlaneDot>();
        MeasureSolo<SoloWithinEpsilon>();
    }
    if (wanted("codes")) MeasureCodes();
    if (wanted("graphs")) MeasureGraphs();
    return 0;
}
