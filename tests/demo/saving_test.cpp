// How the host writes its outputs and ends: every failure of a write is an
// error with its reason; an interrupted run leaves only the old files; the
// temporary files are its own, named so that a user knows them, and a
// later run clears those of ended processes only; a temporary swapped for
// a link is never written through; running out of memory is a message.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host_process.h"
#include "output_file.h"
#include "support.h"

namespace {

using demo_test::Example;
using demo_test::Files;
using demo_test::ReadFile;
using demo_test::Shell;
using demo_test::ShellQuote;
using demo_test::Start;
using demo_test::StartOptions;
using demo_test::TempDir;
using demo_test::Wait;
using demo_test::WaitFor;
namespace fs = std::filesystem;

std::string Host() { return ShellQuote(VOP_DEMO_EXE); }

[[maybe_unused]] StartOptions Limited(rlim_t memory) {
    StartOptions options;
    options.memoryLimit = memory;
    return options;
}

// A scene whose frames take a while: a chain of operators, the last shown.
const char kSlowScene[] = R"(frames = 1000000
[[channel]]
name = "one"
type = "vector"
value = [1, 0, 0]
)";

std::string SlowScene(const TempDir& dir) {
    std::string text = kSlowScene;
    for (int i = 0; i < 40; ++i) {
        text += "[[operator]]\nname = \"o" + std::to_string(i) + "\"\noperationType = 1\noperands = { v0 = \"" +
                (i == 0 ? std::string("one") : "o" + std::to_string(i - 1)) + "\", v1 = \"one\" }\n";
    }
    return dir.Write("slow.toml", text);
}

