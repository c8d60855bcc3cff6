// The outputs of a run are checked before it starts: never the input nor
// another output, not a folder, in a folder that takes a new file; the
// reason is given, nothing is run or written, and an old file stays whole.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host_process.h"
#include "output_file.h"
#include "support.h"

namespace {

using demo_test::Example;
using demo_test::Files;
using demo_test::HostRun;
using demo_test::ReadFile;
using demo_test::RunHost;
using demo_test::Shell;
using demo_test::ShellQuote;
using demo_test::TempDir;

// Runs the host with output paths it has to refuse, then checks the exit code, the reason given
// and what is left in the folder. A case holds a function instead of fixed arguments, because its
// paths lie in a temporary folder made for that case, and the function may first put a link, a
// file, a folder or a socket there. A second test gives a good path but a run that fails, then a
// run that succeeds, to show when the old file is replaced.
struct BadOutput {
    const char* what;
    // Called after the scene has been written, since a link made here points at it. It returns the
    // host's whole argument list.
    std::function<std::vector<std::string>(const TempDir&, const std::string& scene)> args;
    std::string message;  // "{dir}" stands for the folder
};

TEST(Outputs, BadOutputsAreRefusedBeforeTheRunWithTheReason) {
    const BadOutput cases[] = {
        {"the CSV over the scene",
         [](const TempDir&, const std::string& s) { return std::vector<std::string>{"run", s, "--csv", s}; },
         "vop-demo: cannot write the CSV to {dir}/scene.toml: it is the input file, which would be lost"},
        {"the project file over the scene, by another path",
         [](const TempDir& d, const std::string& s) {
             // As text this differs from the scene's path, yet it names the same file, so
             // comparing strings would miss it. It resolves only because the loop below creates
             // sub.
             return std::vector<std::string>{"run", s, "--save", d / "sub/../scene.toml"};
         },
         "it is the input file"},
        {"the picture over the scene through a link",
         [](const TempDir& d, const std::string& s) {
             // Writing through the link would overwrite the scene, though the output's own name is
             // different.
             std::filesystem::create_symlink(s, d / "link.svg");
             return std::vector<std::string>{"run", s, "--svg", d / "link.svg"};
         },
         "vop-demo: cannot write the picture to {dir}/link.svg: it is the input file"},
        {"two outputs to one file",
         [](const TempDir& d, const std::string& s) {
             // Each path would be fine alone. The message blames the picture and names the CSV as
             // the one that already has the file.
             return std::vector<std::string>{"run", s, "--csv", d / "out", "--svg", d / "out"};
         },
         "vop-demo: cannot write the picture to {dir}/out: the CSV goes to the same file"},
        {"a folder that does not exist",
         [](const TempDir& d, const std::string& s) {
             return std::vector<std::string>{"run", s, "--csv", d / "missing/v.csv"};
         },
         "vop-demo: cannot write the CSV to {dir}/missing/v.csv: the folder {dir}/missing does not exist"},
        {"a file where the folder should be",
         [](const TempDir& d, const std::string& s) {
             // A regular file in the middle of the path: something of that name exists, so the
             // reason differs from that of a missing folder.
             d.Write("plain", "");
             return std::vector<std::string>{"run", s, "--svg", d / "plain/p.svg"};
         },
         "vop-demo: cannot write the picture to {dir}/plain/p.svg: {dir}/plain is not a folder"},
        {"a folder as the file",
         [](const TempDir& d, const std::string& s) {
             std::filesystem::create_directory(d / "dir.csv");
             return std::vector<std::string>{"run", s, "--csv", d / "dir.csv"};
         },
         "vop-demo: cannot write the CSV to {dir}/dir.csv: it is a folder"},
        {"a socket",
         [](const TempDir& d, const std::string& s) {
             const std::string socket = d / "socket";
             // Binding makes the socket's file, which stays after Python has ended, so the host
             // finds a socket that no process serves. The path has to fit the system's limit for
             // socket addresses, 108 bytes on Linux.
             const std::string command = "python3 -c \"import socket; socket.socket(socket.AF_UNIX).bind('" + socket + "')\"";
             // If the socket could not be made, this tells the failed setup apart from a wrong
             // answer of the host.
             EXPECT_EQ(std::system(command.c_str()), 0);
             return std::vector<std::string>{"run", s, "--csv", socket};
         },
         "vop-demo: cannot write the CSV to {dir}/socket: it is neither a regular file nor a device that takes writes"},
        {"a folder that takes no new file",
         [](const TempDir&, const std::string& s) {
             // /proc refuses new files even to root, whereas a folder with its write permission
             // removed would still take them from root. The expected message stops at the colon,
             // before the system's own reason.
             return std::vector<std::string>{"run", s, "--save", "/proc/self/p.vop"};
         },
         "vop-demo: cannot write the project file to /proc/self/p.vop: the folder /proc/self takes no new file: "},
    };
    for (const BadOutput& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir("outputs");
        std::filesystem::create_directory(dir / "sub");
        // The scene is a copy, so a host that did overwrite its input would damage only this
        // folder and not the example.
        const std::string scene = dir.Write("scene.toml", ReadFile(Example("named.toml")));
        const HostRun run = RunHost(c.args(dir, scene));
        EXPECT_EQ(run.exit, 1) << run.err;
        std::string message = c.message;
        // Replaces every "{dir}", 5 characters long; the message about the missing folder has two.
        // The loop ends because the folder's path does not contain "{dir}" itself.
        for (std::size_t at; (at = message.find("{dir}")) != std::string::npos;) message.replace(at, 5, dir.Path().string());
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        // Nothing ran, nothing was written, the scene is whole.
        EXPECT_TRUE(run.out.empty()) << run.out;
        // The example serves as the reference for the scene's bytes.
        EXPECT_EQ(ReadFile(scene), ReadFile(Example("named.toml")));
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
            const std::string name = entry.path().filename().string();
            // These are the names that the setup of some case makes. An output such as "out", or a
            // temporary file, is not among them and fails.
            EXPECT_TRUE(name == "scene.toml" || name == "sub" || name == "plain" || name == "dir.csv" ||
                        name == "link.svg" || name == "socket")
                << "left behind: " << name;
        }
    }
}

