// The benchmarks: the math against GLM and Eigen in the same binary on the
// same inputs, each code of the operator against its floor, and chains and
// fans of operators from 10 to 100,000 against theirs. Run it through
// scripts/bench.sh, which asks for repetitions in random interleaving and
// aggregates only; the tables at the end use the medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "graph_scenes.h"
#include "interface_floor.h"
#include "math_agreement.h"
#include "math_ops.h"
#include "math_peers.h"
#include "math_sets.h"

namespace bench {
namespace {

// Input counts per math benchmark. RegisterMathFor and PrintMathTables both loop over this array,
// so a size added here is timed and tabulated without further edits.
constexpr int kMathSizes[] = {256, 4096};
// Operators per graph. PrintGraphTable divides by the cost at a literal 1000 and gives its verdict
// at a literal 100000, so both sizes must stay in this list for the growth columns to mean
// anything.
constexpr int kGraphSizes[] = {10, 100, 1000, 10000, 100000};
// RegisterGraphs skips exactly these two codes in its first loop because its second loop covers
// them, so a change here needs the same change there.
constexpr int kGraphCodes[] = {3, 1};
// The codes of the figure to plan with, operators per frame: in chains of
// 1,000 (in the cache) and 100,000 (beyond it).
constexpr int kPlanCodes[] = {1, 3, 11, 19};
// For codes 1 and 3 these sizes are timed only through kGraphSizes, so each must appear there too,
// or PrintPlanTable finds no median and drops the row. The column headings of that table spell out
// 1,000 and 100,000 as text.
constexpr int kPlanSizes[] = {1000, 100000};
// The 16.7 ms frame in nanoseconds, the unit in which MedianReporter keeps its medians, so that a
// plain division gives operators per frame.
constexpr double kFrameNs = 16.7e6;

// ---- the clock -----------------------------------------------------------------

// A chain of dependent integer additions, one cycle each on every x86-64
// processor: its time per addition is the length of a cycle, so that times
// can be told in cycles.
constexpr int kClockAdds = 1 << 16;

// One iteration makes 65,536 additions in 8,192 loop steps of eight. The unrolling hides the
// loop's own counter and branch, which can run beside the chain, so the time is that of the
// additions.
void ClockChain(benchmark::State& state) {
    long x = 0;
    for (auto _ : state) {
        for (long i = 0; i < kClockAdds; i += 8) {
            // The additions are written in assembly because the compiler would fold a plain sum
            // into one instruction. The read-write operand makes each addition wait for the one
            // before it, across loop steps as well.
            asm volatile("add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
                         "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0"
                         : "+r"(x));
        }
    }
    // Uses the final sum, so that the chain has a visible result after the loop.
    benchmark::DoNotOptimize(x);
    state.SetItemsProcessed(state.iterations() * kClockAdds);
}

// ---- math ------------------------------------------------------------------

// Throughput: independent items, each output escaped before the next item.
template <class Op, class I>
void MathThroughput(benchmark::State& state, int n) {
    // The draw stands before the state loop and is therefore not timed. The fixed seed gives each
    // implementation the same items.
    auto items = Op::Draw(n, kTimingSeed);
    for (auto _ : state) {
        for (auto& it : items) {
            Op::template Apply<I>(it);
            // The compiler must assume here that memory is read and written, so it has to finish
            // one item's stores before the next item and cannot batch several items into one
            // vector loop.
            benchmark::ClobberMemory();
        }
    }
    // Items are calls, so the library's rate counts calls; the medians stay per iteration and are
    // divided by n in PrintMathTables.
    state.SetItemsProcessed(state.iterations() * n);
}

// Latency: each call's inputs are read at an address that depends on the
// previous call's output (plus a zero computed from it), so the calls run
// one after the other.
template <class Op, class I>
void MathLatency(benchmark::State& state, int n) {
    auto items = Op::Draw(n, kTimingSeed);
    // Stays zero throughout, but is computed from each output in a way that the processor has to
    // wait for.
    std::size_t dep = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            // The index is in range only because dep is zero. The addition makes the address of
            // this item depend on the last output, so the processor cannot start this call's loads
            // early.
            auto& it = items[i + dep];
            Op::template Apply<I>(it);
            dep = ZeroIndexOf(Op::Last(it));
        }
    }
    benchmark::DoNotOptimize(dep);
    state.SetItemsProcessed(state.iterations() * n);
}

