/*
 * Implements the channels of the demo host that play back keyframed tracks: vector, float, matrix,
 * object, camera and cursor, and the channel that carries the settings of a run. RegisterHostTypes
 * ties each type GUID to a factory, and AdvanceChannel uses the same GUIDs to bring a channel to a
 * frame. An Advance samples the tracks and hands the result to the setters of the base class, or
 * for the camera to its device as transforms. Saving collects a channel's data in a byte vector,
 * lets the base class save, then writes one tagged block; loading runs the same way back and
 * replaces the stored configuration only after the block has passed its checks.
 */
#include "channel_types.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "camera_helpers/camera.h"
#include "counted.h"
#include "framework/le_bytes.h"
#include "framework/project_file.h"
#include "framework/tagged_blocks.h"
#include "kel/guids.h"
#include "kel/kel_file.h"
#include "operator_settings.h"
#include "scene.h"

namespace vop_host {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The size is compared with the file limit before it is narrowed to the 32-bit length that
// Kel_WriteBlock takes, so a refused block gives a message with its true size and writes nothing.
bool SaveBytes(KelFileSaver& saver, const char* tag, const std::vector<unsigned char>& bytes) {
    if (bytes.size() > kKelProjectMaxFileBytes) {
        saver.Fail("block " + std::string(tag) + " would take " + std::to_string(bytes.size()) +
                   " bytes, more than a project file may hold");
        return false;
    }
    return Kel_WriteBlock(saver, tag, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

// Appends a track when reading it back would accept it; otherwise marks
// the saver failed.
bool AppendTrack(KelFileSaver& saver, const Track& track, const char* what, std::vector<unsigned char>* bytes) {
    if (track.KeyCount() > kMaxKeys) {
        saver.Fail(std::string(what) + ": a track of " + std::to_string(track.KeyCount()) + " keys, more than " +
                   std::to_string(kMaxKeys));
        return false;
    }
    track.AppendTo(bytes);
    return true;
}

// The length is checked before anything is appended, so a refused text leaves the bytes as they
// were and the saver marked failed.
bool AppendText(KelFileSaver& saver, const std::string& text, const char* what, std::vector<unsigned char>* bytes) {
    if (text.size() > kMaxString) {
        saver.Fail(std::string(what) + " of " + std::to_string(text.size()) + " bytes, more than " +
                   std::to_string(kMaxString));
        return false;
    }
    PutString(bytes, text);
    return true;
}

// 1 when the block was read into out, 0 when the channel holds none.
int LoadBytes(KelFileLoader& loader, const char* tag, std::vector<unsigned char>* out) {
    // A missing block is not an error: the callers then keep the configuration they already have.
    // A failed copy gives -1 and marks the loader failed, which is why callers test for found <= 0
    // and return found == 0.
    if (!loader.GetInfoIfTag(tag)) return 0;
    out->assign(loader.GetTagDataSize(), 0);
    // An empty vector may return a null data pointer, so a block of zero bytes is copied to the
    // address of this spare byte instead.
    unsigned char none = 0;
    if (!loader.CopyTagDataToPointer(out->empty() ? &none : out->data())) {
        loader.Fail("could not be read");
        return -1;
    }
    return 1;
}

// Checks that a track read from a file has the shape its channel needs.
bool TrackShape(const Track& track, int components, bool steps, const char* what, std::string* error) {
    // The component count has to match because evaluation later writes into buffers of fixed size,
    // such as 16 floats for matrix elements or 3 for a vector.
    if (track.Components() != components) {
        *error = std::string(what) + ": a track of " +
                 Counted(static_cast<std::uint64_t>(track.Components()), "component") + ", not " +
                 std::to_string(components);
        return false;
    }
    // The test works both ways: a channel that needs steps refuses other modes, and one that does
    // not need them refuses a step track. Of the tracks read here, only the cursor's state asks
    // for steps.
    if ((track.GetMode() == Track::Mode::Steps) != steps) {
        *error = std::string(what) + (steps ? ": a track that is not a step track" : ": a step track");
        return false;
    }
    return true;
}

// Reads tracks in order from one block; the block must hold exactly them.
class BlockReader {
public:
    // Keeps a reference to the bytes, not a copy, so the vector must outlive the reader and stay
    // unchanged while it is in use. Each read moves at_ forward, so reads must follow the order in
    // which the saver appended the values.
    explicit BlockReader(const std::vector<unsigned char>& bytes) : bytes_(bytes), at_(0) {}
    // Decodes the next track and then checks its shape. The output may already have been written
    // when the shape check fails, so callers read into a local configuration and drop it on
    // failure.
    bool ReadTrack(Track* out, int components, bool steps, const char* what, std::string* error) {
        std::string message;
        if (!Track::ReadFrom(bytes_.data(), bytes_.size(), &at_, out, &message)) {
            *error = std::string(what) + ": " + message;
            return false;
        }
        return TrackShape(*out, components, steps, what, error);
    }
    bool U32(std::uint32_t* out) { return kel::ReadU32(bytes_.data(), bytes_.size(), &at_, out); }
    bool F32(float* out) { return kel::ReadF32(bytes_.data(), bytes_.size(), &at_, out); }
    bool String(std::string* out) { return GetString(bytes_.data(), bytes_.size(), &at_, out); }
    // Callers test this after their last read, so a block with surplus bytes is refused rather
    // than silently shortened at the next save.
    bool AtEnd() const { return at_ == bytes_.size(); }
    // Bytes not yet read. The settings loader compares element counts with this before it
    // allocates memory for them.
    std::size_t Left() const { return bytes_.size() - at_; }

private:
    const std::vector<unsigned char>& bytes_;
    // Offset of the next unread byte, shared by all the read methods.
    std::size_t at_;
};

// Returns false so that a LoadChannel can record the message and leave in one statement.
bool FailLoad(KelFileLoader& loader, const std::string& message) {
    loader.Fail(message);
    return false;
}

// sin and cos of an angle in degrees, exact at multiples of 90.
void SinCosDegrees(double degrees, double* s, double* c) {
    // Reducing to one turn first keeps the quarter count between -4 and 4, so the cast to int
    // below cannot overflow however large the angle is.
    const double turn = std::fmod(degrees, 360.0);
    const double quarter = turn / 90.0;
    if (quarter == std::floor(quarter)) {
        static const double kSin[] = {0.0, 1.0, 0.0, -1.0};
        static const double kCos[] = {1.0, 0.0, -1.0, 0.0};
        // The remainder of a negative number is negative in C++, so 4 is added before the second
        // remainder. For -90 degrees, quarter is -1, -1 % 4 is -1, and q becomes 3, which gives
        // sine -1 and cosine 0.
        const int q = ((static_cast<int>(quarter) % 4) + 4) % 4;
        *s = kSin[q];
        *c = kCos[q];
        return;
    }
    *s = std::sin(degrees * kPi / 180.0);
    *c = std::cos(degrees * kPi / 180.0);
}

using Mat3 = double[3][3];

// The product is built in a local matrix and copied at the end, so out may be the same matrix as a
// or b. ComposeMatrix depends on this when it multiplies block in place.
void Multiply3(const Mat3& a, const Mat3& b, Mat3& out) {
    Mat3 r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    }
    std::memcpy(out, r, sizeof r);
}

}  // namespace

// A track that does not have three components gives the zero vector. It is not evaluated at all,
// because v has room for three floats only.
D3DXVECTOR3 VectorAt(const Track& track, std::int64_t frame, double fraction) {
    float v[3] = {0.0f, 0.0f, 0.0f};
    if (track.Components() == 3) track.Evaluate(frame, fraction, v);
    return D3DXVECTOR3{v[0], v[1], v[2]};
}

// Gives the framework, for each type, its GUID, the GUID of its base type, a name and a factory
// for a default channel. The class made by each factory must be the one AdvanceChannel casts to
// for that GUID, and a new animated type needs an entry in both functions. The settings channel
// has no vop base type, so it is registered with ZeroGuid.
void RegisterHostTypes(Kel_Framework& framework) {
    framework.RegisterType(SceneSettingsGuid, vop::ZeroGuid, "SceneSettings", [] { return new SceneSettingsChannel(); });
    framework.RegisterType(AnimatedVectorGuid, vop::VectorChannelGuid, "AnimatedVector",
                           [] { return new AnimatedVectorChannel(); });
    framework.RegisterType(AnimatedFloatGuid, vop::FloatChannelGuid, "AnimatedFloat",
                           [] { return new AnimatedFloatChannel(); });
    framework.RegisterType(AnimatedMatrixGuid, vop::MatrixChannelGuid, "AnimatedMatrix",
                           [] { return new AnimatedMatrixChannel(); });
    framework.RegisterType(AnimatedObjectGuid, vop::ObjectChannelGuid, "AnimatedObject",
                           [] { return new AnimatedObjectChannel(); });
    framework.RegisterType(CameraGuid, vop::DeviceChannelGuid, "Camera", [] { return new CameraChannel(); });
    framework.RegisterType(CursorPathGuid, vop::CursorChannelGuid, "CursorPath",
                           [] { return new CursorPathChannel(); });
}

// Selects by the channel's own type GUID, not by its base type, so each static_cast relies on the
// pairing of GUID and class made in RegisterHostTypes. Null and channels of other types are left
// as they are, which lets a caller pass every channel of a graph.
void AdvanceChannel(Kel_Channel* channel, std::int64_t frame, double fraction) {
    if (channel == nullptr) return;
    const GUID& type = channel->channelTypeGuid;
    if (type == AnimatedVectorGuid) {
        static_cast<AnimatedVectorChannel*>(channel)->Advance(frame, fraction);
    } else if (type == AnimatedFloatGuid) {
        static_cast<AnimatedFloatChannel*>(channel)->Advance(frame, fraction);
    } else if (type == AnimatedMatrixGuid) {
        static_cast<AnimatedMatrixChannel*>(channel)->Advance(frame, fraction);
    } else if (type == AnimatedObjectGuid) {
        static_cast<AnimatedObjectChannel*>(channel)->Advance(frame, fraction);
    } else if (type == CameraGuid) {
        static_cast<CameraChannel*>(channel)->Advance(frame, fraction);
    } else if (type == CursorPathGuid) {
        // The cursor takes no fraction: it is sampled at whole frames, so between two frames it
        // keeps the position and state of the frame given.
        static_cast<CursorPathChannel*>(channel)->Advance(frame);
    }
}

// --- vector --------------------------------------------------------------

AnimatedVectorChannel::AnimatedVectorChannel(Track value) : value_(std::move(value)) { Advance(0); }

// Stores the sample in the base class, so a reader sees the value of the last Advance and not one
// computed when it asks.
void AnimatedVectorChannel::Advance(std::int64_t frame, double fraction) { SetVector(VectorAt(value_, frame, fraction)); }

// The track is encoded before the base class saves, so a track with too many keys fails before
// this channel has written any block. The base class's data goes first and DVEC after it.
bool AnimatedVectorChannel::SaveChannel(KelFileSaver& saver) {
    std::vector<unsigned char> bytes;
    if (!AppendTrack(saver, value_, "value", &bytes)) return false;
    return Vop_VectorChannel::SaveChannel(saver) && SaveBytes(saver, "DVEC", bytes);
}

// The base class loads first, then DVEC is decoded into a local track. value_ is replaced only
// when the track has three components, is not a step track and fills the block exactly. The
// current vector is not sampled anew here; that happens at the next Advance.
bool AnimatedVectorChannel::LoadChannel(KelFileLoader& loader, Kel_ChannelGroup* group) {
    if (!Vop_VectorChannel::LoadChannel(loader, group)) return false;
    std::vector<unsigned char> bytes;
    const int found = LoadBytes(loader, "DVEC", &bytes);
    if (found <= 0) return found == 0;
    BlockReader reader(bytes);
    Track value;
    std::string error;
    if (!reader.ReadTrack(&value, 3, false, "value", &error)) return FailLoad(loader, error);
    if (!reader.AtEnd()) return FailLoad(loader, "bytes after the value track");
    value_ = std::move(value);
    return true;
}

// --- float ---------------------------------------------------------------

AnimatedFloatChannel::AnimatedFloatChannel(Track value) : track_(std::move(value)) { Advance(0); }

// A track that does not have exactly one component sets the value to 0, since v has room for a
// single float.
void AnimatedFloatChannel::Advance(std::int64_t frame, double fraction) {
    float v = 0.0f;
    if (track_.Components() == 1) track_.Evaluate(frame, fraction, &v);
    SetValue(v);
}

bool AnimatedFloatChannel::SaveChannel(KelFileSaver& saver) {
    std::vector<unsigned char> bytes;
    if (!AppendTrack(saver, track_, "value", &bytes)) return false;
    return Kel_FloatChannel::SaveChannel(saver) && SaveBytes(saver, "DFLT", bytes);
}

// Follows the vector channel's pattern with a track of one component: a file without DFLT keeps
// the present track, and a malformed block fails the load without changing track_.
bool AnimatedFloatChannel::LoadChannel(KelFileLoader& loader, Kel_ChannelGroup* group) {
    if (!Kel_FloatChannel::LoadChannel(loader, group)) return false;
    std::vector<unsigned char> bytes;
    const int found = LoadBytes(loader, "DFLT", &bytes);
    if (found <= 0) return found == 0;
    BlockReader reader(bytes);
    Track value;
    std::string error;
    if (!reader.ReadTrack(&value, 1, false, "value", &error)) return FailLoad(loader, error);
    if (!reader.AtEnd()) return FailLoad(loader, "bytes after the value track");
    track_ = std::move(value);
    return true;
}

// --- matrix --------------------------------------------------------------

MatrixConfig::MatrixConfig()
    : elements(Track::Constant({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})),
      translation(Track::Constant({0, 0, 0})),
      rotation(Track::Constant({0, 0, 0})),
      scale(Track::Constant({1, 1, 1})) {}

// Builds the matrix in one of two forms: 16 elements taken row by row from one track, or scale,
// then rotation about x, y and z, then translation. The second form is for row vectors, so the
// translation sits in the fourth row. With scale 2, a z rotation of 90 and translation (5, 0, 0),
// the first row becomes (0, 2, 0) and the point (1, 0, 0) lands on (5, 2, 0).
D3DXMATRIX ComposeMatrix(const MatrixConfig& config, std::int64_t frame, double fraction) {
    D3DXMATRIX m;
    if (config.useElements) {
        // Holds exactly 16 floats, so the elements track must have 16 components; LoadChannel
        // enforces this for tracks from a file.
        float e[16];
        config.elements.Evaluate(frame, fraction, e);
        std::memcpy(m.m, e, sizeof e);
        return m;
    }
    // Elements 0 to 2 of each result are used without a check, so these three tracks must have
    // three components, as the defaults do and as LoadChannel requires.
    const std::vector<float> t = config.translation.At(frame, fraction);
    const std::vector<float> r = config.rotation.At(frame, fraction);
    const std::vector<float> s = config.scale.At(frame, fraction);
    double sx, cx, sy, cy, sz, cz;
    SinCosDegrees(r[0], &sx, &cx);
    SinCosDegrees(r[1], &sy, &cy);
    SinCosDegrees(r[2], &sz, &cz);
    // The products are computed in double and narrowed to float once at the end, so rounding does
    // not build up over the three multiplications.
    Mat3 block = {{s[0], 0.0, 0.0}, {0.0, s[1], 0.0}, {0.0, 0.0, s[2]}};
    const Mat3 rx = {{1.0, 0.0, 0.0}, {0.0, cx, sx}, {0.0, -sx, cx}};
    const Mat3 ry = {{cy, 0.0, -sy}, {0.0, 1.0, 0.0}, {sy, 0.0, cy}};
    const Mat3 rz = {{cz, sz, 0.0}, {-sz, cz, 0.0}, {0.0, 0.0, 1.0}};
    // The order of the factors matters: with row vectors the leftmost acts first, so the scale
    // works along the object's own axes before any rotation turns them.
    Multiply3(block, rx, block);
    Multiply3(block, ry, block);
    Multiply3(block, rz, block);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) m.m[i][j] = static_cast<float>(block[i][j]);
        m.m[i][3] = 0.0f;
    }
    m._41 = t[0];
    m._42 = t[1];
    m._43 = t[2];
    m._44 = 1.0f;
    return m;
}

