// The vector, matrix and plane types that the host, its channels and every
// module share: three float32 x, y, z; sixteen float32 row by row (element
// _rc is row r, column c, counted from 1; points are row vectors on the
// left, row 4 is the translation); a plane's a, b, c, d.
#ifndef KEL_SDK_D3DX_TYPES_H
#define KEL_SDK_D3DX_TYPES_H

#include <cstddef>

struct D3DXVECTOR3 {
    float x;
    float y;
    float z;
};

struct D3DXMATRIX {
    union {
        struct {
            float _11, _12, _13, _14;
            float _21, _22, _23, _24;
            float _31, _32, _33, _34;
            float _41, _42, _43, _44;
        };
        float m[4][4];
    };

    // Element (row, col), both counted from 0.
    float& operator()(int row, int col) { return m[row][col]; }
    float operator()(int row, int col) const { return m[row][col]; }
};

struct D3DXPLANE {
    float a;
    float b;
    float c;
    float d;
};

static_assert(sizeof(D3DXVECTOR3) == 12, "D3DXVECTOR3 is three float32");
static_assert(offsetof(D3DXVECTOR3, y) == 4 && offsetof(D3DXVECTOR3, z) == 8,
              "D3DXVECTOR3 holds x, y, z in order");
static_assert(sizeof(D3DXMATRIX) == 64, "D3DXMATRIX is sixteen float32");
static_assert(sizeof(D3DXPLANE) == 16, "D3DXPLANE is four float32");
static_assert(offsetof(D3DXPLANE, d) == 12, "D3DXPLANE holds a, b, c, d in order");

#endif  // KEL_SDK_D3DX_TYPES_H
