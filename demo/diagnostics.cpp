#include "diagnostics.h"

#include <algorithm>
#include <clocale>
#include <cwchar>
#include <cstdio>
#include <sstream>

#include <locale.h>
#include <wchar.h>

#include "escape.h"

namespace demo {
namespace {

// The escape sequences of a coloured message, or none.
struct Style {
    const char* bold = "";
    const char* level = "";
    const char* caret = "";
    const char* reset = "";
};

Style StyleOf(bool color, Diagnostic::Level level) {
    Style style;
    if (!color) return style;
    style.bold = "\033[1m";
    style.level = level == Diagnostic::Level::Error     ? "\033[1;31m"
                  : level == Diagnostic::Level::Warning ? "\033[1;35m"
                                                        : "\033[1;36m";
    style.caret = "\033[1;32m";
    style.reset = "\033[0m";
    return style;
}

const char* LevelText(Diagnostic::Level level) {
    switch (level) {
        case Diagnostic::Level::Error: return "error";
        case Diagnostic::Level::Warning: return "warning";
        case Diagnostic::Level::Note: return "note";
    }
    return "error";
}

std::string Where(const std::string& file, const SourcePos& pos) {
    std::string out = file;
    if (pos.offset >= 0) {
        out += ":offset " + std::to_string(pos.offset);
    } else if (pos.line > 0) {
        out += ":" + std::to_string(pos.line);
        if (pos.column > 0) out += ":" + std::to_string(pos.column);
    }
    return out;
}

// The lines of a text, found once for all the diagnostics of a file.
class Lines {
public:
    explicit Lines(const std::string& text) : text_(text) {
        starts_.push_back(0);
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n') starts_.push_back(i + 1);
        }
    }
    // Line n (from 1) without its end, or false past the end.
    bool Get(std::int64_t n, std::string* line) const {
        if (n < 1 || static_cast<std::size_t>(n) > starts_.size()) return false;
        const std::size_t begin = starts_[static_cast<std::size_t>(n - 1)];
        std::size_t end = text_.find('\n', begin);
        if (end == std::string::npos) end = text_.size();
        if (end > begin && text_[end - 1] == '\r') --end;
        *line = text_.substr(begin, end - begin);
        return true;
    }

private:
    const std::string& text_;
    std::vector<std::size_t> starts_;
};

// Terminal columns of a character: two for East Asian wide ones, none for
// combining marks, as the C library's UTF-8 locale tells them.
int ColumnsOfCharacter(char32_t c) {
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (utf8 == static_cast<locale_t>(nullptr)) return 1;
    const locale_t previous = uselocale(utf8);
    const int columns = wcwidth(static_cast<wchar_t>(c));
    uselocale(previous);
    return columns < 0 ? 1 : columns;
}

// One character of a line as the excerpt shows it: its text (escaped, a tab
// as spaces to the next stop) and the terminal column it starts at.
struct Cell {
    std::string text;
    std::size_t column;
};

constexpr std::size_t kTabStop = 8;

// The characters of a line, decoded from UTF-8 (a malformed byte is a
// character of its own, shown escaped), each in its cell; the columns of
// the whole line in *width.
std::vector<Cell> CellsOf(const std::string& line, std::size_t* width) {
    std::vector<Cell> cells;
    std::size_t column = 0;
    for (std::size_t i = 0; i < line.size();) {
        const auto lead = static_cast<unsigned char>(line[i]);
        std::size_t n = 1;
        if (lead >= 0xC0) {
            n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            if (i + n > line.size()) n = 1;
            for (std::size_t k = 1; k < n; ++k) {
                if ((static_cast<unsigned char>(line[i + k]) & 0xC0u) != 0x80u) n = 1;
            }
        }
        Cell cell{std::string(), column};
        if (lead == '\t') {
            cell.text.assign(kTabStop - column % kTabStop, ' ');
            column += cell.text.size();
        } else {
            cell.text = TerminalText(line.substr(i, n));
            if (cell.text.size() != n || n == 1) {
                // ASCII, or escaped: a column a byte of it.
                column += cell.text.size();
            } else {
                char32_t c = static_cast<char32_t>(lead & (0xFFu >> (n + 1)));
                for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(line[i + k]) & 0x3Fu);
                column += static_cast<std::size_t>(ColumnsOfCharacter(c));
            }
        }
        cells.push_back(std::move(cell));
        i += n;
    }
    *width = column;
    return cells;
}

// The longest part of a line shown, in columns; longer lines are cut
// around the place.
constexpr std::size_t kShownColumns = 90;

