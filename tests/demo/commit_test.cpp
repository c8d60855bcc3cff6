// How a run's outputs take the places of their old files, step by step: the
// host runs with a preloaded library (commit_shim.cpp) that logs its fsyncs
// and renames and, at a chosen one, sends it signals, makes the call fail,
// swaps the file about to be renamed for a link, or swaps its folder for a
// link to another. Whatever happens, no file was replaced or
// every output is new, nothing is written outside the folder asked for,
// and the message says which.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host_process.h"
#include "support.h"

namespace {

using demo_test::Example;
using demo_test::Files;
using demo_test::ReadFile;
using demo_test::ShimEnvironment;
using demo_test::Start;
using demo_test::StartOptions;
using demo_test::TempDir;
using demo_test::Wait;
namespace fs = std::filesystem;

const char kOldProject[] = "old project\n", kOldValues[] = "old values\n", kOldPicture[] = "old picture\n";

struct Outcome {
    int exit = -1;
    std::string err;
    std::vector<std::string> log;  // the library's lines
};

// A run of named.toml writing the project file, the CSV and the picture (in
// that order) to a folder, with the library's actions.
class Commit : public ::testing::Test {
protected:
    // The folder the outputs go to, with their old files.
    std::string Folder() const { return dir_.Path().string(); }
    void WriteOldFiles() const {
        dir_.Write("v.vop", kOldProject);
        dir_.Write("v.csv", kOldValues);
        dir_.Write("v.svg", kOldPicture);
    }

    Outcome Run(const std::string& actions, bool exchange = true, const std::string& folder = "",
                const std::string& picture = "") {
        const std::string at = folder.empty() ? Folder() : folder;
        fs::remove(logs_ / "shim.log");
        StartOptions options;
        options.environment = ShimEnvironment(logs_ / "shim.log", actions, exchange);
        const pid_t host = Start({"run", Example("named.toml"), "--no-table", "--save", at + "/v.vop", "--csv",
                                  at + "/v.csv", "--svg", picture.empty() ? at + "/v.svg" : picture},
                                 logs_, options);
        Outcome outcome;
        outcome.exit = Wait(host);
        outcome.err = ReadFile(logs_ / "host.err");
        std::istringstream lines(ReadFile(logs_ / "shim.log"));
        for (std::string line; std::getline(lines, line);) outcome.log.push_back(line);
        return outcome;
    }

    // The messages of a run that wrote all three to the folder.
    std::string Wrote(const std::string& folder = "") const {
        const std::string at = folder.empty() ? Folder() : folder;
        return "vop-demo: saved the graph as built, before its first frame, to " + at + "/v.vop\n" +
               "vop-demo: wrote the values to " + at + "/v.csv\n" + "vop-demo: wrote the picture to " + at + "/v.svg\n";
    }

    static void ExpectOld(const std::string& folder) {
        EXPECT_EQ(ReadFile(folder + "/v.vop"), kOldProject);
        EXPECT_EQ(ReadFile(folder + "/v.csv"), kOldValues);
        EXPECT_EQ(ReadFile(folder + "/v.svg"), kOldPicture);
    }
    static void ExpectNew(const std::string& folder) {
        EXPECT_EQ(ReadFile(folder + "/v.vop").rfind("KELP", 0), 0u);
        EXPECT_EQ(ReadFile(folder + "/v.csv").rfind("frame,", 0), 0u);
        EXPECT_NE(ReadFile(folder + "/v.svg").find("<svg"), std::string::npos);
    }
    // "{dir}" in a message stands for the folder.
    std::string Expand(std::string text) const {
        for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, Folder());
        return text;
    }

    TempDir dir_{"commit"};
    TempDir logs_{"commit-logs"};
};

// The identity ("DEV:INO") a line of the library's log names.
std::string Identity(const std::string& line) {
    std::istringstream words(line);
    std::string call, identity;
    words >> call >> identity;
    return identity;
}

