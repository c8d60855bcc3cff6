// What the host tells about a scene or a project file: warnings about
// operands linked but not read and lacking, notes about operators that
// read themselves or one another, and every message in one form, with the
// source line and a caret, in source order, and a count at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "codes.h"
#include "channel_types.h"
#include "diagnostics.h"
#include "framework/kel_framework.h"
#include "operand_checks.h"
#include "report.h"
#include "scene.h"
#include "support.h"
#include "vop/guids.h"

namespace {

using vop_host::Diagnostic;
using demo_test::HostRun;
using demo_test::Lines;
using demo_test::RunHost;
using demo_test::TempDir;

// The scene's diagnostics after reading it and checking its operands.
vop_host::Diagnostics Diagnose(const std::string& text) {
    // The text is read under the name s.toml, which is why the expected messages here begin with
    // it. The operands are checked only when the scene could be read, so a scene with a syntax or
    // key error returns just the errors of reading, and a test may count on seeing no operand
    // warnings beside them.
    vop_host::Scene scene;
    vop_host::Diagnostics diagnostics;
    if (vop_host::ParseScene(text, "s.toml", &scene, &diagnostics)) {
        vop_host::CheckOperands(vop_host::ViewOfScene(scene), &diagnostics);
    }
    return diagnostics;
}

const char* const kChannels = R"(show = ["a"]
[[channel]]
name = "a"
type = "vector"
value = [1, 2, 3]
[[channel]]
name = "s"
type = "float"
value = 2
[[channel]]
name = "m"
type = "matrix"
scale = 2
)";

// A lacking operand is reported at the value of operationType, since there is no text of its own
// to point to, while a linked but unread one is reported at its key. In the usual layout that
// gives 16:17 for the first kind and 17:24 for a second operand, after the 13 characters of
// operationType and the opening v0 entry.
TEST(OperandWarnings, WhatIsLinkedButNotReadAndWhatIsLacking) {
    const struct {
        const char* what;
        // A std::string, not a character pointer, so that it can be joined to kChannels by + in
        // the loop.
        std::string operators;  // after kChannels, from line 14
        // An empty list is a claim too: the scene must give no diagnostic at all. The case with
        // code 13 uses it to show that a matrix left out is no fault there, and that code 19 is
        // content once both [camera] and [cursor] are given, without operands of its own.
        std::vector<std::string> expected;  // every diagnostic, in order
    } cases[] = {
        {"v3 typed for v1",
         "[[operator]]\nname = \"x\"\noperationType = 1\noperands = { v0 = \"a\", v3 = \"a\" }\n",
         {"s.toml:16:17: warning: operator 'x': code 1 AddVectors lacks v1: without it each evaluation sets its "
          "value to (0, 0, 0)",
          "s.toml:17:24: warning: operator 'x': operand v3 is linked, but code 1 AddVectors does not read it (did "
          "you mean v1?)"}},
        {"code 10 without f0",
         "[[operator]]\nname = \"x\"\noperationType = 10\noperands = { v0 = \"a\" }\n",
         {"s.toml:16:17: warning: operator 'x': code 10 VectorValueAdd lacks f0: without it each evaluation gives "
          "(0, 0, 0) and keeps the value it had"}},
        {"a float where the code reads none",
         "[[operator]]\nname = \"x\"\noperationType = 3\noperands = { v0 = \"a\", f0 = \"s\" }\n",
         {"s.toml:17:24: warning: operator 'x': operand f0 is linked, but code 3 VectorNormalize does not read it: "
          "it reads v0"}},
        {"code 20 without its matrix",
         "[[operator]]\nname = \"x\"\noperationType = \"MatrixTranslation\"\n",
         {"s.toml:16:17: warning: operator 'x': code 20 MatrixTranslation lacks m0: without it it keeps its value "
          "and computes nothing"}},
        {"codes 19 and 15 without a camera or cursor",
         "[[operator]]\nname = \"p\"\noperationType = 19\n[[operator]]\nname = \"q\"\noperationType = 15\n"
         "operands = { v0 = \"a\" }\n",
         {"s.toml:16:17: warning: operator 'p': code 19 CursorPlanePick lacks the camera ([camera]) and the cursor "
          "([cursor]): without them each evaluation gives (0, 0, 0) and keeps the value it had",
          "s.toml:19:17: warning: operator 'q': code 15 ProjectVector lacks the camera ([camera]): without it it "
          "keeps its value and computes nothing"}},
        {"links of a code that does no operation",
         "[[operator]]\nname = \"x\"\noperationType = 18\noperands = { m0 = \"m\" }\n",
         {"s.toml:17:14: warning: operator 'x': operand m0 is linked, but code 18 NoOperation does not read it: it "
          "reads no operand"}},
        {"an optional matrix left out, and a whole operator",
         "[[operator]]\nname = \"x\"\noperationType = 13\noperands = { v0 = \"a\", v1 = \"a\", f0 = \"s\" }\n"
         "[camera]\neye = [0, 0, -5]\nat = [0, 0, 0]\n[cursor]\npath = [1, 2]\n[[operator]]\nname = \"p\"\n"
         "operationType = 19\n",
         {}},
        {"an operator reading itself",
         "[[operator]]\nname = \"acc\"\noperationType = 1\noperands = { v0 = \"acc\", v1 = \"a\" }\n",
         {"s.toml:17:14: note: operator 'acc' reads itself through v0: the gate has opened for it already in that "
          "frame, so it reads the value it had at the frame before (at frame 0, its initial value)"}},
        {"two operators reading each other",
         "[[operator]]\nname = \"p\"\noperationType = 28\noperands = { v0 = \"q\" }\n[[operator]]\nname = \"q\"\n"
         "operationType = 28\noperands = { v0 = \"p\" }\n",
         {"s.toml:15:8: note: operators 'p' and 'q' read one another in a loop: the gate lets each evaluate once a "
          "frame, so where the loop closes an operator reads the value of the frame before; which one that is "
          "depends on which is read first (the order of show)"}},
    };
    // Whole lists are compared, so an extra warning, a missing one or a change of order fails the
    // case. Format gives the one-line message without the source excerpt, which is tested further
    // down.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const vop_host::Diagnostics diagnostics = Diagnose(kChannels + c.operators);
        std::vector<std::string> lines;
        for (const Diagnostic& d : diagnostics) lines.push_back(d.Format());
        EXPECT_EQ(lines, c.expected) << Lines(diagnostics);
    }
}

