// Fuzz target of the project-file reader. For any input:
// - the reader returns, without a bad read or write (the sanitizers stop
//   the run otherwise), and a failure always says why;
// - a failed load leaves the framework's graph and shared channels as they
//   were;
// - a graph that loads saves, and what it saves loads again and saves to
//   the same bytes;
// - a graph that loads evaluates for a few frames, as the demo host runs
//   it, on a stack sized from its depth.
// Every channel type of the demo host is known, so its blocks are read too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "framework/kel_framework.h"
#include "framework/project_file.h"
#include "fuzz_graph.h"
#include "graph.h"
#include "vop/guids.h"

namespace {

[[noreturn]] void Fault(const char* what, const std::string& detail) {
    std::fprintf(stderr, "project_file_fuzzer: %s: %s\n", what, detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Kel_Framework framework;
    fuzz::RegisterTypes(framework);
    // A graph already loaded, with a shared device channel, that a failed
    // load must leave alone.
    Kel_Channel* device = framework.AddChannel(vop::DeviceChannelGuid);
    framework.ShareChannel(device);
    framework.AddChannel(vop::VectorOperatorGuid);
    const std::vector<Kel_Channel*> before(framework.Channels().begin(), framework.Channels().end());

    std::string error;
    if (!Kel_LoadProject(framework, data, size, &error)) {
        if (error.empty()) Fault("a failed load gave no message", "");
        // Shown as the host shows it: at its offset, with the bytes there.
        const std::string bytes(reinterpret_cast<const char*>(data), size);
        if (vop_host::RenderDiagnostics({vop_host::ProjectLoadError("fuzz.vop", error)}, bytes, true).empty()) {
            Fault("a failed load was shown as nothing", error);
        }
        const auto after = framework.Channels();
        if (!std::equal(after.begin(), after.end(), before.begin(), before.end())) {
            Fault("a failed load changed the graph", error);
        }
        if (framework.FindSharedChannel(vop::DeviceChannelGuid) != device) {
            Fault("a failed load changed the shared channels", error);
        }
        return 0;
    }

    std::vector<unsigned char> once;
    if (!Kel_SaveProject(framework, &once, &error)) Fault("a loaded graph does not save", error);
    Kel_Framework again;
    fuzz::RegisterTypes(again);
    if (!Kel_LoadProject(again, once.data(), once.size(), &error)) Fault("a saved graph does not load", error);
    std::vector<unsigned char> twice;
    if (!Kel_SaveProject(again, &twice, &error)) Fault("a reloaded graph does not save", error);
    if (twice != once) Fault("saving a reloaded graph gives other bytes", "");
    fuzz::Evaluate(framework, 3);
    return 0;
}