TEST(Outputs, AFailedRunLeavesTheOldFilesAsTheyWere) {
    TempDir dir("kept");
    const std::string csv = dir.Write("v.csv", "old values\n");
    // Too large to keep: refused when the run starts, after the outputs
    // were prepared.
    const HostRun run = RunHost({"run", Example("named.toml"), "--csv", csv, "--frames", "1000000", "--show",
                                 "sum,sum,sum,sum,sum,sum,sum,sum,sum,sum,sum,sum,sum,sum,sum,sum,sum,sum,sum,sum,sum,sum,sum"});
    EXPECT_EQ(run.exit, 1);
    EXPECT_EQ(ReadFile(csv), "old values\n");
    std::size_t files = 0;
    // Each regular file adds 1, so the old CSV alone gives the expected count; a temporary left
    // beside it would make 2.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 1u) << "a temporary file was left behind";
    // A good run replaces it, keeping its permissions.
    ::chmod(csv.c_str(), 0640);
    // 0640 was set just before, as it differs from the 0644 that a new file commonly gets; a
    // replacement with default permissions would show.
    ASSERT_EQ(RunHost({"run", Example("named.toml"), "--csv", csv}).exit, 0);
    EXPECT_EQ(ReadFile(csv).rfind("frame,", 0), 0u);
    // The word struct is needed here, because the function stat has the same name and hides the
    // type.
    struct stat st;
    ASSERT_EQ(::stat(csv.c_str(), &st), 0);
    // st_mode also holds the file type, so the mask keeps the nine permission bits: 0100640
    // becomes 0640.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Standard output or error closed by whoever started the host: the files
// the run opens must not take their numbers, or the table and the messages
// would be written into them. Each output is as a run with every
// descriptor open writes it.
TEST(Outputs, ClosedStandardDescriptorsAreNeverTakenByAnOutput) {
    TempDir dir("closed");
    const std::string host = ShellQuote(VOP_DEMO_EXE), scene = ShellQuote(Example("named.toml"));
    const std::string outputs = " --save " + ShellQuote(dir / "s.vop") + " --csv " + ShellQuote(dir / "v.csv");
    ASSERT_EQ(Shell(host + " run " + scene + " --save " + ShellQuote(dir / "ref.vop") + " --csv " +
                    ShellQuote(dir / "ref.csv") + " >/dev/null 2>&1"),
              0);
    for (const char* closed : {">&- 2>/dev/null", "2>&- >/dev/null", ">&- 2>&-", "<&- >/dev/null 2>&1"}) {
        SCOPED_TRACE(closed);
        EXPECT_EQ(Shell(host + " run " + scene + outputs + " " + closed), 0);
        EXPECT_EQ(ReadFile(dir / "s.vop"), ReadFile(dir / "ref.vop"));
        EXPECT_EQ(ReadFile(dir / "v.csv"), ReadFile(dir / "ref.csv"));
        EXPECT_EQ(Files(dir), (std::vector<std::string>{"ref.csv", "ref.vop", "s.vop", "v.csv"}));
    }
}

// A scene read from standard input is a file like any other: no output may
// replace it.
TEST(Outputs, TheFileOnStandardInputIsNeverAnOutput) {
    const std::string scene = ReadFile(Example("named.toml"));
    for (const char* option : {"--csv", "--svg", "--save"}) {
        SCOPED_TRACE(option);
        TempDir dir("stdin");
        const std::string same = dir.Write("same.toml", scene);
        const std::string command = ShellQuote(VOP_DEMO_EXE) + " run - " + option + " " + ShellQuote(same) + " < " +
                                    ShellQuote(same) + " > " + ShellQuote(dir / "out") + " 2> " + ShellQuote(dir / "err");
        EXPECT_EQ(Shell(command), 1);
        EXPECT_EQ(ReadFile(dir / "err").rfind("vop-demo: cannot write the ", 0), 0u) << ReadFile(dir / "err");
        EXPECT_NE(ReadFile(dir / "err").find(" to " + same + ": it is the input file (on standard input), which would be lost"),
                  std::string::npos)
            << ReadFile(dir / "err");
        EXPECT_EQ(ReadFile(same), scene);
        EXPECT_EQ(ReadFile(dir / "out"), "");
    }
    // Standard input that is not the output is no reason to refuse it.
    TempDir dir("stdin");
    const std::string other = dir.Write("other.toml", scene);
    EXPECT_EQ(Shell(ShellQuote(VOP_DEMO_EXE) + " run - --csv " + ShellQuote(dir / "v.csv") + " < " + ShellQuote(other) +
                    " > /dev/null 2>&1"),
              0);
    EXPECT_EQ(ReadFile(dir / "v.csv").rfind("frame,", 0), 0u);
}

// The file that replaces another takes its permission bits and nothing
// more: a set-user-ID or set-group-ID program replaced by the run's values
// is not left a program that runs as its owner.
TEST(Outputs, AReplacedFileKeepsOnlyItsPermissionBits) {
    const struct {
        mode_t before, after;
    } cases[] = {{04755, 0755}, {02750, 0750}, {06711, 0711}, {01644, 0644}, {0600, 0600}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.before));
        TempDir dir("mode");
        const std::string csv = dir.Write("v.csv", "old\n");
        ASSERT_EQ(::chmod(csv.c_str(), c.before), 0);
        ASSERT_EQ(RunHost({"run", Example("named.toml"), "--no-table", "--csv", csv}).exit, 0);
        struct stat st;
        ASSERT_EQ(::stat(csv.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.after);
        EXPECT_EQ(ReadFile(csv).rfind("frame,", 0), 0u);
    }
}

