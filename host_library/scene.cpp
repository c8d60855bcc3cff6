/*
 * Reads the TOML text of a scene into a Scene and tells its mistakes through Diagnostics.
 * ParseScene first tries ReadInPieces, which parses and reads the text one piece at a time; when
 * the pieces do not fit, that attempt is dropped and the text is parsed whole. Either way a
 * SceneParser walks the tables and hands their values to a Reader, which checks them and counts
 * errors. Names are claimed as tables are read, while operand links and the show list wait for
 * Finish, after the last channel. t_origins, set during one ParseScene call, turns places in a
 * separately parsed piece into places in the scene.
 */
#include "scene.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <istream>
#include <map>
#include <streambuf>
#include <unordered_map>
#include <unordered_set>

#include <toml++/toml.h>

#include "codes.h"
#include "counted.h"
#include "suggest.h"
#include "toml_pieces.h"

namespace vop_host {

const char* KindName(ChannelKind kind) {
    switch (kind) {
        case ChannelKind::Vector: return "vector";
        case ChannelKind::Float: return "float";
        case ChannelKind::Matrix: return "matrix";
        case ChannelKind::Object: return "object";
        case ChannelKind::Device: return "device";
        case ChannelKind::Cursor: return "cursor";
    }
    // Reached by a value outside the enumerators above. The switch has no default, so a compiler
    // can point out a kind that is added later and not handled.
    return "unknown";
}

// The parts that matrix and object channels use. extra_ stays null until something writes to one
// of them, so vector and float channels carry no more than the pointer.
struct ChannelDecl::Extra {
    MatrixConfig matrix;
    Track first;
    Track second;
};

ChannelDecl::ChannelDecl() = default;
// An Extra is copied, not shared: changing the copy's matrix or tracks leaves the source as it
// was. A null extra_ stays null in the copy.
ChannelDecl::ChannelDecl(const ChannelDecl& other)
    : name(other.name), pos(other.pos), kind(other.kind), value(other.value),
      extra_(other.extra_ ? std::make_unique<Extra>(*other.extra_) : nullptr) {}
ChannelDecl::ChannelDecl(ChannelDecl&& other) noexcept = default;
// Copies into a temporary first and then moves it in, so *this keeps its old state if the copy
// runs out of memory. The temporary is an rvalue and picks the move assignment, so this does not
// call itself.
ChannelDecl& ChannelDecl::operator=(const ChannelDecl& other) {
    if (this != &other) *this = ChannelDecl(other);
    return *this;
}
ChannelDecl& ChannelDecl::operator=(ChannelDecl&& other) noexcept = default;
// Defined after Extra, whose full definition the compiler needs wherever it may destroy one.
ChannelDecl::~ChannelDecl() = default;

// One default Extra stands in for all channels that have none. It is made on first use and not
// deleted, so the references that the const getters hand out stay valid until the program ends.
const ChannelDecl::Extra& ChannelDecl::NoExtra() {
    static const Extra* const none = new Extra();
    return *none;
}

// Creates the Extra on the first write. All three non-const getters come through here, so calling
// one of them on a non-const channel allocates even if the caller only reads; go through a const
// reference to look without allocating.
ChannelDecl::Extra& ChannelDecl::Own() {
    if (!extra_) extra_ = std::make_unique<Extra>();
    return *extra_;
}
// Reading does not allocate. A reference taken while the channel has no Extra refers to the shared
// default, and does not follow the channel's own Extra when a later write creates one.
const MatrixConfig& ChannelDecl::Matrix() const { return extra_ ? extra_->matrix : NoExtra().matrix; }
const Track& ChannelDecl::First() const { return extra_ ? extra_->first : NoExtra().first; }
const Track& ChannelDecl::Second() const { return extra_ ? extra_->second : NoExtra().second; }
MatrixConfig& ChannelDecl::Matrix() { return Own().matrix; }
Track& ChannelDecl::First() { return Own().first; }
Track& ChannelDecl::Second() { return Own().second; }

// Returns the first match, or null. The pointer leads into operands and is good until that list
// changes.
const OperandDecl* OperatorDecl::FindOperand(char kind, int index) const {
    for (const OperandDecl& o : operands) {
        if (o.kind == kind && o.index == index) return &o;
    }
    return nullptr;
}

namespace {

// KeysOf casts key frames to int32, so this bound must not exceed what that type holds.
constexpr std::int64_t kMaxKeyFrame = std::numeric_limits<std::int32_t>::max();
// The error for an unknown operand writes this bound out by hand, and the test of the key's length
// allows three digits; change them together.
constexpr std::int64_t kMaxOperandIndex = 255;
// The largest place or size of a viewport, well inside what a DWORD holds.
constexpr std::int64_t kMaxPixels = 100000;
// The largest whole number from which float32 holds every one exactly: 2^24.
constexpr std::int64_t kMaxWholeStep = std::int64_t{1} << 24;

// Where the parser's places are in the scene: a piece of it parsed alone
// counts its lines from its own first, a slice of a list its columns on
// its first line from its own first too. Each parse has a source path of
// its own, by which its nodes are told apart.
struct Origin {
    // Compared by address, not by text. An Origin must therefore be taken away before the parsed
    // tree that owns the path is destroyed, or a later parse given the same address would be
    // shifted by mistake.
    const std::string* path = nullptr;
    std::int64_t lines = 0;    // added to every line
    std::int64_t columns = 0;  // added to the columns of the first line
};
// Each thread has its own, so scenes read on different threads do not shift each other's places.
// Null outside ParseScene, in which case PosOf returns places unchanged.
thread_local std::vector<Origin>* t_origins = nullptr;

SourcePos PosOf(const toml::source_region& region) {
    SourcePos pos{static_cast<std::int64_t>(region.begin.line), static_cast<std::int64_t>(region.begin.column)};
    if (t_origins == nullptr || region.path == nullptr) return pos;
    for (const Origin& o : *t_origins) {
        if (o.path != region.path.get()) continue;
        // Tested before the line is shifted, since it asks for the first line of the piece, the
        // one that may lack text in front of it.
        if (pos.line == 1) pos.column += o.columns;
        pos.line += o.lines;
        break;
    }
    return pos;
}

SourcePos PosOf(const toml::node& node) { return PosOf(node.source()); }

// The characters a region takes on its first line (at least one).
std::int64_t LengthOf(const toml::source_region& region) {
    // Columns 5 to 9 give 4, as the end column is not part of the region. A region that spans
    // lines or is empty is marked by one character.
    if (region.end.line != region.begin.line || region.end.column <= region.begin.column) return 1;
    return static_cast<std::int64_t>(region.end.column - region.begin.column);
}

std::string Quote(const std::string& text) { return "'" + text + "'"; }

// Each text carries its article because it completes messages such as "must be a number, not a
// string". The default covers the date, time and date-time nodes.
std::string TypeText(const toml::node& node) {
    switch (node.type()) {
        case toml::node_type::table: return "a table";
        case toml::node_type::array: return "an array";
        case toml::node_type::string: return "a string";
        case toml::node_type::integer: return "an integer";
        case toml::node_type::floating_point: return "a float";
        case toml::node_type::boolean: return "a boolean";
        default: return "a date or time";
    }
}

// The keys of the scene's top level that are values, not tables.
const char* const kTopKeys[] = {"title", "frames", "time_step", "show"};

// The types of value channels: the keys each takes, and how messages name
// a channel of the type.
struct ChannelTypeDecl {
    const char* name;
    ChannelKind kind;
    // With its article, since it follows "unknown key ... in ".
    const char* where;
    // Handed to CheckKeys: a key that Channel reads for this type must also stand here, or it is
    // reported as unknown.
    std::vector<const char*> keys;
};

// Channel looks a type up here by name, and ChannelTypeHint lists the names. A new type needs an
// entry here and a case in Channel's switch.
const ChannelTypeDecl kChannelTypes[] = {
    {"vector", ChannelKind::Vector, "a vector channel", {"name", "type", "value"}},
    {"float", ChannelKind::Float, "a float channel", {"name", "type", "value"}},
    {"matrix", ChannelKind::Matrix, "a matrix channel", {"name", "type", "elements", "translation", "rotation", "scale"}},
    {"object", ChannelKind::Object, "an object channel", {"name", "type", "first", "second"}},
};

// " (did you mean 'float'?)", or the list of the types.
std::string ChannelTypeHint(const std::string& typeName) {
    std::vector<std::string> names;
    for (const ChannelTypeDecl& k : kChannelTypes) names.push_back(k.name);
    const std::string hint = DidYouMeanOrHolding(typeName, names);
    return hint.empty() ? ": use " + JoinChoices(names, " or ") : hint;
}

// Checked reading of parsed nodes on behalf of SceneParser. The typed reads return false after
// reporting an error at the node's place; they write their output on success alone, except Value,
// which clears and refills its vector. A read of a long list can also return false without an
// error, when NeedsWhole() or Stopped() tells the reason.
class Reader {
public:
    Reader(std::string file, Diagnostics* diagnostics, StopLatch& stop)
        : file_(std::move(file)), diagnostics_(diagnostics), stop_(stop) {}

    // Whether to stop reading: asked of the host at the first of every
    // few thousand items of a list (each of which takes a microsecond or
    // so), and kept once it says yes.
    bool Stopping(std::size_t item) {
        // Asks at items 0, 4096, 8192 and so on. In between it looks at the kept answer, which
        // costs next to nothing.
        constexpr std::size_t kItemsPerAsk = 4096;
        return item % kItemsPerAsk == 0 ? stop_() : stop_.Stopped();
    }
    bool Stopped() const { return stop_.Stopped(); }

