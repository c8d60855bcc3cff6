#include "framework/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace {

// Gives false in every case, so a failing branch can set its message and leave in one return
// statement.
bool Fail(Kel_TextOut error, const std::string& message) {
    error.Set(message);
    return false;
}

// Takes errno values only; the Windows rename below fails with a GetLastError code, which is a
// different numbering and is printed as a number instead.
std::string SystemError(int code) { return std::strerror(code); }

// What a file of this mode is, for the message that refuses it; null for
// the kinds that are read.
const char* RefusedKind(unsigned mode) {
#if defined(_WIN32)
    if ((mode & _S_IFMT) == _S_IFDIR) return "a folder";
    if ((mode & _S_IFMT) == _S_IFCHR) return "a device";
    return nullptr;
#else
    // Pipes pass along with regular files, so piped input can be read; they have no useful size,
    // which is why the reader can't rely on one.
    if (S_ISREG(mode) || S_ISFIFO(mode)) return nullptr;
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
#endif
}

// The last kind already reads as a phrase and gets no "is": a folder gives "x: is a folder, not a
// file that can be read", the fallback "x: not a regular file, not a file that can be read".
std::string RefusedText(const std::string& name, const char* kind) {
    return name + ": " + (std::strcmp(kind, "not a regular file") == 0 ? std::string(kind) : "is " + std::string(kind)) +
           ", not a file that can be read";
}

#if defined(_WIN32)
using ReadCount = int;
ReadCount ReadSome(int fd, unsigned char* into, std::size_t want) {
    // _read takes an unsigned count and returns an int, so a request is cut to 0x40000000 to keep
    // the result from turning negative. A short read is fine, as the caller loops until 0.
    return _read(fd, into, static_cast<unsigned>(want > 0x40000000u ? 0x40000000u : want));
}
#else
using ReadCount = ssize_t;
ReadCount ReadSome(int fd, unsigned char* into, std::size_t want) {
    ReadCount got;
    // A signal that arrives before any data makes read fail with EINTR; nothing was consumed, so
    // the same request is simply repeated.
    do {
        got = ::read(fd, into, want);
    } while (got < 0 && errno == EINTR);
    return got;
}
#endif

// Refuses by the open descriptor rather than by a path, so it judges the very file that will be
// read. The hint stays 0 for pipes and for empty files.
bool DescriptorKindOk(int fd, const std::string& name, std::size_t* sizeHint, Kel_TextOut error) {
    *sizeHint = 0;
#if defined(_WIN32)
    struct _stat64 st;
    if (_fstat64(fd, &st) != 0) return Fail(error, "cannot read " + name + ": " + SystemError(errno));
    const unsigned mode = static_cast<unsigned>(st.st_mode);
    const bool regular = (mode & _S_IFMT) == _S_IFREG;
#else
    struct stat st;
    if (::fstat(fd, &st) != 0) return Fail(error, "cannot read " + name + ": " + SystemError(errno));
    const unsigned mode = static_cast<unsigned>(st.st_mode);
    const bool regular = S_ISREG(st.st_mode);
#endif
    if (const char* kind = RefusedKind(mode)) return Fail(error, RefusedText(name, kind));
    if (regular && st.st_size > 0) *sizeHint = static_cast<std::size_t>(st.st_size);
    return true;
}

