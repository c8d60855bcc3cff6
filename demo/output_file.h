// The files a run writes (CSV, SVG, the project file), checked before the
// run starts so that a bad path is found at once, with the reason: never
// the input itself nor another output, not a folder, in a folder that
// exists and takes a new file. "-" is standard output.
//
// A file is written to a temporary file beside it, created when it is
// opened, and renamed over the target when it is committed: a failed or
// interrupted run leaves the old file as it was.
#ifndef DEMO_OUTPUT_FILE_H
#define DEMO_OUTPUT_FILE_H

#include <fstream>
#include <ostream>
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

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // what names the output in messages ("the CSV"). False with a message
    // that gives the reason when the path cannot take the output.
    bool Open(const std::string& path, const std::string& what, std::string* error);
    bool IsStandardOutput() const { return path_ == "-"; }
    const std::string& Path() const { return path_; }
    std::ostream& Stream();
    // Writes the file in place of the target. False with a message.
    bool Commit(std::string* error);
    // Whether the path could take the output, without keeping anything:
    // the same checks as Open.
    static bool Probe(const std::string& path, const std::string& what, std::string* error);

private:
    std::string path_;
    std::string what_;
    std::string temporary_;
    std::ofstream file_;
    bool committed_ = false;
};

// Checks that no two of these paths (outputs, "" for none) name one file,
// nor the input (inputPath "-" or "" for none). False with a message.
bool CheckDistinct(const std::string& inputPath, const std::vector<std::pair<std::string, std::string>>& outputs,
                   std::string* error);

}  // namespace demo

#endif  // DEMO_OUTPUT_FILE_H
