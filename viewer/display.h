// The viewer's window and its Direct3D 8 device, and what a frame draws on
// it: a grid on z = 0 with the x, y and z axes in colour, a marker for each
// shown vector in world space with a trail for picks and filters and a
// dashed drop line to z = 0 from those off the plane, screen positions
// (codes 15 and 27) as outlined marks, each value's label, picks on top of
// them, and the overlay's legend, status, messages and help over it all.
#ifndef VIEWER_DISPLAY_H
#define VIEWER_DISPLAY_H

#include <windows.h>
#include <d3d8.h>

#include <string>
#include <vector>

#include "frame_clock.h"
#include "input_events.h"
#include "overlay.h"
#include "projection.h"
#include "scene_host.h"
#include "text.h"

namespace viewer {

// The colours, as 0xRRGGBB.
inline constexpr DWORD kClearColour = 0x181A20;
inline constexpr DWORD kGridColour = 0x464A54;
inline constexpr DWORD kXAxisColour = 0xE63C3C;
inline constexpr DWORD kYAxisColour = 0x3CC850;
inline constexpr DWORD kZAxisColour = 0x4C8CFF;
// The grid's half extent and the axes' half length, in world units.
inline constexpr int kGridExtent = 10;
// A marker's half side, in pixels: picks, other world points; the outline
// of a screen position.
inline constexpr int kPickHalf = 5;
inline constexpr int kMarkerHalf = 3;
inline constexpr int kScreenMarkHalf = 8;

// How many values get colours of their own before the palette repeats.
inline constexpr std::size_t kPaletteSize = 12;
// The colour of the i-th shown value: the legend's swatch, the marker, the
// label's text; its trail at half the brightness, its drop line at three
// quarters.
DWORD ValueColour(const ShownValue& value, std::size_t index);
DWORD TrailColour(DWORD rgb);
DWORD DropColour(DWORD rgb);

// What a frame drew, on the screen: for checks of its pixels.
struct Sketch {
    struct Segment {
        ScreenPoint a, b;
    };
    struct Box {
        double x, y;
        int half;
    };
    std::vector<Segment> lines;  // grid, axes and trails
    std::vector<Box> boxes;      // markers
    std::vector<Box> picks;      // pick markers, on top
    Segment axes[3];             // x, y, z, as drawn
    bool axisShown[3] = {false, false, false};
    std::vector<TextBox> text;   // the overlay's boxes
};

// Key presses and window changes since they were last taken.
struct WindowEvents {
    bool quit = false;
    bool pause = false;
    bool restart = false;
    bool resized = false;
    std::vector<PointerEvent> pointer;  // the mouse's buttons, moves and wheel
    std::vector<KeyPress> keys;         // every key pressed
    TimeKeys time;                      // the keys of the track time
};

class Display {
public:
    Display() = default;
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // A framed window whose client area is width x height, its frame at
    // (x, y) on the screen, and a device on it.
    bool Open(int x, int y, int width, int height, std::string* error);

    HWND Window() const { return window_; }
    IDirect3DDevice8* Device() const { return device_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    POINT ClientOrigin() const;

    // Handles the window's messages; returns and clears what happened.
    WindowEvents Pump();
    // After a resize: the back buffer takes the client area's size. False
    // when the device could not be reset (it is tried again next frame).
    bool FollowClientSize();

    // Draws a frame of the values shown into the back buffer (between
    // BeginScene and EndScene), with the overlay telling status.
    void Draw(const std::vector<ShownValue>& shown, const Projection& projection, const Status& status,
              Sketch* sketch);
    void Present();
    // The frame rate the overlay measures (over half a second of frames).
    double FramesPerSecond() const { return overlay_.FramesPerSecond(); }
    void SetTitle(const std::string& text);

private:
    D3DPRESENT_PARAMETERS PresentParameters() const;
    bool ResetDevice();

    HWND window_ = nullptr;
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;
    D3DFORMAT format_ = D3DFMT_UNKNOWN;
    WindowEvents events_;
    Font font_;
    Overlay overlay_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace viewer

#endif  // VIEWER_DISPLAY_H
