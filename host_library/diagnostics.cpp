#include "diagnostics.h"

#include <algorithm>
#include <cstdint>
#include <clocale>
#include <cwchar>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string_view>

#include <locale.h>
#include <wchar.h>

#include "counted.h"
#include "escape.h"

namespace vop_host {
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

// Terminal columns of a character: two for East Asian wide ones, none for
// combining marks, as the C library's UTF-8 locale tells them. (Windows
// builds, the viewer's, have no such locale: one column each.)
#if defined(_WIN32)
int ColumnsOfCharacter(char32_t) { return 1; }
#else
int ColumnsOfCharacter(char32_t c) {
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (utf8 == static_cast<locale_t>(nullptr)) return 1;
    const locale_t previous = uselocale(utf8);
    const int columns = wcwidth(static_cast<wchar_t>(c));
    uselocale(previous);
    return columns < 0 ? 1 : columns;
}
#endif

constexpr std::size_t kTabStop = 8;

// A line as the excerpt shows it: its characters decoded from UTF-8 (a
// malformed byte is a character of its own, shown escaped), each with the
// byte it starts at and the terminal column it starts at (a tab reaching
// the next stop). Only the offsets are kept, so that a line of millions
// of characters costs eight bytes a character however many places are
// shown on it; the text of a character is made when it is shown.
class LineLayout {
public:
    explicit LineLayout(std::string_view line) : line_(line) {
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
            bytes_.push_back(static_cast<std::uint32_t>(i));
            columns_.push_back(static_cast<std::uint32_t>(column));
            if (lead == '\t') {
                column += kTabStop - column % kTabStop;
            } else if (lead >= 0x20 && lead < 0x7F) {
                ++column;
            } else {
                const std::string text = TerminalText(std::string(line.substr(i, n)));
                if (text.size() != n || n == 1) {
                    // Escaped: a column a byte of it.
                    column += text.size();
                } else {
                    char32_t c = static_cast<char32_t>(lead & (0xFFu >> (n + 1)));
                    for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(line[i + k]) & 0x3Fu);
                    column += static_cast<std::size_t>(ColumnsOfCharacter(c));
                }
            }
            i += n;
        }
        bytes_.push_back(static_cast<std::uint32_t>(line.size()));
        columns_.push_back(static_cast<std::uint32_t>(column));
    }

    std::size_t Characters() const { return bytes_.size() - 1; }
    std::size_t Width() const { return columns_.back(); }
    // The column a character starts at; past the end of the line, a
    // column a character.
    std::size_t Column(std::size_t character) const {
        return character < Characters() ? columns_[character] : Width() + (character - Characters());
    }
    // The characters that start in the columns [from, to), as shown, and
    // the column the first of them starts at (from when there is none).
    std::string Shown(std::size_t from, std::size_t to, std::size_t* start) const {
        const auto first = std::lower_bound(columns_.begin(), columns_.end() - 1, from);
        std::string text;
        *start = first != columns_.end() - 1 ? *first : from;
        for (auto c = first; c != columns_.end() - 1 && *c < to; ++c) {
            const std::size_t i = static_cast<std::size_t>(c - columns_.begin());
            if (line_[bytes_[i]] == '\t') {
                text.append(columns_[i + 1] - columns_[i], ' ');
            } else {
                text += TerminalText(std::string(line_.substr(bytes_[i], bytes_[i + 1] - bytes_[i])));
            }
        }
        return text;
    }

private:
    std::string_view line_;
    std::vector<std::uint32_t> bytes_;    // of each character, then the line's length
    std::vector<std::uint32_t> columns_;  // of each character, then the line's width
};

// The lines of a text, found once for all the diagnostics of a file; the
// layouts of the two lines asked for last are kept (a diagnostic's and its
// note's), so that many places on one long line lay it out once.
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {
        starts_.push_back(0);
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n') starts_.push_back(i + 1);
        }
    }
    // The layout of line n (from 1), or null past the end.
    const LineLayout* Get(std::int64_t n) {
        if (n < 1 || static_cast<std::size_t>(n) > starts_.size()) return nullptr;
        for (Kept& k : kept_) {
            if (k.line == n) return &*k.layout;
        }
        const std::size_t begin = starts_[static_cast<std::size_t>(n - 1)];
        std::size_t end = text_.find('\n', begin);
        if (end == std::string::npos) end = text_.size();
        if (end > begin && text_[end - 1] == '\r') --end;
        Kept& slot = kept_[next_];
        next_ = 1 - next_;
        slot.line = n;
        slot.layout.emplace(text_.substr(begin, end - begin));
        return &*slot.layout;
    }

