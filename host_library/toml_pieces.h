// A scene's text in pieces that the TOML parser can read one at a time, so
// that reading a large scene never holds the parser's tree of all of it
// (a few dozen bytes for every value and key, many times the text).
//
// The pieces are found by their lexical form alone (strings, comments,
// brackets and header lines): the text before the first [[array]] header
// whose name has one part, then each such header with what follows it up
// to the next. Long lists of values (`values = [...]` and `keys = [...]`)
// are found too, so that a piece is parsed without them and each is read
// later in slices of its elements. What a piece means is the parser's to
// say: a text these rules cut wrongly (which only a malformed one can be)
// fails to parse in a piece, and is then read whole.
#ifndef HOST_LIBRARY_TOML_PIECES_H
#define HOST_LIBRARY_TOML_PIECES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vop_host {

// A place in the text: its byte, and its line and column (from 1, the
// column in characters, as the parser counts them).
struct TomlPlace {
    std::size_t offset = 0;
    std::int64_t line = 1;
    std::int64_t column = 1;
};

// A list long enough to be read in slices: the places of its brackets.
struct TomlList {
    TomlPlace open;
    TomlPlace close;
};

struct TomlPiece {
    TomlPlace begin;         // at the start of a line
    std::size_t end = 0;     // the offset after the piece
    std::string arrayName;   // the [[name]] it starts with, "" for the first piece
    std::vector<TomlList> lists;
};

// The pieces of the text, in order, covering all of it, one at a time;
// lists at least longList bytes long are put aside.
class TomlSplitter {
public:
    TomlSplitter(std::string_view text, std::size_t longList);
    // The next piece; false after the last.
    bool Next(TomlPiece* piece);

private:
    std::string_view text_;
    std::size_t longList_;
    TomlPlace at_;           // where the next piece's scan goes on
    TomlPlace begin_;        // where the next piece begins
    std::string name_;       // its [[name]]
    bool done_ = false;
};

// A slice of a long list's elements: the text of whole elements (with the
// commas between them) and where it starts; count is the elements in it.
struct TomlSlice {
    TomlPlace begin;
    std::size_t end = 0;
    std::size_t count = 0;
};

// The elements of a list, about sliceBytes at a time.
class TomlListSlices {
public:
    TomlListSlices(std::string_view text, const TomlList& list, std::size_t sliceBytes);
    // The next slice; false after the last.
    bool Next(TomlSlice* slice);
    // The elements of the whole list (walks it once more).
    static std::size_t Count(std::string_view text, const TomlList& list);

private:
    std::string_view text_;
    TomlList list_;
    std::size_t sliceBytes_;
    TomlPlace at_;
};

}  // namespace vop_host

#endif  // HOST_LIBRARY_TOML_PIECES_H