    // The scene's text and the long lists of the piece being read, which
    // its parse saw empty; set when a slice of one does not parse, and the
    // scene must be read whole.
    void ReadsPieces(std::string_view text, const std::vector<TomlList>* lists) {
        // Neither the text nor the lists are copied: both must outlive the reads that follow, up
        // to the next call.
        text_ = text;
        lists_ = lists;
    }
    bool NeedsWhole() const { return needsWhole_; }

    void Error(SourcePos pos, const std::string& message, std::int64_t length = 1, std::vector<Note> notes = {}) {
        Add(Diagnostic::Level::Error, pos, message, length, std::move(notes));
    }
    void Error(const toml::node& node, const std::string& message) {
        Error(PosOf(node), message, LengthOf(node.source()));
    }
    void Warning(SourcePos pos, const std::string& message, std::int64_t length = 1) {
        Add(Diagnostic::Level::Warning, pos, message, length, {});
    }
    // Warnings do not count, so a scene with nothing but warnings is still accepted.
    bool Failed() const { return errors_ > 0; }

    // Reports every key of table not in allowed.
    void CheckKeys(const toml::table& table, std::initializer_list<const char*> allowed, const std::string& where) {
        // The explicit vector picks the overload below; passing allowed on as it is would call
        // this function again without end.
        CheckKeys(table, std::vector<const char*>(allowed), where);
    }
    void CheckKeys(const toml::table& table, const std::vector<const char*>& allowed, const std::string& where) {
        // Goes on past the first unknown key, so one run tells them all. There is no verdict to
        // return: callers carry on with the keys they know, and the counted error fails the scene
        // at the end.
        for (auto&& [key, value] : table) {
            bool known = false;
            for (const char* a : allowed) known = known || key.str() == a;
            if (known) continue;
            const std::vector<std::string> choices(allowed.begin(), allowed.end());
            const std::string name(key.str());
            std::string hint = DidYouMean(name, choices);
            // A close match is the better hint, so the full list of keys is given when there is
            // none.
            if (hint.empty()) {
                hint = " (the keys are " + JoinChoices(choices, " and ") + ")";
                // A key of the scene's top written after a [table] header
                // belongs to that table.
                for (const char* top : kTopKeys) {
                    // In TOML a line such as frames = 10 below [camera] is a key of camera, which
                    // this hint explains. It compares where with the very words that Root passes,
                    // so both must change together.
                    if (name == top && where != "the scene") {
                        hint += "; '" + name + "' is a key of the scene itself: write it above the first [table] "
                                "or [[table]] header, since every key after a header belongs to that table";
                    }
                }
            }
            Error(PosOf(key.source()), "unknown key " + Quote(name) + " in " + where + hint, LengthOf(key.source()));
            (void)value;
        }
    }

    // Integers are taken as well as floats, so 1 and 1.0 mean the same. An integer beyond 2^53 may
    // be rounded by the double.
    bool Number(const toml::node& node, const std::string& what, double* out) {
        if (const auto* i = node.as_integer()) {
            *out = static_cast<double>(i->get());
            return true;
        }
        if (const auto* f = node.as_floating_point()) {
            *out = f->get();
            return true;
        }
        Error(node, what + " must be a number, not " + TypeText(node));
        return false;
    }

    bool Float(const toml::node& node, const std::string& what, float* out) {
        double d = 0.0;
        if (!Number(node, what, &d)) return false;
        // Refuses finite numbers such as 1e39, whose conversion to float is undefined in C++.
        // Infinity and NaN, which TOML can write, pass this test; callers that cannot take them
        // check for themselves, as Projection does.
        if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<float>::max())) {
            Error(node, what + " is out of the float32 range");
            return false;
        }
        *out = static_cast<float>(d);
        return true;
    }

    // Both ends of the range are allowed. A float is refused even when it is whole, so 3.0 does
    // not serve for 3.
    bool Integer(const toml::node& node, const std::string& what, std::int64_t lo, std::int64_t hi, std::int64_t* out) {
        const auto* i = node.as_integer();
        if (i == nullptr) {
            Error(node, what + " must be an integer, not " + TypeText(node));
            return false;
        }
        if (i->get() < lo || i->get() > hi) {
            Error(node, what + " must lie in " + std::to_string(lo) + " to " + std::to_string(hi) + ", not " +
                            std::to_string(i->get()));
            return false;
        }
        *out = i->get();
        return true;
    }

    bool String(const toml::node& node, const std::string& what, std::string* out) {
        const auto* s = node.as_string();
        if (s == nullptr) {
            Error(node, what + " must be a string, not " + TypeText(node));
            return false;
        }
        *out = s->get();
        return true;
    }

    bool Bool(const toml::node& node, const std::string& what, bool* out) {
        const auto* b = node.as_boolean();
        if (b == nullptr) {
            Error(node, what + " must be true or false, not " + TypeText(node));
            return false;
        }
        *out = b->get();
        return true;
    }

    // A fixed value of n components: a number when n is 1 (or when
    // broadcast allows one number for all), otherwise an array of n numbers.
    bool Value(const toml::node& node, int n, const std::string& what, std::vector<float>* out, bool broadcast = false) {
        // Cleared at the start, so one vector can serve for element after element, as in ValuesOf.
        out->clear();
        // With n = 3 and broadcast, the number 2 becomes 2, 2, 2. Without broadcast a bare number
        // serves for n = 1 alone, where an array of one number, [5], is accepted further down as
        // well.
        if (node.is_number() && (n == 1 || broadcast)) {
            float v = 0.0f;
            if (!Float(node, what, &v)) return false;
            out->assign(static_cast<std::size_t>(n), v);
            return true;
        }
        const toml::array* array = node.as_array();
        if (array == nullptr) {
            Error(node, what + " must be " + (n == 1 ? std::string("a number") : Counted(std::size_t(n), "number") +
                                                                                      " in an array") +
                            ", not " + TypeText(node));
            return false;
        }
        if (array->size() != static_cast<std::size_t>(n)) {
            std::string hint;
            // An array in first place looks like a list of vectors, such as [[0, 0, 0], [1, 0,
            // 0]], written where a single vector belongs.
            if (!array->empty() && (*array)[0].is_array()) {
                hint = " (for a value per frame write { values = [...] })";
            }
            Error(node, what + " must hold " + Counted(std::size_t(n), "number") + ", not " +
                            std::to_string(array->size()) + hint);
            return false;
        }
        bool ok = true;
        for (std::size_t i = 0; i < array->size(); ++i) {
            float v = 0.0f;
            // Float stands left of && so that it runs even after an earlier component failed, and
            // each bad one gets its own error. A refused component is stored as 0, which does no
            // harm because the false result makes the callers drop the vector.
            ok = Float((*array)[i], what + "[" + std::to_string(i) + "]", &v) && ok;
            out->push_back(v);
        }
        return ok;
    }

    // An animated value: a fixed value, or a table with one of
    //   keys = [ { frame = 0, value = ... }, ... ]   (key frames)
    //   values = [ ..., ... ]                         (one value per frame)
    //   start = ..., step = ...                       (start + step * frame)
    // Steps holds each key's value until the next key; Keys interpolates.
    bool Animated(const toml::node& node, int n, Track::Mode keyMode, const std::string& what, Track* out,
                  bool broadcast = false) {
        const toml::table* table = node.as_table();
        // Whatever is not a table is taken for a fixed value, and Value reports the wrong types
        // among them.
        if (table == nullptr) return Fixed(node, n, keyMode, what, out, broadcast);
        // In Steps mode the ramp form is not offered: start and step are then reported as unknown
        // keys.
        const bool ramp = keyMode != Track::Mode::Steps;
        if (ramp) {
            CheckKeys(*table, {"keys", "values", "start", "step"}, what);
        } else {
            CheckKeys(*table, {"keys", "values"}, what);
        }
        const toml::node* keys = table->get("keys");
        const toml::node* values = table->get("values");
        const toml::node* start = table->get("start");
        const toml::node* step = table->get("step");
        // start and step count as one form. { start, step } gives 1, an empty table gives 0 and {
        // keys, start } gives 2. A start alone also gives 1 and is refused later, in RampOf.
        const int forms = (keys != nullptr) + (values != nullptr) + (start != nullptr || step != nullptr);
        if (forms != 1) {
            Error(node, what + " needs exactly one of " +
                            (ramp ? "keys, values, or start and step" : std::string("keys or values")));
            return false;
        }
        if (start != nullptr || step != nullptr) return RampOf(node, start, step, n, what, out, broadcast);
        if (values != nullptr) return ValuesOf(*values, n, keyMode, what, out, broadcast);
        // With forms at 1 and the two other forms dealt with, keys cannot be null here.
        return KeysOf(*keys, n, keyMode, what, out, broadcast);
    }

    // Two whole numbers, read as integers (never through a float).
    bool IntegerPair(const toml::node& node, const std::string& what, std::int32_t* x, std::int32_t* y) {
        const toml::array* array = node.as_array();
        const std::string range = "from " + std::to_string(std::numeric_limits<std::int32_t>::min()) + " to " +
                                  std::to_string(std::numeric_limits<std::int32_t>::max());
        // The tests run from left to right: the size must be known to be 2 before elements 0 and 1
        // are looked at. Numbers outside int32 pass here and are refused by Integer below, with
        // their index in the message.
        if (array == nullptr || array->size() != 2 || !(*array)[0].is_integer() || !(*array)[1].is_integer()) {
            Error(node, what + " must be two whole numbers of pixels, " + range);
            return false;
        }
        std::int64_t a = 0, b = 0;
        const bool ok = Integer((*array)[0], what + "[0]", std::numeric_limits<std::int32_t>::min(),
                                std::numeric_limits<std::int32_t>::max(), &a);
        // The second number is read before ok is looked at, so both are reported when both are out
        // of range. x and y are written together or not at all.
        if (!(Integer((*array)[1], what + "[1]", std::numeric_limits<std::int32_t>::min(),
                      std::numeric_limits<std::int32_t>::max(), &b) && ok)) {
            return false;
        }
        *x = static_cast<std::int32_t>(a);
        *y = static_cast<std::int32_t>(b);
        return true;
    }

