// Writes the seed corpus of the project-file fuzzer: one valid file for
// each of the small graphs in fuzz_graph.cpp, into the folder given.
//   project_file_seeds <folder>
#include <cstdio>
#include <string>

#include "framework/kel_framework.h"
#include "framework/project_file.h"
#include "fuzz_graph.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    for (const auto& seed : fuzz::SeedGraphs()) {
        Kel_Framework framework;
        fuzz::RegisterTypes(framework);
        seed.second(framework);
        const std::string path = std::string(argv[1]) + "/" + seed.first + ".kelp";
        std::string error;
        if (!Kel_SaveProjectFile(framework, path, &error)) {
            std::fprintf(stderr, "%s: %s\n", seed.first.c_str(), error.c_str());
            return 1;
        }
    }
    return 0;
}