TEST(Saving, AFailedWriteIsAnErrorWithItsReason) {
    const std::string scene = ShellQuote(Example("named.toml"));
    const struct {
        const char* command;
        const char* message;
    } cases[] = {
        {"run {scene} > /dev/full", "vop-demo: cannot write the table to standard output: No space left on device\n"},
        {"run {scene} --csv - > /dev/full",
         "vop-demo: cannot write the CSV to standard output: No space left on device\n"},
        {"run {scene} --svg - > /dev/full",
         "vop-demo: cannot write the picture to standard output: No space left on device\n"},
        {"run {scene} --save - > /dev/full",
         "vop-demo: cannot write the project file to standard output: No space left on device\n"},
        {"run {scene} --no-table --csv /dev/full", "vop-demo: cannot write the CSV to /dev/full: No space left on device\n"},
        {"run {scene} --no-table --svg /dev/full",
         "vop-demo: cannot write the picture to /dev/full: No space left on device\n"},
        {"run {scene} --no-table --save /dev/full",
         "vop-demo: cannot write the project file to /dev/full: No space left on device\n"},
        {"check {scene} > /dev/full", "vop-demo: cannot write the report to standard output: No space left on device\n"},
        {"codes > /dev/full", "vop-demo: cannot write the codes to standard output: No space left on device\n"},
        {"codes 19 > /dev/full", "vop-demo: cannot write the codes to standard output: No space left on device\n"},
        {"help run > /dev/full", "vop-demo: cannot write the help to standard output: No space left on device\n"},
        {"--version > /dev/full", "vop-demo: cannot write the version to standard output: No space left on device\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        TempDir dir("full");
        std::string command = c.command;
        if (const std::size_t at = command.find("{scene}"); at != std::string::npos) command.replace(at, 7, scene);
        EXPECT_EQ(Shell("cd " + ShellQuote(dir.Path().string()) + " && " + Host() + " " + command + " 2> err"), 1);
        EXPECT_EQ(ReadFile(dir / "err"), c.message);
        EXPECT_EQ(Files(dir), std::vector<std::string>{"err"}) << "left behind";
    }
}

TEST(Saving, SpecialFilesAreWrittenAsTheyAre) {
    TempDir dir("special");
    const std::string scene = Example("named.toml");
    EXPECT_EQ(Shell(Host() + " run " + ShellQuote(scene) + " --no-table --csv /dev/null 2> " +
                    ShellQuote(dir / "err")), 0);
    EXPECT_EQ(ReadFile(dir / "err"), "vop-demo: wrote the values to /dev/null\n");
    // /dev/stdout is standard output: the CSV there, no table.
    EXPECT_EQ(Shell(Host() + " run " + ShellQuote(scene) + " --csv /dev/stdout > " + ShellQuote(dir / "out") +
                    " 2> " + ShellQuote(dir / "err")), 0);
    EXPECT_EQ(ReadFile(dir / "out").rfind("frame,moved.x", 0), 0u) << ReadFile(dir / "out");
    EXPECT_EQ(ReadFile(dir / "err"), "");
    EXPECT_EQ(Files(dir), (std::vector<std::string>{"err", "out"}));
}

// SIGINT and SIGTERM while the frames run and while an output is written:
// "interrupted", 130 or 143, and only the old files in the folder.
TEST(Saving, AnInterruptedRunLeavesOnlyTheOldFiles) {
    const struct {
        const char* what;
        int signal;
        int times;
        bool midWrite;
        int exit;
    } cases[] = {
        {"SIGINT mid-run", SIGINT, 1, false, 130},
        {"SIGTERM mid-run", SIGTERM, 1, false, 143},
        {"SIGINT twice mid-run", SIGINT, 2, false, 130},
        {"SIGINT mid-write", SIGINT, 1, true, 130},
        {"SIGTERM mid-write", SIGTERM, 1, true, 143},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir("interrupted");
        const std::string scene = SlowScene(dir);
        dir.Write("v.csv", "old values\n");
        dir.Write("v.svg", "old picture\n");
        dir.Write("v.vop", "old project\n");
        std::vector<std::string> args = {"run", scene, "--show", "o39", "--no-table", "--svg", dir / "v.svg",
                                         "--save", dir / "v.vop", "--csv"};
        int reader = -1;
        if (c.midWrite) {
            // The CSV goes to a named pipe that is read only a little: the
            // host is then writing it, with the picture and the project
            // file written or being written to their temporaries.
            ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
            args.push_back(dir / "pipe");
            args.push_back("--frames");
            args.push_back("200000");
        } else {
            args.push_back(dir / "v.csv");
        }
        const pid_t host = Start(args, dir);
        if (c.midWrite) {
            reader = ::open((dir / "pipe").c_str(), O_RDONLY);
            ASSERT_GE(reader, 0);
            char some[4096];
            ASSERT_GT(::read(reader, some, sizeof some), 0);
        } else {
            // Once its temporaries are there, the host runs the frames.
            ASSERT_TRUE(WaitFor([&] {
                return fs::exists(dir / demo::TemporaryName("v.csv", host)) &&
                       fs::exists(dir / demo::TemporaryName("v.vop", host));
            }));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        for (int i = 0; i < c.times; ++i) ::kill(host, c.signal);
        EXPECT_EQ(Wait(host), c.exit);
        if (reader >= 0) ::close(reader);
        // Two signals at once may end the run before it says so: the
        // second ends it wherever it is (the next test).
        if (c.times == 1) {
            EXPECT_NE(ReadFile(dir / "host.err").find("vop-demo: interrupted\n"), std::string::npos)
                << ReadFile(dir / "host.err");
        }
        EXPECT_EQ(ReadFile(dir / "v.csv"), "old values\n");
        EXPECT_EQ(ReadFile(dir / "v.svg"), "old picture\n");
        EXPECT_EQ(ReadFile(dir / "v.vop"), "old project\n");
        std::vector<std::string> expected = {"host.err", "host.out", "slow.toml", "v.csv", "v.svg", "v.vop"};
        if (c.midWrite) expected.insert(expected.begin() + 2, "pipe");
        EXPECT_EQ(Files(dir), expected);
    }
}

// Fills a pipe or a FIFO through this descriptor until it takes no more,
// so that the next write to it blocks until it is read.
void FillPipe(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    ASSERT_EQ(::fcntl(fd, F_SETFL, flags | O_NONBLOCK), 0);
    const std::string some(4096, 'x');
    while (::write(fd, some.data(), some.size()) > 0) {
    }
    ASSERT_EQ(errno, EAGAIN);
    // Writes of a process that shares it block again.
    ASSERT_EQ(::fcntl(fd, F_SETFL, flags), 0);
}

// Whether a process has a single thread left and it waits in a write to a
// pipe that no one reads.
bool BlockedInAPipeWrite(pid_t process) {
    const std::string proc = "/proc/" + std::to_string(process);
    std::error_code ec;
    const auto tasks = std::distance(fs::directory_iterator(proc + "/task", ec), fs::directory_iterator());
    // "pipe_write", or "anon_pipe_write" in later kernels.
    return !ec && tasks == 1 && ReadFile(proc + "/wchan").find("pipe_write") != std::string::npos;
}

// A second SIGINT or SIGTERM ends the run at once, wherever it is: here
// the first made the host stop, and it waits to say so on a standard error
// that no one reads (its temporaries still there). The second must remove
// them before it ends.
TEST(Saving, ASecondInterruptEndsAtOnceAndStillRemovesTheTemporaries) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
        TempDir dir("twice");
        const std::string scene = SlowScene(dir);
        dir.Write("v.csv", "old values\n");
        int errors[2];
        ASSERT_EQ(::pipe(errors), 0);
        FillPipe(errors[1]);
        StartOptions errorsToPipe;
        errorsToPipe.errors = errors[1];
        const pid_t host = Start({"run", scene, "--show", "o39", "--no-table", "--no-progress", "--csv", dir / "v.csv"},
                                 dir, errorsToPipe);
        ::close(errors[1]);
        ASSERT_TRUE(WaitFor([&] { return fs::exists(dir / demo::TemporaryName("v.csv", host)); }));
        ::kill(host, signal);
        const bool blocked = WaitFor([&] { return BlockedInAPipeWrite(host); });
        EXPECT_TRUE(blocked) << "the host did not stop to tell it was interrupted";
        EXPECT_TRUE(fs::exists(dir / demo::TemporaryName("v.csv", host))) << "removed before the second signal";
        ::kill(host, signal);
        EXPECT_EQ(Wait(host), 128 + signal);
        ::close(errors[0]);
        EXPECT_EQ(ReadFile(dir / "v.csv"), "old values\n");
        EXPECT_EQ(Files(dir), (std::vector<std::string>{"host.out", "slow.toml", "v.csv"}));
    }
}

