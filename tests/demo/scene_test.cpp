// The scene reader: what it accepts, and that each mistake is reported
// with its line and what is wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "report.h"
#include "scene.h"
#include "support.h"

namespace {

using vop_host::Diagnostic;
using vop_host::Scene;
using demo_test::Lines;

// The outcome of one reading. The diagnostics can hold warnings as well as errors, so ok may be
// true while the list is not empty; a test that wants a silent reading has to check both.
struct Parsed {
    bool ok = false;
    Scene scene;
    vop_host::Diagnostics diagnostics;
};

// Reads a scene from text in memory. The name "scene.toml" is just the label put in front of each
// message, and the expected messages below spell it out, so the two must change together.
Parsed Parse(const std::string& text) {
    Parsed p;
    p.ok = vop_host::ParseScene(text, "scene.toml", &p.scene, &p.diagnostics);
    return p;
}

// A small valid scene the error cases below break one line of.
const char* const kBase = R"(frames = 3
[[channel]]
name = "a"
type = "vector"
value = [1, 2, 3]

[[channel]]
name = "s"
type = "float"
value = 2

[[operator]]
name = "scaled"
operationType = 5
operands = { v0 = "a", f0 = "s" }
)";

// Every form of animated value, and a cursor.
const char* const kAnimatedForms = R"(frames = 1
show = ["k", "v", "r", "c"]
[[channel]]
name = "k"
type = "vector"
value = { keys = [ { frame = 2, value = [0, 0, 0] }, { frame = 6, value = [4, 8, -4] } ] }
[[channel]]
name = "v"
type = "float"
value = { values = [5, 6, 7] }
[[channel]]
name = "r"
type = "float"
value = { start = 1, step = 0.5 }
[[channel]]
name = "c"
type = "float"
value = 3
[cursor]
path = [10, 20]
state = { keys = [ { frame = 0, value = 0 }, { frame = 3, value = 1 } ] }
)";

// Matrices from scale, rotation and translation, and from elements.
const char* const kMatrices = R"(show = ["x"]
[[channel]]
name = "x"
type = "vector"
value = [0, 0, 0]
[[channel]]
name = "m"
type = "matrix"
scale = [2, 3, 4]
rotation = [0, 0, 90]
translation = [5, 6, 7]
[[channel]]
name = "e"
type = "matrix"
elements = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16]
)";

// Reads the base scene and checks the parts the later cases rely on: a channel "a", a channel "s"
// and one operator that links both. The error cases break this same text, so it has to be accepted
// without a single diagnostic first.
TEST(SceneReader, ReadsAValidScene) {
    const Parsed p = Parse(kBase);
    ASSERT_TRUE(p.ok) << Lines(p.diagnostics);
    EXPECT_TRUE(p.diagnostics.empty());
    EXPECT_EQ(p.scene.settings.frames, 3);
    ASSERT_EQ(p.scene.channels.size(), 2u);
    ASSERT_EQ(p.scene.operators.size(), 1u);
    const vop_host::OperatorDecl& op = p.scene.operators[0];
    EXPECT_EQ(op.code, 5);
    ASSERT_EQ(op.operands.size(), 2u);
    // An operand is looked up by the letter of its kind and its index, so ('f', 0) is the key
    // written f0. The ASSERT stops the test before the null pointer could be used in the next
    // check.
    ASSERT_NE(op.FindOperand('f', 0), nullptr);
    EXPECT_EQ(op.FindOperand('f', 0)->target, "s");
    // Without a show list every operator is shown.
    EXPECT_EQ(p.scene.settings.show, std::vector<std::string>{"scaled"});
}

struct ErrorCase {
    const char* what;
    std::string text;
    std::int64_t line;       // of the error
    const char* message;     // part of it
};

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("no " + from + " in the base scene");
    return text.replace(at, from.size(), to);
}

