#include "places.h"

#include <filesystem>
#include <initializer_list>
#include <system_error>

#include "plugin_loader.h"

namespace demo {

using vop_host::ExecutableFolder;

std::string PluginFolderFor(const std::string& programFolder) {
    std::error_code ec;
    const std::filesystem::path installed = std::filesystem::path(programFolder) / ".." / "lib" / "vop-demo";
    if (std::filesystem::is_directory(installed, ec)) return installed.lexically_normal().string();
    return programFolder;
}

std::string DefaultPluginFolder() { return PluginFolderFor(ExecutableFolder()); }

namespace {

// The first of these paths that names a file, made absolute; "" for none.
std::string FirstThere(std::initializer_list<std::filesystem::path> candidates) {
    for (const std::filesystem::path& candidate : candidates) {
        std::error_code ec;
        if (candidate.empty() || !std::filesystem::is_regular_file(candidate, ec)) continue;
        const std::filesystem::path absolute = std::filesystem::absolute(candidate, ec);
        if (!ec) return absolute.lexically_normal().string();
    }
    return "";
}

// The installed tree's share/ folder beside the program's folder.
std::filesystem::path Share() { return std::filesystem::path(ExecutableFolder()) / ".." / "share"; }

// Whether the program runs from an installed tree (bin/ beside
// lib/vop-demo/).
bool Installed() {
    std::error_code ec;
    return std::filesystem::is_directory(std::filesystem::path(ExecutableFolder()) / ".." / "lib" / "vop-demo", ec);
}

// The source tree a build was made from; none for an installed program,
// which names only what its own tree has.
std::filesystem::path SourceTree() {
#if defined(VOP_SOURCE_DIR)
    if (!Installed()) return std::filesystem::path(VOP_SOURCE_DIR);
#endif
    return {};
}

std::filesystem::path In(const std::filesystem::path& folder, const std::string& name) {
    return folder.empty() ? folder : folder / name;
}

}  // namespace

std::string DocsFile(const std::string& name) {
    return FirstThere({Share() / "doc" / "vop-demo" / name, In(In(SourceTree(), "docs"), name)});
}

std::string ExampleFile(const std::string& name) {
    return FirstThere({Share() / "vop-demo" / "examples" / name, In(In(SourceTree(), "examples"), name)});
}

}  // namespace demo
