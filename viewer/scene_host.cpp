#include "scene_host.h"

#include <cstring>

#include "framework/project_file.h"
#include "kel/host_channels.h"
#include "operator_settings.h"
#include "toml_scene.h"
#include "vop/guids.h"
#include "vop/operation_list.h"

namespace viewer {

void LiveCursorChannel::Sample() {
    POINT screen{0, 0};
    if (GetCursorPos(&screen)) {
        SetCursorPoint(CursorPoint{screen.x, screen.y});
    } else {
        ClearCursorPoint();
    }
    SetCursorState((GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0 ? 1 : 0);
}

// The point sampled for the frame is the point of the whole frame.
void LiveCursorChannel::CallChannel() {}

SceneHost::SceneHost(HWND window, IDirect3DDevice8* device, Kel_InitDllFunction initDll, bool pickScreenCoordinates)
    : window_(window),
      device_(device),
      initDll_(initDll),
      pickScreenCoordinates_(pickScreenCoordinates),
      defaultCamera_(new demo::DemoCameraChannel()),
      defaultCursor_(new LiveCursorChannel()) {
    defaultCamera_->SetDevice(device_);
    defaultCamera_->SetWindowHandle(pickScreenCoordinates_ ? GetDesktopWindow() : window_);
    FollowClientArea(defaultCamera_.get());
    defaultCursor_->Sample();
}

SceneHost::~SceneHost() { framework_.reset(); }

std::unique_ptr<Kel_Framework> SceneHost::MakeFramework() {
    std::unique_ptr<Kel_Framework> framework(new Kel_Framework());
    demo::RegisterDemoTypes(*framework);
    const Kel_InitDllFunction initDll = initDll_;
    framework->RegisterType(vop::VectorOperatorGuid, vop::VectorChannelGuid, "VectorOperator",
                            [initDll] { return initDll(); });
    // The scene's camera on the window's device; its cursor is the mouse.
    IDirect3DDevice8* device = device_;
    HWND window = pickScreenCoordinates_ ? GetDesktopWindow() : window_;
    framework->RegisterType(demo::CameraGuid, vop::DeviceChannelGuid, "Camera", [device, window]() -> Kel_Channel* {
        auto* camera = new demo::DemoCameraChannel();
        camera->SetDevice(device);
        camera->SetWindowHandle(window);
        return camera;
    });
    framework->RegisterType(demo::CursorPathGuid, vop::CursorChannelGuid, "CursorPath",
                            []() -> Kel_Channel* { return new LiveCursorChannel(); });
    framework->SetSharedChannel(vop::DeviceChannelGuid, defaultCamera_.get());
    framework->SetSharedChannel(vop::CursorChannelGuid, defaultCursor_.get());
    return framework;
}

bool SceneHost::Load(const std::vector<unsigned char>& bytes, std::string* error) {
    std::unique_ptr<Kel_Framework> framework = MakeFramework();
    std::string message;
    if (!Kel_LoadProject(*framework, bytes.data(), bytes.size(), &message)) {
        *error = message;
        return false;
    }
    const std::size_t depth = framework->LinkDepth();
    if (depth > kMaxLinkDepth) {
        *error = "links nest " + std::to_string(depth) + " channels deep; the viewer evaluates at most " +
                 std::to_string(kMaxLinkDepth);
        return false;
    }
    bytes_ = bytes;
    Adopt(std::move(framework));
    return true;
}

bool SceneHost::LoadFile(const std::string& path, const std::vector<unsigned char>& bytes, std::string* error) {
    const bool project = bytes.size() >= sizeof kKelProjectMagic &&
                         std::memcmp(bytes.data(), kKelProjectMagic, sizeof kKelProjectMagic) == 0;
    if (project) return Load(bytes, error);
    std::vector<unsigned char> built;
    std::unique_ptr<Kel_Framework> scratch = MakeFramework();
    if (!TomlSceneToProject(path, bytes, *scratch, &built, error)) return false;
    return Load(built, error);
}

bool SceneHost::Restart(std::string* error) {
    const std::vector<unsigned char> bytes = bytes_;
    return Load(bytes, error);
}

void SceneHost::Adopt(std::unique_ptr<Kel_Framework> framework) {
    // The old graph goes first: its channels may still point at the
    // shared default channels, which stay.
    shown_.clear();
    animated_.clear();
    framework_ = std::move(framework);
    Kel_Framework& fw = *framework_;

    Kel_Channel* device = fw.FindSharedChannel(vop::DeviceChannelGuid);
    camera_ = device != nullptr && device->channelTypeGuid == demo::CameraGuid
                  ? static_cast<demo::DemoCameraChannel*>(device)
                  : defaultCamera_.get();
    FollowClientArea(camera_);
    Kel_Channel* cursor = fw.FindSharedChannel(vop::CursorChannelGuid);
    cursor_ = cursor != nullptr && cursor->channelTypeGuid == demo::CursorPathGuid
                  ? static_cast<LiveCursorChannel*>(cursor)
                  : defaultCursor_.get();

    const demo::DemoSceneChannel* settings = nullptr;
    for (Kel_Channel* channel : fw.Channels()) {
        const GUID& type = channel->channelTypeGuid;
        if (type == demo::SceneSettingsGuid) {
            if (settings == nullptr) settings = static_cast<const demo::DemoSceneChannel*>(channel);
        } else if (type != demo::CursorPathGuid) {
            // The mouse moves the cursor, not its path.
            animated_.push_back(channel);
        }
    }
    title_ = settings != nullptr ? settings->Settings().title : std::string();

    const demo::OperatorSettingsReader operators(fw);
    auto show = [this, &operators](Kel_Channel* channel, const std::string& name) {
        const ChannelType kind = channel->GetChannelType();
        if (kind != ChannelType::Vector && kind != ChannelType::Float) return;
        ShownValue shown;
        shown.name = name;
        shown.channel = channel;
        shown.components = kind == ChannelType::Vector ? 3 : 1;
        demo::OperatorSettings settings;
        if (demo::IsOperator(channel) && operators.Read(channel, &settings)) shown.code = settings.code;
        shown_.push_back(std::move(shown));
    };
    if (settings != nullptr && !settings->Settings().show.empty()) {
        for (const std::string& name : settings->Settings().show) {
            for (Kel_Channel* channel : fw.Channels()) {
                if (channel->channelTypeGuid != demo::SceneSettingsGuid && channel->GetChannelName() == name) {
                    show(channel, name);
                    break;
                }
            }
        }
    } else {
        for (Kel_Channel* channel : fw.Channels()) {
            if (demo::IsOperator(channel)) show(channel, channel->GetChannelName());
        }
    }
}

void SceneHost::FollowClientArea(demo::DemoCameraChannel* camera) const {
    demo::CameraConfig config = camera->Config();
    config.viewport.X = 0;
    config.viewport.Y = 0;
    config.viewport.Width = static_cast<DWORD>(width_);
    config.viewport.Height = static_cast<DWORD>(height_);
    camera->Configure(config);
}

void SceneHost::SetClientSize(int width, int height) {
    if (width <= 0 || height <= 0) return;
    width_ = width;
    height_ = height;
    FollowClientArea(camera_ != nullptr ? camera_ : defaultCamera_.get());
}

void SceneHost::SampleCursor() { cursor_->Sample(); }

void SceneHost::Step(float timeStep, std::int64_t trackFrame) {
    cursor_->Sample();
    framework_->SetTimeStep(timeStep);
    framework_->BeginFrame();
    AdvanceTracks(trackFrame);
    EvaluateShown();
}

void SceneHost::AdvanceTracks(std::int64_t trackFrame) {
    for (Kel_Channel* channel : animated_) demo::AdvanceChannel(channel, trackFrame);
}

void SceneHost::EvaluateShown() {
    LARGE_INTEGER before, after;
    QueryPerformanceCounter(&before);
    for (ShownValue& shown : shown_) {
        if (shown.components == 3) {
            shown.value = static_cast<Vop_VectorChannel*>(shown.channel)->GetVector();
        } else {
            shown.value = D3DXVECTOR3{static_cast<Kel_FloatChannel*>(shown.channel)->GetFloat(), 0.0f, 0.0f};
        }
        // What moves from frame to frame on its own: the codes that keep
        // state, and those that follow the cursor.
        const vop::OperationEntry* entry = vop::FindOperation(shown.code);
        const bool keepsTrail = entry != nullptr && (vop::KeepsState(*entry) || vop::NeedsCursor(*entry));
        if (!keepsTrail) continue;
        if (shown.trail.size() == kTrailFrames) shown.trail.erase(shown.trail.begin());
        shown.trail.push_back(shown.value);
    }
    QueryPerformanceCounter(&after);
    evaluationTicks_ += after.QuadPart - before.QuadPart;
}

double SceneHost::EvaluationSeconds() const {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return double(evaluationTicks_) / double(frequency.QuadPart);
}

const LiveCursorChannel& SceneHost::Cursor() const { return *cursor_; }

Kel_DeviceChannel& SceneHost::Device() const { return *camera_; }

std::size_t SceneHost::ChannelCount() const { return framework_ ? framework_->Channels().size() : 0; }

}  // namespace viewer
