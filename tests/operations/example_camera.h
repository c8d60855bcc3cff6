// The example camera as fixed float32 matrices, for the rows of the camera
// operations whose expected bits come from the float32 step-by-step
// reference (tools/order_search): at (3, 4, -10) looking at (0, 1, 0) with up
// (0, 1, 0); a perspective projection of pi/4, aspect 4/3, near 1, far 100;
// an orthographic one of 20 x 15, near 1, far 100; the screen matrix of an
// 800 x 600 viewport. Each element was computed in double from its
// definition and rounded once (as camera/ does), then written down here so
// that the rows depend on no platform's trigonometry.
//
// Included by one test file per group; everything stays local to that file.
#ifndef TESTS_OPERATIONS_EXAMPLE_CAMERA_H
#define TESTS_OPERATIONS_EXAMPLE_CAMERA_H

#include "math/vector_math.h"
#include "support/mocks.h"

namespace {

inline D3DXMATRIX FixedExampleView() {
    return Matrix({0.95782626f, -0.07935755f, -0.2761724f, 0,  //
                   -0.0f, 0.9611081f, -0.2761724f, 0,          //
                   0.28734788f, 0.26452518f, 0.9205746f, 0,    //
                   -0.0f, -0.9611081f, 11.138953f, 1});
}

inline D3DXMATRIX FixedExamplePerspective() {
    return Matrix({1.8106601f, 0, 0, 0, 0, 2.4142137f, 0, 0, 0, 0, 1.010101f, 1, 0, 0, -1.010101f, 0});
}

inline D3DXMATRIX FixedExampleOrthographic() {
    return Matrix({0.1f, 0, 0, 0, 0, 0.13333334f, 0, 0, 0, 0, 0.01010101f, 0, 0, 0, -0.01010101f, 1});
}

inline D3DXMATRIX FixedExampleScreen() {
    return Matrix({400, 0, 0, 0, 0, -300, 0, 0, 0, 0, 1, 0, 400, 300, 0, 1});
}

}  // namespace

#endif  // TESTS_OPERATIONS_EXAMPLE_CAMERA_H
