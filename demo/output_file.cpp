#include "output_file.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "interrupt.h"

namespace demo {
namespace {

namespace fs = std::filesystem;

std::string Reason(int error) { return std::strerror(error != 0 ? error : EIO); }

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

bool Same(const struct stat& st, dev_t device, ino_t inode) { return st.st_dev == device && st.st_ino == inode; }

// Whether a process of this number runs (or may: one that cannot be
// signalled runs too).
bool ProcessRuns(long pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH); }

// A temporary's name: "." + the output's name (or its head, below) +
// ".vop-demo-" + the process number + ".tmp", at most the longest name a
// file system takes (NAME_MAX) for any process number.
constexpr std::size_t kLongestName = 255;
constexpr char kMark[] = ".vop-demo-";
constexpr char kTail[] = ".tmp";
constexpr std::size_t kLongestNumber = 10;  // of a pid_t
constexpr std::size_t kLongestHead = kLongestName - 1 - (sizeof kMark - 1) - kLongestNumber - (sizeof kTail - 1);

// The part of an output's name its temporaries carry: the whole name when
// it fits, otherwise its first bytes (whole UTF-8 characters) and a hash of
// the whole, so that long names that start alike keep apart.
std::string TemporaryHead(const std::string& name) {
    if (name.size() <= kLongestHead) return name;
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (const unsigned char c : name) hash = (hash ^ c) * 16777619u;
    char mark[16];
    std::snprintf(mark, sizeof mark, "~%08x", static_cast<unsigned>(hash));
    std::size_t cut = kLongestHead - std::strlen(mark);
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return name.substr(0, cut) + mark;
}

// Temporaries of this output in the folder left by processes that no
// longer run.
void RemoveStaleTemporaries(int folder, const std::string& name) {
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* entries = ::fdopendir(listing);
    if (entries == nullptr) {
        ::close(listing);
        return;
    }
    const long self = static_cast<long>(::getpid());
    while (const struct dirent* entry = ::readdir(entries)) {
        long pid = 0;
        if (!IsTemporaryOf(entry->d_name, name, &pid) || pid == self || ProcessRuns(pid)) continue;
        ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(entries);
}

// Gives false in every case, so that callers can set the message and return in one statement. A
// null error drops the message.
bool Fail(std::string* error, const std::string& message) {
    if (error != nullptr) *error = message;
    return false;
}

// The message of an output that failed, with the reason.
std::string CannotWrite(const std::string& what, const std::string& path, int error) {
    const std::string where = path == "-" || path.empty() ? "standard output" : path;
    return "cannot write " + what + " to " + where + ": " + Reason(error);
}

// An output's list in a message: "the CSV (v.csv) and the picture (v.svg)".
std::string Listed(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    }
    return text;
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

std::string TemporaryName(const std::string& name, long pid) {
    return "." + TemporaryHead(name) + kMark + std::to_string(pid) + kTail;
}

bool IsTemporaryOf(const std::string& file, const std::string& name, long* pid) {
    const std::string head = "." + TemporaryHead(name) + kMark, tail = kTail;
    if (file.size() <= head.size() + tail.size() || file.compare(0, head.size(), head) != 0 ||
        file.compare(file.size() - tail.size(), tail.size(), tail) != 0) {
        return false;
    }
    // A process number as this program writes one: no sign, no leading
    // zero, in the range of a pid_t.
    const std::string digits = file.substr(head.size(), file.size() - head.size() - tail.size());
    if (digits.size() > kLongestNumber || digits[0] == '0' || digits.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const long long number = std::atoll(digits.c_str());
    if (number > 2147483647LL) return false;
    *pid = static_cast<long>(number);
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
    if (g_standardOutput != nullptr) return;
    // Closed by whoever started the program (">&-"): the next file opened
    // would take the number, and what goes to standard output would be
    // written into it. Taken in order, so open gives each the number.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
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

void OutputFile::CloseDescriptor() {
    if (owned_ && descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
    owned_ = false;
}

void OutputFile::Abandon() {
    stream_.reset();
    buffer_.reset();
    CloseDescriptor();
    // Removed before the handlers forget it, and the folder closed after.
    if (!temporary_.empty() && !committed_) ::unlinkat(folder_, temporary_.c_str(), 0);
    temporary_.clear();
    UnregisterTemporary(slot_);
    slot_ = -1;
    if (folder_ >= 0) ::close(folder_);
    folder_ = -1;
}

bool OutputFile::Open(const std::string& path, const std::string& what, std::string* error) {
    Abandon();
    kind_ = Kind::None;
    path_ = path;
    what_ = what;
    committed_ = false;
    placed_ = Placed::No;
    const int named = NamedDescriptor(path);
    if (named == 1) {
        kind_ = Kind::StandardOutput;
        descriptor_ = 1;
        return true;
    }
    if (named >= 0) {
        descriptor_ = ::fcntl(named, F_DUPFD_CLOEXEC, 3);
        if (descriptor_ < 0) {
            return Fail(error, "cannot write " + what + " to " + path + ": the descriptor " + std::to_string(named) +
                                   " is not open");
        }
        owned_ = true;
        kind_ = Kind::Descriptor;
        buffer_ = std::make_unique<DescriptorBuffer>(descriptor_);
        return true;
    }
    Split(path, &folderPath_, &name_);
    if (!OpenInFolder(what, error)) {
        Abandon();
        kind_ = Kind::None;
        return false;
    }
    buffer_ = std::make_unique<DescriptorBuffer>(descriptor_);
    return true;
}

bool OutputFile::OpenInFolder(const std::string& what, std::string* error) {
    auto refuse = [&](const std::string& reason) { return Fail(error, "cannot write " + what + " to " + path_ + ": " + reason); };
    const std::string replaced = "it was replaced while it was opened (by a link or another file)";
    if (name_.empty() || name_ == "." || name_ == "..") return refuse("it names no file");
    // Opened once: the folder part of the path is resolved here, links in
    // it included, and everything after goes through this descriptor.
    folder_ = ::open(folderPath_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) {
        const int code = errno;
        if (code == ENOENT) return refuse("the folder " + folderPath_ + " does not exist");
        if (code == ENOTDIR) return refuse(folderPath_ + " is not a folder");
        return refuse("the folder " + folderPath_ + " cannot be opened: " + Reason(code));
    }
    const std::string neither =
        "it is neither a regular file nor a device that takes writes (write to a file, or - for standard output)";
    mode_t mode = NewFileMode();
    struct stat seen;
    if (::fstatat(folder_, name_.c_str(), &seen, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(seen.st_mode)) {
            // A link there is replaced by the new file, never written
            // through; what it leads to gives the mode.
            struct stat through;
            if (::fstatat(folder_, name_.c_str(), &through, 0) == 0) {
                if (S_ISDIR(through.st_mode)) return refuse("it is a folder");
                if (S_ISCHR(through.st_mode) || S_ISFIFO(through.st_mode)) {
                    return refuse("it is a link to a device or a named pipe, which is written only when named itself");
                }
                if (!S_ISREG(through.st_mode)) return refuse(neither);
                mode = through.st_mode & 0777;
            }
        } else if (S_ISDIR(seen.st_mode)) {
            return refuse("it is a folder");
        } else if (S_ISCHR(seen.st_mode) || S_ISFIFO(seen.st_mode)) {
            // A device such as /dev/null or a terminal, or a named pipe:
            // written as it is, once it is sure to be the node seen.
            descriptor_ = ::openat(folder_, name_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
            if (descriptor_ < 0) return refuse(errno == ELOOP ? replaced : Reason(errno));
            owned_ = true;
            struct stat opened;
            if (::fstat(descriptor_, &opened) != 0 || !Same(opened, seen.st_dev, seen.st_ino) ||
                (opened.st_mode & S_IFMT) != (seen.st_mode & S_IFMT)) {
                return refuse(replaced);
            }
            kind_ = Kind::Node;
            device_ = seen.st_dev;
            inode_ = seen.st_ino;
            ::close(folder_);
            folder_ = -1;
            return true;
        } else if (!S_ISREG(seen.st_mode)) {
            return refuse(neither);
        } else {
            // The permission bits only: never set-user-ID or set-group-ID
            // on a file this program wrote.
            mode = seen.st_mode & 0777;
        }
    } else if (errno != ENOENT) {
        return refuse(Reason(errno));  // a name too long for the folder, say
    }
    RemoveStaleTemporaries(folder_, name_);
    const std::string temporary = TemporaryName(name_, static_cast<long>(::getpid()));
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(folder_, temporary.c_str(), flags, 0600);
    if (fd < 0 && errno == EEXIST) {
        // Named after this process: left by an earlier one of the same
        // number, which no longer runs.
        ::unlinkat(folder_, temporary.c_str(), 0);
        fd = ::openat(folder_, temporary.c_str(), flags, 0600);
    }
    if (fd < 0) return refuse("the folder " + folderPath_ + " takes no new file: " + Reason(errno));
    descriptor_ = fd;
    owned_ = true;
    temporary_ = temporary;
    kind_ = Kind::File;
    slot_ = RegisterTemporaryAt(folder_, temporary_.c_str());
    if (::fchmod(fd, mode) != 0) return refuse(Reason(errno));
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
    switch (CommitOutputs({this}, error)) {
        case CommitResult::Done: return true;
        case CommitResult::Interrupted: return Fail(error, "interrupted");
        case CommitResult::Failed: break;
    }
    return false;
}

// --- committing outputs together ----------------------------------------------

class Commitment {
public:
    explicit Commitment(const std::vector<OutputFile*>& outputs) {
        for (OutputFile* file : outputs) {
            if (file == nullptr || file->kind_ == OutputFile::Kind::None || file->committed_) continue;
            outputs_.push_back(file);
            files_ += file->kind_ == OutputFile::Kind::File;
        }
    }

    CommitResult Run(std::string* error) {
        std::string message;
        // Everything written, synced and closed before any old file is
        // touched.
        for (OutputFile* file : outputs_) {
            if (!Finish(*file, &message)) return Stop(message, error);
        }
        {
            // An interrupt that comes now is acted on once every output is
            // in place.
            const HoldStopSignals held;
            if (Interrupted()) return Stop("", error);
            for (OutputFile* file : Files()) {
                if (!StillAsWritten(*file, &message)) return Stop(message, error);
            }
            for (OutputFile* file : Files()) {
                if (!Place(*file, &message)) return PutBackAndStop(message, error);
            }
            // The paths as given must lead to the files placed: a folder
            // on the way swapped meanwhile would make the run tell of files
            // that are not where it says.
            for (OutputFile* file : Files()) {
                struct stat now;
                if (::lstat(file->path_.c_str(), &now) != 0 || !Same(now, file->device_, file->inode_)) {
                    return PutBackAndStop("cannot write " + file->what_ + " to " + file->path_ +
                                              ": it was replaced as it took its place (its name or a folder on its "
                                              "path, by another writer)",
                                          error);
                }
            }
            // The new names made lasting. Some file systems cannot flush a
            // folder (EINVAL): that is no failure of the save.
            for (OutputFile* file : Files()) {
                const int code = ::fsync(file->folder_) == 0 ? 0 : errno;
                if (code != 0 && code != EINVAL && message.empty()) {
                    message = "wrote " + file->what_ + " to " + file->path_ +
                              ", but cannot flush its folder to the disk: " + Reason(code);
                }
            }
            for (OutputFile* file : Files()) Settle(*file);
        }
        // Looked at once more with the folders closed: a run that holds a
        // folder has not yet told where its file is.
        for (OutputFile* file : Files()) {
            ::close(file->folder_);
            file->folder_ = -1;
        }
        for (OutputFile* file : Files()) {
            struct stat now;
            if (message.empty() && (::lstat(file->path_.c_str(), &now) != 0 || !Same(now, file->device_, file->inode_))) {
                message = "cannot write " + file->what_ + " to " + file->path_ +
                          ": it was written, but its path was replaced since (its name or a folder on its path, by "
                          "another writer) and leads elsewhere now";
            }
        }
        if (!message.empty()) {
            Fail(error, message);
            return CommitResult::Failed;
        }
        for (OutputFile* file : outputs_) file->committed_ = true;
        return CommitResult::Done;
    }

private:
    using Kind = OutputFile::Kind;
    using Placed = OutputFile::Placed;

    std::vector<OutputFile*> Files() const {
        std::vector<OutputFile*> files;
        for (OutputFile* file : outputs_) {
            if (file->kind_ == Kind::File) files.push_back(file);
        }
        return files;
    }

    // Writes out what is buffered and closes the output; a temporary is
    // synced to the disk first.
    static bool Finish(OutputFile& file, std::string* message) {
        if (file.kind_ == Kind::StandardOutput) return StandardOutput::Finish(file.what_, message);
        if (file.stream_) file.stream_->flush();
        if (!file.buffer_->Flush()) return Fail(message, CannotWrite(file.what_, file.path_, file.buffer_->Error()));
        if (file.kind_ == Kind::File) {
            struct stat written;
            if (::fsync(file.descriptor_) != 0 || ::fstat(file.descriptor_, &written) != 0) {
                return Fail(message, CannotWrite(file.what_, file.path_, errno));
            }
            file.device_ = written.st_dev;
            file.inode_ = written.st_ino;
        }
        const int fd = file.descriptor_;
        file.descriptor_ = -1;
        file.owned_ = false;
        if (::close(fd) != 0) return Fail(message, CannotWrite(file.what_, file.path_, errno));
        if (file.kind_ == Kind::Node) {
            // Written through the node opened; the path must still name it.
            struct stat now;
            if (::lstat(file.path_.c_str(), &now) != 0 || !Same(now, file.device_, file.inode_)) {
                return Fail(message, "cannot write " + file.what_ + " to " + file.path_ +
                                         ": it was replaced while the run wrote it (by a link or another file); what "
                                         "was written went to the device or pipe it was before");
            }
        }
        return true;
    }

    // The temporary about to take its place must be the file written, in
    // the folder the path still names.
    static bool StillAsWritten(OutputFile& file, std::string* message) {
        struct stat opened, named;
        const int now = ::open(file.folderPath_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool same = now >= 0 && ::fstat(now, &named) == 0 && ::fstat(file.folder_, &opened) == 0 &&
                          Same(named, opened.st_dev, opened.st_ino);
        if (now >= 0) ::close(now);
        if (!same) {
            return Fail(message, "cannot write " + file.what_ + " to " + file.path_ + ": the folder " + file.folderPath_ +
                                     " was replaced while the run wrote it (it is not the folder the run began in)");
        }
        struct stat temporary;
        if (::fstatat(file.folder_, file.temporary_.c_str(), &temporary, AT_SYMLINK_NOFOLLOW) != 0 ||
            !Same(temporary, file.device_, file.inode_)) {
            // What has its name now is not ours to remove.
            file.temporary_.clear();
            return Fail(message, Swapped(file));
        }
        return true;
    }

    static std::string Swapped(const OutputFile& file) {
        return "cannot write " + file.what_ + " to " + file.path_ +
               ": the file being written was replaced by another writer of the folder";
    }

    // Puts the temporary in its target's place: exchanged with the old
    // file, which stays under the temporary's name until every output is
    // in place, so that it can be put back. Where the file system cannot
    // exchange names, a plain rename.
    static bool Place(OutputFile& file, std::string* message) {
        const int folder = file.folder_;
        const char* temporary = file.temporary_.c_str();
        const char* name = file.name_.c_str();
        struct stat there;
        const bool exists = ::fstatat(folder, name, &there, AT_SYMLINK_NOFOLLOW) == 0;
        if (exists && S_ISDIR(there.st_mode)) return Fail(message, CannotWrite(file.what_, file.path_, EISDIR));
        Placed how = exists ? Placed::Exchanged : Placed::New;
        int placed = ::renameat2(folder, temporary, folder, name, exists ? RENAME_EXCHANGE : RENAME_NOREPLACE);
        if (placed != 0 && errno == EEXIST) {
            how = Placed::Exchanged;
            placed = ::renameat2(folder, temporary, folder, name, RENAME_EXCHANGE);
        }
        if (placed != 0 && (errno == EINVAL || errno == ENOSYS)) {
            how = Placed::Renamed;
            placed = ::renameat(folder, temporary, folder, name);
        }
        if (placed != 0) return Fail(message, CannotWrite(file.what_, file.path_, errno));
        file.placed_ = how;
        // Nothing of ours is left under the temporary's name but an old
        // file exchanged.
        if (how != Placed::Exchanged) file.temporary_.clear();
        struct stat now;
        if (::fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && Same(now, file.device_, file.inode_)) return true;
        // Another writer of the folder put something else in the
        // temporary's place just before: that took the target's place.
        if (how == Placed::Exchanged) {
            if (::renameat2(folder, temporary, folder, name, RENAME_EXCHANGE) == 0) file.placed_ = Placed::No;
            file.temporary_.clear();  // the other writer's
        } else {
            // A link is not left at the target.
            if (S_ISLNK(now.st_mode)) ::unlinkat(folder, name, 0);
            if (how == Placed::New) file.placed_ = Placed::No;
        }
        return Fail(message, Swapped(file));
    }

    // Gives the target back its old file (or none, as before).
    static void PutBack(OutputFile& file) {
        if (file.placed_ == Placed::Exchanged) {
            if (::renameat2(file.folder_, file.temporary_.c_str(), file.folder_, file.name_.c_str(), RENAME_EXCHANGE) == 0) {
                file.placed_ = Placed::No;  // the temporary is ours again, removed when abandoned
            }
        } else if (file.placed_ == Placed::New) {
            if (::unlinkat(file.folder_, file.name_.c_str(), 0) == 0) file.placed_ = Placed::No;
        }
    }

    // Every output in place: the old files go.
    static void Settle(OutputFile& file) {
        if (file.placed_ == Placed::Exchanged) ::unlinkat(file.folder_, file.temporary_.c_str(), 0);
        file.temporary_.clear();
        UnregisterTemporary(file.slot_);
        file.slot_ = -1;
        file.committed_ = true;
    }

    CommitResult PutBackAndStop(const std::string& message, std::string* error) {
        for (OutputFile* file : Files()) PutBack(*file);
        std::vector<std::string> replaced, kept;
        for (OutputFile* file : Files()) {
            (file->placed_ == Placed::No ? kept : replaced).push_back(file->what_ + " (" + file->path_ + ")");
        }
        std::string outcome;
        if (replaced.empty()) {
            if (files_ > 1) outcome = "; no file was replaced";
        } else {
            outcome = "; " + Listed(replaced) + (replaced.size() == 1 ? " was" : " were") + " replaced";
            if (!kept.empty()) outcome += ", " + Listed(kept) + (kept.size() == 1 ? " was" : " were") + " not";
        }
        return Stop(message + outcome, error);
    }

    // Ends a commit that did not complete: the temporaries still ours are
    // removed. Interrupted when asked to stop and no old file was replaced.
    CommitResult Stop(const std::string& message, std::string* error) {
        bool replaced = false;
        for (OutputFile* file : outputs_) {
            replaced = replaced || file->placed_ != Placed::No;
            file->Abandon();
        }
        if (Interrupted() && !replaced) return CommitResult::Interrupted;
        Fail(error, message);
        return CommitResult::Failed;
    }

    std::vector<OutputFile*> outputs_;
    int files_ = 0;
};

CommitResult CommitOutputs(const std::vector<OutputFile*>& outputs, std::string* error) {
    Commitment commitment(outputs);
    return commitment.Run(error);
}

bool CheckDistinct(const std::string& inputPath, const std::vector<std::pair<std::string, std::string>>& outputs,
                   std::string* error) {
    const bool hasInput = !inputPath.empty() && inputPath != "-";
    const FileIdentity input = hasInput ? IdentityOf(inputPath) : FileIdentity();
    // Standard input read as the input: a file there is known by what it
    // is, having no path.
    struct stat in;
    const bool standardInput = inputPath == "-" && ::fstat(0, &in) == 0 && S_ISREG(in.st_mode);
    std::vector<std::pair<FileIdentity, const std::pair<std::string, std::string>*>> seen;
    for (const auto& output : outputs) {
        if (output.second.empty() || NamedDescriptor(output.second) >= 0) continue;
        const FileIdentity id = IdentityOf(output.second);
        if ((hasInput && SameFile(id, input)) ||
            (standardInput && id.exists && id.device == static_cast<unsigned long long>(in.st_dev) &&
             id.inode == static_cast<unsigned long long>(in.st_ino))) {
            *error = "cannot write " + output.first + " to " + output.second + ": it is the input file" +
                     (standardInput ? " (on standard input)" : "") + ", which would be lost; choose another file";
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
