// The benchmarks: the math against GLM (scalar and SIMD) and Eigen in the
// same binary on the same inputs, each code of the operator against its
// floor, and chains and fans of operators from 10 to 100,000 against
// theirs. Run it through scripts/bench.sh, which asks for repetitions in
// random interleaving and aggregates only; the tables at the end use the
// medians and the spread of the repetitions (half their interquartile
// range), and check the time goals. With --strict (our own flag, before
// Google Benchmark's) the program exits with 3 when a goal is missed: when
// a ratio's median is over its goal by more than the ratio's spread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "graph_scenes.h"
#include "interface_floor.h"
#include "math_agreement.h"
#include "math_cases.h"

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

// ---- the spread of the repetitions ----------------------------------------------

double Quartile(const std::vector<double>& values, double q) {
    std::vector<double> v = values;
    std::sort(v.begin(), v.end());
    if (v.empty()) return 0.0;
    const double at = q * static_cast<double>(v.size() - 1);
    const auto low = static_cast<std::size_t>(std::floor(at));
    const std::size_t high = std::min(low + 1, v.size() - 1);
    return v[low] + (v[high] - v[low]) * (at - static_cast<double>(low));
}
double FirstQuartile(const std::vector<double>& v) { return Quartile(v, 0.25); }
double ThirdQuartile(const std::vector<double>& v) { return Quartile(v, 0.75); }

// Every benchmark reports the quartiles of its repetitions beside the
// median, for the spread.
template <class F>
benchmark::internal::Benchmark* Register(const char* name, F&& run) {
    return benchmark::RegisterBenchmark(name, std::forward<F>(run))
        ->ComputeStatistics("q1", FirstQuartile)
        ->ComputeStatistics("q3", ThirdQuartile);
}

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

std::string MathName(const std::string& key, const std::string& impl, const char* mode, int n) {
    std::string token = impl;
    std::replace(token.begin(), token.end(), ' ', '_');
    return "math/" + key + "/" + token + "/" + mode + "/" + std::to_string(n);
}

// Each case's loops (math_cases.h) over its first n items: throughput (the
// items independent) and latency (each call waiting for all of the one
// before).
void RegisterMath() {
    for (const MathCase& c : MathCases()) {
        for (int n : kMathSizes) {
            Register(MathName(c.key, c.impl, "throughput", n).c_str(),
                                         [&c, n](benchmark::State& state) {
                                             const std::shared_ptr<void> items = c.draw(n);
                                             for (auto _ : state) c.throughput(items.get(), n);
                                             state.SetItemsProcessed(state.iterations() * n);
                                         })
                ->Unit(benchmark::kNanosecond);
            Register(MathName(c.key, c.impl, "latency", n).c_str(),
                                         [&c, n](benchmark::State& state) {
                                             const std::shared_ptr<void> items = c.draw(n);
                                             std::size_t dep = 0;
                                             for (auto _ : state) dep = c.latency(items.get(), n, dep);
                                             benchmark::DoNotOptimize(dep);
                                             state.SetItemsProcessed(state.iterations() * n);
                                         })
                ->Unit(benchmark::kNanosecond);
        }
    }
}

// ---- one operator per code -------------------------------------------------

std::string CodeBenchName(int code, const char* kind) {
    char name[64];
    std::snprintf(name, sizeof name, "code/%02d/%s", code, kind);
    return name;
}

// Each code's scene in eight copies, evaluated in turn: where its channels
// and its operator lie in memory moves its time (a value that straddles a
// cache line, addresses 4 KiB apart that the processor takes for one), and
// one copy would give the operator and the floor each the luck of its own
// allocations.
constexpr std::size_t kSceneCopies = 8;

template <class Scene>
void EvaluateScenes(benchmark::State& state, int code) {
    std::vector<std::unique_ptr<Scene>> scenes;
    for (std::size_t i = 0; i < kSceneCopies; ++i) scenes.push_back(std::make_unique<Scene>(code));
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scenes[k]->Evaluate());
        k = (k + 1) % kSceneCopies;
    }
}

