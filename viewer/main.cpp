// vop-view: a project file live in a Direct3D 8 window, the real mouse as
// the host's cursor. Loads the vector operator module from its plug-in
// folder as a host does, runs the graph once per frame, draws it, watches
// the file and reloads it when it changes, and speaks a line protocol on
// standard output for drivers (options.cpp has the lines).
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "controls.h"
#include "display.h"
#include "escape.h"
#include "frame_clock.h"
#include "framework/project_file.h"
#include "options.h"
#include "plugin_loader.h"
#include "projection.h"
#include "protocol_word.h"
#include "scene_host.h"
#include "self_check.h"
#include "session.h"
#include "track_clock.h"
#include "vop/guids.h"

namespace {

using viewer::Options;

// How often the scene file is looked at (and, while nothing moves, the
// cursor), and the title rewritten.
constexpr double kWatchSeconds = 0.25;
// The frame rate of a step, when frames come as fast as they can.
constexpr double kStepFramesPerSecond = 60.0;
constexpr double kTitleSeconds = 0.5;

// Each line is flushed at once: with standard output on a pipe the C runtime would hold the text
// back, and a driver waiting for "ready" or "reload ok" would not see it in time.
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

    // Whether the file's time or size differ from the last look; gone
    // when there is no file at the path (deleted, or renamed away).
    bool Changed(bool* gone) {
        *gone = false;
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
            const DWORD error = GetLastError();
            *gone = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
            // A file that comes back is a change, whatever it holds.
            if (*gone) Forget();
            return false;
        }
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
            *error = path + ": cannot be opened: " + vop_host::WindowsErrorText(GetLastError());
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

std::string FrameLine(long frame, const vop_host::FrameInput& input, const viewer::SceneHost& host,
                      const viewer::Projection& projection, const POINT& client) {
    const CursorPoint screen = input.cursor.point;
    std::string line = "frame " + std::to_string(frame) + " cursor " + std::to_string(screen.x) + " " +
                       std::to_string(screen.y) + " client " + std::to_string(client.x) + " " +
                       std::to_string(client.y) + " state " + std::to_string(input.cursor.state);
    // Exact: the time step's float and the fraction's double read back to
    // the same bits.
    line += " step " + Number(input.timeStep) + " track " + std::to_string(input.frame) + " " +
            Number(input.fraction, "%.17g");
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
// the clock of the frames and of the tracks, the session recorded or
// replayed, and the state of the frame loop.
class Viewer {
public:
    explicit Viewer(const Options& options)
        : options_(options),
          plugins_(options.plugins.empty() ? vop_host::ExecutableFolder() : options.plugins, vop_host::MakePlatformLoader()),
          controls_(options.pictures) {}

    int Run() {
        if (!Start()) return 1;
        Line(ColoursLine(*host_));
        clock_ = viewer::Clock();
        cpuStart_ = viewer::ProcessorSeconds();
        last_ = lastWatch_ = lastFrame_ = next_ = clock_.Now();
        for (;;) {
            if (!TakeEvents()) break;
            const double now = clock_.Now();
            if (!Replaying() && now - lastWatch_ >= kWatchSeconds) Watch(now);
            if (!FrameDue(now)) {
                Wait();
                continue;
            }
            if (Replaying() && replayAt_ == replay_.size()) break;
            const vop_host::FrameInput input = Frame(now);
            Show(input);
            const double after = clock_.Now();
            Title(after);
            Schedule(now);
            if (options_.frames > 0 && frames_ >= options_.frames) break;
            if (options_.seconds > 0.0 && after >= options_.seconds) break;
        }
        return Finish();
    }

private:
    bool Replaying() const { return !options_.replay.empty(); }
    // Nothing moves: paused (and no frame asked for), or minimised.
    bool Idle() const { return (paused_ && !evaluateOnce_) || IsIconic(display_.Window()); }
    // The length of a frame at the frame rate, and of a step.
    double Period() const { return options_.fps > 0 ? 1.0 / double(options_.fps) : 0.0; }
    double StepSeconds() const { return options_.fps > 0 ? Period() : 1.0 / kStepFramesPerSecond; }

    // The module from the plug-in folder (loaded while the folder lives,
    // longer than every graph), the session to replay, the scene file, the
    // window, the graph and the session to record.
    bool Start() {
        std::string error;
        const vop_host::ChannelModule* module = plugins_.Load(vop_host::VectorOperatorExpectation(), &error);
        if (module == nullptr) return Fail(vop_host::TerminalText(error));
        if (Replaying() && !vop_host::ReadSessionFile(options_.replay, &replay_, &error)) return Fail(error);
        file_.path = options_.scene;
        bool gone = false;
        file_.Changed(&gone);
        if (!file_.Read(&bytes_, &error)) return Fail(error);
        // A replay opens the window at the client area it recorded first.
        int width = options_.width > 0 ? options_.width : 800, height = options_.height > 0 ? options_.height : 600;
        if (Replaying() && options_.width == 0 && replay_.front().input.clientWidth > 0) {
            width = replay_.front().input.clientWidth;
            height = replay_.front().input.clientHeight;
        }
        if (!display_.Open(options_.x, options_.y, width, height, &error)) return Fail(error);
        if (display_.Width() != width || display_.Height() != height) {
            std::fprintf(stderr,
                         "vop-view: the client area is %d x %d, not the %d x %d asked: the smallest window this "
                         "system allows\n",
                         display_.Width(), display_.Height(), width, height);
        }
        host_.reset(new viewer::SceneHost(display_.Window(), display_.Device(), *module, options_.pickScreenCoordinates));
        if (!host_->LoadFile(file_.path, bytes_, &error)) return Fail(vop_host::TerminalText(error));
        tracks_.reset(new vop_host::TrackClock(host_->Settings()));
        if (!options_.record.empty() && !record_.Open(options_.record, &error)) return Fail(error);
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
            poked_ = true;
        }
        if (events.pause != paused_) {
            paused_ = events.pause;
            Line(paused_ ? "paused" : "resumed");
            poked_ = true;
        }
        // The help and pictures; the camera in the hand, but in a replay,
        // whose frames carry the camera they were recorded with.
        controls_.Take(events, *host_, display_.Width(), display_.Height(), !Replaying());
        // A replay runs its own frames: it may be paused, nothing more.
        if (Replaying()) return true;
        if (events.restart) {
            std::string error;
            const bool restarted = host_->Restart(&error);
            loadError_ = restarted ? std::string() : error;
            Line(restarted ? "restarted" : "restart failed " + vop_host::TerminalText(error));
            if (restarted) Rebuilt(true);
            reportNext_ = true;
        }
        if (paused_ && events.time.steps > 0) {
            const double seconds = StepSeconds() * events.time.steps;
            tracks_->Advance(seconds);
            EvaluateOnce(static_cast<float>(seconds));
        }
        if (events.time.scrub != 0.0) {
            // The scrub's time step: the time it moved, at the frame's own
            // length (negative back).
            const double seconds = events.time.scrub * vop_host::SceneFrameSeconds(host_->Settings(), tracks_->Frame());
            tracks_->Scrub(events.time.scrub);
            if (paused_) EvaluateOnce(static_cast<float>(seconds));
            reportNext_ = true;
        }
        return true;
    }

    // The graph was built anew: the next frame says so in a record and,
    // while paused, is evaluated once so that it shows the new graph's
    // values. A restart plays the tracks from frame 0 again.
    void Rebuilt(bool restart) {
        rebuilt_ = true;
        if (restart) {
            tracks_->Restart();
            restartTracks_ = true;
        }
        if (paused_) EvaluateOnce(static_cast<float>(StepSeconds()));
    }

    void EvaluateOnce(float timeStep) {
        evaluateOnce_ = true;
        onceStep_ = timeStep;
        poked_ = true;
    }

    // The scene file looked at: a changed one is loaded in place of the
    // running graph, or its error kept in the title; a file gone is told
    // once, and the last graph runs on.
    void Watch(double now) {
        lastWatch_ = now;
        std::vector<unsigned char> latest;
        std::string error;
        bool gone = false;
        // A read that fails (the file held by its writer, say) is tried
        // again at the next look, as if the file had changed again.
        bool read = false;
        const bool changed = file_.Changed(&gone);
        // A file that comes back is loaded again whatever it holds, which
        // tells that it is back.
        const bool back = gone_ && !gone;
        if (changed) {
            read = file_.Read(&latest, &error);
            if (!read) file_.Forget();
        }
        if (gone != gone_) {
            gone_ = gone;
            if (gone) {
                loadError_ = file_.path + ": the file is gone (deleted or renamed); the last graph runs on";
                Line("reload failed " + vop_host::TerminalText(loadError_));
                reportNext_ = true;
                lastTitle_ = -1.0;
            }
        }
        if (!read || (latest == bytes_ && !back)) return;
        bytes_.swap(latest);
        if (host_->LoadFile(file_.path, bytes_, &error)) {
            loadError_.clear();
            Line("reload ok");
            Line(ColoursLine(*host_));
            // The tracks go on from where they were, in the new loop.
            const double at = double(tracks_->Frame()) + tracks_->Fraction();
            tracks_.reset(new vop_host::TrackClock(host_->Settings()));
            tracks_->Scrub(at);
            Rebuilt(false);
        } else {
            loadError_ = error;
            Line("reload failed " + vop_host::TerminalText(error));
        }
        reportNext_ = true;
        lastTitle_ = -1.0;
        poked_ = true;
    }

    // Whether a frame is due: at the frame rate; while nothing moves, when
    // something came in (no faster than the frame rate) and at each look
    // at the file, which samples the cursor too.
    bool FrameDue(double now) const {
        if (Idle()) return (poked_ && now >= next_) || now - lastFrame_ >= kWatchSeconds;
        return now >= next_;
    }

    // Sleeps until the next frame is due or input comes.
    void Wait() {
        const double before = clock_.Now();
        double until = next_;
        if (Idle() && !poked_) until = (std::min)(lastFrame_, lastWatch_) + kWatchSeconds;
        if (viewer::WaitUntil(clock_, until)) poked_ = true;
        waitSeconds_ += clock_.Now() - before;
    }

    // When the next frame is due: a period after this one's time (or right
    // away when the frames fall behind); a replay keeps its own pace.
    void Schedule(double now) {
        lastFrame_ = now;
        poked_ = false;
        double period = Period();
        if (Replaying() && options_.fps > 0) {
            period = replayAt_ < replay_.size() ? double(replay_[replayAt_].input.timeStep) : 0.0;
            if (!(period >= 0.0)) period = 0.0;
            period = (std::min)(period, 1.0);
        }
        next_ = (std::max)(Idle() ? now + period : next_ + period, now);
    }

    // The frame's input (the mouse and the clock, or the session's frame),
    // then the frame: the graph stepped, or only held while paused; and
    // its record.
    vop_host::FrameInput Frame(double now) {
        const double step = now - last_;
        last_ = now;
        const POINT origin = display_.ClientOrigin();
        vop_host::SessionFrame frame;
        if (Replaying()) {
            frame = ReplayFrame(CursorPoint{origin.x, origin.y});
        } else {
            frame.input = LiveInput(step);
            frame.origin = CursorPoint{origin.x, origin.y};
            frame.evaluated = !paused_ || evaluateOnce_;
            frame.rebuilt = rebuilt_;
        }
        if (frame.evaluated) {
            host_->Step(frame.input);
        } else {
            host_->Hold(frame.input);
        }
        rebuilt_ = false;
        evaluateOnce_ = false;
        if (record_.IsOpen()) {
            std::string error;
            if (!record_.Append(frame, &error)) {
                recordError_ = error;
                std::fprintf(stderr, "vop-view: %s\n", error.c_str());
            }
        }
        return frame.input;
    }

    // The mouse, the time step (the frame's real duration, or a step's or
    // scrub's own), the track time and the client area.
    vop_host::FrameInput LiveInput(double step) {
        vop_host::FrameInput input;
        input.cursor = viewer::SampleMouse();
        input.timeStep = evaluateOnce_ ? onceStep_ : static_cast<float>(step);
        // A running frame moves the tracks on by its own time step; a
        // restart shows frame 0 first.
        if (!paused_ && !evaluateOnce_ && !restartTracks_) tracks_->Advance(double(input.timeStep));
        restartTracks_ = false;
        input.frame = tracks_->Frame();
        input.fraction = tracks_->Fraction();
        input.clientWidth = display_.Width();
        input.clientHeight = display_.Height();
        input.camera = controls_.Camera(input.clientWidth, input.clientHeight);
        return input;
    }

    // The session's next frame, its cursor moved with the window (held
    // while the replay is paused); a graph it built anew is built anew.
    vop_host::SessionFrame ReplayFrame(CursorPoint origin) {
        if (paused_) {
            vop_host::SessionFrame held;
            held.input = lastInput_;
            held.evaluated = false;
            return held;
        }
        const vop_host::SessionFrame& recorded = replay_[replayAt_++];
        if (recorded.rebuilt && replayAt_ > 1) {
            std::string error;
            if (host_->Restart(&error)) {
                Line("restarted");
            } else {
                Line("restart failed " + vop_host::TerminalText(error));
            }
        }
        vop_host::SessionFrame frame = recorded;
        frame.input.cursor = vop_host::MovedCursor(recorded, origin);
        frame.origin = origin;
        lastInput_ = frame.input;
        return frame;
    }

    // The frame drawn, checked when asked, presented, and its lines.
    void Show(const vop_host::FrameInput& input) {
        const double start = clock_.Now();
        const viewer::Projection projection(host_->Device());
        viewer::Sketch sketch;
        const viewer::Status status = controls_.MakeStatus(host_->Title(), loadError_, paused_, input.camera.set);
        display_.Draw(host_->Shown(), projection, status, &sketch);
        ++frames_;
        ++framesSinceTitle_;
        const CursorPoint screen = input.cursor.point;
        POINT client{screen.x, screen.y};
        ScreenToClient(display_.Window(), &client);
        if (options_.selfCheck == frames_) {
            checks_ = viewer::SelfCheck(display_.Device(), *host_, projection, sketch, display_.Width(),
                                        display_.Height(), viewer::Pointer{client, input.cursor.onScreen,
                                                                           input.cursor.state});
            checked_ = true;
            Line("self-check: " + std::to_string(checks_.passed) + " passed, " + std::to_string(checks_.failed) +
                 " failed");
        }
        for (const std::string& line : controls_.AfterDraw(*host_, input.camera.set)) Line(line);
        const double drawn = clock_.Now();
        drawSeconds_ += drawn - start;
        if (options_.present) {
            display_.Present();
            presentSeconds_ += clock_.Now() - drawn;
        }
        if (frames_ == 1) {
            const POINT origin = display_.ClientOrigin();
            Line("ready origin " + std::to_string(origin.x) + " " + std::to_string(origin.y) + " size " +
                 std::to_string(display_.Width()) + " " + std::to_string(display_.Height()));
        }
        const bool cursorChanged =
            screen.x != lastScreen_.x || screen.y != lastScreen_.y || input.cursor.state != lastState_;
        if (cursorChanged || reportNext_ || frames_ % options_.reportEvery == 0) {
            Line(FrameLine(frames_, input, *host_, projection, client));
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
        // The processor time of the frames, from the first on: the start's
        // loading is not part of it.
        const double cpu = viewer::ProcessorSeconds() - cpuStart_;
        auto share = [&](double part) { return Number(seconds > 0.0 ? 100.0 * part / seconds : 0.0, "%.2f") + "%"; };
        Line("timing channels " + std::to_string(host_->ChannelCount()) + " fps " +
             Number(seconds > 0.0 ? frames_ / seconds : 0.0, "%.1f") + " cpu " +
             Number(seconds > 0.0 ? cpu / seconds : 0.0, "%.3f") + " evaluation " +
             share(host_->EvaluationSeconds()) + " drawing " + share(drawSeconds_) + " present " +
             share(presentSeconds_) + " waiting " + share(waitSeconds_));
        Line("done frames " + std::to_string(frames_) + " seconds " + Number(seconds, "%.3f"));
        std::string error;
        if (!record_.Close(&error)) recordError_ = error;
        if (!recordError_.empty()) {
            std::fprintf(stderr, "vop-view: the session was not recorded whole: %s\n", recordError_.c_str());
            return 1;
        }
        if (options_.selfCheck > 0 && !checked_) {
            std::fprintf(stderr, "vop-view: the run ended before frame %ld, which was to be checked\n",
                         options_.selfCheck);
            return 1;
        }
        return checks_.failed == 0 ? 0 : 1;
    }

    const Options& options_;
    vop_host::PluginFolder plugins_;
    SceneFile file_;
    std::vector<unsigned char> bytes_;
    viewer::Display display_;
    std::unique_ptr<viewer::SceneHost> host_;
    viewer::Controls controls_;
    std::unique_ptr<vop_host::TrackClock> tracks_;
    std::vector<vop_host::SessionFrame> replay_;
    std::size_t replayAt_ = 0;
    vop_host::FrameInput lastInput_;
    vop_host::SessionWriter record_;
    std::string recordError_;

    viewer::Clock clock_;
    double cpuStart_ = 0.0;
    double last_ = 0.0;       // the last frame's time, for the time step
    double lastFrame_ = 0.0;  // the same, for the pace while nothing moves
    double next_ = 0.0;       // when the next frame is due
    double lastWatch_ = 0.0;
    double lastTitle_ = -1.0;
    double drawSeconds_ = 0.0;
    double presentSeconds_ = 0.0;
    double waitSeconds_ = 0.0;
    long frames_ = 0;
    long framesSinceTitle_ = 0;
    bool paused_ = false;
    bool poked_ = true;           // input came, or something changed, since the last frame
    bool rebuilt_ = false;        // the graph was built anew since the last frame
    bool restartTracks_ = false;  // the next frame shows the tracks' frame 0
    bool evaluateOnce_ = false;   // the next frame is evaluated, paused or not (a step, a scrub, a new graph)
    float onceStep_ = 0.0f;       // its time step
    bool gone_ = false;           // the scene file is gone, as told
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
