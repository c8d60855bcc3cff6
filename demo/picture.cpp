// The SVG picture of a run.
//
// One panel per channel shown, each with its own scale, so that channels
// in different units (world units, device coordinates, pixels) never share
// an axis and a large value flattens only its own panel. In a panel the
// components x, y and z are three lines, each narrower than the one before,
// so that lines that coincide all stay in sight. Values that cannot be
// drawn are marked where they fall: infinities and values far beyond the
// others at the panel's top or bottom edge (with the value), NaN across
// the panel. Frames are whole numbers on the axis. Picking scenes also
// show the plane z = 0 from above, with the picks.
//
// The layout fits a window of 1000 x 800 pixels; when there are more
// panels than fit, the picture says so at the top.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>

#include "codes.h"
#include "counted.h"
#include "escape.h"
#include "output.h"

namespace demo {

using vop_host::Counted;
using vop_host::FindOperation;
using vop_host::OperationInfo;
using vop_host::RunResult;
using vop_host::Series;
using vop_host::StopLatch;
using vop_host::StopRequest;
using vop_host::XmlText;


namespace {

// All lengths are SVG units, which equal pixels here because the viewBox has the same size as the
// picture.
constexpr double kWidth = 980;
constexpr double kWindowHeight = 800;
constexpr double kMargin = 16;
constexpr double kGap = 14;

const char* const kComponentName[] = {"x", "y", "z"};
// x, y, z of vectors; the value of floats.
const char* const kComponentColour[] = {"#d62728", "#2ca02c", "#1f77b4"};
const char* const kFloatColour = "#9467bd";
// Panel draws the components in index order, so the narrowest line, z, lands on top. Another order
// would hide it under the wider ones.
const double kComponentWidth[] = {6.0, 4.0, 2.2};
// The channels in the plane view of a picking scene.
const char* const kSeriesColour[] = {"#ff7f0e", "#8c564b", "#17becf", "#e377c2", "#7f7f7f", "#bcbd22"};

// The colours repeat after six: channel 6 looks like channel 0. The index is the one in the
// result's series, so the key and the lines must both pass that one.
const char* SeriesColour(std::size_t i) { return kSeriesColour[i % (sizeof kSeriesColour / sizeof kSeriesColour[0])]; }

std::string Fixed(double v, int decimals = 1) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

// Ticks are made by adding up steps, so the one at zero can come out as a tiny remainder; anything
// below 1e-12 is shown as 0. Other values get six significant digits, 1234567 as 1.23457e+06.
std::string Number(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "+inf" : "-inf";
    if (std::fabs(v) < 1e-12) return "0";
    char text[64];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Words in lines of at most `columns` characters.
std::vector<std::string> WrapWords(const std::string& text, std::size_t columns) {
    std::vector<std::string> lines;
    std::istringstream words(text);
    std::string word, line;
    // Counts characters, not bytes: UTF-8 continuation bytes have the form 10xxxxxx and are left
    // out.
    auto length = [](const std::string& s) {
        std::size_t n = 0;
        for (unsigned char c : s) n += (c & 0xC0u) != 0x80u;
        return n;
    };
    std::size_t lineLength = 0;
    // Reading by words turns each run of blanks into one. Text without a word gives no lines at
    // all.
    while (words >> word) {
        // A word longer than a line is cut into lines, front to back: each
        // piece is looked at once, so a long word takes time in its length.
        std::size_t from = 0, wordLength = length(word);
        // A word that has to be cut starts on a line of its own, so the line begun before it is
        // finished first.
        if (wordLength > columns && !line.empty()) {
            lines.push_back(line);
            line.clear();
            lineLength = 0;
        }
        // With 4 columns "abcdefghij" gives the lines "abcd" and "efgh", and the rest "ij" goes on
        // as an ordinary word that others may join. columns must be at least 1, or the cut would
        // not move forward.
        while (wordLength > columns) {
            std::size_t cut = from, seen = 0;
            while (cut < word.size() && seen < columns) {
                // Steps over one whole character, its first byte and those that continue it, so
                // that a cut never leaves half a character.
                ++cut;
                while (cut < word.size() && (static_cast<unsigned char>(word[cut]) & 0xC0u) == 0x80u) ++cut;
                ++seen;
            }
            lines.push_back(word.substr(from, cut - from));
            from = cut;
            wordLength -= seen;
        }
        if (from > 0) word.erase(0, from);
        // The 1 is the blank before the word: with 10 columns a line of 5 takes a word of 4, but
        // not one of 5.
        if (!line.empty() && lineLength + 1 + wordLength > columns) {
            lines.push_back(line);
            line.clear();
            lineLength = 0;
        }
        lineLength += (line.empty() ? 0 : 1) + wordLength;
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

struct Range {
    // Starts with the bounds the wrong way round, which counts as empty. Written as a negated
    // test, Empty is also true when a bound is NaN.
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    bool Empty() const { return !(lo <= hi); }
};

// The range a panel shows: the finite values, less those far beyond the
// others (1e30 among values near 1), which are marked at the edge instead.
Range ScaleRange(std::vector<double> values) {
    // The values come in by copy because they are filtered and sorted here. Without a finite value
    // the range is -1 to 1, so the axes can still be drawn.
    Range r;
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return !std::isfinite(v); }),
                 values.end());
    if (values.empty()) {
        r.lo = -1;
        r.hi = 1;
        return r;
    }
    std::sort(values.begin(), values.end());
    std::size_t first = 0, last = values.size() - 1;
    // At most a tenth of the values, but at least one, may be dropped at each end; with fewer than
    // three values none is, as there is no middle to judge by.
    const std::size_t most = values.size() >= 3 ? std::max<std::size_t>(1, values.size() / 10) : 0;
    // An extreme is far when its gap to the next value is a thousand times
    // the span of the middle values (those but the most extreme tenth at
    // either end), or a thousandth of the middle value's size, or 1.
    const double core = most > 0 ? values[last - most] - values[first + most] : values[last] - values[first];
    // For 1, 2, 3 and 1e30 the middle span is 3 - 2 = 1, so the limit is 1000. The gap up to 1e30
    // exceeds it and the range becomes 1 to 3. The floor of 1 keeps small changes around a
    // constant from counting as far.
    const double limit = 1000.0 * std::max({core, 1e-3 * std::fabs(values[values.size() / 2]), 1.0});
    // Goes inwards one value at a time and stops at the first gap that is small enough. The cap
    // keeps first and last from crossing; for -1e9, 0, 1e9 both end at 0.
    for (std::size_t dropped = 0; dropped < most && values[last] - values[last - 1] > limit; ++dropped) --last;
    for (std::size_t dropped = 0; dropped < most && values[first + 1] - values[first] > limit; ++dropped) ++first;
    r.lo = values[first];
    r.hi = values[last];
    return r;
}

// Room around a range; a constant gets a span of its own.
Range Padded(Range r, double fraction) {
    if (r.Empty()) {
        r.lo = -1;
        r.hi = 1;
    }
    // A span near zero would make Plot divide by nearly zero. A constant 5 becomes 4 to 6, and a
    // constant 100 becomes 90 to 110.
    if (r.hi - r.lo < 1e-9 * std::max(1.0, std::fabs(r.lo))) {
        const double mid = (r.lo + r.hi) / 2;
        const double pad = std::max(1.0, std::fabs(mid) * 0.1);
        r.lo = mid - pad;
        r.hi = mid + pad;
    } else {
        // Here 0 to 10 with a fraction of 0.08 becomes -0.8 to 10.8.
        const double pad = (r.hi - r.lo) * fraction;
        r.lo -= pad;
        r.hi += pad;
    }
    return r;
}

std::vector<double> NiceTicks(double lo, double hi, int wanted, double least = 0) {
    // For 0 to 10 with 4 wanted, raw is 2.5 and the magnitude 1, so the first step large enough is
    // 2.5, giving ticks at 0, 2.5, 5, 7.5 and 10. hi must be above lo or least above 0, since the
    // logarithm needs a positive number.
    const double raw = std::max((hi - lo) / std::max(1, wanted), least);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = magnitude;
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        // Takes the smallest round step not below raw. For 13 frames raw is 13 / 6 = 2.17: 2 is
        // too small, 2.5 is passed over, and the step becomes 5.
        step = m * magnitude;
        // Frames are whole: no step of 2.5 below 10.
        if (least >= 1 && m == 2.5 && step < 10) continue;
        if (step >= raw) break;
    }
    std::vector<double> ticks;
    // Starts at the first multiple of the step inside the range. The 1e-9 tolerance keeps ticks
    // that rounding puts just outside an end, and the limit of 50 bounds the loop.
    for (double t = std::ceil(lo / step - 1e-9) * step; t <= hi + step * 1e-9 && ticks.size() < 50; t += step) {
        ticks.push_back(t);
    }
    return ticks;
}

// Maps data to a plot rectangle.
struct Plot {
    // Both ranges must have a width above zero, which Padded and FrameRange see to, because X and
    // Y divide by it.
    double x0, y0, w, h;
    Range xr, yr;
    double X(double v) const { return x0 + (v - xr.lo) / (xr.hi - xr.lo) * w; }
    // Turned over because y grows downwards in SVG: yr.hi lands on y0 and yr.lo on y0 + h.
    double Y(double v) const { return y0 + h - (v - yr.lo) / (yr.hi - yr.lo) * h; }
};

// The frame axis: whole frames, with room at both ends.
Range FrameRange(std::size_t frames) {
    Range r;
    // Half a frame of room on each side keeps the first and last dots off the border. The lower
    // limit for hi gives the axis a width even with no frames.
    r.lo = -0.5;
    r.hi = std::max(0.5, double(frames) - 0.5);
    // A long run needs no such room, and its first and last frames sit on the edges. Panel stops
    // drawing dots at the same count of 40.
    if (frames > 40) {
        r.lo = 0;
        r.hi = double(frames - 1);
    }
    return r;
}

void Axes(std::ostringstream& svg, const Plot& p, bool frameAxis, const std::string& xLabel) {
    svg << "<rect x='" << Fixed(p.x0) << "' y='" << Fixed(p.y0) << "' width='" << Fixed(p.w) << "' height='"
        << Fixed(p.h) << "' fill='#fcfcfc' stroke='#aaa'/>\n";
    // The grid is drawn before the data, which therefore lies over it. The line at zero is darker
    // than the others.
    for (double t : NiceTicks(p.yr.lo, p.yr.hi, 4)) {
        const double y = p.Y(t);
        svg << "<line x1='" << Fixed(p.x0) << "' y1='" << Fixed(y) << "' x2='" << Fixed(p.x0 + p.w) << "' y2='"
            << Fixed(y) << "' stroke='" << (std::fabs(t) < 1e-12 ? "#bbb" : "#ebebeb") << "'/>\n"
            << "<text x='" << Fixed(p.x0 - 4) << "' y='" << Fixed(y + 3.5) << "' text-anchor='end' class='tick'>"
            << Number(t) << "</text>\n";
    }
    // A least step of 1 on the frame axis keeps the ticks on whole frames in short runs; a world
    // axis may use fractions.
    for (double t : NiceTicks(p.xr.lo, p.xr.hi, 6, frameAxis ? 1.0 : 0.0)) {
        const double x = p.X(t);
        svg << "<line x1='" << Fixed(x) << "' y1='" << Fixed(p.y0) << "' x2='" << Fixed(x) << "' y2='"
            << Fixed(p.y0 + p.h) << "' stroke='" << (std::fabs(t) < 1e-12 ? "#bbb" : "#f0f0f0") << "'/>\n"
            << "<text x='" << Fixed(x) << "' y='" << Fixed(p.y0 + p.h + 12) << "' text-anchor='middle' class='tick'>"
            << Number(t) << "</text>\n";
    }
    if (!xLabel.empty()) {
        svg << "<text x='" << Fixed(p.x0 + p.w) << "' y='" << Fixed(p.y0 + p.h + 12)
            << "' text-anchor='end' class='tick' dx='-2' dy='11'>" << XmlText(xLabel) << "</text>\n";
    }
}

// A polyline broken where a point cannot be drawn.
void Line(std::ostringstream& svg, const std::vector<std::pair<double, double>>& points, const char* colour,
          double width, const char* dash) {
    std::string path;
    // Tells whether the next point continues a line. The points (1,1), (2,2), NaN, (4,4) give
    // "M1.0 1.0 L2.0 2.0 M4.0 4.0", so there is no stroke across the gap.
    bool open = false;
    for (const auto& p : points) {
        if (!std::isfinite(p.first) || !std::isfinite(p.second)) {
            open = false;
            continue;
        }
        path += (open ? " L" : " M") + Fixed(p.first) + " " + Fixed(p.second);
        open = true;
    }
    if (path.empty()) return;
    svg << "<path d='" << path << "' fill='none' stroke='" << colour << "' stroke-width='" << Fixed(width)
        << "' stroke-linejoin='round' stroke-linecap='round'"
        << (dash[0] != '\0' ? std::string(" stroke-dasharray='") + dash + "'" : "") << "/>\n";
}

// The kind of space an operator's values are in, as the list gives it for
// its code; nothing for a result in the space of its operands.
std::string SpaceOf(const Series& s) {
    if (!s.isOperator) return s.components == 1 ? "a float channel" : "a vector channel";
    const vop::OperationEntry* entry = vop::FindOperation(s.code);
    switch (entry != nullptr ? entry->space : vop::ResultSpace::Operands) {
        case vop::ResultSpace::Device: return "device coordinates: x, y from -1 to 1, z depth 0 to 1";
        case vop::ResultSpace::Screen: return "screen: pixels of the screen matrix, y down; z depth";
        case vop::ResultSpace::World: return "world coordinates";
        case vop::ResultSpace::Operands: break;
    }
    return "";
}

std::string Heading(const Series& s) {
    std::string text = s.name;
    if (s.isOperator) {
        // A code without an entry gives null; the heading then ends with the bare number.
        const OperationInfo* info = FindOperation(s.code);
        text += " \xE2\x80\x94 code " + std::to_string(s.code) + (info != nullptr ? std::string(" ") + info->name : "");
    }
    return text;
}

// One object is passed through all panels, which only ever set flags to true. WriteSvg reads it
// afterwards to decide whether the marks need explaining.
struct Marks {
    bool over = false, under = false, nan = false;
};

// One panel: a channel's components over the frames.
// Asked every so many frames of a panel's values.
constexpr std::size_t kFramesPerStopAsk = std::size_t{1} << 16;

void Panel(std::ostringstream& svg, const Series& s, std::size_t frames, std::size_t stride, double x, double y,
           double w, double h, Marks* marks, StopLatch& stop) {
    const double left = 50, right = 8, top = 34, bottom = 26;
    svg << "<g class='panel' data-series='" << XmlText(s.name) << "' data-plot='" << Fixed(x + left) << " "
        << Fixed(y + top) << " " << Fixed(w - left - right) << " " << Fixed(h - top - bottom) << "'>\n";
    // Heading: the name (and code), its operation and space, then the keys.
    const std::size_t columns = static_cast<std::size_t>((w - 130) / 7.8);
    std::vector<std::string> head = WrapWords(Heading(s), columns);
    if (head.size() > 1) head.resize(1), head[0] += "\xE2\x80\xA6";
    svg << "<text x='" << Fixed(x + 4) << "' y='" << Fixed(y + 12) << "' class='head'>" << XmlText(head[0])
        << "</text>\n";
    const std::string space = SpaceOf(s);
    if (!space.empty()) {
        svg << "<text x='" << Fixed(x + 4) << "' y='" << Fixed(y + 25) << "' class='space'>" << XmlText(space)
            << "</text>\n";
    }
    const int n = s.components;
    double kx = x + w - 8;
    for (int c = n - 1; c >= 0; --c) {
        const char* colour = n == 1 ? kFloatColour : kComponentColour[c];
        const std::string label = n == 1 ? "value" : kComponentName[c];
        kx -= 8.0 * double(label.size()) + 22;
        svg << "<rect class='key' x='" << Fixed(kx) << "' y='" << Fixed(y + 5) << "' width='12' height='8' fill='"
            << colour << "'/><text x='" << Fixed(kx + 15) << "' y='" << Fixed(y + 12.5) << "' class='keytext'>"
            << label << "</text>\n";
    }

    std::vector<double> all;
    all.reserve(frames * std::size_t(n));
    for (std::size_t f = 0; f < frames; ++f) {
        if (f % kFramesPerStopAsk == 0 && stop()) return;
        for (int c = 0; c < n; ++c) all.push_back(s.values[f * std::size_t(n) + std::size_t(c)]);
    }
    const Range shown = ScaleRange(all);
    Plot p{x + left, y + top, w - left - right, h - top - bottom, FrameRange(frames), Padded(shown, 0.08)};
    Axes(svg, p, true, "frame");
    const double slack = (shown.hi - shown.lo) * 1e-6 + 1e-30;
    for (int c = 0; c < n; ++c) {
        const char* colour = n == 1 ? kFloatColour : kComponentColour[c];
        const double width = n == 1 ? 2.2 : kComponentWidth[c];
        std::vector<std::pair<double, double>> points;
        std::vector<std::pair<std::size_t, double>> outside;
        for (std::size_t f = 0; f < frames; f += stride) {
            const double v = s.values[f * std::size_t(n) + std::size_t(c)];
            if (std::isfinite(v) && v >= shown.lo - slack && v <= shown.hi + slack) {
                points.emplace_back(p.X(double(f)), p.Y(v));
            } else {
                points.emplace_back(std::numeric_limits<double>::quiet_NaN(), 0.0);
                outside.emplace_back(f, v);
            }
        }
        Line(svg, points, colour, width, "");
        if (frames <= 40) {
            for (const auto& pt : points) {
                if (!std::isfinite(pt.first)) continue;
                svg << "<circle cx='" << Fixed(pt.first) << "' cy='" << Fixed(pt.second) << "' r='"
                    << Fixed(width / 2 + 1.4) << "' fill='" << colour << "'/>\n";
            }
        }
        // What cannot be drawn, marked at its frame.
        std::size_t labelled = 0;
        for (const auto& [f, v] : outside) {
            const double fx = p.X(double(f));
            if (std::isnan(v)) {
                marks->nan = true;
                const double cy = p.y0 + p.h / 2 + (double(c) - 1) * 9;
                svg << "<path class='nan' d='M" << Fixed(fx - 4) << " " << Fixed(cy - 4) << " L" << Fixed(fx + 4) << " "
                    << Fixed(cy + 4) << " M" << Fixed(fx - 4) << " " << Fixed(cy + 4) << " L" << Fixed(fx + 4) << " "
                    << Fixed(cy - 4) << "' stroke='" << colour << "' stroke-width='2.2'/>\n";
                continue;
            }
            const bool above = v > shown.hi;
            (above ? marks->over : marks->under) = true;
            const double ey = above ? p.y0 + 1 : p.y0 + p.h - 1;
            const double dy = above ? 8 : -8;
            svg << "<path class='" << (above ? "over" : "under") << "' d='M" << Fixed(fx) << " " << Fixed(ey) << " L"
                << Fixed(fx - 5) << " " << Fixed(ey + dy) << " L" << Fixed(fx + 5) << " " << Fixed(ey + dy)
                << " Z' fill='" << colour << "'/>\n";
            if (labelled++ < 3) {
                svg << "<text x='" << Fixed(fx + 7) << "' y='" << Fixed(above ? ey + 9 + 10.0 * c : ey - 3 - 10.0 * c)
                    << "' class='mark' style='fill:" << colour << "'>" << Number(v) << "</text>\n";
            }
        }
    }
    svg << "</g>\n";
}

// The plane z = 0 from above, with the channels' (x, y) frame by frame.
void PlaneView(std::ostringstream& svg, const RunResult& result, std::size_t stride, double x, double y, double w,
               double h, StopLatch& stop) {
    const std::size_t frames = static_cast<std::size_t>(result.frames);
    svg << "<g class='panel' data-series='plane z = 0' ";
    std::vector<double> xs, ys;
    for (const Series& s : result.series) {
        if (s.components != 3) continue;
        for (std::size_t f = 0; f < frames; ++f) {
            if (f % kFramesPerStopAsk == 0 && stop()) return;
            xs.push_back(s.values[f * 3]);
            ys.push_back(s.values[f * 3 + 1]);
        }
    }
    Range rx = Padded(ScaleRange(xs), 0.08), ry = Padded(ScaleRange(ys), 0.08);
    const double left = 50, top = 40, bottom = 44, right = 8;
    const double availW = w - left - right, availH = h - top - bottom;
    // Equal scales on both axes.
    const double scale = std::min(availW / (rx.hi - rx.lo), availH / (ry.hi - ry.lo));
    const double pw = (rx.hi - rx.lo) * scale, ph = (ry.hi - ry.lo) * scale;
    Plot p{x + left + (availW - pw) / 2, y + top, pw, ph, rx, ry};
    svg << "data-plot='" << Fixed(p.x0) << " " << Fixed(p.y0) << " " << Fixed(p.w) << " " << Fixed(p.h) << "'>\n";
    svg << "<text x='" << Fixed(x + 4) << "' y='" << Fixed(y + 12) << "' class='head'>The plane z = 0 from above: "
        << "world x to the right, y up</text>\n";
    double kx = x + 4;
    for (std::size_t i = 0; i < result.series.size(); ++i) {
        const Series& s = result.series[i];
        if (s.components != 3) continue;
        const std::string label = Heading(s);
        svg << "<rect class='key' x='" << Fixed(kx) << "' y='" << Fixed(y + 20) << "' width='12' height='8' fill='"
            << SeriesColour(i) << "'/><text x='" << Fixed(kx + 15) << "' y='" << Fixed(y + 27.5)
            << "' class='keytext'>" << XmlText(label) << "</text>\n";
        kx += 24 + 7.0 * double(label.size());
    }
    Axes(svg, p, false, "world x");
    for (std::size_t i = 0; i < result.series.size(); ++i) {
        const Series& s = result.series[i];
        if (s.components != 3) continue;
        const bool pick = s.isOperator && s.code == vop::CursorPlanePick;
        std::vector<std::pair<double, double>> points;
        for (std::size_t f = 0; f < frames; f += stride) {
            const double vx = s.values[f * 3], vy = s.values[f * 3 + 1];
            const bool inside = vx >= rx.lo && vx <= rx.hi && vy >= ry.lo && vy <= ry.hi;
            points.emplace_back(inside ? p.X(vx) : std::numeric_limits<double>::quiet_NaN(), inside ? p.Y(vy) : 0.0);
        }
        const char* colour = SeriesColour(i);
        if (pick) {
            Line(svg, points, colour, 1.0, "3 3");
            for (std::size_t k = 0; k < points.size(); ++k) {
                const std::size_t f = k * stride;
                const bool held = result.hasCursor && f < result.cursorStates.size() && result.cursorStates[f] == 1;
                if (!std::isfinite(points[k].first)) continue;
                svg << "<circle cx='" << Fixed(points[k].first) << "' cy='" << Fixed(points[k].second)
                    << "' r='3.2' fill='" << (held ? "white" : colour) << "' stroke='" << colour
                    << "' stroke-width='1.4'/>\n";
            }
        } else {
            Line(svg, points, colour, 2.4, "");
        }
        for (const auto& pt : points) {
            if (!std::isfinite(pt.first)) continue;
            svg << "<circle cx='" << Fixed(pt.first) << "' cy='" << Fixed(pt.second) << "' r='7' fill='none' stroke='"
                << colour << "' stroke-width='1.5'/>\n";
            break;
        }
    }
    std::string note = "Big circles: where each channel starts.";
    if (result.hasCursor) note += " Hollow dots: frames with cursor state 1, when the pick keeps its value.";
    double ny = p.y0 + p.h + 30;
    for (const std::string& line : WrapWords(note, static_cast<std::size_t>(w / 6.4))) {
        svg << "<text x='" << Fixed(x + 4) << "' y='" << Fixed(ny) << "' class='note'>" << XmlText(line) << "</text>\n";
        ny += 14;
    }
    svg << "</g>\n";
}

}  // namespace