// The terminal column (from 1) of a character column of a line.
std::int64_t DisplayColumn(const Lines& lines, const SourcePos& pos) {
    std::string line;
    if (pos.line <= 0 || pos.column <= 0 || !lines.Get(pos.line, &line)) return pos.column;
    std::size_t width = 0;
    const std::vector<Cell> cells = CellsOf(line, &width);
    const auto at = static_cast<std::size_t>(pos.column - 1);
    return static_cast<std::int64_t>(at < cells.size() ? cells[at].column : width + (at - cells.size())) + 1;
}

void TextExcerpt(std::ostringstream& out, const Lines& lines, const SourcePos& pos, std::int64_t length,
                 const Style& style) {
    std::string line;
    if (pos.line <= 0 || !lines.Get(pos.line, &line)) return;
    std::size_t width = 0;
    const std::vector<Cell> cells = CellsOf(line, &width);
    // The marked characters [first, end), in columns [from, to).
    const std::size_t first = std::min(cells.size(), static_cast<std::size_t>(std::max<std::int64_t>(1, pos.column) - 1));
    const std::size_t end = std::min(cells.size(), first + static_cast<std::size_t>(std::max<std::int64_t>(1, length)));
    auto columnOf = [&](std::size_t cell) { return cell < cells.size() ? cells[cell].column : width; };
    const std::size_t from = columnOf(first);
    std::size_t to = std::max(from + 1, columnOf(end));
    // Cut long lines so that the place stays in sight.
    std::size_t shownFrom = 0, shownTo = width;
    std::string lead, tail;
    if (width > kShownColumns) {
        if (from > kShownColumns / 2) {
            shownFrom = from - kShownColumns / 2;
            lead = "...";
        }
        shownTo = std::min(width, shownFrom + kShownColumns);
        if (shownTo < width) tail = "...";
    }
    std::string shown;
    std::size_t shownStart = shownFrom;  // the column of the first cell shown
    bool started = false;
    for (const Cell& cell : cells) {
        if (cell.column < shownFrom) continue;
        if (cell.column >= shownTo) break;
        if (!started) shownStart = cell.column;
        started = true;
        shown += cell.text;
    }
    to = std::min(to, std::max(from + 1, shownTo));
    const std::string number = std::to_string(pos.line);
    const std::string gutter(number.size(), ' ');
    const std::size_t caret = from >= shownStart ? from - shownStart : 0;
    out << " " << number << " | " << lead << shown << tail << "\n";
    out << " " << gutter << " | " << std::string(lead.size(), ' ') << std::string(caret, ' ') << style.caret << "^"
        << std::string(to - from - 1, '~') << style.reset << "\n";
}

void BinaryExcerpt(std::ostringstream& out, const std::string& bytes, const SourcePos& pos, std::int64_t length) {
    if (pos.offset < 0) return;
    const std::size_t offset = static_cast<std::size_t>(pos.offset);
    const std::size_t row = offset / 16 * 16;
    char head[32];
    std::snprintf(head, sizeof head, " %08zX | ", row);
    std::string hex, marker;
    for (std::size_t i = row; i < row + 16 && i < bytes.size(); ++i) {
        char cell[4];
        std::snprintf(cell, sizeof cell, "%02X ", static_cast<unsigned char>(bytes[i]));
        hex += cell;
    }
    // An offset at the end of the file (a truncated one) is marked after
    // its last byte.
    const std::size_t column = (offset - row) * 3;
    const std::size_t marked =
        static_cast<std::size_t>(std::max<std::int64_t>(1, std::min<std::int64_t>(length, std::int64_t(16 - (offset - row)))));
    marker = std::string(column, ' ') + "^" + std::string(marked * 3 - 2 > 1 ? marked * 3 - 2 - 1 : 0, '~');
    while (!hex.empty() && hex.back() == ' ') hex.pop_back();
    out << head << hex << "\n" << std::string(11, ' ') << "| " << marker << "\n";
}

}  // namespace

bool Before(const SourcePos& a, const SourcePos& b) {
    if (a.Known() != b.Known()) return a.Known();
    if (a.offset >= 0 || b.offset >= 0) return a.offset < b.offset;
    if (a.line != b.line) return a.line < b.line;
    return a.column < b.column;
}

std::string Diagnostic::Format() const {
    return Where(file, pos) + ": " + LevelText(level) + ": " + message;
}

void Diagnostics::Add(Diagnostic diagnostic) {
    kept_.push_back(std::move(diagnostic));
    sorted_ = false;
    // Trimmed once twice the kept are held: each is sorted a few times at
    // most, and memory stays bounded by the kept.
    if (keep_ != 0 && kept_.size() >= 2 * keep_) Trim();
}