TEST(OperandWarnings, ALoopThroughManyOperatorsIsOneNote) {
    // A ring of 5000 operators, each reading the next: found without
    // recursion, named by its first few.
    std::string text = kChannels;
    // Large enough that a search recursing once per operator would nest thousands of calls. It
    // also fixes the number in the message: six names are listed, and 5000 - 6 leaves the 4994
    // more that is expected.
    const int n = 5000;
    for (int i = 0; i < n; ++i) {
        // The remainder closes the ring: o4999 reads o0. Without it the last operator would link
        // o5000, which does not exist, and the scene would be refused before its operands are
        // looked at.
        text += "[[operator]]\nname = \"o" + std::to_string(i) + "\"\noperationType = 28\noperands = { v0 = \"o" +
                std::to_string((i + 1) % n) + "\" }\n";
    }
    // Exactly one diagnostic also means that code 28 with only v0 linked draws no warning of its
    // own, so the note about the loop stands alone.
    const vop_host::Diagnostics diagnostics = Diagnose(text);
    ASSERT_EQ(diagnostics.size(), 1u) << Lines(diagnostics);
    EXPECT_EQ(diagnostics[0].level, Diagnostic::Level::Note);
    EXPECT_NE(diagnostics[0].message.find("operators 'o0', 'o1', 'o2', 'o3', 'o4', 'o5' and 4994 more read one another"),
              std::string::npos)
        << diagnostics[0].message;
}

// A scene with one warning, checked and run with and without --werror.
const char* const kWarned = R"(frames = 2
[[channel]]
name = "a"
type = "vector"
value = [1, 2, 3]
[[operator]]
name = "x"
operationType = 1
operands = { v0 = "a", v3 = "a" }
)";

// The typo v3 for v1 causes two warnings: code 1 lacks v1 (at 8:17), and v3 is linked but not read
// (at 9:24). The excerpt covers only the second, and the counts of two cover both.
TEST(OperandWarnings, CheckAndRunReportThemAndWerrorMakesThemErrors) {
    TempDir dir("warned");
    const std::string scene = dir.Write("warned.toml", kWarned);
    // The mark starts at column 24 of the source line and is two characters wide, as v3 is. The
    // line number's gutter comes before the source and is repeated blank before the caret, so that
    // the two lines stay aligned.
    const std::string excerpt =
        scene + ":9:24: warning: operator 'x': operand v3 is linked, but code 1 AddVectors does not read it (did you "
                "mean v1?)\n"
                " 9 | operands = { v0 = \"a\", v3 = \"a\" }\n"
                "   |                        ^~\n";

    // For check the verdict with its count goes to standard output, while the warnings themselves
    // go to standard error. A run keeps standard output for its table, so there the count is at
    // the end of standard error.
    const HostRun check = RunHost({"check", scene});
    EXPECT_EQ(check.exit, 0) << check.err;
    EXPECT_NE(check.err.find(excerpt), std::string::npos) << check.err;
    EXPECT_NE(check.out.find("ok: no errors, 2 warnings\n"), std::string::npos) << check.out;

    const HostRun run = RunHost({"run", scene});
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_NE(run.err.find(excerpt), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(scene + ": 2 warnings\n"), std::string::npos) << run.err;
    // Warnings alone do not stop a run: the table, whose heading holds the word frame, is still
    // printed.
    EXPECT_NE(run.out.find("frame"), std::string::npos);

    // The option is given once before the scene's path and once after it, so both places on the
    // command line are covered. The run also asks for a CSV file, to show below that nothing is
    // written once the warnings have become errors.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"check", "--werror", scene},
          std::vector<std::string>{"run", scene, "--werror", "--csv", dir / "never.csv"}}) {
        const HostRun strict = RunHost(args);
        EXPECT_EQ(strict.exit, 1) << strict.err;
        EXPECT_TRUE(strict.out.empty()) << strict.out;
        EXPECT_NE(strict.err.find(":9:24: error: operator 'x': operand v3 is linked, but code 1 AddVectors does not "
                                  "read it (did you mean v1?) [--werror]"),
                  std::string::npos)
            << strict.err;
        EXPECT_NE(strict.err.find(scene + ": 2 errors\n"), std::string::npos) << strict.err;
    }
    // The run has to stop before it opens its output. A file left here, even an empty one, would
    // mean that the promoted warnings were noticed too late.
    EXPECT_FALSE(std::filesystem::exists(dir / "never.csv"));
}