// One row of the math tables: key is the part of the benchmark name that finds the medians, title
// the text of the legend.
struct MathEntry {
    std::string key;
    std::string title;
};
// The list is filled by RegisterMath and read by PrintMathTables, so the rows come out in the
// order of the RegisterMath calls in main.
std::vector<MathEntry>& MathEntries() {
    static std::vector<MathEntry> entries;
    return entries;
}

// Builds the name for registration and again for the lookup of the median, so the two cannot drift
// apart in form. An example is math/inverse/inline/latency/256. PrintMathTables passes ours,
// inline, GLM and Eigen as literals, so each implementation's Name() must return exactly that
// text.
std::string MathName(const char* key, const char* impl, const char* mode, int n) {
    return std::string("math/") + key + "/" + impl + "/" + mode + "/" + std::to_string(n);
}

// Registers two modes for each size, four benchmarks per function and implementation. The lambdas
// copy n because they run long after this loop has ended.
template <class Op, class I>
void RegisterMathFor() {
    for (int n : kMathSizes) {
        benchmark::RegisterBenchmark(MathName(Op::Key(), I::Name(), "throughput", n).c_str(),
                                     [n](benchmark::State& s) { MathThroughput<Op, I>(s, n); })
            ->Unit(benchmark::kNanosecond);
        benchmark::RegisterBenchmark(MathName(Op::Key(), I::Name(), "latency", n).c_str(),
                                     [n](benchmark::State& s) { MathLatency<Op, I>(s, n); })
            ->Unit(benchmark::kNanosecond);
    }
}

// The entry is recorded even if a filter later leaves the benchmarks out; the tables then skip its
// rows because the medians are missing.
template <class Op>
void RegisterMath() {
    MathEntries().push_back({Op::Key(), Op::Title()});
    RegisterMathFor<Op, Ours>();
    RegisterMathFor<Op, OursInline>();
    RegisterMathFor<Op, Glm>();
    RegisterMathFor<Op, Eig>();
}

// ---- one operator per code -------------------------------------------------

std::string CodeBenchName(int code, const char* kind) {
    char name[64];
    std::snprintf(name, sizeof name, "code/%02d/%s", code, kind);
    return name;
}

// Each lambda builds its scene before the state loop, so the construction is not timed, and one
// iteration is one evaluation. The medians therefore need no division in PrintCodeTable.
void RegisterCodes() {
    for (int code = 0; code < kCodeCount; ++code) {
        benchmark::RegisterBenchmark(CodeBenchName(code, "operator").c_str(), [code](benchmark::State& state) {
            CodeScene scene(code);
            for (auto _ : state) benchmark::DoNotOptimize(scene.Evaluate());
        })->Unit(benchmark::kNanosecond);
        benchmark::RegisterBenchmark(CodeBenchName(code, "interface").c_str(), [code](benchmark::State& state) {
            InterfaceScene scene(code);
            for (auto _ : state) benchmark::DoNotOptimize(scene.Evaluate());
        })->Unit(benchmark::kNanosecond);
        benchmark::RegisterBenchmark(CodeBenchName(code, "floor").c_str(), [code](benchmark::State& state) {
            FloorScene scene(code);
            for (auto _ : state) benchmark::DoNotOptimize(scene.Evaluate());
        })->Unit(benchmark::kNanosecond);
    }
}

// ---- graphs ----------------------------------------------------------------

// Built once and kept, so that random interleaving does not rebuild them.
template <class Graph>
Graph& CachedGraph(Shape shape, int size) {
    // Each Graph type has a map of its own, as the static belongs to the template instance. The
    // operation code is not part of the key: both codes share one graph, and GraphPasses sets the
    // code each time. The graphs live until the program ends.
    static std::map<std::pair<int, int>, std::unique_ptr<Graph>> graphs;
    auto& slot = graphs[{static_cast<int>(shape), size}];
    // An empty slot means the first request for this shape and size, and only then is the graph
    // built.
    if (!slot) slot = std::make_unique<Graph>(shape, size);
    return *slot;
}

