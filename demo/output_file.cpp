/*
 * Takes one output from a path to a finished file. Open turns the path into a descriptor, Stream
 * lends an ostream whose bytes collect in a DescriptorBuffer, and Commit flushes that buffer and,
 * for a regular file, renames the temporary over the target; the calls have to come in this order.
 * Abandon undoes a save that was not finished, and the destructor runs it too. A failed write
 * leaves its errno in the buffer, where it stays until a message is made from it. Standard output
 * uses the same buffer class, through one instance for the whole process placed behind std::cout.
 */
#include "output_file.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "interrupt.h"

namespace demo {
namespace {

namespace fs = std::filesystem;

std::string Reason(int error) { return std::strerror(error); }

// The folder a path's file goes in, and its name.
void Split(const std::string& path, std::string* folder, std::string* name) {
    // Cuts at the last slash: "out/a.svg" gives "out" and "a.svg", "/a.svg" gives "/" and "a.svg".
    // A path that ends in a slash gives an empty name, which Open refuses.
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        *folder = ".";
        *name = path;
    } else {
        *folder = slash == 0 ? "/" : path.substr(0, slash);
        *name = path.substr(slash + 1);
    }
}

// The mask can only be read by setting it, so it is set to 0 and put straight back. With a mask of
// 022 the result is 0644, the mode a plainly created file would get.
mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// An inode number is unique only within its device, so both have to match.
bool SameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether a process of this number runs (or may: one that cannot be
// signalled runs too).
bool ProcessRuns(long pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH); }

// Temporaries of this output left by processes that no longer run.
void RemoveStaleTemporaries(const std::string& folder, const std::string& name) {
    // Errors land in ec instead of being thrown, and one of them just ends the sweep: a folder
    // that cannot be listed does not by itself stop the save.
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        long pid = 0;
        const std::string file = it->path().filename().string();
        // This process's own number is skipped because another OutputFile here may be writing
        // under that name; a number that still runs belongs to a save in progress.
        if (!IsTemporaryOf(file, name, &pid) || pid == static_cast<long>(::getpid()) || ProcessRuns(pid)) continue;
        ::unlink(it->path().c_str());
    }
}

// Gives false in every case, so that callers can set the message and return in one statement. A
// null error drops the message.
bool Fail(std::string* error, const std::string& message) {
    if (error != nullptr) *error = message;
    return false;
}

// Flushes a folder to the disk, so that a new name in it lasts. Some file
// systems cannot flush a folder (EINVAL): that is no failure of the save.
bool SyncFolder(const std::string& folder, int* error) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    // errno is copied before close, which may change it. After a tolerated EINVAL *error is set
    // although the result is true, so it means something only when the result is false.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    *error = errno;
    ::close(fd);
    return synced;
}

// The message of an output that failed, with the reason.
std::string CannotWrite(const std::string& what, const std::string& path, int error) {
    const std::string where = path == "-" || path.empty() ? "standard output" : path;
    // A code of 0 would print as a success, so it is replaced by EIO. This happens when a stream
    // is in a failed state but its buffer has no error of its own.
    return "cannot write " + what + " to " + where + ": " + Reason(error != 0 ? error : EIO);
}

}  // namespace

int NamedDescriptor(const std::string& path) {
    if (path == "-" || path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    // "/dev/fd/3" gives 3. "/dev/fd/1" gives 1 and so counts as standard output in Open, just like
    // "-".
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        const std::size_t n = std::strlen(prefix);
        if (path.compare(0, n, prefix) != 0) continue;
        const std::string digits = path.substr(n);
        // At most six digits are taken, which keeps atoi within the range of int; an empty or
        // mixed rest such as "3x" names no descriptor.
        if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
        return std::atoi(digits.c_str());
    }
    return -1;
}

// IsTemporaryOf takes this exact form apart again, so the two must change together, or stale files
// are no longer recognised.
std::string TemporaryName(const std::string& name, long pid) {
    return "." + name + ".vop-demo-" + std::to_string(pid) + ".tmp";
}

bool IsTemporaryOf(const std::string& file, const std::string& name, long* pid) {
    const std::string head = "." + name + ".vop-demo-", tail = ".tmp";
    // The size test asks for at least one character between head and tail. This keeps the digits
    // from being empty and the lengths subtracted below from wrapping around.
    if (file.size() <= head.size() + tail.size() || file.compare(0, head.size(), head) != 0 ||
        file.compare(file.size() - tail.size(), tail.size(), tail) != 0) {
        return false;
    }
    const std::string digits = file.substr(head.size(), file.size() - head.size() - tail.size());
    // Nine digits fit a long even where it has 32 bits. *pid is written only when the result is
    // true.
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    *pid = std::atol(digits.c_str());
    return true;
}