// An operator of another module whose settings cannot be read (it saves
// no code) is neither described nor checked as if it held code 0.
TEST(OperandWarnings, AnOperatorWhoseSettingsCannotBeReadIsNotTakenForCodeZero) {
    Kel_Framework fw;
    vop_host::RegisterHostTypes(fw);
    // The operator's type is registered with a factory that makes a plain Kel_Channel. The graph
    // then holds a channel that carries the operator's GUID but has none of an operator's settings
    // to give, which is the state under test.
    fw.RegisterType(vop::VectorOperatorGuid, vop::VectorChannelGuid, "VectorOperator", [] { return new Kel_Channel(); });
    Kel_Channel* op = fw.AddChannel(vop::VectorOperatorGuid);
    Kel_Channel* a = fw.AddChannel(vop_host::AnimatedVectorGuid);
    ASSERT_TRUE(op != nullptr && a != nullptr);
    op->SetChannelName("x");
    a->SetChannelName("a");
    // The link is made as v5, so the operator does have an operand that the check could judge.
    // With no link at all, the empty list of diagnostics at the end would prove less.
    ASSERT_TRUE(fw.Link(op, vop_host::LinkGuidOf('v'), 5, a, nullptr));

    std::ostringstream report;
    // The report must name the operator and say that its settings are unreadable. The second
    // search makes sure that no code 0 is printed anywhere in it, as would happen if a zeroed
    // default were taken for the saved code.
    demo::PrintGraphReport(report, fw, "p.vop");
    EXPECT_NE(report.str().find("operator x: its settings cannot be read\n"), std::string::npos) << report.str();
    EXPECT_EQ(report.str().find("code 0"), std::string::npos) << report.str();

    vop_host::Diagnostics diagnostics;
    // The same graph goes to the operand check through ViewOfGraph, where Diagnose uses
    // ViewOfScene. Both views feed the one CheckOperands, so the rule has to hold for a graph as
    // well.
    vop_host::CheckOperands(vop_host::ViewOfGraph(fw, "p.vop", {}), &diagnostics);
    EXPECT_TRUE(diagnostics.empty()) << Lines(diagnostics);
}

TEST(Messages, ErrorsComeWithTheLineACaretAndTheClosestName) {
    TempDir dir("messages");
    const std::string scene = dir.Write("typos.toml", R"(frames = 2
[[channel]]
name = "rate"
type = "float"
valeu = 2
[[operator]]
name = "trail"
operationType = "VectorSmoth"
operands = { v0 = "trial", f0 = "rate" }
[[operator]]
name = "rate"
operationType = 28
operands = { v0 = "trail" }
)");
    const HostRun run = RunHost({"run", scene});
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(run.out.empty()) << run.out;
    // In source order, although they are found in another.
    const std::string expected =
        scene + ":2:1: error: channel 'rate' needs a value\n"
                " 2 | [[channel]]\n"
                "   | ^~~~~~~~~~~\n" +
        scene + ":5:1: error: unknown key 'valeu' in a float channel (did you mean 'value'?)\n"
                " 5 | valeu = 2\n"
                "   | ^~~~~\n" +
        scene + ":8:17: error: unknown operation 'VectorSmoth' (did you mean 'VectorSmooth'?)\n"
                " 8 | operationType = \"VectorSmoth\"\n"
                "   |                 ^~~~~~~~~~~~~\n" +
        // Never the operator itself, which would then read itself.
        scene + ":9:19: error: operator 'trail': operand v0 links the unknown channel 'trial'\n"
                " 9 | operands = { v0 = \"trial\", f0 = \"rate\" }\n"
                "   |                   ^~~~~~~\n" +
        scene + ":11:8: error: duplicate channel name 'rate': another channel has this name\n"
                " 11 | name = \"rate\"\n"
                "    |        ^\n" +
        scene + ":3:8: note: 'rate' is first given here\n"
                " 3 | name = \"rate\"\n"
                "   |        ^\n" +
        scene + ": 5 errors\n";
    EXPECT_EQ(run.err, expected);
}

// Each text holds one syntax error, and the expected message is searched for as a part of the
// formatted line. Some cases therefore give the position and others only the wording. The repeated
// key checks just that the second line is blamed.
TEST(Messages, TheParsersMessagesInTheProgramsWords) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"frames = = 2\n", "s.toml:1:10: error: syntax error in a value: this is no value: write a number"},
        {"frames = 2\nframes = 3\n", "s.toml:2:"},
        {"title = \"\xFF\"\n", "s.toml:1:10: error: syntax error: the file is not valid UTF-8 here"},
        {"show = [\"a\"\n", "syntax error in an array: the file ends before it is complete"},
        {"frames = 1 2\n", "expected the end of the line (or a # comment), saw '2'"},
        {"title = \"abc\n", "a string holds a control character or a line break (is a closing quote missing?)"},
    };
    // The two last checks look for phrases of the parser's own wording. If one turned up, its
    // message would have been passed on as it came instead of being put into the host's terms.
    for (const auto& c : cases) {
        const vop_host::Diagnostics diagnostics = Diagnose(c.text);
        ASSERT_EQ(diagnostics.size(), 1u) << c.text;
        EXPECT_NE(diagnostics[0].Format().find(c.message), std::string::npos) << diagnostics[0].Format();
        EXPECT_EQ(diagnostics[0].message.find("Error while parsing"), std::string::npos);
        EXPECT_EQ(diagnostics[0].message.find("Encountered"), std::string::npos);
    }
}