    const std::string& File() const { return file_; }

private:
    // A fixed value: a constant, or for steps a single key at frame 0.
    bool Fixed(const toml::node& node, int n, Track::Mode keyMode, const std::string& what, Track* out,
               bool broadcast) {
        std::vector<float> v;
        if (!Value(node, n, what, &v, broadcast)) return false;
        if (keyMode == Track::Mode::Steps && !AllIntegers(v, node, what)) return false;
        *out = keyMode == Track::Mode::Steps ? Track::FromKeys(Track::Mode::Steps, n, {0}, v)
                                             : Track::Constant(std::move(v));
        return true;
    }

    // start = ..., step = ...: start + step * frame.
    bool RampOf(const toml::node& node, const toml::node* start, const toml::node* step, int n,
                const std::string& what, Track* out, bool broadcast) {
        // Animated comes here with at least one of the two, so this catches the case of the other
        // one missing.
        if (start == nullptr || step == nullptr) {
            Error(node, what + ": start and step go together");
            return false;
        }
        std::vector<float> a, b;
        const bool ok = Value(*start, n, what + ".start", &a, broadcast);
        // Reads step before looking at how start went, so mistakes in both are told at once.
        if (!(Value(*step, n, what + ".step", &b, broadcast) && ok)) return false;
        *out = Track::Ramp(std::move(a), std::move(b));
        return true;
    }

    // The array of a track's values or keys: not empty, and at most
    // kMaxKeys long. Null, with an error, otherwise.
    const toml::array* KeyList(const toml::node& node, const std::string& what, const char* items, const char* noun) {
        const toml::array* list = node.as_array();
        // The parser saw a long list as blank, so its array has size 0; SizeOf then counts the
        // elements in the text.
        const std::size_t size = list == nullptr ? 0 : SizeOf(node, *list);
        if (list == nullptr || size == 0) {
            Error(node, what + " must be a non-empty array of " + items);
            return nullptr;
        }
        // Checked before any element is read, so an oversized list is refused without being
        // gathered in memory.
        if (size > kMaxKeys) {
            Error(node, what + " holds " + Counted(size, noun) + ", more than " + std::to_string(kMaxKeys));
            return nullptr;
        }
        return list;
    }

    // values = [ ..., ... ]: one value per frame from frame 0.
    bool ValuesOf(const toml::node& values, int n, Track::Mode keyMode, const std::string& what, Track* out,
                  bool broadcast) {
        const toml::array* list = KeyList(values, what + ".values", "values, one per frame", "value");
        if (list == nullptr) return false;
        std::vector<std::int32_t> frames;
        std::vector<float> all;
        bool ok = true;
        std::vector<float> v;
        // The function returns true even for a bad element, so reading goes on and further
        // mistakes are told with their index; ok remembers the failure. read turns false when the
        // list was left early, for a stop or a slice that did not parse, and then the values
        // gathered so far must not become a track.
        const bool read = ForEachElement(values, *list, [&](const toml::node& element, std::size_t i) {
            ok = Value(element, n, what + ".values[" + std::to_string(i) + "]", &v, broadcast) && ok;
            // Asked while all elements so far were good: v is then known to hold n numbers.
            if (ok && keyMode == Track::Mode::Steps && !AllIntegers(v, element, what)) ok = false;
            frames.push_back(static_cast<std::int32_t>(i));
            // The values lie end to end, n for each frame. With n = 3, frame 2 takes entries 6 to
            // 8.
            all.insert(all.end(), v.begin(), v.end());
            return true;
        });
        if (!read || !ok) return false;
        *out = Track::FromKeys(keyMode, n, std::move(frames), std::move(all));
        return true;
    }

    // keys = [ { frame = 0, value = ... }, ... ]: key frames in increasing
    // frame order.
    bool KeysOf(const toml::node& keys, int n, Track::Mode keyMode, const std::string& what, Track* out,
                bool broadcast) {
        const toml::array* list = KeyList(keys, what + ".keys", "{ frame = ..., value = ... } tables", "key");
        if (list == nullptr) return false;
        std::vector<std::int32_t> frames;
        std::vector<float> all;
        bool ok = true;
        // As in ValuesOf, a bad key does not end the reading; ok carries the failure to the end of
        // the list.
        const bool read = ForEachElement(keys, *list, [&](const toml::node& element, std::size_t i) {
            const std::string where = what + ".keys[" + std::to_string(i) + "]";
            std::int64_t f = 0;
            std::vector<float> v;
            // A key that fails is not added to frames, so the next key is compared with the last
            // good one.
            if (!Key(element, n, keyMode, where, broadcast, &f, &v)) {
                ok = false;
                return true;
            }
            // Equal frames are refused too. For frames 0, 10, 5, 12 the 5 is reported against 10,
            // and 12 is then accepted because it is also compared with 10.
            if (!frames.empty() && f <= frames.back()) {
                // Key has succeeded, so the element is a table and has a frame; neither pointer
                // can be null.
                const toml::node& frame = *element.as_table()->get("frame");
                Error(frame, where + ": frame " + std::to_string(f) + " does not come after frame " +
                                 std::to_string(frames.back()) + "; keys go in increasing frame order");
                ok = false;
                return true;
            }
            // The cast loses nothing, since Key holds the frame between 0 and kMaxKeyFrame.
            frames.push_back(static_cast<std::int32_t>(f));
            all.insert(all.end(), v.begin(), v.end());
            return true;
        });
        if (!read || !ok) return false;
        *out = Track::FromKeys(keyMode, n, std::move(frames), std::move(all));
        return true;
    }

    // One key { frame = ..., value = ... }.
    bool Key(const toml::node& node, int n, Track::Mode keyMode, const std::string& where, bool broadcast,
             std::int64_t* frame, std::vector<float>* value) {
        const toml::table* key = node.as_table();
        if (key == nullptr) {
            Error(node, where + " must be a table { frame = ..., value = ... }, not " + TypeText(node));
            return false;
        }
        CheckKeys(*key, {"frame", "value"}, where);
        const toml::node* f = key->get("frame");
        const toml::node* v = key->get("value");
        if (f == nullptr || v == nullptr) {
            Error(node, where + " needs a frame and a value");
            return false;
        }
        // A bad frame ends the key at once; its value is then not looked at.
        if (!Integer(*f, where + ".frame", 0, kMaxKeyFrame, frame)) return false;
        // The order matters: AllIntegers goes by the entries that Value has just filled in.
        return Value(*v, n, where + ".value", value, broadcast) &&
               (keyMode != Track::Mode::Steps || AllIntegers(*value, *v, where));
    }

    // Steps hold whole numbers (cursor states) in float32 tracks, which hold
    // every whole number up to 2^24 exactly: judged as written, so that no
    // state is rounded to another on the way in.
    bool AllIntegers(const std::vector<float>& v, const toml::node& node, const std::string& what) {
        const toml::array* array = node.as_array();
        for (std::size_t i = 0; i < v.size(); ++i) {
            // A bare number that was spread over several components has no array, so the same node
            // is judged for each of them.
            const toml::node* written = array != nullptr ? array->get(i) : &node;
            double d = 0.0;
            if (written != nullptr && !Number(*written, what, &d)) return false;
            // The negated <= also refuses NaN, for which any such comparison is false. 16777217 is
            // refused here as well, although float32 would round it to 16777216 and make it look
            // allowed; that is why the double is tested and not v.
            if (!(std::fabs(d) <= double(kMaxWholeStep)) || d != std::trunc(d)) {
                Error(node, what + " must be a whole number from -" + std::to_string(kMaxWholeStep) + " to " +
                                std::to_string(kMaxWholeStep));
                return false;
            }
        }
        return true;
    }


    void Add(Diagnostic::Level level, SourcePos pos, const std::string& message, std::int64_t length,
             std::vector<Note> notes) {
        Diagnostic d;
        d.level = level;
        d.file = file_;
        d.pos = pos;
        d.length = length;
        d.message = message;
        d.notes = std::move(notes);
        diagnostics_->Add(std::move(d));
        // Counted here and not taken from diagnostics_, so Failed() does not depend on how many
        // messages are kept there.
        if (level == Diagnostic::Level::Error) ++errors_;
    }

    // The long list that a (blank) array of the piece stands for, or null.
    const TomlList* LongList(const toml::node& node) const {
        if (lists_ == nullptr || !node.is_array()) return nullptr;
        // An array and its list in the text are matched by the place of the opening bracket. PosOf
        // must give scene places for that, so the Origin of a piece has to be on t_origins before
        // its values are read.
        const SourcePos pos = PosOf(node);
        for (const TomlList& l : *lists_) {
            if (l.open.line == pos.line && l.open.column == pos.column) return &l;
        }
        return nullptr;
    }

