// vop-demo: the demo host of the vector operator channel module. It loads
// the module from a plug-in folder, builds a graph of channels from a scene
// file (or a saved project file), runs it frame by frame and shows the
// values of the channels asked for as a table, CSV and an SVG picture.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

#include "codes_reference.h"
#include "command_line.h"
#include "counted.h"
#include "deep_stack.h"
#include "channel_types.h"
#include "diagnostics.h"
#include "escape.h"
#include "framework/project_file.h"
#include "graph.h"
#include "interrupt.h"
#include "kel/guids.h"
#include "operand_checks.h"
#include "output.h"
#include "output_file.h"
#include "places.h"
#include "plugin_loader.h"
#include "report.h"
#include "run.h"
#include "scene.h"
#include "session.h"
#include "source.h"

#ifndef VOP_DEMO_VERSION
#define VOP_DEMO_VERSION "unknown"
#endif

namespace {

using demo::CommandLine;
using vop_host::Diagnostic;
using demo::kExitError;
using demo::kExitOk;
using demo::kExitUsage;

// Runs this long show progress even when stderr is not a terminal.
constexpr std::int64_t kManyFrames = 100000;

// Messages may hold names from the input: escaped for the terminal.
int Fail(const std::string& message) {
    std::cerr << "vop-demo: " << vop_host::TerminalText(message) << "\n";
    return kExitError;
}

// The host: the plug-in folder outlives the framework, whose channels the
// module created.
struct Host {
    explicit Host(const std::string& plugins)
        : folder(plugins.empty() ? demo::DefaultPluginFolder() : plugins, vop_host::MakePlatformLoader()) {
        vop_host::RegisterHostTypes(framework);
    }
    vop_host::PluginFolder folder;
    Kel_Framework framework;
};

// What a source became: a scene's graph or a project file's.
struct Loaded {
    demo::Source input;
    bool scene = false;
    vop_host::Scene parsed;
    vop_host::SceneSettings settings;
    std::size_t warnings = 0;
};

// Whether messages on standard error are coloured: asked for, or on a
// terminal that has colours when NO_COLOR is not set.
bool UseColor(demo::ColorChoice choice) {
    if (choice != demo::ColorChoice::Auto) return choice == demo::ColorChoice::Always;
    const char* noColor = std::getenv("NO_COLOR");
    const char* term = std::getenv("TERM");
    return isatty(STDERR_FILENO) == 1 && (noColor == nullptr || noColor[0] == '\0') &&
           !(term != nullptr && std::string(term) == "dumb");
}

// Prints the diagnostics of a source with their excerpts; with errors, the
// count at the end. False when there are errors.
bool Report(vop_host::Diagnostics* diagnostics, const demo::Source& input, const CommandLine& line,
            std::size_t* warnings) {
    if (line.werror) diagnostics->PromoteWarnings();
    vop_host::RenderOptions options;
    options.color = UseColor(line.color);
    options.limit = line.allDiagnostics ? 0 : vop_host::kMaxShownDiagnostics;
    std::cerr << vop_host::RenderDiagnostics(*diagnostics, input.Text(), input.project, options);
    const std::size_t errors = diagnostics->Count(Diagnostic::Level::Error);
    *warnings = diagnostics->Count(Diagnostic::Level::Warning);
    if (errors > 0) {
        std::cerr << vop_host::TerminalText(input.name) << ": " << vop_host::CountText(errors, *warnings) << "\n";
        return false;
    }
    return true;
}

int InterruptedExit();

// The host library's long steps stop at Ctrl-C or SIGTERM.
bool StopAsked() { return demo::Interrupted(); }

// Reads the source, builds its graph in the host, and reports every error
// and warning. needModule: load the module even when a scene has no
// operator.
int Load(const CommandLine& line, Host& host, bool needModule, Loaded* out) {
    std::string error;
    if (!demo::ReadSource(line.source, &out->input, &error)) return Fail(error);
    const demo::Source& input = out->input;
    // Only what can be shown is kept, however many mistakes the input holds.
    vop_host::Diagnostics diagnostics(line.allDiagnostics ? 0 : vop_host::kMaxShownDiagnostics);
    if (input.project) {
        if (!vop_host::RegisterVectorOperator(host.framework, host.folder, &error)) return Fail(error);
        if (!Kel_LoadProject(host.framework, input.bytes.data(), input.bytes.size(), &error)) {
            diagnostics.Add(vop_host::ProjectLoadError(input.name, error));
            CommandLine asGiven = line;
            asGiven.werror = false;
            Report(&diagnostics, input, asGiven, &out->warnings);
            return kExitError;
        }
        vop_host::CheckOperands(vop_host::ViewOfGraph(host.framework, input.name, input.bytes), &diagnostics);
        if (!Report(&diagnostics, input, line, &out->warnings)) return kExitError;
        const vop_host::SceneSettingsChannel* saved = vop_host::FindSettings(host.framework);
        if (saved != nullptr) {
            out->settings = saved->Settings();
        } else {
            // A project saved by another host: show every operator.
            for (Kel_Channel* channel : host.framework.Channels()) {
                if (vop_host::IsOperator(channel)) out->settings.show.push_back(channel->GetChannelName());
            }
        }
    } else {
        out->scene = true;
        const bool ok = vop_host::ParseScene(input.Text(), input.name, &out->parsed, &diagnostics, StopAsked);
        if (demo::Interrupted()) return InterruptedExit();
        if (ok) vop_host::CheckOperands(vop_host::ViewOfScene(out->parsed), &diagnostics);
        if (!Report(&diagnostics, input, line, &out->warnings) || !ok) return kExitError;
        // Every message about the text is told: it is let go before the
        // graph is built beside the scene.
        std::vector<unsigned char>().swap(out->input.bytes);
        const vop_host::Scene& scene = out->parsed;
        if ((needModule || !scene.operators.empty()) &&
            !vop_host::RegisterVectorOperator(host.framework, host.folder, &error)) {
            return Fail(error);
        }
        if (!vop_host::BuildGraph(scene, host.framework, &error, StopAsked)) {
            return demo::Interrupted() ? InterruptedExit() : Fail(input.name + ": " + error);
        }
        out->settings = scene.settings;
    }
    std::size_t depth = 0;
    if (!vop_host::CheckLinkDepth(host.framework, &depth, &error)) return Fail(input.name + ": " + error);
    return kExitOk;
}

// Progress on standard error: on a terminal, a line that counts the frames
// done (the first frame done is 1 of N, all of them N of N), once a run has lasted long enough to want
// one, and then a line for each output written that is not itself on the
// terminal; elsewhere, for runs of many frames, a line every tenth of the
// frames.
class ProgressLine {
public:
    ProgressLine(std::int64_t frames, bool enabled)
        : tty_(isatty(STDERR_FILENO) == 1),
          enabled_(enabled && (tty_ || frames >= kManyFrames)),
          start_(std::chrono::steady_clock::now()) {}

