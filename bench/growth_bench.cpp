// Growth of loading, checking, saving and looking up with the size of the
// input, from 1,000 to 1,000,000 items: each benchmark is fitted to a
// complexity by Google Benchmark (its fit and the RMS of the residue are
// printed), and items per second are reported, which stay flat when the
// work is linear.
//
//   build/bench/bin/vop_growth_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "channel_types.h"
#include "framework/project_file.h"
#include "graph.h"
#include "kel/vector_channel.h"
#include "operator/entry.h"
#include "operator/vector_operator.h"
#include "report.h"
#include "run.h"
#include "scene.h"
#include "vop/guids.h"

namespace {

using Bytes = std::vector<unsigned char>;

void RegisterTypes(Kel_Framework& fw) {
    fw.RegisterType(vop::VectorChannelGuid, vop::VectorChannelGuid, "Vector", [] { return new Vop_VectorChannel(); });
    fw.RegisterType(vop::VectorOperatorGuid, vop::VectorChannelGuid, "VectorOperator",
                    [] { return static_cast<Kel_Channel*>(InitDLL()); });
    vop_host::RegisterHostTypes(fw);
}

// A project file written byte by byte (docs/project-file.md).
class File {
public:
    explicit File(std::uint32_t channels) : bytes_{'K', 'E', 'L', 'P'} {
        U32(1);
        U32(16);
        U32(channels);
    }
    void U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
    void Guid(const GUID& g) {
        unsigned char raw[16];
        std::memcpy(raw, &g, 16);  // little-endian machines: the file's order
        bytes_.insert(bytes_.end(), raw, raw + 16);
    }
    void Tag(const char* tag, std::uint32_t size) {
        bytes_.insert(bytes_.end(), tag, tag + 4);
        U32(size);
    }
    void Begin(const GUID& type, const std::vector<GUID>& shared = {}) {
        record_ = bytes_.size();
        U32(0);
        Guid(type);
        U32(static_cast<std::uint32_t>(shared.size()));
        for (const GUID& g : shared) Guid(g);
    }
    void End() {
        const auto size = static_cast<std::uint32_t>(bytes_.size() - record_ - 4);
        for (int i = 0; i < 4; ++i) bytes_[record_ + std::size_t(i)] = static_cast<unsigned char>(size >> (8 * i));
    }
    Bytes Take() { return std::move(bytes_); }

private:
    Bytes bytes_;
    std::size_t record_ = 0;
};

// n operators, each reading the one before.
Bytes Chain(std::uint32_t n) {
    File f(n + 1);
    f.Begin(vop::VectorChannelGuid);
    f.End();
    for (std::uint32_t i = 0; i < n; ++i) {
        f.Begin(vop::VectorOperatorGuid);
        f.Tag("KLNK", 4 + 24);
        f.U32(1);
        f.Guid(vop::VectorChannelGuid);
        f.U32(0);
        f.U32(i);
        f.Tag("VEOT", 4);
        f.U32(3);
        f.End();
    }
    return f.Take();
}

// One operator linked to one vector channel n times, at indices 0 to n-1.
Bytes ManyLinks(std::uint32_t n) {
    File f(2);
    f.Begin(vop::VectorChannelGuid);
    f.End();
    f.Begin(vop::VectorOperatorGuid);
    f.Tag("KLNK", 4 + 24 * n);
    f.U32(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        f.Guid(vop::VectorChannelGuid);
        f.U32(i);
        f.U32(0);
    }
    f.End();
    return f.Take();
}

// One channel of n blocks of distinct tags, which its type does not read.
Bytes ManyBlocks(std::uint32_t n) {
    File f(1);
    f.Begin(vop::FloatChannelGuid);
    for (std::uint32_t i = 0; i < n; ++i) {
        char tag[4] = {static_cast<char>('!' + i % 90), static_cast<char>('!' + i / 90 % 90),
                       static_cast<char>('!' + i / 8100 % 90), static_cast<char>('!' + i / 729000)};
        f.Tag(tag, 0);
    }
    f.End();
    return f.Take();
}

// n float channels, each the shared channel of a type of its own.
Bytes ManyShared(std::uint32_t n) {
    File f(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        GUID type = vop::FloatChannelGuid;
        type.Data1 = i;
        f.Begin(vop::FloatChannelGuid, {type});
        f.End();
    }
    return f.Take();
}

void Load(benchmark::State& state, Bytes (*make)(std::uint32_t)) {
    const Bytes file = make(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state) {
        Kel_Framework fw;
        RegisterTypes(fw);
        std::string error;
        if (!Kel_LoadProject(fw, file.data(), file.size(), &error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(fw.Channels().data());
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Save(benchmark::State& state) {
    const Bytes file = Chain(static_cast<std::uint32_t>(state.range(0)));
    Kel_Framework fw;
    RegisterTypes(fw);
    std::string error;
    Kel_LoadProject(fw, file.data(), file.size(), &error);
    for (auto _ : state) {
        Bytes out;
        if (!Kel_SaveProject(fw, &out, &error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A scene of n operators in a chain, all shown (the default).
std::string ChainScene(std::int64_t n) {
    std::ostringstream s;
    s << "[[channel]]\nname = \"base\"\ntype = \"vector\"\nvalue = [1, 0, 0]\n";
    for (std::int64_t i = 0; i < n; ++i) {
        s << "[[operator]]\nname = \"op" << i << "\"\noperationType = 1\noperands = { v0 = \""
          << (i == 0 ? std::string("base") : "op" + std::to_string(i - 1)) << "\", v1 = \"base\" }\n";
    }
    return s.str();
}

// vop-demo check: read the scene and report every operator.
void Check(benchmark::State& state) {
    const std::string text = ChainScene(state.range(0));
    for (auto _ : state) {
        vop_host::Scene scene;
        vop_host::Diagnostics diagnostics;
        if (!vop_host::ParseScene(text, "chain.toml", &scene, &diagnostics)) state.SkipWithError("the scene does not read");
        std::ostringstream report;
        demo::PrintSceneReport(report, scene);
        benchmark::DoNotOptimize(report.tellp());
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// vop-demo run of a built scene for one frame, every operator shown: the
// lookups of the shown channels by name.
void RunShown(benchmark::State& state) {
    vop_host::Scene scene;
    vop_host::Diagnostics diagnostics;
    vop_host::ParseScene(ChainScene(state.range(0)), "chain.toml", &scene, &diagnostics);
    Kel_Framework fw;
    RegisterTypes(fw);
    std::string error;
    if (!vop_host::BuildGraph(scene, fw, &error)) state.SkipWithError(error.c_str());
    for (auto _ : state) {
        vop_host::RunResult result;
        if (!vop_host::RunGraph(fw, scene.settings, nullptr, &result, &error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(result.series.data());
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

#define GROWTH(name, ...)                                                                            \
    BENCHMARK_CAPTURE(__VA_ARGS__)->Name(name)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(   \
        benchmark::kMillisecond)->Complexity(benchmark::oN)->Iterations(2)

GROWTH("load/chain", Load, chain, Chain);
GROWTH("load/links of one channel", Load, links, ManyLinks);
GROWTH("load/blocks of one channel", Load, blocks, ManyBlocks);
GROWTH("load/shared types", Load, shared, ManyShared);
BENCHMARK(Save)->Name("save/chain")->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN)->Iterations(2);
BENCHMARK(Check)->Name("check/chain scene")->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN)->Iterations(1);
BENCHMARK(RunShown)->Name("run/every operator shown")->RangeMultiplier(10)->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