AnimatedMatrixChannel::AnimatedMatrixChannel(MatrixConfig config) : config_(std::move(config)) { Advance(0); }

void AnimatedMatrixChannel::Advance(std::int64_t frame, double fraction) {
    SetValue(ComposeMatrix(config_, frame, fraction));
}

// Writes the form flag and then all four tracks, whichever form is in use, so the tracks of the
// unused form also survive saving and loading. LoadChannel reads them in this same order.
bool AnimatedMatrixChannel::SaveChannel(KelFileSaver& saver) {
    std::vector<unsigned char> bytes;
    kel::PutU32(bytes, config_.useElements ? 1u : 0u);
    if (!AppendTrack(saver, config_.elements, "elements", &bytes) ||
        !AppendTrack(saver, config_.translation, "translation", &bytes) ||
        !AppendTrack(saver, config_.rotation, "rotation", &bytes) ||
        !AppendTrack(saver, config_.scale, "scale", &bytes)) {
        return false;
    }
    return Kel_MatrixChannel::SaveChannel(saver) && SaveBytes(saver, "DMTX", bytes);
}

bool AnimatedMatrixChannel::LoadChannel(KelFileLoader& loader, Kel_ChannelGroup* group) {
    if (!Kel_MatrixChannel::LoadChannel(loader, group)) return false;
    std::vector<unsigned char> bytes;
    const int found = LoadBytes(loader, "DMTX", &bytes);
    if (found <= 0) return found == 0;
    BlockReader reader(bytes);
    MatrixConfig config;
    std::uint32_t useElements = 0;
    std::string error;
    // Values other than 0 and 1 are refused instead of being taken as true. A 2 accepted here
    // would be saved as 1, and the file would not come back with the same bytes.
    if (!reader.U32(&useElements) || useElements > 1) return FailLoad(loader, "no valid form flag");
    config.useElements = useElements == 1;
    if (!reader.ReadTrack(&config.elements, 16, false, "elements", &error) ||
        !reader.ReadTrack(&config.translation, 3, false, "translation", &error) ||
        !reader.ReadTrack(&config.rotation, 3, false, "rotation", &error) ||
        !reader.ReadTrack(&config.scale, 3, false, "scale", &error)) {
        return FailLoad(loader, error);
    }
    if (!reader.AtEnd()) return FailLoad(loader, "bytes after the scale track");
    // Reached only after the flag, the four tracks and the end of the block have been checked, so
    // a failed load never leaves a mixture of old and new tracks.
    config_ = std::move(config);
    return true;
}