    // A list's elements, given to each(element, index) until it returns
    // false; a long one parsed a slice at a time. False when it stopped
    // (each said so, a slice did not parse, or the reading was stopped).
    template <class F>
    bool ForEachElement(const toml::node& node, const toml::array& array, F each) {
        const TomlList* list = LongList(node);
        if (list == nullptr) {
            // An ordinary list is already in the tree and is walked directly, with the stop
            // request looked at before each element.
            for (std::size_t i = 0; i < array.size(); ++i) {
                if (Stopping(i) || !each(array[i], i)) return false;
            }
            return true;
        }
        // The size asked for a slice. Larger slices keep more parsed nodes in memory at a time;
        // smaller ones cost more parses.
        constexpr std::size_t kSliceBytes = std::size_t{64} << 10;
        TomlListSlices slices(text_, *list, kSliceBytes);
        TomlSlice slice;
        std::size_t i = 0;
        while (slices.Next(&slice)) {
            // Wraps the slice into a small document of its own, with the elements as the array of
            // a key x.
            std::string mini = "x=[";
            mini.append(text_.substr(slice.begin.offset, slice.end - slice.begin.offset));
            // The line break comes first so that a comment at the end of the slice cannot swallow
            // the closing bracket.
            mini += "\n]";
            // Lives for one slice. The nodes given to each are destroyed with it, so each must
            // copy whatever it keeps.
            toml::table part;
            try {
                part = toml::parse(std::string_view(mini), std::string_view("slice"));
            } catch (const toml::parse_error&) {
                // No error is added here: the flag makes ReadInPieces give up, and the parse of
                // the whole scene then reports the mistake.
                needsWhole_ = true;
                return false;
            }
            const toml::array* elements = part.get("x") != nullptr ? part.get("x")->as_array() : nullptr;
            // A count other than the slicer's means that the two understood the text differently.
            // The indexes from here on could not be relied on, so the pieces are given up.
            if (elements == nullptr || elements->size() != slice.count) {
                needsWhole_ = true;
                return false;
            }
            // "x=[" before the slice's first character.
            t_origins->push_back(Origin{part.source().path.get(), slice.begin.line - 1, slice.begin.column - 4});
            // The slice's first character is parsed at column 4, behind "x=[". Taking 4 off the
            // slice's column in the Origin makes up for that and for counting from 1.
            bool more = true;
            // i runs on from slice to slice while k starts again, so messages and frames use the
            // index in the whole list.
            for (std::size_t k = 0; k < elements->size() && more; ++k, ++i) {
                more = !Stopping(i) && each((*elements)[k], i);
            }
            // Taken away while part still exists, as the Origin points to a path owned by that
            // tree. Origins are used as a stack, with the slice's above that of its piece.
            t_origins->pop_back();
            if (!more) return false;
        }
        return true;
    }

    // The elements of a list, long or not.
    std::size_t SizeOf(const toml::node& node, const toml::array& array) const {
        const TomlList* list = LongList(node);
        return list == nullptr ? array.size() : TomlListSlices::Count(text_, *list);
    }

    std::string file_;
    Diagnostics* diagnostics_;
    // The same latch serves ParseScene and StoppableText, so a stop noticed by one of them is seen
    // by the others.
    StopLatch& stop_;
    int errors_ = 0;
    std::string_view text_;
    const std::vector<TomlList>* lists_ = nullptr;
    // Not set back once true: the Reader is given up together with what it has read from the
    // pieces.
    bool needsWhole_ = false;
};

bool ValidName(const std::string& name) {
    // Names take 1 to 64 bytes. "_3d" and "a-1" are names; "3d" and "-a" are not, because of their
    // first character.
    if (name.empty() || name.size() > 64) return false;
    // The cast is needed because the <cctype> functions are undefined for negative values, which a
    // plain char may hold for bytes above 127.
    const unsigned char first = static_cast<unsigned char>(name[0]);
    if (!(std::isalpha(first) || first == '_')) return false;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (!(std::isalnum(u) || u == '_' || u == '-')) return false;
    }
    return true;
}

// Fills a Scene from parsed tables. The order is Root once, then Element for each table parsed on
// its own, then Finish once; Run does this for a scene parsed whole. The root table, the Reader
// and the Scene are not copied and must outlive the parser.
class SceneParser {
public:
    SceneParser(const toml::table& root, Reader& reader, Scene* scene) : root_(root), r_(reader), scene_(scene) {}

    // False when the reading was asked to stop.
    bool Run() {
        Root();
        return Finish();
    }

    // The top of the scene, and the channels and operators it holds, in
    // the order they are written.
    void Root() {
        r_.CheckKeys(root_, {"title", "frames", "time_step", "show", "camera", "cursor", "channel", "operator"},
                     "the scene");
        SceneSettings& s = scene_->settings;
        if (const toml::node* n = root_.get("title")) r_.String(*n, "title", &s.title);
        if (const toml::node* n = root_.get("frames")) {
            std::int64_t frames = 1;
            // A refused value leaves the setting at its default; the counted error fails the scene
            // anyway.
            if (r_.Integer(*n, "frames", 1, kMaxFrames, &frames)) s.frames = frames;
        }
        if (const toml::node* n = root_.get("time_step")) {
            Track t;
            if (r_.Animated(*n, 1, Track::Mode::Keys, "time_step", &t)) s.timeStep = t;
        }
        // The camera and the cursor come before the channels, so their names are taken first, and
        // a channel that uses one of them is the one reported as a duplicate.
        if (const toml::node* n = root_.get("camera")) Camera(*n);
        if (const toml::node* n = root_.get("cursor")) Cursor(*n);
        std::vector<std::pair<const char*, const toml::node*>> elements;
        for (const char* what : {"channel", "operator"}) {
            const toml::node* n = root_.get(what);
            if (n == nullptr) continue;
            const toml::array* array = n->as_array();
            // Past this test each element is known to be a table, which Element relies on when it
            // dereferences as_table().
            if (array == nullptr || !array->is_array_of_tables()) {
                r_.Error(*n, std::string(what) + " must be written as [[" + what + "]] tables");
                continue;
            }
            for (const toml::node& element : *array) elements.emplace_back(what, &element);
        }
        // The tree keeps channels and operators in two separate arrays. Sorting by place brings
        // back the written order, so of two equal names the later one is reported and the note
        // points to the earlier.
        std::stable_sort(elements.begin(), elements.end(), [](const auto& a, const auto& b) {
            return Before(PosOf(*a.second), PosOf(*b.second));
        });
        // A stop leaves the rest unread; Finish then sees the kept answer and returns false.
        for (std::size_t i = 0; i < elements.size() && !r_.Stopping(i); ++i) {
            Element(elements[i].first, *elements[i].second);
        }
    }

    // A [[channel]] or [[operator]] table.
    void Element(const std::string& what, const toml::node& element) {
        if (what == "channel") {
            Channel(*element.as_table(), element);
        } else {
            Operator(*element.as_table(), element);
        }
    }

    // What is checked once every channel is known. False when the reading
    // was asked to stop.
    bool Finish() {
        // With channels missing after a stop, good links would look unknown, so nothing is checked
        // then.
        if (r_.Stopped()) return false;
        // Links are looked up here and not while operators are read, because an operand may name a
        // channel written further down.
        ResolveOperands();
        Show();
        return !r_.Stopped();
    }

private:

    // Claims a name for a channel; false (with an error) when it is taken
    // or malformed.
    bool Claim(const std::string& name, SourcePos pos) {
        // The camera, the cursor, channels and operators share one set of names, so each of them
        // goes through here.
        if (!ValidName(name)) {
            r_.Error(pos, "channel name " + Quote(name) +
                              " is not a name: use letters, digits, '_' and '-', starting with a letter or '_'");
            return false;
        }
        if (name == "settings") {
            r_.Error(pos, "the name 'settings' is reserved for the run's settings");
            return false;
        }
        // The first claim keeps the name, and its place serves for the note that points back to
        // it.
        auto it = names_.find(name);
        if (it != names_.end()) {
            r_.Error(pos, "duplicate channel name " + Quote(name) + ": another channel has this name", 1,
                     {Note{it->second, Quote(name) + " is first given here"}});
            return false;
        }
        // Entered before the rest of the channel is read, so names_ also holds channels that fail
        // later. ResolveOperands and Show use that to avoid a second error about the same channel.
        names_[name] = pos;
        return true;
    }

    // A channel that cannot be read still declares its name, when it gives
    // one that can be claimed.
    void ClaimIfNamed(const toml::table& table) {
        const toml::node* n = table.get("name");
        if (n != nullptr && n->is_string()) {
            // The result is not needed: the channel is lost in any case, and Claim has already
            // reported what is wrong with the name.
            Claim(n->as_string()->get(), PosOf(*n));
        } else {
            unnamed_ = true;
        }
    }

    // Reads and claims the name of a channel or an operator. False means that the caller drops the
    // whole table; the error has been reported by then.
    bool Name(const toml::table& table, const toml::node& node, const char* what, std::string* name, SourcePos* pos) {
        const toml::node* n = table.get("name");
        if (n == nullptr) {
            r_.Error(node, std::string("a ") + what + " needs a name");
            unnamed_ = true;
            return false;
        }
        if (!r_.String(*n, "name", name)) {
            unnamed_ = true;
            return false;
        }
        *pos = PosOf(*n);
        // Claim reports the malformed name. The flag also keeps later links to unknown names
        // quiet, since one of them may mean this channel.
        if (!ValidName(*name)) unnamed_ = true;
        return Claim(*name, *pos);
    }