void RegisterCodes() {
    for (int code = 0; code < kCodeCount; ++code) {
        Register(CodeBenchName(code, "operator").c_str(),
                 [code](benchmark::State& state) { EvaluateScenes<CodeScene>(state, code); })
            ->Unit(benchmark::kNanosecond);
        Register(CodeBenchName(code, "interface").c_str(),
                 [code](benchmark::State& state) { EvaluateScenes<InterfaceScene>(state, code); })
            ->Unit(benchmark::kNanosecond);
        Register(CodeBenchName(code, "floor").c_str(),
                 [code](benchmark::State& state) { EvaluateScenes<FloorScene>(state, code); })
            ->Unit(benchmark::kNanosecond);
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
        if (code == 1 || code == 3) continue;
        for (int size : kPlanSizes) {
            Register(GraphBenchName(Shape::Chain, code, "operator", size).c_str(),
                                         [=](benchmark::State& s) { GraphPasses<OperatorGraph>(s, Shape::Chain, code, size); })
                ->Unit(benchmark::kMicrosecond);
        }
    }
    for (Shape shape : {Shape::Chain, Shape::Fan}) {
        for (int code : kGraphCodes) {
            for (int size : kGraphSizes) {
                Register(GraphBenchName(shape, code, "operator", size).c_str(),
                                             [=](benchmark::State& s) { GraphPasses<OperatorGraph>(s, shape, code, size); })
                    ->Unit(benchmark::kMicrosecond);
                Register(GraphBenchName(shape, code, "interface", size).c_str(),
                                             [=](benchmark::State& s) { GraphPasses<InterfaceGraph>(s, shape, code, size); })
                    ->Unit(benchmark::kMicrosecond);
                Register(GraphBenchName(shape, code, "floor", size).c_str(),
                                             [=](benchmark::State& s) { GraphPasses<FloorGraph>(s, shape, code, size); })
                    ->Unit(benchmark::kMicrosecond);
            }
        }
    }
}

// ---- the report ----------------------------------------------------------------

// A benchmark's time per iteration in nanoseconds: the median of its
// repetitions and their spread, half the interquartile range. A negative
// median when it did not run.
struct Timing {
    double median = -1.0;
    double spread = 0.0;
    bool ran() const { return median > 0.0; }
};

// Prints the medians only, and keeps them with the quartiles (in
// nanoseconds per iteration) for the tables.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        for (const Run& run : runs) {
            const bool single = run.repetitions <= 1 && run.run_type == Run::RT_Iteration;
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            if (run.error_occurred || !(single || aggregate)) continue;
            const double ns = run.GetAdjustedRealTime() * ToNanoseconds(run.time_unit);
            Stats& stats = stats_[run.run_name.function_name];
            if (single) {
                stats.median = stats.q1 = stats.q3 = ns;
                shown.push_back(run);
            } else if (run.aggregate_name == "median") {
                stats.median = ns;
                shown.push_back(run);
            } else if (run.aggregate_name == "q1") {
                stats.q1 = ns;
            } else if (run.aggregate_name == "q3") {
                stats.q3 = ns;
            }
        }
        if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
    }

    Timing Get(const std::string& name) const {
        auto it = stats_.find(name);
        if (it == stats_.end() || it->second.median <= 0.0) return Timing{};
        return Timing{it->second.median, (it->second.q3 - it->second.q1) / 2.0};
    }

private:
    struct Stats {
        double median = -1.0;
        double q1 = 0.0;
        double q3 = 0.0;
    };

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

    std::map<std::string, Stats> stats_;
};

// A ratio of two medians with its spread: the relative spreads of the two
// added, times the ratio (the most the ratio moves when each median moves
// by its spread).
struct Ratio {
    double value = 0.0;
    double spread = 0.0;
};
Ratio Divide(const Timing& a, const Timing& b) {
    const double value = a.median / b.median;
    return Ratio{value, value * (a.spread / a.median + b.spread / b.median)};
}
// (a / b) / (c / d), the spreads of all four added.
Ratio DivideRatios(const Timing& a, const Timing& b, const Timing& c, const Timing& d) {
    const double value = (a.median / b.median) / (c.median / d.median);
    return Ratio{value, value * (a.spread / a.median + b.spread / b.median + c.spread / c.median + d.spread / d.median)};
}

