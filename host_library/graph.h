// Building a framework graph from a scene, and finding the channels of a
// graph by what they are.
#ifndef VOP_HOST_GRAPH_H
#define VOP_HOST_GRAPH_H

#include <string>
#include <unordered_map>
#include <vector>

#include "channel_types.h"
#include "framework/kel_framework.h"
#include "operator_settings.h"
#include "scene.h"
#include "stop.h"

namespace vop_host {

// Puts the scene's channels into the framework's graph, in this order: the
// run's settings, the camera and the cursor (made the framework's shared
// device and cursor channels, so that every operator obtains them), the
// value channels, the operators (created by the vector operator module,
// which must be registered), then the operand links. Fails with the
// message "interrupted" when stop asks for it (asked every few thousand
// channels and links). Only in the builds that read scenes (not on the leg
// in the Microsoft C++ ABI, whose scene reader is a library of its own).
bool BuildGraph(const Scene& scene, Kel_Framework& framework, std::string* error, const StopRequest& stop = {});

// The run's settings kept in the graph, or null when it holds none.
SceneSettingsChannel* FindSettings(const Kel_Framework& framework);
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

}  // namespace vop_host

#endif  // VOP_HOST_GRAPH_H