// --- object --------------------------------------------------------------

AnimatedObjectChannel::AnimatedObjectChannel()
    : AnimatedObjectChannel(Track::Constant({0, 0, 0}), Track::Constant({0, 0, 0})) {}

AnimatedObjectChannel::AnimatedObjectChannel(Track first, Track second)
    : first_track_(std::move(first)), second_track_(std::move(second)) {
    Advance(0);
}

// Both vectors are sampled at the same time and set in one call, so they always belong to the same
// frame.
void AnimatedObjectChannel::Advance(std::int64_t frame, double fraction) {
    SetVectors(VectorAt(first_track_, frame, fraction), VectorAt(second_track_, frame, fraction));
}

bool AnimatedObjectChannel::SaveChannel(KelFileSaver& saver) {
    std::vector<unsigned char> bytes;
    if (!AppendTrack(saver, first_track_, "first", &bytes) || !AppendTrack(saver, second_track_, "second", &bytes)) {
        return false;
    }
    return Kel_ObjectChannel::SaveChannel(saver) && SaveBytes(saver, "DOBJ", bytes);
}

bool AnimatedObjectChannel::LoadChannel(KelFileLoader& loader, Kel_ChannelGroup* group) {
    if (!Kel_ObjectChannel::LoadChannel(loader, group)) return false;
    std::vector<unsigned char> bytes;
    const int found = LoadBytes(loader, "DOBJ", &bytes);
    if (found <= 0) return found == 0;
    BlockReader reader(bytes);
    Track first, second;
    std::string error;
    if (!reader.ReadTrack(&first, 3, false, "first", &error) ||
        !reader.ReadTrack(&second, 3, false, "second", &error)) {
        return FailLoad(loader, error);
    }
    // Exactly two tracks make up the block; anything after them means it was not written by
    // SaveChannel in this form.
    if (!reader.AtEnd()) return FailLoad(loader, "bytes after the second track");
    first_track_ = std::move(first);
    second_track_ = std::move(second);
    return true;
}