void Diagnostics::Trim() const {
    std::stable_sort(kept_.begin(), kept_.end(),
                     [](const Diagnostic& a, const Diagnostic& b) { return Before(a.pos, b.pos); });
    if (keep_ != 0 && kept_.size() > keep_) {
        for (auto it = kept_.begin() + static_cast<std::ptrdiff_t>(keep_); it != kept_.end(); ++it) {
            ++dropped_[static_cast<int>(it->level)];
        }
        kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(keep_), kept_.end());
    }
    sorted_ = true;
}

const std::vector<Diagnostic>& Diagnostics::Kept() const {
    if (!sorted_) Trim();
    return kept_;
}

std::size_t Diagnostics::Dropped(Diagnostic::Level level) const {
    Kept();
    return dropped_[static_cast<int>(level)];
}

std::size_t Diagnostics::Count(Diagnostic::Level level) const {
    const auto kept = std::count_if(kept_.begin(), kept_.end(), [&](const Diagnostic& d) { return d.level == level; });
    return Dropped(level) + static_cast<std::size_t>(kept);
}

void Diagnostics::PromoteWarnings() {
    for (Diagnostic& d : kept_) {
        if (d.level != Diagnostic::Level::Warning) continue;
        d.level = Diagnostic::Level::Error;
        d.message += " [--werror]";
    }
    dropped_[static_cast<int>(Diagnostic::Level::Error)] += dropped_[static_cast<int>(Diagnostic::Level::Warning)];
    dropped_[static_cast<int>(Diagnostic::Level::Warning)] = 0;
}

namespace {

// Renders the diagnostics, with those of each level not given counted
// among the ones not shown.
std::string Render(const std::vector<Diagnostic>& diagnostics, const std::string& source, bool binary,
                   const RenderOptions& options, std::size_t hiddenErrors, std::size_t hiddenWarnings) {
    std::ostringstream out;
    static const std::string kNoText;
    const Lines text(binary ? kNoText : source);
    // Places in a text are shown in terminal columns, as the excerpt
    // marks them.
    auto where = [&](const std::string& file, SourcePos pos) {
        if (!binary && !source.empty()) pos.column = DisplayColumn(text, pos);
        return Where(file, pos);
    };
    auto excerpt = [&](const SourcePos& pos, std::int64_t length, const Style& style) {
        if (source.empty()) return;
        if (binary) {
            BinaryExcerpt(out, source, pos, length);
        } else {
            TextExcerpt(out, text, pos, length, style);
        }
    };
    auto head = [&](const std::string& place, Diagnostic::Level level, const std::string& message) {
        const Style style = StyleOf(options.color, level);
        out << style.bold << TerminalText(place) << ":" << style.reset << " " << style.level << LevelText(level) << ":"
            << style.reset << " " << style.bold << TerminalText(message) << style.reset << "\n";
        return style;
    };
    std::size_t shown = 0;
    for (const Diagnostic& d : diagnostics) {
        if (options.limit != 0 && shown == options.limit) {
            hiddenErrors += d.level == Diagnostic::Level::Error;
            hiddenWarnings += d.level == Diagnostic::Level::Warning;
            continue;
        }
        ++shown;
        excerpt(d.pos, d.length, head(where(d.file, d.pos), d.level, d.message));
        for (const Note& n : d.notes) excerpt(n.pos, 1, head(where(d.file, n.pos), Diagnostic::Level::Note, n.message));
    }
    if (hiddenErrors + hiddenWarnings > 0) {
        auto count = [](std::size_t n, const char* word) {
            return std::to_string(n) + " more " + word + (n == 1 ? "" : "s");
        };
        std::string hidden = hiddenErrors > 0 ? count(hiddenErrors, "error") : "";
        if (hiddenWarnings > 0) hidden += (hidden.empty() ? "" : " and ") + count(hiddenWarnings, "warning");
        out << "... and " << hidden << ", not shown (--all-diagnostics shows every one)\n";
    }
    return out.str();
}

}  // namespace

std::string RenderDiagnostics(const std::vector<Diagnostic>& diagnostics, const std::string& source, bool binary,
                              const RenderOptions& options) {
    return Render(diagnostics, source, binary, options, 0, 0);
}

std::string RenderDiagnostics(const Diagnostics& diagnostics, const std::string& source, bool binary,
                              const RenderOptions& options) {
    const std::vector<Diagnostic>& kept = diagnostics.Kept();
    return Render(kept, source, binary, options, diagnostics.Dropped(Diagnostic::Level::Error),
                  diagnostics.Dropped(Diagnostic::Level::Warning));
}

std::string CountText(std::size_t errors, std::size_t warnings) {
    auto count = [](std::size_t n, const char* word) {
        return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
    };
    if (errors == 0 && warnings == 0) return "no errors or warnings";
    if (errors == 0) return count(warnings, "warning");
    if (warnings == 0) return count(errors, "error");
    return count(errors, "error") + " and " + count(warnings, "warning");
}

}  // namespace demo