// Reads into the library's own vector, which is replaced only on success.
bool ReadDescriptor(int fd, const std::string& name, std::size_t limit, std::vector<unsigned char>* out,
                    Kel_TextOut error) {
    std::size_t hint = 0;
    if (!DescriptorKindOk(fd, name, &hint, error)) return false;
    // Shared by the early check on the reported size and by the check on the bytes really read, so
    // both give the same text.
    auto tooLarge = [&] {
        return Fail(error, name + ": more than " + std::to_string(limit) + " bytes, more than this input may hold");
    };
    // A regular file already known to be too long is refused before a byte is read or memory
    // reserved for it. Past this line hint is at most limit, which also bounds the reserve below.
    if (hint > limit) return tooLarge();
    // The size a regular file gives is only a hint: the file may change
    // while it is read. Whatever it is, nothing past limit + 1 is read.
    std::vector<unsigned char> bytes;
    bytes.reserve(hint + 1);
    const std::size_t chunk = 1 << 16;
    for (;;) {
        // Room for one byte over the limit tells a file that just fits from one that is too long.
        // With limit 10, a 10-byte file first asks for 11 and gets 10, then asks for 1 and gets 0,
        // the end; an 11-byte file fills all 11 and is refused. Since the loop goes on only while
        // the size is within limit, room is at least 1, so a result of 0 does mean the end.
        const std::size_t room = limit + 1 - bytes.size();
        const std::size_t want = room < chunk ? room : chunk;
        const std::size_t at = bytes.size();
        bytes.resize(at + want);
        const ReadCount got = ReadSome(fd, bytes.data() + at, want);
        if (got < 0) return Fail(error, "cannot read " + name + ": " + SystemError(errno));
        // Cuts off the part of the chunk that the read did not fill, so the next round appends
        // directly after the real data.
        bytes.resize(at + static_cast<std::size_t>(got));
        if (got == 0) break;
        if (bytes.size() > limit) return tooLarge();
    }
    // Reached only at the end of the input, so every earlier return leaves the caller's vector as
    // it was.
    out->swap(bytes);
    return true;
}

}  // namespace

bool Kel_ReadDescriptorLimited(int fd, Kel_TextView nameText, std::size_t limit, Kel_BytesOut out, Kel_TextOut error) {
    const std::string name(nameText.data, nameText.size);
    // Checked before reading, since bytes taken from a pipe could not be put back. The descriptor
    // stays open on every path; closing it is left to the caller.
    if (!out) return Fail(error, name + ": no output buffer");
    std::vector<unsigned char> bytes;
    if (!ReadDescriptor(fd, name, limit, &bytes, error)) return false;
    out.Set(bytes);
    return true;
}

// Refused before the file is opened: opening a named pipe waits for its
// writer.
bool Kel_ReadFileLimited(Kel_TextView path, std::size_t limit, Kel_BytesOut out, Kel_TextOut error) {
    if (!out) return Fail(error, std::string(path.data, path.size) + ": no output buffer");
    std::vector<unsigned char> bytes;
    if (!Kel_ReadFileInto(path, limit, &bytes, error)) return false;
    out.Set(bytes);
    return true;
}

bool Kel_ReadFileInto(Kel_TextView pathText, std::size_t limit, std::vector<unsigned char>* out, Kel_TextOut error) {
    const std::string path(pathText.data, pathText.size);
#if defined(_WIN32)
    struct _stat64 st;
    // A failed _stat64 is not reported here: the open that follows meets the missing or
    // unreachable file and supplies the message.
    if (_stat64(path.c_str(), &st) == 0) {
        if (const char* kind = RefusedKind(static_cast<unsigned>(st.st_mode))) return Fail(error, RefusedText(path, kind));
    }
    // Binary mode keeps the C runtime from turning CR LF into LF and from taking Ctrl-Z as the end
    // of the file.
    const int fd = _open(path.c_str(), _O_RDONLY | _O_BINARY);
    if (fd < 0) return Fail(error, "cannot open " + path + ": " + SystemError(errno));
    const bool ok = ReadDescriptor(fd, path, limit, out, error);
    _close(fd);
    return ok;
#else
    // The kind is looked at before the file is opened, so that opening
    // a device (which may block or have effects) never happens; and again
    // on the open file, which is what is read.
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        if (const char* kind = RefusedKind(static_cast<unsigned>(st.st_mode))) return Fail(error, RefusedText(path, kind));
    }
    int fd;
    do {
        // O_CLOEXEC keeps the descriptor out of programs started by exec, and O_NOCTTY keeps a
        // terminal from becoming the controlling one should the path change to one after the
        // check.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Fail(error, "cannot open " + path + ": " + SystemError(errno));
    const bool ok = ReadDescriptor(fd, path, limit, out, error);
    ::close(fd);
    return ok;
#endif
}

