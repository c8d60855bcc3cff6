// The hosts' own channel types: animated vector, float, matrix and
// object channels for the operands, a camera (the host's device channel
// over a software device and window), a cursor that follows a path, and a
// channel that keeps the run's settings in the project file.
//
// Every one of them is registered with the framework under a type GUID of
// its own, saves its animation after its base part's data and loads it
// again, and is brought to a frame by AdvanceChannel before the frame's
// values are read.
#ifndef VOP_HOST_CHANNEL_TYPES_H
#define VOP_HOST_CHANNEL_TYPES_H

#include <cstdint>
#include <string>
#include <vector>

#include "framework/kel_framework.h"
#include "kel/host_channels.h"
#include "kel/vector_channel.h"
#include "platform/software_device.h"
#include "track.h"

namespace vop_host {

// {A0E49C7D-4D04-4E19-8359-710E125E71E1}
inline constexpr GUID SceneSettingsGuid = {0xA0E49C7D, 0x4D04, 0x4E19, {0x83, 0x59, 0x71, 0x0E, 0x12, 0x5E, 0x71, 0xE1}};
// {34FF6D7B-F2D4-480B-A243-CE0B83439647}
inline constexpr GUID AnimatedVectorGuid = {0x34FF6D7B, 0xF2D4, 0x480B, {0xA2, 0x43, 0xCE, 0x0B, 0x83, 0x43, 0x96, 0x47}};
// {B7BF8278-DC19-4E85-8821-633FC26D8826}
inline constexpr GUID AnimatedFloatGuid = {0xB7BF8278, 0xDC19, 0x4E85, {0x88, 0x21, 0x63, 0x3F, 0xC2, 0x6D, 0x88, 0x26}};
// {A803F528-0099-4393-942A-BB9796A1E2F5}
inline constexpr GUID AnimatedMatrixGuid = {0xA803F528, 0x0099, 0x4393, {0x94, 0x2A, 0xBB, 0x97, 0x96, 0xA1, 0xE2, 0xF5}};
// {A0E3C10D-CC8E-4BFA-9F45-E0EA04576AA3}
inline constexpr GUID AnimatedObjectGuid = {0xA0E3C10D, 0xCC8E, 0x4BFA, {0x9F, 0x45, 0xE0, 0xEA, 0x04, 0x57, 0x6A, 0xA3}};
// {0345BF00-55B0-4F74-A62E-D2C2E6A035CB}
inline constexpr GUID CameraGuid = {0x0345BF00, 0x55B0, 0x4F74, {0xA6, 0x2E, 0xD2, 0xC2, 0xE6, 0xA0, 0x35, 0xCB}};
// {FF2867F8-3AE5-4DDF-AC7F-7FCDB16F8895}
inline constexpr GUID CursorPathGuid = {0xFF2867F8, 0x3AE5, 0x4DDF, {0xAC, 0x7F, 0x7F, 0xCD, 0xB1, 0x6F, 0x88, 0x95}};

// Registers the types above with the framework.
void RegisterHostTypes(Kel_Framework& framework);
// Brings a channel of one of the animated types to a frame, or to a time
// between it and the next (fraction, from 0, less than 1; track.h); other
// channels are left alone. A cursor's path is played at whole frames.
void AdvanceChannel(Kel_Channel* channel, std::int64_t frame, double fraction = 0.0);

// A 3-component track, as a vector.
D3DXVECTOR3 VectorAt(const Track& track, std::int64_t frame, double fraction = 0.0);

class AnimatedVectorChannel : public Vop_VectorChannel {
public:
    explicit AnimatedVectorChannel(Track value = Track::Constant({0.0f, 0.0f, 0.0f}));
    void Advance(std::int64_t frame, double fraction = 0.0);
    const Track& Value() const { return value_; }
    bool SaveChannel(KelFileSaver& saver) override;
    bool LoadChannel(KelFileLoader& loader, Kel_ChannelGroup* group) override;

private:
    Track value_;
};

class AnimatedFloatChannel : public Kel_FloatChannel {
public:
    explicit AnimatedFloatChannel(Track value = Track::Constant({0.0f}));
    void Advance(std::int64_t frame, double fraction = 0.0);
    const Track& Value() const { return track_; }
    bool SaveChannel(KelFileSaver& saver) override;
    bool LoadChannel(KelFileLoader& loader, Kel_ChannelGroup* group) override;

private:
    Track track_;
};

// A matrix from its sixteen elements, or from a scale, a rotation (degrees
// about x, then y, then z) and a translation: M = S * Rx * Ry * Rz * T with
// row vectors, so a point is scaled, rotated, then moved.
struct MatrixConfig {
    bool useElements = false;
    Track elements;     // 16 components, row by row
    Track translation;  // 3
    Track rotation;     // 3, degrees
    Track scale;        // 3
    MatrixConfig();
};
D3DXMATRIX ComposeMatrix(const MatrixConfig& config, std::int64_t frame, double fraction = 0.0);

class AnimatedMatrixChannel : public Kel_MatrixChannel {
public:
    explicit AnimatedMatrixChannel(MatrixConfig config = MatrixConfig());
    void Advance(std::int64_t frame, double fraction = 0.0);
    const MatrixConfig& Config() const { return config_; }
    bool SaveChannel(KelFileSaver& saver) override;
    bool LoadChannel(KelFileLoader& loader, Kel_ChannelGroup* group) override;

private:
    MatrixConfig config_;
};

class AnimatedObjectChannel : public Kel_ObjectChannel {
public:
    AnimatedObjectChannel();
    AnimatedObjectChannel(Track first, Track second);
    void Advance(std::int64_t frame, double fraction = 0.0);
    bool SaveChannel(KelFileSaver& saver) override;
    bool LoadChannel(KelFileLoader& loader, Kel_ChannelGroup* group) override;

private:
    Track first_track_;
    Track second_track_;
};

struct CameraConfig {
    Track eye;  // 3 each
    Track at;
    Track up;
    bool orthographic = false;
    float fovDegrees = 45.0f;  // perspective: vertical field of view
    float aspect = 0.0f;       // perspective: width / height; 0 takes the viewport's
    float width = 20.0f;       // orthographic: the view volume
    float height = 15.0f;
    float nearZ = 1.0f;
    float farZ = 100.0f;
    D3DVIEWPORT8 viewport = {0, 0, 800, 600, 0.0f, 1.0f};
    std::int32_t windowX = 0;  // the client area's top-left corner on the screen
    std::int32_t windowY = 0;
    CameraConfig();
};
D3DXMATRIX CameraProjection(const CameraConfig& config);

// The host's device channel: the camera's view and projection and
// viewport on its device, and the screen matrix of the viewport. Without
// Direct3D 8 and Win32 the device and window are software ones, the
// window's client area starting at the configured screen point; on Windows
// the program hands the channel its real device and window (SetDevice,
// SetWindowHandle) and the camera is put on the device when it has one.
class CameraChannel : public Kel_DeviceChannel {
public:
    CameraChannel();
    CameraChannel(const CameraChannel&) = delete;
    CameraChannel& operator=(const CameraChannel&) = delete;