TEST(Messages, ShownNamesAreReportedAlikeFromTheSceneAndTheCommandLine) {
    TempDir dir("shown");
    const std::string scene = dir.Write("s.toml", "show = [\"tota\"]\n[[channel]]\nname = \"total\"\ntype = \"vector\"\n"
                                                  "value = [1, 2, 3]\n");
    // In a scene the name has a place, so the error carries line and column: the opening quote of
    // tota is the ninth character of the first line.
    const HostRun inScene = RunHost({"run", scene});
    EXPECT_EQ(inScene.exit, 1);
    EXPECT_NE(inScene.err.find(scene + ":1:9: error: no channel named 'tota' to show (did you mean 'total'?)"),
              std::string::npos)
        << inScene.err;
    // This scene is valid and shows total itself, so the only thing that can fail in the second
    // run is the name given to --show.
    const std::string good = dir.Write("t.toml", "show = [\"total\"]\n[[channel]]\nname = \"total\"\ntype = \"vector\"\n"
                                                 "value = [1, 2, 3]\n");
    const HostRun onLine = RunHost({"run", good, "--show", "tota"});
    EXPECT_EQ(onLine.exit, 1);
    // The command line has no source line to quote, so the message names the option in place of a
    // position, and it is the whole of standard error: no excerpt and no count. The suggestion is
    // the same as for the scene.
    EXPECT_EQ(onLine.err, "vop-demo: --show: no channel named 'tota' to show (did you mean 'total'?)\n");
}

TEST(Messages, TheCameraLookingAlongItsUpIsReportedAtUp) {
    const std::string base = std::string(kChannels) + "[camera]\neye = [0, 0, 0]\nat = [0, 5, 0]\n";
    // The up direction (0, -2, 0) points against the line of sight and has another length, so this
    // shows that opposite directions count as parallel and that length does not matter.
    const vop_host::Diagnostics withUp = Diagnose(base + "up = [0, -2, 0]\n");
    ASSERT_EQ(withUp.size(), 1u) << Lines(withUp);
    EXPECT_EQ(withUp[0].Format(), "s.toml:17:6: error: the camera's up direction is parallel to its line of sight at frame 0");
    // With no up in the scene there is no line to blame for it, so the error moves to the value of
    // at, and its wording speaks of looking straight up or down instead of naming a direction that
    // was not written.
    const vop_host::Diagnostics byDefault = Diagnose(base);
    ASSERT_EQ(byDefault.size(), 1u) << Lines(byDefault);
    EXPECT_NE(byDefault[0].Format().find("s.toml:16:6: error: the camera looks straight up or down"), std::string::npos)
        << byDefault[0].Format();
}

TEST(Messages, ProjectFileErrorsByOffsetAndChannelWithTheBytesThere) {
    TempDir dir("project");
    // The project file is made by the host itself from an example scene, so the damage done below
    // is the only thing wrong with it.
    ASSERT_EQ(RunHost({"run", demo_test::Example("picking.toml"), "--save", dir / "p.vop", "--no-table"}).exit, 0);
    std::string bytes = demo_test::ReadFile(dir / "p.vop");
    const std::size_t size = bytes.size();
    // Dropping three bytes cuts into the last record only. The header and the records before it
    // still read correctly, so the error must name the last channel, number 5, and not an earlier
    // one.
    bytes.resize(size - 3);
    const std::string cut = dir.Write("cut.vop", bytes);
    for (const char* command : {"run", "check"}) {
        const HostRun run = RunHost({command, cut});
        EXPECT_EQ(run.exit, 1);
        // "cut.vop:offset N: error: channel 5 (VectorOperator ...): the record of ..."
        const std::string head = cut + ":offset ";
        // Searching backwards from position 0 can match only at the very start, so this asserts
        // that the output begins with the file and the word offset. The number after it is then
        // read by stoul, which stops at the colon.
        ASSERT_EQ(run.err.rfind(head, 0), 0u) << run.err;
        const std::size_t offset = std::stoul(run.err.substr(head.size()));
        EXPECT_NE(run.err.find(": error: channel 5: the record of"),
                  std::string::npos)
            << run.err;
        // The row of sixteen bytes that holds the offset, and a caret
        // under its byte.
        char row[32];
        // Dividing and multiplying by 16 rounds the offset down to the start of its row: offset 45
        // is in the row at 32, printed as 00000020. The buffer has room to spare even for an
        // address of sixteen digits.
        std::snprintf(row, sizeof row, " %08zX | ", offset / 16 * 16);
        EXPECT_NE(run.err.find(row), std::string::npos) << run.err;
        // Each byte takes three columns in the row. For offset 45 the byte is number 13 of its
        // row, so 39 blanks come before the caret.
        EXPECT_NE(run.err.find("\n           | " + std::string((offset % 16) * 3, ' ') + "^"), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("\n" + cut + ": 1 error\n"), std::string::npos) << run.err;
    }
    // Header errors have an offset but no channel.
    bytes = demo_test::ReadFile(dir / "p.vop");
    // The version is a little-endian number of four bytes at offset 4. Setting its second byte to
    // 9 turns version 1 into 0x0901, or 2305. The error is expected at 4, where the field starts,
    // not at the byte that was changed.
    bytes[5] = 9;
    const HostRun version = RunHost({"run", dir.Write("version.vop", bytes)});
    EXPECT_NE(version.err.find("version.vop:offset 4: error: unsupported version"), std::string::npos) << version.err;
}

