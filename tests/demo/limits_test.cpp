// The limits the host applies, each at its bound and one past it (equal
// values where a message says "greater than", the largest index, the count
// where a rule changes), and the values that only the finer rule tells
// apart: interpolation in double where float32 gives other bits, rotations
// by negative multiples of 90 degrees, a starting value of -0, and one
// against many in every count the host shows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "command_line.h"
#include "channel_types.h"
#include "diagnostics.h"
#include "framework/project_file.h"
#include "graph.h"
#include "operand_checks.h"
#include "output.h"
#include "report.h"
#include "scene.h"
#include "suggest.h"
#include "support.h"

namespace {

using vop_host::Diagnostic;
using demo_test::HostRun;
using demo_test::Lines;
using demo_test::RunHost;
using demo_test::TempDir;

struct Read {
    bool ok = false;
    vop_host::Scene scene;
    vop_host::Diagnostics diagnostics;
};

Read ReadScene(const std::string& text) {
    Read r;
    r.ok = vop_host::ParseScene(text, "s.toml", &r.scene, &r.diagnostics);
    return r;
}

// A scene that shows the vector channel "a", with these lines at its top
// and these tables after the channel.
std::string SceneWith(const std::string& top, const std::string& tables) {
    return "show = [\"a\"]\n" + top + "[[channel]]\nname = \"a\"\ntype = \"vector\"\nvalue = [1, 2, 3]\n" + tables;
}

std::string FloatChannel(const std::string& name, const std::string& value) {
    return "[[channel]]\nname = \"" + name + "\"\ntype = \"float\"\nvalue = " + value + "\n";
}

std::string Keys(const std::string& first, const std::string& second) {
    return FloatChannel("k", "{ keys = [ { frame = " + first + ", value = 0 }, { frame = " + second + ", value = 1 } ] }");
}

std::string Camera(const std::string& lines) { return "[camera]\neye = [0, 0, -10]\nat = [0, 0, 0]\n" + lines; }

std::string Operator(const std::string& code, const std::string& operands) {
    return "[[operator]]\nname = \"o\"\noperationType = " + code + "\noperands = { " + operands + " }\n";
}

// Each limit of the scene reader at its bound (read) and past it (an error
// that says so).
TEST(Limits, TheSceneReaderAtEachBound) {
    const std::string name64(64, 'n');
    const struct {
        const char* what;
        std::string top, tables;
        const char* error;  // part of the one error, or "" when the scene reads
        std::size_t warnings;
    } cases[] = {
        {"the fewest frames", "frames = 1\n", "", "", 0},
        {"the most frames", "frames = 1000000\n", "", "", 0},
        {"no frames", "frames = 0\n", "", "frames must lie in 1 to 1000000, not 0", 0},
        {"a frame more than the most", "frames = 1000001\n", "", "frames must lie in 1 to 1000000, not 1000001", 0},
        {"key frames at 0 and the largest int32", "", Keys("0", "2147483647"), "", 0},
        {"a key frame before 0", "", Keys("-1", "5"), "k.value.keys[0].frame must lie in 0 to 2147483647, not -1", 0},
        {"a key frame past the int32 range", "", Keys("0", "2147483648"),
         "k.value.keys[1].frame must lie in 0 to 2147483647, not 2147483648", 0},
        {"two keys at one frame", "", Keys("5", "5"), "k.value.keys[1]: frame 5 does not come after frame 5", 0},
        {"the largest operand index", "", Operator("1", "v0 = \"a\", v1 = \"a\", f255 = \"k\"") + FloatChannel("k", "1"),
         "", 0},
        {"an operand index past it", "", Operator("1", "v0 = \"a\", v256 = \"a\""), "unknown operand 'v256'", 0},
        {"a viewport at the origin, as large as may be", "",
         Camera("viewport = { x = 0, y = 0, width = 100000, height = 100000 }\n"), "", 0},
        {"a viewport as far out as may be, of one pixel", "",
         Camera("viewport = { x = 100000, y = 100000, width = 1, height = 1 }\n"), "", 0},
        {"a viewport left of the screen", "", Camera("viewport = { x = -1 }\n"),
         "camera.viewport.x must lie in 0 to 100000, not -1", 0},
        {"a viewport below the most pixels", "", Camera("viewport = { y = 100001 }\n"),
         "camera.viewport.y must lie in 0 to 100000, not 100001", 0},
        {"a viewport of no width", "", Camera("viewport = { width = 0 }\n"),
         "camera.viewport.width must lie in 1 to 100000, not 0", 0},
        {"a viewport higher than the most", "", Camera("viewport = { height = 100001 }\n"),
         "camera.viewport.height must lie in 1 to 100000, not 100001", 0},
        {"a name of 64 characters", "", FloatChannel(name64, "1"), "", 0},
        {"a name of 65", "", FloatChannel(name64 + "n", "1"), "is not a name", 0},
        // The largest float32 below 180.
        {"the widest field of view", "", Camera("perspective = { fov = 179.99998 }\n"), "", 0},
        {"a field of view of 180 degrees", "", Camera("perspective = { fov = 180 }\n"),
         "camera.perspective.fov must be less than 180 degrees", 0},
        // The least float32 above 0, a denormal.
        {"the narrowest field of view", "", Camera("perspective = { fov = 1e-45 }\n"), "", 0},
        {"no field of view", "", Camera("perspective = { fov = 0 }\n"), "camera.perspective.fov must be greater than 0",
         0},
        // The float32 after 2.
        {"far just beyond near", "", Camera("perspective = { near = 2, far = 2.0000002 }\n"), "", 0},
        {"far at near", "", Camera("perspective = { near = 2, far = 2 }\n"),
         "camera.perspective: far must be greater than near", 0},
        {"an orthographic view of no width", "", Camera("orthographic = { width = 0, height = 1 }\n"),
         "camera.orthographic.width must be greater than 0", 0},
        {"the largest float32", "", FloatChannel("big", "3.4028234663852886e38"), "", 0},
        // The double after it.
        {"a number just past the float32 range", "", FloatChannel("big", "3.4028234663852890e38"),
         "big.value is out of the float32 range", 0},
        {"a negative number just past it", "", FloatChannel("big", "-3.4028234663852890e38"),
         "big.value is out of the float32 range", 0},
        {"the first code", "", Operator("0", "v0 = \"a\""), "", 0},
        {"the last code", "", Operator("29", "v0 = \"a\""), "", 0},
        {"the least code an int32 holds", "", Operator("-2147483648", "v0 = \"a\""), "", 1},
        {"a code below it", "", Operator("-2147483649", "v0 = \"a\""),
         "operationType must lie in -2147483648 to 2147483647, not -2147483649", 0},
        {"a code past the int32 range", "", Operator("2147483648", "v0 = \"a\""),
         "operationType must lie in -2147483648 to 2147483647, not 2147483648", 0},
        // The window is read as integers: every int32, and no float32 between.
        {"a window at the ends of the int32 range", "", Camera("window = [2147483647, -2147483648]\n"), "", 0},
        {"a window at 2^31", "", Camera("window = [2147483648, 0]\n"),
         "camera.window[0] must lie in -2147483648 to 2147483647, not 2147483648", 0},
        {"a window off by one below", "", Camera("window = [0, -2147483649]\n"),
         "camera.window[1] must lie in -2147483648 to 2147483647, not -2147483649", 0},
        {"a window of fractions", "", Camera("window = [1.5, 0]\n"), "camera.window must be two whole numbers", 0},
        // Cursor states are kept as float32, which holds every whole number
        // to 2^24 and no state is rounded to another: 2^24 + 1 would be.
        {"cursor states at 2^24 either way", "",
         "[cursor]\npath = [1, 2]\nstate = { values = [-16777216, 16777216] }\n", "", 0},
        {"a cursor state one past 2^24", "", "[cursor]\npath = [1, 2]\nstate = { values = [0, 16777217] }\n",
         "cursor.state must be a whole number from -16777216 to 16777216", 0},
        {"a cursor state one below -2^24", "", "[cursor]\npath = [1, 2]\nstate = -16777217\n",
         "cursor.state must be a whole number from -16777216 to 16777216", 0},
        // Past 2^53 a double cannot hold the integer exactly either.
        {"a cursor state past 2^53", "", "[cursor]\npath = [1, 2]\nstate = 9007199254740993\n",
         "cursor.state must be a whole number from -16777216 to 16777216", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Read r = ReadScene(SceneWith(c.top, c.tables));
        if (c.error[0] == '\0') {
            EXPECT_TRUE(r.ok) << Lines(r.diagnostics);
            EXPECT_EQ(r.diagnostics.Count(Diagnostic::Level::Error), 0u) << Lines(r.diagnostics);
            EXPECT_EQ(r.diagnostics.Count(Diagnostic::Level::Warning), c.warnings) << Lines(r.diagnostics);
        } else {
            EXPECT_FALSE(r.ok);
            ASSERT_EQ(r.diagnostics.size(), 1u) << Lines(r.diagnostics);
            EXPECT_NE(r.diagnostics[0].message.find(c.error), std::string::npos) << Lines(r.diagnostics);
        }
    }
}

std::uint32_t Bits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// The tracks' rules where a coarser one gives other values: interpolation
// in double, rounded once (the rows, from tools/order_search, give other
// bits in float32 and as a (1 - t) + b t); a key's own frame gives its
// value, even beside an infinite one; before the first key and after the
// last the value is held.
TEST(Limits, TracksInterpolateInDoubleAndHoldTheirKeys) {
    const float inf = std::numeric_limits<float>::infinity();
    const vop_host::Track keys = vop_host::Track::FromKeys(vop_host::Track::Mode::Keys, 1, {0, 3}, {-1.67f, 6.43f});
    const vop_host::Track ramp = vop_host::Track::Ramp({-4.52f}, {0.63f});
    const vop_host::Track beside = vop_host::Track::FromKeys(vop_host::Track::Mode::Keys, 1, {4, 10}, {1.0f, inf});
    const struct {
        const char* what;
        const vop_host::Track& track;
        std::int64_t frame;
        float expected;
    } cases[] = {
        {"between two keys", keys, 2, 3.73f},   // 0x406EB852
        {"a ramp", ramp, 55, 30.13f},           // 0x41F10A3D
        {"a key's own frame", beside, 4, 1.0f},
        {"between a key and an infinite one", beside, 5, inf},
        {"before the first key", beside, 0, 1.0f},
        {"after the last key", beside, 11, inf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Bits(c.track.At(c.frame)[0]), Bits(c.expected)) << c.track.At(c.frame)[0];
    }
}

// Rotations by multiples of 90 degrees are exact, negative ones and those
// past a turn too; others take sin and cos in double.
TEST(Limits, RotationsByQuarterTurnsAreExactInEitherDirection) {
    const double r = std::sqrt(0.5);
    const struct {
        double degrees, sin, cos;
    } cases[] = {
        {90, 1, 0},    {-90, -1, 0},   {180, 0, -1}, {-180, 0, -1}, {-270, 1, 0}, {270, -1, 0},
        {-360, 0, 1},  {-450, -1, 0},  {450, 1, 0},  {810, 1, 0},   {45, r, r},   {-45, -r, r},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        const float s = static_cast<float>(c.sin), co = static_cast<float>(c.cos);
        // About z: the x axis goes to (cos, sin, 0), the y axis to (-sin, cos, 0).
        vop_host::MatrixConfig config;
        config.rotation = vop_host::Track::Constant({0.0f, 0.0f, static_cast<float>(c.degrees)});
        D3DXMATRIX m = vop_host::ComposeMatrix(config, 0);
        EXPECT_EQ(m._11, co);
        EXPECT_EQ(m._12, s);
        EXPECT_EQ(m._21, -s);
        EXPECT_EQ(m._22, co);
        // About x: y to (0, cos, sin).
        config.rotation = vop_host::Track::Constant({static_cast<float>(c.degrees), 0.0f, 0.0f});
        m = vop_host::ComposeMatrix(config, 0);
        EXPECT_EQ(m._22, co);
        EXPECT_EQ(m._23, s);
        // About y: x to (cos, 0, -sin).
        config.rotation = vop_host::Track::Constant({0.0f, static_cast<float>(c.degrees), 0.0f});
        m = vop_host::ComposeMatrix(config, 0);
        EXPECT_EQ(m._11, co);
        EXPECT_EQ(m._13, -s);
    }
}

// (+0, +0, +0) is every operator's own starting value and is not kept;
// (-0, 0, 0) is another, kept in the project file like any other.
TEST(Limits, AStartingValueOfMinusZeroIsKept) {
    TempDir dir("zero");
    const std::string scene = dir.Write("zero.toml", R"(frames = 1
[[operator]]
name = "held"
operationType = 18
initial = [-0.0, 0, -0.0]
)");
    const HostRun saved = RunHost({"run", scene, "--save", dir / "z.vop", "--csv", "-"});
    ASSERT_EQ(saved.exit, 0) << saved.err;
    EXPECT_EQ(saved.out, "frame,held.x,held.y,held.z\n0,-0,0,-0\n");
    const HostRun again = RunHost({"run", dir / "z.vop", "--csv", "-"});
    ASSERT_EQ(again.exit, 0) << again.err;
    EXPECT_EQ(again.out, saved.out);
}

// A framework of the host's own channels, made by make after the settings.
std::vector<unsigned char> Project(vop_host::SceneSettings settings, const std::function<void(Kel_Framework&)>& make) {
    Kel_Framework fw;
    vop_host::RegisterHostTypes(fw);
    Kel_HostScope scope(&fw);
    fw.AdoptChannel(new vop_host::SceneSettingsChannel(std::move(settings)), vop_host::SceneSettingsGuid);
    make(fw);
    std::vector<unsigned char> bytes;
    std::string error;
    EXPECT_TRUE(Kel_SaveProject(fw, &bytes, &error)) << error;
    return bytes;
}

// Loads a project file; "" when it loads, else the message.
std::string LoadError(const std::vector<unsigned char>& bytes) {
    Kel_Framework fw;
    vop_host::RegisterHostTypes(fw);
    std::string error;
    return Kel_LoadProject(fw, bytes.data(), bytes.size(), &error) ? "" : error;
}

void AddVector(Kel_Framework& fw, const std::string& name, vop_host::Track track) {
    fw.AdoptChannel(new vop_host::AnimatedVectorChannel(std::move(track)), vop_host::AnimatedVectorGuid)->SetChannelName(name.c_str());
}

vop_host::SceneSettings Frames(std::int64_t frames) {
    vop_host::SceneSettings s;
    s.frames = frames;
    s.show = {"v"};
    return s;
}

// Puts a little-endian uint32 in place of the first one of this value.
void Patch(std::vector<unsigned char>* bytes, std::uint32_t from, std::uint32_t to) {
    for (std::size_t i = 0; i + 4 <= bytes->size(); ++i) {
        std::uint32_t v = 0;
        for (int k = 3; k >= 0; --k) v = (v << 8) | (*bytes)[i + std::size_t(k)];
        if (v != from) continue;
        for (int k = 0; k < 4; ++k) (*bytes)[i + std::size_t(k)] = static_cast<unsigned char>(to >> (8 * k));
        return;
    }
    ADD_FAILURE() << "no " << from << " in the bytes";
}

// The tracks and runs of a project file at their bounds: the track's
// mode, components and keys, a text's length, the frames of the settings.
TEST(Limits, TheProjectFilesTracksAndRunsAtEachBound) {
    auto track = [](std::uint32_t mode, std::uint32_t components, std::uint32_t keys) {
        std::vector<unsigned char> bytes;
        for (std::uint32_t v : {mode, components, keys}) {
            for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<unsigned char>(v >> (8 * k)));
        }
        // Frames 0, 1, 2, ... and values of zero.
        const std::size_t values = mode == 2 ? 2 * std::size_t{components} : std::size_t{keys} * components;
        for (std::uint32_t f = 0; mode != 2 && f < keys; ++f) {
            for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<unsigned char>(f >> (8 * k)));
        }
        bytes.resize(bytes.size() + 4 * values, 0);
        return bytes;
    };
    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
        const char* error;  // "" when read
    } tracks[] = {
        {"a ramp, the last mode", track(2, 3, 0), ""},
        {"a mode past it", track(3, 3, 1), "unknown track mode 3"},
        {"the most components", track(0, vop_host::kMaxComponents, 1), ""},
        {"a component more", track(0, vop_host::kMaxComponents + 1, 1), "a track of 17 components"},
        {"no components", track(0, 0, 1), "a track of 0 components"},
        {"the most keys", track(1, 1, vop_host::kMaxKeys), ""},
        {"a key more", track(1, 1, vop_host::kMaxKeys + 1), "a track of 4194305 keys"},
        {"no keys", track(0, 1, 0), "a track of 0 keys"},
    };
    for (const auto& c : tracks) {
        SCOPED_TRACE(c.what);
        std::size_t at = 0;
        vop_host::Track out;
        std::string error;
        EXPECT_EQ(vop_host::Track::ReadFrom(c.bytes.data(), c.bytes.size(), &at, &out, &error), c.error[0] == '\0');
        EXPECT_EQ(error, c.error);
    }

    // Texts as long as may be, and a byte longer.
    for (const std::uint32_t length : {vop_host::kMaxString, vop_host::kMaxString + 1}) {
        std::vector<unsigned char> bytes;
        vop_host::PutString(&bytes, std::string(length, 't'));
        std::size_t at = 0;
        std::string text;
        EXPECT_EQ(vop_host::GetString(bytes.data(), bytes.size(), &at, &text), length == vop_host::kMaxString) << length;
    }

    // The settings' frames: 1 and the most load; 0 and one more do not.
    auto vector = [](Kel_Framework& fw) { AddVector(fw, "v", vop_host::Track::Constant({1, 2, 3})); };
    EXPECT_EQ(LoadError(Project(Frames(1), vector)), "");
    std::vector<unsigned char> most = Project(Frames(vop_host::kMaxFrames), vector);
    EXPECT_EQ(LoadError(most), "");
    Patch(&most, 1000000, 1000001);
    EXPECT_NE(LoadError(most).find("a run of 1000001 frames; a run has 1 to 1000000"), std::string::npos)
        << LoadError(most);
    std::vector<unsigned char> some = Project(Frames(777777), vector);
    Patch(&some, 777777, 0);
    EXPECT_NE(LoadError(some).find("a run of 0 frames; a run has 1 to 1000000"), std::string::npos) << LoadError(some);
}