    void Camera(const toml::node& node) {
        const toml::table* t = node.as_table();
        if (t == nullptr) {
            r_.Error(node, "camera must be a table, [camera]");
            return;
        }
        r_.CheckKeys(*t, {"eye", "at", "up", "perspective", "orthographic", "viewport", "window"}, "[camera]");
        CameraConfig& c = scene_->camera;
        scene_->hasCamera = Claim(kCameraName, PosOf(node));
        const toml::node* eye = t->get("eye");
        const toml::node* at = t->get("at");
        // One error covers both points, but the one that is given is still read below, so its own
        // mistakes are told too.
        if (eye == nullptr || at == nullptr) r_.Error(node, "the camera needs an eye and an at point");
        if (eye != nullptr) r_.Animated(*eye, 3, Track::Mode::Keys, "camera.eye", &c.eye);
        if (at != nullptr) r_.Animated(*at, 3, Track::Mode::Keys, "camera.at", &c.at);
        if (const toml::node* up = t->get("up")) r_.Animated(*up, 3, Track::Mode::Keys, "camera.up", &c.up);

        const toml::node* perspective = t->get("perspective");
        const toml::node* orthographic = t->get("orthographic");
        // With both given, neither is read, and the projection settings keep their defaults.
        if (perspective != nullptr && orthographic != nullptr) {
            r_.Error(*orthographic, "the camera has both a perspective and an orthographic projection; keep one");
        } else if (orthographic != nullptr) {
            // Set before the call, since Projection decides by this flag which keys to read.
            c.orthographic = true;
            Projection(*orthographic, "camera.orthographic", {"width", "height", "near", "far"});
        } else if (perspective != nullptr) {
            Projection(*perspective, "camera.perspective", {"fov", "aspect", "near", "far"});
        }
        if (const toml::node* v = t->get("viewport")) Viewport(*v);
        if (const toml::node* w = t->get("window")) r_.IntegerPair(*w, "camera.window", &c.windowX, &c.windowY);
        // A camera must see something at the first frame.
        const D3DXVECTOR3 e = VectorAt(c.eye, 0), a = VectorAt(c.at, 0), u = VectorAt(c.up, 0);
        // The line of sight, at minus eye. Double keeps the products below from overflowing, which
        // large float32 values could do.
        const double dx = double(a.x) - e.x, dy = double(a.y) - e.y, dz = double(a.z) - e.z;
        // The cross product of up and the line of sight, which is zero when they are parallel or
        // up has no length. With eye [0, 5, 0], at [0, 0, 0] and up [0, 1, 0] the line is (0, -5,
        // 0) and all three parts come out 0.
        const double cx = double(u.y) * dz - double(u.z) * dy, cy = double(u.z) * dx - double(u.x) * dz,
                     cz = double(u.x) * dy - double(u.y) * dx;
        // If a point is missing, its default would be judged here, and the error about it has
        // already been given.
        if (eye != nullptr && at != nullptr) {
            if (dx == 0.0 && dy == 0.0 && dz == 0.0) {
                r_.Error(*eye, "the camera's eye and at are the same point at frame 0");
            } else if (cx == 0.0 && cy == 0.0 && cz == 0.0) {
                // The error goes to the key to be changed: up when it is written, otherwise at.
                if (const toml::node* up = t->get("up")) {
                    r_.Error(*up, "the camera's up direction is parallel to its line of sight at frame 0");
                } else {
                    r_.Error(*at, "the camera looks straight up or down at frame 0, along its up direction "
                                  "(by default [0, 1, 0]): give it another up");
                }
            }
        }
    }

    void Projection(const toml::node& node, const std::string& what, std::initializer_list<const char*> keys) {
        const toml::table* t = node.as_table();
        if (t == nullptr) {
            r_.Error(node, what + " must be a table, for example { near = 1, far = 100 }");
            return;
        }
        r_.CheckKeys(*t, keys, what);
        CameraConfig& c = scene_->camera;
        // Reads one key that must be finite and above 0. A key that is absent or refused leaves
        // the current value in place.
        auto positive = [&](const char* key, float* out) {
            if (const toml::node* n = t->get(key)) {
                float v = 0.0f;
                if (!r_.Float(*n, what + "." + key, &v)) return;
                // Written as !(v > 0) so that NaN is refused as well; v <= 0 would let it through.
                if (!(v > 0.0f) || !std::isfinite(v)) {
                    r_.Error(*n, what + "." + key + " must be greater than 0");
                    return;
                }
                *out = v;
            }
        };
        if (c.orthographic) {
            // An orthographic view must give its size, whereas fov and aspect may be left to their
            // defaults.
            if (t->get("width") == nullptr || t->get("height") == nullptr) {
                r_.Error(node, what + " needs a width and a height");
            }
            positive("width", &c.width);
            positive("height", &c.height);
        } else {
            positive("fov", &c.fovDegrees);
            if (c.fovDegrees >= 180.0f) r_.Error(*t->get("fov"), what + ".fov must be less than 180 degrees");
            positive("aspect", &c.aspect);
        }
        positive("near", &c.nearZ);
        positive("far", &c.farZ);
        // Compares the values as they now stand, with defaults for keys not given, so a large near
        // alone can fail here. Equal values are refused too.
        if (!(c.farZ > c.nearZ)) r_.Error(node, what + ": far must be greater than near");
    }

    void Viewport(const toml::node& node) {
        const toml::table* t = node.as_table();
        if (t == nullptr) {
            r_.Error(node, "camera.viewport must be a table, for example { width = 800, height = 600 }");
            return;
        }
        r_.CheckKeys(*t, {"x", "y", "width", "height", "min_z", "max_z"}, "camera.viewport");
        D3DVIEWPORT8& v = scene_->camera.viewport;
        // lo is 0 for places and 1 for sizes, so an empty viewport is refused, and no negative
        // number can turn into a huge DWORD.
        auto pixels = [&](const char* key, std::int64_t lo, DWORD* out) {
            std::int64_t value = 0;
            if (const toml::node* n = t->get(key)) {
                if (r_.Integer(*n, std::string("camera.viewport.") + key, lo, kMaxPixels, &value)) {
                    *out = static_cast<DWORD>(value);
                }
            }
        };
        pixels("x", 0, &v.X);
        pixels("y", 0, &v.Y);
        pixels("width", 1, &v.Width);
        pixels("height", 1, &v.Height);
        if (const toml::node* n = t->get("min_z")) r_.Float(*n, "camera.viewport.min_z", &v.MinZ);
        if (const toml::node* n = t->get("max_z")) r_.Float(*n, "camera.viewport.max_z", &v.MaxZ);
    }

    void Cursor(const toml::node& node) {
        const toml::table* t = node.as_table();
        if (t == nullptr) {
            r_.Error(node, "cursor must be a table, [cursor]");
            return;
        }
        r_.CheckKeys(*t, {"path", "state"}, "[cursor]");
        // Claimed even if the path turns out bad, so links to the cursor are not reported as
        // unknown on top of that.
        scene_->hasCursor = Claim(kCursorName, PosOf(node));
        const toml::node* path = t->get("path");
        if (path == nullptr) {
            r_.Error(node, "the cursor needs a path: screen points, for example { keys = [ { frame = 0, value = "
                           "[400, 300] } ] }");
        } else {
            r_.Animated(*path, 2, Track::Mode::Keys, "cursor.path", &scene_->cursor.path);
        }
        if (const toml::node* state = t->get("state")) {
            // Steps mode restricts states to whole numbers and holds each until the next key, with
            // no values in between.
            r_.Animated(*state, 1, Track::Mode::Steps, "cursor.state", &scene_->cursor.state);
        }
    }

    void Channel(const toml::table& t, const toml::node& node) {
        ChannelDecl c;
        // The type is settled before anything else, because it decides which keys are allowed and
        // how the values are read.
        const toml::node* type = t.get("type");
        std::string typeName;
        if (type == nullptr) {
            r_.Error(node, "a channel needs a type: vector, float, matrix or object");
            ClaimIfNamed(t);
            return;
        }
        if (!r_.String(*type, "type", &typeName)) {
            ClaimIfNamed(t);
            return;
        }
        const ChannelTypeDecl* declared = nullptr;
        for (const ChannelTypeDecl& k : kChannelTypes) {
            if (typeName == k.name) declared = &k;
        }
        if (declared == nullptr) {
            r_.Error(*type, "unknown channel type " + Quote(typeName) + ChannelTypeHint(typeName));
            // The name is still the channel's: links to it are not errors
            // of their own.
            ClaimIfNamed(t);
            return;
        }
        c.kind = declared->kind;
        // An unknown key is reported but does not keep the channel from being read and added.
        r_.CheckKeys(t, declared->keys, declared->where);
        if (!Name(t, node, "channel", &c.name, &c.pos)) return;
        const std::string what = c.name;
        bool ok = true;
        switch (c.kind) {
            case ChannelKind::Vector:
            case ChannelKind::Float: {
                // A vector takes three numbers, a float one; apart from that the two are read
                // alike.
                const int n = c.kind == ChannelKind::Vector ? 3 : 1;
                const toml::node* value = t.get("value");
                if (value == nullptr) {
                    r_.Error(node, "channel " + Quote(what) + " needs a value");
                    ok = false;
                } else {
                    ok = r_.Animated(*value, n, Track::Mode::Keys, what + ".value", &c.value);
                }
                break;
            }
            case ChannelKind::Matrix: {
                const toml::node* elements = t.get("elements");
                if (elements != nullptr) {
                    if (t.get("translation") || t.get("rotation") || t.get("scale")) {
                        r_.Error(*elements, "channel " + Quote(what) +
                                                ": give either elements or translation, rotation and scale");
                        // Both descriptions are still read below, so mistakes inside either are
                        // told in the same run.
                        ok = false;
                    }
                    c.Matrix().useElements = true;
                    // Sixteen numbers for each frame. Animated stands left of && so that it runs
                    // even when ok is already false; the reads below keep to the same order.
                    ok = r_.Animated(*elements, 16, Track::Mode::Keys, what + ".elements", &c.Matrix().elements) && ok;
                }
                if (const toml::node* n = t.get("translation")) {
                    ok = r_.Animated(*n, 3, Track::Mode::Keys, what + ".translation", &c.Matrix().translation) && ok;
                }
                if (const toml::node* n = t.get("rotation")) {
                    ok = r_.Animated(*n, 3, Track::Mode::Keys, what + ".rotation", &c.Matrix().rotation) && ok;
                }
                if (const toml::node* n = t.get("scale")) {
                    // The last argument allows one number for all axes: scale = 2 is read as 2, 2,
                    // 2.
                    ok = r_.Animated(*n, 3, Track::Mode::Keys, what + ".scale", &c.Matrix().scale, true) && ok;
                }
                break;
            }
            case ChannelKind::Object: {
                // Set before the keys are read, so a first or second that is not given stands at
                // three zeros.
                c.First() = Track::Constant({0, 0, 0});
                c.Second() = Track::Constant({0, 0, 0});
                if (const toml::node* n = t.get("first")) {
                    ok = r_.Animated(*n, 3, Track::Mode::Keys, what + ".first", &c.First()) && ok;
                }
                if (const toml::node* n = t.get("second")) {
                    ok = r_.Animated(*n, 3, Track::Mode::Keys, what + ".second", &c.Second()) && ok;
                }
                break;
            }
            default: break;
        }
        // A channel that failed is left out of the scene. Its name stays claimed, which keeps
        // operands that link it from being reported as well.
        if (ok) scene_->channels.push_back(std::move(c));
    }

