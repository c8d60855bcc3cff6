// The framework the fuzz target and the seed program share: the types a
// project file may name, and the small graphs the seeds are made from.
#ifndef FUZZ_FUZZ_GRAPH_H
#define FUZZ_FUZZ_GRAPH_H

#include <string>
#include <utility>
#include <vector>

#include "framework/kel_framework.h"

namespace fuzz {

// Registers the vector channel module's type and the operator (through the
// module's factory) beside the framework's own types.
void RegisterTypes(Kel_Framework& framework);

// Named small graphs, each built into a fresh framework by its function.
std::vector<std::pair<std::string, void (*)(Kel_Framework&)>> SeedGraphs();

}  // namespace fuzz

#endif  // FUZZ_FUZZ_GRAPH_H