// --- camera --------------------------------------------------------------

CameraConfig::CameraConfig()
    : eye(Track::Constant({0, 0, -10})), at(Track::Constant({0, 0, 0})), up(Track::Constant({0, 1, 0})) {}

// An orthographic camera uses the width and height and ignores the field of view and aspect. For a
// perspective one, an aspect of 0 or less means it is taken from the viewport: 800 by 600 gives
// about 1.333. The field of view is converted from degrees to radians, so 90 becomes about 1.571.
D3DXMATRIX CameraProjection(const CameraConfig& config) {
    if (config.orthographic) {
        return camera::OrthographicLeftHanded(config.width, config.height, config.nearZ, config.farZ);
    }
    const float aspect = config.aspect > 0.0f ? config.aspect
                                              : static_cast<float>(double(config.viewport.Width) /
                                                                   double(config.viewport.Height));
    const float fov = static_cast<float>(double(config.fovDegrees) * kPi / 180.0);
    return camera::PerspectiveLeftHanded(fov, aspect, config.nearZ, config.farZ);
}

#if defined(_WIN32)
// Configure also works while device_ is null: the configuration and the screen matrix are stored,
// and the calls to the device are skipped.
CameraChannel::CameraChannel() { Configure(CameraConfig()); }
#else
// The device and window handed to the base class are members of this same object, so the pointers
// are good only while the channel exists at this address.
CameraChannel::CameraChannel() : softwareWindow_(0, 0) {
    SetDevice(&softwareDevice_);
    SetWindowHandle(&softwareWindow_);
    Configure(CameraConfig());
}
#endif

