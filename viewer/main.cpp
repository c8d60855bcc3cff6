// vop-view: a project file live in a Direct3D 8 window, the real mouse as
// the host's cursor. Loads the vector operator module from its plug-in
// folder as a host does, runs the graph once per frame, draws it, watches
// the file and reloads it when it changes, and speaks a line protocol on
// standard output for drivers (options.cpp has the lines).
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "controls.h"
#include "display.h"
#include "escape.h"
#include "framework/project_file.h"
#include "options.h"
#include "plugin_loader.h"
#include "projection.h"
#include "protocol_word.h"
#include "scene_host.h"
#include "self_check.h"
#include "vop/guids.h"

namespace {

using viewer::Options;

// Scenes' tracks are key frames; they play at this many a second.
constexpr double kTrackFramesPerSecond = 60.0;
// How often the scene file is looked at, and the title rewritten.
constexpr double kWatchSeconds = 0.25;
constexpr double kTitleSeconds = 0.5;

void Line(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// A name as one word of a line (protocol_word.h).
std::string Word(const std::string& name) { return viewer::ProtocolWord(name); }

// A number as a word of a line; infinities and NaN as "inf", "-inf" and
// "nan" whatever the C runtime would print.
std::string Number(double v, const char* format = "%.9g") {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char text[40];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// The scene file: its bytes, and what tells that it changed.
struct SceneFile {
    std::string path;
    FILETIME written{};
    ULONGLONG size = 0;

    // Whether the file's time or size differ from the last look.
    bool Changed() {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
        const ULONGLONG s = (ULONGLONG{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
        const bool changed = CompareFileTime(&data.ftLastWriteTime, &written) != 0 || s != size;
        written = data.ftLastWriteTime;
        size = s;
        return changed;
    }

    // The next look sees a change whatever the file is then.
    void Forget() {
        written = FILETIME{};
        size = 0;
    }

    bool Read(std::vector<unsigned char>* bytes, std::string* error) const {
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            *error = path + ": cannot be opened, error " + std::to_string(GetLastError());
            return false;
        }
        LARGE_INTEGER length{};
        bool ok = GetFileSizeEx(file, &length) != 0 && GetFileType(file) == FILE_TYPE_DISK;
        if (!ok) {
            *error = path + ": not a file";
        } else if (static_cast<unsigned long long>(length.QuadPart) > kKelProjectMaxFileBytes) {
            *error = path + ": larger than a project file may be";
            ok = false;
        } else {
            bytes->assign(static_cast<std::size_t>(length.QuadPart), 0);
            std::size_t at = 0;
            while (ok && at < bytes->size()) {
                DWORD got = 0;
                const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes->size() - at, 1u << 20));
                ok = ReadFile(file, bytes->data() + at, want, &got, nullptr) != 0 && got > 0;
                at += got;
            }
            if (!ok) *error = path + ": could not be read";
        }
        CloseHandle(file);
        return ok;
    }
};

class Clock {
public:
    Clock() {
        QueryPerformanceFrequency(&frequency_);
        QueryPerformanceCounter(&start_);
    }
    double Now() const {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return double(now.QuadPart - start_.QuadPart) / double(frequency_.QuadPart);
    }

private:
    LARGE_INTEGER frequency_;
    LARGE_INTEGER start_;
};

std::string Hex(DWORD rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "%06lx", static_cast<unsigned long>(rgb));
    return text;
}

std::string ColoursLine(const viewer::SceneHost& host) {
    std::string line = "colours clear " + Hex(viewer::kClearColour) + " grid " + Hex(viewer::kGridColour) +
                       " x-axis " + Hex(viewer::kXAxisColour) + " y-axis " + Hex(viewer::kYAxisColour) +
                       " z-axis " + Hex(viewer::kZAxisColour);
    const auto& shown = host.Shown();
    for (std::size_t i = 0; i < shown.size(); ++i) {
        line += " " + Word(shown[i].name) + "=" + Hex(viewer::ValueColour(shown[i], i));
    }
    return line;
}

std::string FrameLine(long frame, const demo::CursorSample& cursor, const viewer::SceneHost& host,
                      const viewer::Projection& projection, const POINT& client) {
    const CursorPoint screen = cursor.point;
    std::string line = "frame " + std::to_string(frame) + " cursor " + std::to_string(screen.x) + " " +
                       std::to_string(screen.y) + " client " + std::to_string(client.x) + " " +
                       std::to_string(client.y) + " state " + std::to_string(cursor.state);
    for (const viewer::ShownValue& v : host.Shown()) {
        line += " " + Word(v.name) + "=" + Number(v.value.x);
        if (v.components != 3) continue;
        line += "," + Number(v.value.y) + "," + Number(v.value.z);
        const viewer::ScreenPoint p = projection.OfValue(v.code, v.value);
        if (p.visible && std::isfinite(p.x) && std::isfinite(p.y)) {
            line += "@" + Number(p.x, "%.3f") + "," + Number(p.y, "%.3f");
        }
    }
    return line;
}

std::string TitleText(const std::string& sceneTitle, const std::string& error, double fps, bool paused) {
    std::string text = "vop-view";
    if (!error.empty()) text += " - error: " + error;
    if (!sceneTitle.empty()) text += " - " + sceneTitle;
    if (fps > 0.0) text += " - " + Number(fps, "%.0f") + " fps";
    if (paused) text += " (paused)";
    return text;
}

// A run of the viewer: the module, the scene file, the window and the host,
// and the state of the frame loop.
class Viewer {
public:
    explicit Viewer(const Options& options)
        : options_(options),
          plugins_(options.plugins.empty() ? demo::ExecutableFolder() : options.plugins, demo::MakePlatformLoader()),
          controls_(options.pictures) {}

