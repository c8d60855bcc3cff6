#include "diagnostics.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "escape.h"

namespace demo {
namespace {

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

// The characters of a UTF-8 text, counted by their first bytes.
std::size_t Characters(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0u) != 0x80u;
    return n;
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

// The byte offset in a line of the character at a column (from 1).
std::size_t ByteOfColumn(const std::string& line, std::int64_t column) {
    std::int64_t seen = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if ((static_cast<unsigned char>(line[i]) & 0xC0u) != 0x80u && ++seen == column) return i;
    }
    return line.size();
}

// The longest part of a line shown; longer lines are cut around the place.
constexpr std::size_t kShownCharacters = 90;

void TextExcerpt(std::ostringstream& out, const Lines& lines, const SourcePos& pos, std::int64_t length) {
    std::string line;
    if (pos.line <= 0 || !lines.Get(pos.line, &line)) return;
    std::size_t at = ByteOfColumn(line, pos.column > 0 ? pos.column : 1);
    std::size_t from = 0;
    std::string lead, tail;
    // Cut long lines so that the place stays in sight.
    if (Characters(line) > kShownCharacters) {
        const std::size_t before = Characters(line.substr(0, at));
        if (before > kShownCharacters / 2) {
            from = ByteOfColumn(line, static_cast<std::int64_t>(before - kShownCharacters / 2) + 1);
            lead = "...";
        }
        const std::size_t to = ByteOfColumn(line, static_cast<std::int64_t>(Characters(line.substr(0, from)) +
                                                                             kShownCharacters) + 1);
        if (to < line.size()) tail = "...";
        line = line.substr(from, to - from);
        at -= std::min(at, from);
    }
    // A tab is shown as a space (each terminal has its own tab stops), so
    // that the caret lines up.
    for (char& c : line) {
        if (c == '\t') c = ' ';
    }
    const std::string shown = TerminalText(line);
    const std::string marker(Characters(TerminalText(line.substr(0, at))), ' ');
    const std::int64_t rest = static_cast<std::int64_t>(Characters(shown)) - static_cast<std::int64_t>(Characters(marker));
    const std::int64_t marked = std::max<std::int64_t>(1, std::min<std::int64_t>(length, std::max<std::int64_t>(1, rest)));
    const std::string number = std::to_string(pos.line);
    const std::string gutter(number.size(), ' ');
    out << " " << number << " | " << lead << shown << tail << "\n";
    out << " " << gutter << " | " << std::string(lead.size(), ' ') << marker << "^"
        << std::string(static_cast<std::size_t>(marked - 1), '~') << "\n";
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

bool HasErrors(const std::vector<Diagnostic>& diagnostics) {
    return CountLevel(diagnostics, Diagnostic::Level::Error) > 0;
}

std::size_t CountLevel(const std::vector<Diagnostic>& diagnostics, Diagnostic::Level level) {
    return static_cast<std::size_t>(std::count_if(diagnostics.begin(), diagnostics.end(),
                                                  [&](const Diagnostic& d) { return d.level == level; }));
}

void PromoteWarnings(std::vector<Diagnostic>* diagnostics) {
    for (Diagnostic& d : *diagnostics) {
        if (d.level != Diagnostic::Level::Warning) continue;
        d.level = Diagnostic::Level::Error;
        d.message += " [--werror]";
    }
}

void SortDiagnostics(std::vector<Diagnostic>* diagnostics) {
    std::stable_sort(diagnostics->begin(), diagnostics->end(),
                     [](const Diagnostic& a, const Diagnostic& b) { return Before(a.pos, b.pos); });
}

std::string RenderDiagnostics(const std::vector<Diagnostic>& diagnostics, const std::string& source, bool binary) {
    std::ostringstream out;
    static const std::string kNoText;
    const Lines text(binary ? kNoText : source);
    auto excerpt = [&](const SourcePos& pos, std::int64_t length) {
        if (source.empty()) return;
        if (binary) {
            BinaryExcerpt(out, source, pos, length);
        } else {
            TextExcerpt(out, text, pos, length);
        }
    };
    for (const Diagnostic& d : diagnostics) {
        out << TerminalText(d.Format()) << "\n";
        excerpt(d.pos, d.length);
        for (const Note& n : d.notes) {
            out << TerminalText(Where(d.file, n.pos) + ": note: " + n.message) << "\n";
            excerpt(n.pos, 1);
        }
    }
    return out.str();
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