TEST(Messages, WarningsOfAProjectFileAreAtItsOperatorsRecords) {
    TempDir dir("warned-project");
    const std::string scene = dir.Write("warned.toml", kWarned);
    // The save succeeds although the scene has two warnings, and the links are kept as they were
    // written, unread v3 included. That lets the check of the project file find the same two
    // warnings again.
    ASSERT_EQ(RunHost({"run", scene, "--save", dir / "w.vop", "--no-table"}).exit, 0);
    const HostRun check = RunHost({"check", dir / "w.vop"});
    EXPECT_EQ(check.exit, 0) << check.err;
    EXPECT_NE(check.err.find(dir / "w.vop" + ":offset "), std::string::npos) << check.err;
    EXPECT_NE(check.err.find(": warning: operator 'x': operand v3 is linked, but code 1 AddVectors does not read it"),
              std::string::npos)
        << check.err;
    EXPECT_NE(check.out.find("ok: the project file loads, 2 warnings"), std::string::npos) << check.out;
    // The record of 'x' starts at that offset: its name follows within it.
    const std::size_t at = check.err.find(":offset ");
    // The text searched for is eight characters long with its trailing blank, so the digits start
    // at at + 8.
    const std::size_t offset = std::stoul(check.err.substr(at + 8));
    const std::string bytes = demo_test::ReadFile(dir / "w.vop");
    // Indexing and substr below need an offset within the file, so this stops the test first when
    // it is not.
    ASSERT_LT(offset, bytes.size());
    // A record starts with its size in little-endian order, and the low two bytes are enough for
    // one as small as this. Each byte goes through unsigned char, since a plain char of 0x80 or
    // more could be negative and spoil the sum. The size does not count its own four bytes, so the
    // piece taken from the offset ends a little before the record does.
    const std::uint32_t recordBytes = static_cast<unsigned char>(bytes[offset]) |
                                      static_cast<unsigned char>(bytes[offset + 1]) << 8;
    EXPECT_NE(bytes.substr(offset, recordBytes).find("KNAM\x01\x00\x00\x00x", 0), std::string::npos);
}

TEST(Messages, RenderingCutsLongLinesAroundThePlaceAndKeepsTabs) {
    Diagnostic d;
    d.file = "f.toml";
    d.pos = {1, 150, -1};
    d.length = 3;
    d.message = "here";
    // The line is 149 + 3 + 100 = 252 characters long, and XYZ fills columns 150 to 152, far
    // beyond what is shown of it.
    const std::string line = std::string(149, 'a') + "XYZ" + std::string(100, 'b');
    const std::string shown = vop_host::RenderDiagnostics({d}, line + "\n", false);
    std::istringstream lines(shown);
    std::string first, source, caret;
    std::getline(lines, first);
    std::getline(lines, source);
    std::getline(lines, caret);
    EXPECT_EQ(first, "f.toml:1:150: error: here");
    // The bound covers the gutter as well as the source, so the excerpt must have been cut on both
    // sides of the mark.
    EXPECT_LE(source.size(), 110u) << source;
    // The caret's index is used on the source line above it, which works because both have a
    // gutter of equal width and the text is plain ASCII. Wherever the cut falls, the caret must
    // still be over XYZ, while the first line keeps the true column 150.
    EXPECT_EQ(source.substr(caret.find('^'), 3), "XYZ") << source << "\n" << caret;
    EXPECT_EQ(caret.substr(caret.find('^')), "^~~");

}