    void Operator(const toml::table& t, const toml::node& node) {
        r_.CheckKeys(t, {"name", "operationType", "storeCurrentValue", "operands", "initial"}, "an operator");
        OperatorDecl o;
        // Without a name that can be claimed, the operator is dropped and the values of its other
        // keys are not read.
        if (!Name(t, node, "operator", &o.name, &o.pos)) return;
        const toml::node* code = t.get("operationType");
        if (code == nullptr) {
            r_.Error(node, "operator " + Quote(o.name) +
                               " needs an operationType: a code (vop-demo codes lists them) or its name");
        } else if (const auto* s = code->as_string()) {
            // A string is looked up by the operation's name; a number goes to the branch further
            // down and is taken as the code itself.
            const OperationInfo* info = FindOperation(s->get());
            if (info == nullptr) {
                std::vector<std::string> names;
                for (const OperationInfo& op : Operations()) names.push_back(op.name);
                const std::string hint = DidYouMeanOrHolding(s->get(), names);
                r_.Error(*code, "unknown operation " + Quote(s->get()) +
                                    (hint.empty() ? " (vop-demo codes lists the names, such as AddVectors)" : hint));
            } else {
                o.code = info->code;
            }
        } else {
            std::int64_t value = 0;
            if (r_.Integer(*code, "operationType", std::numeric_limits<std::int32_t>::min(),
                           std::numeric_limits<std::int32_t>::max(), &value)) {
                o.code = static_cast<std::int32_t>(value);
                // A warning, not an error: the number is kept as the code and the scene can still
                // be accepted. A number outside int32 is an error, given by Integer.
                if (value < 0 || value > vop::kHighestCode) {
                    r_.Warning(PosOf(*code), "operator " + Quote(o.name) + ": operationType " +
                                                 std::to_string(value) + " is outside " + CodeRange() +
                                                 ", so the operator does no operation and keeps its value");
                }
            }
        }
        if (code != nullptr) o.codePos = PosOf(*code);
        if (const toml::node* n = t.get("storeCurrentValue")) r_.Bool(*n, "storeCurrentValue", &o.store);
        if (const toml::node* n = t.get("initial")) {
            std::vector<float> v;
            // Success means exactly three numbers, which the three accesses below depend on.
            if (r_.Value(*n, 3, "initial", &v)) {
                o.hasInitial = true;
                o.initial = D3DXVECTOR3{v[0], v[1], v[2]};
            }
        }
        if (const toml::node* n = t.get("operands")) {
            const toml::table* operands = n->as_table();
            if (operands == nullptr) {
                r_.Error(*n, "operands must be a table, for example { v0 = \"a\", f0 = \"rate\" }");
            } else {
                // Operands are judged one by one: a bad one is reported and skipped while the
                // others are kept.
                for (auto&& [key, value] : *operands) {
                    OperandDecl operand;
                    operand.key = std::string(key.str());
                    operand.pos = PosOf(value);
                    operand.length = LengthOf(value.source());
                    operand.keyPos = PosOf(key.source());
                    const std::string& k = operand.key;
                    // One of the letters v, f, m and o, then one to three digits. "v12" fits, "v"
                    // is too short, "v1234" too long and "x1" has the wrong letter.
                    const bool shaped = k.size() >= 2 && k.size() <= 4 && std::string("vfmo").find(k[0]) != std::string::npos &&
                                        k.find_first_not_of("0123456789", 1) == std::string::npos;
                    // stoll runs on shaped keys alone, as it would throw on one without digits.
                    // With three digits at most it cannot overflow; "v300" has the right shape and
                    // is refused by its value.
                    if (!shaped || std::stoll(k.substr(1)) > kMaxOperandIndex) {
                        r_.Error(PosOf(key.source()), "unknown operand " + Quote(k) +
                                                          ": operands are v<i> (vector), f<i> (float), m<i> "
                                                          "(matrix) and o<i> (object), i from 0 to 255");
                        continue;
                    }
                    operand.kind = k[0];
                    operand.index = std::stoi(k.substr(1));
                    // The target is kept as text and looked up in ResolveOperands, when all
                    // channels are known.
                    if (!r_.String(value, "operand " + k, &operand.target)) continue;
                    o.operands.push_back(operand);
                }
            }
        }
        // Added even when its code or an operand was refused, so links to this operator are still
        // found. The errors already counted fail the scene in the end.
        scene_->operators.push_back(std::move(o));
    }

    void ResolveOperands() {
        for (const OperatorDecl& o : scene_->operators) {
            for (const OperandDecl& operand : o.operands) {
                ChannelKind kind;
                // kind is written when the name is found, and not read otherwise.
                if (!KindOf(operand.target, &kind)) {
                    // A channel that is named but failed to read has its
                    // own error, and so has one whose name cannot be read,
                    // which may be the one meant.
                    if (names_.count(operand.target) != 0 || unnamed_) continue;
                    const ChannelKind wanted = WantedKind(operand.kind);
                    r_.Error(operand.pos,
                             "operator " + Quote(o.name) + ": operand " + operand.key + " links the unknown channel " +
                                 Quote(operand.target) + Suggest(operand.target, {wanted}, o.name),
                             operand.length);
                    continue;
                }
                const ChannelKind wanted = WantedKind(operand.kind);
                // Operators count as vector channels, so an operand f0 that links one is reported
                // here.
                if (kind != wanted) {
                    r_.Error(operand.pos, "operator " + Quote(o.name) + ": operand " + operand.key + " links " +
                                              Quote(operand.target) + ", a " + KindName(kind) + " channel, but " +
                                              operand.key + " needs a " + KindName(wanted) + " channel");
                }
            }
        }
    }

    void Show() {
        SceneSettings& s = scene_->settings;
        const toml::node* show = root_.get("show");
        if (show == nullptr) {
            // Without a show list the operators are shown in the order they were read; plain
            // channels are not shown by default.
            for (const OperatorDecl& o : scene_->operators) s.show.push_back(o.name);
            // After an earlier error an operator may be missing because of that error, so this
            // message is kept for scenes that were otherwise read well.
            if (s.show.empty() && !r_.Failed()) {
                r_.Error(SourcePos{}, "the scene shows nothing: add an [[operator]] or a show list");
            }
            return;
        }
        const toml::array* list = show->as_array();
        if (list == nullptr || list->empty()) {
            r_.Error(*show, "show must be a non-empty array of channel names");
            return;
        }
        std::unordered_set<std::string> shown;
        for (std::size_t i = 0; i < list->size(); ++i) {
            std::string name;
            if (!r_.String((*list)[i], "show[" + std::to_string(i) + "]", &name)) continue;
            ChannelKind kind;
            if (!KindOf(name, &kind)) {
                // The same rule as for operands: no error when the name was claimed by a channel
                // that failed, or when some channel's name could not be read.
                if (names_.count(name) == 0 && !unnamed_) {
                    r_.Error((*list)[i], "no channel named " + Quote(name) + " to show" +
                                             Suggest(name, {ChannelKind::Vector, ChannelKind::Float}));
                }
                continue;
            }
            if (kind != ChannelKind::Vector && kind != ChannelKind::Float) {
                r_.Error((*list)[i], "show names " + Quote(name) + ", a " + KindName(kind) +
                                         " channel; only vector and float channels (operators among them) can be "
                                         "shown");
                continue;
            }
            // insert tells whether the name is new. The repeated name is still added to the list,
            // but the error fails the scene.
            if (!shown.insert(name).second) r_.Error((*list)[i], "show names " + Quote(name) + " twice");
            s.show.push_back(name);
        }
    }

    static ChannelKind WantedKind(char operand) {
        // Operator lets no letter but v, f, m and o through, so the last branch stands for o.
        return operand == 'v'   ? ChannelKind::Vector
               : operand == 'f' ? ChannelKind::Float
               : operand == 'm' ? ChannelKind::Matrix
                                : ChannelKind::Object;
    }

    // " (did you mean 'x'?)" among the channels of these kinds but the
    // operator linking, if any. Each
    // suggestion looks at every name: a scene full of wrong names gets
    // suggestions for the first few only.
    std::string Suggest(const std::string& name, std::initializer_list<ChannelKind> kinds,
                        const std::string& linking = "") {
        constexpr int kMostSuggestions = 32;
        // Counted over operands and the show list together. From the 33rd call on, messages come
        // without a suggestion.
        if (++suggestions_ > kMostSuggestions) return "";
        ChannelKind unused;
        KindOf(name, &unused);  // fills kinds_
        std::vector<std::string> choices;
        for (const auto& [candidate, kind] : kinds_) {
            // Never the operator that links: it would read itself.
            if (std::find(kinds.begin(), kinds.end(), kind) != kinds.end() && candidate != linking) {
                choices.push_back(candidate);
            }
        }
        // The hash map has no fixed order. Sorting the names keeps the order of the choices, and
        // so the hint, from depending on it.
        std::sort(choices.begin(), choices.end());
        return DidYouMean(name, choices);
    }

