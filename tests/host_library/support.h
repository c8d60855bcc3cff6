// Helpers of the host library's tests, on every leg they run on (natively
// and under Wine): temporary folders and the built module's plug-in folder.
#ifndef TESTS_HOST_LIBRARY_SUPPORT_H
#define TESTS_HOST_LIBRARY_SUPPORT_H

#include <filesystem>
#include <string>

#include "plugin_loader.h"
#include "temp_dir.h"

namespace host_test {

namespace fs = std::filesystem;

// The build's own folder, where the module lies beside the framework and
// the vector channel module, as the plug-in folder of every test: the
// module loaded once for the whole program.
inline vop_host::PluginFolder& BuiltPlugins() {
    static vop_host::PluginFolder folder(fs::path(VOP_MODULE_FILE).parent_path().string(), vop_host::MakePlatformLoader());
    return folder;
}

}  // namespace host_test

#endif  // TESTS_HOST_LIBRARY_SUPPORT_H
