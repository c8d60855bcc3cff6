// The files a run writes (CSV, SVG, the project file) and standard output.
//
// Each output is checked before the run starts, so that a bad path is
// found at once, with the reason: never the input itself (standard input
// included) nor another output, not a folder, in a folder that exists and
// takes a new file. "-" is standard output; /dev/stdout, /dev/stderr and
// /dev/fd/N are those descriptors, and the other special files that people
// write to (/dev/null, a terminal, a named pipe) are written directly.
//
// Everything an output does to its folder goes through a descriptor of the
// folder, opened once when the output is opened. The folder part of the
// path is resolved then, links in it included, and never again: whatever
// is swapped into the path afterwards, the temporary file, the checks, the
// rename and the sweep of stale temporaries all stay in that folder. Before
// and after the outputs take their places the path is looked at again, and
// a run whose path no longer leads to what it wrote fails, saying so. The
// last part of the path is never followed to a device or a named pipe: one
// is opened without following a link and checked to be the node that was
// seen (a link to one is refused).
//
// A file is written to a temporary file beside it, created exclusively
// when it is opened and written through the descriptor that created it.
// Then all the outputs of a run are committed together (CommitOutputs):
//   1. every output is finished: standard output and the special files
//      written out, every temporary flushed and synced to the disk and
//      closed; a failure here leaves every old file as it was;
//   2. with SIGINT and SIGTERM held, each temporary takes its target's
//      place: checked to be still the file written, in the folder the path
//      still names, then exchanged with the old file (renameat2
//      RENAME_EXCHANGE, so that what took the place is checked and put
//      back when it is not the file written). Once every output is in
//      place and its path leads to it, the folders are synced and the old
//      files removed. A failure puts back the old files of those already
//      placed; an interrupt held meanwhile acts after the last one;
//   3. with the folders closed, the paths are looked at once more.
// So a run that fails or is interrupted leaves every old file as it was,
// or (an interrupt after the renames began) every output new. Only where
// the file system cannot exchange two names (plain renames are used then)
// or when putting an old file back fails can a failure leave some outputs
// new; the message then names those replaced and those not.
//
// The temporary is named after the output and the writing process
// (".picture.svg.vop-demo-4242.tmp"; the output's name shortened, with a
// hash of the whole, where that would not fit a file name); one left by a
// process that no longer runs is removed by the next run that writes that
// output. A name only like a temporary's (without the process's number)
// is never removed.
//
// Every write, flush and close is checked: a failure is an error with its
// reason.
#ifndef DEMO_OUTPUT_FILE_H
#define DEMO_OUTPUT_FILE_H

#include <sys/types.h>

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace demo {

// What a file is on its device, to tell whether two paths name one file.
struct FileIdentity {
    bool exists = false;
    unsigned long long device = 0;
    unsigned long long inode = 0;
    std::string canonical;  // the absolute path with links resolved, also for a file not there yet
};
FileIdentity IdentityOf(const std::string& path);
bool SameFile(const FileIdentity& a, const FileIdentity& b);

// A buffer that writes to a descriptor and keeps the first error. Once
// one write has failed, or the run is interrupted, it takes nothing more.
class DescriptorBuffer : public std::streambuf {
public:
    explicit DescriptorBuffer(int descriptor);
    ~DescriptorBuffer() override;
    DescriptorBuffer(const DescriptorBuffer&) = delete;
    DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;
    // Writes what is buffered. False when anything failed so far.
    bool Flush();
    // The errno of the first failure, or 0.
    int Error() const { return error_; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* data, std::streamsize size) override;
    int sync() override;

private:
    bool WriteOut(const char* data, std::size_t size);
    int descriptor_;
    int error_ = 0;
    std::vector<char> buffer_;
};

// Standard output as the program writes it (std::cout goes through it once
// installed). Install first opens descriptors 0 to 2 on /dev/null where
// they are closed, so that no file the run opens takes their numbers (and
// the table is never written into an output file). Finish flushes it and
// gives the message of a failure: what names what was written ("the
// table").
class StandardOutput {
public:
    static void Install();
    static bool Finish(const std::string& what, std::string* error);
};

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // what names the output in messages ("the CSV"). False with a message
    // that gives the reason when the path cannot take the output.
    bool Open(const std::string& path, const std::string& what, std::string* error);
    // Standard output: "-" or a name of its descriptor (/dev/stdout).
    bool IsStandardOutput() const { return kind_ == Kind::StandardOutput; }
    const std::string& Path() const { return path_; }
    const std::string& What() const { return what_; }
    int Descriptor() const { return descriptor_; }
    std::ostream& Stream();
    // Makes the written bytes the target's, as CommitOutputs does for
    // this output alone. False with a message.
    bool Commit(std::string* error);
    // Removes the temporary file; the target keeps what it held.
    void Abandon();

private:
    friend class Commitment;
    enum class Kind { None, StandardOutput, Descriptor, Node, File };
    // How a temporary took its target's place, for putting the old file
    // back.
    enum class Placed { No, Exchanged, New, Renamed };

    bool OpenInFolder(const std::string& what, std::string* error);
    void CloseDescriptor();

    Kind kind_ = Kind::None;
    std::string path_;
    std::string what_;
    std::string folderPath_;  // the folder as the path names it
    std::string name_;        // the file's name in it
    std::string temporary_;   // the temporary's name in the folder, while it is ours
    int folder_ = -1;         // the folder, opened once
    int descriptor_ = -1;
    bool owned_ = false;      // the descriptor is closed by this object
    int slot_ = -1;           // the temporary's registration for the signal handlers
    dev_t device_ = 0;        // the node opened, or the temporary written
    ino_t inode_ = 0;
    Placed placed_ = Placed::No;
    std::unique_ptr<DescriptorBuffer> buffer_;
    std::unique_ptr<std::ostream> stream_;
    bool committed_ = false;
};

// How a commit of outputs ended.
enum class CommitResult {
    Done,         // every output written and in place
    Failed,       // the message says what failed and which old files stay
    Interrupted,  // asked to stop before any old file was replaced: none was
};
// Commits these outputs together (null ones and ones never opened are
// skipped), as the top of this file tells. The interrupt asked for while
// they take their places is acted on after: Done, and Interrupted() is
// true.
CommitResult CommitOutputs(const std::vector<OutputFile*>& outputs, std::string* error);

// The descriptor a path names by itself: "-" and /dev/stdout standard
// output, /dev/stderr, /dev/fd/N and /proc/self/fd/N; -1 for other paths.
int NamedDescriptor(const std::string& path);

// The name of the temporary file an output is written to by a process, and
// whether a file name is one written by some process for that output (its
// number in *pid).
std::string TemporaryName(const std::string& name, long pid);
bool IsTemporaryOf(const std::string& file, const std::string& name, long* pid);

// Checks that no two of these paths (outputs, "" for none) name one file,
// nor the input (inputPath "-" for standard input, "" for none). False
// with a message.
bool CheckDistinct(const std::string& inputPath, const std::vector<std::pair<std::string, std::string>>& outputs,
                   std::string* error);

}  // namespace demo

#endif  // DEMO_OUTPUT_FILE_H
