// What the host runs or checks, read once: a scene or a project file from a
// path, a pipe, or standard input ("-").
#ifndef DEMO_SOURCE_H
#define DEMO_SOURCE_H

#include <string>
#include <string_view>
#include <vector>

namespace demo {

struct Source {
    std::string name;  // the path, or "<stdin>" for "-"
    std::vector<unsigned char> bytes;
    // A project file: one that starts with the magic number "KELP", or
    // whose name ends in ".vop".
    bool project = false;
    // The bytes as text, without a copy of them: valid while bytes is.
    std::string_view Text() const {
        return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
};

// Reads the whole source once, up to the size a project file or a scene
// may have. False with a message (the path first) for folders, devices,
// files that are too long and files that cannot be read.
bool ReadSource(const std::string& path, Source* out, std::string* error);

}  // namespace demo

#endif  // DEMO_SOURCE_H
