#include "places.h"

#include <filesystem>
#include <system_error>

#include "plugin_loader.h"

namespace demo {

std::string PluginFolderFor(const std::string& programFolder) {
    std::error_code ec;
    const std::filesystem::path installed = std::filesystem::path(programFolder) / ".." / "lib" / "vop-demo";
    if (std::filesystem::is_directory(installed, ec)) return installed.lexically_normal().string();
    return programFolder;
}

std::string DefaultPluginFolder() { return PluginFolderFor(ExecutableFolder()); }

namespace {

// The installed tree's share/ folder, or "" for a build.
std::string InstalledShare() {
    std::error_code ec;
    const std::filesystem::path share = std::filesystem::path(ExecutableFolder()) / ".." / "share";
    if (!std::filesystem::is_directory(share / "vop-demo", ec)) return "";
    return share.lexically_normal().string();
}

}  // namespace

std::string DocsFile(const std::string& name) {
    const std::string share = InstalledShare();
    return share.empty() ? "docs/" + name : share + "/doc/vop-demo/" + name;
}

std::string ExampleFile(const std::string& name) {
    const std::string share = InstalledShare();
    return share.empty() ? "examples/" + name : share + "/vop-demo/examples/" + name;
}

}  // namespace demo