// Any name the folder takes, up to 255 bytes, is written; its temporary's
// name is shortened to fit, and two long names that start alike keep
// apart. One byte more is refused with the folder's reason.
TEST(Outputs, AnyNameTheFolderTakesIsWritten) {
    auto name = [](std::size_t bytes, const std::string& unit = "n") {
        std::string text;
        while (text.size() + unit.size() <= bytes - 4) text += unit;
        while (text.size() < bytes - 4) text += "n";
        return text + ".csv";
    };
    const std::string e = "\xC3\xA9";  // two bytes, one character
    for (const std::string& file : {name(230), name(231), name(235), name(255), name(255, e)}) {
        SCOPED_TRACE(file.size());
        TempDir dir("long");
        const std::string path = dir / file;
        dir.Write(demo::TemporaryName(file, 999999999), "stale\n");  // of a process that no longer runs
        const HostRun run = RunHost({"run", Example("named.toml"), "--no-table", "--csv", path});
        ASSERT_EQ(run.exit, 0) << run.err;
        EXPECT_EQ(ReadFile(path).rfind("frame,", 0), 0u);
        EXPECT_EQ(Files(dir), std::vector<std::string>{file}) << "a temporary was left, or the stale one not removed";
        for (const long pid : {1L, 4194304L, 2147483647L}) EXPECT_LE(demo::TemporaryName(file, pid).size(), 255u);
    }
    // Two outputs of 255 bytes that differ only at the end.
    TempDir dir("long");
    const std::string stem(247, 'n');
    const HostRun two = RunHost({"run", Example("named.toml"), "--no-table", "--csv", dir / (stem + "-one.csv"),
                                 "--svg", dir / (stem + "-two.svg")});
    ASSERT_EQ(two.exit, 0) << two.err;
    EXPECT_EQ(ReadFile(dir / (stem + "-one.csv")).rfind("frame,", 0), 0u);
    EXPECT_NE(ReadFile(dir / (stem + "-two.svg")).find("<svg"), std::string::npos);
    EXPECT_EQ(Files(dir).size(), 2u);
    const HostRun tooLong = RunHost({"run", Example("named.toml"), "--no-table", "--csv", dir / name(256)});
    EXPECT_EQ(tooLong.exit, 1);
    EXPECT_NE(tooLong.err.find("vop-demo: cannot write the CSV to " + dir / name(256) + ": File name too long"),
              std::string::npos)
        << tooLong.err;
}

}  // namespace