// Whether a process waits in the kernel in one of these functions.
bool WaitsIn(pid_t process, std::initializer_list<const char*> functions) {
    const std::string wchan = ReadFile("/proc/" + std::to_string(process) + "/wchan");
    for (const char* f : functions) {
        if (wchan.find(f) != std::string::npos) return true;
    }
    return false;
}

// Interrupted while a named pipe is written or waits for its reader: the
// pipe is written before any file takes its place, so every old file stays,
// and the run says "interrupted" and nothing else (no failed write, no
// "Interrupted system call"). In the first case the pipe is full, with the
// project file's temporary already synced; in the second no one opens it.
TEST(Saving, AnInterruptWhileAPipeIsWrittenOrOpenedLeavesEveryOldFile) {
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full ? "the pipe full" : "no reader");
        TempDir dir("pipe");
        dir.Write("v.svg", "old picture\n");
        dir.Write("v.vop", "old project\n");
        ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
        int fifo = -1;
        if (full) {
            fifo = ::open((dir / "pipe").c_str(), O_RDWR);
            ASSERT_GE(fifo, 0);
            FillPipe(fifo);
        }
        const pid_t host = Start({"run", Example("named.toml"), "--no-table", "--save", dir / "v.vop", "--csv",
                                  dir / "pipe", "--svg", dir / "v.svg"},
                                 dir);
        if (full) {
            EXPECT_TRUE(WaitFor([&] { return BlockedInAPipeWrite(host); }));
        } else {
            EXPECT_TRUE(WaitFor([&] { return WaitsIn(host, {"wait_for_partner", "fifo_open", "pipe_wait"}); }));
        }
        ::kill(host, SIGINT);
        EXPECT_EQ(Wait(host), 130);
        if (fifo >= 0) ::close(fifo);
        EXPECT_EQ(ReadFile(dir / "host.err"), "vop-demo: interrupted\n");
        EXPECT_EQ(ReadFile(dir / "v.vop"), "old project\n");
        EXPECT_EQ(ReadFile(dir / "v.svg"), "old picture\n");
        EXPECT_EQ(Files(dir), (std::vector<std::string>{"host.err", "host.out", "pipe", "v.svg", "v.vop"}));
    }
}

