// Starting the built vop-demo as a process of its own, for the tests of how
// it writes its outputs: to be signalled, stopped, raced and watched while
// it runs, and run with the preloaded library that acts at its fsyncs and
// renames (commit_shim.cpp).
#ifndef TESTS_DEMO_HOST_PROCESS_H
#define TESTS_DEMO_HOST_PROCESS_H

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support.h"

extern char** environ;

namespace demo_test {

// The exit code of a shell command, or 128 + the signal that ended it.
inline int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct StartOptions {
    std::vector<std::string> environment;  // "NAME=value", added to this process's
    rlim_t memoryLimit = 0;                // bytes of address space, when not 0
    int output = -1;                       // standard output's descriptor; dir/host.out when -1
    int errors = -1;                       // standard error's; dir/host.err when -1
};

// Starts the host with these arguments, standard input /dev/null.
inline pid_t Start(const std::vector<std::string>& args, const TempDir& dir, const StartOptions& options = {}) {
    // Made before the fork: the child only calls what is safe after one.
    std::vector<std::string> strings = {VOP_DEMO_EXE};
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = options.environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('=') + 1);
        const bool replaced = std::any_of(environment.begin(), environment.end(),
                                          [&](const std::string& mine) { return mine.rfind(name, 0) == 0; });
        if (!replaced) environment.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& s : environment) envp.push_back(s.data());
    envp.push_back(nullptr);
    const std::string out = dir / "host.out", err = dir / "host.err";
    // Closed by the exec: once it reads as closed, the child is the host
    // (not this process's copy, holding what this process holds).
    int exec[2];
    if (::pipe2(exec, O_CLOEXEC) != 0) return -1;
    const pid_t child = fork();
    if (child != 0) {
        ::close(exec[1]);
        char byte;
        while (::read(exec[0], &byte, 1) < 0 && errno == EINTR) {
        }
        ::close(exec[0]);
        return child;
    }
    const int o = options.output >= 0 ? options.output : ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = options.errors >= 0 ? options.errors : ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    // Nothing else of this process's but the pipe: what the host holds is
    // its own.
    ::dup2(exec[1], 3);
    ::fcntl(3, F_SETFD, FD_CLOEXEC);
    ::close_range(4, ~0U, 0);
    if (options.memoryLimit != 0) {
        const struct rlimit limit = {options.memoryLimit, options.memoryLimit};
        ::setrlimit(RLIMIT_AS, &limit);
    }
    ::execve(VOP_DEMO_EXE, argv.data(), envp.data());
    ::_exit(127);  // the pipe closes as the child ends
}

// The exit code of a started host, or 128 + the signal that ended it.
inline int Wait(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The names in a folder, sorted.
inline std::vector<std::string> Files(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
inline std::vector<std::string> Files(const TempDir& dir) { return Files(dir.Path().string()); }

// Whether done() comes true within ten seconds.
inline bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 2000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// The environment that preloads commit_shim.cpp into the host: its log,
// its actions ("" for none), and whether names can be exchanged.
inline std::vector<std::string> ShimEnvironment(const std::string& log, const std::string& actions,
                                                bool exchange = true) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    return {std::string("LD_PRELOAD=") + VOP_COMMIT_SHIM, "VOP_SHIM_LOG=" + log, "VOP_SHIM_ACT=" + actions,
            std::string("VOP_SHIM_NO_EXCHANGE=") + (exchange ? "0" : "1"),
            // The sanitizers' runtime, loaded after the preloaded library,
            // need not come first here.
            std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") + "verify_asan_link_order=0"};
}

}  // namespace demo_test

#endif  // TESTS_DEMO_HOST_PROCESS_H