    void Configure(const CameraConfig& config);
    void Advance(std::int64_t frame, double fraction = 0.0);
    // The view and projection put on the device in place of the
    // configured camera's (until the next Configure, Advance or Unpose);
    // Unpose puts the configured ones back, the view at a time.
    void Pose(const D3DXMATRIX& view, const D3DXMATRIX& projection);
    void Unpose(std::int64_t frame, double fraction = 0.0);
    const CameraConfig& Config() const { return config_; }
    bool SaveChannel(KelFileSaver& saver) override;
    bool LoadChannel(KelFileLoader& loader, Kel_ChannelGroup* group) override;

private:
    void PutTransform(D3DTRANSFORMSTATETYPE state, const D3DXMATRIX& matrix);

    CameraConfig config_;
#if !defined(_WIN32)
    Kel_SoftwareDevice softwareDevice_;
    Kel_SoftwareWindow softwareWindow_;
#endif
};

// A cursor as a frame takes it: sampled from the platform before anything
// of the frame is evaluated, or from a path.
struct CursorSample {
    bool onScreen = true;        // false: the platform gave no point
    CursorPoint point = {0, 0};  // in screen pixels
    std::int32_t state = 0;      // 1 while the left button is held
};

// The cursor: screen points along a path (interpolated, rounded to whole
// pixels) and a state that steps from key to key.
struct CursorConfig {
    Track path;   // 2 components, screen x and y
    Track state;  // 1 component, Steps
    CursorConfig();
};

class CursorPathChannel : public Kel_CursorChannel {
public:
    explicit CursorPathChannel(CursorConfig config = CursorConfig());
    // The path's point and state at a frame.
    CursorSample SampleAt(std::int64_t frame) const;
    void Advance(std::int64_t frame);
    const CursorConfig& Config() const { return config_; }
    bool SaveChannel(KelFileSaver& saver) override;
    bool LoadChannel(KelFileLoader& loader, Kel_ChannelGroup* group) override;

private:
    CursorConfig config_;
};

// What the host needs to run a graph again: the number of frames, the time
// step per frame and the channels to show.
struct SceneSettings {
    std::string title;
    std::int64_t frames = 1;
    Track timeStep;  // 1 component
    std::vector<std::string> show;
    SceneSettings();
};

class SceneSettingsChannel : public Kel_Channel {
public:
    explicit SceneSettingsChannel(SceneSettings settings = SceneSettings());
    const SceneSettings& Settings() const { return settings_; }
    void SetSettings(SceneSettings settings) { settings_ = std::move(settings); }
    // Gives an operator the value it starts from and keeps it with the
    // settings, for operators that do not save their value themselves
    // (storeCurrentValue off). Values of (+0, +0, +0) are an operator's own.
    void SetInitialValue(Kel_Channel* op, const D3DXVECTOR3& value);
    bool SaveChannel(KelFileSaver& saver) override;
    bool LoadChannel(KelFileLoader& loader, Kel_ChannelGroup* group) override;

private:
    SceneSettings settings_;
    std::vector<std::pair<Kel_Channel*, D3DXVECTOR3>> initial_;
};

}  // namespace vop_host

#endif  // VOP_HOST_CHANNEL_TYPES_H
