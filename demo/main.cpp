// vop-demo: the demo host of the vector operator channel module. It loads
// the module from a plug-in folder, builds a graph of channels from a scene
// file (or a saved project file), runs it frame by frame and shows the
// values of the channels asked for as a table, CSV and an SVG picture.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "codes.h"
#include "deep_stack.h"
#include "demo_channels.h"
#include "escape.h"
#include "framework/project_file.h"
#include "graph.h"
#include "output.h"
#include "plugin_loader.h"
#include "report.h"
#include "scene.h"
#include "source.h"

namespace {

constexpr int kExitError = 1;
constexpr int kExitUsage = 2;
// Runs this long show progress even when stderr is not a terminal.
constexpr std::int64_t kManyFrames = 100000;

struct Options {
    std::string source;
    std::string plugins;
    std::string csv;
    std::string svg;
    std::string save;
    std::vector<std::string> show;
    std::int64_t frames = 0;
    bool noTable = false;
    bool noProgress = false;
};

// Messages may hold names from the input: escaped for the terminal.
int Fail(const std::string& message) {
    std::cerr << "vop-demo: " << demo::TerminalText(message) << "\n";
    return kExitError;
}

void PrintDiagnostics(const std::vector<demo::Diagnostic>& diagnostics) {
    for (const demo::Diagnostic& d : diagnostics) std::cerr << demo::TerminalText(d.Format()) << "\n";
}

// The host: the plug-in folder outlives the framework, whose channels the
// module created.
struct Host {
    explicit Host(const std::string& plugins)
        : folder(plugins.empty() ? demo::ExecutableFolder() : plugins, demo::MakePlatformLoader()) {
        demo::RegisterDemoTypes(framework);
    }
    demo::PluginFolder folder;
    Kel_Framework framework;
};

// Refuses graphs deeper than the host evaluates, as they are loaded.
bool CheckDepth(const Kel_Framework& framework, const std::string& source) {
    std::size_t depth = 0;
    std::string error;
    if (demo::CheckLinkDepth(framework, &depth, &error)) return true;
    Fail(source + ": " + error);
    return false;
}

// Builds the graph of a scene or loads a project file, read once from
// o.source; settings receives what to run.
bool Prepare(Host& host, const demo::Source& input, bool needModule, demo::SceneSettings* settings) {
    std::string error;
    if (input.project) {
        if (!demo::RegisterVectorOperator(host.framework, host.folder, &error)) {
            Fail(error);
            return false;
        }
        if (!Kel_LoadProject(host.framework, input.bytes.data(), input.bytes.size(), &error)) {
            Fail(input.name + ": " + error);
            return false;
        }
        if (!CheckDepth(host.framework, input.name)) return false;
        const demo::DemoSceneChannel* saved = demo::FindSettings(host.framework);
        if (saved != nullptr) {
            *settings = saved->Settings();
        } else {
            // A project saved by another host: show every operator.
            for (Kel_Channel* channel : host.framework.Channels()) {
                if (demo::IsOperator(channel)) settings->show.push_back(channel->GetChannelName());
            }
        }
        return true;
    }
    demo::Scene scene;
    std::vector<demo::Diagnostic> diagnostics;
    const bool ok = demo::ParseScene(input.Text(), input.name, &scene, &diagnostics);
    PrintDiagnostics(diagnostics);
    if (!ok) return false;
    if ((needModule || !scene.operators.empty()) &&
        !demo::RegisterVectorOperator(host.framework, host.folder, &error)) {
        Fail(error);
        return false;
    }
    if (!demo::BuildGraph(scene, host.framework, &error)) {
        Fail(input.name + ": " + error);
        return false;
    }
    if (!CheckDepth(host.framework, input.name)) return false;
    *settings = scene.settings;
    return true;
}

class ProgressLine {
public:
    ProgressLine(std::int64_t frames, bool enabled)
        : tty_(isatty(STDERR_FILENO) == 1), shown_(enabled && (tty_ || frames >= kManyFrames)) {}
    void operator()(std::int64_t done, std::int64_t total) {
        if (!shown_) return;
        const int percent = static_cast<int>(done * 100 / total);
        if (tty_) {
            const auto now = std::chrono::steady_clock::now();
            if (done != total && now - last_ < std::chrono::milliseconds(100)) return;
            last_ = now;
            std::fprintf(stderr, "\rframe %lld of %lld (%d%%)", static_cast<long long>(done),
                         static_cast<long long>(total), percent);
            if (done == total) std::fprintf(stderr, "\n");
        } else if (percent / 10 != lastTenth_) {
            lastTenth_ = percent / 10;
            std::fprintf(stderr, "frame %lld of %lld (%d%%)\n", static_cast<long long>(done),
                         static_cast<long long>(total), percent);
        }
        std::fflush(stderr);
    }

private:
    bool tty_;
    bool shown_;
    int lastTenth_ = 0;
    std::chrono::steady_clock::time_point last_{};
};

template <class Write>
bool WriteFile(const std::string& path, const char* what, Write write) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        Fail("cannot open " + path + " for the " + what);
        return false;
    }
    write(file);
    file.close();
    if (!file) {
        Fail("cannot write the " + std::string(what) + " to " + path);
        return false;
    }
    return true;
}

