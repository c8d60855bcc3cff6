/*
 * Formats a run's float values as text on a stream, either as an aligned table or as CSV.
 * ColumnNames sets the column order: the frame, then each series with its components side by side.
 * Both writers walk series and components in that same order, so headers and values line up only
 * while these loops agree. Rows are built from the flat value arrays one frame at a time, and the
 * stream's state is tested before each row.
 */
#include "output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>

#include "escape.h"

namespace demo {

using vop_host::CsvField;
using vop_host::RunResult;
using vop_host::Series;
using vop_host::TerminalText;

namespace {

// Indexed by component number, so a series may have at most three components.
const char* const kComponent[] = {"x", "y", "z"};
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
    // Negative zero compares equal to 0.0f and is caught here; "%g" would print it as "-0".
    if (value == 0.0f) return "0";
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", double(value));
    return text;
}

std::string CsvNumber(float value) {
    char text[32];
    // 0.1f becomes "0.100000001", where TableNumber gives "0.1".
    std::snprintf(text, sizeof text, "%.9g", double(value));
    return text;
}

// Two passes over the values, the first for the column widths: the table
// is never held as text, whatever the number of frames. Tables wider than
// kTableColumns are cut into blocks of whole channels, one after the
// other, each with the frame column.
void PrintTable(std::ostream& out, const RunResult& result, const RowProgress& progress) {
    std::vector<std::string> names = ColumnNames(result);
    // Converted before the widths are measured, so that they fit the text printed.
    for (std::string& name : names) name = TerminalText(name);
    std::vector<std::size_t> width(names.size());
    for (std::size_t c = 0; c < names.size(); ++c) width[c] = names[c].size();
    // The run's frame count must not be negative: the cast would make it a huge one.
    const std::size_t frames = static_cast<std::size_t>(result.frames);
    // The first column of each series, after the frame column.
    std::vector<std::size_t> firstColumn;
    // Column 0 is the frame. Series of 3 and 1 components start at columns 1 and 4.
    std::size_t columns = 1;
    for (const Series& s : result.series) {
        firstColumn.push_back(columns);
        columns += static_cast<std::size_t>(s.components);
    }
    auto value = [&](std::size_t series, std::size_t f, int c) {
        const Series& s = result.series[series];
        // Values lie frame by frame: with 3 components, frame 2 and component 1 is at index 7.
        return s.values[f * std::size_t(s.components) + std::size_t(c)];
    };
    for (std::size_t f = 0; f < frames; ++f) {
        width[0] = std::max(width[0], std::to_string(f).size());
        for (std::size_t i = 0; i < result.series.size(); ++i) {
            for (int c = 0; c < result.series[i].components; ++c) {
                std::size_t& w = width[firstColumn[i] + std::size_t(c)];
                // Measured with the same TableNumber that prints the cell later; another format
                // there would break the alignment.
                w = std::max(w, TableNumber(value(i, f, c)).size());
            }
        }
    }
    // Blocks of whole series, each as wide as fits.
    std::vector<std::pair<std::size_t, std::size_t>> blocks;  // series [first, end)
    std::size_t used = width[0];
    for (std::size_t i = 0; i < result.series.size(); ++i) {
        std::size_t seriesWidth = 0;
        // The 2 is the gap that cell puts before each column but the first.
        for (int c = 0; c < result.series[i].components; ++c) seriesWidth += 2 + width[firstColumn[i] + std::size_t(c)];
        // With a frame width of 2 and series 36 wide, two series reach 74 and a third would make
        // 110, so it opens a new block. A series too wide for any block gets one alone. Without
        // series there are no blocks, and not even a header is printed.
        if (blocks.empty() || used + seriesWidth > kTableColumns) {
            blocks.emplace_back(i, i);
            used = width[0];
        }
        blocks.back().second = i + 1;
        used += seriesWidth;
    }
    std::string line;
    auto cell = [&](std::size_t c, const std::string& text) {
        // The min keeps the unsigned subtraction from wrapping when a text is longer than its
        // column.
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
        for (std::size_t f = 0; f < frames && out; ++f) {
            if (progress) {
                // Rows count across blocks: with 10 frames, the second block starts at 10.
                progress(static_cast<std::int64_t>(b * frames + f), static_cast<std::int64_t>(blocks.size() * frames));
            }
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
    // Rows are reported before they are written, so the full total is told only here, and not
    // after the stream failed. It can be 0 of 0.
    if (progress && out) progress(static_cast<std::int64_t>(blocks.size() * frames), static_cast<std::int64_t>(blocks.size() * frames));
}

void WriteCsv(std::ostream& out, const RunResult& result, const RowProgress& progress) {
    const std::vector<std::string> names = ColumnNames(result);
    for (std::size_t c = 0; c < names.size(); ++c) out << (c ? "," : "") << CsvField(names[c]);
    out << "\n";
    // Without series, the rows still carry their frame numbers, unlike the table.
    for (std::size_t f = 0; f < static_cast<std::size_t>(result.frames) && out; ++f) {
        if (progress) progress(static_cast<std::int64_t>(f), result.frames);
        out << f;
        for (const Series& s : result.series) {
            for (int c = 0; c < s.components; ++c) out << "," << CsvNumber(s.values[f * std::size_t(s.components) + std::size_t(c)]);
        }
        out << "\n";
    }
    if (progress && out) progress(result.frames, result.frames);
}

}  // namespace demo
