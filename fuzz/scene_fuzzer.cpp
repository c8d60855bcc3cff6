// Fuzz target of the demo host's scene reader. For any input:
// - reading returns, without a bad read or write or undefined behaviour,
//   and a scene that does not read says why (an error with its place);
// - a scene that reads builds into a graph, which runs for a few frames as
//   the host runs it, with the table, the CSV and the picture written;
// - the built graph saves, loads again and saves to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "channel_types.h"
#include "framework/kel_framework.h"
#include "framework/project_file.h"
#include "fuzz_graph.h"
#include "graph.h"
#include "operand_checks.h"
#include "output.h"
#include "scene.h"

namespace {

[[noreturn]] void Fault(const char* what, const std::string& detail) {
    std::fprintf(stderr, "scene_fuzzer: %s: %s\n", what, detail.c_str());
    std::abort();
}

// A stream that keeps nothing: the outputs are written, not looked at.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    vop_host::Scene scene;
    vop_host::Diagnostics diagnostics;
    const bool read = vop_host::ParseScene(text, "fuzz.toml", &scene, &diagnostics);
    if (read) vop_host::CheckOperands(vop_host::ViewOfScene(scene), &diagnostics);
    // Every message is shown with its excerpt of the input.
    const std::string shown = vop_host::RenderDiagnostics(diagnostics, text, false);
    if (!diagnostics.empty() && shown.empty()) Fault("diagnostics were shown as nothing", "");
    if (!read) {
        if (!diagnostics.HasErrors()) Fault("a scene that does not read gave no error", "");
        return 0;
    }
    Kel_Framework framework;
    fuzz::RegisterTypes(framework);
    std::string error;
    if (!vop_host::BuildGraph(scene, framework, &error)) Fault("a scene that reads does not build", error);

    std::vector<unsigned char> once;
    if (!Kel_SaveProject(framework, &once, &error)) Fault("a built scene does not save", error);
    Kel_Framework again;
    fuzz::RegisterTypes(again);
    if (!Kel_LoadProject(again, once.data(), once.size(), &error)) Fault("a saved scene does not load", error);
    std::vector<unsigned char> twice;
    if (!Kel_SaveProject(again, &twice, &error)) Fault("a reloaded scene does not save", error);
    if (twice != once) Fault("saving a reloaded scene gives other bytes", "");

    vop_host::SceneSettings settings = scene.settings;
    if (settings.frames > 3) settings.frames = 3;
    vop_host::RunResult result;
    if (vop_host::RunGraph(framework, settings, nullptr, &result, &error)) {
        NullBuffer nothing;
        std::ostream out(&nothing);
        demo::PrintTable(out, result);
        demo::WriteCsv(out, result);
        demo::WriteSvg(out, result, "fuzz.toml");
    }
    return 0;
}