int Run(const Options& o) {
    demo::Source input;
    std::string error;
    if (!demo::ReadSource(o.source, &input, &error)) return Fail(error);
    Host host(o.plugins);
    demo::SceneSettings settings;
    const std::string& source = input.name;
    if (!Prepare(host, input, false, &settings)) return kExitError;
    if (o.frames > 0) settings.frames = o.frames;
    if (!o.show.empty()) settings.show = o.show;
    if (demo::DemoSceneChannel* saved = demo::FindSettings(host.framework)) saved->SetSettings(settings);

    if (!o.save.empty()) {
        if (!Kel_SaveProjectFile(host.framework, o.save, &error)) return Fail("cannot save the project: " + error);
        std::cerr << "vop-demo: saved the graph as built, before its first frame, to " << o.save << "\n";
    }
    ProgressLine progress(settings.frames, !o.noProgress);
    demo::RunResult result;
    if (!demo::RunGraph(host.framework, settings, std::ref(progress), &result, &error)) return Fail(source + ": " + error);

    if (!o.noTable) demo::PrintTable(std::cout, result);
    std::cout.flush();
    if (!o.csv.empty()) {
        if (!WriteFile(o.csv, "CSV", [&](std::ostream& out) { demo::WriteCsv(out, result); })) return kExitError;
        std::cerr << "vop-demo: wrote the values to " << o.csv << "\n";
    }
    if (!o.svg.empty()) {
        if (!WriteFile(o.svg, "picture", [&](std::ostream& out) { demo::WriteSvg(out, result, source); })) {
            return kExitError;
        }
        std::cerr << "vop-demo: wrote the picture to " << o.svg << "\n";
    }
    return 0;
}

int Check(const Options& o) {
    demo::Source input;
    std::string error;
    if (!demo::ReadSource(o.source, &input, &error)) return Fail(error);
    if (input.project) {
        Host host(o.plugins);
        demo::SceneSettings settings;
        if (!Prepare(host, input, true, &settings)) return kExitError;
        demo::PrintGraphReport(std::cout, host.framework, input.name);
        std::cout << "ok: the project file loads\n";
        return 0;
    }
    demo::Scene scene;
    std::vector<demo::Diagnostic> diagnostics;
    const bool ok = demo::ParseScene(input.Text(), input.name, &scene, &diagnostics);
    PrintDiagnostics(diagnostics);
    if (!ok) {
        std::size_t errors = 0;
        for (const demo::Diagnostic& d : diagnostics) errors += d.level == demo::Diagnostic::Level::Error;
        std::cerr << demo::TerminalText(input.name) << ": " << errors << " error" << (errors == 1 ? "" : "s") << "\n";
        return kExitError;
    }
    demo::PrintSceneReport(std::cout, scene);
    std::cout << "ok: no errors, " << diagnostics.size() << " warning" << (diagnostics.size() == 1 ? "" : "s") << "\n";
    return 0;
}

