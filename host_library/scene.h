// Scenes: a TOML file that describes the channels of a
// graph, the camera and the cursor, the vector operators with their
// operation codes and operand links, and how long to run.
//
// Reading a scene checks everything that can be checked before the graph
// is built: unknown keys, wrong value types, duplicate names, links to
// unknown channels or to channels of the wrong kind. Every problem is
// reported with the file, line and column it is about.
#ifndef VOP_HOST_SCENE_H
#define VOP_HOST_SCENE_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "channel_types.h"
#include "diagnostics.h"
#include "stop.h"
#include "track.h"

namespace vop_host {

// The interface a channel of the scene offers.
enum class ChannelKind { Vector, Float, Matrix, Object, Device, Cursor };
const char* KindName(ChannelKind kind);

// What a scene declares: a value channel, an operand link of an operator,
// an operator; with the places in the file they were declared at.
struct ChannelDecl {
    std::string name;
    SourcePos pos;
    ChannelKind kind = ChannelKind::Vector;
    Track value;  // vector (3) and float (1) channels

    // Matrix channels: the matrix; object channels: the two vectors. Held
    // apart, as most channels of a large scene are vectors and floats.
    const MatrixConfig& Matrix() const;
    const Track& First() const;
    const Track& Second() const;
    MatrixConfig& Matrix();
    Track& First();
    Track& Second();

    ChannelDecl();
    ChannelDecl(const ChannelDecl& other);
    ChannelDecl(ChannelDecl&& other) noexcept;
    ChannelDecl& operator=(const ChannelDecl& other);
    ChannelDecl& operator=(ChannelDecl&& other) noexcept;
    ~ChannelDecl();

private:
    struct Extra;
    static const Extra& NoExtra();
    Extra& Own();
    std::unique_ptr<Extra> extra_;
};

struct OperandDecl {
    std::string key;  // "v0", "f0", "m0", "o0"
    char kind = 'v';
    int index = 0;
    std::string target;
    SourcePos pos;            // of the target's name
    std::int64_t length = 1;  // the characters of the target's name as written
    SourcePos keyPos;         // of the key
};

struct OperatorDecl {
    std::string name;
    SourcePos pos;
    std::int32_t code = 0;
    SourcePos codePos;
    bool store = false;
    bool hasInitial = false;
    D3DXVECTOR3 initial = {0.0f, 0.0f, 0.0f};
    std::vector<OperandDecl> operands;
    const OperandDecl* FindOperand(char kind, int index) const;
};

struct Scene {
    std::string file;
    SceneSettings settings;
    bool hasCamera = false;
    CameraConfig camera;
    bool hasCursor = false;
    CursorConfig cursor;
    std::vector<ChannelDecl> channels;
    std::vector<OperatorDecl> operators;
};

// Names the scene gives its camera and cursor.
inline constexpr const char* kCameraName = "camera";
inline constexpr const char* kCursorName = "cursor";
// The most frames a run may have.
inline constexpr std::int64_t kMaxFrames = 1000000;
// The longest scene read: one whose reading fits in 2 GiB, at 30 bytes of
// memory for every byte of it at most (the graph, the channels' and
// operators' declarations, and, for a scene not written as [[channel]]
// and [[operator]] tables, the TOML parser's tree of all of it).
inline constexpr std::size_t kMaxSceneBytes = std::size_t{64} << 20;

// Parses scene text; file names the source in diagnostics. True when there
// is no error (warnings may have been added). When stop asks for it, the
// reading ends within a small fraction of a second, false, with what it
// found until then: the host tells a stop by its own request.
bool ParseScene(std::string_view text, const std::string& file, Scene* scene, Diagnostics* diagnostics,
                const StopRequest& stop = {});

}  // namespace vop_host

#endif  // VOP_HOST_SCENE_H
