// Writes the seed corpora of the fuzzers: valid project files (the small
// graphs of fuzz_graph.cpp and every example scene, built and saved) and
// the example scenes themselves.
//   project_file_seeds <examples folder> <project seed folder> <scene seed folder>
#include <cstdio>

#include "fuzz_graph.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <examples folder> <project seed folder> <scene seed folder>\n", argv[0]);
        return 2;
    }
    return fuzz::WriteSeeds(argv[1], argv[2], argv[3]) ? 0 : 1;
}