// The time goals of a run: each ratio against its limit. A goal is met when
// the ratio's median is at or under the limit, met within the spread when
// it is over by no more than the ratio's spread (the repetitions cannot
// tell it from the limit), and missed when it is over by more.
class Goals {
public:
    const char* Check(const std::string& what, const Ratio& r, double limit) {
        ++checked_;
        if (r.value <= limit + 1e-9) return "met";
        if (r.value - limit <= r.spread) return "met within spread";
        missed_.push_back(what);
        return "MISSED";
    }
    int Checked() const { return checked_; }
    const std::vector<std::string>& Missed() const { return missed_; }

private:
    int checked_ = 0;
    std::vector<std::string> missed_;
};

// The goals of the math in time, ours inline against the better peer
// (against Eigen for the inverse): the interpolation, the plane-line
// intersection and the inverse at or under it, the rest at most 1.1 x, but
// where the contract puts work on ours that the peers leave out:
// - the point transform by a projective matrix (the D3DX shape), in latency,
//   at most 1.15 x:
//   its four terms are summed one after the other, ((x*_1j + y*_2j) +
//   z*_3j) + _4j, where the peers' tree takes two additions, and w divides
//   as one reciprocal and then a product, where the peers divide: two steps
//   more on the chain;
// - the normalisation's value form, in throughput, at most 1.3 x: it tests
//   the length twice (at or below the threshold, within epsilon of 1), which
//   no peer does, and the inputs take each of the other two outcomes one
//   time in sixteen at random, which the branches cannot predict over 4,096
//   items (over 256 the predictor learns much of the pattern). GLM SIMD,
//   the better peer there, has no branch at all (and gives NaN for a zero
//   vector).
struct MathTimeGoal {
    double limit;
    bool againstEigen;
};
MathTimeGoal MathTimeGoalOf(const std::string& key, const char* mode) {
    const bool latency = std::string(mode) == "latency";
    if (key == "inverse") return {1.00, true};
    if (key == "lerp" || key == "plane_line") return {1.00, false};
    if (latency && key == "point_projective") return {1.15, false};
    if (!latency && key == "normalize_value") return {1.30, false};
    return {1.10, false};
}

// Nanoseconds per cycle, from the chain of additions; negative when not run.
double CycleNs(const MedianReporter& r) {
    const Timing chain = r.Get("clock/add-chain");
    return chain.ran() ? chain.median / kClockAdds : -1.0;
}