// The size is the last part of the name, as in graph/<shape>/code3/floor/1000, and the tables call
// this same function to find the median.
std::string GraphBenchName(Shape shape, int code, const char* kind, int size) {
    return std::string("graph/") + ShapeName(shape) + "/code" + std::to_string(code) + "/" + kind + "/" +
           std::to_string(size);
}

template <class Graph>
void GraphPasses(benchmark::State& state, Shape shape, int code, int size) {
    Graph& graph = CachedGraph<Graph>(shape, size);
    // Must come before the passes on every run: the cached graph still carries the code of
    // whichever benchmark used it last, and random interleaving mixes them.
    graph.SetCode(code);
    // One iteration is a whole pass over the graph, so the tables divide the median by the size to
    // get the cost per operator.
    for (auto _ : state) benchmark::DoNotOptimize(graph.Pass());
    state.SetItemsProcessed(state.iterations() * graph.Evaluations());
}

void RegisterGraphs() {
    // The codes of the figure to plan with that the growth does not already
    // measure: the operator in chains only.
    for (int code : kPlanCodes) {
        // The loops below already register codes 1 and 3 in chains of 1,000 and 100,000 under the
        // same names. Without this skip those benchmarks would run twice and the later median
        // would overwrite the earlier one. Codes 11 and 19 remain, four benchmarks in all.
        if (code == 1 || code == 3) continue;
        for (int size : kPlanSizes) {
            benchmark::RegisterBenchmark(GraphBenchName(Shape::Chain, code, "operator", size).c_str(),
                                         [=](benchmark::State& s) { GraphPasses<OperatorGraph>(s, Shape::Chain, code, size); })
                ->Unit(benchmark::kMicrosecond);
        }
    }
    // Two shapes, two codes, five sizes and three kinds make 60 benchmarks. The three kinds of one
    // size are needed together, since PrintGraphTable leaves out a row that lacks one of them.
    for (Shape shape : {Shape::Chain, Shape::Fan}) {
        for (int code : kGraphCodes) {
            for (int size : kGraphSizes) {
                benchmark::RegisterBenchmark(GraphBenchName(shape, code, "operator", size).c_str(),
                                             [=](benchmark::State& s) { GraphPasses<OperatorGraph>(s, shape, code, size); })
                    ->Unit(benchmark::kMicrosecond);
                benchmark::RegisterBenchmark(GraphBenchName(shape, code, "interface", size).c_str(),
                                             [=](benchmark::State& s) { GraphPasses<InterfaceGraph>(s, shape, code, size); })
                    ->Unit(benchmark::kMicrosecond);
                benchmark::RegisterBenchmark(GraphBenchName(shape, code, "floor", size).c_str(),
                                             [=](benchmark::State& s) { GraphPasses<FloorGraph>(s, shape, code, size); })
                    ->Unit(benchmark::kMicrosecond);
            }
        }
    }
}

// ---- the report ----------------------------------------------------------------

// Prints the medians only, and keeps them (in nanoseconds per iteration)
// for the tables.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter() : ConsoleReporter(OO_Tabular) {}

    // Called by the library during the run with batches of results. It filters a batch, stores
    // what passes and hands the same runs to the console reporter, so the console and the tables
    // show the same figures.
    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        for (const Run& run : runs) {
            // Without repetitions there are no aggregates, and the one run stands in for its
            // median. With repetitions the individual runs fail this test, and only the aggregate
            // named median passes the next one.
            const bool single = run.repetitions <= 1 && run.run_type == Run::RT_Iteration;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!(single || median) || run.error_occurred) continue;
            shown.push_back(run);
            // The function name lacks the suffix that the library prints after an aggregate, so it
            // equals the registered name that the tables ask for. The adjusted time is per
            // iteration but in the benchmark's own unit: a graph pass of 12.5 microseconds is
            // stored as 12500.
            medians_[run.run_name.function_name] = run.GetAdjustedRealTime() * ToNanoseconds(run.time_unit);
        }
        if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
    }

    // Nanoseconds per iteration, or a negative number when not run.
    double Median(const std::string& name) const {
        // A benchmark that was filtered out or ended in an error has no entry. The -1 keeps its
        // sign when a caller divides it by a size, so the tables can test for a missing value
        // after the division.
        auto it = medians_.find(name);
        return it == medians_.end() ? -1.0 : it->second;
    }

