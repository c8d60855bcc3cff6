// The plug-ins as vop-demo reports them: the plugins command, a module it
// cannot use, and where it looks for its plug-in folder.
#include <gtest/gtest.h>

#include <string>

#include "places.h"
#include "support.h"

namespace {

using demo_test::TempDir;
namespace fs = std::filesystem;

// The type that the good module's own record gives, as the mismatch message below shows. A file
// under this name is the one the host loads for that type.
const std::string kModuleName = "2EAD7434-29D5-4CA1-9700-B6A770FBD7F7.so";

std::string BadPlugin(const std::string& kind) {
    return std::string(VOP_BAD_PLUGIN_DIR) + "/bad_plugin_" + kind + ".so";
}

// A good module under another type's GUID and a library without GetType are both reported on
// standard output, though the command exits with 1: one bad file doesn't hide the next.
TEST(Plugins, TheCommandTellsWhatEachGuidNamedFileIs) {
    TempDir folder("plugins");
    fs::copy_file(VOP_MODULE_FILE, folder.Path() / "21A8923D-B908-4104-AE88-B6718D8A8678.so");
    fs::copy_file(BadPlugin("no_gettype"), folder.Path() / "11111111-2222-3333-4444-555555555555.so");
    folder.Write("readme.txt", "");

    const demo_test::HostRun run = demo_test::RunHost({"plugins", "--plugins", folder.Path().string()});
    EXPECT_EQ(run.exit, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("21A8923D-B908-4104-AE88-B6718D8A8678  channel module of type \"VectorOperator\"  "
                           "(MISMATCH: its record gives the type 2EAD7434-29D5-4CA1-9700-B6A770FBD7F7)"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("11111111-2222-3333-4444-555555555555  not a channel module: it does not export GetType"),
              std::string::npos)
        << run.out;
}

// The bad module gets the name the host looks for, so that the run reaches its type record and
// fails there, before any table is printed.
TEST(Plugins, TheHostReportsAModuleItCannotUse) {
    TempDir folder("plugins");
    fs::copy_file(BadPlugin("wrong_base"), folder.Path() / kModuleName);
    const demo_test::HostRun run =
        demo_test::RunHost({"run", demo_test::Example("named.toml"), "--plugins", folder.Path().string()});
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_NE(run.err.find((folder.Path() / kModuleName).string() + ": its type record gives the base type"),
              std::string::npos)
        << run.err;

    // This folder is never created. The run fails over the type it needs, not over the folder.
    const demo_test::HostRun empty =
        demo_test::RunHost({"run", demo_test::Example("named.toml"), "--plugins", (folder.Path() / "none").string()});
    EXPECT_EQ(empty.exit, 1);
    EXPECT_NE(empty.err.find("no module for the type VectorOperator"), std::string::npos) << empty.err;
}

TEST(Plugins, TheDefaultFolderIsFoundFromTheProgramsPlace) {
    TempDir root("layout");
    fs::create_directories(root.Path() / "bin");
    // A build: the program's own folder.
    EXPECT_EQ(demo::PluginFolderFor(root / "bin"), root / "bin");
    // An install: lib/vop-demo beside bin.
    fs::create_directories(root.Path() / "lib" / "vop-demo");
    // The same argument now gives another answer, so the install folder wins over the program's
    // own once it exists. The build case must therefore be checked before lib/vop-demo is made.
    EXPECT_EQ(demo::PluginFolderFor(root / "bin"), root / "lib/vop-demo");
}

}  // namespace
