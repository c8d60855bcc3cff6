// What the plug-in loader asks of the platform besides its loader
// (MakePlatformLoader): the folder's files. One form on POSIX systems
// (loader_posix.cpp: dlopen) and one on Windows (loader_windows.cpp:
// LoadLibraryEx), which the build picks.
#ifndef HOST_LIBRARY_LOADER_PLATFORM_H
#define HOST_LIBRARY_LOADER_PLATFORM_H

#include <string>
#include <vector>

namespace vop_host {
namespace platform {

// A file of a folder, with the platform's separator between them.
std::string JoinPath(const std::string& folder, const std::string& name);
// Whether the path names a regular file (through links), or anything at all.
bool IsRegularFile(const std::string& path);
bool Exists(const std::string& path);
// The names of the entries of a folder, in no order. False with the reason
// when the folder cannot be read.
bool ListFolder(const std::string& folder, std::vector<std::string>* names, std::string* error);

}  // namespace platform
}  // namespace vop_host

#endif  // HOST_LIBRARY_LOADER_PLATFORM_H
