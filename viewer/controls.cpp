/*
 * Applies a frame's mouse and key events to the camera, the help and a picture request, then
 * reports on the drawn frame. The P key only sets a flag in Take, because the pixels exist only
 * once the frame is drawn, and AfterDraw then does the saving. A message left by AfterDraw
 * therefore appears with the next status made.
 */
#include "controls.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "picture_file.h"
#include "protocol_word.h"

namespace viewer {
namespace {

constexpr ULONGLONG kMessageMilliseconds = 6000;

// Reads the sixteen floats in a row from _11. Nine significant digits identify a float32 exactly,
// so two equal texts mean equal matrices.
std::string Matrix(const D3DMATRIX& m) {
    std::string out;
    const float* f = &m._11;
    for (int i = 0; i < 16; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, " %.9g", double(f[i]));
        out += text;
    }
    return out;
}

}  // namespace

// The whole batch sees one scene camera. Mouse events go first whatever order they came in, so a C
// in the same batch overrides a drag.
void Controls::Take(const WindowEvents& events, SceneHost& host, int width, int height, bool camera) {
    const SceneCamera scene = SceneCameraOf(host.Device());
    if (camera) {
        for (const PointerEvent& e : events.pointer) camera_.Handle(e, scene, width, height);
    }
    for (const KeyPress& k : events.keys) {
        // A held H would otherwise flip the help at each repeat.
        if (k.repeat) continue;
        switch (k.key) {
            case 'F':
                if (camera && !camera_.FrameAll(host.Shown(), scene, width, height)) {
                    Say("no value in the world to frame");
                }
                break;
            case 'C':
                if (camera) camera_.BackToScene();
                break;
            case 'H':
            case VK_F1:
                help_ = !help_;
                break;
            case 'P':
                pictureAsked_ = true;
                break;
            default:
                break;
        }
    }
}

void Controls::Say(const std::string& message) {
    message_ = message;
    messageUntil_ = GetTickCount64() + kMessageMilliseconds;
}

Status Controls::MakeStatus(const std::string& title, const std::string& error, bool paused, bool userCamera) {
    Status status;
    status.title = title;
    status.error = error;
    status.paused = paused;
    status.userCamera = userCamera;
    status.help = help_;
    // A message expires only when a status is made, so it can outlast its time if no frames are
    // drawn.
    if (!message_.empty() && GetTickCount64() >= messageUntil_) message_.clear();
    status.message = message_;
    return status;
}

std::vector<std::string> Controls::AfterDraw(SceneHost& host, bool userCamera) {
    std::vector<std::string> lines;
    Kel_DeviceChannel& device = host.Device();
    IDirect3DDevice8* d3d = device.GetDevice();
    if (pictureAsked_ && d3d != nullptr) {
        // Cleared before saving, so a failure is reported once and not retried each frame. Without
        // a device the request stays pending.
        pictureAsked_ = false;
        std::string path, error;
        if (SavePicture(d3d, pictures_, &path, &error)) {
            lines.push_back("picture " + path);
            Say("saved " + path);
        } else {
            lines.push_back("picture failed " + error);
            Say("the picture was not saved: " + error);
        }
    }
    if (d3d != nullptr) {
        D3DMATRIX view{}, projection{};
        // Read back from the device, not from camera_, so the line tells what the frame was drawn
        // with.
        d3d->GetTransform(D3DTS_VIEW, &view);
        d3d->GetTransform(D3DTS_PROJECTION, &projection);
        const std::string line = std::string("camera ") + (userCamera ? "user" : "scene") + " view" +
                                 Matrix(view) + " projection" + Matrix(projection);
        // The first line always differs from the empty lastCamera_. A switch between user and
        // scene also prints, even with equal matrices.
        if (line != lastCamera_) {
            lines.push_back(line);
            lastCamera_ = line;
        }
    }
    return lines;
}

std::string Controls::TextLine(long frame, const Sketch& sketch, const Status& status, double fps) {
    char head[96];
    std::snprintf(head, sizeof head, "text %ld paused=%d fps=%.0f", frame, status.paused ? 1 : 0, fps);
    std::string line = head;
    for (const TextBox& b : sketch.text) {
        char box[96];
        std::snprintf(box, sizeof box, "=%.0f,%.0f,%.0f,%.0f", b.x, b.y, b.w, b.h);
        line += " " + b.kind + (b.name.empty() ? "" : ":" + ProtocolWord(b.name)) + box;
        // A box without text ends after its four numbers, with no trailing comma.
        if (!b.text.empty()) line += "," + ProtocolWord(b.text);
    }
    return line;
}

}  // namespace viewer