// Carets stand in terminal columns, as the line is shown: wide characters
// take two, combining marks none, a control byte the four of its escape,
// a tab reaches the next multiple of eight; the underline is as wide as
// the marked characters, and the place's column is the terminal's too.
TEST(Messages, CaretsStandInTerminalColumns) {
    const struct {
        const char* what;
        std::string line;
        // Both count characters of the source, not bytes and not terminal columns. Combining marks
        // count as characters here: in the case with two accented letters, x is character 6 but
        // stands in terminal column 4.
        std::int64_t column, length;
        std::string where, shown, caret;
    } cases[] = {
        {"two letters of two bytes", "\xC3\xA9\xC3\xA9 x", 4, 1, "f:1:4:", "\xC3\xA9\xC3\xA9 x", "   ^"},
        {"three wide characters", "t = \"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\" x", 10, 1, "f:1:13:",
         "t = \"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\" x", "            ^"},
        {"a wide token underlined whole", "n = \xE6\x97\xA5\xE6\x9C\xAC!", 5, 2, "f:1:5:",
         "n = \xE6\x97\xA5\xE6\x9C\xAC!", "    ^~~~"},
        {"combining marks take no column", "e\xCC\x81" "e\xCC\x81 x", 6, 1, "f:1:4:", "e\xCC\x81" "e\xCC\x81 x", "   ^"},
        {"a control byte as its escape", "\x01x", 2, 1, "f:1:5:", "\\x01x", "    ^"},
        {"tabs to the next stop", "\tx\ty", 4, 1, "f:1:17:", "        x       y", "                ^"},
        {"a tab underlined as wide as it is shown", "\tx\ty", 3, 1, "f:1:10:", "        x       y",
         "         ^~~~~~~"},
        {"past the end of the line", "ab", 3, 1, "f:1:3:", "ab", "  ^"},
    };
    // As an example, take the case with tabs: the first tab fills columns 1 to 8, x is in 9, the
    // second tab fills 10 to 16, and y lands in 17. So character 4 is reported as 1:17 with 16
    // blanks before its caret, and marking the second tab itself underlines seven columns.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Diagnostic d;
        d.file = "f";
        d.pos = {1, c.column, -1};
        d.length = c.length;
        d.message = "here";
        const std::string shown = vop_host::RenderDiagnostics({d}, c.line + "\n", false);
        EXPECT_EQ(shown, c.where + " error: here\n 1 | " + c.shown + "\n   | " + c.caret + "\n");
    }
}

// The places the reader finds, marked under what the excerpt prints: wide
// characters two columns each, a malformed byte its four-column escape,
// a line of a CRLF file without its carriage return.
TEST(Messages, MarksFromTheReaderMatchWhatIsPrinted) {
    // Cases that get past the syntax need a valid channel a, so that the one mistake planted is
    // the only diagnostic. It is put after the tested text, which keeps that text on the line
    // numbers expected.
    const char* const kTail = "[[channel]]\nname = \"a\"\ntype = \"vector\"\nvalue = [1, 2, 3]\n";
    const struct {
        const char* what;
        std::string scene;
        std::string where, shown, caret;
    } cases[] = {
        {"wide characters in a link", std::string("[[operator]]\nname = \"o\"\noperationType = 1\n"
                                                  "operands = { v0 = \"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\" }\n") + kTail,
         "s.toml:4:19:", "operands = { v0 = \"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\" }", "                  ^~~~~~~~"},
        {"wide characters at the end of a line", std::string("[[operator]]\nname = \"o\"\noperationType = 1\n"
                                                             "operands.v0 = \"\xF0\x9F\x99\x82\xF0\x9F\x99\x82\"\n") + kTail,
         "s.toml:4:15:", "operands.v0 = \"\xF0\x9F\x99\x82\xF0\x9F\x99\x82\"", "              ^~~~~~"},
        {"two-column characters shown", std::string("show = [\"\xF0\x9F\x99\x82\xF0\x9F\x99\x82\", \"a\"]\n") + kTail,
         "s.toml:1:9:", "show = [\"\xF0\x9F\x99\x82\xF0\x9F\x99\x82\", \"a\"]", "        ^~~~~~"},
        {"a malformed byte after text", "title = \"ab\xFF\"\n", "s.toml:1:12:", "title = \"ab\\xFF\"",
         "           ^~~~"},
        {"a malformed byte after a wide character", "title = \"\xE6\x97\xA5\xFF\"\n", "s.toml:1:12:",
         "title = \"\xE6\x97\xA5\\xFF\"", "           ^~~~"},
        {"a malformed byte first on its line", "frames = 2\n\xC3x = 1\n", "s.toml:2:1:", "\\xC3x = 1", "^~~~"},
        {"a truncated sequence", "# \xE6\x97!\n", "s.toml:1:3:", "# \\xE6\\x97!", "  ^~~~"},
        {"a line of a CRLF file", "frames = 2\r\ntitle = 5\r\n", "s.toml:2:9:", "title = 5", "        ^"},
    };
    // Here the positions and lengths come from reading the scene, where the test above sets them
    // by hand. The first case shows the two working together: two quotes and three wide characters
    // make a mark of 2 + 6 = 8 columns.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const vop_host::Diagnostics diagnostics = Diagnose(c.scene);
        ASSERT_EQ(diagnostics.size(), 1u);
        const std::string shown = vop_host::RenderDiagnostics(diagnostics, c.scene, false);
        const std::string head = shown.substr(0, shown.find('\n'));
        EXPECT_EQ(head.substr(0, c.where.size()), c.where) << head;
        // Takes the line number out of the expected place. The name s.toml is six characters long,
        // so its colon is at index 6 and the search for the next colon begins at 7; s.toml:4:19:
        // gives 4. The gutter of the caret line is then blank for as many columns as the number
        // has digits.
        const std::string number = c.where.substr(c.where.find(':') + 1, c.where.find(':', 7) - c.where.find(':') - 1);
        EXPECT_EQ(shown.substr(head.size() + 1), " " + number + " | " + c.shown + "\n " + std::string(number.size(), ' ') +
                                                    " | " + c.caret + "\n");
    }
}