// Every file renamed into place was synced before the first rename, and the
// folder after the last: the run never makes a name lasting for bytes that
// may not be on the disk, nor leaves a rename to chance.
TEST_F(Commit, EveryTemporaryIsSyncedBeforeTheFirstRenameAndTheFolderAfterTheLast) {
    for (const bool old : {true, false}) {
        SCOPED_TRACE(old ? "over old files" : "new files");
        fs::remove_all(Folder());
        fs::create_directories(Folder());
        if (old) WriteOldFiles();
        const Outcome run = Run("");
        ASSERT_EQ(run.exit, 0) << run.err;
        EXPECT_EQ(run.err, Wrote());
        ExpectNew(Folder());
        EXPECT_EQ(Files(Folder()), (std::vector<std::string>{"v.csv", "v.svg", "v.vop"}));
        std::set<std::string> synced;
        std::size_t firstRename = run.log.size(), lastRename = 0, renames = 0;
        for (std::size_t i = 0; i < run.log.size(); ++i) {
            const std::string& line = run.log[i];
            if (line.rfind("fsync ", 0) == 0 && line.back() == 'f' && i < firstRename) synced.insert(Identity(line));
            if (line.rfind("rename ", 0) == 0) {
                firstRename = std::min(firstRename, i);
                lastRename = i;
                ++renames;
                EXPECT_EQ(synced.count(Identity(line)), 1u) << "renamed before it was synced: " << line;
            }
        }
        EXPECT_EQ(renames, 3u);
        EXPECT_EQ(synced.size(), 3u);
        bool folderSynced = false;
        for (std::size_t i = lastRename + 1; i < run.log.size(); ++i) folderSynced = folderSynced || run.log[i].back() == 'd';
        EXPECT_TRUE(folderSynced) << "the folder was not synced after the last rename";
    }
}

