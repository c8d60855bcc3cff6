// Helpers of the host library's tests, on every leg they run on (natively
// and under Wine): temporary folders and the built module's plug-in folder.
#ifndef TESTS_HOST_LIBRARY_SUPPORT_H
#define TESTS_HOST_LIBRARY_SUPPORT_H

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "plugin_loader.h"

namespace host_test {

namespace fs = std::filesystem;

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
public:
    explicit TempDir(const std::string& tag) {
        static int counter = 0;
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        path_ = fs::temp_directory_path() /
                ("vop-host-" + tag + "-" + std::to_string(now) + "-" + std::to_string(++counter));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& Path() const { return path_; }
    // Writes a file in the folder and returns its path.
    std::string Write(const std::string& name, const std::string& text) const {
        std::ofstream(path_ / name, std::ios::binary) << text;
        return (path_ / name).string();
    }

private:
    fs::path path_;
};

// The build's own folder, where the module lies beside the framework and
// the vector channel module, as the plug-in folder of every test: the
// module loaded once for the whole program.
inline demo::PluginFolder& BuiltPlugins() {
    static demo::PluginFolder folder(fs::path(VOP_MODULE_FILE).parent_path().string(), demo::MakePlatformLoader());
    return folder;
}

}  // namespace host_test

#endif  // TESTS_HOST_LIBRARY_SUPPORT_H
