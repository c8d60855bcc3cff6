// A temporary folder for a test, on every leg the tests run on (natively
// and under Wine): the host library's tests and the demo host's.
#ifndef TESTS_HOST_LIBRARY_TEMP_DIR_H
#define TESTS_HOST_LIBRARY_TEMP_DIR_H

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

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
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    // Writes a file in the folder and returns its path.
    std::string Write(const std::string& name, const std::string& text) const {
        std::ofstream(path_ / name, std::ios::binary) << text;
        return (path_ / name).string();
    }

private:
    fs::path path_;
};

}  // namespace host_test

#endif  // TESTS_HOST_LIBRARY_TEMP_DIR_H
