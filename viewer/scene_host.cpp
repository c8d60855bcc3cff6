/*
 * Turns a project or scene file into a running graph and steps it frame by frame. LoadFile
 * converts a scene to project bytes when needed, Load builds and checks a new framework from them,
 * and Adopt swaps it in and rebuilds what depends on it: camera, settings, frame step and shown
 * list. Step then advances, evaluates and copies the values out. The default camera and cursor
 * belong to the host and are lent to each framework by plain pointer, so they must outlive it.
 * Step, Hold and Device need a load to have succeeded first.
 */
#include "scene_host.h"

#include <cstring>

#include "framework/project_file.h"
#include "graph.h"
#include "operator_settings.h"
#include "scene_project.h"
#include "vop/guids.h"
#include "vop/operation_list.h"

namespace viewer {

vop_host::CursorSample SampleMouse() {
    vop_host::CursorSample sample;
    POINT screen{0, 0};
    sample.onScreen = GetCursorPos(&screen) != 0;
    if (sample.onScreen) sample.point = CursorPoint{screen.x, screen.y};
    // The high bit tells whether the button is down now; the other bits are masked off.
    sample.state = (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0 ? 1 : 0;
    return sample;
}

SceneHost::SceneHost(HWND window, IDirect3DDevice8* device, const vop_host::ChannelModule& module,
                     bool pickScreenCoordinates)
    : window_(window),
      device_(device),
      module_(module),
      pickScreenCoordinates_(pickScreenCoordinates),
      defaultCamera_(new vop_host::CameraChannel()),
      defaultCursor_(new vop_host::CursorPathChannel()) {
    defaultCamera_->SetDevice(device_);
    defaultCamera_->SetWindowHandle(pickScreenCoordinates_ ? GetDesktopWindow() : window_);
}

SceneHost::~SceneHost() {
    // The frame step was built on the framework, so it goes first; the default channels are
    // members and are destroyed only after this body has run.
    frames_.reset();
    framework_.reset();
}

std::unique_ptr<Kel_Framework> SceneHost::MakeFramework() {
    std::unique_ptr<Kel_Framework> framework(new Kel_Framework());
    vop_host::RegisterHostTypes(*framework);
    vop_host::RegisterModule(*framework, module_);
    // The scene's camera on the window's device.
    IDirect3DDevice8* device = device_;
    HWND window = pickScreenCoordinates_ ? GetDesktopWindow() : window_;
    // The factory captures copies of the device and window rather than the host, so it reads no
    // host member when it is called.
    framework->RegisterType(vop_host::CameraGuid, vop::DeviceChannelGuid, "Camera", [device, window]() -> Kel_Channel* {
        auto* camera = new vop_host::CameraChannel();
        camera->SetDevice(device);
        camera->SetWindowHandle(window);
        return camera;
    });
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
    // Tested before Adopt, so a graph that is too deep is never evaluated and the running one
    // stays: 50000 is accepted, 50001 refused.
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
    // The length is tested first so that a file shorter than the magic is not read past its end;
    // such a file is taken for a scene.
    const bool project = bytes.size() >= sizeof kKelProjectMagic &&
                         std::memcmp(bytes.data(), kKelProjectMagic, sizeof kKelProjectMagic) == 0;
    std::string message;
    std::vector<unsigned char> built;
    if (!project) {
        // This framework serves the conversion alone and is dropped after it; Load makes a fresh
        // one for the graph that will run.
        std::unique_ptr<Kel_Framework> scratch = MakeFramework();
        if (!vop_host::SceneToProject(path, bytes, *scratch, &built, &message)) {
            // The scene reader's messages begin with the place in the file.
            *error = message.compare(0, path.size(), path) == 0 ? message : path + ": " + message;
            return false;
        }
    }
    if (Load(project ? bytes : built, &message)) return true;
    *error = path + ": " + message;
    return false;
}

bool SceneHost::Restart(std::string* error) {
    // A copy, because Load assigns to bytes_ while it holds its argument by reference.
    const std::vector<unsigned char> bytes = bytes_;
    return Load(bytes, error);
}

void SceneHost::Adopt(std::unique_ptr<Kel_Framework> framework) {
    // The old graph goes first: its channels may still point at the
    // shared default channels, which stay.
    shown_.clear();
    frames_.reset();
    framework_ = std::move(framework);
    Kel_Framework& fw = *framework_;

    vop_host::CameraChannel* camera = vop_host::HostCamera(fw);
    camera_ = camera != nullptr ? camera : defaultCamera_.get();
    // The mouse moves the cursor, not its path.
    vop_host::CursorPathChannel* cursor = vop_host::HostCursor(fw);
    const vop_host::SceneSettingsChannel* settings = vop_host::FindSettings(fw);
    title_ = settings != nullptr ? settings->Settings().title : std::string();
    settings_ = settings != nullptr ? settings->Settings() : vop_host::SceneSettings();

    // The settings' channels to show, or every operator.
    std::vector<std::pair<std::string, Kel_Channel*>> show;
    if (settings != nullptr && !settings->Settings().show.empty()) {
        for (const std::string& name : settings->Settings().show) {
            // A name that matches no channel is left out without an error. If none match, nothing
            // is shown: the fall back to every operator is for an empty list only.
            if (Kel_Channel* channel = vop_host::FindChannel(fw, name)) show.emplace_back(name, channel);
        }
    } else {
        for (Kel_Channel* channel : fw.Channels()) {
            if (vop_host::IsOperator(channel)) show.emplace_back(channel->GetChannelName(), channel);
        }
    }
    frames_.reset(new vop_host::FrameStep(fw, cursor != nullptr ? cursor : defaultCursor_.get(), camera_, show));
    for (const vop_host::ShownChannel& channel : frames_->Shown()) {
        ShownValue shown;
        // Assigns the base part alone, so each trail starts empty after a load or restart.
        static_cast<vop_host::ShownChannel&>(shown) = channel;
        shown_.push_back(std::move(shown));
    }
}

void SceneHost::Hold(const vop_host::FrameInput& input) { frames_->Hold(input); }

void SceneHost::Step(const vop_host::FrameInput& input) {
    frames_->Advance(input);
    LARGE_INTEGER before, after;
    QueryPerformanceCounter(&before);
    frames_->Evaluate();
    QueryPerformanceCounter(&after);
    evaluationTicks_ += after.QuadPart - before.QuadPart;
    KeepTrails();
}

void SceneHost::KeepTrails() {
    const std::vector<vop_host::ShownChannel>& values = frames_->Shown();
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        ShownValue& shown = shown_[i];
        shown.value = values[i].value;
        // What moves from frame to frame on its own: the codes that keep
        // state, and those that follow the cursor.
        const vop::OperationEntry* entry = vop::FindOperation(shown.code);
        const bool keepsTrail = entry != nullptr && (vop::KeepsState(*entry) || vop::NeedsCursor(*entry));
        if (!keepsTrail) continue;
        // At 48 values the oldest goes before the new one is added, so after the 49th frame the
        // trail holds frames 2 to 49.
        if (shown.trail.size() == kTrailFrames) shown.trail.erase(shown.trail.begin());
        shown.trail.push_back(shown.value);
    }
}

// The ticks add up across loads, as Adopt does not reset them; 5,000,000 ticks at 10,000,000 a
// second give 0.5.
double SceneHost::EvaluationSeconds() const {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return double(evaluationTicks_) / double(frequency.QuadPart);
}

Kel_DeviceChannel& SceneHost::Device() const { return *camera_; }

std::size_t SceneHost::ChannelCount() const { return framework_ ? framework_->Channels().size() : 0; }

}  // namespace viewer
