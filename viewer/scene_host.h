// The viewer's side of the host: the module loaded from the plug-in folder,
// one framework per loaded project file, the camera on the window's real
// device, and the host library's frame step driven by the real mouse.
#ifndef VIEWER_SCENE_HOST_H
#define VIEWER_SCENE_HOST_H

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "channel_types.h"
#include "frame_step.h"
#include "framework/kel_framework.h"
#include "plugin_loader.h"

namespace viewer {

// The real mouse as the frame's cursor: the point from GetCursorPos
// (screen coordinates) and the state, 1 while the left button is held.
// Sampled once before any evaluation of the frame, so that every pick of
// the frame and the frame's line of output see the same point.
vop_host::CursorSample SampleMouse();

// A shown channel: its value of the frame and, for picks and filters, the
// values of the last frames.
struct ShownValue : vop_host::ShownChannel {
    std::vector<D3DXVECTOR3> trail;  // oldest first
};

// How deep the links of a graph may nest: the viewer's stack holds an
// evaluation this deep (its size is set where the program is linked).
inline constexpr std::size_t kMaxLinkDepth = 50000;
// How many frames a trail keeps.
inline constexpr std::size_t kTrailFrames = 48;

class SceneHost {
public:
    // The module creates the graphs' operators; it outlives the host.
    SceneHost(HWND window, IDirect3DDevice8* device, const vop_host::ChannelModule& module, bool pickScreenCoordinates);
    ~SceneHost();
    SceneHost(const SceneHost&) = delete;
    SceneHost& operator=(const SceneHost&) = delete;

    // Builds the graph of a project file in a framework of its own and puts
    // it in place of the running one. On failure the running graph stays
    // and error tells why.
    bool Load(const std::vector<unsigned char>& bytes, std::string* error);
    // The same for a file's bytes: a project file (it begins "KELP"), or a
    // TOML scene (scene_project.h). The message names the file once.
    bool LoadFile(const std::string& path, const std::vector<unsigned char>& bytes, std::string* error);
    // Builds the last graph loaded anew: operators start from their saved
    // values and filters are primed again.
    bool Restart(std::string* error);

    // One frame: the host library's frame step with the frame's input,
    // then the trails of picks and filters. The camera's viewport,
    // projection and screen matrix follow the input's client area.
    void Step(const vop_host::FrameInput& input);
    // The cursor and the client area alone (while paused): nothing is
    // evaluated.
    void Hold(const vop_host::FrameInput& input);

    const std::vector<ShownValue>& Shown() const { return shown_; }
    Kel_DeviceChannel& Device() const;
    const std::string& Title() const { return title_; }
    // The graph's settings (the scene's frames and time step), or the
    // defaults of a graph without them.
    const vop_host::SceneSettings& Settings() const { return settings_; }
    std::size_t ChannelCount() const;
    // The time spent in evaluating the shown channels, over every frame.
    double EvaluationSeconds() const;

private:
    std::unique_ptr<Kel_Framework> MakeFramework();
    void Adopt(std::unique_ptr<Kel_Framework> framework);
    void KeepTrails();

    HWND window_;
    IDirect3DDevice8* device_;
    const vop_host::ChannelModule& module_;
    bool pickScreenCoordinates_;

    // Shared by every graph that brings no camera or cursor of its own.
    std::unique_ptr<vop_host::CameraChannel> defaultCamera_;
    std::unique_ptr<vop_host::CursorPathChannel> defaultCursor_;

    std::unique_ptr<Kel_Framework> framework_;
    std::unique_ptr<vop_host::FrameStep> frames_;
    std::vector<unsigned char> bytes_;
    vop_host::CameraChannel* camera_ = nullptr;
    std::vector<ShownValue> shown_;
    std::string title_;
    vop_host::SceneSettings settings_;
    long long evaluationTicks_ = 0;
};

}  // namespace viewer

#endif  // VIEWER_SCENE_HOST_H