// A run keeps at most 2^26 values (frames times columns): 128 columns of
// 524288 frames run; one frame more is refused before the run. The run is
// stopped after its first frame: only what it reserves is at stake.
TEST(Limits, ARunKeepsAtMostTwoToTheTwentySixValues) {
    std::string text = "show = [";
    std::string channels;
    // 42 vectors and 2 floats: 128 columns.
    for (int i = 0; i < 44; ++i) {
        const std::string name = "c" + std::to_string(i);
        text += (i > 0 ? ", \"" : "\"") + name + "\"";
        channels += i < 42 ? "[[channel]]\nname = \"" + name + "\"\ntype = \"vector\"\nvalue = [1, 2, 3]\n"
                           : FloatChannel(name, "1");
    }
    const Read r = ReadScene(text + "]\n" + channels);
    ASSERT_TRUE(r.ok) << Lines(r.diagnostics);
    Kel_Framework fw;
    vop_host::RegisterHostTypes(fw);
    std::string error;
    ASSERT_TRUE(vop_host::BuildGraph(r.scene, fw, &error)) << error;
    for (const std::int64_t frames : {std::int64_t{524288}, std::int64_t{524289}}) {
        SCOPED_TRACE(frames);
        vop_host::SceneSettings settings = r.scene.settings;
        settings.frames = frames;
        vop_host::RunResult result;
        std::int64_t ran = 0;
        EXPECT_FALSE(vop_host::RunGraph(fw, settings, [&](std::int64_t done, std::int64_t) { return (ran = done) < 1; },
                                    &result, &error));
        if (frames == 524288) {
            EXPECT_EQ(error, "interrupted");
            EXPECT_EQ(ran, 1);
        } else {
            EXPECT_EQ(error, "the run would keep 67108992 values (524289 frames of 128 columns), more than the "
                             "67108864 this host keeps: run fewer frames or show fewer channels (--frames, --show)");
            EXPECT_EQ(ran, 0);
        }
    }
}