int Plugins(const Options& o) {
    demo::PluginFolder folder(o.plugins.empty() ? demo::ExecutableFolder() : o.plugins, demo::MakePlatformLoader());
    std::vector<demo::ModuleFile> files;
    std::string error;
    if (!folder.List(&files, &error)) return Fail(error);
    std::cout << "plug-in folder " << folder.Folder() << "\n";
    if (files.empty()) std::cout << "  no files named after a GUID\n";
    for (const demo::ModuleFile& file : files) {
        TypeRecord record;
        std::cout << "  " << Kel_GuidToString(file.guid) << "  ";
        if (!folder.Inspect(file.path, &record, &error)) {
            const std::string prefix = file.path + ": ";
            std::cout << (error.compare(0, prefix.size(), prefix) == 0 ? error.substr(prefix.size()) : error) << "\n";
            continue;
        }
        std::cout << "channel module: type \"" << record.typeName << "\" " << Kel_GuidToString(record.typeGuid)
                  << ", base type " << Kel_GuidToString(record.baseTypeGuid);
        if (record.typeGuid != file.guid) std::cout << "  (MISMATCH: the file is named after another GUID)";
        std::cout << "\n";
    }
    const demo::ModuleExpectation expected = demo::VectorOperatorExpectation();
    if (!folder.Load(expected, &error)) {
        std::cout << "the vector operator module cannot be used: " << error << "\n";
        return kExitError;
    }
    std::cout << "the vector operator module " << folder.ModulePath(expected.type) << " is ready\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "vop-demo: the demo host of the vector operator channel module.\n"
        "Loads the module from the plug-in folder, builds a graph of channels from a scene\n"
        "(TOML) or a project file, runs it frame by frame and shows the values of the\n"
        "channels asked for: a table on the terminal, CSV and an SVG picture on request."};
    app.require_subcommand(1);
    Options o;

    CLI::App* run = app.add_subcommand("run", "run a scene or a saved project file and show its values");
    run->add_option("source", o.source,
                    "scene file (.toml) or project file (.vop, or any file that starts with KELP); - reads standard "
                    "input")
        ->required();
    run->add_option("--frames", o.frames, "number of frames to run, instead of the scene's")
        ->check(CLI::Range(std::int64_t{1}, demo::kMaxFrames));
    run->add_option("--show", o.show, "channels to show, instead of the scene's list")->delimiter(',');
    run->add_option("--csv", o.csv, "write the values to this CSV file");
    run->add_option("--svg", o.svg, "write a picture of the values to this SVG file");
    run->add_option("--save", o.save, "save the graph as built, before its first frame, to this project file");
    run->add_flag("--no-table", o.noTable, "print no table on the terminal");
    run->add_flag("--no-progress", o.noProgress, "show no progress, even for long runs");

    CLI::App* check = app.add_subcommand("check", "check a scene without running it (or load a project file)");
    check->add_option("source", o.source, "scene file or project file")->required();

    app.add_subcommand("codes", "list the thirty operation codes, their operands and what they do without one");
    CLI::App* plugins = app.add_subcommand("plugins", "list the channel modules of the plug-in folder");

    for (CLI::App* sub : {run, check, plugins}) {
        sub->add_option("--plugins", o.plugins, "plug-in folder (default: the folder of this program)");
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? 0 : kExitUsage;
    }
    if (run->parsed()) return Run(o);
    if (check->parsed()) return Check(o);
    if (plugins->parsed()) return Plugins(o);
    demo::PrintCodes(std::cout);
    return 0;
}