// Copies the matrix into a plain D3DMATRIX, the type SetTransform takes. On Windows the transform
// is dropped when there is no device; elsewhere the software device is a member, so no check is
// needed.
void CameraChannel::PutTransform(D3DTRANSFORMSTATETYPE state, const D3DXMATRIX& matrix) {
    D3DMATRIX m;
    std::memcpy(&m, &matrix, sizeof m);
#if defined(_WIN32)
    if (device_ != nullptr) device_->SetTransform(state, &m);
#else
    softwareDevice_.SetTransform(state, &m);
#endif
}

// Stores the configuration first, because the projection and Advance are computed from config_. It
// then brings the projection, viewport, window position, screen matrix and view into line with it.
// A change of configuration should go through here, since assigning config_ alone would leave the
// device with the old state.
void CameraChannel::Configure(const CameraConfig& config) {
    config_ = config;
    PutTransform(D3DTS_PROJECTION, CameraProjection(config_));
#if defined(_WIN32)
    if (device_ != nullptr) device_->SetViewport(&config_.viewport);
#else
    softwareDevice_.SetViewport(&config_.viewport);
    softwareWindow_.MoveTo(config_.windowX, config_.windowY);
#endif
    SetScreenMatrix(camera::ScreenMatrix(config_.viewport));
    Advance(0);
}

// Sets only the view, as the eye, target and up vector are the only things here that are animated.
// The projection stays as Configure or Pose last set it.
void CameraChannel::Advance(std::int64_t frame, double fraction) {
    PutTransform(D3DTS_VIEW, camera::LookAtLeftHanded(VectorAt(config_.eye, frame, fraction),
                                                      VectorAt(config_.at, frame, fraction),
                                                      VectorAt(config_.up, frame, fraction)));
}

// Puts given matrices on the device without touching config_. A later Advance would replace the
// view but not the projection, so Unpose is what ends a pose.
void CameraChannel::Pose(const D3DXMATRIX& view, const D3DXMATRIX& projection) {
    PutTransform(D3DTS_VIEW, view);
    PutTransform(D3DTS_PROJECTION, projection);
}

// Computes the projection again from config_ and the view from the tracks at the given time, which
// undoes both halves of Pose.
void CameraChannel::Unpose(std::int64_t frame, double fraction) {
    PutTransform(D3DTS_PROJECTION, CameraProjection(config_));
    Advance(frame, fraction);
}