TEST(SceneReader, ReportsEachMistakeWithItsLine) {
    const std::vector<ErrorCase> cases = {
        {"TOML syntax", Replace(kBase, "value = 2", "value = = 2"), 10, ""},
        {"unknown key at the top", "colour = 1\n" + std::string(kBase), 1, "unknown key 'colour'"},
        {"unknown key in a channel", Replace(kBase, "value = 2", "valeu = 2"), 10, "unknown key 'valeu'"},
        {"unknown channel type", Replace(kBase, "type = \"float\"", "type = \"colour\""), 9,
         "unknown channel type 'colour'"},
        {"duplicate name", Replace(kBase, "name = \"s\"", "name = \"a\""), 8, "duplicate channel name 'a'"},
        {"reserved name", Replace(kBase, "name = \"s\"", "name = \"settings\""), 8, "reserved"},
        {"malformed name", Replace(kBase, "name = \"s\"", "name = \"two words\""), 8, "is not a name"},
        {"unknown link target", Replace(kBase, "f0 = \"s\"", "f0 = \"rate\""), 15,
         "operand f0 links the unknown channel 'rate'"},
        {"wrong operand kind", Replace(kBase, "f0 = \"s\"", "f0 = \"a\""), 15,
         "'a', a vector channel, but f0 needs a float channel"},
        {"unknown operand", Replace(kBase, "f0 = \"s\"", "w0 = \"s\""), 15, "unknown operand 'w0'"},
        {"operand index too large", Replace(kBase, "f0 = \"s\"", "f300 = \"s\""), 15, "unknown operand 'f300'"},
        {"vector of two numbers", Replace(kBase, "[1, 2, 3]", "[1, 2]"), 5, "must hold 3 numbers, not 2"},
        {"string for a number", Replace(kBase, "value = 2", "value = \"2\""), 10, "must be a number, not a string"},
        {"unknown operation name", Replace(kBase, "operationType = 5", "operationType = \"AddVector\""), 14,
         "unknown operation 'AddVector'"},
        {"operation code not an integer", Replace(kBase, "operationType = 5", "operationType = 5.5"), 14,
         "operationType must be an integer"},
        {"no operation code", Replace(kBase, "operationType = 5\n", ""), 12, "needs an operationType"},
        {"no frames", Replace(kBase, "frames = 3", "frames = 0"), 1, "frames must lie in 1 to"},
        {"keys out of order",
         Replace(kBase, "[1, 2, 3]", "{ keys = [ { frame = 4, value = [0, 0, 0] }, { frame = 2, value = [1, 1, 1] } ] }"),
         5, "does not come after frame 4"},
        {"two forms of a track", Replace(kBase, "value = 2", "value = { values = [1, 2], start = 0, step = 1 }"), 10,
         "needs exactly one of"},
        {"ramp without step", Replace(kBase, "value = 2", "value = { start = 1 }"), 10, "start and step go together"},
        {"camera eye at its target", std::string(kBase) + "[camera]\neye = [1, 2, 3]\nat = [1, 2, 3]\n", 17,
         "eye and at are the same point"},
        {"two projections",
         std::string(kBase) + "[camera]\neye = [0, 0, -5]\nat = [0, 0, 0]\nperspective = {}\northographic = { width = 1, "
                              "height = 1 }\n",
         20, "both a perspective and an orthographic projection"},
        {"far before near",
         std::string(kBase) + "[camera]\neye = [0, 0, -5]\nat = [0, 0, 0]\nperspective = { near = 5, far = 2 }\n", 19,
         "far must be greater than near"},
        {"cursor without a path", std::string(kBase) + "[cursor]\nstate = 1\n", 16, "the cursor needs a path"},
        {"fractional cursor state", std::string(kBase) + "[cursor]\npath = [1, 2]\nstate = 0.5\n", 18,
         "must be a whole number"},
        {"camera used as an operand",
         Replace(std::string(kBase) + "[camera]\neye = [0, 0, -5]\nat = [0, 0, 0]\n", "v0 = \"a\"", "v0 = \"camera\""),
         15, "'camera', a device channel, but v0 needs a vector channel"},
        {"nothing to show", "frames = 2\n", 0, "the scene shows nothing"},
    };
    // The trace names the case in each failure. An ASSERT that fails here leaves the whole test,
    // so the cases after it are not run.
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Parsed p = Parse(c.text);
        EXPECT_FALSE(p.ok);
        ASSERT_FALSE(p.diagnostics.empty());
        // The error of the case, wherever it falls among the others.
        auto it = std::find_if(p.diagnostics.begin(), p.diagnostics.end(),
                               [&](const Diagnostic& d) { return d.message.find(c.message) != std::string::npos; });
        // Has to come before the iterator is used: if no message matches, it is the end of the
        // list and must not be dereferenced.
        ASSERT_NE(it, p.diagnostics.end()) << Lines(p.diagnostics);
        EXPECT_EQ(it->level, Diagnostic::Level::Error);
        EXPECT_EQ(it->file, "scene.toml");
        EXPECT_EQ(it->pos.line, c.line) << Lines(p.diagnostics);
        // A position of 0 from rfind with a start of 0 means that the shown form begins with the
        // file's label, also for the error that has no line.
        EXPECT_EQ(it->Format().rfind("scene.toml:", 0), 0u) << it->Format();
        // In source order, those without a place last.
        for (std::size_t i = 1; i < p.diagnostics.size(); ++i) {
            // Asks that no diagnostic comes before its predecessor, rather than that each comes
            // after it, so two messages at the same place are allowed.
            EXPECT_FALSE(vop_host::Before(p.diagnostics[i].pos, p.diagnostics[i - 1].pos)) << Lines(p.diagnostics);
        }
    }
}