private:
    // Gives the factor from a unit to nanoseconds; the math and code benchmarks use nanoseconds,
    // the graphs microseconds.
    static double ToNanoseconds(benchmark::TimeUnit unit) {
        switch (unit) {
            case benchmark::kNanosecond: return 1.0;
            case benchmark::kMicrosecond: return 1e3;
            case benchmark::kMillisecond: return 1e6;
            case benchmark::kSecond: return 1e9;
        }
        return 1.0;
    }

    // Nanoseconds per whole iteration, not per item, by registered name. Filled while the
    // benchmarks run and read by the tables afterwards.
    std::map<std::string, double> medians_;
};

// The inverse and the interpolation: ours inline at most 1.0 x the better
// peer; the rest at most 1.1 x.
double MathTimeGoal(const std::string& key) { return key == "inverse" || key == "lerp" ? 1.00 : 1.10; }

// Nanoseconds per cycle, from the chain of additions; negative when not run.
double CycleNs(const MedianReporter& r) {
    // A median of 16,384 ns over 65,536 additions gives 0.25 ns per cycle, which PrintMathTables
    // shows as 4 GHz.
    const double chain = r.Median("clock/add-chain");
    return chain < 0 ? -1.0 : chain / kClockAdds;
}

void PrintMathTables(const MedianReporter& r) {
    const double cycle = CycleNs(r);
    if (cycle > 0) std::printf("\nclock: %.3f ns per dependent addition, %.2f GHz\n", cycle, 1.0 / cycle);
    std::printf("\nThe math against the peers: median ns per call, ours called out of line and inline, and the\n"
                "ratio of each to the better peer (goal: ours inline / better <= 1.00 for the inverse and the\n"
                "interpolation, <= 1.10 for the others); the inverse in cycles too\n");
    for (const MathEntry& e : MathEntries()) std::printf("  %-22s %s\n", e.key.c_str(), e.title.c_str());
    for (const char* mode : {"throughput", "latency"}) {
        std::printf("\n%s (%s)\n", mode,
                    std::string(mode) == "throughput" ? "independent inputs" : "each output feeds the next input");
        std::printf("  %-22s %5s %8s %8s %8s %8s %9s %9s %s\n", "function", "n", "ours", "inline", "GLM", "Eigen",
                    "ours/best", "inl/best", "");
        for (const MathEntry& e : MathEntries()) {
            for (int n : kMathSizes) {
                const double ours = r.Median(MathName(e.key.c_str(), "ours", mode, n)) / n;
                const double inl = r.Median(MathName(e.key.c_str(), "inline", mode, n)) / n;
                const double glm = r.Median(MathName(e.key.c_str(), "GLM", mode, n)) / n;
                const double eig = r.Median(MathName(e.key.c_str(), "Eigen", mode, n)) / n;
                // A row needs all four implementations, as the better peer is unknown when one is
                // missing. This also drops the row when a filter chose only some of them.
                if (ours < 0 || inl < 0 || glm < 0 || eig < 0) continue;
                const double best = std::min(glm, eig);
                // With 2.20 ns inline, 2.00 for GLM and 2.50 for Eigen the ratio is 2.20 / 2.00 =
                // 1.10: met for most functions, missed for the inverse and the interpolation,
                // whose goal is 1.00. The tiny slack in the comparison keeps a rounding error from
                // turning an exact tie into a miss.
                const double ratio = inl / best;
                std::printf("  %-22s %5d %8.2f %8.2f %8.2f %8.2f %9.2f %9.2f %s", e.key.c_str(), n, ours, inl, glm, eig,
                            ours / best, ratio, ratio <= MathTimeGoal(e.key) + 1e-9 ? "met" : "MISSED");
                // At 0.25 ns per cycle an inverse of 6 ns is shown as 24 cycles. Without the clock
                // benchmark the line ends after the verdict.
                if (e.key == "inverse" && cycle > 0) {
                    std::printf("  (inline %.1f cycles, Eigen %.1f)", inl / cycle, eig / cycle);
                }
                std::printf("\n");
            }
        }
    }
}