namespace {

// "a/b.txt" gives "a", "b.txt" gives "." and "/b.txt" gives "/"; without the last case the root
// would come out as an empty string.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of(
#if defined(_WIN32)
        "/\\"
#else
        "/"
#endif
    );
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Empty when the path ends in a separator, which the savers take as having no file name.
std::string NameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of(
#if defined(_WIN32)
        "/\\"
#else
        "/"
#endif
    );
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

#if defined(_WIN32)

bool Kel_ReplaceFile(Kel_TextView pathText, const void* data, std::size_t size, Kel_TextOut error) {
    const std::string path(pathText.data, pathText.size);
    if (NameOf(path).empty()) return Fail(error, "cannot save to " + path + ": no file name");
    const std::string folder = FolderOf(path);
    std::string temporary;
    int fd = -1;
    static unsigned long counter = 0;
    // Only a name that is already taken is worth another try, with the next counter value; any
    // other error ends the loop at once and is the one reported.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%lu-%lu-%lu.tmp", static_cast<unsigned long>(GetCurrentProcessId()),
                      static_cast<unsigned long>(GetTickCount()), ++counter);
        temporary = folder + "\\." + NameOf(path) + suffix;
        fd = _open(temporary.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return Fail(error, "cannot create a temporary file beside " + path + ": " + SystemError(errno));
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < size) {
        // Capped for the same reason as the reads: _write returns an int. The loop carries on from
        // done, so larger data goes out in several writes.
        const std::size_t want = size - done > 0x40000000u ? 0x40000000u : size - done;
        const int wrote = _write(fd, bytes + done, static_cast<unsigned>(want));
        if (wrote <= 0) ok = false; else done += static_cast<std::size_t>(wrote);
    }
    std::string message;
    if (!ok) message = "cannot write " + temporary + ": " + SystemError(errno);
    if (ok && _commit(fd) != 0) {
        ok = false;
        message = "cannot flush " + temporary + " to the disk: " + SystemError(errno);
    }
    // The file has to be closed before the move, because Windows won't rename it while this
    // descriptor holds it open. A close error counts only if nothing failed earlier, so the first
    // message is kept.
    if (_close(fd) != 0 && ok) {
        ok = false;
        message = "cannot write " + temporary + ": " + SystemError(errno);
    }
    if (ok && !MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        message = "cannot replace " + path + " (Windows error " + std::to_string(GetLastError()) + ")";
    }
    if (!ok) {
        _unlink(temporary.c_str());
        return Fail(error, message);
    }
    return true;
}

#else

namespace {

// write may take only part of the data, so the pointer and the size move on by what was accepted.
// A size of 0 succeeds without a call.
bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t wrote = ::write(fd, data, size);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            // A result of 0 sets no errno, so one is supplied for the caller's message.
            if (wrote == 0) errno = EIO;
            return false;
        }
        data += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
    return true;
}