    int Run() {
        if (!Start()) return 1;
        Line(ColoursLine(*host_));
        clock_ = Clock();
        last_ = lastWatch_ = clock_.Now();
        for (;;) {
            if (!TakeEvents()) break;
            const double now = clock_.Now();
            if (now - lastWatch_ >= kWatchSeconds) Watch(now);
            const demo::FrameInput input = Frame(now);
            Show(input);
            const double after = clock_.Now();
            Title(after);
            if (options_.frames > 0 && frames_ >= options_.frames) break;
            if (options_.seconds > 0.0 && after >= options_.seconds) break;
        }
        return Finish();
    }

private:
    // The module from the plug-in folder (loaded while the folder lives,
    // longer than every graph), the scene file, the window and the graph.
    bool Start() {
        std::string error;
        const demo::ChannelModule* module = plugins_.Load(demo::VectorOperatorExpectation(), &error);
        if (module == nullptr) return Fail(demo::TerminalText(error));
        file_.path = options_.scene;
        file_.Changed();
        if (!file_.Read(&bytes_, &error)) return Fail(error);
        if (!display_.Open(options_.x, options_.y, options_.width > 0 ? options_.width : 800,
                           options_.height > 0 ? options_.height : 600, &error)) {
            return Fail(error);
        }
        host_.reset(new viewer::SceneHost(display_.Window(), display_.Device(), *module, options_.pickScreenCoordinates));
        if (!host_->LoadFile(file_.path, bytes_, &error)) return Fail(file_.path + ": " + demo::TerminalText(error));
        return true;
    }

    static bool Fail(const std::string& message) {
        std::fprintf(stderr, "vop-view: %s\n", message.c_str());
        return false;
    }

    // The window's keys and changes; false when it is to close.
    bool TakeEvents() {
        const viewer::WindowEvents events = display_.Pump();
        if (events.quit) return false;
        if (events.resized) {
            const int width = display_.Width(), height = display_.Height();
            if (display_.FollowClientSize() && (display_.Width() != width || display_.Height() != height)) {
                const POINT origin = display_.ClientOrigin();
                Line("resized origin " + std::to_string(origin.x) + " " + std::to_string(origin.y) + " size " +
                     std::to_string(display_.Width()) + " " + std::to_string(display_.Height()));
                reportNext_ = true;
            }
        }
        paused_ = events.pause;
        if (events.restart) {
            std::string error;
            const bool restarted = host_->Restart(&error);
            loadError_ = restarted ? std::string() : error;
            Line(restarted ? "restarted" : "restart failed " + demo::TerminalText(error));
            trackSeconds_ = 0.0;
            reportNext_ = true;
        }
        controls_.Take(events, *host_, display_.Width(), display_.Height());
        return true;
    }

    // The scene file looked at: a changed one is loaded in place of the
    // running graph, or its error kept in the title.
    void Watch(double now) {
        lastWatch_ = now;
        std::vector<unsigned char> latest;
        std::string error;
        // A read that fails (the file held by its writer, say) is tried
        // again at the next look, as if the file had changed again.
        bool read = false;
        if (file_.Changed()) {
            read = file_.Read(&latest, &error);
            if (!read) file_.Forget();
        }
        if (!read || latest == bytes_) return;
        bytes_.swap(latest);
        if (host_->LoadFile(file_.path, bytes_, &error)) {
            loadError_.clear();
            Line("reload ok");
            Line(ColoursLine(*host_));
        } else {
            loadError_ = error;
            Line("reload failed " + demo::TerminalText(error));
        }
        reportNext_ = true;
        lastTitle_ = -1.0;
    }

    // The frame's input: the mouse, the time step, the track frame and the
    // client area; then the frame (or only the mouse and the client area
    // while paused).
    demo::FrameInput Frame(double now) {
        const double step = now - last_;
        last_ = now;
        demo::FrameInput input;
        input.cursor = viewer::SampleMouse();
        input.timeStep = static_cast<float>(step);
        input.frame = static_cast<std::int64_t>(std::floor(trackSeconds_ * kTrackFramesPerSecond));
        input.clientWidth = display_.Width();
        input.clientHeight = display_.Height();
        input.camera = controls_.Camera(input.clientWidth, input.clientHeight);
        if (paused_) {
            host_->Hold(input);
        } else {
            host_->Step(input);
            trackSeconds_ += step;
        }
        return input;
    }

