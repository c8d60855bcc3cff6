// Another writer racing the host for the path of an output: a folder on the
// path, a device or a named pipe swapped for a link while the host writes.
//
// Two racers. The first stops the host (SIGSTOP) at a random moment of its
// run and looks at what it holds open: when it holds the folder (or the
// device, or the pipe) its path named when the run began, the racer swaps
// that part of the path for a link to somewhere else and lets the host go
// on. Such a run must fail, naming the output, and must have written
// nothing outside the folder asked for; a run left alone must succeed. The
// second swaps a device or a pipe for a link to a file, and back, as fast
// as it can while the host runs: the file must never be written. Each runs
// a bounded number of times.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <random>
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
using demo_test::Start;
using demo_test::TempDir;
using demo_test::Wait;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A scene whose run takes some tens of milliseconds, most of them with its
// output open.
std::string Scene(const TempDir& dir) {
    const std::string named = ReadFile(Example("named.toml"));
    return dir.Write("scene.toml", "frames = 10000\n" + named.substr(named.find('[')));
}

bool Exchange(const std::string& a, const std::string& b) {
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

// The state letter of a process ("R", "S", "T" stopped, "Z" ended).
char State(pid_t process) {
    const std::string stat = ReadFile("/proc/" + std::to_string(process) + "/stat");
    const std::size_t at = stat.rfind(')');
    return at == std::string::npos || at + 2 >= stat.size() ? 'Z' : stat[at + 2];
}

// Whether a process holds a descriptor open on this file.
bool Holds(pid_t process, const struct stat& file) {
    const std::string fds = "/proc/" + std::to_string(process) + "/fd";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fds, ec)) {
        struct stat st;
        if (::stat(entry.path().c_str(), &st) == 0 && st.st_dev == file.st_dev && st.st_ino == file.st_ino) return true;
    }
    return false;
}

struct Stopped {
    bool swapped = false;
    int exit = -1;
    std::string err;
};

// Runs the host, stops it after the delay, swaps when holds() says so, and
// lets it end.
Stopped RunStopped(const std::vector<std::string>& args, const TempDir& logs, Clock::duration delay,
                   const std::function<bool(pid_t)>& holds, const std::function<void()>& swap) {
    Stopped run;
    const pid_t host = Start(args, logs);
    std::this_thread::sleep_for(delay);
    ::kill(host, SIGSTOP);
    char state = State(host);
    for (int i = 0; i < 2000 && state != 'T' && state != 't' && state != 'Z'; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        state = State(host);
    }
    if (state != 'Z' && holds(host)) {
        swap();
        run.swapped = true;
    }
    ::kill(host, SIGCONT);
    run.exit = Wait(host);
    run.err = ReadFile(logs / "host.err");
    return run;
}

// How long an unraced run of the host takes here.
Clock::duration Duration(const std::vector<std::string>& args, const TempDir& logs) {
    const auto start = Clock::now();
    EXPECT_EQ(Wait(Start(args, logs)), 0) << ReadFile(logs / "host.err");
    return Clock::now() - start;
}

// Stopped runs until enough were swapped (or the bound is reached), each
// checked by check(run).
void Race(const std::vector<std::string>& args, const TempDir& logs, const std::function<void()>& prepare,
          const std::function<bool(pid_t)>& holds, const std::function<void()>& swap,
          const std::function<void(const Stopped&)>& check) {
    prepare();
    const Clock::duration length = Duration(args, logs);
    std::mt19937 random(29);
    std::uniform_int_distribution<long long> when(0, std::chrono::duration_cast<std::chrono::microseconds>(length).count());
    int swapped = 0, runs = 0;
    for (; runs < 40 && (swapped < 5 || runs < 10); ++runs) {
        prepare();
        const Stopped run = RunStopped(args, logs, std::chrono::microseconds(when(random)), holds, swap);
        SCOPED_TRACE(run.swapped ? "swapped while the host held it" : "left alone");
        check(run);
        swapped += run.swapped;
        if (::testing::Test::HasFailure()) break;
    }
    if (!::testing::Test::HasFailure()) {
        EXPECT_GE(swapped, 3) << "in " << runs << " runs the racer seldom found the host holding its output";
    }
}

// The folder of an output swapped for a link to another folder once the host
// has it open: the run fails, nothing is written in the other folder and no
// temporary is left in either.
TEST(Races, AFolderSwappedForALinkTakesNoWriteElsewhere) {
    TempDir dir("race-folder"), logs("race-folder-logs");
    const std::string work = dir / "work", spare = dir / "spare", elsewhere = dir / "elsewhere";
    const std::vector<std::string> args = {"run", Scene(logs), "--no-table", "--csv", work + "/out.csv"};
    struct stat folder;
    auto prepare = [&] {
        fs::remove_all(work);
        fs::remove_all(spare);
        fs::remove_all(elsewhere);
        fs::create_directories(work);
        fs::create_directories(elsewhere);
        fs::create_directory_symlink(elsewhere, spare);
        std::ofstream(work + "/out.csv") << "old\n";
        ASSERT_EQ(::stat(work.c_str(), &folder), 0);
    };
    auto holds = [&](pid_t host) {
        return Holds(host, folder) || fs::exists(work + "/" + demo::TemporaryName("out.csv", host));
    };
    Race(args, logs, prepare, holds, [&] { ASSERT_TRUE(Exchange(work, spare)); },
         [&](const Stopped& run) {
             EXPECT_EQ(Files(elsewhere), std::vector<std::string>{}) << "written outside the folder";
             if (run.swapped) {
                 EXPECT_EQ(run.exit, 1) << "a success told of a file its path no longer leads to";
                 EXPECT_EQ(run.err.rfind("vop-demo: cannot write the CSV to " + work + "/out.csv: ", 0), 0u) << run.err;
                 // The folder written in is "spare" now.
                 EXPECT_EQ(Files(spare), std::vector<std::string>{"out.csv"}) << "a temporary was left";
             } else {
                 EXPECT_EQ(run.exit, 0) << run.err;
                 EXPECT_EQ(ReadFile(work + "/out.csv").rfind("frame,", 0), 0u);
                 EXPECT_EQ(Files(work), std::vector<std::string>{"out.csv"}) << "a temporary was left";
             }
         });
}