// The command line's frames, the table's width, the progress of long runs
// off a terminal, each at its bound.
TEST(Limits, TheCommandLineTheTableAndProgressAtTheirBounds) {
    for (const char* frames : {"1", "1000000", "0", "1000001"}) {
        SCOPED_TRACE(frames);
        demo::CommandLine line;
        std::string error;
        const bool ok = demo::ParseCommandLine({"run", "s.toml", "--frames", frames}, &line, &error);
        EXPECT_EQ(ok, std::string(frames) == "1" || std::string(frames) == "1000000") << error;
        if (ok) {
            EXPECT_EQ(line.frames, std::stoll(frames));
        }
    }

    // Two float channels as wide as 100 columns with the frame column stay
    // one block; a column more makes two.
    for (const std::size_t width : {100u, 101u}) {
        SCOPED_TRACE(width);
        vop_host::RunResult r;
        r.frames = 1;
        for (const std::size_t name : {std::size_t{40}, width - 5 - 42 - 2}) {
            vop_host::Series s;
            s.name = std::string(name, 'f');
            s.components = 1;
            s.values = {0.0f};
            r.series.push_back(s);
        }
        std::ostringstream out;
        demo::PrintTable(out, r);
        const std::string table = out.str();
        EXPECT_EQ(table.find("\n\n") == std::string::npos, width == 100) << table;
        EXPECT_EQ(table.substr(0, table.find('\n')).size(), width == 100 ? 100u : 47u) << table;
    }

    // Off a terminal, runs of 100000 frames or more show progress.
    TempDir dir("progress");
    const std::string scene = dir.Write("p.toml", "show = [\"f\"]\n" + FloatChannel("f", "1"));
    for (const char* frames : {"99999", "100000"}) {
        SCOPED_TRACE(frames);
        const HostRun run = RunHost({"run", scene, "--no-table", "--frames", frames});
        ASSERT_EQ(run.exit, 0) << run.err;
        EXPECT_EQ(run.err.find("(100%)") != std::string::npos, std::string(frames) == "100000") << run.err;
    }
}