// A process killed outright leaves its temporary, named after the output
// and the process; the next run that writes that output removes the
// temporaries of processes that no longer run, and no other.
TEST(Saving, TemporariesOfEndedProcessesAreClearedAndNoOthers) {
    TempDir dir("stale");
    const std::string scene = SlowScene(dir);
    const pid_t killed = Start({"run", scene, "--show", "o39", "--no-table", "--csv", dir / "v.csv"}, dir);
    const std::string left = demo::TemporaryName("v.csv", killed);
    ASSERT_EQ(left, ".v.csv.vop-demo-" + std::to_string(killed) + ".tmp");
    ASSERT_TRUE(WaitFor([&] { return fs::exists(dir / left); }));
    ::kill(killed, SIGKILL);
    EXPECT_EQ(Wait(killed), 128 + SIGKILL);
    ASSERT_TRUE(fs::exists(dir / left));
    // A temporary of a process that still runs (this one), one of another
    // output, and files of the user's that only look like temporaries:
    // without a process number, or with one this program never writes.
    const std::string running = demo::TemporaryName("v.csv", ::getpid());
    const std::string other = demo::TemporaryName("w.csv", killed);
    const std::vector<std::string> kept = {running,
                                           other,
                                           ".v.csv.vop-demo-.tmp",
                                           ".v.csv.vop-demo-0.tmp",
                                           ".v.csv.vop-demo-0" + std::to_string(killed) + ".tmp",
                                           ".v.csv.vop-demo-+" + std::to_string(killed) + ".tmp",
                                           ".v.csv.vop-demo-" + std::to_string(killed) + "x.tmp",
                                           ".v.csv.vop-demo-99999999999.tmp",
                                           ".v.csv.vop-demo-4294967297.tmp"};
    for (const std::string& name : kept) dir.Write(name, "the user's " + name + "\n");
    ASSERT_EQ(Shell(Host() + " run " + ShellQuote(Example("named.toml")) + " --no-table --csv " +
                    ShellQuote(dir / "v.csv") + " 2>/dev/null"), 0);
    EXPECT_FALSE(fs::exists(dir / left));
    for (const std::string& name : kept) EXPECT_EQ(ReadFile(dir / name), "the user's " + name + "\n") << name;
    EXPECT_EQ(ReadFile(dir / "v.csv").rfind("frame,", 0), 0u);
}

// A closed pipe ends the host quietly, as it ends every tool, and takes its
// temporaries with it: here the table's reader is gone before the table is
// written, with the CSV's and the project file's temporaries ready.
TEST(Saving, AClosedPipeLeavesNoTemporary) {
    TempDir dir("pipe");
    dir.Write("v.csv", "old values\n");
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    ::close(pipe[0]);
    StartOptions toClosedPipe;
    toClosedPipe.output = pipe[1];
    const pid_t host =
        Start({"run", Example("named.toml"), "--csv", dir / "v.csv", "--save", dir / "v.vop"}, dir, toClosedPipe);
    ::close(pipe[1]);
    EXPECT_EQ(Wait(host), 128 + SIGPIPE);
    EXPECT_EQ(ReadFile(dir / "host.err"), "");
    EXPECT_EQ(ReadFile(dir / "v.csv"), "old values\n");
    EXPECT_EQ(Files(dir), (std::vector<std::string>{"host.err", "v.csv"}));
}

