// Text in the viewer's window, drawn through the device: DejaVu Sans Mono
// (built into the program) rasterised by stb_truetype at start into a
// texture atlas, quads of glyphs in screen space, and the forms numbers
// take when people read them.
#ifndef VIEWER_TEXT_H
#define VIEWER_TEXT_H

#include <windows.h>
#include <d3d8.h>

#include <string>
#include <vector>

namespace viewer {

// A number as the window shows it: three decimals (tiny magnitudes read
// 0.000, never -0.000 or 1e-45), magnitudes from 100,000 on as a mantissa
// of three decimals and a power of ten ("1.235e6"), "inf", "-inf", "nan".
std::string ReadableNumber(double v);

// A vertex of a glyph: a screen position, a colour and a place in the atlas.
struct TextVertex {
    float x, y, z, rhw;
    DWORD colour;
    float u, v;
};
inline constexpr DWORD kTextFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

class Font {
public:
    Font() = default;
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Rasterises the glyphs and puts them into a texture of the device (in
    // the managed pool, which survives a reset of the device).
    bool Create(IDirect3DDevice8* device, std::string* error);
    // The texture let go (before its device).
    void Release();

    // The height of a line and of the capitals above the baseline, in pixels.
    int LineHeight() const { return lineHeight_; }
    int Ascent() const { return ascent_; }
    // How wide text is drawn (UTF-8; characters outside the atlas as '?').
    double Width(const std::string& text) const;
    // Glyphs of text, in colour, its line's top-left corner at (x, y) (whole
    // pixels), as triangles.
    void Add(std::vector<TextVertex>* out, double x, double y, const std::string& text, DWORD colour) const;
    // Text broken into lines no wider than width, at spaces where it can
    // (a word too long for a line is cut), and at its own line breaks.
    std::vector<std::string> Wrap(const std::string& text, double width) const;
    // The longest head of text no wider than width, with "..." when cut.
    std::string Fit(const std::string& text, double width) const;

    IDirect3DTexture8* Texture() const { return texture_; }

private:
    struct Glyph {
        float u0, v0, u1, v1;          // in the atlas
        float x0, y0, x1, y1;          // from the pen, y from the baseline
        float advance;
    };
    const Glyph& Of(unsigned codePoint) const;

    IDirect3DTexture8* texture_ = nullptr;
    std::vector<Glyph> glyphs_;  // from kFirst on
    int lineHeight_ = 0;
    int ascent_ = 0;
};

// Code points of a UTF-8 text; malformed bytes become U+FFFD.
std::vector<unsigned> CodePoints(const std::string& text);

}  // namespace viewer

#endif  // VIEWER_TEXT_H