void PrintCodeTable(const MedianReporter& r) {
    std::printf("\nOne operator evaluation per code (a new frame + GetVector, gate open), median ns, against the\n"
                "interface floor (the same calls, the math inline) and the plain floor (the arithmetic alone)\n"
                "(goal: operator / interface floor <= 1.30)\n");
    std::printf("  %4s %-30s %9s %9s %8s %8s %8s %s\n", "code", "operation", "operator", "interface", "plain", "/iface",
                "/plain", "");
    for (int code = 0; code < kCodeCount; ++code) {
        const double op = r.Median(CodeBenchName(code, "operator"));
        const double iface = r.Median(CodeBenchName(code, "interface"));
        const double floor = r.Median(CodeBenchName(code, "floor"));
        if (op < 0 || iface < 0 || floor < 0) continue;
        // The verdict compares with the interface floor, not the plain one: 12 ns against 10 gives
        // 1.20 and is met, whatever the plain floor costs.
        const double ratio = op / iface;
        std::printf("  %4d %-30s %9.2f %9.2f %8.2f %8.2f %8.2f %s\n", code, CodeName(code), op, iface, floor, ratio,
                    op / floor, ratio <= 1.30 ? "met" : "MISSED");
    }
}

void PrintGraphTable(const MedianReporter& r, const HeapUse& heap) {
    std::printf("\nGraphs: ns per operator evaluation, one new frame per pass, against the interface floor and the\n"
                "plain floor; growth = per-evaluation cost / its cost at 1,000, and the operator's growth over the\n"
                "interface floor's in the same run (goal: at 100,000 <= 1.10)\n");
    std::printf("(each operator takes a %zu-byte slot of the module's pool (the pool grew by %.0f bytes per operator\n"
                " for this graph), %.2f %zu-byte slots of the framework's arena for its links (the arena grew by %.0f\n"
                " bytes per operator), and holds %.0f bytes of the host's heap besides in %.2f blocks: %s;\n"
                " an interface floor operator a %zu-byte slot of its own and a slot of the arena, as an operator; a plain floor node %zu bytes of one array)\n",
                heap.slotBytes, heap.operatorBytes, heap.dataSlots, heap.dataSlotBytes, heap.dataBytes, heap.hostBytes,
                heap.hostBlocks, heap.sizes.c_str(), InterfaceGraph::OperatorBytes(), sizeof(FloorGraphNode));
    std::printf("  %-6s %-5s %8s %9s %9s %8s %7s %7s %8s %8s %8s\n", "shape", "code", "size", "operator", "interface",
                "plain", "/iface", "/plain", "op grow", "if grow", "op/if");
    for (Shape shape : {Shape::Chain, Shape::Fan}) {
        for (int code : kGraphCodes) {
            // The base of the growth is taken once per shape and code, from the run at 1,000, so
            // the row for 1,000 itself shows a growth of 1.00.
            const double opBase = r.Median(GraphBenchName(shape, code, "operator", 1000)) / 1000;
            const double ifBase = r.Median(GraphBenchName(shape, code, "interface", 1000)) / 1000;
            for (int size : kGraphSizes) {
                const double op = r.Median(GraphBenchName(shape, code, "operator", size)) / size;
                const double iface = r.Median(GraphBenchName(shape, code, "interface", size)) / size;
                const double floor = r.Median(GraphBenchName(shape, code, "floor", size)) / size;
                if (op < 0 || iface < 0 || floor < 0) continue;
                const double grow = opBase > 0 ? op / opBase : 0.0;
                const double ifGrow = ifBase > 0 ? iface / ifBase : 0.0;
                // Dividing the two growths takes out what the memory hierarchy costs both. If the
                // operator goes from 20 to 33 ns (1.65) and the interface floor from 16 to 24 ns
                // (1.50), the result is 1.65 / 1.50 = 1.10.
                const double relative = ifGrow > 0 ? grow / ifGrow : 0.0;
                std::printf("  %-6s %-5d %8d %9.2f %9.2f %8.2f %7.2f %7.2f %8.2f %8.2f %8.2f %s\n", ShapeName(shape), code,
                            size, op, iface, floor, op / iface, op / floor, grow, ifGrow, relative,
                            size == 100000 && opBase > 0 ? (relative <= 1.10 ? "met" : "MISSED") : "");
            }
        }
    }
}