// Colour: the place bold, the level in its colour, the caret green; none
// at all unless asked for.
TEST(Messages, ColourMarksThePartsOfAMessage) {
    Diagnostic d;
    d.file = "f";
    d.pos = {1, 1, -1};
    d.length = 2;
    d.message = "here";
    // A note has its own place and no length here, so its mark is a single caret, while the
    // message's own mark is two columns wide. It is drawn with an excerpt of its own, right after
    // the message it belongs to.
    d.notes.push_back({{1, 2, -1}, "and there"});
    vop_host::RenderOptions colour;
    colour.color = true;
    EXPECT_EQ(vop_host::RenderDiagnostics({d}, "ab\n", false, colour),
              "\033[1mf:1:1:\033[0m \033[1;31merror:\033[0m \033[1mhere\033[0m\n"
              " 1 | ab\n   | \033[1;32m^~\033[0m\n"
              "\033[1mf:1:2:\033[0m \033[1;36mnote:\033[0m \033[1mand there\033[0m\n"
              " 1 | ab\n   |  \033[1;32m^\033[0m\n");
    // Only the level changes, and with it the colour code: 31 for errors, 35 for warnings and 36
    // for notes. The last check searches for the escape character itself, so without the option
    // not even a reset code may remain.
    d.level = Diagnostic::Level::Warning;
    EXPECT_NE(vop_host::RenderDiagnostics({d}, "ab\n", false, colour).find("\033[1;35mwarning:"), std::string::npos);
    EXPECT_EQ(vop_host::RenderDiagnostics({d}, "ab\n", false).find('\033'), std::string::npos);
}

