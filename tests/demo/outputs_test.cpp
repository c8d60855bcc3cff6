// The outputs of a run are checked before it starts: never the input nor
// another output, not a folder, in a folder that takes a new file; the
// reason is given, nothing is run or written, and an old file stays whole.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support.h"

namespace {

using demo_test::Example;
using demo_test::HostRun;
using demo_test::ReadFile;
using demo_test::RunHost;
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

}  // namespace