    // The frames done of the total. The text is made only for a line
    // shown.
    void Frames(std::int64_t done, std::int64_t total) {
        if (!enabled_) return;
        const int percent = static_cast<int>(done * 100 / total);
        if (tty_) {
            if (Due(done == total)) Show(FrameText(done, total, percent), done == total);
        } else if (percent / 10 != lastTenth_) {
            lastTenth_ = percent / 10;
            std::fprintf(stderr, "%s\n", FrameText(done, total, percent).c_str());
            std::fflush(stderr);
        }
    }

    // The part written of an output (the rows of a table, the bytes of a
    // file) on the given descriptor, asked once per output whether it is
    // the terminal.
    void Writing(const std::string& what, int descriptor, std::int64_t done, std::int64_t total) {
        if (!enabled_ || !tty_ || total <= 0) return;
        if (descriptor != askedDescriptor_) {
            askedDescriptor_ = descriptor;
            onTerminal_ = isatty(descriptor) == 1;
        }
        if (onTerminal_ || !Due(done == total)) return;
        char text[96];
        std::snprintf(text, sizeof text, "writing %s (%d%%)", what.c_str(), static_cast<int>(done * 100 / total));
        Show(text, done == total);
    }

private:
    static std::string FrameText(std::int64_t done, std::int64_t total, int percent) {
        char text[96];
        std::snprintf(text, sizeof text, "frame %lld of %lld (%d%%)", static_cast<long long>(done),
                      static_cast<long long>(total), percent);
        return text;
    }

    // Whether a line is shown now: once the run has lasted long enough to
    // want one, then at most every tenth of a second, and always the last.
    bool Due(bool last) const {
        const auto now = std::chrono::steady_clock::now();
        if (!shown_ && now - start_ < std::chrono::milliseconds(500)) return false;
        return last || !shown_ || now - last_ >= std::chrono::milliseconds(100);
    }

