// The plug-in loader's platform on POSIX systems: dlopen, and the folder
// read through std::filesystem.
#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "loader_platform.h"
#include "plugin_loader.h"

namespace vop_host {
namespace {

class DlLibrary : public SharedLibrary {
public:
    explicit DlLibrary(void* handle) : handle_(handle) {}
    ~DlLibrary() override { dlclose(handle_); }
    DlLibrary(const DlLibrary&) = delete;
    DlLibrary& operator=(const DlLibrary&) = delete;
    void* FindSymbol(const char* name) override { return dlsym(handle_, name); }

private:
    void* handle_;
};

class DlLoader : public LibraryLoader {
public:
    std::unique_ptr<SharedLibrary> Open(const std::string& path, std::string* error) override {
        // RTLD_LOCAL: a module's symbols serve no other module. The
        // libraries it needs (the framework, the vector channel module)
        // are the ones this program has loaded already.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* message = dlerror();
            if (error != nullptr) *error = message != nullptr ? message : "unknown error";
            return nullptr;
        }
        return std::make_unique<DlLibrary>(handle);
    }
    std::string Suffix() const override { return ".so"; }
};

}  // namespace

std::unique_ptr<LibraryLoader> MakePlatformLoader() { return std::make_unique<DlLoader>(); }

std::string ExecutableFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return ".";
    return exe.parent_path().string();
}

namespace platform {

std::string JoinPath(const std::string& folder, const std::string& name) {
    return (std::filesystem::path(folder) / name).string();
}

bool IsRegularFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

bool ListFolder(const std::string& folder, std::vector<std::string>* names, std::string* error) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) {
        *error = ec.message();
        return false;
    }
    for (const auto& entry : it) names->push_back(entry.path().filename().string());
    return true;
}

}  // namespace platform
}  // namespace vop_host
