// Matrices written out in the tests as they are laid out in memory: sixteen
// numbers, row by row. Plain C++ (no test framework), for every test program,
// the host programs of the leg in the Microsoft C++ ABI too.
#ifndef TESTS_SUPPORT_MATRIX_LITERAL_H
#define TESTS_SUPPORT_MATRIX_LITERAL_H

#include <cstring>
#include <initializer_list>

#include "kel/d3dx_types.h"

// The numbers after the sixteenth are passed over; those missing are 0.
inline D3DXMATRIX Matrix(std::initializer_list<float> rowMajor) {
    D3DXMATRIX m;
    std::memset(&m, 0, sizeof m);
    int i = 0;
    for (float v : rowMajor) {
        if (i < 16) m.m[i / 4][i % 4] = v;
        ++i;
    }
    return m;
}

inline D3DXMATRIX IdentityMatrix() { return Matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}); }

#endif  // TESTS_SUPPORT_MATRIX_LITERAL_H