    // The frame drawn, checked when asked, presented, and its lines.
    void Show(const demo::FrameInput& input) {
        const viewer::Projection projection(host_->Device());
        viewer::Sketch sketch;
        const viewer::Status status = controls_.MakeStatus(host_->Title(), loadError_, paused_);
        display_.Draw(host_->Shown(), projection, status, &sketch);
        ++frames_;
        ++framesSinceTitle_;
        if (options_.selfCheck == frames_) {
            checks_ = viewer::SelfCheck(display_.Device(), *host_, projection, sketch, display_.Width(),
                                        display_.Height());
            checked_ = true;
            Line("self-check: " + std::to_string(checks_.passed) + " passed, " + std::to_string(checks_.failed) +
                 " failed");
        }
        for (const std::string& line : controls_.AfterDraw(*host_)) Line(line);
        if (options_.present) {
            const double before = clock_.Now();
            display_.Present();
            presentSeconds_ += clock_.Now() - before;
        }
        if (frames_ == 1) {
            const POINT origin = display_.ClientOrigin();
            Line("ready origin " + std::to_string(origin.x) + " " + std::to_string(origin.y) + " size " +
                 std::to_string(display_.Width()) + " " + std::to_string(display_.Height()));
        }
        const CursorPoint screen = input.cursor.point;
        const bool cursorChanged =
            screen.x != lastScreen_.x || screen.y != lastScreen_.y || input.cursor.state != lastState_;
        if (cursorChanged || reportNext_ || frames_ % options_.reportEvery == 0) {
            POINT client{screen.x, screen.y};
            ScreenToClient(display_.Window(), &client);
            Line(FrameLine(frames_, input.cursor, *host_, projection, client));
            Line(viewer::Controls::TextLine(frames_, sketch, status, display_.FramesPerSecond()));
            lastScreen_ = screen;
            lastState_ = input.cursor.state;
            reportNext_ = false;
        }
    }

    void Title(double now) {
        if (lastTitle_ >= 0.0 && now - lastTitle_ < kTitleSeconds) return;
        const double fps = lastTitle_ < 0.0 ? 0.0 : framesSinceTitle_ / (now - lastTitle_);
        display_.SetTitle(TitleText(host_->Title(), loadError_, fps, paused_));
        lastTitle_ = now;
        framesSinceTitle_ = 0;
    }

    // The timing and done lines; the exit code.
    int Finish() {
        const double seconds = clock_.Now();
        const double evaluationSeconds = host_->EvaluationSeconds();
        const double withPresent = seconds > 0.0 ? frames_ / seconds : 0.0;
        const double withoutPresent = seconds - presentSeconds_ > 0.0 ? frames_ / (seconds - presentSeconds_) : 0.0;
        Line("timing channels " + std::to_string(host_->ChannelCount()) + " fps " + Number(withPresent, "%.1f") +
             " fps-without-present " + Number(withoutPresent, "%.1f") + " evaluation " +
             Number(seconds > 0.0 ? 100.0 * evaluationSeconds / seconds : 0.0, "%.2f") + "% present " +
             Number(seconds > 0.0 ? 100.0 * presentSeconds_ / seconds : 0.0, "%.2f") + "%");
        Line("done frames " + std::to_string(frames_) + " seconds " + Number(seconds, "%.3f"));
        if (options_.selfCheck > 0 && !checked_) {
            std::fprintf(stderr, "vop-view: the run ended before frame %ld, which was to be checked\n",
                         options_.selfCheck);
            return 1;
        }
        return checks_.failed == 0 ? 0 : 1;
    }

    const Options& options_;
    demo::PluginFolder plugins_;
    SceneFile file_;
    std::vector<unsigned char> bytes_;
    viewer::Display display_;
    std::unique_ptr<viewer::SceneHost> host_;
    viewer::Controls controls_;

    Clock clock_;
    double last_ = 0.0;
    double trackSeconds_ = 0.0;
    double lastWatch_ = 0.0;
    double lastTitle_ = -1.0;
    double presentSeconds_ = 0.0;
    long frames_ = 0;
    long framesSinceTitle_ = 0;
    bool paused_ = false;
    bool reportNext_ = true;
    std::string loadError_;
    CursorPoint lastScreen_{-100000, -100000};
    std::int32_t lastState_ = -1;
    viewer::CheckCount checks_;
    bool checked_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::string error;
    if (!viewer::ParseOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "vop-view: %s\n(vop-view --help tells the options)\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(viewer::Usage(), stdout);
        return 0;
    }
    Viewer viewer(options);
    return viewer.Run();
}