// A mistake is told once, where it is, with what was meant: a channel of
// a wrong type still declares its name, so links to it are no errors of
// their own.
TEST(SceneReader, OneMistakeOneMessageWithWhatWasMeant) {
    const struct {
        const char* what;
        std::string text;
        std::string only;  // the one diagnostic, as shown
    } cases[] = {
        {"a misspelled channel type", Replace(kBase, "type = \"float\"", "type = \"flaot\""),
         "scene.toml:9:8: error: unknown channel type 'flaot' (did you mean 'float'?)"},
        {"an unknown channel type", Replace(kBase, "type = \"float\"", "type = \"colour\""),
         "scene.toml:9:8: error: unknown channel type 'colour': use vector, float, matrix or object"},
        {"a channel without a type", Replace(kBase, "type = \"float\"\n", ""),
         "scene.toml:7:1: error: a channel needs a type: vector, float, matrix or object"},
        {"a part of two operation names", Replace(kBase, "operationType = 5", "operationType = \"Smooth\""),
         "scene.toml:14:17: error: unknown operation 'Smooth' (did you mean 'VectorSmooth' or 'VectorTimeSmooth'?)"},
        {"an operation name in other case", Replace(kBase, "operationType = 5", "operationType = \"vectorsmooth\""),
         "scene.toml:14:17: error: unknown operation 'vectorsmooth' (did you mean 'VectorSmooth'?)"},
        {"the words of an operation name", Replace(kBase, "operationType = 5", "operationType = \"CursorPick\""),
         "scene.toml:14:17: error: unknown operation 'CursorPick' (did you mean 'CursorPlanePick'?)"},
        {"a typo of a word of the name", Replace(kBase, "operationType = 5", "operationType = \"Smoth\""),
         "scene.toml:14:17: error: unknown operation 'Smoth' (did you mean 'VectorSmooth' or 'VectorTimeSmooth'?)"},
        {"a British spelling", Replace(kBase, "operationType = 5", "operationType = \"Normalise\""),
         "scene.toml:14:17: error: unknown operation 'Normalise' (did you mean 'VectorNormalize' or "
         "'VectorNormalizeValueMultiply'?)"},
        {"a name that cannot be read, and a list that shows it",
         Replace(Replace(kBase, "name = \"s\"", "name = 5"), "frames = 3", "frames = 3\nshow = [\"s\", \"scaled\"]"),
         "scene.toml:9:8: error: name must be a string, not an integer"},
        {"a channel without a name, which a link names", Replace(kBase, "name = \"s\"\n", ""),
         "scene.toml:7:1: error: a channel needs a name"},
        {"a top-level key inside a table", Replace(kBase, "name = \"s\"\n", "name = \"s\"\nshow = [\"scaled\"]\n"),
         "scene.toml:9:1: error: unknown key 'show' in a float channel (the keys are name, type and value); 'show' is "
         "a key of the scene itself: write it above the first [table] or [[table]] header, since every key after a "
         "header belongs to that table"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Parsed p = Parse(c.text);
        EXPECT_FALSE(p.ok);
        // Compares the whole output, not a part of it. A second message, for instance about the
        // operand f0 that links the broken channel "s", would fail the case.
        EXPECT_EQ(Lines(p.diagnostics), c.only + "\n");
    }
}

// A key or table given twice: the error at the second place, a note at
// the first.
TEST(SceneReader, AKeyGivenTwiceIsNotedWhereItWasFirstGiven) {
    const struct {
        const char* what;
        std::string text;
        std::int64_t line, firstLine;
    } cases[] = {
        {"a key of the scene", "frames = 2\ntitle = \"a\"\nframes = 3\n", 3, 1},
        {"a table", "[camera]\neye = [0, 0, -5]\n[camera]\nat = [0, 0, 0]\n", 3, 1},
        {"a key of the second of two channels",
         "[[channel]]\nname = \"a\"\n[[channel]]\nname = \"b\"\ntype = \"float\"\nname = \"c\"\n", 6, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Parsed p = Parse(c.text);
        EXPECT_FALSE(p.ok);
        // These texts lack other things too, such as the type of the first channel in the last
        // case. One diagnostic in all means that a repeated key is reported alone, without
        // complaints about the rest.
        ASSERT_EQ(p.diagnostics.size(), 1u) << Lines(p.diagnostics);
        EXPECT_EQ(p.diagnostics[0].pos.line, c.line);
        ASSERT_EQ(p.diagnostics[0].notes.size(), 1u);
        EXPECT_EQ(p.diagnostics[0].notes[0].pos.line, c.firstLine);
        EXPECT_NE(p.diagnostics[0].notes[0].message.find("is first given here"), std::string::npos);
    }
}

TEST(SceneReader, ShowsOnlyVectorAndFloatChannels) {
    const std::string text = "show = [\"m\", \"nobody\"]\n" + std::string(kBase) +
                             "[[channel]]\nname = \"m\"\ntype = \"matrix\"\nscale = 2\n";
    const Parsed p = Parse(text);
    EXPECT_FALSE(p.ok);
    const std::string all = Lines(p.diagnostics);
    EXPECT_NE(all.find("scene.toml:1:9: error: show names 'm', a matrix channel"), std::string::npos) << all;
    EXPECT_NE(all.find("scene.toml:1:14: error: no channel named 'nobody' to show"), std::string::npos) << all;
}

TEST(SceneReader, ReportsEveryErrorNotOnlyTheFirst) {
    const std::string text = Replace(Replace(kBase, "value = 2", "value = true"), "v0 = \"a\"", "v0 = \"b\"");
    const Parsed p = Parse(text);
    EXPECT_FALSE(p.ok);
    ASSERT_EQ(p.diagnostics.size(), 2u) << Lines(p.diagnostics);
    EXPECT_EQ(p.diagnostics[0].pos.line, 10);
    EXPECT_EQ(p.diagnostics[1].pos.line, 15);
}

TEST(SceneReader, WarnsAboutCodesOutsideTheCatalogueButAcceptsThem) {
    // The values just past each end of the catalogue, 30 and -1, and the largest 32-bit signed
    // integer.
    for (const char* code : {"30", "-1", "2147483647"}) {
        SCOPED_TRACE(code);
        const Parsed p = Parse(Replace(kBase, "operationType = 5", std::string("operationType = ") + code));
        ASSERT_TRUE(p.ok) << Lines(p.diagnostics);
        ASSERT_EQ(p.diagnostics.size(), 1u);
        EXPECT_EQ(p.diagnostics[0].level, Diagnostic::Level::Warning);
        EXPECT_EQ(p.diagnostics[0].pos.line, 14);
        EXPECT_NE(p.diagnostics[0].message.find("outside 0 to 29"), std::string::npos);
        // The code must reach the scene as written, neither clamped to the catalogue nor replaced;
        // comparing it as text lets the loop use one string for both the input and the expected
        // value.
        EXPECT_EQ(std::to_string(p.scene.operators[0].code), code);
    }
    // Code 18 is in the catalogue (it names no operation): no warning.
    const Parsed p = Parse(Replace(kBase, "operationType = 5", "operationType = 18"));
    EXPECT_TRUE(p.ok);
    EXPECT_TRUE(p.diagnostics.empty()) << Lines(p.diagnostics);
}

// A name is turned into its number while reading, so the scene holds the same kind of code
// whichever way it was written. The operands v0 and f0 stay those of the base scene, and the
// reader accepts them with this operation as well.
TEST(SceneReader, AcceptsOperationNames) {
    const Parsed p = Parse(Replace(kBase, "operationType = 5", "operationType = \"CursorPlanePick\""));
    ASSERT_TRUE(p.ok) << Lines(p.diagnostics);
    EXPECT_EQ(p.scene.operators[0].code, 19);
}

TEST(SceneReader, ReadsEveryFormOfAnimatedValue) {
    const Parsed p = Parse(kAnimatedForms);
    ASSERT_TRUE(p.ok) << Lines(p.diagnostics);
    ASSERT_EQ(p.scene.channels.size(), 4u);
    const vop_host::Track& k = p.scene.channels[0].value;
    // Held before the first key and after the last, linear between.
    EXPECT_EQ(k.At(0), (std::vector<float>{0, 0, 0}));
    // Frame 3 is a quarter of the way from key 2 to key 6, so a quarter of (4, 8, -4) gives (1, 2,
    // -1); frame 5 is three quarters of the way. Quarters are exact in a float, which allows exact
    // comparison.
    EXPECT_EQ(k.At(3), (std::vector<float>{1, 2, -1}));
    EXPECT_EQ(k.At(5), (std::vector<float>{3, 6, -3}));
    EXPECT_EQ(k.At(100), (std::vector<float>{4, 8, -4}));
    const vop_host::Track& v = p.scene.channels[1].value;
    // A list of values gives one per frame from frame 0, so frame 1 has the second, 6. Past its
    // end the last value, 7, is held.
    EXPECT_EQ(v.At(1)[0], 6.0f);
    EXPECT_EQ(v.At(9)[0], 7.0f);
    const vop_host::Track& r = p.scene.channels[2].value;
    EXPECT_EQ(r.At(0)[0], 1.0f);
    // A ramp is start + step x frame and has no end: 1 + 0.5 x 10 = 6.
    EXPECT_EQ(r.At(10)[0], 6.0f);
    EXPECT_EQ(p.scene.channels[3].value.At(42)[0], 3.0f);
    // The cursor state steps: no interpolation between keys.
    EXPECT_EQ(p.scene.cursor.state.At(2)[0], 0.0f);
    // The state jumps to 1 at the key itself. Interpolated like the other tracks, frame 2 would
    // already have given two thirds, which is not a state.
    EXPECT_EQ(p.scene.cursor.state.At(3)[0], 1.0f);
    EXPECT_EQ(p.scene.cursor.path.At(7), (std::vector<float>{10, 20}));
}

// The vector channel "x" is there to give the scene something to show, since a matrix cannot be
// shown and a scene that shows nothing is an error. The matrices are therefore channels 1 and 2.
TEST(SceneReader, MatrixFromScaleRotationAndTranslation) {
    const Parsed p = Parse(kMatrices);
    ASSERT_TRUE(p.ok) << Lines(p.diagnostics);
    // Scale, then a quarter turn about z (x to y), then the move: rows are
    // the images of the axes.
    const D3DXMATRIX m = vop_host::ComposeMatrix(p.scene.channels[1].Matrix(), 0);
    // The x axis scaled to (2, 0, 0) turns to (0, 2, 0), and the y axis from (0, 3, 0) to (-3, 0,
    // 0); z keeps its 4. The last row is the translation, untouched by scale and rotation because
    // it is applied after them.
    const float expected[16] = {0, 2, 0, 0, -3, 0, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1};
    // The comparison is exact, so the quarter turn has to give true zeros. A cosine of 90 degrees
    // worked out from a rounded pi would leave a tiny remainder and fail here.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i / 4][i % 4], expected[i]) << "element " << i;
    // Sixteen elements are taken row by row: the second is _12, and the thirteenth opens the
    // fourth row as _41.
    const D3DXMATRIX e = vop_host::ComposeMatrix(p.scene.channels[2].Matrix(), 0);
    EXPECT_EQ(e._12, 2.0f);
    EXPECT_EQ(e._41, 13.0f);
    EXPECT_EQ(e._44, 16.0f);
}

// Writes each kind of track to bytes and reads it back. The third has two numbers for each key, so
// its three frames go with six values.
TEST(Track, BinaryFormRoundTripsAndRejectsDamage) {
    const vop_host::Track tracks[] = {
        vop_host::Track::Constant({1.5f, -2.0f, 3.0f}),
        vop_host::Track::Ramp({0.0f}, {0.1f}),
        vop_host::Track::FromKeys(vop_host::Track::Mode::Steps, 2, {0, 5, 9}, {1, 2, 3, 4, 5, 6}),
    };
    for (const vop_host::Track& t : tracks) {
        std::vector<unsigned char> bytes;
        t.AppendTo(&bytes);
        std::size_t at = 0;
        vop_host::Track back;
        std::string error;
        ASSERT_TRUE(vop_host::Track::ReadFrom(bytes.data(), bytes.size(), &at, &back, &error)) << error;
        // Reading moves the offset just past the track, which is what lets a caller read the next
        // thing from the same buffer.
        EXPECT_EQ(at, bytes.size());
        EXPECT_TRUE(back == t);
        // Every truncation is refused.
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            // The offset is set back for each length because a reading may have moved it. The
            // lengths run from 0, an empty buffer, to one byte short of the whole.
            at = 0;
            EXPECT_FALSE(vop_host::Track::ReadFrom(bytes.data(), n, &at, &back, &error)) << n;
        }
    }
    // Keys out of order.
    std::vector<unsigned char> bytes;
    // Two keys on the same frame count as out of order: frames must rise strictly. The track can
    // be built and written like this, so it is the reading that has to refuse it.
    vop_host::Track::FromKeys(vop_host::Track::Mode::Keys, 1, {3, 3}, {1, 2}).AppendTo(&bytes);
    std::size_t at = 0;
    vop_host::Track back;
    std::string error;
    EXPECT_FALSE(vop_host::Track::ReadFrom(bytes.data(), bytes.size(), &at, &back, &error));
    EXPECT_NE(error.find("order"), std::string::npos);
}

// Running sums that start from their initial values: one operator saves
// its value itself (storeCurrentValue), the other's is kept with the run's
// settings. Both start there again from the project file.
const char* const kStartingValues = R"(frames = 3
[[channel]]
name = "one"
type = "vector"
value = [1, 0, 0]
[[operator]]
name = "kept"
operationType = 28
storeCurrentValue = true
initial = [5, 0, 0]
operands = { v0 = "one" }
[[operator]]
name = "given"
operationType = 28
initial = [-2, 0, 0]
operands = { v0 = "one" }
)";