    // The kind of each channel of the scene by name (the camera and the
    // cursor by the names the scene gives them, an operator a vector
    // channel), by hashing: scenes of many channels are checked in linear
    // time.
    bool KindOf(const std::string& name, ChannelKind* kind) {
        // Filled at the first question and not added to afterwards. Asking before the last channel
        // has been read would leave the later ones out, so KindOf belongs to Finish and what it
        // calls.
        if (kinds_.empty()) {
            if (scene_->hasCamera) kinds_.emplace(kCameraName, ChannelKind::Device);
            if (scene_->hasCursor) kinds_.emplace(kCursorName, ChannelKind::Cursor);
            for (const ChannelDecl& c : scene_->channels) kinds_.emplace(c.name, c.kind);
            for (const OperatorDecl& o : scene_->operators) kinds_.emplace(o.name, ChannelKind::Vector);
        }
        auto it = kinds_.find(name);
        if (it == kinds_.end()) return false;
        *kind = it->second;
        return true;
    }

    const toml::table& root_;
    Reader& r_;
    Scene* scene_;
    // Each claimed name with the place where it was first given, including channels that failed
    // later. kinds_ differs in holding only what was read into the scene.
    std::map<std::string, SourcePos> names_;
    std::unordered_map<std::string, ChannelKind> kinds_;
    int suggestions_ = 0;
    // Whether a channel's name could not be read: a link or a show entry
    // naming no channel may mean that one.
    bool unnamed_ = false;
};

// The TOML parser's messages in this program's words: "Error while
// parsing array: encountered end-of-file" becomes "syntax error in an
// array: the file ends before it is closed".
std::string ParserMessage(const std::string& description) {
    std::string text = description, where;
    const std::string lead = "Error while parsing ";
    if (text.compare(0, lead.size(), lead) == 0) {
        // Splits off what was being parsed: "Error while parsing key: encountered end-of-file"
        // leaves "key" in where and the rest in text, and ends as "syntax error in a key: the file
        // ends before it is complete".
        const std::size_t colon = text.find(": ", lead.size());
        if (colon != std::string::npos) {
            where = text.substr(lead.size(), colon - lead.size());
            text = text.substr(colon + 2);
        }
    }
    static const std::pair<const char*, const char*> kWords[] = {
        {"Encountered invalid utf-8 sequence", "the file is not valid UTF-8 here"},
        {"encountered end-of-file", "the file ends before it is complete"},
        {"could not determine value type",
         "this is no value: write a number, a string in double quotes, true, false, an array [...] or a table "
         "{ ... }"},
        {"expected a comment or whitespace, saw", "expected the end of the line (or a # comment), saw"},
        {"unescaped control characters other than TAB (U+0009) are explicitly prohibited",
         "a string holds a control character or a line break (is a closing quote missing?)"},
        {"cannot redefine existing", "this is given twice: the key or table of"},
        {"(dangling comma)", "(a comma with nothing after it)"},
    };
    for (const auto& [from, to] : kWords) {
        // Replaces the first place where an entry occurs, in the order of the table. A message
        // that matches no entry keeps the parser's wording.
        const std::size_t at = text.find(from);
        if (at != std::string::npos) text.replace(at, std::strlen(from), to);
    }
    // The text follows a colon in the result, so it starts with a small letter.
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    if (where.empty()) return "syntax error: " + text;
    // where is not empty here, so its first character exists. The article is chosen by that letter
    // alone.
    const bool vowel = std::string("aeiou").find(where[0]) != std::string::npos;
    return "syntax error in " + std::string(vowel ? "an " : "a ") + where + ": " + text;
}

std::string Trim(const std::string& text) {
    // Carriage returns are cut as well, so lines that end in CR LF are handled like others. Line
    // feeds are kept.
    const std::size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos) return "";
    return text.substr(begin, text.find_last_not_of(" \t\r") - begin + 1);
}

// The dotted path of a [table] or [[table]] header line.
std::string HeaderPath(const std::string& header) {
    // Cuts at the first closing bracket and then drops the opening ones: "[[ a.b ]] # note"
    // becomes "[[ a.b " and at last "a.b".
    std::string path = header.substr(0, header.find(']') == std::string::npos ? header.size() : header.find(']'));
    path.erase(0, path.find_first_not_of("[ \t"));
    return Trim(path);
}

// Where a key or table that the parser found given twice at this line was
// given first: the file before that line is read again (it read without
// error), and the name looked up in the table that the line belongs to.
bool FirstDefinition(std::string_view text, std::int64_t line, const std::string& name, SourcePos* out) {
    std::size_t start = 0;
    for (std::int64_t l = 1; l < line; ++l) {
        start = text.find('\n', start);
        if (start == std::string::npos) return false;
        ++start;
    }
    toml::table before;
    try {
        // If the line lies inside a value that began on an earlier line, the text before it is
        // incomplete and does not parse; the message then goes without its note.
        before = toml::parse(text.substr(0, start));
    } catch (const toml::parse_error&) {
        return false;
    }
    const std::string here = Trim(std::string(text.substr(start, text.find('\n', start) - start)));
    // A header names its table by the full path from the top, so it can be looked up without
    // knowing the table before it.
    if (!here.empty() && here[0] == '[') {
        const toml::node_view<toml::node> first = before.at_path(HeaderPath(here));
        if (!first) return false;
        *out = PosOf(*first.node());
        return true;
    }
    // The last header before the line names its table.
    const toml::table* table = &before;
    // Goes backwards a line at a time. end lies just behind a line break, so the search for the
    // one before it starts at end - 2: in "a\nbc\n" end is 5, the break found is at 1, and the
    // line runs from 2 to 5.
    for (std::size_t end = start; end > 0;) {
        const std::size_t begin = text.rfind('\n', end - 1 > 0 ? end - 2 : 0);
        const std::size_t from = begin == std::string::npos || end < 2 ? 0 : begin + 1;
        const std::string candidate = Trim(std::string(text.substr(from, end - from)));
        if (!candidate.empty() && candidate[0] == '[') {
            toml::node* node = before.at_path(HeaderPath(candidate)).node();
            // A [[table]] header adds one table each time it occurs, and the keys below it belong
            // to the latest, which is the last in the array.
            if (node != nullptr && node->is_array() && !node->as_array()->empty()) node = &node->as_array()->back();
            table = node != nullptr ? node->as_table() : nullptr;
            break;
        }
        // The top of the text is reached without a header, so table still points to the root.
        if (from == 0) break;
        end = from;
    }
    if (table == nullptr) return false;
    // Walks the entries instead of looking the name up, because the place wanted is that of the
    // key and not of its value.
    for (auto&& [key, value] : *table) {
        if (key.str() == name) {
            *out = PosOf(key.source());
            (void)value;
            return true;
        }
    }
    return false;
}

// The place of the first byte that is not UTF-8 on this line or after it,
// as the excerpt counts characters (a malformed byte one of its own). The
// parser's own place for it is that of the character before.
SourcePos FirstMalformedByte(std::string_view text, std::int64_t line) {
    std::size_t at = 0;
    // Goes to the start of the line given by the parser; a text with fewer lines leaves at at its
    // end.
    for (std::int64_t l = 1; l < line && at < text.size(); ++l) {
        const std::size_t next = text.find('\n', at);
        at = next == std::string_view::npos ? text.size() : next + 1;
    }
    SourcePos pos{line, 1, -1};
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // The length of the sequence that this byte opens. 0x80 to 0xC1 and 0xF5 upwards cannot
        // open one and give 0.
        std::size_t n = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                                                      : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                                                                     : 0;
        // Gives 0 past the end of the text. That is no continuation byte, so a character cut off
        // by the end counts as malformed.
        auto byte = [&](std::size_t k) { return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0; };
        for (std::size_t k = 1; k < n; ++k) {
            // Continuation bytes have 10 as their top two bits. In C3 28 the second byte gives 0
            // under the mask and is refused; setting n to 0 also ends the loop.
            if ((byte(k) & 0xC0u) != 0x80u) n = 0;
        }
        // Neither overlong nor a surrogate nor past U+10FFFF.
        if ((n == 3 && ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) >= 0xA0))) ||
            (n == 4 && ((lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) >= 0x90)))) {
            // Examples are E0 80 80, a long way to write U+0000, ED A0 80, which would be the
            // surrogate U+D800, and F4 90 80 80, which would be U+110000.
            n = 0;
        }
        if (n == 0) return pos;
        if (lead == '\n') {
            ++pos.line;
            pos.column = 1;
        } else {
            // One column for a character whatever its length in bytes: a two-byte letter moves at
            // by 2 and the column by 1.
            ++pos.column;
        }
        at += n;
    }
    // Nothing malformed was found, so the place is the end of the text.
    return pos;
}