bool CameraChannel::SaveChannel(KelFileSaver& saver) {
    std::vector<unsigned char> bytes;
    if (!AppendTrack(saver, config_.eye, "eye", &bytes) || !AppendTrack(saver, config_.at, "at", &bytes) ||
        !AppendTrack(saver, config_.up, "up", &bytes)) {
        return false;
    }
    // From here on the values have no tags or lengths, so LoadChannel depends on their order: form
    // flag, six floats, four viewport integers, the two depth limits and the window position.
    kel::PutU32(bytes, config_.orthographic ? 1u : 0u);
    for (float f : {config_.fovDegrees, config_.aspect, config_.width, config_.height, config_.nearZ, config_.farZ}) {
        kel::PutF32(bytes, f);
    }
    for (std::uint32_t u : {config_.viewport.X, config_.viewport.Y, config_.viewport.Width, config_.viewport.Height}) {
        kel::PutU32(bytes, u);
    }
    kel::PutF32(bytes, config_.viewport.MinZ);
    kel::PutF32(bytes, config_.viewport.MaxZ);
    // A window position may be negative, so it is stored as its 32-bit pattern: -8 is written as
    // 4294967288 and becomes -8 again when loading casts it back to a signed integer.
    kel::PutU32(bytes, static_cast<std::uint32_t>(config_.windowX));
    kel::PutU32(bytes, static_cast<std::uint32_t>(config_.windowY));
    return Kel_DeviceChannel::SaveChannel(saver) && SaveBytes(saver, "DCAM", bytes);
}

bool CameraChannel::LoadChannel(KelFileLoader& loader, Kel_ChannelGroup* group) {
    if (!Kel_DeviceChannel::LoadChannel(loader, group)) return false;
    std::vector<unsigned char> bytes;
    const int found = LoadBytes(loader, "DCAM", &bytes);
    if (found <= 0) return found == 0;
    BlockReader reader(bytes);
    CameraConfig c;
    std::string error;
    if (!reader.ReadTrack(&c.eye, 3, false, "eye", &error) || !reader.ReadTrack(&c.at, 3, false, "at", &error) ||
        !reader.ReadTrack(&c.up, 3, false, "up", &error)) {
        return FailLoad(loader, error);
    }
    std::uint32_t ortho = 0, wx = 0, wy = 0;
    // Once ok is false, the && chains skip every later read, so one test after the last field
    // covers them all. The flag must be 0 or 1, as in the matrix block.
    bool ok = reader.U32(&ortho) && ortho <= 1;
    for (float* f : {&c.fovDegrees, &c.aspect, &c.width, &c.height, &c.nearZ, &c.farZ}) ok = ok && reader.F32(f);
    // DWORD is 32 bits wide everywhere, but not always std::uint32_t.
    for (DWORD* u : {&c.viewport.X, &c.viewport.Y, &c.viewport.Width, &c.viewport.Height}) {
        std::uint32_t value = 0;
        ok = ok && reader.U32(&value);
        *u = value;
    }
    ok = ok && reader.F32(&c.viewport.MinZ) && reader.F32(&c.viewport.MaxZ) && reader.U32(&wx) && reader.U32(&wy);
    if (!ok || !reader.AtEnd()) return FailLoad(loader, "the camera's settings are malformed");
    // The height is a divisor when the aspect comes from the viewport, so a viewport without area
    // is refused before Configure computes the projection.
    if (c.viewport.Width == 0 || c.viewport.Height == 0) return FailLoad(loader, "a viewport without area");
    c.orthographic = ortho == 1;
    c.windowX = static_cast<std::int32_t>(wx);
    c.windowY = static_cast<std::int32_t>(wy);
    // Applies the loaded camera to the device, viewport and screen matrix as well, and sets the
    // view for frame 0.
    Configure(c);
    return true;
}

// --- cursor --------------------------------------------------------------

CursorConfig::CursorConfig()
    : path(Track::Constant({0, 0})), state(Track::FromKeys(Track::Mode::Steps, 1, {0}, {0.0f})) {}

CursorPathChannel::CursorPathChannel(CursorConfig config) : config_(std::move(config)) { Advance(0); }

// Computes the sample without changing the channel, so any frame can be asked for. A path without
// two components gives the point from (0, 0), and a state track without one component gives state
// 0. Saving and loading accept whole-number states only, so truncation has no fraction to drop
// from them.
CursorSample CursorPathChannel::SampleAt(std::int64_t frame) const {
    float p[2] = {0.0f, 0.0f};
    float s = 0.0f;
    if (config_.path.Components() == 2) config_.path.Evaluate(frame, p);
    if (config_.state.Components() == 1) config_.state.Evaluate(frame, &s);
    CursorSample sample;
    sample.point = CursorPoint{RoundToInt32(p[0]), RoundToInt32(p[1])};
    sample.state = TruncateToInt32(s);
    return sample;
}

void CursorPathChannel::Advance(std::int64_t frame) {
    const CursorSample sample = SampleAt(frame);
    SetCursorPoint(sample.point);
    SetCursorState(sample.state);
}

