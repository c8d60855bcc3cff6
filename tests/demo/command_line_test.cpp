// The command line: what it accepts wherever the options stand, and what
// each mistake is told, with the closest choice; the program's answers to
// no arguments, --help and --version, and "-" as standard input and output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line.h"
#include "suggest.h"
#include "support.h"

namespace {

using demo::Command;
using demo::CommandLine;
using demo_test::Example;
using demo_test::HostRun;
using demo_test::RunHost;
using demo_test::TempDir;

// Three spellings of one command line must parse to the same fields: options stand before, after
// or on both sides of the command, and a value follows its option as the next argument or after
// "=".
TEST(CommandLine, OptionsStandBeforeOrAfterTheCommand) {
    const std::vector<std::vector<std::string>> spellings = {
        {"run", "s.toml", "--frames", "3", "--plugins", "p", "--csv=-", "--show", "a,b", "--show", "c"},
        {"--plugins", "p", "--frames=3", "run", "--show=a,b", "s.toml", "--show", "c", "--csv", "-"},
        {"--frames", "3", "--show", "a,b", "--show", "c", "--csv", "-", "--plugins=p", "run", "--", "s.toml"},
    };
    for (const auto& args : spellings) {
        SCOPED_TRACE(::testing::PrintToString(args));
        CommandLine line;
        std::string error;
        // On failure the parser's own message is printed, and ASSERT ends the test, since the
        // fields checked below mean nothing after a failed parse.
        ASSERT_TRUE(demo::ParseCommandLine(args, &line, &error)) << error;
        EXPECT_EQ(line.command, Command::Run);
        EXPECT_EQ(line.source, "s.toml");
        EXPECT_EQ(line.frames, 3);
        EXPECT_EQ(line.plugins, "p");
        EXPECT_EQ(line.csv, "-");
        // A list is split at its commas and a repeated --show adds to it in order: "a,b" and then
        // "c" give a, b, c. Compare --csv, which is refused when given twice.
        EXPECT_EQ(line.show, (std::vector<std::string>{"a", "b", "c"}));
    }
    // "-" is a source, and after "--" a name that starts with "-" is one too.
    CommandLine line;
    std::string error;
    ASSERT_TRUE(demo::ParseCommandLine({"check", "-", "--werror"}, &line, &error)) << error;
    EXPECT_EQ(line.source, "-");
    EXPECT_TRUE(line.werror);
    ASSERT_TRUE(demo::ParseCommandLine({"run", "--", "--odd.toml"}, &line, &error)) << error;
    EXPECT_EQ(line.source, "--odd.toml");
    ASSERT_TRUE(demo::ParseCommandLine({"codes", "--markdown"}, &line, &error)) << error;
    EXPECT_TRUE(line.markdown);
    ASSERT_TRUE(demo::ParseCommandLine({"codes", "VectorSmooth"}, &line, &error)) << error;
    EXPECT_EQ(line.codeQuery, "VectorSmooth");
    // Help and version answer whatever else is wrong.
    ASSERT_TRUE(demo::ParseCommandLine({"runn", "--frames", "0", "--help"}, &line, &error)) << error;
    // The parse succeeds although "runn" is no command and 0 frames is out of range; without
    // --help each of the two is an error, as the table in the next test shows.
    EXPECT_TRUE(line.help);
}

// Each row is a command line the parser must refuse, with text its error must contain. Some rows
// quote a fragment such as "not '1e3'", because a row nearby already pins the full wording. The
// frame rows stand just outside both ends of the range 1 to 1000000: 0 and 1000001.
TEST(CommandLine, EachMistakeIsNamedWithTheClosestChoice) {
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"runn", "x.toml"},
         "unknown command 'runn' (did you mean 'run'?); the commands are run, check, codes, plugins and help"},
        {{"x.toml"}, "unknown command 'x.toml' (to run it: vop-demo run x.toml)"},
        {{"frobnicate"}, "unknown command 'frobnicate'; the commands are run, check, codes, plugins and help"},
        {{"help", "rnu"}, "help: unknown command 'rnu' (did you mean 'run'?)"},
        {{"help", "run", "check"}, "help takes at most one COMMAND, not also 'check'"},
        {{"run", "x.toml", "--color=sometimes"}, "option '--color' takes auto, always or never, not 'sometimes'"},
        {{"--color", "alwyas", "codes"}, "not 'alwyas' (did you mean 'always'?)"},
        {{"run", "x.toml", "--fram", "3"}, "unknown option '--fram' (did you mean '--frames'?)"},
        {{"run", "x.toml", "--fr", "3"}, "unknown option '--fr' (did you mean '--frames'?)"},
        {{"run", "x.toml", "--all", "3"}, "unknown option '--all' (did you mean '--all-diagnostics'?)"},
        {{"run", "x.toml", "--CSV", "a.csv"}, "unknown option '--CSV' (did you mean '--csv'?)"},
        {{"run", "x.toml", "-f", "3"}, "unknown option '-f'"},
        {{"check", "x.toml", "--frames", "3"},
         "option '--frames' does not apply to check, which has no use for it (it is an option of run); 'vop-demo help "
         "check' lists the options of check"},
        {{"codes", "--plugins", "p"},
         "option '--plugins' does not apply to codes, which has no use for it (it is an option of run, check and "
         "plugins)"},
        {{"--werror", "plugins"}, "option '--werror' does not apply to plugins, which has no use for it (it is an "
                                  "option of run and check)"},
        {{"run", "x.toml", "--csv"}, "option '--csv' needs a value: --csv FILE"},
        {{"run", "x.toml", "--csv="}, "option '--csv' needs a value, not an empty one"},
        {{"run", "x.toml", "--no-table=yes"}, "option '--no-table' takes no value"},
        {{"run", "x.toml", "--frames", "0"}, "option '--frames' needs a whole number of frames from 1 to 1000000, not '0'"},
        {{"run", "x.toml", "--frames", "1e3"}, "not '1e3'"},
        {{"run", "x.toml", "--frames", "1000001"}, "not '1000001'"},
        {{"run", "x.toml", "--csv", "a", "--csv", "b"}, "option '--csv' is given twice"},
        {{"run", "x.toml", "--show", "a,,b"}, "option '--show' names an empty channel name"},
        {{"run"}, "run needs a SOURCE: a scene (.toml) or a project file (.vop), or - for standard input"},
        {{"check", "a.toml", "b.toml"}, "check takes one SOURCE, not also 'b.toml'"},
        {{"plugins", "extra"}, "plugins takes no argument, not 'extra'"},
        {{"codes", "1", "2"}, "codes takes at most one CODE, not also '2'"},
        {{"codes", "--markdown", "3"}, "codes --markdown writes the whole reference: give no CODE with it"},
        {{"run", "x.toml", "--csv", "-", "--svg", "-"},
         "only one of --csv, --svg and --save can write to standard output (-)"},
        // Every name of descriptor 1 is standard output.
        {{"run", "x.toml", "--csv", "/dev/fd/1", "--svg", "-"},
         "only one of --csv, --svg and --save can write to standard output (-)"},
        {{"run", "x.toml", "--svg", "/dev/stdout", "--save", "/proc/self/fd/1"},
         "only one of --csv, --svg and --save can write to standard output (-)"},
        {{"--frames", "3"}, "no command given"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        CommandLine line;
        std::string error;
        // EXPECT rather than ASSERT, so that a row wrongly accepted does not keep the remaining
        // rows from being tried.
        EXPECT_FALSE(demo::ParseCommandLine(c.args, &line, &error));
        // A search for a part, not a comparison of the whole: text added around the quoted part
        // does not fail the row.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// Checks which misspellings still get a suggestion. "Add" is the beginning of "AddVectors" but
// seven letters short of it, so it gets none: beginning like a name is not enough for Closest. The
// options differ in this, as "--fr" is answered with "--frames" in the test above.
TEST(CommandLine, ClosestChoiceAllowsAThirdOfTheWord) {
    const std::vector<std::string> names = {"AddVectors", "VectorSmooth", "VectorTimeSmooth", "run", "check"};
    const struct {
        const char* word;
        const char* closest;
    } cases[] = {
        {"AddVector", "AddVectors"},     // a letter short
        {"addvectors", "AddVectors"},    // case alone
        {"VectorSmoth", "VectorSmooth"},
        {"VectroSmooth", "VectorSmooth"},  // two letters swapped
        {"VectorTimeSmoth", "VectorTimeSmooth"},
        {"rn", "run"},
        {"chekc", "check"},
        {"Add", ""},                     // too far from anything
        {"xyz", ""},
        {"", ""},
    };
    // An empty string means that no name is close enough, which is also the answer to an empty
    // word.
    for (const auto& c : cases) EXPECT_EQ(vop_host::Closest(c.word, names), c.closest) << c.word;
    // Three edits: k becomes s, e becomes i, and g is added at the end.
    EXPECT_EQ(vop_host::EditDistance("kitten", "sitting"), 3u);
    // Swapping two neighbouring letters counts as one edit, where replacing each of them would
    // make two. This keeps "chekc" one edit from "check".
    EXPECT_EQ(vop_host::EditDistance("ab", "ba"), 1u);
    // The distance itself is case-sensitive: R for r costs one edit like any other replacement.
    EXPECT_EQ(vop_host::EditDistance("Run", "run"), 1u);
}

// These checks start the program itself instead of calling the parser, so they cover what the
// parser alone cannot show: the exit code, which stream a text goes to, and the lines put around
// an error.
TEST(CommandLine, TheProgramAnswersAsUsersExpect) {
    // No arguments: the usage, on standard error.
    const HostRun none = RunHost({});
    EXPECT_EQ(none.exit, 2);
    EXPECT_TRUE(none.out.empty());
    // rfind with position 0 can match only at the start, so this asks whether the text begins with
    // the usage line.
    EXPECT_EQ(none.err.rfind("Usage: vop-demo COMMAND", 0), 0u) << none.err;
    EXPECT_NE(none.err.find("  run SOURCE"), std::string::npos) << none.err;

    // Every usage error with the program's prefix and where to learn more.
    const HostRun wrong = RunHost({"runn", "x.toml"});
    EXPECT_EQ(wrong.exit, 2);
    // The whole of standard error is compared, so nothing else may be printed before or after
    // these lines.
    EXPECT_EQ(wrong.err,
              "vop-demo: unknown command 'runn' (did you mean 'run'?); the commands are run, check, codes, plugins and "
              "help\n"
              "Run 'vop-demo --help' for the commands, options and examples.\n");

    const HostRun version = RunHost({"--version"});
    EXPECT_EQ(version.exit, 0);
    // The expected number comes from the build's macro, so a new version needs no change here.
    EXPECT_EQ(version.out, std::string("vop-demo ") + VOP_PROJECT_VERSION + "\n");

    // A command's help, asked either way, names its own options only.
    const HostRun help = RunHost({"run", "--help"});
    EXPECT_EQ(help.exit, 0);
    for (const char* part : {"Usage: vop-demo run SOURCE [OPTIONS]", "--frames N", "--werror", "--color WHEN",
                             "Examples:", "vop-demo run examples/picking.toml", "Exit codes:",
                             "  2    the command line is wrong", "  130  interrupted"}) {
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    }
    // --markdown is an option of codes; run's help has to leave it out, just as the help of codes
    // below leaves out --frames.
    EXPECT_EQ(help.out.find("--markdown"), std::string::npos) << help.out;
    EXPECT_EQ(RunHost({"help", "run"}).out, help.out);
    // help tells of itself too.
    const HostRun helpOfHelp = RunHost({"help", "help"});
    EXPECT_EQ(helpOfHelp.exit, 0) << helpOfHelp.err;
    EXPECT_EQ(helpOfHelp.out.rfind("Usage: vop-demo help [COMMAND] [OPTIONS]\n", 0), 0u) << helpOfHelp.out;
    const HostRun codesHelp = RunHost({"codes", "-h"});
    EXPECT_NE(codesHelp.out.find("--markdown"), std::string::npos) << codesHelp.out;
    EXPECT_EQ(codesHelp.out.find("--frames"), std::string::npos) << codesHelp.out;
    // The whole help, asked either way.
    const HostRun all = RunHost({"help"});
    EXPECT_EQ(all.exit, 0);
    EXPECT_EQ(all.out, RunHost({"--help"}).out);
    EXPECT_NE(all.out.find("vop-demo help run"), std::string::npos) << all.out;
    for (const HostRun* h : {&help, &codesHelp, &all}) {
        std::istringstream lines(h->out);
        // getline drops the line break, so the limit of 100 bytes applies to the text of the line
        // alone.
        for (std::string l; std::getline(lines, l);) EXPECT_LE(l.size(), 100u) << l;
    }
}

TEST(CommandLine, DashIsStandardInputAndOutput) {
    TempDir dir("dash");
    // The CSV to standard output takes the table's place there.
    const HostRun csv = RunHost({"run", "-", "--csv", "-"}, {}, "cat " + demo_test::ShellQuote(Example("named.toml")));
    ASSERT_EQ(csv.exit, 0) << csv.err;
    // The header has to be the very first output: a table or a message ahead of it on standard
    // output would spoil the CSV for a reader.
    EXPECT_EQ(csv.out.rfind("frame,moved.x,moved.y,moved.z,", 0), 0u) << csv.out;
    // A file of this name would mean that the dash was taken as a path.
    EXPECT_FALSE(std::filesystem::exists("-"));
    const HostRun file = RunHost({"run", Example("named.toml"), "--csv", dir / "v.csv", "--no-table"});
    ASSERT_EQ(file.exit, 0) << file.err;
    // The same scene read by path and written to a file gives the same bytes, so neither use of
    // "-" changes the values.
    EXPECT_EQ(csv.out, demo_test::ReadFile(dir / "v.csv"));
    // A project file to standard output, read back from standard input.
    const HostRun save = RunHost({"--save", "-", "run", Example("named.toml")});
    ASSERT_EQ(save.exit, 0) << save.err;
    EXPECT_EQ(save.out.rfind("KELP", 0), 0u);
    const std::string saved = dir.Write("saved.vop", save.out);
    // The arguments are the same as for the scene piped in above, so the host has to tell a
    // project file from a scene without a file name to go by.
    const HostRun again = RunHost({"run", "-", "--csv", "-"}, {}, "cat " + demo_test::ShellQuote(saved));
    ASSERT_EQ(again.exit, 0) << again.err;
    // The round trip keeps both the channel names in the header and the values of each frame.
    EXPECT_EQ(again.out, csv.out);
}

}  // namespace