// Excerpts of long lines are cut at 90 columns; a name close to a choice
// is one a third of whose letters differ; a part of up to three names
// suggests them, of three letters or more; a scene's first 32 unknown
// names get suggestions, later ones none (each looks at every name).
TEST(Limits, ExcerptsAndSuggestionsAtTheirBounds) {
    for (const std::size_t length : {90u, 91u}) {
        SCOPED_TRACE(length);
        Diagnostic d;
        d.file = "f";
        d.pos = {1, 1, -1};
        d.message = "here";
        const std::string line(length, 'x');
        const std::string shown = vop_host::RenderDiagnostics({d}, line + "\n", false);
        EXPECT_EQ(shown, "f:1:1: error: here\n 1 | " + std::string(90, 'x') + (length == 90 ? "" : "...") +
                             "\n   | ^\n");
    }
    for (const std::int64_t column : {46, 47}) {
        SCOPED_TRACE(column);
        Diagnostic d;
        d.file = "f";
        d.pos = {1, column, -1};
        d.message = "here";
        const std::string shown = vop_host::RenderDiagnostics({d}, std::string(200, 'x') + "\n", false);
        // From its 46th column on, the place is shown 45 columns in, after "...".
        EXPECT_EQ(shown.find(" 1 | ...") != std::string::npos, column == 47) << shown;
    }

    const std::vector<std::string> names = {"abcdef", "abcde", "ValueSmooth", "TimeSmooth", "PathSmooth",
                                            "FourSmooth"};
    EXPECT_EQ(vop_host::Closest("abxyef", names), "abcdef");  // 2 of 6 letters
    EXPECT_EQ(vop_host::Closest("abxye", {"abcde"}), "");     // 2 of 5
    EXPECT_EQ(vop_host::DidYouMeanOrHolding("Smooth", {"ValueSmooth", "TimeSmooth", "PathSmooth"}),
              " (did you mean 'ValueSmooth', 'TimeSmooth' or 'PathSmooth'?)");
    EXPECT_EQ(vop_host::DidYouMeanOrHolding("Smooth", names), "");  // four hold it
    EXPECT_EQ(vop_host::DidYouMeanOrHolding("Pat", names), " (did you mean 'PathSmooth'?)");
    EXPECT_EQ(vop_host::DidYouMeanOrHolding("Pa", {"PathSmooth", "Pa-long-enough"}), "");

    std::string scene = SceneWith("", "");
    for (int i = 0; i < 33; ++i) scene += "[[operator]]\nname = \"o" + std::to_string(i) + "\"\noperationType = 3\noperands = { v0 = \"b\" }\n";
    const Read r = ReadScene(scene);
    ASSERT_EQ(r.diagnostics.size(), 33u) << Lines(r.diagnostics);
    EXPECT_NE(r.diagnostics[31].message.find("links the unknown channel 'b' (did you mean 'a'?)"), std::string::npos)
        << r.diagnostics[31].message;
    EXPECT_EQ(r.diagnostics[32].message.find("did you mean"), std::string::npos) << r.diagnostics[32].message;
}