// The states are checked before anything is written, with the same IsInt32 test as in LoadChannel,
// so a state such as 1.5 is reported when saving and not when the file is next opened.
bool CursorPathChannel::SaveChannel(KelFileSaver& saver) {
    // The states that loading accepts.
    for (float state : config_.state.Values()) {
        if (!IsInt32(state)) {
            saver.Fail("state: a cursor state of " + std::to_string(state) +
                       ", not a whole number from -2147483648 to 2147483647");
            return false;
        }
    }
    std::vector<unsigned char> bytes;
    if (!AppendTrack(saver, config_.path, "path", &bytes) || !AppendTrack(saver, config_.state, "state", &bytes)) {
        return false;
    }
    return Kel_CursorChannel::SaveChannel(saver) && SaveBytes(saver, "DCUR", bytes);
}

bool CursorPathChannel::LoadChannel(KelFileLoader& loader, Kel_ChannelGroup* group) {
    if (!Kel_CursorChannel::LoadChannel(loader, group)) return false;
    std::vector<unsigned char> bytes;
    const int found = LoadBytes(loader, "DCUR", &bytes);
    if (found <= 0) return found == 0;
    BlockReader reader(bytes);
    CursorConfig c;
    std::string error;
    // The path needs two components and must not be a step track, while the state needs one
    // component and must be one.
    if (!reader.ReadTrack(&c.path, 2, false, "path", &error) ||
        !reader.ReadTrack(&c.state, 1, true, "state", &error)) {
        return FailLoad(loader, error);
    }
    if (!reader.AtEnd()) return FailLoad(loader, "bytes after the state track");
    for (float state : c.state.Values()) {
        if (!IsInt32(state)) {
            return FailLoad(loader, "state: a cursor state of " + std::to_string(state) +
                                        ", not a whole number from -2147483648 to 2147483647");
        }
    }
    config_ = std::move(c);
    // Samples frame 0 of the new configuration, so the point and state held by the base class
    // match the loaded tracks before the first Advance.
    Advance(0);
    return true;
}

// --- settings ------------------------------------------------------------

SceneSettings::SceneSettings() : timeStep(Track::Constant({1.0f})) {}

// Every settings channel starts with this name, whether it is built from a scene or by the
// factory.
SceneSettingsChannel::SceneSettingsChannel(SceneSettings settings) : settings_(std::move(settings)) {
    SetChannelName("settings");
}

namespace {

// "DINI": the values operators start from, when they are not saved with
// the operator itself (storeCurrentValue off): a count, then for each its
// position in the file (uint32, increasing) and x, y, z.
constexpr std::uint32_t kInitialEntryBytes = 4 + 12;

// Compares bits and not values, so a negative zero counts as different: (-0.0, 0, 0) equals zero
// under == but is still recorded and saved with its sign.
bool IsZeroBits(const D3DXVECTOR3& v) {
    const D3DXVECTOR3 zero = {0.0f, 0.0f, 0.0f};
    return std::memcmp(&v, &zero, sizeof v) == 0;
}

}  // namespace

// Encodes and checks all the settings first, then writes the base class's data, DSCN and, when
// there are entries, DINI. The frame count is tested against 1 to kMaxFrames before it is narrowed
// to 32 bits.
bool SceneSettingsChannel::SaveChannel(KelFileSaver& saver) {
    std::vector<unsigned char> bytes;
    if (settings_.frames < 1 || settings_.frames > kMaxFrames) {
        saver.Fail("a run of " + std::to_string(settings_.frames) + " frames; a run has 1 to " +
                   std::to_string(kMaxFrames));
        return false;
    }
    if (!AppendText(saver, settings_.title, "a title", &bytes)) return false;
    kel::PutU32(bytes, static_cast<std::uint32_t>(settings_.frames));
    if (!AppendTrack(saver, settings_.timeStep, "time step", &bytes)) return false;
    kel::PutU32(bytes, static_cast<std::uint32_t>(settings_.show.size()));
    for (const std::string& name : settings_.show) {
        if (!AppendText(saver, name, "a name to show", &bytes)) return false;
    }

    // An operator's value before its first evaluation (a scene's initial)
    // is the operator's own only when it saves its value; the others' are
    // kept here, in the order of the file.
    std::vector<std::pair<long, D3DXVECTOR3>> entries;
    const Kel_ChannelGroup* group = saver.Group();
    for (const auto& [op, value] : initial_) {
        // Operators are stored by their position in the group being saved, since pointers mean
        // nothing in a file. One that is not in the group has position -1 and is left out, and
        // without a group no entries are written.
        const long position = group != nullptr ? group->PositionOf(op) : -1;
        if (position >= 0) entries.emplace_back(position, value);
    }
    // initial_ is in the order the values were set, but loading demands increasing positions.
    // Operators set at positions 7 and 3 are written as 3 and 7, in a block of 4 + 2 * 16 = 36
    // bytes.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<unsigned char> initial;
    kel::PutU32(initial, static_cast<std::uint32_t>(entries.size()));
    for (const auto& [position, value] : entries) {
        kel::PutU32(initial, static_cast<std::uint32_t>(position));
        kel::PutF32(initial, value.x);
        kel::PutF32(initial, value.y);
        kel::PutF32(initial, value.z);
    }
    if (!Kel_Channel::SaveChannel(saver) || !SaveBytes(saver, "DSCN", bytes)) return false;
    // With no entries the block is omitted and the save still succeeds; LoadChannel reads a
    // missing DINI as no initial values.
    return entries.empty() || SaveBytes(saver, "DINI", initial);
}