namespace {

// Colour on a terminal unless NO_COLOR or --color=never says otherwise,
// never in a pipe unless --color=always asks.
TEST(CommandLine, ColourOnATerminalOnly) {
    demo_test::TempDir dir("colour");
    // The misspelled key gives check an error to report, and so a message that can be coloured.
    const std::string scene = dir.Write("bad.toml", "frmes = 1\n");
    // The script utility supplies the terminal. Where it is not installed, the terminal rows are
    // skipped and the three pipe rows still run.
    const bool haveScript = std::system("command -v script >/dev/null 2>&1") == 0;
    const struct {
        const char* what;
        bool terminal;
        std::string environment;
        std::string option;
        bool coloured;
    } cases[] = {
        {"a pipe", false, "", "", false},
        {"a pipe, always", false, "", "--color=always", true},
        {"a pipe, always despite NO_COLOR", false, "NO_COLOR=1", "--color=always", true},
        {"a terminal", true, "", "", true},
        {"a terminal, NO_COLOR", true, "NO_COLOR=1", "", false},
        {"a terminal, NO_COLOR empty", true, "NO_COLOR=", "", true},
        {"a terminal, never", true, "", "--color=never", false},
        {"a dumb terminal", true, "TERM=dumb", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.terminal && !haveScript) continue;
        // The variables are set by env inside the command, so under script they come after
        // TERM=xterm and override it: the dumb terminal row ends up with TERM=dumb.
        const std::string host = "env " + c.environment + " " + demo_test::ShellQuote(VOP_DEMO_EXE) + " check " +
                                 demo_test::ShellQuote(scene) + " " + c.option;
        // For a terminal row the whole host command is quoted once more, as the single argument of
        // -c, and what the terminal shows is captured from script's output. Otherwise standard
        // error goes straight to the file, which is no terminal either.
        const std::string command =
            c.terminal ? "TERM=xterm script -qec " + demo_test::ShellQuote(host) + " /dev/null > " +
                             demo_test::ShellQuote(dir / "shown") + " 2>&1 </dev/null"
                       : host + " 2> " + demo_test::ShellQuote(dir / "shown");
        std::system(command.c_str());
        const std::string shown = demo_test::ReadFile(dir / "shown");
        // Without this check an empty capture would pass the rows that expect no colour.
        EXPECT_NE(shown.find("unknown key 'frmes'"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("\033[1;31merror:") != std::string::npos, c.coloured) << shown;
        // Looks for any escape character, so a row without colour fails on a stray sequence
        // elsewhere in the text, not just on the bold red before "error:".
        EXPECT_EQ(shown.find('\033') != std::string::npos, c.coloured) << shown;
    }
}

}  // namespace