TEST(SceneReader, AnOperatorsStartingValueIsKeptInTheProjectFile) {
    demo_test::TempDir dir("starting");
    const std::string scene = dir.Write("starting.toml", kStartingValues);
    // The project file is written by a run of all three frames, at whose end the sum of "kept"
    // stands at 8. What must be saved is the starting value and not this one.
    const demo_test::HostRun saved = demo_test::RunHost({"run", scene, "--save", dir / "s.vop", "--no-table"});
    ASSERT_EQ(saved.exit, 0) << saved.err;
    for (const std::string& source : {scene, dir / "s.vop"}) {
        SCOPED_TRACE(source);
        const demo_test::HostRun run = demo_test::RunHost({"run", source, "--csv", "-"});
        ASSERT_EQ(run.exit, 0) << run.err;
        const demo_test::Csv csv = demo_test::ParseCsv(run.out);
        // The sum takes its first step in frame 0: 5 + 1 = 6, then 8 in frame 2, and -2 + 1 = -1
        // for the other. Had the project file kept the value at the end of the saving run, "kept"
        // would start at 9 there.
        EXPECT_EQ(csv.At(0, "kept.x"), 6.0);
        EXPECT_EQ(csv.At(2, "kept.x"), 8.0);
        EXPECT_EQ(csv.At(0, "given.x"), -1.0);
    }
    // The project file tells which operator saves its value.
    const demo_test::HostRun check = demo_test::RunHost({"check", dir / "s.vop"});
    ASSERT_EQ(check.exit, 0) << check.err;
    EXPECT_NE(check.out.find("operator kept: code 28 VectorAccumulate (when an operand is missing: keeps value)\n"
                             "  storeCurrentValue: its value is saved with it\n"),
              std::string::npos)
        << check.out;
    // The first and the last place found are the same, so the word occurs once: the report must
    // not say it of "given", whose starting value is kept with the run's settings.
    EXPECT_EQ(check.out.find("storeCurrentValue"), check.out.rfind("storeCurrentValue")) << check.out;
    demo_test::ExpectSavesAndReloads(scene);
}