bool SceneSettingsChannel::LoadChannel(KelFileLoader& loader, Kel_ChannelGroup* group) {
    if (!Kel_Channel::LoadChannel(loader, group)) return false;
    std::vector<unsigned char> bytes;
    const int found = LoadBytes(loader, "DSCN", &bytes);
    if (found < 0) return false;
    // Starts from the present settings, so a file without DSCN keeps them, and changes stay in
    // this copy until both blocks have been checked.
    SceneSettings s = settings_;
    if (found > 0) {
        BlockReader reader(bytes);
        std::uint32_t frames = 0, count = 0;
        std::string error;
        if (!reader.String(&s.title) || !reader.U32(&frames)) return FailLoad(loader, "the settings are malformed");
        if (frames < 1 || frames > kMaxFrames) {
            return FailLoad(loader, "a run of " + std::to_string(frames) + " frames; a run has 1 to " +
                                        std::to_string(kMaxFrames));
        }
        if (!reader.ReadTrack(&s.timeStep, 1, false, "time step", &error)) return FailLoad(loader, error);
        // Each name takes at least its 4-byte length.
        if (!reader.U32(&count) || count > reader.Left() / 4) {
            return FailLoad(loader, "the list of channels to show is malformed");
        }
        s.frames = frames;
        // The count was limited by the bytes left before this allocation, so a damaged count
        // cannot ask for a huge list: with 40 bytes left, at most 10 names are accepted.
        s.show.assign(count, std::string());
        for (std::string& name : s.show) {
            if (!reader.String(&name)) return FailLoad(loader, "the list of channels to show is malformed");
        }
        if (!reader.AtEnd()) return FailLoad(loader, "bytes after the settings");
    }

    // The initial values, checked whole before any operator is given one.
    std::vector<std::pair<Kel_Channel*, D3DXVECTOR3>> initial;
    const int hasInitial = LoadBytes(loader, "DINI", &bytes);
    if (hasInitial < 0) return false;
    if (hasInitial > 0) {
        BlockReader reader(bytes);
        std::uint32_t count = 0;
        // The count is read first, so Left covers the entries alone and must be exactly 16 bytes
        // for each. In a 36-byte block 32 are left, so only a count of 2 passes. The division
        // comes before the multiplication to keep the product from overflowing where size_t has 32
        // bits.
        if (!reader.U32(&count) || count > reader.Left() / kInitialEntryBytes ||
            reader.Left() != std::size_t{count} * kInitialEntryBytes) {
            return FailLoad(loader, "the initial values are malformed");
        }
        initial.reserve(count);
        std::uint32_t previous = 0;
        for (std::uint32_t k = 0; k < count; ++k) {
            std::uint32_t position = 0;
            D3DXVECTOR3 v;
            // The results of these four reads are not tested because the size check above already
            // ensures that every entry is complete.
            reader.U32(&position);
            reader.F32(&v.x);
            reader.F32(&v.y);
            reader.F32(&v.z);
            // Positions must strictly increase, which also rules out two values for one operator:
            // 3, 7, 7 fails at the second 7. The first entry is exempt, so position 0 is allowed.
            if (k > 0 && position <= previous) {
                return FailLoad(loader, "initial values out of channel order at channel " + std::to_string(position));
            }
            previous = position;
            Kel_Channel* channel = group != nullptr ? group->At(position) : nullptr;
            // This test is what makes the cast in SetInitialValue valid, so it must come before
            // the channel is added to the list.
            if (!IsOperator(channel)) {
                return FailLoad(loader, "an initial value for channel " + std::to_string(position) +
                                            ", which is not a vector operator of the file");
            }
            initial.emplace_back(channel, v);
        }
    }
    // Nothing below can refuse the file any more, so the settings and the list of initial values
    // are replaced together. The old list is cleared first because SetInitialValue appends to it.
    settings_ = std::move(s);
    initial_.clear();
    for (const auto& [op, value] : initial) SetInitialValue(op, value);
    return true;
}

// Sets the operator's current vector and remembers the value for the DINI block. The cast is
// unchecked, so op must be a vector operator and not null.
void SceneSettingsChannel::SetInitialValue(Kel_Channel* op, const D3DXVECTOR3& value) {
    // An operator is a vector channel: its type record names the vector
    // channel as its base type.
    static_cast<Vop_VectorChannel*>(op)->SetVector(value);
    // A value whose bits are all zero is set on the operator but not remembered, so it takes no
    // entry in the file.
    if (!IsZeroBits(value)) initial_.emplace_back(op, value);
}

}  // namespace vop_host