private:
    struct Kept {
        std::int64_t line = 0;
        std::optional<LineLayout> layout;
    };
    std::string_view text_;
    std::vector<std::size_t> starts_;
    Kept kept_[2];
    int next_ = 0;
};

// The longest part of a line shown, in columns; longer lines are cut
// around the place.
constexpr std::size_t kShownColumns = 90;

// The terminal column (from 1) of a character column of a line.
std::int64_t DisplayColumn(Lines& lines, const SourcePos& pos) {
    const LineLayout* layout = pos.line > 0 && pos.column > 0 ? lines.Get(pos.line) : nullptr;
    if (layout == nullptr) return pos.column;
    return static_cast<std::int64_t>(layout->Column(static_cast<std::size_t>(pos.column - 1))) + 1;
}

void TextExcerpt(std::ostringstream& out, Lines& lines, const SourcePos& pos, std::int64_t length,
                 const Style& style) {
    const LineLayout* layout = pos.line > 0 ? lines.Get(pos.line) : nullptr;
    if (layout == nullptr) return;
    const std::size_t width = layout->Width(), characters = layout->Characters();
    // The marked characters [first, end), in columns [from, to).
    const std::size_t first = std::min(characters, static_cast<std::size_t>(std::max<std::int64_t>(1, pos.column) - 1));
    const std::size_t end = std::min(characters, first + static_cast<std::size_t>(std::max<std::int64_t>(1, length)));
    const std::size_t from = layout->Column(first);
    std::size_t to = std::max(from + 1, layout->Column(end));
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
    std::size_t shownStart = 0;  // the column of the first character shown
    const std::string shown = layout->Shown(shownFrom, shownTo, &shownStart);
    to = std::min(to, std::max(from + 1, shownTo));
    const std::string number = std::to_string(pos.line);
    const std::string gutter(number.size(), ' ');
    const std::size_t caret = from >= shownStart ? from - shownStart : 0;
    out << " " << number << " | " << lead << shown << tail << "\n";
    out << " " << gutter << " | " << std::string(lead.size(), ' ') << std::string(caret, ' ') << style.caret << "^"
        << std::string(to - from - 1, '~') << style.reset << "\n";
}

void BinaryExcerpt(std::ostringstream& out, std::string_view bytes, const SourcePos& pos, std::int64_t length) {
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
    const std::vector<Diagnostic>& list = Kept();
    const auto kept = std::count_if(list.begin(), list.end(), [&](const Diagnostic& d) { return d.level == level; });
    return dropped_[static_cast<int>(level)] + static_cast<std::size_t>(kept);
}

void Diagnostics::Take(Diagnostics&& other) {
    for (Diagnostic& d : other.kept_) Add(std::move(d));
    for (int level = 0; level < 3; ++level) dropped_[level] += other.dropped_[level];
    other.kept_.clear();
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
std::string Render(const std::vector<Diagnostic>& diagnostics, std::string_view source, bool binary,
                   const RenderOptions& options, std::size_t hiddenErrors, std::size_t hiddenWarnings) {
    std::ostringstream out;
    Lines text(binary ? std::string_view() : source);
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
        std::string hidden = hiddenErrors > 0 ? Counted(hiddenErrors, "more error") : "";
        if (hiddenWarnings > 0) hidden += (hidden.empty() ? "" : " and ") + Counted(hiddenWarnings, "more warning");
        out << "... and " << hidden << ", not shown (--all-diagnostics shows every one)\n";
    }
    return out.str();
}

}  // namespace

std::string RenderDiagnostics(const std::vector<Diagnostic>& diagnostics, std::string_view source, bool binary,
                              const RenderOptions& options) {
    return Render(diagnostics, source, binary, options, 0, 0);
}

std::string RenderDiagnostics(const Diagnostics& diagnostics, std::string_view source, bool binary,
                              const RenderOptions& options) {
    const std::vector<Diagnostic>& kept = diagnostics.Kept();
    return Render(kept, source, binary, options, diagnostics.Dropped(Diagnostic::Level::Error),
                  diagnostics.Dropped(Diagnostic::Level::Warning));
}

std::string CountText(std::size_t errors, std::size_t warnings) {
    if (errors == 0 && warnings == 0) return "no errors or warnings";
    if (errors == 0) return Counted(warnings, "warning");
    if (warnings == 0) return Counted(errors, "error");
    return Counted(errors, "error") + " and " + Counted(warnings, "warning");
}

}  // namespace vop_host