void PrintMathTables(const MedianReporter& r, Goals* goals) {
    const double cycle = CycleNs(r);
    if (cycle > 0) std::printf("\nclock: %.3f ns per dependent addition, %.2f GHz\n", cycle, 1.0 / cycle);
    std::printf("\nThe math against the peers: median ns per call (each median over the repetitions, +- half their\n"
                "interquartile range where a ratio shows it), ours called out of line and inline, GLM scalar and\n"
                "SIMD, Eigen, and ours inline over the better peer (over Eigen for the inverse), in cycles too;\n"
                "goals: the inverse, the interpolation and the plane-line intersection <= 1.00, the others <= 1.10\n"
                "but the projective point transform's latency <= 1.15 and the value-form normalisation's\n"
                "throughput <= 1.30 (see MathTimeGoalOf)\n");
    for (const MathOpTitle& op : MathOps()) std::printf("  %-24s %s\n", op.key.c_str(), op.title.c_str());
    for (const char* mode : {"throughput", "latency"}) {
        std::printf("\n%s (%s)\n", mode,
                    std::string(mode) == "throughput" ? "independent inputs"
                                                      : "each call's inputs wait for all of the output before");
        std::printf("  %-24s %5s %7s %7s %7s %8s %7s %15s %14s %s\n", "function", "n", "ours", "inline", "GLM",
                    "GLM SIMD", "Eigen", "inline/ref", "cycles inl/ref", "");
        for (const MathOpTitle& op : MathOps()) {
            for (int n : kMathSizes) {
                Timing t[5];
                for (int i = 0; i < 5; ++i) {
                    t[i] = r.Get(MathName(op.key, kMathImpls[i], mode, n));
                    if (t[i].ran()) t[i].median /= n, t[i].spread /= n;
                }
                const Timing& inl = t[1];
                const MathTimeGoal goal = MathTimeGoalOf(op.key, mode);
                // The reference: Eigen, or the fastest peer that ran.
                const Timing* ref = goal.againstEigen ? &t[4] : nullptr;
                if (!goal.againstEigen) {
                    for (int i = 2; i < 5; ++i) {
                        if (t[i].ran() && (ref == nullptr || t[i].median < ref->median)) ref = &t[i];
                    }
                }
                if (!inl.ran() || ref == nullptr || !ref->ran()) continue;
                auto cell = [](const Timing& x) {
                    char text[16];
                    if (x.ran()) std::snprintf(text, sizeof text, "%7.2f", x.median);
                    else std::snprintf(text, sizeof text, "%7s", "-");
                    return std::string(text);
                };
                const Ratio ratio = Divide(inl, *ref);
                const std::string what = "math " + op.key + " " + mode + " " + std::to_string(n);
                char cycles[32] = "-";
                if (cycle > 0) std::snprintf(cycles, sizeof cycles, "%.1f/%.1f", inl.median / cycle, ref->median / cycle);
                std::printf("  %-24s %5d %s %s %s %8s %s %8.3f +-%.3f %14s %s\n", op.key.c_str(), n, cell(t[0]).c_str(),
                            cell(inl).c_str(), cell(t[2]).c_str(), cell(t[3]).c_str(), cell(t[4]).c_str(), ratio.value,
                            ratio.spread, cycles, goals->Check(what, ratio, goal.limit));
            }
        }
    }
}

void PrintCodeTable(const MedianReporter& r, Goals* goals) {
    std::printf("\nOne operator evaluation per code (a new frame + GetVector, gate open), median ns, against the\n"
                "interface floor (the calls the code must make) and the plain floor (the arithmetic alone)\n"
                "(goal: operator / interface floor <= 1.30)\n");
    std::printf("  %4s %-30s %9s %9s %8s %15s %8s %s\n", "code", "operation", "operator", "interface", "plain", "/iface",
                "/plain", "");
    for (int code = 0; code < kCodeCount; ++code) {
        const Timing op = r.Get(CodeBenchName(code, "operator"));
        const Timing iface = r.Get(CodeBenchName(code, "interface"));
        const Timing floor = r.Get(CodeBenchName(code, "floor"));
        if (!op.ran() || !iface.ran() || !floor.ran()) continue;
        const Ratio ratio = Divide(op, iface);
        std::printf("  %4d %-30s %9.2f %9.2f %8.2f %8.3f +-%.3f %8.2f %s\n", code, CodeName(code), op.median, iface.median,
                    floor.median, ratio.value, ratio.spread, op.median / floor.median,
                    goals->Check("code " + std::to_string(code), ratio, 1.30));
    }
}