void WriteSvg(std::ostream& out, const RunResult& result, const std::string& source, const RowProgress& progress,
              const StopRequest& stop) {
    const std::size_t frames = static_cast<std::size_t>(result.frames);
    const std::size_t stride = std::max<std::size_t>(1, (frames + 1999) / 2000);
    std::ostringstream svg;

    // The title, wrapped; the source and the frames below it.
    const std::string title = result.title.empty() ? source : result.title;
    double y = kMargin + 18;
    for (const std::string& line : WrapWords(title, 80)) {
        svg << "<text x='" << Fixed(kMargin) << "' y='" << Fixed(y) << "' class='title'>" << XmlText(line)
            << "</text>\n";
        y += 22;
    }
    svg << "<text x='" << Fixed(kMargin) << "' y='" << Fixed(y - 4) << "' class='sub'>" << XmlText(source)
        << " \xE2\x80\x94 " << Counted(static_cast<std::uint64_t>(result.frames), "frame") << "</text>\n";
    y += 8;
    const double headerEnd = y;

    const std::size_t n = result.series.size();
    const bool plane = result.picking && std::any_of(result.series.begin(), result.series.end(),
                                                      [](const Series& s) { return s.components == 3; });
    // Panels in one or two columns (beside the plane view in a picking
    // scene), as tall as the window allows, but not less than kLeast.
    const double kLeast = 130, kMost = 240;
    const double planeW = plane ? 470 : 0;
    const double areaX = kMargin + (plane ? planeW + kGap : 0);
    const double areaW = kWidth - kMargin - areaX;
    const std::size_t columns = plane ? 1 : (n >= 2 ? 2 : 1);
    const std::size_t rows = (n + columns - 1) / columns;
    const double room = kWindowHeight - headerEnd - kMargin - 22;
    double panelH = rows == 0 ? kLeast : (room - kGap * double(rows - 1)) / double(rows);
    panelH = std::clamp(panelH, kLeast, kMost);
    const double panelW = (areaW - kGap * double(columns - 1)) / double(columns);
    const double panelsH = double(rows) * panelH + kGap * double(rows > 0 ? rows - 1 : 0);
    const double planeH = plane ? std::min(room, std::max(panelsH, 420.0)) : 0;
    const double bodyH = std::max(panelsH, planeH);
    const double height = headerEnd + bodyH + kMargin + 22;
    Marks marks;
    // Progress in panels drawn (the plane view one of them), then the
    // picture written.
    const std::int64_t steps = static_cast<std::int64_t>(n) + (plane ? 1 : 0) + 1;
    std::int64_t done = 0;
    StopLatch stopping(stop);
    auto step = [&] {
        if (stopping()) return false;
        if (progress) progress(++done, steps);
        return true;
    };
    if (plane) {
        PlaneView(svg, result, stride, kMargin, headerEnd, planeW, planeH, stopping);
        if (!step()) return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const double px = areaX + double(i % columns) * (panelW + kGap);
        const double py = headerEnd + double(i / columns) * (panelH + kGap);
        Panel(svg, result.series[i], frames, stride, px, py, panelW, panelH, &marks, stopping);
        if (!step()) return;
    }
    double noteY = headerEnd + bodyH + 16;
    std::string note;
    if (marks.over || marks.under || marks.nan) {
        note = "Marks: \xE2\x96\xB2 above the panel's scale (or +inf), \xE2\x96\xBC below it (or -inf), "
               "\xC3\x97 NaN, each at its frame, the value beside it. ";
    }
    if (height > kWindowHeight) {
        note += "This picture is taller than a 1000 \xC3\x97 800 window: scroll for the rest, or show fewer "
                "channels (--show).";
    }
    if (!note.empty()) {
        svg << "<text x='" << Fixed(kMargin) << "' y='" << Fixed(noteY) << "' class='note'>" << XmlText(note)
            << "</text>\n";
    }

    out << "<?xml version='1.0' encoding='UTF-8'?>\n"
        << "<svg xmlns='http://www.w3.org/2000/svg' width='" << Fixed(kWidth, 0) << "' height='" << Fixed(height, 0)
        << "' viewBox='0 0 " << Fixed(kWidth, 0) << " " << Fixed(height, 0) << "' font-family='DejaVu Sans, Arial, "
        << "sans-serif'>\n"
        << "<style>.title{font-size:17px;font-weight:bold}.sub{font-size:12px;fill:#555}"
        << ".head{font-size:12px;font-weight:bold}.space{font-size:10.5px;fill:#555}.keytext{font-size:11px}"
        << ".tick{font-size:9.5px;fill:#555}.note{font-size:11px;fill:#444}.mark{font-size:9.5px}</style>\n"
        << "<rect width='100%' height='100%' fill='white'/>\n"
        << svg.str() << "</svg>\n";
    if (progress && out) progress(steps, steps);
}

}  // namespace demo
