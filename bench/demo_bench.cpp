// The demo host against the size of its input: the memory a scene takes
// per byte of it (the peak resident size of `vop-demo check`, which reads
// the scene, builds its graph and checks it, at 1, 4, 16 and 64 MiB), for
// a valid scene and for one full of mistakes; the time of checking a
// scene whose one long line holds all its mistakes; and the picture's title
// wrapped in time linear in its length (one word of 256 KiB to 4 MiB,
// which must be cut into lines).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "graph.h"
#include "output.h"

namespace {

// Text of whole pieces up to this many bytes at most, so that the largest
// scenes stay within what the host reads.
void AppendWithin(std::string* text, const std::string& piece, std::size_t bytes, bool* full) {
    if (text->size() + piece.size() > bytes) {
        *full = true;
        return;
    }
    *text += piece;
}

// A scene of about this many bytes (at most): vector channels and
// operators that add each to itself, as scenes of many channels are
// written.
std::string SceneOf(std::size_t bytes) {
    std::string text = "title = \"memory\"\nframes = 2\n";
    bool full = false;
    for (std::size_t i = 0; !full; ++i) {
        const std::string n = std::to_string(i);
        AppendWithin(&text,
                     "[[channel]]\nname = \"v" + n + "\"\ntype = \"vector\"\nvalue = [1, 2, 3]\n\n[[operator]]\nname = \"o" +
                         n + "\"\noperationType = 1\noperands = { v0 = \"v" + n + "\", v1 = \"v" + n + "\" }\n\n",
                     bytes, &full);
    }
    return text;
}

// A scene of about this many bytes (at most) with a mistake in every few
// lines: channels without a type, of a misspelled type, with a misspelled
// key (so without their value), and operators that link channels that are
// not there. Each is an error of its own.
std::string MistakesOf(std::size_t bytes) {
    std::string text = "title = \"mistakes\"\nframes = 2\n";
    bool full = false;
    for (std::size_t i = 0; !full; ++i) {
        const std::string n = std::to_string(i);
        AppendWithin(&text,
                     "[[channel]]\n[[channel]]\nname = \"t" + n + "\"\ntype = \"vectr\"\nvalue = [1, 2, 3]\n\n" +
                         "[[channel]]\nname = \"k" + n + "\"\ntype = \"vector\"\nvalu = [1, 2]\n\n" +
                         "[[operator]]\nname = \"o" + n + "\"\noperationType = 1\noperands = { v0 = \"x" + n +
                         "\", v1 = \"y" + n + "\" }\n\n",
                     bytes, &full);
    }
    return text;
}

// The peak resident size of the host checking the file, in bytes, or 0
// when it did not end with the exit code expected (0 for a valid scene,
// 1 for one with errors).
long PeakOfCheck(const std::string& path, int expected) {
    const pid_t child = fork();
    if (child == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        execl(VOP_DEMO_EXE, "vop-demo", "check", path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != expected) {
        return 0;
    }
    return usage.ru_maxrss * 1024L;
}

// The peak of checking a scene that make gives, per byte of it.
void MemoryPerInputByte(benchmark::State& state, std::string (*make)(std::size_t), int expected) {
    const std::size_t bytes = static_cast<std::size_t>(state.range(0)) << 20;
    const std::string path = "/tmp/vop-demo-bench-" + std::to_string(getpid()) + ".toml";
    {
        const std::string text = make(bytes);
        std::ofstream(path, std::ios::binary) << text;
    }
    long peak = 0;
    for (auto _ : state) peak = PeakOfCheck(path, expected);
    std::remove(path.c_str());
    if (peak == 0) {
        state.SkipWithError("vop-demo check did not end with the exit code expected");
        return;
    }
    state.counters["peak_MiB"] = static_cast<double>(peak) / (1 << 20);
    state.counters["bytes_per_input_byte"] = static_cast<double>(peak) / static_cast<double>(bytes);
}
void SceneMemoryPerInputByte(benchmark::State& state) { MemoryPerInputByte(state, SceneOf, 0); }
BENCHMARK(SceneMemoryPerInputByte)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond);

// Only the messages that can be shown are kept: the mistakes cost no more
// than the valid scene's declarations would.
void MistakesMemoryPerInputByte(benchmark::State& state) { MemoryPerInputByte(state, MistakesOf, 1); }
BENCHMARK(MistakesMemoryPerInputByte)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond);

// A scene whose one long line is a mistake every few bytes: an array of
// strings where numbers belong. Each message shows the line cut around
// its place; the line is laid out once for all of them, so checking takes
// time and memory linear in its length.
std::string MistakesOnOneLineOf(std::size_t bytes) {
    std::string text = "show = [\"k\"]\n[[channel]]\nname = \"k\"\ntype = \"float\"\nvalue = { values = [\"x\"";
    while (text.size() < bytes) text += ", \"x\"";
    return text + "] }\n";
}

void MistakesOnOneLine(benchmark::State& state) {
    const std::size_t bytes = static_cast<std::size_t>(state.range(0)) << 20;
    const std::string path = "/tmp/vop-demo-bench-line-" + std::to_string(getpid()) + ".toml";
    {
        const std::string text = MistakesOnOneLineOf(bytes);
        std::ofstream(path, std::ios::binary) << text;
    }
    long peak = 0;
    for (auto _ : state) peak = PeakOfCheck(path, 1);
    std::remove(path.c_str());
    if (peak == 0) {
        state.SkipWithError("vop-demo check did not end with the exit code expected");
        return;
    }
    state.counters["bytes_per_input_byte"] = static_cast<double>(peak) / static_cast<double>(bytes);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(MistakesOnOneLine)
    ->RangeMultiplier(2)
    ->Range(1, 16)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void PictureOfALongOneWordTitle(benchmark::State& state) {
    vop_host::RunResult result;
    result.frames = 1;
    result.title.assign(static_cast<std::size_t>(state.range(0)), 'w');
    vop_host::Series s;
    s.name = "v";
    s.values = {1.0f, 2.0f, 3.0f};
    result.series.push_back(s);
    for (auto _ : state) {
        std::ostringstream out;
        demo::WriteSvg(out, result, "bench.toml");
        benchmark::DoNotOptimize(out.tellp());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(PictureOfALongOneWordTitle)
    ->RangeMultiplier(2)
    ->Range(1 << 18, 1 << 22)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
