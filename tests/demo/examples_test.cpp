// End to end: the built vop-demo runs every example, and its values agree
// with values worked out here from the scene's own numbers (by the
// formulas of each operation, in double precision).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"

namespace {

using demo_test::Csv;
using demo_test::Example;
using demo_test::HostRun;
using demo_test::RunHost;
using demo_test::TempDir;

// Expected values are worked out in double, so their own rounding stays far below the tolerances
// they are compared with.
struct V3 {
    double x, y, z;
};

V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Length(V3 a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
// For a = (1, 2, 3) and b = (4, 5, 6), frame 0 of the first test, this gives (12 - 15, 12 - 6, 5 -
// 8) = (-3, 6, -3). Swapping the arguments flips every sign.
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Runs an example and returns its CSV.
Csv RunExample(const std::string& name, std::vector<std::string> extra = {}) {
    // The folder object lives until this function returns. The CSV is read and parsed before that,
    // so callers get values and need no file.
    TempDir dir("example");
    std::vector<std::string> args = {"run", Example(name), "--csv", dir / "values.csv", "--svg", dir / "picture.svg"};
    // Extra arguments go behind the fixed ones; the tests here pass none.
    args.insert(args.end(), extra.begin(), extra.end());
    const HostRun run = RunHost(args);
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
    // function returns a Csv. A failed run therefore goes on to the checks below, and the caller's
    // row count is what stops the test.
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_NE(run.out.find("frame"), std::string::npos) << "the table";
    const std::string svg = demo_test::ReadFile(dir / "picture.svg");
    // Searching backwards from position 0 can match only at the very start, so this is a "starts
    // with" test.
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
    demo_test::ExpectSavesAndReloads(Example(name));
    return demo_test::ParseCsv(demo_test::ReadFile(dir / "values.csv"));
}

// Compares the channel's three columns with the expectation at every frame.
void ExpectSeries(const Csv& csv, const std::string& name, const std::function<V3(int)>& expected,
                  double tolerance = 1e-5) {
    // Without rows the loop below would check nothing and pass. A failed ASSERT leaves only this
    // function; the calling test carries on.
    ASSERT_FALSE(csv.rows.empty());
    for (std::size_t f = 0; f < csv.rows.size(); ++f) {
        // The row index serves as the frame number, so the expectation is called once per row, in
        // frame order from 0. Expectations that index a vector rely on the caller having checked
        // the row count first.
        const V3 e = expected(static_cast<int>(f));
        // The tolerance is relative for large values and absolute below 1. With the default 1e-5
        // an expected 150 may be off by 0.0015, while an expected 0 still allows 0.00001 instead
        // of demanding an exact match.
        const double tol[3] = {tolerance * std::max(1.0, std::fabs(e.x)), tolerance * std::max(1.0, std::fabs(e.y)),
                               tolerance * std::max(1.0, std::fabs(e.z))};
        EXPECT_NEAR(csv.At(f, name + ".x"), e.x, tol[0]) << name << " at frame " << f;
        EXPECT_NEAR(csv.At(f, name + ".y"), e.y, tol[1]) << name << " at frame " << f;
        EXPECT_NEAR(csv.At(f, name + ".z"), e.z, tol[2]) << name << " at frame " << f;
    }
}

TEST(Examples, NamedOperations) {
    const Csv csv = RunExample("named.toml");
    ASSERT_EQ(csv.rows.size(), 4u);
    const V3 a{1, 2, 3};
    // Runs from (4, 5, 6) at frame 0 to (7, 5, 3) at frame 3, so x and z change in opposite
    // directions and a mix-up of components shows.
    auto b = [](int f) { return V3{4.0 + f, 5, 6.0 - f}; };
    ExpectSeries(csv, "moved", [&](int) { return a * 2 + V3{10, 0, 0}; });
    ExpectSeries(csv, "sum", [&](int f) { return a + b(f); });
    ExpectSeries(csv, "cross", [&](int f) { return Cross(a, b(f)); });
    // The length is sqrt(14), about 3.742, which gives about (0.267, 0.535, 0.802) at every frame.
    ExpectSeries(csv, "unit", [&](int) { return a * (1 / Length(a)); });
    ExpectSeries(csv, "product", [&](int f) { return V3{a.x * b(f).x, a.y * b(f).y, a.z * b(f).z}; });
    // The factor itself is animated: 0 at frame 0, which gives the zero vector, up to 1.5 at frame
    // 3, which gives (1.5, 3, 4.5).
    ExpectSeries(csv, "scaled", [&](int f) { return a * (0.5 * f); });
}

TEST(Examples, OperandArithmetic) {
    const Csv csv = RunExample("arithmetic.toml");
    ASSERT_EQ(csv.rows.size(), 6u);
    const V3 a{1, 2, 3};
    // At frame 2 this is (6, 5, 4), so "ratio" expects (3, 5, -1) and "half" expects (3, 2.5, 2).
    auto b = [](int f) { return V3{4.0 + f, 5, 6.0 - f}; };
    // The y divisor is zero: the component keeps the dividend.
    ExpectSeries(csv, "ratio", [&](int f) { return V3{b(f).x / 2, b(f).y, b(f).z / -4}; });
    ExpectSeries(csv, "half", [&](int f) { return b(f) * 0.5; });
    ExpectSeries(csv, "diff", [&](int f) { return b(f) - a; });
    ExpectSeries(csv, "minus", [&](int f) { return b(f) - V3{2, 2, 2}; });
    ExpectSeries(csv, "plus", [&](int f) { return b(f) + V3{2, 2, 2}; });
}

TEST(Examples, InterpolationAndADirectionAtALength) {
    const Csv csv = RunExample("interpolation.toml");
    ASSERT_EQ(csv.rows.size(), 9u);
    // b from (4, 0, 2) to (0, 4, 2) by frame 4, then to (-4, 0, 2) by 8.
    auto b = [](int f) {
        // Both branches give (0, 4, 2) at frame 4, so the path has no jump there. At frame 6 the
        // second one gives (-2, 2, 2).
        return f <= 4 ? V3{4.0 - f, double(f), 2} : V3{-(f - 4.0), 4.0 - (f - 4.0), 2};
    };
    // The weight is 0.25 per frame and is not held at 1: frame 4 gives b itself, and frame 8 has
    // weight 2 and gives (-8, 0, 4).
    ExpectSeries(csv, "blend", [&](int f) { return b(f) * (0.25 * f); });
    // The z of b is 2 throughout, so its length is never zero and the division is always defined.
    // At frame 4 the length is sqrt(20), which gives about (0, 1.789, 0.894).
    ExpectSeries(csv, "length2", [&](int f) { return b(f) * (2 / Length(b(f))); });
}

TEST(Examples, ARunningSum) {
    const Csv csv = RunExample("accumulate.toml");
    ASSERT_EQ(csv.rows.size(), 10u);
    // The sum starts from (10, 10, 10) and not from zero. Each step is added before it is stored,
    // so frame 0 already expects (11, 12, 13). Six steps lead to (16, 22, 28) at frame 5, and four
    // of the other kind to (8, 22, 32) at frame 9.
    V3 total{10, 10, 10};
    std::vector<V3> totals;
    for (int f = 0; f < 10; ++f) {
        total = total + (f <= 5 ? V3{1, 2, 3} : V3{-2, 0, 1});
        totals.push_back(total);
    }
    ExpectSeries(csv, "total", [&](int f) { return totals[std::size_t(f)]; });
}

TEST(Examples, Filters) {
    const Csv csv = RunExample("filters.toml");
    // The two vectors below hold exactly ten values and are indexed by frame, so more rows would
    // read past their end.
    ASSERT_EQ(csv.rows.size(), 10u);
    // The first evaluation starts at the target, (0, 0, 0); from frame 1 on
    // the target is (8, 0, 0).
    std::vector<double> smooth = {0}, timed = {0};
    // Each value depends on the one before, so the expectation is built up in frame order. The
    // first filter closes half the gap per frame: 4, 6, 7. The second closes a quarter: 2, 3.5,
    // 4.625.
    for (int f = 1; f < 10; ++f) {
        smooth.push_back(smooth.back() + (8 - smooth.back()) * 0.5);
        timed.push_back(timed.back() + (8 - timed.back()) * 0.5 * 0.5);  // time step 0.5, rate 0.5
    }
    ExpectSeries(csv, "smooth", [&](int f) { return V3{smooth[std::size_t(f)], 0, 0}; });
    ExpectSeries(csv, "timed", [&](int f) { return V3{timed[std::size_t(f)], 0, 0}; });
    // (1, 2, 3) per frame divided by time step * 0.04; nothing at the first.
    ExpectSeries(csv, "speed", [&](int f) { return f == 0 ? V3{0, 0, 0} : V3{1, 2, 3} * (1 / (0.5 * 0.04)); });
}

TEST(Examples, MatrixQueries) {
    const Csv csv = RunExample("matrix.toml");
    // Thirteen rows at 30 degrees each make a full turn, so frame 12 must come back to the values
    // of frame 0.
    ASSERT_EQ(csv.rows.size(), 13u);
    const double pi = std::acos(-1.0);
    // At frame 3 the angle is 90 degrees, cosine 0 and sine 1, so "turned" expects (-2, 2, 0). The
    // offset (5, 6, 7) does not appear in it: the vector is turned and scaled as a direction, not
    // moved as a point.
    auto c = [&](int f) { return std::cos(30.0 * f * pi / 180); };
    auto s = [&](int f) { return std::sin(30.0 * f * pi / 180); };
    // Scale 2, then a turn about z by 30 degrees a frame, then (5, 6, 7).
    ExpectSeries(csv, "turned", [&](int f) { return V3{2 * c(f) - 2 * s(f), 2 * s(f) + 2 * c(f), 0}; });
    // The move comes last, so neither scale nor turn touches it. Were the scale applied after it,
    // this would be (10, 12, 14).
    ExpectSeries(csv, "origin", [&](int) { return V3{5, 6, 7}; });
    // The axes come back with the scale still in them, at length 2, not as unit vectors.
    ExpectSeries(csv, "xaxis", [&](int f) { return V3{2 * c(f), 2 * s(f), 0}; });
    ExpectSeries(csv, "yaxis", [&](int f) { return V3{-2 * s(f), 2 * c(f), 0}; });
    ExpectSeries(csv, "zaxis", [&](int) { return V3{0, 0, 2}; });
    // The scale stays 2 whatever the angle, since sqrt(4 cos² + 4 sin²) = 2.
    ExpectSeries(csv, "scale", [&](int) { return V3{2, 2, 2}; });
}

TEST(Examples, ObjectVectors) {
    const Csv csv = RunExample("object.toml");
    ASSERT_EQ(csv.rows.size(), 4u);
    ExpectSeries(csv, "first", [&](int) { return V3{1, 2, 3}; });
    ExpectSeries(csv, "second", [&](int f) { return V3{4, 5, 6.0 + f}; });
}

TEST(Examples, ViewAndProjection) {
    const Csv csv = RunExample("projection.toml");
    ASSERT_EQ(csv.rows.size(), 5u);
    // Camera 10 units behind the plane of the point; fov 90 so the vertical
    // scale is 1, the horizontal 1 / aspect = 0.75; depth f / (f - n) * (1 - n / d).
    auto x = [](int f) { return -4.0 + 2 * f; };
    // With near plane 1, far plane 11 and distance 10 this is 1.1 * 0.9 = 0.99. It is the same at
    // every frame because the point moves only across the view.
    const double depth = 11.0 / 10.0 * (1 - 1.0 / 10);
    ExpectSeries(csv, "point", [&](int f) { return V3{x(f), 2, 0}; });
    // At frame 0 x is -4, which gives (-0.3, 0.2, 0.99).
    ExpectSeries(csv, "ndc", [&](int f) { return V3{x(f) * 0.75 / 10, 2.0 / 10, depth}; });
    // Projecting and then unprojecting must lead back to the point; the round trip is allowed ten
    // times the default tolerance.
    ExpectSeries(csv, "back", [&](int f) { return V3{x(f), 2, 0}; }, 1e-4);
    // Maps -1 to 1 onto 800 by 600 pixels, with y turned over because screen rows count downwards.
    // Frame 0 gives (0.7 * 400, 0.8 * 300) = (280, 240).
    ExpectSeries(csv, "screen", [&](int f) { return V3{(x(f) * 0.075 + 1) * 400, (1 - 0.2) * 300, depth}; }, 1e-4);
}

TEST(Examples, PickingWithASmoothedTrail) {
    const Csv csv = RunExample("picking.toml");
    ASSERT_EQ(csv.rows.size(), 80u);
    // The cursor's path in client coordinates (screen minus the window's
    // origin (100, 50)), rounded to whole pixels.
    const int keyFrames[] = {0, 20, 40, 60, 79};
    const double keyX[] = {160, 640, 640, 160, 160}, keyY[] = {420, 420, 180, 180, 420};
    // Finds the key segment that holds frame f and interpolates along it. The index k stops at 3,
    // so k + 1 stays within the five keys, and frame 79 takes the last segment with t = 1. Frame
    // 65 has t = 5 / 19, so y is 180 + 63.16, rounded to 243.
    auto client = [&](int f, double* cx, double* cy) {
        int k = 0;
        while (k < 3 && f >= keyFrames[k + 1]) ++k;
        // The cast comes before the division; dividing the integers would give 0 for every frame
        // inside a segment.
        const double t = double(f - keyFrames[k]) / (keyFrames[k + 1] - keyFrames[k]);
        *cx = std::round(keyX[k] + (keyX[k + 1] - keyX[k]) * t);
        *cy = std::round(keyY[k] + (keyY[k + 1] - keyY[k]) * t);
    };
    // The camera's line through the cursor, met with z = 0: eye
    // (0, -12, -16) toward the origin, so the view axes are x = (1, 0, 0),
    // y = (0, 0.8, -0.6), z = (0, 0.6, 0.8).
    const V3 eye{0, -12, -16}, ax{1, 0, 0}, ay{0, 0.8, -0.6}, az{0, 0.6, 0.8};
    const double tanHalf = std::tan(45.0 / 2 * std::acos(-1.0) / 180), aspect = 800.0 / 600.0;
    auto pickAt = [&](int f) {
        double cx, cy;
        client(f, &cx, &cy);
        // Turns pixels into -1 to 1 with y upwards. Frame 10 has the cursor at (400, 420), which
        // gives nx = 0 and ny = -0.4.
        const double nx = 2 * cx / 800 - 1, ny = 1 - 2 * cy / 600;
        const V3 dir = az + ax * (nx * tanHalf * aspect) + ay * (ny * tanHalf);
        // Follows the line until z is 0. The direction needs no unit length, since its scale
        // cancels out. For frame 10 it is about (0, 0.467, 0.899), the factor 16 / 0.899 is about
        // 17.79, and the pick lands near (0, -3.684, 0).
        return eye + dir * (-eye.z / dir.z);
    };
    // From frame 50 to 55 the cursor's state is 1: the pick keeps its value.
    std::vector<V3> picks;
    // Frames 50 to 55 repeat the pick of frame 49, and frame 56 jumps to where the cursor has
    // moved meanwhile. Frame 0 is always worked out, so back() has a value to give.
    for (int f = 0; f < 80; ++f) picks.push_back(f >= 50 && f <= 55 ? picks.back() : pickAt(f));
    ExpectSeries(csv, "pick", [&](int f) { return picks[std::size_t(f)]; }, 1e-4);
    // Starts on the first pick and then closes a fifth of the gap per frame, so a gap of 1 shrinks
    // to 0.8 and then 0.64. It keeps moving while the pick is held.
    std::vector<V3> trail = {picks[0]};
    for (std::size_t f = 1; f < 80; ++f) trail.push_back(trail.back() + (picks[f] - trail.back()) * 0.2);
    ExpectSeries(csv, "trail", [&](int f) { return trail[std::size_t(f)]; }, 1e-4);
}

TEST(Host, ASavedProjectRunsAsTheSceneDid) {
    TempDir dir("project");
    const HostRun scene =
        RunHost({"run", Example("picking.toml"), "--save", dir / "picking.vop", "--csv", dir / "scene.csv"});
    ASSERT_EQ(scene.exit, 0) << scene.err;
    // The notice goes to the error stream, which leaves the standard output free to be compared
    // exactly with that of the second run, which saves nothing.
    EXPECT_NE(scene.err.find("saved the graph"), std::string::npos);
    const HostRun project = RunHost({"run", dir / "picking.vop", "--csv", dir / "project.csv"});
    ASSERT_EQ(project.exit, 0) << project.err;
    // Compared as text, not within a tolerance: the reloaded graph must print the very same
    // digits.
    EXPECT_EQ(demo_test::ReadFile(dir / "project.csv"), demo_test::ReadFile(dir / "scene.csv"));
    EXPECT_EQ(project.out, scene.out);
    // Found by its magic number, whatever its name.
    std::filesystem::copy_file(dir / "picking.vop", dir / "picking.data");
    const HostRun renamed = RunHost({"run", dir / "picking.data", "--csv", dir / "renamed.csv"});
    ASSERT_EQ(renamed.exit, 0) << renamed.err;
    EXPECT_EQ(demo_test::ReadFile(dir / "renamed.csv"), demo_test::ReadFile(dir / "scene.csv"));

    const HostRun check = RunHost({"check", dir / "picking.vop"});
    EXPECT_EQ(check.exit, 0) << check.err;
    EXPECT_NE(check.out.find("operator trail: code 11 VectorSmooth"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("has    v0 = pick"), std::string::npos) << check.out;

    // A damaged project file is refused with the framework's message.
    std::string bytes = demo_test::ReadFile(dir / "picking.vop");
    // The size is unsigned and would wrap for a file shorter than three bytes; the runs above have
    // already loaded this one.
    bytes.resize(bytes.size() - 3);
    const std::string damaged = dir.Write("damaged.vop", bytes);
    const HostRun bad = RunHost({"run", damaged});
    EXPECT_EQ(bad.exit, 1);
    EXPECT_NE(bad.err.find(damaged + ": "), std::string::npos) << bad.err;
}

TEST(Host, EachOperatorEvaluatesOncePerFrame) {
    // Operator "twice" is listed first in show although it depends on "total", so the order of
    // showing must not decide the order of evaluation.
    TempDir dir("once");
    // "total" is shown and read by "twice" too, which reads it twice; a
    // running sum shows every extra evaluation.
    const std::string scene = dir.Write("once.toml", R"(frames = 4
show = ["twice", "total"]
[[channel]]
name = "one"
type = "vector"
value = [1, 0, 0]
[[operator]]
name = "total"
operationType = 28
operands = { v0 = "one" }
[[operator]]
name = "twice"
operationType = 1
operands = { v0 = "total", v1 = "total" }
)");
    const HostRun run = RunHost({"run", scene, "--csv", dir / "v.csv"});
    ASSERT_EQ(run.exit, 0) << run.err;
    demo_test::ExpectSavesAndReloads(scene);
    const Csv csv = demo_test::ParseCsv(demo_test::ReadFile(dir / "v.csv"));
    ASSERT_EQ(csv.rows.size(), 4u);
    for (std::size_t f = 0; f < 4; ++f) {
        // Exact comparison works because small whole numbers have no rounding. One evaluation too
        // many per frame would make the first total 2 instead of 1.
        EXPECT_EQ(csv.At(f, "total.x"), double(f + 1));
        EXPECT_EQ(csv.At(f, "twice.x"), 2.0 * double(f + 1));
    }
}

TEST(Host, ChecksAScene) {
    const HostRun run = RunHost({"check", Example("picking.toml")});
    EXPECT_EQ(run.exit, 0) << run.err;
    // The lines are looked for anywhere in the output, so their order is not checked. The dash
    // before m0 marks an operand that may be left out and has no link, as opposed to "has" and
    // "lacks".
    for (const char* line : {"operator pick: code 19 CursorPlanePick", "has    camera", "has    cursor", "  -    m0",
                             "operator trail: code 11 VectorSmooth",
                             "has    v0 = pick", "has    f0 = rate", "ok: no errors"}) {
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    }
    TempDir dir("check");
    // Operation 13 needs v0, v1 and f0, but "half" links v0 and f1, so two operands are lacking
    // and one is extra. It also links "a2" before that channel is declared. "odd" uses a code past
    // the last one, 29.
    const std::string scene = dir.Write("lacking.toml", R"([[channel]]
name = "a"
type = "vector"
value = [1, 2, 3]
[[operator]]
name = "half"
operationType = 13
operands = { v0 = "a", f1 = "a2" }
[[channel]]
name = "a2"
type = "float"
value = 1
[[operator]]
name = "odd"
operationType = 31
)");
    demo_test::ExpectSavesAndReloads(scene);
    const HostRun lacking = RunHost({"check", scene});
    // Lacking operands and an unknown code are reported but are not errors, so the exit code stays
    // 0.
    EXPECT_EQ(lacking.exit, 0) << lacking.err;
    EXPECT_NE(lacking.out.find("lacks  v1"), std::string::npos) << lacking.out;
    EXPECT_NE(lacking.out.find("lacks  f0"), std::string::npos) << lacking.out;
    EXPECT_NE(lacking.out.find("extra  f1 = a2"), std::string::npos) << lacking.out;
    EXPECT_NE(lacking.out.find("operator odd: code 31, no operation"), std::string::npos) << lacking.out;
    EXPECT_NE(lacking.err.find("lacking.toml:15:17: warning: operator 'odd': operationType 31 is outside 0 to 29"),
              std::string::npos)
        << lacking.err;
}

TEST(Host, SceneErrorsNameTheFileAndLine) {
    TempDir dir("errors");
    const std::string scene = dir.Write("bad.toml", "frames = 2\n[[operator]]\nname = \"x\"\noperationType = 1\n"
                                                    "operands = { v0 = \"nowhere\" }\n");
    for (const char* command : {"run", "check"}) {
        const HostRun run = RunHost({command, scene});
        EXPECT_EQ(run.exit, 1) << command;
        // The scene is refused before anything is printed, so no partial table or listing may
        // appear.
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_NE(run.err.find(scene + ":5:19: error: operator 'x': operand v0 links the unknown channel 'nowhere'"),
                  std::string::npos)
            << run.err;
    }
    const HostRun missing = RunHost({"run", dir / "absent.toml"});
    EXPECT_EQ(missing.exit, 1);
    // The slash binds tighter than the plus, so the path is joined first and then put into the
    // message.
    EXPECT_NE(missing.err.find("cannot open " + dir / "absent.toml" + ": No such file or directory"), std::string::npos)
        << missing.err;
    const HostRun usage = RunHost({"run"});
    // A command line that lacks its argument exits with 2, which keeps it apart from the 1 of a
    // file that cannot be used.
    EXPECT_EQ(usage.exit, 2);
}

TEST(Host, ListsTheThirtyCodesFromTheOperationList) {
    const HostRun run = RunHost({"codes"});
    ASSERT_EQ(run.exit, 0);
    // The position in this array is the operation code, so the order matters.
    const char* const names[] = {"TransformVector", "AddVectors", "CrossProduct", "VectorNormalize",
                                 "VectorMultiply", "VectorValueMultiply", "VectorDivide", "VectorValueDivide",
                                 "SubtractVectors", "VectorValueSubtract", "VectorValueAdd", "VectorSmooth",
                                 "VectorVelocity", "InterpolateVectors", "VectorNormalizeValueMultiply",
                                 "ProjectVector", "UnprojectVector", "TransformNormal", "NoOperation",
                                 "CursorPlanePick", "MatrixTranslation", "MatrixXAxis", "MatrixYAxis",
                                 "MatrixZAxis", "ObjectFirstVector", "ObjectSecondVector", "VectorTimeSmooth",
                                 "ProjectVectorToScreen", "VectorAccumulate", "MatrixScale"};
    for (int code = 0; code < 30; ++code) {
        // Codes are right-aligned in four columns. The leading line break ties the match to the
        // start of a line, and the trailing space ends the name, so VectorNormalize cannot be
        // satisfied by VectorNormalizeValueMultiply.
        const std::string start = (code < 10 ? "   " : "  ") + std::to_string(code) + "  " + names[code] + " ";
        EXPECT_NE(run.out.find("\n" + start), std::string::npos) << start;
    }
    // The operands and the outcome without one, from the list.
    EXPECT_NE(run.out.find("   1  AddVectors                    v0 v1               value set to (0, 0, 0)\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("  19  CursorPlanePick               camera cursor [m0]  gives (0, 0, 0), keeps value\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("  20  MatrixTranslation             m0                  keeps value\n"), std::string::npos);
    EXPECT_NE(run.out.find("  18  NoOperation                   -                   no operation"), std::string::npos);
    // One code in full, with the links its operands go by.
    const HostRun one = RunHost({"codes", "CursorPlanePick"});
    ASSERT_EQ(one.exit, 0) << one.err;
    // The name and the number must select the same entry and print the same text.
    EXPECT_EQ(one.out, RunHost({"codes", "19"}).out);
    EXPECT_NE(one.out.find("[m0]    matrix operand 0 (link 2F605354-314D-4775-86E4-1F733550B227, index 0)"),
              std::string::npos)
        << one.out;
    // A build names the example where its sources have it, whatever the
    // current folder.
    EXPECT_NE(one.out.find("example:       " + Example("picking.toml") + "\n"), std::string::npos) << one.out;
}

TEST(Host, LongRunsShowProgress) {
    TempDir dir("long");
    const std::string scene = dir.Write("long.toml", R"([[channel]]
name = "one"
type = "vector"
value = [1, 0, 0]
[[operator]]
name = "total"
operationType = 28
operands = { v0 = "one" }
)");
    // The scene sets no frame count, so the option supplies it. Without the table the standard
    // output must stay empty.
    const HostRun run = RunHost({"run", scene, "--frames", "200000", "--no-table", "--csv", dir / "v.csv"});
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_TRUE(run.out.empty());
    // The frames done of all of them: a line every tenth, its share of
    // the frames done, all of them only at the last.
    std::istringstream lines(run.err);
    std::vector<long long> done;
    for (std::string line; std::getline(lines, line);) {
        // Other messages may share the error stream; only lines that begin with "frame " are
        // counted.
        if (line.rfind("frame ", 0) != 0) continue;
        long long n = 0, total = 0;
        int percent = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "frame %lld of %lld (%d%%)", &n, &total, &percent), 3) << line;
        EXPECT_EQ(total, 200000) << line;
        // Integer division rounds the share down, so 100 percent can appear only once every frame
        // is done.
        EXPECT_EQ(percent, n * 100 / total) << line;
        done.push_back(n);
    }
    ASSERT_EQ(done.size(), 10u) << run.err;
    EXPECT_GE(done.front(), 1);
    EXPECT_EQ(done.back(), 200000);
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    // The count asserted above keeps this index valid. Together with the sorted order it shows
    // that only the last line reports all frames.
    EXPECT_LT(done[done.size() - 2], 200000);
    const Csv csv = demo_test::ParseCsv(demo_test::ReadFile(dir / "v.csv"));
    ASSERT_EQ(csv.rows.size(), 200000u);
    // Adding 1 stays exact up to 200000 even in single precision, so any difference means a
    // skipped or repeated frame.
    EXPECT_EQ(csv.At(199999, "total.x"), 200000.0);
    demo_test::ExpectSavesAndReloads(scene);
    // Short runs, not on a terminal, show none.
    const HostRun shortRun = RunHost({"run", scene, "--frames", "10"});
    EXPECT_EQ(shortRun.err.find("frame"), std::string::npos) << shortRun.err;
    // Nor on a terminal, where progress waits until a run has lasted a
    // while: a short run's output holds its table alone.
    if (std::system("command -v script >/dev/null 2>&1") == 0) {
        // The script tool runs the program on a pseudo-terminal, and its -e option passes on the
        // program's exit code. The quoting is doubled because two shells read the command: the
        // outer one must see a single argument, the inner one each path whole. Both output streams
        // end up in tty.txt.
        const std::string command = "script -qec " +
                                    demo_test::ShellQuote(demo_test::ShellQuote(VOP_DEMO_EXE) + " run " +
                                                          demo_test::ShellQuote(scene) + " --frames 3") +
                                    " /dev/null > " + demo_test::ShellQuote(dir / "tty.txt") + " 2>&1 </dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::string shown = demo_test::ReadFile(dir / "tty.txt");
        // Shows that the table did arrive, so the two absence checks below are not passing on an
        // empty file.
        EXPECT_NE(shown.find("total.x"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("frame 3 of 3"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("(100%)"), std::string::npos) << shown;
    }
}

}  // namespace