TEST(SceneReader, EveryValidSceneHereSavesAndReloadsToTheSameOutput) {
    demo_test::TempDir dir("scenes");
    int i = 0;
    // The list is kept by hand, so a new valid scene has to be added to it to be covered. The
    // scene of starting values is not here because its own test makes the same check.
    for (const char* text : {kBase, kAnimatedForms, kMatrices}) {
        demo_test::ExpectSavesAndReloads(dir.Write("scene" + std::to_string(++i) + ".toml", text));
    }
}

}  // namespace

namespace {

// Long lists of values and keys (each of more than 256 KiB), on lines of
// their own or all on one.
std::string LongValues(bool oneLine) {
    std::string text = "[";
    for (int i = 0; i < 20000; ++i) {
        // Entry i is [i mod 13 + 0.5, 2, -(i mod 7)], so neighbours differ and a slice that is
        // lost, repeated or out of place changes the track. The comma after the last entry is
        // allowed in a TOML array.
        text += (oneLine ? " " : "\n  ") + std::string("[") + std::to_string(i % 13) + ".5, 2, -" +
                std::to_string(i % 7) + "],";
    }
    return text + (oneLine ? " ]" : "\n]");
}

std::string LongKeys() {
    std::string text = "[";
    // The keys lie on even frames, 0 to 39998. Each line ends in a comment, so a reader that cuts
    // the list into pieces must skip comments too, and the closing bracket needs the line break
    // before it to stay outside the last one.
    for (int i = 0; i < 20000; ++i) text += " { frame = " + std::to_string(2 * i) + ", value = 1.5 }, # key\n";
    return text + "]";
}

// The same scene, written in several ways: read in pieces, or whole where
// its pieces do not fit together, it is the same scene.
TEST(SceneReader, TheSceneIsTheSameHoweverItIsLaidOut) {
    // A string that looks like a table header, followed by brackets that do not pair up. Splitting
    // the text at headers without regard to strings would cut the scene here. TOML drops the line
    // break right after the opening quotes, so the title itself begins with "[[channel]]".
    const std::string title = "title = \"\"\"\n[[channel]]\nname = \"not a channel\" ] } [\n\"\"\"\n";
    const std::string top = title + "frames = 4\nshow = ['sum', \"b\"]\n";
    const std::string camera = "[camera]\neye = [0, 0, -10]\nat = [0, 0, 0]\n[cursor]\npath = [400, 300]\n";
    const std::string a = "name = \"a\"\ntype = \"vector\"\nvalue = { values = " + LongValues(false) + " }\n";
    // The header in the comment after the name must not start an operator, just as the one inside
    // the title must not start a channel.
    const std::string b = "name = \"b\" # [[operator]]\ntype = \"float\"\nvalue = { keys = " + LongKeys() + " }\n";
    const std::string m = "name = 'm'\ntype = \"matrix\"\nrotation = [0, 90, 0]\n";
    const std::string sum = "name = \"sum\"\noperationType = \"AddVectors\"\noperands = { v0 = \"a\", v1 = \"a\" }\n";
    const std::string moved = "name = \"moved\"\noperationType = 0\noperands = { v0 = \"sum\", m0 = \"m\" }\n";
    // The layouts differ in the order of tables, the spacing inside a header, and the use of
    // sub-tables or inline tables. Channels keep the order a, b, m and operators the order sum,
    // moved, because the checks below go by index. The last layout gives "b" the plain value 0 in
    // place of its long list.
    const struct {
        const char* what;
        std::string text;
    } layouts[] = {
        {"as tables", top + camera + "[[channel]]\n" + a + "\n[[channel]]\n" + b + "[[ channel ]]\n" + m +
                          "[[operator]]\n" + sum + "[[operator]]\n" + moved},
        {"operators between channels", top + camera + "[[channel]]\n" + a + "[[operator]]\n" + sum + "[[channel]]\n" +
                                           b + "[[operator]]\n" + moved + "[[channel]]\n" + m},
        {"the camera last", top + "[[channel]]\n" + a + "[[channel]]\n" + b + "[[channel]]\n" + m + "[[operator]]\n" +
                                sum + "[[operator]]\n" + moved + camera},
        {"a value as a table of its own", top + camera + "[[channel]]\nname = \"a\"\ntype = \"vector\"\n"
                                                         "[channel.value]\nvalues = " + LongValues(true) +
                                              "\n[[channel]]\n" + b + "[[channel]]\n" + m + "[[operator]]\n" + sum +
                                              "[[operator]]\n" + moved},
        {"channels in one array", top + "channel = [\n  { name = \"a\", type = \"vector\", value = { values = " +
                                      LongValues(true) + " } },\n  { name = \"b\", type = \"float\", value = 0 },\n"
                                      "  { name = 'm', type = \"matrix\", rotation = [0, 90, 0] },\n]\n" + camera +
                                      "[[operator]]\n" + sum + "[[operator]]\n" + moved},
    };
    // The first layout is the reference for the others: its report and its tracks are stored on
    // the first pass, which is recognised by the report still being empty. It therefore has to be
    // one that holds the long keys of "b".
    std::string firstReport;
    std::vector<vop_host::Track> firstValues;
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.what);
        const Parsed p = Parse(layout.text);
        ASSERT_TRUE(p.ok) << Lines(p.diagnostics);
        EXPECT_EQ(p.scene.settings.title, "[[channel]]\nname = \"not a channel\" ] } [\n");
        EXPECT_TRUE(p.scene.hasCamera && p.scene.hasCursor);
        ASSERT_EQ(p.scene.channels.size(), 3u);
        EXPECT_EQ(p.scene.channels[0].value.KeyCount(), 20000u);
        // The last entry has i = 19999, which is 5 modulo 13 and 0 modulo 7, hence 5.5, 2 and a
        // zero.
        const std::vector<float> last = p.scene.channels[0].value.At(19999);
        EXPECT_EQ(last, (std::vector<float>{5.5f, 2.0f, 0.0f}));
        // The later comparison starts at the first channel of the report and leaves out what
        // stands above it. "b" has another track in the last layout, so the two texts can agree
        // only while this part does not tell a channel's values.
        std::ostringstream report;
        demo::PrintSceneReport(report, p.scene);
        if (firstReport.empty()) {
            firstReport = report.str();
            for (const vop_host::ChannelDecl& c : p.scene.channels) firstValues.push_back(c.value);
            EXPECT_EQ(p.scene.channels[1].value.KeyCount(), 20000u);
            EXPECT_EQ(p.scene.channels[1].value.Frames().back(), 39998);
            continue;
        }
        // Channels keep their order as written, operators theirs.
        EXPECT_EQ(report.str().substr(report.str().find("  channel")), firstReport.substr(firstReport.find("  channel")));
        EXPECT_EQ(p.scene.channels[0].value, firstValues[0]);
        // Left out for the layout whose "b" is the constant 0 and so differs from the reference on
        // purpose.
        if (std::string(layout.what) != "channels in one array") {
            EXPECT_EQ(p.scene.channels[1].value, firstValues[1]);
        }
        EXPECT_EQ(p.scene.channels[2].Matrix().rotation, vop_host::Track::Constant({0, 90, 0}));
    }
}

