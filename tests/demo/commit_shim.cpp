// Preloaded into vop-demo by the tests of how outputs are committed
// (LD_PRELOAD): it sees every fsync and rename the host makes and can act
// at a chosen one, as a crash, a full disk or another writer of the folder
// would.
//
//   VOP_SHIM_LOG=FILE     appends a line per call: "fsync DEV:INO KIND" for
//                         the file synced (KIND f for a file, d for a
//                         folder), "rename DEV:INO FLAGS" for the file
//                         renamed (its identity before the call)
//   VOP_SHIM_ACT=ACTIONS  ";"-separated CALL:N:WHAT[:ARG], acted on at the
//                         Nth call of that kind (fsync or rename, counted
//                         from 1), before it is made:
//                           signal:INT,TERM  sends those signals to the host
//                           fail:ERRNO       the call fails with that error
//                           swap:PATH        (rename) the file to be renamed
//                                            is replaced by a link to PATH
//                           exchange:A,B     exchanges the paths A and B (a
//                                            folder and a link to another)
//   VOP_SHIM_NO_EXCHANGE=1  renameat2 with flags fails with EINVAL, as on a
//                         file system that cannot exchange two names
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Action {
    std::string call;
    int at = 0;
    std::string what;
    std::string argument;
};

std::vector<Action> Actions() {
    std::vector<Action> actions;
    const char* text = std::getenv("VOP_SHIM_ACT");
    std::string all = text != nullptr ? text : "";
    std::size_t from = 0;
    while (from < all.size()) {
        std::size_t end = all.find(';', from);
        if (end == std::string::npos) end = all.size();
        const std::string one = all.substr(from, end - from);
        from = end + 1;
        const std::size_t a = one.find(':'), b = one.find(':', a + 1), c = one.find(':', b + 1);
        if (a == std::string::npos || b == std::string::npos) continue;
        Action action;
        action.call = one.substr(0, a);
        action.at = std::atoi(one.substr(a + 1, b - a - 1).c_str());
        action.what = one.substr(b + 1, c == std::string::npos ? std::string::npos : c - b - 1);
        if (c != std::string::npos) action.argument = one.substr(c + 1);
        actions.push_back(action);
    }
    return actions;
}

void Log(const std::string& line) {
    const char* path = std::getenv("VOP_SHIM_LOG");
    if (path == nullptr) return;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::string text = line + "\n";
    if (::write(fd, text.data(), text.size()) < 0) {
    }
    ::close(fd);
}

std::string Identity(const struct stat& st) {
    return std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
           std::to_string(static_cast<unsigned long long>(st.st_ino));
}

using RenameAt2 = int (*)(int, const char*, int, const char*, unsigned);
RenameAt2 RealRenameAt2() { return reinterpret_cast<RenameAt2>(::dlsym(RTLD_NEXT, "renameat2")); }

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(',', from)) != std::string::npos; from = at + 1) {
        parts.push_back(text.substr(from, at - from));
    }
    parts.push_back(text.substr(from));
    return parts;
}

// Acts on the calls of this kind counted so far; false with errno set when
// the call is to fail.
bool Act(const char* call, int count, int folder, const char* name) {
    for (const Action& action : Actions()) {
        if (action.call != call || action.at != count) continue;
        if (action.what == "signal") {
            for (const std::string& signal : Split(action.argument)) {
                ::kill(::getpid(), signal == "TERM" ? SIGTERM : signal == "HUP" ? SIGHUP : SIGINT);
            }
        } else if (action.what == "fail") {
            errno = std::atoi(action.argument.c_str());
            return false;
        } else if (action.what == "swap" && name != nullptr) {
            const char link[] = ".shim-link";
            ::unlinkat(folder, link, 0);
            if (::symlinkat(action.argument.c_str(), folder, link) == 0) {
                RealRenameAt2()(folder, link, folder, name, 0);
            }
        } else if (action.what == "exchange") {
            const std::vector<std::string> paths = Split(action.argument);
            if (paths.size() == 2) RealRenameAt2()(AT_FDCWD, paths[0].c_str(), AT_FDCWD, paths[1].c_str(), RENAME_EXCHANGE);
        }
    }
    return true;
}

int g_fsyncs = 0;
int g_renames = 0;

}  // namespace

extern "C" int fsync(int fd) {
    using Fsync = int (*)(int);
    static const Fsync real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    struct stat st;
    if (::fstat(fd, &st) == 0) Log("fsync " + Identity(st) + (S_ISDIR(st.st_mode) ? " d" : " f"));
    if (!Act("fsync", ++g_fsyncs, AT_FDCWD, nullptr)) return -1;
    return real(fd);
}

extern "C" int renameat2(int from, const char* oldName, int to, const char* newName, unsigned flags) {
    struct stat st;
    if (::fstatat(from, oldName, &st, AT_SYMLINK_NOFOLLOW) == 0) Log("rename " + Identity(st) + " " + std::to_string(flags));
    if (!Act("rename", ++g_renames, from, oldName)) return -1;
    const char* noExchange = std::getenv("VOP_SHIM_NO_EXCHANGE");
    if (flags != 0 && noExchange != nullptr && noExchange[0] == '1') {
        errno = EINVAL;
        return -1;
    }
    return RealRenameAt2()(from, oldName, to, newName, flags);
}

extern "C" int renameat(int from, const char* oldName, int to, const char* newName) {
    return renameat2(from, oldName, to, newName, 0);
}

extern "C" int rename(const char* oldName, const char* newName) {
    return renameat2(AT_FDCWD, oldName, AT_FDCWD, newName, 0);
}
