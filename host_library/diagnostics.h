// Errors, warnings and notes about an input file, shown as a compiler
// shows them: "file:line:col: error: message", then the line of the
// source with a caret under the place, then the notes that go with it,
// in source order, and a count at the end.
//
// A place in a text file is a line and a column (counted from 1, the
// column in characters, shown in terminal columns); in a binary file (a project file) it is a byte
// offset, shown as "file:offset N:" with the sixteen bytes around it.
#ifndef VOP_HOST_DIAGNOSTICS_H
#define VOP_HOST_DIAGNOSTICS_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vop_host {

struct SourcePos {
    std::int64_t line = 0;
    std::int64_t column = 0;
    std::int64_t offset = -1;  // a byte offset, for binary files
    bool Known() const { return line > 0 || offset >= 0; }
};

// Orders places: unknown places last.
bool Before(const SourcePos& a, const SourcePos& b);

struct Note {
    SourcePos pos;
    std::string message;
};

struct Diagnostic {
    enum class Level { Error, Warning, Note };
    Level level = Level::Error;
    std::string file;
    SourcePos pos;
    std::int64_t length = 1;  // characters (or bytes) to mark from pos
    std::string message;
    std::vector<Note> notes;
    // "scene.toml:12:5: error: message", the first line alone.
    std::string Format() const;
};

// The most diagnostics shown unless every one is asked for, as compilers
// stop after a screenful.
inline constexpr std::size_t kMaxShownDiagnostics = 100;

// The diagnostics of an input as they are found. A scene full of mistakes
// has about one for each line: of those, at most `keep` are kept (0 keeps
// every one), the first in source order, as no more are shown; the others
// are only counted, so that the summary still tells them all.
class Diagnostics {
public:
    explicit Diagnostics(std::size_t keep = 0) : keep_(keep) {}
    void Add(Diagnostic diagnostic);
    // The kept ones in source order; those at one place in the order they
    // came.
    const std::vector<Diagnostic>& Kept() const;
    // Every one of a level found, kept or not.
    std::size_t Count(Diagnostic::Level level) const;
    // Those of a level found but not kept.
    std::size_t Dropped(Diagnostic::Level level) const;
    bool HasErrors() const { return Count(Diagnostic::Level::Error) > 0; }
    // Warnings become errors (--werror), each saying so.
    void PromoteWarnings();
    // The most kept (0: every one).
    std::size_t KeepLimit() const { return keep_; }
    // Adds every one of another's, kept or counted.
    void Take(Diagnostics&& other);

    // The kept ones, as a list.
    std::size_t size() const { return Kept().size(); }
    bool empty() const { return Kept().empty(); }
    const Diagnostic& operator[](std::size_t i) const { return Kept()[i]; }
    std::vector<Diagnostic>::const_iterator begin() const { return Kept().begin(); }
    std::vector<Diagnostic>::const_iterator end() const { return Kept().end(); }

private:
    // Sorts the kept ones and drops those past keep_.
    void Trim() const;
    std::size_t keep_;
    mutable std::vector<Diagnostic> kept_;
    mutable bool sorted_ = true;
    mutable std::size_t dropped_[3] = {0, 0, 0};  // by level
};

struct RenderOptions {
    bool color = false;     // ANSI colours, for a terminal
    std::size_t limit = 0;  // the most shown, then a count of the others; 0 shows all
};

// Every diagnostic with its excerpt of source (the text or bytes the
// places refer to; empty when there is none to show) and its notes,
// escaped for the terminal. In a text, columns are terminal columns: East
// Asian wide characters take two, combining marks none, and tabs reach the
// next multiple of eight, as the excerpt shows them; the caret's underline
// is as wide as the marked characters.
std::string RenderDiagnostics(const std::vector<Diagnostic>& diagnostics, std::string_view source, bool binary,
                              const RenderOptions& options = {});
// The same for those kept of an input, counting those not kept among the
// ones not shown.
std::string RenderDiagnostics(const Diagnostics& diagnostics, std::string_view source, bool binary,
                              const RenderOptions& options = {});

// "2 errors and 1 warning", "no errors, 3 warnings" (for the check's
// closing line), "1 error".
std::string CountText(std::size_t errors, std::size_t warnings);

}  // namespace vop_host

#endif  // VOP_HOST_DIAGNOSTICS_H
