/*
 * Drives a graph through a frame from a FrameInput: the input's cursor, client area and camera are
 * applied, the channels are advanced, and the shown values are read into a list the host can look
 * at. Between frames a FrameStep remembers the last client size it applied and whether an input's
 * pose is on the camera, so that it acts on changes of these. Values in the list stay those of the
 * last Evaluate.
 */
#include "frame_step.h"

#include "kel/guids.h"
#include "operator_settings.h"

namespace vop_host {
namespace {

// The button state is passed on even when the cursor is off screen; only the point is cleared.
void PutCursor(Kel_CursorChannel& cursor, const CursorSample& sample) {
    if (sample.onScreen) {
        cursor.SetCursorPoint(sample.point);
    } else {
        cursor.ClearCursorPoint();
    }
    cursor.SetCursorState(sample.state);
}

}  // namespace

// The client size and camera pose keep their defaults, so a frame made here leaves the viewport
// and the scene's own camera alone. Without a one-component time step track the step stays 1.0.
FrameInput SceneFrameInput(const SceneSettings& settings, const CursorPathChannel* cursorPath, std::int64_t frame) {
    FrameInput input;
    input.frame = frame;
    if (settings.timeStep.Components() == 1) settings.timeStep.Evaluate(frame, &input.timeStep);
    if (cursorPath != nullptr) input.cursor = cursorPath->SampleAt(frame);
    return input;
}

// The type GUID is compared before the cast because the shared channel may be of another class;
// that check is what makes the static_cast valid.
CursorPathChannel* HostCursor(const Kel_Framework& framework) {
    Kel_Channel* cursor = framework.FindSharedChannel(vop::CursorChannelGuid);
    return cursor != nullptr && cursor->channelTypeGuid == CursorPathGuid ? static_cast<CursorPathChannel*>(cursor)
                                                                          : nullptr;
}

CameraChannel* HostCamera(const Kel_Framework& framework) {
    Kel_Channel* device = framework.FindSharedChannel(vop::DeviceChannelGuid);
    return device != nullptr && device->channelTypeGuid == CameraGuid ? static_cast<CameraChannel*>(device)
                                                                      : nullptr;
}

// Works on a copy of the configuration, so everything but the viewport's position and size goes
// back as it was.
void FollowClientArea(CameraChannel& camera, int width, int height) {
    if (width <= 0 || height <= 0) return;
    CameraConfig config = camera.Config();
    config.viewport.X = 0;
    config.viewport.Y = 0;
    config.viewport.Width = static_cast<DWORD>(width);
    config.viewport.Height = static_cast<DWORD>(height);
    camera.Configure(config);
}

// The channel lists are built once, here, and hold plain pointers: channels must outlive this
// object, and ones added to the framework later are not advanced.
FrameStep::FrameStep(Kel_Framework& framework, Kel_CursorChannel* cursor, CameraChannel* camera,
                     const std::vector<std::pair<std::string, Kel_Channel*>>& shown)
    : framework_(framework), cursor_(cursor), camera_(camera) {
    for (Kel_Channel* channel : framework.Channels()) {
        const GUID& type = channel->channelTypeGuid;
        if (type != SceneSettingsGuid && type != CursorPathGuid) animated_.push_back(channel);
    }
    const OperatorSettingsReader operators(framework);
    for (const auto& [name, channel] : shown) {
        const ChannelType kind = channel->GetChannelType();
        if (kind != ChannelType::Vector && kind != ChannelType::Float) continue;
        ShownChannel s;
        s.name = name;
        s.channel = channel;
        s.components = kind == ChannelType::Vector ? 3 : 1;
        OperatorSettings settings;
        // The code stays -1 for a channel that is no operator or whose settings can't be read.
        if (IsOperator(channel) && operators.Read(channel, &settings)) s.code = settings.code;
        shown_.push_back(std::move(s));
    }
}

void FrameStep::Step(const FrameInput& input) {
    Advance(input);
    Evaluate();
}

void FrameStep::Hold(const FrameInput& input) {
    if (cursor_ != nullptr) PutCursor(*cursor_, input.cursor);
    // The camera is configured anew at the first client area and at each
    // change of it (which also puts its transforms back on a device that
    // another camera used meanwhile).
    const bool resized = input.clientWidth != clientWidth_ || input.clientHeight != clientHeight_;
    // A size without area is not remembered: 800x600, then 0x0, then 800x600 again configures the
    // camera once.
    if (camera_ != nullptr && resized && input.clientWidth > 0 && input.clientHeight > 0) {
        FollowClientArea(*camera_, input.clientWidth, input.clientHeight);
        clientWidth_ = input.clientWidth;
        clientHeight_ = input.clientHeight;
    }
    // Must follow the client area step, since configuring puts the camera's own transforms on the
    // device and would replace the pose.
    PutCamera(input);
}

void FrameStep::Advance(const FrameInput& input) {
    Hold(input);
    framework_.SetTimeStep(input.timeStep);
    framework_.BeginFrame();
    for (Kel_Channel* channel : animated_) AdvanceChannel(channel, input.frame, input.fraction);
    // After the tracks, which put the scene's own camera on the device.
    PutCamera(input);
}

// The pose is put on at every call, but taken off only once, when inputs stop giving one; posed_
// is then false and later calls leave the camera alone. Advance calls this twice, so the second
// call after a release does nothing.
void FrameStep::PutCamera(const FrameInput& input) {
    if (camera_ == nullptr) return;
    if (input.camera.set) {
        camera_->Pose(input.camera.view, input.camera.projection);
    } else if (posed_) {
        camera_->Unpose(input.frame, input.fraction);
    }
    posed_ = input.camera.set;
}

// The component count set in the constructor from the channel's type picks the cast, so the two
// must stay in agreement.
void FrameStep::Evaluate() {
    for (ShownChannel& shown : shown_) {
        if (shown.components == 3) {
            shown.value = static_cast<Vop_VectorChannel*>(shown.channel)->GetVector();
        } else {
            shown.value = D3DXVECTOR3{static_cast<Kel_FloatChannel*>(shown.channel)->GetFloat(), 0.0f, 0.0f};
        }
    }
}

}  // namespace vop_host