// At most the limit is shown, in source order, then how many more.
TEST(Messages, TheLimitShowsTheFirstAndCountsTheRest) {
    std::vector<Diagnostic> all;
    // Four errors and then one warning, each on a line of its own, so the shown part and the
    // remainder can be told apart by number and by level.
    for (int i = 1; i <= 5; ++i) {
        Diagnostic d;
        d.file = "f";
        d.level = i == 5 ? Diagnostic::Level::Warning : Diagnostic::Level::Error;
        d.pos = {i, 1, -1};
        d.message = "m" + std::to_string(i);
        all.push_back(d);
    }
    const struct {
        std::size_t limit;
        const char* last;
        // No source text is passed, so no excerpts are drawn and each message is one line. A limit
        // of 3 gives 3 messages and the closing line, 4 in all. A limit of 0 means no limit. With
        // a limit of 4 only the warning is hidden, and the closing line leaves out the errors
        // instead of saying 0.
        std::size_t lines;
    } cases[] = {
        {0, "f:5:1: warning: m5", 5},
        {5, "f:5:1: warning: m5", 5},
        {4, "... and 1 more warning, not shown (--all-diagnostics shows every one)", 5},
        {3, "... and 1 more error and 1 more warning, not shown (--all-diagnostics shows every one)", 4},
        {1, "... and 3 more errors and 1 more warning, not shown (--all-diagnostics shows every one)", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        vop_host::RenderOptions options;
        options.limit = c.limit;
        std::istringstream lines(vop_host::RenderDiagnostics(all, "", false, options));
        std::vector<std::string> got;
        for (std::string l; std::getline(lines, l);) got.push_back(l);
        ASSERT_EQ(got.size(), c.lines);
        EXPECT_EQ(got.front(), "f:1:1: error: m1");
        EXPECT_EQ(got.back(), c.last);
    }
}

// Of many diagnostics, found in any order, only the first few in source
// order are kept, and every one is counted; --werror counts the warnings
// not kept as errors too.
TEST(Messages, OnlyTheFirstInSourceOrderAreKeptAndEveryOneIsCounted) {
    auto at = [](std::int64_t line, Diagnostic::Level level, const std::string& message) {
        Diagnostic d;
        d.file = "f";
        d.level = level;
        d.pos = {line, 1, -1};
        d.message = message;
        return d;
    };
    // One list is limited to 100 and the other is not; both get the same messages, so the limited
    // one can be compared with the full one.
    vop_host::Diagnostics kept(100), all;
    for (vop_host::Diagnostics* list : {&kept, &all}) {
        // Lines 1000 down to 1, every tenth a warning; two more at line 1,
        // one before and one after the others.
        list->Add(at(1, Diagnostic::Level::Error, "first at line 1"));
        for (std::int64_t line = 1000; line >= 1; --line) {
            list->Add(at(line, line % 10 == 0 ? Diagnostic::Level::Warning : Diagnostic::Level::Error,
                         "m" + std::to_string(line)));
        }
        list->Add(at(1, Diagnostic::Level::Error, "last at line 1"));
    }
    ASSERT_EQ(kept.size(), 100u);
    EXPECT_EQ(all.size(), 1002u);
    EXPECT_EQ(kept[0].message, "first at line 1");
    EXPECT_EQ(kept[1].message, "m1");
    EXPECT_EQ(kept[2].message, "last at line 1");
    EXPECT_EQ(kept[99].message, "m98");
    for (const vop_host::Diagnostics* list : {&kept, &all}) {
        EXPECT_EQ(list->Count(Diagnostic::Level::Error), 902u);
        EXPECT_EQ(list->Count(Diagnostic::Level::Warning), 100u);
    }
    EXPECT_EQ(kept.Dropped(Diagnostic::Level::Error), 811u);
    EXPECT_EQ(kept.Dropped(Diagnostic::Level::Warning), 91u);
    EXPECT_EQ(all.Dropped(Diagnostic::Level::Error), 0u);

    vop_host::RenderOptions options;
    options.limit = 100;
    // The closing line must be the same whether messages were dropped while being collected or are
    // only hidden by the limit on showing, so the renderer has to add the dropped ones to its
    // count.
    for (const vop_host::Diagnostics* list : {&kept, &all}) {
        const std::string shown = vop_host::RenderDiagnostics(*list, "", false, options);
        EXPECT_EQ(shown.substr(shown.rfind("...")),
                  "... and 811 more errors and 91 more warnings, not shown (--all-diagnostics shows every one)\n");
    }

    kept.PromoteWarnings();
    EXPECT_EQ(kept.Count(Diagnostic::Level::Error), 1002u);
    EXPECT_EQ(kept.Count(Diagnostic::Level::Warning), 0u);
    EXPECT_EQ(kept.Dropped(Diagnostic::Level::Error), 902u);
    EXPECT_EQ(kept[11].message, "m10 [--werror]");
    EXPECT_EQ(kept[11].level, Diagnostic::Level::Error);

    // Counted before anything has asked for the kept ones: more than the
    // limit are held until twice it, and none is counted twice.
    vop_host::Diagnostics fresh(100);
    // 150 lies between the limit and twice the limit, so messages are still held beyond the
    // hundred when Count is called. The count must be 150 all the same, and asking for it must not
    // disturb the 50 that Dropped gives next.
    for (std::int64_t line = 1; line <= 150; ++line) fresh.Add(at(line, Diagnostic::Level::Error, "e"));
    EXPECT_EQ(fresh.Count(Diagnostic::Level::Error), 150u);
    EXPECT_EQ(fresh.Dropped(Diagnostic::Level::Error), 50u);
}

// The host shows the first 100 of a scene's messages and counts all of
// them, errors and warnings, with --werror and --all-diagnostics too.
TEST(Messages, TheHostShowsAHundredAndCountsThemAll) {
    TempDir dir("many");
    std::string warned, mistaken;
    for (int i = 0; i < 130; ++i) {
        // Code 30 without operands draws one warning for each operator, which makes 130 in this
        // scene.
        warned += "[[operator]]\nname = \"w" + std::to_string(i) + "\"\noperationType = 30\n";
    }
    // Cutting the text before operator w30 leaves w0 to w29, so the second scene starts with 30
    // warnings on its first lines.
    mistaken = warned.substr(0, warned.find("[[operator]]\nname = \"w30\""));
    // More than twice the hundred kept: some are dropped as the scene is
    // read, and still counted.
    for (int i = 0; i < 250; ++i) {
        // The value is given correctly and the extra key valu is unknown, so each channel adds
        // exactly one error. If value were misspelt instead, each would add two, as in the test of
        // typing errors above.
        mistaken += "[[channel]]\nname = \"c" + std::to_string(i) +
                    "\"\ntype = \"vector\"\nvalue = [1, 2, 3]\nvalu = 1\n";
    }
    const std::string warnings = dir.Write("warned.toml", warned), mistakes = dir.Write("mistaken.toml", mistaken);
    const struct {
        std::vector<std::string> args;
        int exit;
        std::size_t errors, warnings;  // shown
        std::string hidden;            // the line of those not shown, or ""
        std::string last;              // the last line of standard error, or of standard output
    } cases[] = {
        {{"check", mistakes}, 1, 70, 30, "180 more errors", mistakes + ": 250 errors and 30 warnings"},
        {{"check", mistakes, "--all-diagnostics"}, 1, 250, 30, "", mistakes + ": 250 errors and 30 warnings"},
        {{"check", warnings}, 0, 0, 100, "30 more warnings", "ok: no errors, 130 warnings"},
        {{"check", warnings, "--werror"}, 1, 100, 0, "30 more errors", warnings + ": 130 errors"},
        {{"run", warnings, "--werror", "--all-diagnostics"}, 1, 130, 0, "", warnings + ": 130 errors"},
    };
    for (const auto& c : cases) {
        std::string trace;
        for (const std::string& a : c.args) trace += " " + a.substr(a.rfind('/') + 1);
        SCOPED_TRACE(trace);
        const HostRun run = RunHost(c.args);
        EXPECT_EQ(run.exit, c.exit) << run.err;
        std::size_t errors = 0, shownWarnings = 0;
        std::istringstream lines(run.err);
        std::string hidden;
        for (std::string line; std::getline(lines, line);) {
            // Each comparison adds 1 or 0. The colons on both sides make the search match the
            // heading of a message but not the closing count, which reads 250 errors and the like.
            errors += line.find(": error: ") != std::string::npos;
            shownWarnings += line.find(": warning: ") != std::string::npos;
            if (line.rfind("... and ", 0) == 0) hidden = line;
        }
        EXPECT_EQ(errors, c.errors);
        EXPECT_EQ(shownWarnings, c.warnings);
        EXPECT_EQ(hidden,
                  c.hidden.empty() ? "" : "... and " + c.hidden + ", not shown (--all-diagnostics shows every one)");
        // A check that succeeds ends with its verdict on standard output, and a failure ends with
        // the count on standard error.
        const std::string& text = c.exit == 0 ? run.out : run.err;
        // Searching back from the second last character skips the final line break and finds the
        // one before the last line, so the piece compared is that whole line.
        EXPECT_EQ(text.substr(text.rfind('\n', text.size() - 2) + 1), c.last + "\n");
    }
}

}  // namespace
