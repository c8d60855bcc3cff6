#include "toml_pieces.h"

#include <limits>

namespace vop_host {
namespace {

bool IsBareKey(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Walks a text byte by byte, keeping the line and column of where it is:
// a column a character (a UTF-8 lead byte), as the parser counts them.
class Scanner {
public:
    Scanner(std::string_view text, TomlPlace at, std::size_t end) : text_(text), at_(at), end_(end) {}

    bool Done() const { return at_.offset >= end_; }
    char Peek(std::size_t ahead = 0) const {
        return at_.offset + ahead < end_ ? text_[at_.offset + ahead] : '\0';
    }
    const TomlPlace& Here() const { return at_; }
    void Advance() {
        const auto c = static_cast<unsigned char>(text_[at_.offset++]);
        if (c == '\n') {
            ++at_.line;
            at_.column = 1;
        } else if ((c & 0xC0u) != 0x80u) {
            ++at_.column;
        }
    }
    void Advance(std::size_t n) {
        for (std::size_t i = 0; i < n && !Done(); ++i) Advance();
    }

    // Past a string that starts here: basic or literal, on one line or many.
    void SkipString() {
        const char quote = Peek();
        const bool escapes = quote == '"';
        if (Peek(1) == quote && Peek(2) == quote) {
            Advance(3);
            while (!Done()) {
                if (escapes && Peek() == '\\') {
                    Advance(2);
                } else if (Peek() == quote && Peek(1) == quote && Peek(2) == quote) {
                    Advance(3);
                    // Up to two quotes of the string's own before its end.
                    for (int k = 0; k < 2 && Peek() == quote; ++k) Advance();
                    return;
                } else {
                    Advance();
                }
            }
            return;
        }
        Advance();
        while (!Done() && Peek() != '\n') {
            if (escapes && Peek() == '\\') {
                Advance(Peek(1) == '\n' ? 1 : 2);
            } else if (Peek() == quote) {
                Advance();
                return;
            } else {
                Advance();
            }
        }
    }

    void SkipComment() {
        while (!Done() && Peek() != '\n') Advance();
    }

    // Past blanks, line breaks and comments.
    void SkipBlanks() {
        while (!Done()) {
            const char c = Peek();
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                Advance();
            } else if (c == '#') {
                SkipComment();
            } else {
                return;
            }
        }
    }

private:
    std::string_view text_;
    TomlPlace at_;
    std::size_t end_;
};

// A header's name, when the line at the scanner is a header of one part
// (quoted or bare); the scanner is left after the header either way.
// *array tells [[...]] from [...].
bool ReadHeader(Scanner& s, bool* array, std::string* name) {
    s.Advance();
    *array = s.Peek() == '[';
    if (*array) s.Advance();
    int parts = 0;
    bool wellFormed = true;
    for (;;) {
        while (s.Peek() == ' ' || s.Peek() == '\t') s.Advance();
        std::string part;
        if (s.Peek() == '"' || s.Peek() == '\'') {
            const char quote = s.Peek();
            s.Advance();
            while (!s.Done() && s.Peek() != quote && s.Peek() != '\n') {
                if (quote == '"' && s.Peek() == '\\') {
                    // An escaped name is never one of those asked for.
                    wellFormed = false;
                    s.Advance();
                }
                part += s.Peek();
                s.Advance();
            }
            if (s.Peek() != quote) return false;
            s.Advance();
        } else {
            while (IsBareKey(s.Peek())) {
                part += s.Peek();
                s.Advance();
            }
            if (part.empty()) return false;
        }
        if (++parts == 1) *name = part;
        while (s.Peek() == ' ' || s.Peek() == '\t') s.Advance();
        if (s.Peek() != '.') break;
        s.Advance();
    }
    if (s.Peek() != ']') return false;
    s.Advance();
    if (*array) {
        if (s.Peek() != ']') return false;
        s.Advance();
    }
    return wellFormed && parts == 1;
}

// Whether the key of the value that starts at offset is one of a list of
// values or keys: "values = [" or "keys = [".
bool NamesALongList(std::string_view text, std::size_t offset) {
    std::size_t i = offset;
    auto back = [&] {
        while (i > 0 && (text[i - 1] == ' ' || text[i - 1] == '\t')) --i;
    };
    back();
    if (i == 0 || text[i - 1] != '=') return false;
    --i;
    back();
    const std::size_t end = i;
    while (i > 0 && IsBareKey(text[i - 1])) --i;
    const std::string_view key = text.substr(i, end - i);
    return key == "values" || key == "keys";
}

}  // namespace

TomlSplitter::TomlSplitter(std::string_view text, std::size_t longList) : text_(text), longList_(longList) {}

bool TomlSplitter::Next(TomlPiece* piece) {
    if (done_) return false;
    piece->begin = begin_;
    piece->arrayName = name_;
    piece->lists.clear();
    Scanner s(text_, at_, text_.size());
    // The open brackets and braces, with where each opened.
    std::vector<std::pair<char, TomlPlace>> open;
    // The scan goes on from a header's end, within its line.
    bool lineStart = at_.offset == 0;
    TomlPlace lineBegin = at_;
    while (!s.Done()) {
        const char c = s.Peek();
        if (c == '\n') {
            s.Advance();
            lineStart = true;
            lineBegin = s.Here();
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r') {
            s.Advance();
            continue;
        }
        if (c == '#') {
            s.SkipComment();
            continue;
        }
        if (lineStart && open.empty() && c == '[') {
            lineStart = false;
            bool array = false;
            std::string name;
            if (ReadHeader(s, &array, &name) && array) {
                piece->end = lineBegin.offset;
                begin_ = lineBegin;
                name_ = name;
                at_ = s.Here();
                // The first piece is the text before the first such header,
                // even when there is none.
                if (piece->end > piece->begin.offset || piece->begin.offset == 0) return true;
                piece->begin = begin_;
                piece->arrayName = name_;
            }
            continue;
        }
        lineStart = false;
        if (c == '"' || c == '\'') {
            s.SkipString();
            continue;
        }
        if (c == '[' || c == '{') {
            open.emplace_back(c, s.Here());
            s.Advance();
            continue;
        }
        if ((c == ']' || c == '}') && !open.empty()) {
            const auto [kind, from] = open.back();
            open.pop_back();
            if (kind == '[' && c == ']' && s.Here().offset - from.offset >= longList_ &&
                NamesALongList(text_, from.offset)) {
                // Only the outermost of lists inside one another.
                std::vector<TomlList>& lists = piece->lists;
                while (!lists.empty() && lists.back().open.offset > from.offset) lists.pop_back();
                lists.push_back(TomlList{from, s.Here()});
            }
        }
        s.Advance();
    }
    piece->end = text_.size();
    done_ = true;
    return true;
}

TomlListSlices::TomlListSlices(std::string_view text, const TomlList& list, std::size_t sliceBytes)
    : text_(text), list_(list), sliceBytes_(sliceBytes) {
    Scanner s(text, list.open, list.close.offset);
    s.Advance();
    at_ = s.Here();
}

bool TomlListSlices::Next(TomlSlice* slice) {
    Scanner s(text_, at_, list_.close.offset);
    s.SkipBlanks();
    if (s.Done()) {
        at_ = s.Here();
        return false;
    }
    slice->begin = s.Here();
    slice->count = 0;
    int depth = 0;
    bool content = false;
    while (!s.Done()) {
        const char c = s.Peek();
        if (c == '"' || c == '\'') {
            content = true;
            s.SkipString();
            continue;
        }
        if (c == '#') {
            s.SkipComment();
            continue;
        }
        if (c == '[' || c == '{') ++depth;
        if (c == ']' || c == '}') --depth;
        if (c == ',' && depth == 0) {
            slice->count += content ? 1 : 0;
            content = false;
            const std::size_t comma = s.Here().offset;
            s.Advance();
            if (comma - slice->begin.offset >= sliceBytes_) {
                slice->end = comma;
                at_ = s.Here();
                return true;
            }
            continue;
        }
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') content = true;
        s.Advance();
    }
    slice->count += content ? 1 : 0;
    slice->end = list_.close.offset;
    at_ = s.Here();
    return true;
}

std::size_t TomlListSlices::Count(std::string_view text, const TomlList& list) {
    TomlListSlices all(text, list, std::numeric_limits<std::size_t>::max());
    std::size_t n = 0;
    TomlSlice slice;
    while (all.Next(&slice)) n += slice.count;
    return n;
}

}  // namespace vop_host