// --- descriptor buffer -------------------------------------------------------

DescriptorBuffer::DescriptorBuffer(int descriptor) : descriptor_(descriptor), buffer_(std::size_t{1} << 16) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

// Does not flush: bytes still buffered are dropped. Abandon relies on this to discard an output.
DescriptorBuffer::~DescriptorBuffer() = default;

bool DescriptorBuffer::WriteOut(const char* data, std::size_t size) {
    // write may take only part of the data, so the loop moves on by what was taken. An error kept
    // from an earlier call stops it before the first write.
    while (size > 0 && error_ == 0) {
        if (Interrupted()) {
            error_ = EINTR;
            break;
        }
        const ssize_t wrote = ::write(descriptor_, data, size);
        // A signal alone is no failure. The loop goes round, and the Interrupted test at its top
        // decides whether to stop.
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            // A write that returns 0 sets no errno, so EIO stands in for it; trying again could
            // loop forever.
            error_ = wrote == 0 ? EIO : errno;
            break;
        }
        data += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
    return error_ == 0;
}

bool DescriptorBuffer::Flush() {
    const std::size_t pending = static_cast<std::size_t>(pptr() - pbase());
    const bool ok = WriteOut(pbase(), pending);
    // The buffer is emptied even when the write failed. The bytes are gone, but error_ keeps the
    // failure, so later calls still report it.
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return ok;
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c) {
    if (!Flush()) return traits_type::eof();
    // Being called with eof means "make room" without a character to store; not_eof gives a value
    // that the caller does not take for a failure.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

std::streamsize DescriptorBuffer::xsputn(const char* data, std::streamsize size) {
    if (error_ != 0) return 0;
    const std::size_t n = static_cast<std::size_t>(size);
    // A block that fits is only copied. With 65000 of the 65536 bytes used, 500 more are copied,
    // while 1000 more first force a flush.
    if (n <= static_cast<std::size_t>(epptr() - pptr())) {
        std::memcpy(pptr(), data, n);
        pbump(static_cast<int>(n));
        return size;
    }
    if (!Flush()) return 0;
    // A block as large as the whole buffer is written directly. The flush before it keeps the
    // bytes in order.
    if (n >= buffer_.size()) return WriteOut(data, n) ? size : 0;
    std::memcpy(pptr(), data, n);
    pbump(static_cast<int>(n));
    return size;
}

int DescriptorBuffer::sync() { return Flush() ? 0 : -1; }

// --- standard output ------------------------------------------------------------

namespace {
// Never destroyed: std::cout is flushed at exit, after every other object.
DescriptorBuffer* g_standardOutput = nullptr;
}  // namespace

void StandardOutput::Install() {
    // A second call keeps the first buffer, and with it any pending bytes and the error it holds.
    if (g_standardOutput != nullptr) return;
    g_standardOutput = new DescriptorBuffer(1);
    std::cout.rdbuf(g_standardOutput);
}

bool StandardOutput::Finish(const std::string& what, std::string* error) {
    std::cout.flush();
    // Without Install there is no buffer that kept an errno, so only the stream's state can tell
    // of a failure, and the reason given is EIO.
    if (g_standardOutput == nullptr) return static_cast<bool>(std::cout) || Fail(error, CannotWrite(what, "-", EIO));
    // Both are tested: Flush reports a failed write, even an old one, and the state of std::cout
    // shows a failure that never reached the buffer.
    if (g_standardOutput->Flush() && std::cout) return true;
    return Fail(error, CannotWrite(what, "-", g_standardOutput->Error()));
}

// --- files -----------------------------------------------------------------

FileIdentity IdentityOf(const std::string& path) {
    FileIdentity id;
    struct stat st;
    // stat follows links, so a link and the file it leads to get the same identity.
    if (::stat(path.c_str(), &st) == 0) {
        id.exists = true;
        id.device = static_cast<unsigned long long>(st.st_dev);
        id.inode = static_cast<unsigned long long>(st.st_ino);
    }
    std::error_code ec;
    // weakly_canonical accepts a path whose last parts do not exist, so "./a.csv" and "a.csv"
    // compare equal before either is created.
    const fs::path canonical = fs::weakly_canonical(fs::absolute(path, ec), ec);
    id.canonical = ec ? path : canonical.string();
    return id;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
    // For two existing files the inode decides, which also finds hard links with different names.
    // If either is missing, only the resolved paths can be compared.
    if (a.exists && b.exists) return a.device == b.device && a.inode == b.inode;
    return a.canonical == b.canonical;
}

OutputFile::~OutputFile() { Abandon(); }

void OutputFile::Abandon() {
    // The stream points to the buffer, so it goes first. Afterwards the object is as if never
    // opened, and a second call finds nothing to close or remove.
    stream_.reset();
    buffer_.reset();
    if (owned_ && descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
    owned_ = false;
    if (!temporary_.empty() && !committed_) ::unlink(temporary_.c_str());
    // The registration ends only after the unlink, so an interruption in between still finds the
    // temporary registered.
    UnregisterTemporary(slot_);
    slot_ = -1;
    temporary_.clear();
}

bool OutputFile::Open(const std::string& path, const std::string& what, std::string* error) {
    Abandon();
    path_ = path;
    what_ = what;
    committed_ = false;
    auto refuse = [&](const std::string& reason) { return Fail(error, "cannot write " + what + " to " + path + ": " + reason); };
    const int named = NamedDescriptor(path);
    if (named == 1) {
        // Not owned and without a buffer: Stream hands out std::cout, and Abandon leaves
        // descriptor 1 open.
        descriptor_ = 1;
        return true;
    }
    if (named >= 0) {
        // Works on a duplicate, so that closing it leaves the caller's descriptor open. The lowest
        // number allowed is 3, which keeps the copy from being taken for standard output.
        descriptor_ = ::fcntl(named, F_DUPFD_CLOEXEC, 3);
        if (descriptor_ < 0) return refuse("the descriptor " + std::to_string(named) + " is not open");
        owned_ = true;
        buffer_ = std::make_unique<DescriptorBuffer>(descriptor_);
        return true;
    }
    std::string folder, name;
    Split(path, &folder, &name);
    if (name.empty() || name == "." || name == "..") return refuse("it names no file");
    struct stat target;
    mode_t mode = NewFileMode();
    if (::stat(path.c_str(), &target) == 0) {
        if (S_ISDIR(target.st_mode)) return refuse("it is a folder");
        if (S_ISCHR(target.st_mode) || S_ISFIFO(target.st_mode)) {
            // A device such as /dev/null or a terminal, or a named pipe:
            // written as it is.
            descriptor_ = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            if (descriptor_ < 0) return refuse(Reason(errno));
            owned_ = true;
            buffer_ = std::make_unique<DescriptorBuffer>(descriptor_);
            return true;
        }
        if (!S_ISREG(target.st_mode)) {
            return refuse("it is neither a regular file nor a device that takes writes (write to a file, or - for "
                          "standard output)");
        }
        // Replacing a file gives the target a new inode, so the permission bits of the old one are
        // carried over to the temporary.
        mode = target.st_mode & 07777;
    }
    struct stat dir;
    if (::stat(folder.c_str(), &dir) != 0) {
        return refuse("the folder " + folder + " " +
                      (errno == ENOENT ? std::string("does not exist") : "cannot be reached: " + Reason(errno)));
    }
    if (!S_ISDIR(dir.st_mode)) return refuse(folder + " is not a folder");
    RemoveStaleTemporaries(folder, name);
    // The temporary lies in the target's own folder because rename cannot cross file systems.
    const std::string temporary =
        (folder == "/" ? std::string("/") : folder + "/") + TemporaryName(name, static_cast<long>(::getpid()));
    // O_CREAT with O_EXCL fails when the name exists in any form, even as a link, so the
    // descriptor is sure to be of a new file.
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(temporary.c_str(), flags, 0600);
    if (fd < 0 && errno == EEXIST) {
        // Named after this process: left by an earlier one of the same
        // number, which no longer runs.
        ::unlink(temporary.c_str());
        fd = ::open(temporary.c_str(), flags, 0600);
    }
    if (fd < 0) return refuse("the folder " + folder + " takes no new file: " + Reason(errno));
    // The fields are filled before the next step that can fail, so that Abandon can close and
    // remove the temporary.
    descriptor_ = fd;
    owned_ = true;
    temporary_ = temporary;
    folder_ = folder;
    slot_ = RegisterTemporary(temporary_.c_str());
    // The file starts as 0600 and gets its final mode here. fchmod ignores the umask, which is why
    // NewFileMode has already applied it.
    if (::fchmod(fd, mode) != 0) {
        const int code = errno;
        Abandon();
        return refuse(Reason(code));
    }
    buffer_ = std::make_unique<DescriptorBuffer>(descriptor_);
    return true;
}

std::ostream& OutputFile::Stream() {
    if (IsStandardOutput()) return std::cout;
    // Made at the first call and kept, so that later calls share its state. After a failed Open
    // the buffer is null and the stream starts out bad, taking nothing.
    if (!stream_) stream_ = std::make_unique<std::ostream>(buffer_.get());
    return *stream_;
}

bool OutputFile::Commit(std::string* error) {
    if (committed_) return true;
    if (IsStandardOutput()) {
        if (!StandardOutput::Finish(what_, error)) return false;
        committed_ = true;
        return true;
    }
    if (buffer_ == nullptr) return Fail(error, CannotWrite(what_, path_, EBADF));
    const std::string& shown = path_;
    // The code comes in by value and the message is built first, because Abandon destroys the
    // buffer that holds the error and may change errno.
    auto fail = [&](int code) {
        const std::string message = CannotWrite(what_, shown, code);
        Abandon();
        return Fail(error, message);
    };
    if (stream_) stream_->flush();
    if (!buffer_->Flush()) return fail(buffer_->Error());
    if (temporary_.empty()) {
        // Written directly.
        const int fd = descriptor_;
        // The descriptor is given up before close: after a failed close its number may already be
        // in use again, and Abandon must not close it a second time.
        descriptor_ = -1;
        owned_ = false;
        if (::close(fd) != 0) return fail(errno);
        committed_ = true;
        return true;
    }
    // The bytes must be on the disk before the rename; otherwise a crash could leave the target's
    // name on a file with missing contents.
    if (::fsync(descriptor_) != 0) return fail(errno);
    // The temporary is renamed by its name: that name must still be the
    // file written here, not a link or a file another writer of the folder
    // put in its place.
    struct stat written, named;
    if (::fstat(descriptor_, &written) != 0) return fail(errno);
    if (::lstat(temporary_.c_str(), &named) != 0 || !SameInode(written, named)) {
        const std::string message = "cannot write " + what_ + " to " + path_ + ": its temporary file " + temporary_ +
                                    " was replaced by another writer of the folder";
        // Not ours to remove.
        temporary_.clear();
        Abandon();
        return Fail(error, message);
    }
    // The last chance to stop with the old target untouched; after the rename an interruption no
    // longer undoes anything.
    if (Interrupted()) return fail(EINTR);
    const int fd = descriptor_;
    descriptor_ = -1;
    owned_ = false;
    if (::close(fd) != 0) return fail(errno);
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) return fail(errno);
    committed_ = true;
    const std::string temporary = temporary_;
    UnregisterTemporary(slot_);
    slot_ = -1;
    temporary_.clear();
    if (::lstat(path_.c_str(), &named) != 0 || !SameInode(written, named)) {
        // Swapped between the test above and the rename: what now has the
        // target's name is another writer's. A link is not left there.
        struct stat now;
        // Only a link is removed. Anything else under the target's name stays where it is.
        if (::lstat(path_.c_str(), &now) == 0 && S_ISLNK(now.st_mode)) ::unlink(path_.c_str());
        return Fail(error, "cannot write " + what_ + " to " + path_ + ": its temporary file " + temporary +
                               " was replaced by another writer of the folder while it was saved");
    }
    int code = 0;
    if (!SyncFolder(folder_, &code)) {
        // The result is false although the file is in place, so the message says "wrote" rather
        // than "cannot write".
        return Fail(error, "wrote " + what_ + " to " + path_ + ", but cannot flush its folder to the disk: " +
                               Reason(code));
    }
    return true;
}

bool CheckDistinct(const std::string& inputPath, const std::vector<std::pair<std::string, std::string>>& outputs,
                   std::string* error) {
    const bool hasInput = !inputPath.empty() && inputPath != "-";
    const FileIdentity input = hasInput ? IdentityOf(inputPath) : FileIdentity();
    // Keeps pointers into outputs, which stays unchanged for the whole call. Each path is compared
    // with those before it, so every pair is looked at once.
    std::vector<std::pair<FileIdentity, const std::pair<std::string, std::string>*>> seen;
    for (const auto& output : outputs) {
        // Outputs that name a descriptor are left out, so two outputs to "-" are not reported
        // here.
        if (output.second.empty() || NamedDescriptor(output.second) >= 0) continue;
        const FileIdentity id = IdentityOf(output.second);
        if (hasInput && SameFile(id, input)) {
            *error = "cannot write " + output.first + " to " + output.second +
                     ": it is the input file, which would be lost; choose another file";
            return false;
        }
        for (const auto& [other, what] : seen) {
            // Two outputs may go to one device that takes writes (/dev/null).
            struct stat st;
            const bool device = ::stat(output.second.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
            if (!device && SameFile(id, other)) {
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
