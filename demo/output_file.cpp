#include "output_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace demo {
namespace {

namespace fs = std::filesystem;

std::string Reason(int error) { return std::strerror(error); }

// The folder a path's file goes in, and its name.
void Split(const std::string& path, std::string* folder, std::string* name) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        *folder = ".";
        *name = path;
    } else {
        *folder = slash == 0 ? "/" : path.substr(0, slash);
        *name = path.substr(slash + 1);
    }
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Creates the temporary file beside path; its name in *temporary.
bool CreateBeside(const std::string& path, const std::string& what, std::string* temporary, std::string* error) {
    std::string folder, name;
    Split(path, &folder, &name);
    if (name.empty() || name == "." || name == "..") {
        *error = "cannot write " + what + " to " + path + ": it names no file";
        return false;
    }
    struct stat target;
    mode_t mode = NewFileMode();
    if (::stat(path.c_str(), &target) == 0) {
        if (S_ISDIR(target.st_mode)) {
            *error = "cannot write " + what + " to " + path + ": it is a folder";
            return false;
        }
        if (!S_ISREG(target.st_mode)) {
            *error = "cannot write " + what + " to " + path + ": it is not a regular file (write to a file, or - for "
                     "standard output)";
            return false;
        }
        mode = target.st_mode & 07777;
    }
    struct stat dir;
    if (::stat(folder.c_str(), &dir) != 0) {
        *error = "cannot write " + what + " to " + path + ": the folder " + folder + " " +
                 (errno == ENOENT ? std::string("does not exist") : "cannot be reached: " + Reason(errno));
        return false;
    }
    if (!S_ISDIR(dir.st_mode)) {
        *error = "cannot write " + what + " to " + path + ": " + folder + " is not a folder";
        return false;
    }
    std::string pattern = (folder == "/" ? std::string("/") : folder + "/") + "." + name + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot write " + what + " to " + path + ": the folder " + folder + " takes no new file: " +
                 Reason(errno);
        return false;
    }
    ::fchmod(fd, mode);
    ::close(fd);
    *temporary = buffer.data();
    return true;
}

}  // namespace

FileIdentity IdentityOf(const std::string& path) {
    FileIdentity id;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        id.exists = true;
        id.device = static_cast<unsigned long long>(st.st_dev);
        id.inode = static_cast<unsigned long long>(st.st_ino);
    }
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(fs::absolute(path, ec), ec);
    id.canonical = ec ? path : canonical.string();
    return id;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
    if (a.exists && b.exists) return a.device == b.device && a.inode == b.inode;
    return a.canonical == b.canonical;
}

OutputFile::~OutputFile() {
    if (file_.is_open()) file_.close();
    if (!temporary_.empty() && !committed_) ::unlink(temporary_.c_str());
}

bool OutputFile::Open(const std::string& path, const std::string& what, std::string* error) {
    path_ = path;
    what_ = what;
    if (IsStandardOutput()) return true;
    if (!CreateBeside(path, what, &temporary_, error)) return false;
    file_.open(temporary_, std::ios::binary | std::ios::trunc);
    if (!file_) {
        *error = "cannot write " + what + " to " + path + ": " + Reason(errno);
        return false;
    }
    return true;
}

std::ostream& OutputFile::Stream() { return IsStandardOutput() ? std::cout : static_cast<std::ostream&>(file_); }

bool OutputFile::Commit(std::string* error) {
    if (IsStandardOutput()) {
        std::cout.flush();
        if (!std::cout) {
            *error = "cannot write " + what_ + " to standard output";
            return false;
        }
        return true;
    }
    file_.flush();
    const bool written = static_cast<bool>(file_);
    file_.close();
    if (!written || !file_) {
        *error = "cannot write " + what_ + " to " + path_ + ": the disk may be full";
        return false;
    }
    const int fd = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        const bool synced = ::fsync(fd) == 0;
        const int saved = errno;
        ::close(fd);
        if (!synced) {
            *error = "cannot write " + what_ + " to " + path_ + ": " + Reason(saved);
            return false;
        }
    }
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
        *error = "cannot write " + what_ + " to " + path_ + ": " + Reason(errno);
        return false;
    }
    committed_ = true;
    return true;
}

bool OutputFile::Probe(const std::string& path, const std::string& what, std::string* error) {
    if (path == "-") return true;
    std::string temporary;
    if (!CreateBeside(path, what, &temporary, error)) return false;
    ::unlink(temporary.c_str());
    return true;
}

bool CheckDistinct(const std::string& inputPath, const std::vector<std::pair<std::string, std::string>>& outputs,
                   std::string* error) {
    const bool hasInput = !inputPath.empty() && inputPath != "-";
    const FileIdentity input = hasInput ? IdentityOf(inputPath) : FileIdentity();
    std::vector<std::pair<FileIdentity, const std::pair<std::string, std::string>*>> seen;
    for (const auto& output : outputs) {
        if (output.second.empty() || output.second == "-") continue;
        const FileIdentity id = IdentityOf(output.second);
        if (hasInput && SameFile(id, input)) {
            *error = "cannot write " + output.first + " to " + output.second +
                     ": it is the input file, which would be lost; choose another file";
            return false;
        }
        for (const auto& [other, what] : seen) {
            if (SameFile(id, other)) {
                *error = "cannot write " + output.first + " to " + output.second + ": " + what->first +
                         " goes to the same file";
                return false;
            }
        }
        seen.emplace_back(id, &output);
    }
    return true;
}

}  // namespace demo