// Another writer of the folder replaces the temporary with a link to a file
// of its own while the host saves: the save fails, the target's old file
// whole, or the target gets the run's values; the linked file is never
// written, the target never a link.
TEST(Saving, ATemporarySwappedForALinkIsNeverWrittenThrough) {
    TempDir dir("swap");
    const std::string victim = dir.Write("victim", "not the host's\n");
    const std::string scene = dir.Write("scene.toml", "frames = 20000\n" + ReadFile(Example("named.toml")).substr(
                                                                            ReadFile(Example("named.toml")).find("[")));
    std::atomic<bool> stop{false};
    std::atomic<int> swaps{0};
    std::thread swapper([&] {
        while (!stop) {
            std::error_code ec;
            for (const auto& entry : fs::directory_iterator(dir.Path(), ec)) {
                long pid = 0;
                const std::string name = entry.path().filename().string();
                if (!demo::IsTemporaryOf(name, "out.csv", &pid) || entry.is_symlink(ec)) continue;
                const std::string link = dir / ("link-" + std::to_string(swaps));
                fs::create_symlink(victim, link, ec);
                if (!ec && ::rename(link.c_str(), entry.path().c_str()) == 0) ++swaps;
            }
        }
    });
    int failed = 0, written = 0;
    for (int run = 0; run < 20; ++run) {
        dir.Write("out.csv", "old values\n");
        const int exit = Shell(Host() + " run " + ShellQuote(scene) + " --no-table --csv " + ShellQuote(dir / "out.csv") +
                               " 2> " + ShellQuote(dir / "err"));
        const std::string err = ReadFile(dir / "err");
        EXPECT_EQ(ReadFile(victim), "not the host's\n");
        EXPECT_FALSE(fs::is_symlink(dir / "out.csv"));
        if (exit == 0) {
            ++written;
            EXPECT_EQ(ReadFile(dir / "out.csv").rfind("frame,moved.x", 0), 0u);
        } else {
            ++failed;
            EXPECT_EQ(exit, 1);
            // Named by the output's path, and the old file whole.
            EXPECT_EQ(err, "vop-demo: cannot write the CSV to " + dir / "out.csv" +
                               ": the file being written was replaced by another writer of the folder\n");
            EXPECT_EQ(ReadFile(dir / "out.csv"), "old values\n");
        }
    }
    stop = true;
    swapper.join();
    EXPECT_EQ(failed + written, 20);
    EXPECT_GT(swaps.load(), 0) << "the other writer never found a temporary";
}

#if defined(__SANITIZE_ADDRESS__)
#define DEMO_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DEMO_TEST_ASAN 1
#endif
#endif

TEST(Saving, RunningOutOfMemoryIsAMessage) {
#if defined(DEMO_TEST_ASAN)
    GTEST_SKIP() << "AddressSanitizer reserves far more address space than the limit this test sets";
#else
    TempDir dir("memory");
    std::string text;
    for (int i = 0; text.size() < (std::size_t{24} << 20); ++i) {
        text += "[[channel]]\nname = \"v" + std::to_string(i) + "\"\ntype = \"vector\"\nvalue = [1, 2, 3]\n";
    }
    const std::string scene = dir.Write("big.toml", text);
    // Its 340,000 channels take more than 128 MiB.
    const pid_t host = Start({"check", scene}, dir, Limited(rlim_t{128} << 20));
    EXPECT_EQ(Wait(host), 1);
    EXPECT_EQ(ReadFile(dir / "host.err"),
              "vop-demo: out of memory: the input needs more memory than this process may have\n");
#endif
}

// A scene full of mistakes is checked in the memory its text and the
// messages shown take, not those of every mistake: a million channels
// without a type (12 MB) fit in 256 MiB, which keeping a message for each
// would take more than.
TEST(Memory, AScenesMistakesAreCountedWithoutKeepingEveryMessage) {
#if defined(DEMO_TEST_ASAN)
    GTEST_SKIP() << "AddressSanitizer reserves far more address space than the limit this test sets";
#else
    TempDir dir("mistakes");
    std::string text;
    for (int i = 0; i < 1000000; ++i) text += "[[channel]]\n";
    const std::string scene = dir.Write("mistakes.toml", text);
    const pid_t host = Start({"check", scene}, dir, Limited(rlim_t{256} << 20));
    EXPECT_EQ(Wait(host), 1);
    const std::string err = ReadFile(dir / "host.err");
    EXPECT_EQ(err.substr(err.rfind("... and ")),
              "... and 999900 more errors, not shown (--all-diagnostics shows every one)\n" + scene +
                  ": 1000000 errors\n");
#endif
}

}  // namespace