// A device or a named pipe the host writes, swapped for a link to a file
// while the host has it open: the file is never written, and the run fails,
// saying so.
void RaceNode(const char* tag, const std::function<bool(const std::string&)>& make) {
    TempDir dir(tag), logs(std::string(tag) + "-logs");
    const std::string node = dir / "out", spare = dir / "spare", victim = dir / "victim";
    if (!make(node)) GTEST_SKIP() << "cannot make a device node here";
    const std::vector<std::string> args = {"run", Scene(logs), "--no-table", "--no-progress", "--csv", node};
    struct stat made;
    auto prepare = [&] {
        fs::remove(node);
        fs::remove(spare);
        std::ofstream(victim, std::ios::trunc) << "not the host's\n";
        ASSERT_TRUE(make(node));
        fs::create_symlink(victim, spare);
        ASSERT_EQ(::stat(node.c_str(), &made), 0);
    };
    Race(args, logs, prepare, [&](pid_t host) { return Holds(host, made); }, [&] { ASSERT_TRUE(Exchange(node, spare)); },
         [&](const Stopped& run) {
             EXPECT_EQ(ReadFile(victim), "not the host's\n") << "written through the link";
             if (run.swapped) {
                 EXPECT_EQ(run.exit, 1) << "a success told of a file its path no longer leads to";
                 EXPECT_EQ(run.err, "vop-demo: cannot write the CSV to " + node +
                                        ": it was replaced while the run wrote it (by a link or another file); what "
                                        "was written went to the device or pipe it was before\n");
             } else {
                 EXPECT_EQ(run.exit, 0) << run.err;
             }
         });
}

// A reader of a named pipe for as long as it lives, so that the host's
// writes to it never wait.
class PipeReader {
public:
    explicit PipeReader(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
        thread_ = std::thread([this] {
            char buffer[65536];
            while (!stop_) {
                if (::read(fd_, buffer, sizeof buffer) <= 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    }
    ~PipeReader() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }

private:
    int fd_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

bool MakeDevice(const std::string& path) {
    // /dev/null's numbers: a node made by root in a folder of the test's.
    if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) return false;
    const int fd = ::open(path.c_str(), O_WRONLY);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

TEST(Races, ADeviceSwappedForALinkIsNeverWrittenThrough) { RaceNode("race-device", MakeDevice); }

TEST(Races, ANamedPipeSwappedForALinkIsNeverWrittenThrough) {
    std::unique_ptr<PipeReader> reader;
    RaceNode("race-pipe", [&](const std::string& path) {
        reader.reset();
        if (::mkfifo(path.c_str(), 0600) != 0) return false;
        reader = std::make_unique<PipeReader>(path);
        return true;
    });
}

// A named pipe or a device swapped for a link to a file, and back, over and
// over while the host runs: whichever the host finds, the file is never
// written (the host writes the node it saw, or replaces the link).
TEST(Races, ANodeSwappedBackAndForthForALinkIsNeverWrittenThrough) {
    TempDir dir("flip"), logs("flip-logs");
    const std::string node = dir / "out", spare = dir / "spare", victim = dir / "victim";
    const std::string scene = logs.Write("scene.toml", ReadFile(Example("named.toml")));
    for (const bool device : {false, true}) {
        SCOPED_TRACE(device ? "a device" : "a named pipe");
        for (int run = 0; run < 12; ++run) {
            fs::remove(node);
            fs::remove(spare);
            std::ofstream(victim, std::ios::trunc) << "not the host's\n";
            std::unique_ptr<PipeReader> reader;
            if (device) {
                if (!MakeDevice(node)) break;
            } else {
                ASSERT_EQ(::mkfifo(node.c_str(), 0600), 0);
                reader = std::make_unique<PipeReader>(node);
            }
            fs::create_symlink(victim, spare);
            std::atomic<bool> stop{false};
            std::thread flipper([&] {
                while (!stop) Exchange(node, spare);
            });
            const int exit = Wait(Start({"run", scene, "--no-table", "--csv", node}, logs));
            stop = true;
            flipper.join();
            EXPECT_TRUE(exit == 0 || exit == 1) << exit;
            EXPECT_EQ(ReadFile(victim), "not the host's\n") << "written through the link: " << ReadFile(logs / "host.err");
            if (::testing::Test::HasFailure()) return;
        }
    }
}

}  // namespace
