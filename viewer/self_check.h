// The viewer's check of its own frame: the back buffer read before Present
// (GetBackBuffer, CopyRects into an image surface of the same format,
// LockRect; the front buffer reads black under Wine), and its pixels held
// against what the matrices put where: the clear colour where nothing is
// drawn, each pick's marker under its projected value, the axes on their
// projected lines; and each pick against the real pointer, on its own: the
// pointer's client point (the frame's cursor sample through the viewer's
// own window) unprojected through the device's matrices into a line of the
// world, on which the pick's value must lie, under a marker.
#ifndef VIEWER_SELF_CHECK_H
#define VIEWER_SELF_CHECK_H

#include <windows.h>
#include <d3d8.h>

#include <cstdint>

#include "display.h"
#include "projection.h"
#include "scene_host.h"

namespace viewer {

struct CheckCount {
    int passed = 0;
    int failed = 0;
};

// The real pointer of the frame: its point in the window's client area.
struct Pointer {
    POINT client;
    bool onScreen;
    std::int32_t state;  // 1: the button held, the picks keep their values
};

// Prints a line for each failed check.
CheckCount SelfCheck(IDirect3DDevice8* device, const SceneHost& host, const Projection& projection,
                     const Sketch& sketch, int width, int height, const Pointer& pointer);

}  // namespace viewer

#endif  // VIEWER_SELF_CHECK_H
