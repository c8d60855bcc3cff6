// What the window tells in text over the scene: each shown value's name and
// value beside its marker, a legend (a swatch of each value's colour, its
// name and value, under the scene's title), the frame rate and the pause,
// the camera, the full text of an error, a passing message and the help.
// Laid out anew each frame, in screen space; the boxes it drew are kept for
// the protocol's text line and for the checks of the pixels.
#ifndef VIEWER_OVERLAY_H
#define VIEWER_OVERLAY_H

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "projection.h"
#include "scene_host.h"
#include "text.h"

namespace viewer {

// The text colours, as 0xRRGGBB.
inline constexpr DWORD kTextColour = 0xD8DCE4;
inline constexpr DWORD kQuietTextColour = 0x98A0B0;
inline constexpr DWORD kErrorTextColour = 0xFF7A70;
inline constexpr DWORD kPausedTextColour = 0xFFE08A;
// The panels under text: the clear colour, mostly opaque.
inline constexpr DWORD kPanelColour = 0x181A20;
inline constexpr DWORD kPanelAlpha = 0xD8;

// A vertex in screen space with a colour.
struct ScreenVertex {
    float x, y, z, rhw;
    DWORD colour;  // 0xAARRGGBB
};
inline constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// What the frame's text tells besides the values.
struct Status {
    std::string title;    // the scene's
    std::string error;    // the last load's error; empty: none
    bool paused = false;
    bool userCamera = false;  // the camera in the user's hand, not the scene's
    bool help = false;        // the help is shown
    std::string message;      // a passing message; empty: none
};

// A box of the overlay: what it is ("label", "swatch", "legend", "status",
// "error", "message", "help"), the value it belongs to, where, and its text.
struct TextBox {
    std::string kind;
    std::string name;
    double x = 0, y = 0, w = 0, h = 0;
    std::string text;
};

// How a value reads: "x, y, z" or the float's number.
std::string ValueText(const ShownValue& value);

class Overlay {
public:
    // The text and panels of a frame of this client area. colours: each
    // shown value's colour; marks: each one's marker half side (0 when it
    // has no marker in view) and place.
    struct Mark {
        double x = 0, y = 0;
        int half = 0;
    };
    void Build(const Font& font, const std::vector<ShownValue>& shown, const std::vector<DWORD>& colours,
               const std::vector<Mark>& marks, const Status& status, int width, int height);

    // Drawn in two layers, labels under the rest: each its panels, then its
    // glyphs.
    const std::vector<ScreenVertex>& Panels(int layer) const { return panels_[layer]; }
    const std::vector<TextVertex>& Glyphs(int layer) const { return glyphs_[layer]; }
    const std::vector<TextBox>& Boxes() const { return boxes_; }
    double FramesPerSecond() const { return fps_; }

private:
    void Measure();
    void Panel(int layer, double x, double y, double w, double h, DWORD argb);
    void Labels(const Font& font, const std::vector<ShownValue>& shown, const std::vector<DWORD>& colours,
                const std::vector<Mark>& marks, int width, int height);
    void Legend(const Font& font, const std::vector<ShownValue>& shown, const std::vector<DWORD>& colours,
                const Status& status, int width, int height);
    void Footer(const Font& font, const Status& status, int width, int height);
    void Help(const Font& font, int width, int height);

    std::vector<ScreenVertex> panels_[2];
    std::vector<TextVertex> glyphs_[2];
    std::vector<TextBox> boxes_;
    std::map<std::string, int> places_;  // each label's place, by its value's name
    std::map<std::string, std::pair<double, double>> markedAt_;  // each marker's place the frame before
    // The frame rate, measured over half a second of Build calls.
    long long windowStart_ = 0;
    long framesInWindow_ = 0;
    double fps_ = 0.0;
};

}  // namespace viewer

#endif  // VIEWER_OVERLAY_H