void PrintGraphTable(const MedianReporter& r, const HeapUse& heap, Goals* goals) {
    std::printf("\nGraphs: ns per operator evaluation, one new frame per pass, against the interface floor and the\n"
                "plain floor; growth = per-evaluation cost / its cost at 1,000, and the operator's growth over the\n"
                "interface floor's in the same run (goal: at 100,000 <= 1.10)\n");
    std::printf("(each operator takes a %zu-byte slot of the module's pool (the pool grew by %.0f bytes per operator\n"
                " for this graph), %.2f %zu-byte slots of the framework's arena for its links (the arena grew by %.0f\n"
                " bytes per operator), and holds %.0f bytes of the host's heap besides in %.2f blocks: %s;\n"
                " an interface floor operator a %zu-byte slot of its own and a slot of the arena, as an operator; a plain floor node %zu bytes of one array)\n",
                heap.slotBytes, heap.operatorBytes, heap.dataSlots, heap.dataSlotBytes, heap.dataBytes, heap.hostBytes,
                heap.hostBlocks, heap.sizes.c_str(), InterfaceGraph::OperatorBytes(), sizeof(FloorGraphNode));
    std::printf("  %-6s %-5s %8s %9s %9s %8s %7s %7s %8s %8s %15s\n", "shape", "code", "size", "operator", "interface",
                "plain", "/iface", "/plain", "op grow", "if grow", "op/if");
    for (Shape shape : {Shape::Chain, Shape::Fan}) {
        for (int code : kGraphCodes) {
            const Timing opBase = r.Get(GraphBenchName(shape, code, "operator", 1000));
            const Timing ifBase = r.Get(GraphBenchName(shape, code, "interface", 1000));
            for (int size : kGraphSizes) {
                const Timing op = r.Get(GraphBenchName(shape, code, "operator", size));
                const Timing iface = r.Get(GraphBenchName(shape, code, "interface", size));
                const Timing floor = r.Get(GraphBenchName(shape, code, "floor", size));
                if (!op.ran() || !iface.ran() || !floor.ran()) continue;
                const double perOp = op.median / size, perIf = iface.median / size, perFloor = floor.median / size;
                std::printf("  %-6s %-5d %8d %9.2f %9.2f %8.2f %7.2f %7.2f", ShapeName(shape), code, size, perOp, perIf,
                            perFloor, perOp / perIf, perOp / perFloor);
                if (opBase.ran() && ifBase.ran()) {
                    const Ratio relative = DivideRatios(op, opBase, iface, ifBase);
                    std::printf(" %8.2f %8.2f %8.3f +-%.3f", (op.median / size) / (opBase.median / 1000),
                                (iface.median / size) / (ifBase.median / 1000), relative.value, relative.spread);
                    if (size == 100000) {
                        std::printf(" %s", goals->Check(std::string("growth ") + ShapeName(shape) + " code " +
                                                            std::to_string(code),
                                                        relative, 1.10));
                    }
                }
                std::printf("\n");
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
        const Timing oneRun = r.Get(CodeBenchName(code, "operator"));
        const Timing smallRun = r.Get(GraphBenchName(Shape::Chain, code, "operator", kPlanSizes[0]));
        const Timing largeRun = r.Get(GraphBenchName(Shape::Chain, code, "operator", kPlanSizes[1]));
        if (!oneRun.ran() || !smallRun.ran() || !largeRun.ran()) continue;
        const double one = oneRun.median;
        const double small = smallRun.median / kPlanSizes[0];
        const double large = largeRun.median / kPlanSizes[1];
        std::printf("  %4d %-30s %10.2f %12.0f %10.2f %12.0f %10.2f %12.0f\n", code, CodeName(code), one, kFrameNs / one, small,
                    kFrameNs / small, large, kFrameNs / large);
    }
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
    using namespace bench;
    // --strict, ours: a missed time goal makes the exit status 3.
    bool strict = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--strict") == 0) {
            strict = true;
            for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
            --argc;
            --i;
        }
    }
    std::printf("compiler: %s; built %s\n", __VERSION__, BENCH_BUILD_FLAGS);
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

    RegisterMath();
    RegisterCodes();
    RegisterGraphs();
    Register("clock/add-chain", ClockChain)->Unit(benchmark::kNanosecond);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    Goals goals;
    PrintMathTables(reporter, &goals);
    PrintCodeTable(reporter, &goals);
    PrintGraphTable(reporter, heap, &goals);
    PrintPlanTable(reporter);
    benchmark::Shutdown();

    std::printf("\ntime goals: %d checked, %zu missed by more than their spread\n", goals.Checked(),
                goals.Missed().size());
    for (const std::string& what : goals.Missed()) std::printf("  MISSED %s\n", what.c_str());
    return strict && !goals.Missed().empty() ? 3 : 0;
}
