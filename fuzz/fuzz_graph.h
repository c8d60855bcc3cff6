// The framework the fuzz target and the seed program share: the types a
// project file may name, and the small graphs the seeds are made from.
#ifndef FUZZ_FUZZ_GRAPH_H
#define FUZZ_FUZZ_GRAPH_H

#include <string>
#include <utility>
#include <vector>

#include "framework/kel_framework.h"

namespace fuzz {

// Registers every type a project file of the demo host may name: the
// vector channel module's, the operator (through the module's factory)
// and the demo host's own channel types, beside the framework's.
void RegisterTypes(Kel_Framework& framework);

// Evaluates the graph for a few frames as the demo host does: each frame
// every animated channel is brought to it, then every channel is read
// through the interface it offers, on a stack sized from the graph's depth.
// False (nothing evaluated) when the host would refuse the graph as too
// deep.
bool Evaluate(Kel_Framework& framework, int frames);

// Writes the seed corpora: the small graphs below and every example scene
// as project files into projectFolder, the example scenes themselves into
// sceneFolder. False with a message on stderr on failure.
bool WriteSeeds(const std::string& examplesFolder, const std::string& projectFolder, const std::string& sceneFolder);

// Named small graphs, each built into a fresh framework by its function.
std::vector<std::pair<std::string, void (*)(Kel_Framework&)>> SeedGraphs();

}  // namespace fuzz

#endif  // FUZZ_FUZZ_GRAPH_H