    void Show(const std::string& text, bool last) {
        shown_ = true;
        last_ = std::chrono::steady_clock::now();
        std::fprintf(stderr, "\r%s", text.c_str());
        if (last) std::fprintf(stderr, "\n");
        std::fflush(stderr);
    }

    bool tty_;
    bool enabled_;
    bool shown_ = false;
    int askedDescriptor_ = -1;
    bool onTerminal_ = false;
    int lastTenth_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_{};
};

// How an interrupted run ends: its outputs' temporaries are gone (their
// files' destructors) and the old files untouched, or, when the interrupt
// came as the outputs took their places, every output new and told.
int InterruptedExit() {
    // After the progress line, or the terminal's ^C.
    if (isatty(STDERR_FILENO) == 1) std::cerr << "\n";
    std::cerr << "vop-demo: interrupted\n";
    return 128 + demo::InterruptSignal();
}

// Writes bytes to an output in pieces, so that progress and an interrupt
// are seen between them.
void WriteBytes(demo::OutputFile& file, const std::vector<unsigned char>& bytes, const std::string& what,
                ProgressLine& progress, int descriptor) {
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    const auto total = static_cast<std::int64_t>(bytes.size());
    for (std::size_t at = 0; at < bytes.size() && !demo::Interrupted(); at += kPiece) {
        const std::size_t n = std::min(kPiece, bytes.size() - at);
        file.Stream().write(reinterpret_cast<const char*>(bytes.data() + at), static_cast<std::streamsize>(n));
        progress.Writing(what, descriptor, static_cast<std::int64_t>(at + n), total);
    }
}

int Run(const CommandLine& line) {
    // A replayed session runs with the camera and cursor the viewer shares
    // with a graph that brings none (they outlive the host's channels).
    vop_host::HostDefaults defaults;
    std::vector<vop_host::SessionFrame> session;
    std::string error;
    if (!line.replay.empty()) {
        if (!vop_host::ReadSessionFile(line.replay, &session, &error)) return Fail(error);
        if (line.frames > 0 && static_cast<std::size_t>(line.frames) < session.size()) {
            session.resize(static_cast<std::size_t>(line.frames));
        }
    }
    Host host(line.plugins);
    if (!line.replay.empty()) defaults.ShareWith(host.framework);
    Loaded loaded;
    if (const int code = Load(line, host, false, &loaded); code != kExitOk) return code;
    if (demo::Interrupted()) return InterruptedExit();
    const std::string& source = loaded.input.name;
    vop_host::SceneSettings settings = loaded.settings;
    if (line.frames > 0) settings.frames = line.frames;
    if (!line.show.empty()) {
        if (!vop_host::CheckShown(host.framework, line.show, &error)) return Fail("--show: " + error);
        settings.show = line.show;
    }
    if (vop_host::SceneSettingsChannel* saved = vop_host::FindSettings(host.framework)) saved->SetSettings(settings);

    // Every output is checked, and its file prepared, before anything is
    // written or run.
    const std::vector<std::pair<std::string, std::string>> outputs = {
        {"the CSV", line.csv}, {"the picture", line.svg}, {"the project file", line.save}};
    if (!demo::CheckDistinct(line.source, outputs, &error)) return Fail(error);
    if (!line.replay.empty() && !demo::CheckDistinct(line.replay, outputs, &error)) return Fail(error);
    demo::OutputFile csv, svg, save;
    // Opening a named pipe waits for its reader, and an interrupt ends it.
    for (auto [file, path, what] : {std::tuple<demo::OutputFile*, const std::string*, const char*>{&csv, &line.csv, "the CSV"},
                                    {&svg, &line.svg, "the picture"},
                                    {&save, &line.save, "the project file"}}) {
        if (!path->empty() && !file->Open(*path, what, &error)) return demo::Interrupted() ? InterruptedExit() : Fail(error);
    }
    const bool outputOnStdout = csv.IsStandardOutput() || svg.IsStandardOutput() || save.IsStandardOutput();
    auto told = [](const demo::OutputFile& file, const char* what) {
        if (!file.IsStandardOutput()) std::cerr << "vop-demo: " << what << vop_host::TerminalText(file.Path()) << "\n";
    };

    // Each file is written whole before any takes the place of its old one,
    // and all take their places together: a failed or interrupted run
    // leaves every old file as it was, or every output new.
    ProgressLine progress(session.empty() ? settings.frames : static_cast<std::int64_t>(session.size()),
                          !line.noProgress);
    auto stopped = [&] { return demo::Interrupted(); };
    if (!line.save.empty()) {
        std::vector<unsigned char> bytes;
        if (!Kel_SaveProject(host.framework, &bytes, &error)) return Fail("cannot save the project: " + error);
        WriteBytes(save, bytes, "the project file", progress, save.Descriptor());
        if (save.IsStandardOutput() && !save.Commit(&error)) return stopped() ? InterruptedExit() : Fail(error);
    }
    if (stopped()) return InterruptedExit();
    vop_host::RunResult result;
    const auto frames = [&](std::int64_t done, std::int64_t total) {
        progress.Frames(done, total);
        return !stopped();
    };
    // A session's graph built anew (after R or a reload in the viewer):
    // from the same source, with the defaults shared again.
    const auto rebuild = [&](std::string* message) {
        host.framework.ClearGraph();
        defaults.ShareWith(host.framework);
        if (loaded.scene) return vop_host::BuildGraph(loaded.parsed, host.framework, message);
        return Kel_LoadProject(host.framework, loaded.input.bytes.data(), loaded.input.bytes.size(), message);
    };
    const bool ran = session.empty()
                         ? vop_host::RunGraph(host.framework, settings, frames, &result, &error)
                         : vop_host::RunSession(host.framework, settings, session, defaults, rebuild, frames, &result,
                                            &error);
    if (!ran) {
        if (stopped()) return InterruptedExit();
        return Fail(source + ": " + error);
    }
    if (!line.noTable && !outputOnStdout) {
        demo::PrintTable(std::cout, result, [&](std::int64_t done, std::int64_t total) {
            progress.Writing("the table", STDOUT_FILENO, done, total);
        });
        if (stopped()) return InterruptedExit();
        if (!demo::StandardOutput::Finish("the table", &error)) return Fail(error);
    }
    if (!line.csv.empty()) {
        demo::WriteCsv(csv.Stream(), result, [&](std::int64_t done, std::int64_t total) {
            progress.Writing("the CSV", csv.Descriptor(), done, total);
        });
        if (stopped()) return InterruptedExit();
    }
    if (!line.svg.empty()) {
        demo::WriteSvg(
            svg.Stream(), result, source,
            [&](std::int64_t done, std::int64_t total) { progress.Writing("the picture", svg.Descriptor(), done, total); },
            StopAsked);
        if (stopped()) return InterruptedExit();
    }
    switch (demo::CommitOutputs({&save, &csv, &svg}, &error)) {
        case demo::CommitResult::Done: break;
        case demo::CommitResult::Failed: return Fail(error);
        case demo::CommitResult::Interrupted: return InterruptedExit();
    }
    for (auto [file, what] : {std::pair<demo::OutputFile*, const char*>{&save, "saved the graph as built, before its first frame, to "},
                              {&csv, "wrote the values to "},
                              {&svg, "wrote the picture to "}}) {
        if (!file->Path().empty()) told(*file, what);
    }
    if (loaded.warnings > 0) {
        std::cerr << vop_host::TerminalText(source) << ": " << vop_host::CountText(0, loaded.warnings) << "\n";
    }
    return kExitOk;
}

int Check(const CommandLine& line) {
    Host host(line.plugins);
    Loaded loaded;
    if (const int code = Load(line, host, false, &loaded); code != kExitOk) return code;
    const std::string warnings = vop_host::Counted(loaded.warnings, "warning");
    if (loaded.scene) {
        demo::PrintSceneReport(std::cout, loaded.parsed);
        std::cout << "ok: no errors, " << warnings << "\n";
    } else {
        demo::PrintGraphReport(std::cout, host.framework, loaded.input.name);
        std::cout << "ok: the project file loads, " << warnings << "\n";
    }
    return kExitOk;
}

int Codes(const CommandLine& line) {
    if (line.markdown) {
        demo::PrintCodesMarkdown(std::cout);
    } else if (!line.codeQuery.empty()) {
        std::string error;
        if (!demo::PrintCode(std::cout, line.codeQuery, &error)) return Fail(error);
    } else {
        demo::PrintCodes(std::cout);
    }
    return kExitOk;
}

int Plugins(const CommandLine& line) {
    vop_host::PluginFolder folder(line.plugins.empty() ? demo::DefaultPluginFolder() : line.plugins,
                              vop_host::MakePlatformLoader());
    std::vector<vop_host::ModuleFile> files;
    std::string error;
    if (!folder.List(&files, &error)) return Fail(error);
    std::cout << "plug-in folder " << vop_host::TerminalText(folder.Folder()) << "\n";
    if (files.empty()) std::cout << "  no files named after a GUID\n";
    for (const vop_host::ModuleFile& file : files) {
        TypeRecord record;
        std::cout << "  " << Kel_GuidToString(file.guid) << "  ";
        if (file.guid == vop::VectorChannelGuid) {
            // Not a plug-in: the library of the base class, which the
            // operator module links.
            std::cout << "the vector channel module: the base class of vector channels,\n"
                      << std::string(40, ' ') << "loaded with the operator module (not a plug-in)\n";
            continue;
        }
        if (!folder.Inspect(file.path, &record, &error)) {
            const std::string prefix = file.path + ": ";
            std::cout << vop_host::TerminalText(error.compare(0, prefix.size(), prefix) == 0 ? error.substr(prefix.size())
                                                                                         : error)
                      << "\n";
            continue;
        }
        std::cout << "channel module of type \"" << vop_host::TerminalText(record.typeName) << "\"";
        if (record.typeGuid != file.guid) {
            std::cout << "  (MISMATCH: its record gives the type " << Kel_GuidToString(record.typeGuid) << ")";
        }
        std::cout << "\n" << std::string(40, ' ') << "base type " << Kel_GuidToString(record.baseTypeGuid) << "\n";
    }
    const vop_host::ModuleExpectation expected = vop_host::VectorOperatorExpectation();
    if (!folder.Load(expected, &error)) {
        std::cout << "the vector operator module cannot be used: " << vop_host::TerminalText(error) << "\n";
        return kExitError;
    }
    std::cout << "the vector operator module " << vop_host::TerminalText(folder.ModulePath(expected.type)) << " is ready\n";
    return kExitOk;
}


// What standard output holds, for a message when it cannot be written.
const char* StandardOutputHolds(const CommandLine& line) {
    if (line.help) return "the help";
    if (line.version) return "the version";
    switch (line.command) {
        case demo::Command::Run: return "the table";
        case demo::Command::Check: return "the report";
        case demo::Command::Codes: return "the codes";
        case demo::Command::Plugins: return "the list of plug-ins";
        case demo::Command::Help:
        case demo::Command::None: break;
    }
    return "the output";
}

int Main(const std::vector<std::string>& args, CommandLine* line) {
    if (args.empty()) {
        std::cerr << demo::UsageText();
        return kExitUsage;
    }
    std::string error;
    if (!demo::ParseCommandLine(args, line, &error)) {
        std::cerr << "vop-demo: " << vop_host::TerminalText(error) << "\n"
                  << "Run 'vop-demo --help' for the commands, options and examples.\n";
        return kExitUsage;
    }
    if (line->help) {
        std::cout << demo::HelpText(line->command);
        return kExitOk;
    }
    if (line->version) {
        std::cout << "vop-demo " << VOP_DEMO_VERSION << "\n";
        return kExitOk;
    }
    switch (line->command) {
        case demo::Command::Run: return Run(*line);
        case demo::Command::Check: return Check(*line);
        case demo::Command::Codes: return Codes(*line);
        case demo::Command::Plugins: return Plugins(*line);
        case demo::Command::Help:
        case demo::Command::None: break;
    }
    std::cerr << demo::UsageText();
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    demo::StandardOutput::Install();
    demo::InstallInterruptHandlers();
    CommandLine line;
    int code = kExitError;
    try {
        const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
        code = Main(args, &line);
    } catch (const std::bad_alloc&) {
        // Everything the run held is given back by now, its temporary
        // files removed.
        std::cerr << "vop-demo: out of memory: the input needs more memory than this process may have\n";
        return kExitError;
    }
    if (demo::Interrupted() && code != 128 + demo::InterruptSignal()) return InterruptedExit();
    std::string error;
    if (code == kExitOk && !demo::StandardOutput::Finish(StandardOutputHolds(line), &error)) {
        std::cerr << "vop-demo: " << error << "\n";
        return kExitError;
    }
    return code;
}