// SIGINT and SIGTERM at each step: before the first rename nothing is
// replaced; once the renames began, every output takes its place before
// the run stops (and says so), also when a second signal asks to stop at
// once.
TEST_F(Commit, AnInterruptAtEachStepLeavesEveryOldFileOrEveryOutputNew) {
    const struct {
        const char* step;
        const char* actions;
        int exit;
        bool replaced;
        bool twice;
    } cases[] = {
        {"as the first temporary is synced", "fsync:1:signal:INT", 130, false, false},
        {"as the last temporary is synced", "fsync:3:signal:TERM", 143, false, false},
        {"as the first output takes its place", "rename:1:signal:INT", 130, true, false},
        // Which of the two comes first once they are let through is the
        // kernel's choice: the second decides the exit code.
        {"twice, between two outputs taking their places", "rename:2:signal:INT,TERM", 0, true, true},
        {"as the last output takes its place", "rename:3:signal:TERM", 143, true, false},
        {"as the folder is synced", "fsync:4:signal:INT", 130, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        fs::remove_all(Folder());
        fs::create_directories(Folder());
        WriteOldFiles();
        const Outcome run = Run(c.actions);
        if (c.twice) {
            EXPECT_TRUE(run.exit == 130 || run.exit == 143) << run.exit;
        } else {
            EXPECT_EQ(run.exit, c.exit) << run.err;
        }
        if (c.replaced) {
            ExpectNew(Folder());
            // A second signal ends the run at once, once all are in place.
            if (!c.twice) {
                EXPECT_EQ(run.err, Wrote() + "vop-demo: interrupted\n");
            }
            EXPECT_EQ(run.err.find("cannot"), std::string::npos) << run.err;
        } else {
            ExpectOld(Folder());
            EXPECT_EQ(run.err, "vop-demo: interrupted\n");
        }
        EXPECT_EQ(Files(Folder()), (std::vector<std::string>{"v.csv", "v.svg", "v.vop"})) << "a temporary was left";
    }
}

// A write, a sync or a rename that fails: the old files stay (those already
// replaced are put back), and where one cannot be put back, or the file
// system cannot exchange names, the message says which were replaced.
TEST_F(Commit, AFailedOutputLeavesEveryOldFileOrSaysWhichWereReplaced) {
    const struct {
        const char* what;
        const char* actions;
        bool exchange;
        const char* picture;  // the picture's path, when not the folder's
        int exit;
        std::string message;  // "{dir}" is the folder
        const char* project;  // what each file is after: "old", "new", or "" for the special file
        const char* values;
        const char* drawn;
    } cases[] = {
        {"the picture to a full device", "", true, "/dev/full", 1,
         "vop-demo: cannot write the picture to /dev/full: No space left on device\n", "old", "old", ""},
        {"the CSV's sync", "fsync:2:fail:5", true, nullptr, 1,
         "vop-demo: cannot write the CSV to {dir}/v.csv: Input/output error\n", "old", "old", "old"},
        {"the CSV's rename, after the project file's", "rename:2:fail:5", true, nullptr, 1,
         "vop-demo: cannot write the CSV to {dir}/v.csv: Input/output error; no file was replaced\n", "old",
         "old", "old"},
        {"the CSV's rename, and putting the project file back", "rename:2:fail:5;rename:3:fail:5", true, nullptr, 1,
         "vop-demo: cannot write the CSV to {dir}/v.csv: Input/output error; the project file ({dir}/v.vop) was "
         "replaced, the CSV ({dir}/v.csv) and the picture ({dir}/v.svg) were not\n",
         "new", "old", "old"},
        {"the CSV's rename where names cannot be exchanged", "rename:4:fail:5", false, nullptr, 1,
         "vop-demo: cannot write the CSV to {dir}/v.csv: Input/output error; the project file ({dir}/v.vop) was "
         "replaced, the CSV ({dir}/v.csv) and the picture ({dir}/v.svg) were not\n",
         "new", "old", "old"},
        {"nothing, where names cannot be exchanged", "", false, nullptr, 0, "", "new", "new", "new"},
        {"the folder's sync after the renames", "fsync:4:fail:5", true, nullptr, 1,
         "vop-demo: wrote the project file to {dir}/v.vop, but cannot flush its folder to the disk: Input/output "
         "error\n",
         "new", "new", "new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Folder());
        fs::create_directories(Folder());
        WriteOldFiles();
        const Outcome run = Run(c.actions, c.exchange, "", c.picture != nullptr ? c.picture : "");
        EXPECT_EQ(run.exit, c.exit);
        EXPECT_EQ(run.err, c.exit == 0 ? Wrote() : Expand(c.message));
        const std::pair<const char*, std::string> files[] = {{c.project, "v.vop"}, {c.values, "v.csv"}, {c.drawn, "v.svg"}};
        const std::map<std::string, std::string> old = {{"v.vop", kOldProject}, {"v.csv", kOldValues}, {"v.svg", kOldPicture}};
        const std::map<std::string, std::string> fresh = {{"v.vop", "KELP"}, {"v.csv", "frame,"}, {"v.svg", "<?xml"}};
        for (const auto& [state, name] : files) {
            if (std::string(state) == "old") {
                EXPECT_EQ(ReadFile(dir_ / name), old.at(name)) << name;
            } else if (std::string(state) == "new") {
                EXPECT_EQ(ReadFile(dir_ / name).rfind(fresh.at(name), 0), 0u) << name;
            }
        }
        EXPECT_EQ(Files(Folder()), (std::vector<std::string>{"v.csv", "v.svg", "v.vop"})) << "a temporary was left";
    }
}

// Another writer of the folder replaces the temporary with a link just
// before it is renamed: the link may take the target's place for an
// instant, but it is put back at once, so the target keeps its old
// content (or stays absent); the linked file is never written.
TEST_F(Commit, ATemporarySwappedForALinkJustBeforeItsRenameLeavesTheTargetAsItWas) {
    TempDir elsewhere("commit-victim");
    const std::string victim = elsewhere.Write("victim", "not the host's\n");
    for (const bool old : {true, false}) {
        SCOPED_TRACE(old ? "over an old file" : "no file there");
        fs::remove_all(Folder());
        fs::create_directories(Folder());
        if (old) WriteOldFiles();
        const Outcome run = Run("rename:2:swap:" + victim);
        EXPECT_EQ(run.exit, 1);
        EXPECT_EQ(run.err, Expand("vop-demo: cannot write the CSV to {dir}/v.csv: the file being written was replaced by "
                                  "another writer of the folder; no file was replaced\n"));
        EXPECT_EQ(ReadFile(victim), "not the host's\n");
        if (old) {
            ExpectOld(Folder());
        } else {
            EXPECT_FALSE(fs::exists(dir_ / "v.vop"));
            EXPECT_FALSE(fs::exists(dir_ / "v.csv"));
        }
        // Only the other writer's link is left, under the temporary's name.
        for (const std::string& name : Files(Folder())) {
            if (name == "v.vop" || name == "v.csv" || name == "v.svg") {
                EXPECT_FALSE(fs::is_symlink(dir_ / name)) << name;
            } else {
                EXPECT_TRUE(fs::is_symlink(dir_ / name)) << "left behind: " << name;
            }
        }
    }
}

// The folder swapped for a link to another while the outputs are being
// committed: nothing is ever written in the other folder, and the run,
// which cannot say its files are where their paths lead, fails: with
// every old file back when it sees the swap before the renames are
// through, saying where they went when it sees it after.
TEST_F(Commit, AFolderSwappedForALinkWhileCommittingTakesNoWriteElsewhere) {
    const struct {
        const char* step;
        const char* call;
        bool replaced;
        const char* message;
    } cases[] = {
        {"before the renames", "fsync:1",
         false, "vop-demo: cannot write the project file to {work}/v.vop: the folder {work} was replaced while the run "
                "wrote it (it is not the folder the run began in)\n"},
        {"as the first output takes its place", "rename:1", false,
         "vop-demo: cannot write the project file to {work}/v.vop: it was replaced as it took its place (its name or a "
         "folder on its path, by another writer); no file was replaced\n"},
        {"once all are in place", "fsync:4", true,
         "vop-demo: cannot write the project file to {work}/v.vop: it was written, but its path was replaced since "
         "(its name or a folder on its path, by another writer) and leads elsewhere now\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        fs::remove_all(Folder());
        fs::create_directories(dir_ / "work");
        fs::create_directories(dir_ / "elsewhere");
        fs::create_directory_symlink(dir_ / "elsewhere", dir_ / "spare");
        for (const auto& [name, text] : {std::pair<const char*, const char*>{"v.vop", kOldProject},
                                         {"v.csv", kOldValues},
                                         {"v.svg", kOldPicture}}) {
            std::ofstream(dir_ / ("work/" + std::string(name))) << text;
        }
        const std::string work = dir_ / "work";
        const Outcome run = Run(std::string(c.call) + ":exchange:" + work + "," + (dir_ / "spare"), true, work);
        EXPECT_EQ(run.exit, 1);
        std::string message = c.message;
        for (std::size_t at; (at = message.find("{work}")) != std::string::npos;) message.replace(at, 6, work);
        EXPECT_EQ(run.err, message);
        // The folder written in is now "spare"; "work" leads elsewhere.
        ASSERT_TRUE(fs::is_symlink(work));
        if (c.replaced) {
            ExpectNew(dir_ / "spare");
        } else {
            ExpectOld(dir_ / "spare");
        }
        EXPECT_EQ(Files(dir_ / "spare"), (std::vector<std::string>{"v.csv", "v.svg", "v.vop"}));
        EXPECT_EQ(Files(dir_ / "elsewhere"), std::vector<std::string>{}) << "written outside the folder";
    }
}

}  // namespace
