// The files a run writes (CSV, SVG, the project file) and standard output.
//
// Each output is checked before the run starts, so that a bad path is
// found at once, with the reason: never the input itself nor another
// output, not a folder, in a folder that exists and takes a new file. "-"
// is standard output; /dev/stdout, /dev/stderr and /dev/fd/N are those
// descriptors, and other special files that people write to (/dev/null, a
// terminal, a named pipe) are written directly.
//
// A file is written to a temporary file beside it, created when it is
// opened and written through the descriptor that created it (exclusively,
// never through a link), then flushed to the disk, renamed over the target
// and the folder flushed in turn: a failed or interrupted run leaves the
// old file as it was. The temporary is named after the output and the
// writing process (".picture.svg.vop-demo-4242.tmp"); one left by a process
// that no longer runs is removed by the next run that writes that output.
//
// Every write, flush and close is checked: a failure is an error with its
// reason.
#ifndef DEMO_OUTPUT_FILE_H
#define DEMO_OUTPUT_FILE_H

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
// installed). Finish flushes it and gives the message of a failure: what
// names what was written ("the table").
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
    bool IsStandardOutput() const { return descriptor_ == 1 && !owned_; }
    const std::string& Path() const { return path_; }
    int Descriptor() const { return descriptor_; }
    std::ostream& Stream();
    // Makes the written bytes the target's. False with a message.
    bool Commit(std::string* error);
    // Removes the temporary file; the target keeps what it held.
    void Abandon();

private:
    std::string path_;
    std::string what_;
    std::string temporary_;
    std::string folder_;
    int descriptor_ = -1;
    bool owned_ = false;  // the descriptor is closed by this object
    int slot_ = -1;       // the temporary's registration for the signal handlers
    std::unique_ptr<DescriptorBuffer> buffer_;
    std::unique_ptr<std::ostream> stream_;
    bool committed_ = false;
};

// The descriptor a path names by itself: "-" and /dev/stdout standard
// output, /dev/stderr, /dev/fd/N and /proc/self/fd/N; -1 for other paths.
int NamedDescriptor(const std::string& path);

// The name of the temporary file an output is written to by a process, and
// whether a file name is one written by some process for that output (its
// number in *pid).
std::string TemporaryName(const std::string& name, long pid);
bool IsTemporaryOf(const std::string& file, const std::string& name, long* pid);

// Checks that no two of these paths (outputs, "" for none) name one file,
// nor the input (inputPath "-" or "" for none). False with a message.
bool CheckDistinct(const std::string& inputPath, const std::vector<std::pair<std::string, std::string>>& outputs,
                   std::string* error);

}  // namespace demo

#endif  // DEMO_OUTPUT_FILE_H
