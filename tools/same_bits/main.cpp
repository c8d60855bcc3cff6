// same_bits: the exact results of the math functions and of every
// operation code for a fixed set of inputs, on standard output. Two builds
// agree when their outputs are identical (scripts/compare-legs.sh).
//
//   same_bits > results.txt
//
// A summary (line count) goes to standard error.
#include <cstdio>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "same_bits.h"

int main(int argc, char** argv) {
    if (argc > 1) {
        std::fprintf(stderr, "usage: %s > results.txt\n", argv[0]);
        return 2;
    }
#if defined(_WIN32)
    // "\n", not "\r\n": the two legs' outputs are compared byte for byte.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);

    const same_bits::Inputs inputs = same_bits::BuildInputs();
    std::fputs("same_bits 1\n", stdout);
    same_bits::PrintTables(inputs);
    same_bits::DumpMath(inputs);
    same_bits::DumpOperations(inputs);

    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "same_bits: writing the results failed\n");
        return 1;
    }
    std::fprintf(stderr, "same_bits: %lu lines\n", same_bits::LineCount() + 1);
    return 0;
}
