#include "output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>

#include "escape.h"

namespace demo {
namespace {

const char* const kComponent[] = {"x", "y", "z"};
const char* const kPalette[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd",
                                "#8c564b", "#e377c2", "#17becf", "#7f7f7f", "#bcbd22"};

const char* Colour(std::size_t i) { return kPalette[i % (sizeof kPalette / sizeof kPalette[0])]; }

std::string Fixed(double v, int decimals = 1) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

std::string Tick(double v) {
    if (std::fabs(v) < 1e-12) return "0";
    char text[64];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

struct Range {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    void Add(double v) {
        if (!std::isfinite(v)) return;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // A range with room, also for no or one value.
    Range Padded(double fraction) const {
        Range r = *this;
        if (!(r.lo <= r.hi)) {
            r.lo = -1.0;
            r.hi = 1.0;
        }
        // Spans this small are rounding residue; show them as a constant.
        if (r.hi - r.lo < 1e-3) {
            const double mid = (r.lo + r.hi) / 2;
            r.lo = r.hi = std::fabs(mid) < 1e-3 ? 0.0 : mid;
            const double pad = std::max(1.0, std::fabs(r.lo) * 0.1);
            r.lo -= pad;
            r.hi += pad;
        } else {
            const double pad = (r.hi - r.lo) * fraction;
            r.lo -= pad;
            r.hi += pad;
        }
        return r;
    }
};

std::vector<double> NiceTicks(double lo, double hi, int wanted) {
    const double raw = (hi - lo) / std::max(1, wanted);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = magnitude;
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        step = m * magnitude;
        if (step >= raw) break;
    }
    std::vector<double> ticks;
    for (double t = std::ceil(lo / step) * step; t <= hi + step * 1e-9; t += step) ticks.push_back(t);
    return ticks;
}

// Maps data to a plot rectangle.
struct Frame2 {
    double x0, y0, w, h;  // pixels: left, top, width, height
    Range xr, yr;
    double X(double v) const { return x0 + (v - xr.lo) / (xr.hi - xr.lo) * w; }
    double Y(double v) const { return y0 + h - (v - yr.lo) / (yr.hi - yr.lo) * h; }
};

void Axes(std::ostringstream& svg, const Frame2& f, const std::string& xLabel, const std::string& yLabel,
          bool xTickLabels) {
    svg << "<rect x='" << Fixed(f.x0) << "' y='" << Fixed(f.y0) << "' width='" << Fixed(f.w) << "' height='"
        << Fixed(f.h) << "' fill='#fbfbfb' stroke='#999'/>\n";
    for (double t : NiceTicks(f.yr.lo, f.yr.hi, 5)) {
        const double y = f.Y(t);
        svg << "<line x1='" << Fixed(f.x0) << "' y1='" << Fixed(y) << "' x2='" << Fixed(f.x0 + f.w) << "' y2='"
            << Fixed(y) << "' stroke='" << (std::fabs(t) < 1e-12 ? "#bbb" : "#e6e6e6") << "'/>\n";
        svg << "<text x='" << Fixed(f.x0 - 6) << "' y='" << Fixed(y + 4) << "' text-anchor='end' class='tick'>"
            << Tick(t) << "</text>\n";
    }
    for (double t : NiceTicks(f.xr.lo, f.xr.hi, 8)) {
        const double x = f.X(t);
        svg << "<line x1='" << Fixed(x) << "' y1='" << Fixed(f.y0) << "' x2='" << Fixed(x) << "' y2='"
            << Fixed(f.y0 + f.h) << "' stroke='" << (std::fabs(t) < 1e-12 ? "#bbb" : "#eee") << "'/>\n";
        if (xTickLabels) {
            svg << "<text x='" << Fixed(x) << "' y='" << Fixed(f.y0 + f.h + 15) << "' text-anchor='middle' "
                << "class='tick'>" << Tick(t) << "</text>\n";
        }
    }
    if (!xLabel.empty()) {
        svg << "<text x='" << Fixed(f.x0 + f.w / 2) << "' y='" << Fixed(f.y0 + f.h + (xTickLabels ? 32 : 16))
            << "' text-anchor='middle' class='label'>" << XmlText(xLabel) << "</text>\n";
    }
    svg << "<text x='" << Fixed(f.x0 - 48) << "' y='" << Fixed(f.y0 + f.h / 2) << "' text-anchor='middle' "
        << "class='label' transform='rotate(-90 " << Fixed(f.x0 - 48) << " " << Fixed(f.y0 + f.h / 2) << ")'>"
        << XmlText(yLabel) << "</text>\n";
}

// A polyline broken where values are not finite.
void Line(std::ostringstream& svg, const std::vector<std::pair<double, double>>& points, const char* colour,
          double width, const char* dash) {
    std::string path;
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
        << "' stroke-linejoin='round'" << (dash[0] != '\0' ? std::string(" stroke-dasharray='") + dash + "'" : "")
        << "/>\n";
}

}  // namespace

std::vector<std::string> ColumnNames(const RunResult& result) {
    std::vector<std::string> names = {"frame"};
    for (const Series& s : result.series) {
        if (s.components == 1) {
            names.push_back(s.name);
        } else {
            for (int c = 0; c < s.components; ++c) names.push_back(s.name + "." + kComponent[c]);
        }
    }
    return names;
}

std::string TableNumber(float value) {
    if (value == 0.0f) return "0";
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", double(value));
    return text;
}

std::string CsvNumber(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", double(value));
    return text;
}

// Two passes over the values, the first for the column widths: the table
// is never held as text, whatever the number of frames. Tables wider than
// kTableColumns are cut into blocks of whole channels, one after the
// other, each with the frame column.
void PrintTable(std::ostream& out, const RunResult& result) {
    std::vector<std::string> names = ColumnNames(result);
    for (std::string& name : names) name = TerminalText(name);
    std::vector<std::size_t> width(names.size());
    for (std::size_t c = 0; c < names.size(); ++c) width[c] = names[c].size();
    const std::size_t frames = static_cast<std::size_t>(result.frames);
    // The first column of each series, after the frame column.
    std::vector<std::size_t> firstColumn;
    std::size_t columns = 1;
    for (const Series& s : result.series) {
        firstColumn.push_back(columns);
        columns += static_cast<std::size_t>(s.components);
    }
    auto value = [&](std::size_t series, std::size_t f, int c) {
        const Series& s = result.series[series];
        return s.values[f * std::size_t(s.components) + std::size_t(c)];
    };
    for (std::size_t f = 0; f < frames; ++f) {
        width[0] = std::max(width[0], std::to_string(f).size());
        for (std::size_t i = 0; i < result.series.size(); ++i) {
            for (int c = 0; c < result.series[i].components; ++c) {
                std::size_t& w = width[firstColumn[i] + std::size_t(c)];
                w = std::max(w, TableNumber(value(i, f, c)).size());
            }
        }
    }
    // Blocks of whole series, each as wide as fits.
    std::vector<std::pair<std::size_t, std::size_t>> blocks;  // series [first, end)
    std::size_t used = width[0];
    for (std::size_t i = 0; i < result.series.size(); ++i) {
        std::size_t seriesWidth = 0;
        for (int c = 0; c < result.series[i].components; ++c) seriesWidth += 2 + width[firstColumn[i] + std::size_t(c)];
        if (blocks.empty() || used + seriesWidth > kTableColumns) {
            blocks.emplace_back(i, i);
            used = width[0];
        }
        blocks.back().second = i + 1;
        used += seriesWidth;
    }
    std::string line;
    auto cell = [&](std::size_t c, const std::string& text) {
        line.append(width[c] - std::min(width[c], text.size()) + (c == 0 ? 0 : 2), ' ');
        line += text;
    };
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        if (b > 0) out << "\n";
        line.clear();
        cell(0, names[0]);
        for (std::size_t i = blocks[b].first; i < blocks[b].second; ++i) {
            for (int c = 0; c < result.series[i].components; ++c) {
                cell(firstColumn[i] + std::size_t(c), names[firstColumn[i] + std::size_t(c)]);
            }
        }
        out << line << "\n";
        for (std::size_t f = 0; f < frames; ++f) {
            line.clear();
            cell(0, std::to_string(f));
            for (std::size_t i = blocks[b].first; i < blocks[b].second; ++i) {
                for (int c = 0; c < result.series[i].components; ++c) {
                    cell(firstColumn[i] + std::size_t(c), TableNumber(value(i, f, c)));
                }
            }
            out << line << "\n";
        }
    }
}

void WriteCsv(std::ostream& out, const RunResult& result) {
    const std::vector<std::string> names = ColumnNames(result);
    for (std::size_t c = 0; c < names.size(); ++c) out << (c ? "," : "") << CsvField(names[c]);
    out << "\n";
    for (std::size_t f = 0; f < static_cast<std::size_t>(result.frames); ++f) {
        out << f;
        for (const Series& s : result.series) {
            for (int c = 0; c < s.components; ++c) out << "," << CsvNumber(s.values[f * std::size_t(s.components) + std::size_t(c)]);
        }
        out << "\n";
    }
}

void WriteSvg(std::ostream& out, const RunResult& result, const std::string& source) {
    const double width = 960, left = 80, right = 24, plotW = width - left - right;
    const std::size_t frames = static_cast<std::size_t>(result.frames);
    const std::size_t stride = std::max<std::size_t>(1, (frames + 1999) / 2000);
    std::ostringstream svg;
    double y = 0;

    std::string title = result.title.empty() ? source : result.title;
    svg << "<text x='" << Fixed(left) << "' y='30' class='title'>" << XmlText(title) << "</text>\n";
    svg << "<text x='" << Fixed(left) << "' y='50' class='sub'>" << XmlText(source) << " \xE2\x80\x94 "
        << result.frames << " frame" << (result.frames == 1 ? "" : "s") << "</text>\n";
    // Legend, wrapped to the width.
    double lx = left, ly = 68;
    for (std::size_t i = 0; i < result.series.size(); ++i) {
        const Series& s = result.series[i];
        std::string label = s.name;
        if (s.isOperator) label += " (code " + std::to_string(s.code) + ")";
        const double itemWidth = 30 + 7.0 * double(label.size());
        if (lx > left && lx + itemWidth > width - right) {
            lx = left;
            ly += 17;
        }
        svg << "<rect x='" << Fixed(lx) << "' y='" << Fixed(ly - 6) << "' width='14' height='4' fill='" << Colour(i)
            << "'/>\n";
        svg << "<text x='" << Fixed(lx + 19) << "' y='" << Fixed(ly) << "' class='legend'>" << XmlText(label)
            << "</text>\n";
        lx += itemWidth;
    }
    y = ly + 16;

    // Values over frames: one plot per vector component, one for floats.
    bool anyVector = false, anyFloat = false;
    for (const Series& s : result.series) (s.components == 3 ? anyVector : anyFloat) = true;
    std::vector<int> rows;
    if (anyVector) rows = {0, 1, 2};
    if (anyFloat) rows.push_back(3);
    const double rowH = 130, gap = 22;
    Range frameRange;
    frameRange.lo = 0;
    frameRange.hi = std::max<double>(1, double(frames) - 1);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const int component = rows[r];
        Range values;
        for (const Series& s : result.series) {
            if ((component == 3) != (s.components == 1)) continue;
            const int c = component == 3 ? 0 : component;
            for (std::size_t f = 0; f < frames; ++f) values.Add(s.values[f * std::size_t(s.components) + std::size_t(c)]);
        }
        Frame2 plot{left, y, plotW, rowH, frameRange, values.Padded(0.08)};
        const bool last = r + 1 == rows.size();
        Axes(svg, plot, last ? "frame" : "", component == 3 ? "float value" : std::string(kComponent[component]), last);
        for (std::size_t i = 0; i < result.series.size(); ++i) {
            const Series& s = result.series[i];
            if ((component == 3) != (s.components == 1)) continue;
            const int c = component == 3 ? 0 : component;
            std::vector<std::pair<double, double>> points;
            for (std::size_t f = 0; f < frames; f += stride) {
                points.emplace_back(plot.X(double(f)), plot.Y(s.values[f * std::size_t(s.components) + std::size_t(c)]));
            }
            Line(svg, points, Colour(i), 1.8, "");
            // Short runs: a dot at every frame.
            if (frames <= 40) {
                for (const auto& p : points) {
                    if (!std::isfinite(p.first) || !std::isfinite(p.second)) continue;
                    svg << "<circle cx='" << Fixed(p.first) << "' cy='" << Fixed(p.second) << "' r='2.5' fill='"
                        << Colour(i) << "'/>\n";
                }
            }
        }
        y += rowH + gap + (last ? 26 : 0);
    }