std::string SceneReport(const std::string& text) {
    const Read r = ReadScene(text);
    EXPECT_TRUE(r.ok) << Lines(r.diagnostics);
    std::ostringstream out;
    demo::PrintSceneReport(out, r.scene);
    return out.str();
}

std::string GraphReport(const std::vector<unsigned char>& bytes) {
    Kel_Framework fw;
    vop_host::RegisterHostTypes(fw);
    std::string error;
    EXPECT_TRUE(Kel_LoadProject(fw, bytes.data(), bytes.size(), &error)) << error;
    std::ostringstream out;
    demo::PrintGraphReport(out, fw, "p.vop");
    return out.str();
}

std::string Svg(std::int64_t frames) {
    vop_host::RunResult r;
    r.frames = frames;
    vop_host::Series s;
    s.name = "v";
    s.values.assign(static_cast<std::size_t>(frames) * 3, 0.0f);
    r.series.push_back(s);
    std::ostringstream out;
    demo::WriteSvg(out, r, "s.toml");
    return out.str();
}

// The operators of a ring of n, each reading the next; the note about it.
std::string LoopNote(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) {
        text += "[[operator]]\nname = \"o" + std::to_string(i) + "\"\noperationType = 28\noperands = { v0 = \"o" +
                std::to_string((i + 1) % n) + "\" }\n";
    }
    const Read r = ReadScene(text);
    vop_host::Diagnostics diagnostics;
    vop_host::CheckOperands(vop_host::ViewOfScene(r.scene), &diagnostics);
    return diagnostics.empty() ? "" : diagnostics[0].message;
}