// The permission bits a new file gets: those of 0666 that the umask leaves.
mode_t NewFileMode() {
    // The umask can be read only by setting it, so it is set to 0 and put back at once. A umask of
    // 022 gives 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

// A name for the temporary file beside one named name, new at each call:
// "." + the name (its first bytes, whole UTF-8 characters, where the whole
// would make too long a name) + "." + six letters.
std::string TemporaryBeside(const std::string& name) {
    constexpr std::size_t kLongestName = 255, kAdded = 8;
    std::size_t keep = name.size();
    if (keep > kLongestName - kAdded) {
        keep = kLongestName - kAdded;
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    }
    static unsigned long counter = 0;
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    unsigned long long seed = static_cast<unsigned long long>(now.tv_nsec) ^
                              (static_cast<unsigned long long>(::getpid()) << 32) ^ (++counter * 0x9E3779B97F4A7C15ull);
    const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string text = "." + name.substr(0, keep) + ".";
    for (int i = 0; i < 6; ++i, seed /= 62) text += letters[seed % 62];
    return text;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

bool Kel_ReplaceFile(Kel_TextView pathText, const void* data, std::size_t size, Kel_TextOut error) {
    const std::string path(pathText.data, pathText.size);
    const std::string name = NameOf(path);
    if (name.empty() || name == "." || name == "..") return Fail(error, "cannot save to " + path + ": no file name");
    const std::string folder = FolderOf(path);
    // Everything below goes through this descriptor of the folder, opened
    // once: a folder on the path swapped for a link meanwhile cannot move
    // the file elsewhere.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return Fail(error, "cannot create a temporary file beside " + path + ": " + SystemError(errno));
    auto fail = [&](const std::string& message) {
        ::close(dir);
        return Fail(error, message);
    };

    // The permission bits of what is there now, read through a link; never
    // set-user-ID or set-group-ID.
    mode_t mode = NewFileMode();
    struct stat old;
    if (::fstatat(dir, name.c_str(), &old, 0) == 0) {
        if (S_ISDIR(old.st_mode)) return fail("cannot replace " + path + ": it is a folder");
        if (S_ISREG(old.st_mode)) mode = old.st_mode & 0777;
    }

    // Created exclusively: never an existing file or link.
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = TemporaryBeside(name);
        fd = ::openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return fail("cannot create a temporary file beside " + path + ": " + SystemError(errno));
    const std::string shown = (folder == "/" ? std::string("/") : folder + "/") + temporary;

    std::string message;
    bool ok = true;
    struct stat written;
    if (::fchmod(fd, mode) != 0) {
        ok = false;
        message = "cannot set the permissions of " + shown + ": " + SystemError(errno);
    }
    if (ok && !WriteAll(fd, static_cast<const unsigned char*>(data), size)) {
        ok = false;
        message = "cannot write " + shown + ": " + SystemError(errno);
    }
    if (ok && (::fsync(fd) != 0 || ::fstat(fd, &written) != 0)) {
        ok = false;
        message = "cannot flush " + shown + " to the disk: " + SystemError(errno);
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        message = "cannot write " + shown + ": " + SystemError(errno);
    }
    // Renamed by its name: that name must still be the file written, not
    // a link another writer of the folder put in its place.
    struct stat named;
    if (ok && (::fstatat(dir, temporary.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(named, written))) {
        return fail("cannot replace " + path + ": the file being written was replaced by another writer of the folder");
    }
    // Exchanged with the old file, so that what took its place can be
    // checked and the old file put back; a plain rename where the file
    // system cannot exchange names.
    bool exchanged = false;
    if (ok) {
        exchanged = ::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0;
        int placed = ::renameat2(dir, temporary.c_str(), dir, name.c_str(), exchanged ? RENAME_EXCHANGE : RENAME_NOREPLACE);
        if (placed != 0 && errno == EEXIST) {
            exchanged = true;
            placed = ::renameat2(dir, temporary.c_str(), dir, name.c_str(), RENAME_EXCHANGE);
        }
        if (placed != 0 && (errno == EINVAL || errno == ENOSYS)) {
            exchanged = false;
            placed = ::renameat(dir, temporary.c_str(), dir, name.c_str());
        }
        if (placed != 0) {
            ok = false;
            message = "cannot replace " + path + ": " + SystemError(errno);
        }
    }
    if (!ok) {
        ::unlinkat(dir, temporary.c_str(), 0);
        return fail(message);
    }
    if (::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(named, written)) {
        // Swapped for another's just before the rename: the old file back,
        // and never a link left at the target.
        if (exchanged) {
            ::renameat2(dir, temporary.c_str(), dir, name.c_str(), RENAME_EXCHANGE);
        } else if (S_ISLNK(named.st_mode)) {
            ::unlinkat(dir, name.c_str(), 0);
        }
        return fail("cannot replace " + path + ": the file being written was replaced by another writer of the folder");
    }
    if (exchanged) ::unlinkat(dir, temporary.c_str(), 0);  // the old file
    // The new name is only durable once the folder is flushed. Some file
    // systems cannot flush a folder (EINVAL); that is no failure of the
    // save, an I/O error is.
    const bool synced = ::fsync(dir) == 0 || (errno != EIO && errno != ENOSPC);
    const int code = errno;
    ::close(dir);
    if (!synced) return Fail(error, "saved " + path + ", but cannot flush its folder to the disk: " + SystemError(code));
    return true;
}

#endif