    // Picking scenes: the plane z = 0 from above, world x to the right and y up.
    if (result.picking && anyVector) {
        y += 16;
        svg << "<text x='" << Fixed(left) << "' y='" << Fixed(y) << "' class='head'>The plane z = 0, world x to "
            << "the right and y up: the points (x, y) of the channels, frame by frame</text>\n";
        y += 14;
        Range xs, ys;
        for (const Series& s : result.series) {
            if (s.components != 3) continue;
            for (std::size_t f = 0; f < frames; ++f) {
                xs.Add(s.values[f * 3]);
                ys.Add(s.values[f * 3 + 1]);
            }
        }
        xs = xs.Padded(0.06);
        ys = ys.Padded(0.06);
        // Equal scales on both axes.
        const double maxH = 460;
        double scale = std::min(plotW / (xs.hi - xs.lo), maxH / (ys.hi - ys.lo));
        const double w = (xs.hi - xs.lo) * scale, h = (ys.hi - ys.lo) * scale;
        Frame2 plane{left + (plotW - w) / 2, y, w, h, xs, ys};
        Axes(svg, plane, "world x", "world y", true);
        for (std::size_t i = 0; i < result.series.size(); ++i) {
            const Series& s = result.series[i];
            if (s.components != 3) continue;
            const bool pick = s.isOperator && s.code == 19;
            std::vector<std::pair<double, double>> points;
            for (std::size_t f = 0; f < frames; f += stride) {
                points.emplace_back(plane.X(s.values[f * 3]), plane.Y(s.values[f * 3 + 1]));
            }
            if (pick) {
                Line(svg, points, Colour(i), 0.8, "3 3");
                for (std::size_t k = 0; k < points.size(); ++k) {
                    const std::size_t f = k * stride;
                    const bool held = result.hasCursor && f < result.cursorStates.size() && result.cursorStates[f] == 1;
                    if (!std::isfinite(points[k].first) || !std::isfinite(points[k].second)) continue;
                    svg << "<circle cx='" << Fixed(points[k].first) << "' cy='" << Fixed(points[k].second)
                        << "' r='3' fill='" << (held ? "white" : Colour(i)) << "' stroke='" << Colour(i) << "'/>\n";
                }
            } else {
                Line(svg, points, Colour(i), 2.2, "");
            }
            // Where each series starts.
            for (const auto& p : points) {
                if (!std::isfinite(p.first) || !std::isfinite(p.second)) continue;
                svg << "<circle cx='" << Fixed(p.first) << "' cy='" << Fixed(p.second) << "' r='6' fill='none' "
                    << "stroke='" << Colour(i) << "' stroke-width='1.5'/>\n";
                svg << "<text x='" << Fixed(p.first + 9) << "' y='" << Fixed(p.second - 8 - 13.0 * double(i))
                    << "' class='note' style='fill:" << Colour(i) << "'>" << XmlText(s.name) << " starts</text>\n";
                break;
            }
        }
        y += h + 54;
        if (result.hasCursor) {
            svg << "<text x='" << Fixed(left) << "' y='" << Fixed(y) << "' class='note'>Filled dots: picks under the "
                << "moving cursor. Hollow dots: frames with cursor state 1, when the pick keeps its value.</text>\n";
            y += 14;
        }
    }
    y += 10;

    out << "<?xml version='1.0' encoding='UTF-8'?>\n"
        << "<svg xmlns='http://www.w3.org/2000/svg' width='" << Fixed(width, 0) << "' height='" << Fixed(y, 0)
        << "' viewBox='0 0 " << Fixed(width, 0) << " " << Fixed(y, 0) << "' font-family='DejaVu Sans, Arial, "
        << "sans-serif'>\n"
        << "<style>.title{font-size:18px;font-weight:bold}.sub{font-size:12px;fill:#555}"
        << ".head{font-size:13px;font-weight:bold}.legend{font-size:12px}.tick{font-size:10px;fill:#555}"
        << ".label{font-size:12px;fill:#333}.note{font-size:11px;fill:#555}</style>\n"
        << "<rect width='100%' height='100%' fill='white'/>\n"
        << svg.str() << "</svg>\n";
}

}  // namespace demo
