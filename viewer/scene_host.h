// The viewer's side of the host: the module loaded from the plug-in folder,
// one framework per loaded project file, the real mouse as the cursor
// channel and the camera on the window's real device, and one frame of a
// graph in the order a host runs it.
#ifndef VIEWER_SCENE_HOST_H
#define VIEWER_SCENE_HOST_H

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "demo_channels.h"
#include "framework/kel_framework.h"
#include "plugin_loader.h"

namespace viewer {

// The cursor channel as the viewer makes it: the real mouse. The frame
// loop samples it before any evaluation: the point from GetCursorPos
// (screen coordinates) and the state, 1 while the left button is held.
// Within a frame the point stays the one sampled, so that every pick of
// the frame and the frame's line of output see the same point.
class LiveCursorChannel : public demo::DemoCursorChannel {
public:
    void Sample();
    void CallChannel() override;
    CursorPoint Point() const { return point_; }
    std::int32_t State() const { return state_; }
};

// A shown channel: its value of the frame and, for picks and filters, the
// values of the last frames.
struct ShownValue {
    std::string name;
    Kel_Channel* channel = nullptr;
    int components = 3;  // 3: a vector channel, 1: a float channel
    int code = -1;       // an operator's operation code, -1 otherwise
    D3DXVECTOR3 value = {0.0f, 0.0f, 0.0f};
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
    SceneHost(HWND window, IDirect3DDevice8* device, const demo::ChannelModule& module, bool pickScreenCoordinates);
    ~SceneHost();
    SceneHost(const SceneHost&) = delete;
    SceneHost& operator=(const SceneHost&) = delete;

    // Builds the graph of a project file in a framework of its own and puts
    // it in place of the running one. On failure the running graph stays
    // and error tells why.
    bool Load(const std::vector<unsigned char>& bytes, std::string* error);
    // The same for a file's bytes: a project file (it begins "KELP"), or a
    // TOML scene where this build reads them (toml_scene.h).
    bool LoadFile(const std::string& path, const std::vector<unsigned char>& bytes, std::string* error);
    // Builds the last graph loaded anew: operators start from their saved
    // values and filters are primed again.
    bool Restart(std::string* error);

    // The client area the camera's viewport, projection and screen matrix
    // follow.
    void SetClientSize(int width, int height);

    // One frame, in this order: the cursor sampled; the time step (seconds
    // since the last frame); the framework's frame counter; every animated
    // channel brought to the track frame; the shown channels evaluated.
    void Step(float timeStep, std::int64_t trackFrame);
    // The cursor alone (while paused).
    void SampleCursor();

    const std::vector<ShownValue>& Shown() const { return shown_; }
    const LiveCursorChannel& Cursor() const;
    Kel_DeviceChannel& Device() const;
    const std::string& Title() const { return title_; }
    std::size_t ChannelCount() const;
    // The time spent in evaluating the shown channels, over every frame.
    double EvaluationSeconds() const;

private:
    std::unique_ptr<Kel_Framework> MakeFramework();
    void Adopt(std::unique_ptr<Kel_Framework> framework);
    void FollowClientArea(demo::DemoCameraChannel* camera) const;
    void AdvanceTracks(std::int64_t trackFrame);
    void EvaluateShown();

    HWND window_;
    IDirect3DDevice8* device_;
    const demo::ChannelModule& module_;
    bool pickScreenCoordinates_;
    int width_ = 800;
    int height_ = 600;

    // Shared by every graph that brings no camera or cursor of its own.
    std::unique_ptr<demo::DemoCameraChannel> defaultCamera_;
    std::unique_ptr<LiveCursorChannel> defaultCursor_;

    std::unique_ptr<Kel_Framework> framework_;
    std::vector<unsigned char> bytes_;
    demo::DemoCameraChannel* camera_ = nullptr;
    LiveCursorChannel* cursor_ = nullptr;
    std::vector<Kel_Channel*> animated_;
    std::vector<ShownValue> shown_;
    std::string title_;
    long long evaluationTicks_ = 0;
};

}  // namespace viewer

#endif  // VIEWER_SCENE_HOST_H
