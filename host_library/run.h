// Running a graph for a number of frames, as the demo host runs a scene,
// and keeping the values of the channels it shows.
#ifndef HOST_LIBRARY_RUN_H
#define HOST_LIBRARY_RUN_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "channel_types.h"
#include "framework/kel_framework.h"
#include "session.h"

namespace vop_host {

// The values of one channel over the frames.
struct Series {
    std::string name;
    int components = 3;       // 3 for vector channels, 1 for float channels
    std::int32_t code = -1;   // the operation code of an operator, -1 otherwise
    bool isOperator = false;
    std::vector<float> values;  // frames x components
};

struct RunResult {
    std::string title;
    std::int64_t frames = 0;
    std::vector<Series> series;
    // Whether an operator of the graph picks under the cursor (code 19).
    bool picking = false;
    // The shared cursor's point and state at each frame, when it follows a path.
    bool hasCursor = false;
    std::vector<CursorPoint> cursorPoints;
    std::vector<std::int32_t> cursorStates;
};

// The most values a run keeps (frames times the columns of the channels
// shown): 256 MiB of float32.
inline constexpr std::uint64_t kMaxRunValues = std::uint64_t{1} << 26;

// Called after each frame with the number of frames done and the total;
// false stops the run there (it then fails with the message "interrupted").
using Progress = std::function<bool(std::int64_t done, std::int64_t total)>;

// Runs the graph for the settings' frames, each a frame step
// (frame_step.h) with the input the scene gives itself, on a thread whose
// stack holds the deepest nesting of evaluations the graph's links allow;
// keeps the values of the channels the settings show. Fails with a message
// for a graph too deep, a channel to show that is not there or cannot be
// shown, or a run whose values would not fit.
bool RunGraph(Kel_Framework& framework, const SceneSettings& settings, const Progress& progress, RunResult* result,
              std::string* error);

// The camera and the cursor a host shares with every graph that brings
// none of its own, as the viewer does (its window's camera from (0, 0, -10)
// and the mouse): shared with the framework before a graph is built or
// loaded in it.
class HostDefaults {
public:
    HostDefaults() = default;
    HostDefaults(const HostDefaults&) = delete;
    HostDefaults& operator=(const HostDefaults&) = delete;
    void ShareWith(Kel_Framework& framework);
    // The graph's own camera and cursor, or these.
    CameraChannel* Camera(const Kel_Framework& framework);
    CursorPathChannel* Cursor(const Kel_Framework& framework);

private:
    CameraChannel camera_;
    CursorPathChannel cursor_;
};

// Builds the graph anew in the framework (its defaults shared again
// first); false with a message when it cannot.
using Rebuild = std::function<bool(std::string* error)>;

// Runs the frames of a session (session.h) in place of the scene's own, as
// the host that recorded it did: each frame's recorded input, its cursor
// moved with the camera's window; a held frame evaluates nothing (its
// values are the last ones); before a frame the session built the graph
// anew for, rebuild. One row of values per frame. Fails as RunGraph does,
// and with rebuild's message.
bool RunSession(Kel_Framework& framework, const SceneSettings& settings, const std::vector<SessionFrame>& session,
                HostDefaults& defaults, const Rebuild& rebuild, const Progress& progress, RunResult* result,
                std::string* error);

}  // namespace vop_host

#endif  // HOST_LIBRARY_RUN_H
