// One frame of a graph as a host runs it, written once for every host.
//
// What a frame takes from outside the graph comes in as a value, a
// FrameInput: the cursor's sample and button state, the time step, the
// time the tracks are played at and the window's client area. A host
// makes it from whatever drives it (a scene's own script, the real mouse
// and clock, a recording read back), and the same inputs give the same
// values, bit for bit.
//
// A frame, in this order:
//   1. the cursor sample put on the host's cursor channel, and the camera's
//      viewport, projection and screen matrix set to the client area (when
//      the input gives one);
//   2. the time step given to the framework, which the operators' time
//      channels read;
//   3. the framework's next frame (BeginFrame): every operator evaluates
//      anew, once, at its next read;
//   4. every animated channel brought to the frame's time (a cursor's path
//      excepted: the cursor comes from the input), then the camera in the
//      user's hand put in place of the scene's (when the input gives one);
//   5. each channel shown read once, through the interface it offers.
#ifndef HOST_LIBRARY_FRAME_STEP_H
#define HOST_LIBRARY_FRAME_STEP_H

#include <cstdint>
#include <string>
#include <vector>

#include "channel_types.h"
#include "framework/kel_framework.h"

namespace vop_host {

// A camera a host sets in place of the scene's (a viewer's user orbiting,
// panning and zooming): its view and projection transforms, put on the
// device as they are. The viewport and the screen matrix still follow the
// client area.
struct CameraPose {
    bool set = false;  // false: the scene's own camera
    D3DXMATRIX view = {};
    D3DXMATRIX projection = {};
};

struct FrameInput {
    std::int64_t frame = 0;  // the frame the tracks are played at
    // How far the tracks are on their way from frame to frame + 1 (from 0,
    // less than 1): a host that plays them by elapsed time is mostly
    // between two frames.
    double fraction = 0.0;
    float timeStep = 1.0f;   // the frame's time step, in seconds
    CursorSample cursor;
    // The window's client area the camera follows; 0 keeps the camera's
    // own viewport.
    int clientWidth = 0;
    int clientHeight = 0;
    CameraPose camera;
};

// The input a scene gives its own frame: its time step track and its
// cursor's path (when it has one) at the frame.
FrameInput SceneFrameInput(const SceneSettings& settings, const CursorPathChannel* cursorPath, std::int64_t frame);

// The shared cursor and device channels of a graph, when they are of the
// host's own types (a cursor path, a camera); null otherwise.
CursorPathChannel* HostCursor(const Kel_Framework& framework);
CameraChannel* HostCamera(const Kel_Framework& framework);

// The camera's viewport set to a client area of this size at (0, 0), with
// the projection and screen matrix that follow (and its transforms put on
// its device); nothing when the size has no area.
void FollowClientArea(CameraChannel& camera, int width, int height);

// A channel shown, with its value of the frame.
struct ShownChannel {
    std::string name;
    Kel_Channel* channel = nullptr;
    int components = 3;       // 3: a vector channel, 1: a float channel
    std::int32_t code = -1;   // an operator's operation code, -1 otherwise
    D3DXVECTOR3 value = {0.0f, 0.0f, 0.0f};  // a float channel's in x
};

class FrameStep {
public:
    // The framework's graph as it stands; cursor is the channel the inputs'
    // samples go to and camera the one that follows their client area
    // (either may be null). Of the channels to show, those that are
    // neither vector nor float channels are left out.
    FrameStep(Kel_Framework& framework, Kel_CursorChannel* cursor, CameraChannel* camera,
              const std::vector<std::pair<std::string, Kel_Channel*>>& shown);

    // The whole frame: Advance, then Evaluate.
    void Step(const FrameInput& input);
    // Steps 1 to 4.
    void Advance(const FrameInput& input);
    // Step 5.
    void Evaluate();
    // Step 1 alone, and the input's camera: the cursor, the client area and
    // the camera in the user's hand, for a host that holds its graph still
    // (nothing is evaluated).
    void Hold(const FrameInput& input);

    const std::vector<ShownChannel>& Shown() const { return shown_; }

private:
    void PutCamera(const FrameInput& input);

    Kel_Framework& framework_;
    Kel_CursorChannel* cursor_;
    CameraChannel* camera_;
    std::vector<Kel_Channel*> animated_;
    std::vector<ShownChannel> shown_;
    int clientWidth_ = 0;  // the client area the camera follows, once it does
    int clientHeight_ = 0;
    bool posed_ = false;  // the camera holds an input's pose
};

}  // namespace vop_host

#endif  // HOST_LIBRARY_FRAME_STEP_H
