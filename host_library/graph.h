// Building a framework graph from a scene, and running a graph frame by
// frame while the values of the channels asked for are recorded.
#ifndef DEMO_GRAPH_H
#define DEMO_GRAPH_H

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "demo_channels.h"
#include "framework/kel_framework.h"
#include "operator_settings.h"
#include "scene.h"

namespace demo {

// Puts the scene's channels into the framework's graph, in this order: the
// run's settings, the camera and the cursor (made the framework's shared
// device and cursor channels, so that every operator obtains them), the
// value channels, the operators (created by the vector operator module,
// which must be registered), then the operand links.
bool BuildGraph(const Scene& scene, Kel_Framework& framework, std::string* error);

// The run's settings kept in the graph, or null when it holds none.
DemoSceneChannel* FindSettings(const Kel_Framework& framework);
// The graph's channel with this name, or null (the first one, when
// several share it).
Kel_Channel* FindChannel(const Kel_Framework& framework, const std::string& name);
// The same by hashing, for many names: built once for a graph.
class ChannelNames {
public:
    explicit ChannelNames(const Kel_Framework& framework);
    Kel_Channel* Find(const std::string& name) const;

private:
    std::unordered_map<std::string, Kel_Channel*> byName_;
};
// Whether every name is a channel of the graph that can be shown (a vector
// or float channel). False with a message for the first that is not, with
// the closest name when there is one.
bool CheckShown(const Kel_Framework& framework, const std::vector<std::string>& names, std::string* error);

// The framework's message about a project file it could not load
// ("channel 5 (VectorOperator ...): offset 665: ..."), as a diagnostic at
// its byte offset.
Diagnostic ProjectLoadError(const std::string& file, const std::string& message);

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

// Runs the graph: for each frame, BeginFrame, the time step, every animated
// channel brought to the frame, then each channel asked for read once (so
// each operator evaluates at most once per frame).
bool RunGraph(Kel_Framework& framework, const SceneSettings& settings, const Progress& progress, RunResult* result,
              std::string* error);

}  // namespace demo

#endif  // DEMO_GRAPH_H
