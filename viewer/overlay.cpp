/*
 * Lays out the text drawn over the scene: a legend at the top left, status and message blocks at
 * the bottom left, an optional help panel in the middle and a label beside each marker. Build runs
 * the whole layout for one frame, filling two layers of panel triangles and glyphs, with labels in
 * layer 0 and everything else in layer 1. Each part also records its rectangles and text in
 * boxes_, and the labels, laid out last, read them to keep clear of the panels. The frame rate
 * count, the label places and the marker positions carry over between frames, so Build is meant to
 * run once a frame.
 */
#include "overlay.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "vop/operation_list.h"

namespace viewer {
namespace {

constexpr double kMargin = 8.0;   // from the window's edges
constexpr double kPad = 4.0;      // around text in its panel
constexpr double kSwatch = 10.0;  // a legend swatch's side
constexpr double kGap = 6.0;      // between a marker and its label

// The help: keys, then the mouse.
struct HelpLine {
    const char* what;
    // Null marks a heading, which Help draws alone in another colour.
    const char* does;
};
// Shown in this order. Help takes its height from the array's size, so a new row needs no other
// change there; the key list in Usage() is separate text.
constexpr HelpLine kHelp[] = {
    {"Keys", nullptr},
    {"space", "pause, resume"},
    {"R", "restart the scene (filters primed anew)"},
    {".", "step one frame (paused)"},
    {"Left, Right", "track time back, on by a tenth of a frame"},
    {"Shift+Left, Right", "back, on by a whole frame"},
    {"F", "frame every shown value"},
    {"C", "back to the scene's camera"},
    {"P", "save this frame as a PNG picture"},
    {"H, F1", "this help, on and off"},
    {"Esc", "quit"},
    {"Mouse", nullptr},
    {"left button held", "the pick keeps its value"},
    {"right button drag", "orbit about the pivot"},
    {"middle button drag", "pan"},
    {"wheel", "zoom"},
};

// The top byte of rgb is dropped, so alpha comes only from the second argument: Argb(0x12345678,
// 0xB0) is 0xB0345678.
DWORD Argb(DWORD rgb, DWORD alpha = 0xFF) { return (alpha << 24) | (rgb & 0xFFFFFF); }

// The comparisons are strict, so boxes that only share an edge do not overlap: one from 0 to 10
// leaves room for another starting at 10.
bool Overlaps(const TextBox& a, double x, double y, double w, double h) {
    return x < a.x + a.w && a.x < x + w && y < a.y + a.h && a.y < y + h;
}

}  // namespace

// Any component count other than 3 is shown as a single number, taken from x.
std::string ValueText(const ShownValue& value) {
    if (value.components != 3) return ReadableNumber(value.value.x);
    return ReadableNumber(value.value.x) + ", " + ReadableNumber(value.value.y) + ", " +
           ReadableNumber(value.value.z);
}

// Counts one frame per call and renews fps_ about twice a second, so the figure stays still long
// enough to read. 30 frames counted over 0.5 s give 60.
void Overlay::Measure() {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    // Zero stands for "not started": the first call opens the window.
    if (windowStart_ == 0) windowStart_ = now.QuadPart;
    ++framesInWindow_;
    const double seconds = double(now.QuadPart - windowStart_) / double(frequency.QuadPart);
    if (seconds >= 0.5) {
        fps_ = framesInWindow_ / seconds;
        windowStart_ = now.QuadPart;
        framesInWindow_ = 0;
    }
}

// Direct3D 8 puts pixel centres on whole coordinates, so edges lie half a pixel before them: x = 8
// and w = 10 give edges 7.5 and 17.5, which cover pixels 8 to 17.
void Overlay::Panel(int layer, double x, double y, double w, double h, DWORD argb) {
    // Whole pixels: from pixel x to x + w - 1 (centres on whole coordinates).
    const float l = static_cast<float>(std::floor(x) - 0.5), t = static_cast<float>(std::floor(y) - 0.5);
    // The sum is floored, not the width, so a panel starting at x + w meets this one without a gap
    // or an overlap.
    const float r = static_cast<float>(std::floor(x + w) - 0.5), b = static_cast<float>(std::floor(y + h) - 0.5);
    const ScreenVertex lt{l, t, 0, 1, argb}, rt{r, t, 0, 1, argb}, lb{l, b, 0, 1, argb}, rb{r, b, 0, 1, argb};
    // Two triangles of three vertices each, sharing the diagonal from rt to lb and wound the same
    // way.
    for (const ScreenVertex& v : {lt, rt, lb, rt, rb, lb}) panels_[layer].push_back(v);
}

// shown, colours and marks are matched by index. colours needs an entry for every shown value,
// while marks may be shorter: values beyond its end get no label.
void Overlay::Build(const Font& font, const std::vector<ShownValue>& shown, const std::vector<DWORD>& colours,
                    const std::vector<Mark>& marks, const Status& status, int width, int height) {
    // Comes before Footer, which prints the rate.
    Measure();
    for (int layer = 0; layer < 2; ++layer) {
        panels_[layer].clear();
        glyphs_[layer].clear();
    }
    boxes_.clear();
    Legend(font, shown, colours, status, width, height);
    Footer(font, status, width, height);
    if (status.help) Help(font, width, height);
    // Has to come last, because it reads the boxes that Legend and Footer have added.
    Labels(font, shown, colours, marks, width, height);
}

void Overlay::Legend(const Font& font, const std::vector<ShownValue>& shown, const std::vector<DWORD>& colours,
                     const Status& status, int width, int height) {
    const double line = font.LineHeight();
    // The legend takes at most half the window less the margin, but never under 120: 392 for a
    // width of 800.
    const double most = std::max(120.0, width * 0.5 - kMargin);
    std::size_t nameChars = 0;
    for (const ShownValue& v : shown) nameChars = std::max(nameChars, v.name.size());
    std::vector<std::string> names, values;
    double rowsWidth = 0.0;
    for (const ShownValue& v : shown) {
        std::string name = v.name;
        // Names are padded to the longest, so the values line up when the font's characters are
        // equally wide.
        if (name.size() < nameChars) name.append(nameChars - name.size(), ' ');
        names.push_back(name);
        values.push_back(ValueText(v));
        rowsWidth = std::max(rowsWidth, kSwatch + kPad + font.Width(name + "  " + values.back()));
    }
    // As wide as the widest row or the title, within the limit above less the padding on both
    // sides.
    const double inner = std::min(most - 2 * kPad, std::max(rowsWidth, font.Width(status.title)));
    std::vector<std::string> title = status.title.empty() ? std::vector<std::string>() : font.Wrap(status.title, inner);
    // A long title is kept to two lines, and the second is fitted again with the dots that show
    // the cut.
    if (title.size() > 2) {
        title.resize(2);
        title[1] = font.Fit(title[1] + " ...", inner);
    }
    // As many rows as leave room for the footer's three lines.
    const double room = height - 2 * kMargin - 2 * kPad - (title.size() + 3) * line - 4 * line;
    std::size_t rows = shown.size();
    if (rows * line > room) rows = room > line ? static_cast<std::size_t>(room / line) - 1 : 0;
    const bool more = rows < shown.size();
    const double h = (title.size() + rows + (more ? 1 : 0)) * line + 2 * kPad;
    // With nothing to show, neither a panel nor a box is added.
    if (title.empty() && shown.empty()) return;
    const double x = kMargin, y = kMargin;
    const double w = inner + 2 * kPad;
    Panel(1, x, y, w, h, Argb(kPanelColour, kPanelAlpha));
    // The box carries the full title, even where the drawn one was shortened.
    boxes_.push_back(TextBox{"legend", "", x, y, w, h, status.title});
    double at = y + kPad;
    for (const std::string& t : title) {
        font.Add(&glyphs_[1], x + kPad, at, t, Argb(kTextColour));
        at += line;
    }
    for (std::size_t i = 0; i < rows; ++i) {
        // Centres the swatch in its line, on a whole pixel: 3 below the top for a line of 16.
        const double sx = x + kPad, sy = std::floor(at + (line - kSwatch) / 2.0);
        Panel(1, sx, sy, kSwatch, kSwatch, Argb(colours[i]));
        boxes_.push_back(TextBox{"swatch", shown[i].name, sx, sy, kSwatch, kSwatch, ""});
        const std::string text = font.Fit(names[i] + "  " + values[i], inner - kSwatch - kPad);
        font.Add(&glyphs_[1], sx + kSwatch + kPad, at, text, Argb(kTextColour));
        boxes_.push_back(TextBox{"row", shown[i].name, sx + kSwatch + kPad, at, font.Width(text), line, text});
        at += line;
    }
    if (more) {
        font.Add(&glyphs_[1], x + kPad, at, "+" + std::to_string(shown.size() - rows) + " more",
                 Argb(kQuietTextColour));
    }
}

// Stacks its blocks upwards from the window's lower edge: the status line, then the message, then
// the error on top.
void Overlay::Footer(const Font& font, const Status& status, int width, int height) {
    const double line = font.LineHeight();
    const double inner = std::max(40.0, width - 2 * kMargin - 2 * kPad);
    // The lower edge of the next block. Each block moves it up by its own height and 2 pixels of
    // gap.
    double bottom = height - kMargin;

    char fps[32];
    std::snprintf(fps, sizeof fps, "%.0f fps", fps_);
    const std::string state = status.paused ? "PAUSED (space resumes)" : "running";
    const std::string camera = status.userCamera ? "your camera (C: the scene's)" : "the scene's camera";
    const std::string text = font.Fit(std::string(fps) + "  |  " + state + "  |  " + camera + "  |  H: help", inner);
    const double w = font.Width(text) + 2 * kPad, h = line + 2 * kPad;
    Panel(1, kMargin, bottom - h, w, h, Argb(kPanelColour, kPanelAlpha));
    font.Add(&glyphs_[1], kMargin + kPad, bottom - h + kPad, text, Argb(status.paused ? kPausedTextColour : kTextColour));
    boxes_.push_back(TextBox{"status", "", kMargin, bottom - h, w, h, text});
    bottom -= h + 2;

    // Captures bottom by reference, so the order of the calls below is the order of the stack.
    auto block = [&](const char* kind, const std::string& message, DWORD colour) {
        std::vector<std::string> lines = font.Wrap(message, inner);
        // At most half the window's height.
        const std::size_t most = static_cast<std::size_t>(std::max(1.0, (height / 2.0) / line));
        if (lines.size() > most) {
            lines.resize(most);
            lines.back() = font.Fit(lines.back() + " ...", inner);
        }
        double widest = 0.0;
        for (const std::string& l : lines) widest = std::max(widest, font.Width(l));
        const double bw = widest + 2 * kPad, bh = lines.size() * line + 2 * kPad;
        Panel(1, kMargin, bottom - bh, bw, bh, Argb(kPanelColour, kPanelAlpha));
        double at = bottom - bh + kPad;
        for (const std::string& l : lines) {
            font.Add(&glyphs_[1], kMargin + kPad, at, l, Argb(colour));
            at += line;
        }
        // Holds the whole message, while the panel may show only its first lines.
        boxes_.push_back(TextBox{kind, "", kMargin, bottom - bh, bw, bh, message});
        bottom -= bh + 2;
    };
    if (!status.message.empty()) block("message", status.message, kTextColour);
    if (!status.error.empty()) block("error", "error: " + status.error, kErrorTextColour);
}

void Overlay::Help(const Font& font, int width, int height) {
    const double line = font.LineHeight();
    double whatWidth = 0.0, doesWidth = 0.0;
    for (const HelpLine& l : kHelp) {
        // Headings stand alone in their row, so they do not widen the first column.
        if (l.does == nullptr) continue;
        whatWidth = std::max(whatWidth, font.Width(l.what));
        doesWidth = std::max(doesWidth, font.Width(l.does));
    }
    const double column = whatWidth + 3 * kPad;
    const double w = column + doesWidth + 4 * kPad;
    const double h = (sizeof kHelp / sizeof kHelp[0]) * line + 4 * kPad;
    // Centred, but never nearer than the margin to the left and top edges; in a small window the
    // panel runs over the right or bottom edge instead.
    const double x = std::floor(std::max(kMargin, (width - w) / 2.0)), y = std::floor(std::max(kMargin, (height - h) / 2.0));
    // Opaque, since no alpha is given, unlike the other panels.
    Panel(1, x, y, w, h, Argb(kPanelColour));
    // Gathers the panel's text for its box, one row per line: "Keys", then "space: pause, resume"
    // and so on.
    std::string all;
    double at = y + 2 * kPad;
    for (const HelpLine& l : kHelp) {
        if (l.does == nullptr) {
            font.Add(&glyphs_[1], x + 2 * kPad, at, l.what, Argb(kPausedTextColour));
            all += std::string(all.empty() ? "" : "\n") + l.what;
        } else {
            font.Add(&glyphs_[1], x + 2 * kPad, at, l.what, Argb(kTextColour));
            font.Add(&glyphs_[1], x + 2 * kPad + column, at, l.does, Argb(kQuietTextColour));
            all += std::string("\n") + l.what + ": " + l.does;
        }
        at += line;
    }
    boxes_.push_back(TextBox{"help", "", x, y, w, h, all});
}

void Overlay::Labels(const Font& font, const std::vector<ShownValue>& shown, const std::vector<DWORD>& colours,
                     const std::vector<Mark>& marks, int width, int height) {
    const double line = font.LineHeight();
    // Clear of the panels and of every marker.
    std::vector<TextBox> taken;
    for (const TextBox& b : boxes_) {
        // Swatches and rows are left out because they lie inside the legend's box. The help panel
        // is left out too, so labels keep their places when it is opened.
        if (b.kind == "legend" || b.kind == "status" || b.kind == "error" || b.kind == "message") taken.push_back(b);
    }
    for (const Mark& m : marks) {
        // A mark without a positive half size keeps no space free, and its value gets no label
        // below.
        if (m.half <= 0) continue;
        // The marker's 2 * half + 1 pixels and one more on each side: half 4 gives 11, so a marker
        // at 100 keeps pixels 95 to 105 free.
        const double side = 2.0 * m.half + 3.0;
        taken.push_back(TextBox{"mark", "", std::floor(m.x + 0.5) - m.half - 1, std::floor(m.y + 0.5) - m.half - 1, side,
                                side, ""});
    }
    // Picks first, then the values whose markers stand still, then those
    // that moved since the frame before: a moving marker's label finds its
    // way among the others, which keep their places. Each label tries the
    // place it had the frame before first.
    std::map<std::string, std::pair<double, double>> at;
    // This frame's marker positions, kept aside until the ranking has used those of the frame
    // before.
    for (std::size_t i = 0; i < shown.size() && i < marks.size(); ++i) at[shown[i].name] = {marks[i].x, marks[i].y};
    auto rank = [&](std::size_t i) {
        if (shown[i].code == vop::CursorPlanePick) return 0;
        const auto before = markedAt_.find(shown[i].name);
        // Less than half a pixel on both axes counts as still. A name that was not there the frame
        // before ranks with the moving ones.
        const bool still = before != markedAt_.end() && std::fabs(before->second.first - marks[i].x) < 0.5 &&
                           std::fabs(before->second.second - marks[i].y) < 0.5;
        return still ? 1 : 2;
    };
    std::vector<std::size_t> order;
    // One pass per rank, so values of equal rank stay in the order of shown.
    for (int r = 0; r < 3; ++r) {
        for (std::size_t i = 0; i < shown.size() && i < marks.size(); ++i) {
            if (rank(i) == r) order.push_back(i);
        }
    }
    // Only after the ranking, since rank reads markedAt_; done earlier, every marker would seem to
    // stand still.
    markedAt_.swap(at);
    // Built anew each frame, so a value that gets no place, or is no longer shown, is forgotten.
    std::map<std::string, int> places;
    for (std::size_t i : order) {
        const Mark& m = marks[i];
        if (m.half <= 0) continue;
        const std::string text = shown[i].name + "  " + ValueText(shown[i]);
        const double w = font.Width(text) + 2 * kPad, h = line + 2 * kPad;
        // Right of the marker, else left of it, else a line lower or higher
        // on either side, and so on.
        constexpr int kRows = 13;
        // Works out one candidate place and tells whether it is free. Even numbers are right of
        // the marker and odd ones left; k = 0, 1, 2, 3, 4 gives steps 0, 1, -1, 2, -2, where
        // positive is lower. Candidate 5 is thus on the left, one step up, and the 26 candidates
        // reach six steps either way.
        auto place = [&](int candidate, double* x, double* y) {
            const int side = candidate % 2, k = candidate / 2;
            const int step = (k + 1) / 2 * (k % 2 == 1 ? 1 : -1);
            *x = side == 0 ? std::floor(m.x) + m.half + kGap : std::floor(m.x) - m.half - kGap - w;
            *y = std::floor(m.y - h / 2.0) + step * (h + 1);
            // A label has to lie wholly inside the window.
            if (*x < 0 || *y < 0 || *x + w > width || *y + h > height) return false;
            for (const TextBox& t : taken) {
                if (Overlaps(t, *x, *y, w, h)) return false;
            }
            return true;
        };
        const auto before = places_.find(shown[i].name);
        int chosen = -1;
        double bx = 0, by = 0;
        // Keeping last frame's candidate while it is still free stops labels from jumping between
        // places that are equally good.
        if (before != places_.end() && place(before->second, &bx, &by)) chosen = before->second;
        // Ends at the first free candidate, so bx and by still hold its position afterwards.
        for (int candidate = 0; candidate < 2 * kRows && chosen < 0; ++candidate) {
            if (place(candidate, &bx, &by)) chosen = candidate;
        }
        if (chosen < 0) {
            // Nothing is free: the label goes right of its marker, pushed into the window, and may
            // cover something. The inner max keeps the upper bound from falling below 0, which
            // std::clamp requires when a label is wider than the window. This place is not
            // remembered, so the next frame searches from the start.
            bx = std::clamp(std::floor(m.x) + m.half + kGap, 0.0, std::max(0.0, width - w));
            by = std::clamp(std::floor(m.y - h / 2.0), 0.0, std::max(0.0, height - h));
        } else {
            places[shown[i].name] = chosen;
        }
        Panel(0, bx, by, w, h, Argb(kPanelColour, 0xB0));
        font.Add(&glyphs_[0], bx + kPad, by + kPad, text, Argb(colours[i]));
        const TextBox box{"label", shown[i].name, bx, by, w, h, text};
        boxes_.push_back(box);
        // Later labels have to avoid this one, which is why the order above decides who gives way.
        taken.push_back(box);
    }
    places_.swap(places);
}

}  // namespace viewer
