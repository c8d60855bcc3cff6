// vop-view: a project file live in a Direct3D 8 window, the real mouse as
// the host's cursor. Loads the vector operator module from its plug-in
// folder as a host does, runs the graph once per frame, draws it, watches
// the file and reloads it when it changes, and speaks a line protocol on
// standard output for drivers (options.cpp has the lines).
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "display.h"
#include "escape.h"
#include "framework/project_file.h"
#include "kel/module_entry.h"
#include "options.h"
#include "projection.h"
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

const char kModuleFile[] = "2EAD7434-29D5-4CA1-9700-B6A770FBD7F7.dll";

void Line(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// A name as one word of a line: bytes other than letters, digits and
// "_.:-" as %XX.
std::string Word(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '_' || c == '.' || c == ':' || c == '-';
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out.empty() ? "%" : out;
}

// A number as a word of a line; infinities and NaN as "inf", "-inf" and
// "nan" whatever the C runtime would print.
std::string Number(double v, const char* format = "%.9g") {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char text[40];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// The folder of the running program, with a trailing backslash.
std::string ProgramFolder() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string file(path, length < MAX_PATH ? length : 0);
    return file.substr(0, file.find_last_of("\\/") + 1);
}

struct Module {
    HMODULE library = nullptr;
    Kel_InitDllFunction initDll = nullptr;
};

// The module from the plug-in folder, by its full path so that the vector
// channel module beside it is found; its type record must be the vector
// operator's.
bool LoadModule(const std::string& folder, Module* module, std::string* error) {
    std::string path = folder;
    if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
    path += kModuleFile;
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    if (length == 0 || length >= MAX_PATH) {
        *error = path + ": the path is too long";
        return false;
    }
    module->library = LoadLibraryExA(full, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module->library == nullptr) {
        *error = std::string(full) + ": LoadLibraryEx failed, error " + std::to_string(GetLastError());
        return false;
    }
    FARPROC getType = GetProcAddress(module->library, kKelGetTypeName);
    FARPROC initDll = GetProcAddress(module->library, kKelInitDllName);
    if (getType == nullptr || initDll == nullptr) {
        *error = std::string(full) + ": GetType or InitDLL is not exported";
        return false;
    }
    Kel_GetTypeFunction getTypeFunction = nullptr;
    std::memcpy(&getTypeFunction, &getType, sizeof getTypeFunction);
    std::memcpy(&module->initDll, &initDll, sizeof module->initDll);
    const TypeRecord* record = getTypeFunction();
    if (record == nullptr || record->typeGuid != vop::VectorOperatorGuid ||
        record->baseTypeGuid != vop::VectorChannelGuid ||
        std::strncmp(record->typeName, "VectorOperator", sizeof record->typeName) != 0) {
        *error = std::string(full) + ": the type record is not the vector operator's";
        return false;
    }
    return true;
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
                       " x-axis " + Hex(viewer::kXAxisColour) + " y-axis " + Hex(viewer::kYAxisColour);
    const auto& shown = host.Shown();
    for (std::size_t i = 0; i < shown.size(); ++i) {
        line += " " + Word(shown[i].name) + "=" + Hex(viewer::ValueColour(shown[i], i));
    }
    return line;
}

std::string FrameLine(long frame, const viewer::SceneHost& host, const viewer::Projection& projection,
                      const POINT& client) {
    const CursorPoint screen = host.Cursor().Point();
    std::string line = "frame " + std::to_string(frame) + " cursor " + std::to_string(screen.x) + " " +
                       std::to_string(screen.y) + " client " + std::to_string(client.x) + " " +
                       std::to_string(client.y) + " state " + std::to_string(host.Cursor().State());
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

std::string TitleText(const std::string& sceneTitle, const std::string& error, double fps,
                      const viewer::SceneHost& host, bool paused) {
    std::string text = "vop-view";
    if (!error.empty()) text += " - error: " + error;
    if (!sceneTitle.empty()) text += " - " + sceneTitle;
    if (fps > 0.0) text += " - " + Number(fps, "%.0f") + " fps";
    if (paused) text += " (paused)";
    for (const viewer::ShownValue& v : host.Shown()) {
        text += " - " + v.name + " " + Number(v.value.x, "%.3g");
        if (v.components == 3) text += ", " + Number(v.value.y, "%.3g") + ", " + Number(v.value.z, "%.3g");
    }
    return text;
}

int Run(const Options& options) {
    Module module;
    std::string error;
    if (!LoadModule(options.plugins.empty() ? ProgramFolder() : options.plugins, &module, &error)) {
        std::fprintf(stderr, "vop-view: %s\n", error.c_str());
        return 1;
    }
    SceneFile file;
    file.path = options.scene;
    file.Changed();
    std::vector<unsigned char> bytes;
    if (!file.Read(&bytes, &error)) {
        std::fprintf(stderr, "vop-view: %s\n", error.c_str());
        return 1;
    }

    viewer::Display display;
    if (!display.Open(options.x, options.y, options.width > 0 ? options.width : 800,
                      options.height > 0 ? options.height : 600, &error)) {
        std::fprintf(stderr, "vop-view: %s\n", error.c_str());
        return 1;
    }
    viewer::SceneHost host(display.Window(), display.Device(), module.initDll, options.pickScreenCoordinates);
    host.SetClientSize(display.Width(), display.Height());
    if (!host.LoadFile(file.path, bytes, &error)) {
        std::fprintf(stderr, "vop-view: %s: %s\n", file.path.c_str(), demo::TerminalText(error).c_str());
        return 1;
    }
    Line(ColoursLine(host));

    const Clock clock;
    double last = clock.Now();
    double trackSeconds = 0.0;
    double lastWatch = last, lastTitle = -1.0;
    double presentSeconds = 0.0;
    long frames = 0;
    long framesSinceTitle = 0;
    bool paused = false;
    bool reportNext = true;
    std::string loadError;
    CursorPoint lastScreen{-100000, -100000};
    std::int32_t lastState = -1;
    viewer::CheckCount checks;
    bool checked = false;

    for (;;) {
        const viewer::WindowEvents events = display.Pump();
        if (events.quit) break;
        if (events.resized) {
            const int width = display.Width(), height = display.Height();
            if (display.FollowClientSize() && (display.Width() != width || display.Height() != height)) {
                host.SetClientSize(display.Width(), display.Height());
                const POINT origin = display.ClientOrigin();
                Line("resized origin " + std::to_string(origin.x) + " " + std::to_string(origin.y) + " size " +
                     std::to_string(display.Width()) + " " + std::to_string(display.Height()));
                reportNext = true;
            }
        }
        paused = events.pause;
        if (events.restart) {
            const bool restarted = host.Restart(&error);
            loadError = restarted ? std::string() : error;
            Line(restarted ? "restarted" : "restart failed " + demo::TerminalText(error));
            trackSeconds = 0.0;
            reportNext = true;
        }

        const double now = clock.Now();
        if (now - lastWatch >= kWatchSeconds) {
            lastWatch = now;
            std::vector<unsigned char> latest;
            // A read that fails (the file held by its writer, say) is tried
            // again at the next look, as if the file had changed again.
            bool read = false;
            if (file.Changed()) {
                read = file.Read(&latest, &error);
                if (!read) file.Forget();
            }
            if (read && latest != bytes) {
                bytes.swap(latest);
                if (host.LoadFile(file.path, bytes, &error)) {
                    loadError.clear();
                    Line("reload ok");
                    Line(ColoursLine(host));
                } else {
                    loadError = error;
                    Line("reload failed " + demo::TerminalText(error));
                }
                reportNext = true;
                lastTitle = -1.0;
            }
        }

        // The frame: cursor, time step, frame counter, evaluation.
        const double step = now - last;
        last = now;
        if (paused) {
            host.SampleCursor();
        } else {
            host.Step(static_cast<float>(step),
                      static_cast<std::int64_t>(std::floor(trackSeconds * kTrackFramesPerSecond)));
            trackSeconds += step;
        }

        const viewer::Projection projection(host.Device());
        viewer::Sketch sketch;
        display.Draw(host, projection, &sketch);
        ++frames;
        ++framesSinceTitle;
        if (options.selfCheck == frames) {
            checks = viewer::SelfCheck(display.Device(), host, projection, sketch, display.Width(), display.Height());
            checked = true;
            Line("self-check: " + std::to_string(checks.passed) + " passed, " + std::to_string(checks.failed) +
                 " failed");
        }
        if (options.present) {
            const double before = clock.Now();
            display.Present();
            presentSeconds += clock.Now() - before;
        }
        if (frames == 1) {
            const POINT origin = display.ClientOrigin();
            Line("ready origin " + std::to_string(origin.x) + " " + std::to_string(origin.y) + " size " +
                 std::to_string(display.Width()) + " " + std::to_string(display.Height()));
        }

        const CursorPoint screen = host.Cursor().Point();
        const bool cursorChanged =
            screen.x != lastScreen.x || screen.y != lastScreen.y || host.Cursor().State() != lastState;
        if (cursorChanged || reportNext || frames % options.reportEvery == 0) {
            POINT client{screen.x, screen.y};
            ScreenToClient(display.Window(), &client);
            Line(FrameLine(frames, host, projection, client));
            lastScreen = screen;
            lastState = host.Cursor().State();
            reportNext = false;
        }

        const double after = clock.Now();
        if (lastTitle < 0.0 || after - lastTitle >= kTitleSeconds) {
            const double fps = lastTitle < 0.0 ? 0.0 : framesSinceTitle / (after - lastTitle);
            display.SetTitle(TitleText(host.Title(), loadError, fps, host, paused));
            lastTitle = after;
            framesSinceTitle = 0;
        }
        if (options.frames > 0 && frames >= options.frames) break;
        if (options.seconds > 0.0 && after >= options.seconds) break;
    }

    const double seconds = clock.Now();
    const double evaluationSeconds = host.EvaluationSeconds();
    const double withPresent = seconds > 0.0 ? frames / seconds : 0.0;
    const double withoutPresent = seconds - presentSeconds > 0.0 ? frames / (seconds - presentSeconds) : 0.0;
    Line("timing channels " + std::to_string(host.ChannelCount()) + " fps " + Number(withPresent, "%.1f") +
         " fps-without-present " + Number(withoutPresent, "%.1f") + " evaluation " +
         Number(seconds > 0.0 ? 100.0 * evaluationSeconds / seconds : 0.0, "%.2f") + "% present " +
         Number(seconds > 0.0 ? 100.0 * presentSeconds / seconds : 0.0, "%.2f") + "%");
    Line("done frames " + std::to_string(frames) + " seconds " + Number(seconds, "%.3f"));
    if (options.selfCheck > 0 && !checked) {
        std::fprintf(stderr, "vop-view: the run ended before frame %ld, which was to be checked\n",
                     options.selfCheck);
        return 1;
    }
    return checks.failed == 0 ? 0 : 1;
}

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
    return Run(options);
}