// The scene's text as the TOML parser reads it: a window of it at a time,
// asking the stop request before each (the parser reads a few dozen bytes
// at a time, and a large scene takes seconds). A stop ends the reading:
// the parser takes the exception for a failed read and throws its own
// parse error, which Stopped() then tells from a mistake in the text.
// The insides of long lists (places in the text) read as blanks, their
// line breaks kept.
class StoppableText : public std::streambuf {
public:
    StoppableText(std::string_view text, StopLatch& stop, std::size_t base = 0,
                  const std::vector<TomlList>* blanks = nullptr)
        : text_(text), stop_(stop), base_(base), blanks_(blanks) {}
    bool Stopped() const { return stop_.Stopped(); }

protected:
    int_type underflow() override {
        // Characters still in the window are given out before a new window is filled, as a stream
        // buffer must do.
        if (gptr() != nullptr && gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (at_ >= text_.size()) return traits_type::eof();
        if (stop_()) throw StopError();
        const std::size_t n = std::min(kWindow, text_.size() - at_);
        // A copy, because blanks are written into it while the scene's text has to stay as it is
        // for the slices read later.
        window_.assign(text_.data() + at_, n);
        if (blanks_ != nullptr) {
            for (const TomlList& list : *blanks_) {
                // The lists are placed in the whole scene, so base_ is taken off first. With base_
                // 40, a list from offset 100 to 300 is blanked from 61 to 259 in this text. The
                // brackets stay, so the parser sees an empty array.
                const std::size_t from = std::max(list.open.offset + 1 - base_, at_);
                // A list that lies outside this window gives from >= to, and the loop does
                // nothing; one that crosses windows is blanked a part at a time.
                const std::size_t to = std::min(list.close.offset - base_, at_ + n);
                for (std::size_t i = from; i < to; ++i) {
                    // Each byte gives way to one blank and line breaks stay, so the window keeps
                    // its length and later lines keep their numbers.
                    if (window_[i - at_] != '\n') window_[i - at_] = ' ';
                }
            }
        }
        at_ += n;
        setg(window_.data(), window_.data(), window_.data() + n);
        return traits_type::to_int_type(*gptr());
    }
    // Only the places the parser asks for: where it is, and back to the
    // start after looking for a byte order mark.
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode which) override {
        // at_ is the offset behind the window, so the unread characters are taken off: with 100
        // bytes in the window and 3 of them read, the place is 100 - 97 = 3.
        const off_type here = static_cast<off_type>(at_) - static_cast<off_type>(egptr() - gptr());
        const off_type from = dir == std::ios_base::beg ? 0 : dir == std::ios_base::cur ? here
                                                                                         : static_cast<off_type>(text_.size());
        return seekpos(pos_type(from + offset), which);
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode) override {
        const off_type at = static_cast<off_type>(position);
        // The place just behind the last character is allowed. A position of -1 is how a stream
        // buffer reports that a seek failed.
        if (at < 0 || at > static_cast<off_type>(text_.size())) return pos_type(off_type(-1));
        at_ = static_cast<std::size_t>(at);
        // Leaves the window empty, so the next read goes to underflow, which fills it from the new
        // at_ and blanks the lists again.
        setg(window_.data(), window_.data(), window_.data());
        return position;
    }

private:
    struct StopError : std::exception {
        const char* what() const noexcept override { return "stopped"; }
    };
    static constexpr std::size_t kWindow = std::size_t{64} << 10;
    std::string_view text_;
    StopLatch& stop_;
    std::size_t base_;  // the offset of text_ in the scene, for the blanks' places
    // Null when the text is read as it stands, as in the parse of the whole scene.
    const std::vector<TomlList>* blanks_;
    std::string window_;
    std::size_t at_ = 0;  // the offset after the window
};

// Reading a scene a piece at a time (toml_pieces.h): each piece parsed
// alone, its tables read and its tree let go before the next. Whole when a
// piece or a slice of a long list does not parse, or when the pieces do
// not fit together as pieces of one scene: the scene is then read whole,
// which finds and tells its mistakes as the parser tells them.
enum class Piecewise { Read, Stopped, Whole };

Piecewise ReadInPieces(std::string_view text, const std::string& file, Scene* scene, Diagnostics* diagnostics,
                       StopLatch& stopping, bool* ok) {
    constexpr std::size_t kLongList = std::size_t{256} << 10;
    TomlSplitter splitter(text, kLongList);
    TomlPiece first;
    // The settings, the camera and the cursor are read from this piece alone, as the root table of
    // the parser. It gets no Origin, so its places are taken as the scene's own.
    splitter.Next(&first);
    Reader reader(file, diagnostics, stopping);
    // Parses a piece; Read, Stopped or Whole (it does not parse).
    auto parse = [&](const TomlPiece& piece, toml::table* out) {
        StoppableText source(text.substr(piece.begin.offset, piece.end - piece.begin.offset), stopping,
                             piece.begin.offset, &piece.lists);
        std::istream stream(&source);
        try {
            *out = toml::parse(stream, std::string_view("piece"));
        } catch (const toml::parse_error&) {
            // The parser throws the same exception for a stop and for a mistake; the source knows
            // which it was.
            return source.Stopped() ? Piecewise::Stopped : Piecewise::Whole;
        }
        return Piecewise::Read;
    };
    toml::table root;
    if (const Piecewise parsed = parse(first, &root); parsed != Piecewise::Read) return parsed;
    if (root.contains("channel") || root.contains("operator")) {
        // Written another way than as [[channel]] and [[operator]] tables.
        TomlPiece next;
        // Further pieces would add to channels written in another form, which is left to the whole
        // parse. Without further pieces the root is complete, and Root reads the channels from it.
        if (splitter.Next(&next)) return Piecewise::Whole;
    }
    SceneParser parser(root, reader, scene);
    // Comes before Root, so that long lists in the first piece, such as the values of time_step,
    // are found.
    reader.ReadsPieces(text, &first.lists);
    parser.Root();
    TomlPiece piece;
    // The splitter is asked last, so no further piece is taken from the text once reading has to
    // end.
    while (!reader.NeedsWhole() && !stopping.Stopped() && splitter.Next(&piece)) {
        // Another array of tables at the top is not known to the pieces; the whole parse lets Root
        // report it as an unknown key.
        if (piece.arrayName != "channel" && piece.arrayName != "operator") return Piecewise::Whole;
        toml::table table;
        if (const Piecewise parsed = parse(piece, &table); parsed != Piecewise::Read) return parsed;
        const toml::node* array = table.get(piece.arrayName);
        // The piece must hold one channel or operator and nothing beside it. A second top-level
        // table in it would otherwise be passed over without a word.
        if (table.size() != 1 || array == nullptr || !array->is_array_of_tables() || array->as_array()->size() != 1) {
            return Piecewise::Whole;
        }
        const toml::node& element = *array->as_array()->get(0);
        t_origins->push_back(Origin{element.source().path.get(), piece.begin.line - 1, 0});
        reader.ReadsPieces(text, &piece.lists);
        parser.Element(piece.arrayName, element);
        // Taken away before table is destroyed at the end of the turn, as its path goes with it.
        t_origins->pop_back();
    }
    // Asked before Finish, since a channel whose slice failed to parse is missing without any
    // error of its own.
    if (reader.NeedsWhole()) return Piecewise::Whole;
    if (stopping.Stopped()) return Piecewise::Stopped;
    // Finish works on the root table again, so the lists go back to those of the first piece; the
    // latest ones belong to another.
    reader.ReadsPieces(text, &first.lists);
    *ok = parser.Finish() && !reader.Failed();
    // Asked again because a stop may have come during Finish; ok is then not to be used.
    return stopping.Stopped() ? Piecewise::Stopped : Piecewise::Read;
}

}  // namespace

// True when the scene was read to its end without an error; warnings do not matter. The Scene is
// reset at the start, and after false it may be partly filled. A stop also gives false, with no
// message of its own.
bool ParseScene(std::string_view text, const std::string& file, Scene* scene, Diagnostics* diagnostics,
                const StopRequest& stop) {
    *scene = Scene();
    scene->file = file;
    StopLatch stopping(stop);
    std::vector<Origin> origins;
    t_origins = &origins;
    struct Reset {
        // Runs at every return, so t_origins does not outlive the vector it points to. reset is
        // declared after origins and is therefore destroyed before it.
        ~Reset() { t_origins = nullptr; }
    } reset;
    {
        // What the pieces find is told only when they are read to the end.
        Diagnostics found(diagnostics->KeepLimit());
        bool ok = false;
        switch (ReadInPieces(text, file, scene, &found, stopping, &ok)) {
            case Piecewise::Read: diagnostics->Take(std::move(found)); return ok;
            case Piecewise::Stopped: diagnostics->Take(std::move(found)); return false;
            // The messages in found are dropped with the block. Passed on, they would appear
            // twice, since the whole parse comes upon the same mistakes again.
            case Piecewise::Whole: break;
        }
        // The whole parse counts lines from the scene's own first, so no shift may apply to it.
        // The Scene is reset below for the same reason: channels from the pieces must not stay in
        // it.
        origins.clear();
        *scene = Scene();
        scene->file = file;
    }
    Reader reader(file, diagnostics, stopping);
    toml::table root;
    StoppableText source(text, stopping);
    try {
        std::istream stream(&source);
        root = toml::parse(stream, file);
    } catch (const toml::parse_error& e) {
        // A stop reaches this point as a parse error too, and is no mistake in the text to report.
        if (source.Stopped()) return false;
        const std::string description(e.description());
        std::vector<Note> notes;
        // Takes the last quoted word of the message. In "existing table 'ab'" the closing quote is
        // at 18 and the opening one at 15, which leaves ab. The test for 0 keeps quote - 1 from
        // wrapping round.
        const std::size_t quote = description.rfind('\'');
        const std::size_t open = quote == std::string::npos || quote == 0 ? std::string::npos
                                                                           : description.rfind('\'', quote - 1);
        SourcePos first;
        if (description.find("cannot redefine existing") != std::string::npos && open != std::string::npos) {
            const std::string name = description.substr(open + 1, quote - open - 1);
            // The note is an extra: when the first place cannot be found, the error is reported
            // without it.
            if (FirstDefinition(text, PosOf(e.source()).line, name, &first)) {
                notes.push_back(Note{first, Quote(name) + " is first given here"});
            }
        }
        SourcePos where = PosOf(e.source());
        // The line still comes from the parser; the search for the malformed byte starts there and
        // may end on a later line.
        if (description.find("invalid utf-8") != std::string::npos) where = FirstMalformedByte(text, where.line);
        reader.Error(where, ParserMessage(description), 1, std::move(notes));
        return false;
    }
    // Asks the host afresh before the tree is walked, as the last question came before the last
    // window of text was parsed.
    if (stopping()) return false;
    SceneParser parser(root, reader, scene);
    return parser.Run() && !reader.Failed();
}

}  // namespace vop_host