// A mistake deep in a long list is told at its own line and column, on a
// line of its own or far along one line.
TEST(SceneReader, AMistakeInALongListIsToldWhereItIs) {
    for (const bool oneLine : {false, true}) {
        SCOPED_TRACE(oneLine ? "one line" : "a line each");
        std::string list = LongValues(oneLine);
        // This entry needs i mod 13 = 8 and i mod 7 = 6, which first holds at 34 and then at each
        // 91st entry, so one is sure to follow the three-quarter mark. A place this far in tests
        // that positions are still right after many slices.
        const std::size_t bad = list.find("[8.5, 2, -6]", list.size() * 3 / 4);
        ASSERT_NE(bad, std::string::npos);
        // Overwrites the 8.5 after the bracket with a string of the same three characters, so
        // nothing behind it moves.
        list.replace(bad + 1, 3, "\"x\"");
        const std::string head = "show = [\"a\"]\n[[channel]]\nname = \"a\"\ntype = \"vector\"\nvalue = { values = ";
        const std::string text = head + list + " }\n";
        const std::size_t at = head.size() + bad + 1;
        // The line begins after the nearest line break before the mistake. One is found in both
        // layouts, because the head already has four.
        const std::size_t lineStart = text.rfind('\n', at) + 1;
        const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n');
        // Columns count from 1. With a line for each entry, two spaces and a bracket come first
        // and the column is 4; with the list on one line, the line is 5 and the column lies beyond
        // 200,000.
        const std::size_t column = at - lineStart + 1;
        const Parsed p = Parse(text);
        EXPECT_FALSE(p.ok);
        // One bad number gives one message: the entries and slices after it must not add errors of
        // their own.
        ASSERT_EQ(p.diagnostics.size(), 1u) << Lines(p.diagnostics);
        EXPECT_EQ(p.diagnostics[0].pos.line, line);
        EXPECT_EQ(p.diagnostics[0].pos.column, static_cast<std::int64_t>(column));
        EXPECT_NE(p.diagnostics[0].message.find("must be a number, not a string"), std::string::npos)
            << p.diagnostics[0].message;
    }
}

}  // namespace
