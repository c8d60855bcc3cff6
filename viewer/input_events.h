// What the window's messages tell of the mouse and the keys, in the order
// they came, for the camera in the user's hand and the overlay.
#ifndef VIEWER_INPUT_EVENTS_H
#define VIEWER_INPUT_EVENTS_H

#include <windows.h>

namespace viewer {

// Mouse buttons by the numbers X11 and xdotool give them.
enum class MouseButton { Left = 1, Middle = 2, Right = 3 };

struct PointerEvent {
    enum class Kind { Press, Release, Move, Wheel };
    Kind kind = Kind::Move;
    MouseButton button = MouseButton::Left;  // Press and Release
    int x = 0;                               // the client point
    int y = 0;
    int wheel = 0;  // Wheel: steps away from the user, in WHEEL_DELTA units (120 a notch)
    unsigned held = 0;  // Move: the buttons held (MK_LBUTTON, MK_MBUTTON, MK_RBUTTON)
};

struct KeyPress {
    WPARAM key = 0;       // the virtual key
    bool repeat = false;  // the key's auto-repeat, not a new press
};

}  // namespace viewer

#endif  // VIEWER_INPUT_EVENTS_H