// Operators of one code evaluated in a 16.7 ms frame on one core: one
// operator evaluated again and again (everything in the cache), and chains
// of 1,000 and 100,000 operators, each evaluated once per pass.
void PrintPlanTable(const MedianReporter& r) {
    std::printf("\nOperators evaluated per 16.7 ms frame on one core (median ns per evaluation; the frame's time\n"
                "divided by it): one operator of the code again and again, and chains of operators of the code\n");
    std::printf("  %4s %-30s %10s %12s %10s %12s %10s %12s\n", "code", "operation", "one ns", "per frame", "1,000 ns",
                "per frame", "100,000 ns", "per frame");
    for (int code : kPlanCodes) {
        // Already per evaluation, since one iteration of a code benchmark evaluates once; the two
        // chain medians below are per pass and need the division.
        const double one = r.Median(CodeBenchName(code, "operator"));
        const double small = r.Median(GraphBenchName(Shape::Chain, code, "operator", kPlanSizes[0])) / kPlanSizes[0];
        const double large = r.Median(GraphBenchName(Shape::Chain, code, "operator", kPlanSizes[1])) / kPlanSizes[1];
        if (one < 0 || small < 0 || large < 0) continue;
        // At 20 ns per evaluation a frame of 16.7e6 ns has room for 835,000 operators.
        std::printf("  %4d %-30s %10.2f %12.0f %10.2f %12.0f %10.2f %12.0f\n", code, CodeName(code), one, kFrameNs / one, small,
                    kFrameNs / small, large, kFrameNs / large);
    }
}

}  // namespace
}  // namespace bench

// The checks come first, so that nothing is timed when results differ. Registration must be
// complete before the run, and the run before the tables, which read only what the reporter has
// stored.
int main(int argc, char** argv) {
    using namespace bench;
    std::printf("compiler: %s; built %s\n", __VERSION__, BENCH_BUILD_FLAGS);
    // Compares 4,096 items, the larger of the two timing sizes.
    if (!ReportAgreement(CheckAgreement(4096))) {
        std::fprintf(stderr, "a peer disagrees with ours: not timing\n");
        return 1;
    }
    if (!InterfaceFloorAgrees()) {
        std::fprintf(stderr, "the interface floor gives other results than the operator: not timing\n");
        return 1;
    }

    // Measured before any graph of the benchmarks is built, so that the
    // pool's chunks it grows are this graph's alone.
    const HeapUse heap = HeapPerOperator(10000);

    RegisterMath<PointTransform>();
    RegisterMath<DirectionTransform>();
    RegisterMath<Normalization>();
    RegisterMath<Interpolation>();
    RegisterMath<ProductDistinct>();
    RegisterMath<ProductOutA>();
    RegisterMath<ProductOutB>();
    RegisterMath<ProductOutAB>();
    RegisterMath<Inversion>();
    RegisterMath<PlaneLine>();
    RegisterMath<Projection>();
    RegisterMath<Unprojection>();
    RegisterCodes();
    RegisterGraphs();
    benchmark::RegisterBenchmark("clock/add-chain", ClockChain)->Unit(benchmark::kNanosecond);

    benchmark::Initialize(&argc, argv);
    // Initialize has taken the library's own flags out of argv, so whatever is left is unknown,
    // and a mistyped flag stops the program before a long run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    MedianReporter reporter;
    // The graphs are built in here, on first use, which is why registering them earlier does not
    // disturb the heap measurement above.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintMathTables(reporter);
    PrintCodeTable(reporter);
    PrintGraphTable(reporter, heap);
    PrintPlanTable(reporter);
    benchmark::Shutdown();
    return 0;
}