// Every count the host shows reads right for one and for many.
TEST(Limits, OneAndManyInEveryCount) {
    auto vector = [](Kel_Framework& fw) { AddVector(fw, "v", vop_host::Track::Constant({1, 2, 3})); };
    auto one = [](Kel_Framework& fw) {
        AddVector(fw, "v", vop_host::Track::FromKeys(vop_host::Track::Mode::Keys, 1, {0}, {1.0f}));
    };
    const struct {
        const char* what;
        std::string text;
        std::string expected;  // a part of it
    } cases[] = {
        {"a scene of one frame", SceneReport(SceneWith("frames = 1\n", "")), ", 1 frame\n"},
        {"a scene of two", SceneReport(SceneWith("frames = 2\n", "")), ", 2 frames\n"},
        {"a cursor path of one key", SceneReport(SceneWith("", "[cursor]\npath = [1, 2]\n")),
         "  cursor: a path of 1 key\n"},
        {"a cursor path of two", SceneReport(SceneWith("", "[cursor]\npath = { values = [[1, 2], [3, 4]] }\n")),
         "  cursor: a path of 2 keys\n"},
        {"a project of one channel and one frame", GraphReport(Project(Frames(1), [](Kel_Framework&) {})),
         "project p.vop: 1 channel\n  settings: 1 frame, shows: v\n"},
        {"a project of two", GraphReport(Project(Frames(2), vector)), "project p.vop: 2 channels\n  settings: 2 frames,"},
        {"a picture of one frame", Svg(1), "s.toml \xE2\x80\x94 1 frame</text>"},
        {"a picture of two", Svg(2), "s.toml \xE2\x80\x94 2 frames</text>"},
        {"no errors or warnings", vop_host::CountText(0, 0), "no errors or warnings"},
        {"an error", vop_host::CountText(1, 0), "1 error"},
        {"errors and a warning", vop_host::CountText(2, 1), "2 errors and 1 warning"},
        {"an error and warnings", vop_host::CountText(1, 2), "1 error and 2 warnings"},
        {"warnings", vop_host::CountText(0, 2), "2 warnings"},
        {"a float given two numbers", Lines(ReadScene(SceneWith("", FloatChannel("f", "[1, 2]"))).diagnostics),
         "f.value must hold 1 number, not 2"},
        {"a vector given one", Lines(ReadScene(SceneWith("", "[[channel]]\nname = \"v\"\ntype = \"vector\"\nvalue = [1]\n")).diagnostics),
         "v.value must hold 3 numbers, not 1"},
        {"a loop of six operators, each named", LoopNote(6), "operators 'o0', 'o1', 'o2', 'o3', 'o4' and 'o5' read"},
        {"a loop of seven", LoopNote(7), "operators 'o0', 'o1', 'o2', 'o3', 'o4', 'o5' and 1 more read"},
        {"a track of one component", LoadError(Project(Frames(1), one)), "value: a track of 1 component, not 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(c.text.find(c.expected), std::string::npos) << c.text;
    }

    // The check's last line.
    TempDir dir("counts");
    for (const int warned : {0, 1, 2}) {
        std::string operators = SceneWith("", "");
        for (int i = 0; i < warned; ++i) {
            operators += "[[operator]]\nname = \"w" + std::to_string(i) + "\"\noperationType = 30\n";
        }
        const HostRun run = RunHost({"check", dir.Write("w.toml", operators)});
        EXPECT_EQ(run.exit, 0) << run.err;
        const char* const expected[] = {"ok: no errors, 0 warnings\n", "ok: no errors, 1 warning\n",
                                        "ok: no errors, 2 warnings\n"};
        EXPECT_NE(run.out.find(expected[warned]), std::string::npos) << run.out;
    }
}

// The check's report gives each operand in a column of 24: a link as wide
// as the column still has a space after it.
TEST(Limits, AReportedLinkAsWideAsItsColumnKeepsASpace) {
    const std::string name(19, 'n');  // "v0 = " and the name: 24 characters
    const std::string report = SceneReport(SceneWith("", "[[channel]]\nname = \"" + name +
                                                             "\"\ntype = \"vector\"\nvalue = [1, 2, 3]\n" +
                                                             Operator("3", "v0 = \"" + name + "\"")));
    EXPECT_NE(report.find("  has    v0 = " + name + " vector operand 0\n"), std::string::npos) << report;
}

}  // namespace
