#include "text.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "stb_truetype.h"
#include "viewer_font.h"

namespace viewer {
namespace {

// The atlas: the printable ASCII and Latin-1 characters at one size.
constexpr unsigned kFirst = 32;
constexpr unsigned kCount = 256 - kFirst;
constexpr int kAtlasSize = 256;
constexpr float kPixelHeight = 15.0f;

// Coverage to opacity: a little more than linear, so that strokes one
// pixel wide read as firmly on the dark clear colour as on a light one.
unsigned char Opacity(unsigned char coverage) {
    const double a = std::pow(coverage / 255.0, 0.75);
    return static_cast<unsigned char>(std::lround(a * 255.0));
}

// A number with three decimals, rounded half away from zero. A float32's
// value times 1000 is exact in a double, so the digits do not hang on how
// a leg's C runtime rounds the ties of printf ("%.3f" of 51285.5625 reads
// .562 on one and .563 on another). The sign is the rounded number's, so a
// value that rounds to zero reads "0.000", never "-0.000".
std::string Thousandths(double v) {
    const long long scaled = std::llround(v * 1000.0);  // half away from zero
    const unsigned long long units = static_cast<unsigned long long>(scaled < 0 ? -scaled : scaled);
    char text[48];
    std::snprintf(text, sizeof text, "%s%llu.%03llu", scaled < 0 ? "-" : "", units / 1000, units % 1000);
    return text;
}

}  // namespace

std::string ReadableNumber(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    const double magnitude = std::fabs(v);
    if (magnitude < 99999.9995) return Thousandths(v);
    // The power of ten by products, which are exact this far, and checked
    // against the magnitude, so that no leg's log10 or pow decides it.
    int exponent = static_cast<int>(std::floor(std::log10(magnitude)));
    double power = 1.0;
    for (int i = 0; i < exponent; ++i) power *= 10.0;
    while (exponent > 0 && power > magnitude) {
        power /= 10.0;
        --exponent;
    }
    while (power * 10.0 <= magnitude) {
        power *= 10.0;
        ++exponent;
    }
    double mantissa = v / power;
    // Rounding may carry the mantissa to 10.000.
    if (std::fabs(mantissa) >= 9.9995) {
        mantissa /= 10.0;
        ++exponent;
    }
    return Thousandths(mantissa) + "e" + std::to_string(exponent);
}

std::vector<unsigned> CodePoints(const std::string& text) {
    std::vector<unsigned> out;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned c = s[i];
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        unsigned cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < n;
        for (int k = 1; ok && k <= extra; ++k) {
            const unsigned d = s[i + static_cast<std::size_t>(k)];
            ok = (d & 0xC0) == 0x80;
            cp = (cp << 6) | (d & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

Font::~Font() { Release(); }

void Font::Release() {
    if (texture_ != nullptr) texture_->Release();
    texture_ = nullptr;
}

bool Font::Create(IDirect3DDevice8* device, std::string* error) {
    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, kViewerFont, stbtt_GetFontOffsetForIndex(kViewerFont, 0))) {
        *error = "the built-in font cannot be read";
        return false;
    }
    std::vector<unsigned char> coverage(static_cast<std::size_t>(kAtlasSize) * kAtlasSize);
    std::vector<stbtt_bakedchar> baked(kCount);
    if (stbtt_BakeFontBitmap(kViewerFont, 0, kPixelHeight, coverage.data(), kAtlasSize, kAtlasSize, kFirst,
                             static_cast<int>(kCount), baked.data()) <= 0) {
        *error = "the font's glyphs do not fit their atlas";
        return false;
    }
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    const float scale = stbtt_ScaleForPixelHeight(&info, kPixelHeight);
    ascent_ = static_cast<int>(std::lround(ascent * scale));
    lineHeight_ = static_cast<int>(std::lround((ascent - descent + gap) * scale));

    if (FAILED(device->CreateTexture(kAtlasSize, kAtlasSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture_))) {
        texture_ = nullptr;
        *error = "the font's texture cannot be created";
        return false;
    }
    D3DLOCKED_RECT locked{};
    if (FAILED(texture_->LockRect(0, &locked, nullptr, 0))) {
        *error = "the font's texture cannot be written";
        return false;
    }
    for (int y = 0; y < kAtlasSize; ++y) {
        auto* row = static_cast<unsigned char*>(locked.pBits) + static_cast<std::ptrdiff_t>(y) * locked.Pitch;
        for (int x = 0; x < kAtlasSize; ++x) {
            const DWORD texel = (DWORD{Opacity(coverage[static_cast<std::size_t>(y) * kAtlasSize + x])} << 24) |
                                0xFFFFFFu;
            std::memcpy(row + static_cast<std::ptrdiff_t>(x) * 4, &texel, sizeof texel);
        }
    }
    texture_->UnlockRect(0);

    glyphs_.clear();
    const float texel = 1.0f / kAtlasSize;
    for (const stbtt_bakedchar& b : baked) {
        Glyph g;
        g.u0 = b.x0 * texel;
        g.v0 = b.y0 * texel;
        g.u1 = b.x1 * texel;
        g.v1 = b.y1 * texel;
        g.x0 = b.xoff;
        g.y0 = b.yoff;
        g.x1 = b.xoff + float(b.x1 - b.x0);
        g.y1 = b.yoff + float(b.y1 - b.y0);
        // A monospaced font: whole pixels from glyph to glyph keep every
        // glyph on the pixel grid.
        g.advance = std::round(b.xadvance);
        glyphs_.push_back(g);
    }
    return true;
}

const Font::Glyph& Font::Of(unsigned codePoint) const {
    if (codePoint < kFirst || codePoint >= kFirst + kCount || (codePoint >= 0x7F && codePoint < 0xA0)) {
        codePoint = '?';
    }
    return glyphs_[codePoint - kFirst];
}

double Font::Width(const std::string& text) const {
    if (glyphs_.empty()) return 0.0;
    double width = 0.0;
    for (unsigned cp : CodePoints(text)) width += Of(cp).advance;
    return width;
}

void Font::Add(std::vector<TextVertex>* out, double x, double y, const std::string& text, DWORD colour) const {
    if (glyphs_.empty()) return;
    // Pixel centres lie on whole coordinates: a glyph's texels cover the
    // pixels when its quad starts half a pixel before them.
    double pen = std::floor(x + 0.5);
    const double baseline = std::floor(y + 0.5) + ascent_;
    for (unsigned cp : CodePoints(text)) {
        const Glyph& g = Of(cp);
        if (g.x1 > g.x0) {
            const float l = static_cast<float>(pen + g.x0 - 0.5), r = static_cast<float>(pen + g.x1 - 0.5);
            const float t = static_cast<float>(baseline + g.y0 - 0.5), b = static_cast<float>(baseline + g.y1 - 0.5);
            const TextVertex lt{l, t, 0.0f, 1.0f, colour, g.u0, g.v0}, rt{r, t, 0.0f, 1.0f, colour, g.u1, g.v0};
            const TextVertex lb{l, b, 0.0f, 1.0f, colour, g.u0, g.v1}, rb{r, b, 0.0f, 1.0f, colour, g.u1, g.v1};
            for (const TextVertex& v : {lt, rt, lb, rt, rb, lb}) out->push_back(v);
        }
        pen += g.advance;
    }
}

std::vector<std::string> Font::Wrap(const std::string& text, double width) const {
    // One pass over the characters: where each begins in the text, its
    // advance, and the last space of the line so far.
    std::vector<std::string> lines;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t lineStart = 0, lastSpace = std::string::npos;
    double lineWidth = 0.0;
    auto skipSpaces = [&](std::size_t at) {
        while (at < text.size() && text[at] == ' ') ++at;
        return at;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t begin = i;
        std::size_t length = 1;
        while (begin + length < text.size() && (s[begin + length] & 0xC0) == 0x80) ++length;
        i = begin + length;
        if (text[begin] == '\n') {
            lines.push_back(text.substr(lineStart, begin - lineStart));
            lineStart = i;
            lastSpace = std::string::npos;
            lineWidth = 0.0;
            continue;
        }
        const double advance = Width(text.substr(begin, length));
        if (lineWidth + advance > width && begin > lineStart) {
            if (text[begin] == ' ') {
                // The line ends at this space.
                lines.push_back(text.substr(lineStart, begin - lineStart));
                lineStart = i = skipSpaces(begin);
                lineWidth = 0.0;
                lastSpace = std::string::npos;
                continue;
            }
            if (lastSpace != std::string::npos) {
                // At the last space: the word after it goes on to the next line.
                lines.push_back(text.substr(lineStart, lastSpace - lineStart));
                lineStart = skipSpaces(lastSpace);
                lineWidth = Width(text.substr(lineStart, begin - lineStart));
            } else {
                // A word longer than the line is cut.
                lines.push_back(text.substr(lineStart, begin - lineStart));
                lineStart = begin;
                lineWidth = 0.0;
            }
            lastSpace = std::string::npos;
        }
        if (text[begin] == ' ') lastSpace = begin;
        lineWidth += advance;
    }
    lines.push_back(text.substr(lineStart));
    return lines;
}

std::string Font::Fit(const std::string& text, double width) const {
    if (Width(text) <= width) return text;
    std::string head = text;
    while (!head.empty() && Width(head + "...") > width) {
        head.pop_back();
        while (!head.empty() && (static_cast<unsigned char>(head.back()) & 0xC0) == 0x80) head.pop_back();
        if (!head.empty() && (static_cast<unsigned char>(head.back()) & 0xC0) == 0xC0) head.pop_back();
    }
    return head + "...";
}

}  // namespace viewer
