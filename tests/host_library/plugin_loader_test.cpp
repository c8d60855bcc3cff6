// The plug-in loader: a module is found by its GUID file name in the
// plug-in folder, and a missing file, a missing export or a type record
// that does not match gives an error naming the file and the mismatch.
// The same cases on every leg: dlopen natively, LoadLibraryEx under Wine.
#include <gtest/gtest.h>

#include <string>

#include "framework/kel_framework.h"
#include "plugin_loader.h"
#include "support.h"
#include "vop/guids.h"

namespace {

using host_test::TempDir;
namespace fs = std::filesystem;

const std::string kSuffix = VOP_LIBRARY_SUFFIX;
const std::string kModuleName = "2EAD7434-29D5-4CA1-9700-B6A770FBD7F7" + kSuffix;

std::string BadPlugin(const std::string& kind) {
    return std::string(VOP_BAD_PLUGIN_DIR) + "/bad_plugin_" + kind + kSuffix;
}

// Loads the vector operator module from the folder: the error, or "" when
// it loaded.
std::string LoadError(const TempDir& folder) {
    vop_host::PluginFolder plugins(folder.Path().string(), vop_host::MakePlatformLoader());
    std::string error;
    if (plugins.Load(vop_host::VectorOperatorExpectation(), &error) != nullptr) return "";
    EXPECT_FALSE(error.empty());
    return error;
}

TEST(PluginLoader, RefusesWrongModulesNamingTheFileAndTheMismatch) {
    struct Case {
        const char* what;
        std::string file;  // copied in as the vector operator module; "" for none, "text" for garbage
        const char* message;
    };
    const Case cases[] = {
        {"no module", "", "no module for the type VectorOperator (2EAD7434-29D5-4CA1-9700-B6A770FBD7F7)"},
        {"not a library", "text", "the module cannot be loaded"},
        {"no GetType", BadPlugin("no_gettype"), "not a channel module: it does not export GetType"},
        {"no InitDLL", BadPlugin("no_initdll"), "not a channel module: it does not export InitDLL"},
        {"another type's record", BadPlugin("wrong_guid"),
         "the file is named after the type 2EAD7434-29D5-4CA1-9700-B6A770FBD7F7, but its type record gives the type "
         "GUID BE69CCC4-CFC1-4362-AC81-767D199BBFC3"},
        {"another base type", BadPlugin("wrong_base"),
         "its type record gives the base type 2F605354-314D-4775-86E4-1F733550B227, expected "
         "9D045960-EAC2-4C40-9BBF-10F32F7FA305"},
        {"another type name", BadPlugin("wrong_name"),
         "its type record names the type \"VectorOperand\", expected \"VectorOperator\""},
        {"unterminated type name", BadPlugin("unterminated"), "not terminated within its 80 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder("plugins");
        if (c.file == "text") {
            folder.Write(kModuleName, "not a shared library\n");
        } else if (!c.file.empty()) {
            fs::copy_file(c.file, folder.Path() / kModuleName);
        }
        const std::string error = LoadError(folder);
        EXPECT_EQ(error.rfind((folder.Path() / kModuleName).string() + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(PluginLoader, LoadsTheRealModuleFromAnyFolderAndCreatesChannelsThroughInitDll) {
    TempDir folder("plugins");
    fs::copy_file(VOP_MODULE_FILE, folder.Path() / kModuleName);
    vop_host::PluginFolder plugins(folder.Path().string(), vop_host::MakePlatformLoader());
    {
        Kel_Framework framework;
        std::string error;
        ASSERT_TRUE(vop_host::RegisterVectorOperator(framework, plugins, &error)) << error;
        const Kel_ChannelTypeInfo* info = framework.FindType(vop::VectorOperatorGuid);
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->name, "VectorOperator");
        EXPECT_TRUE(info->baseType == vop::VectorChannelGuid);
        Kel_Channel* channel = framework.AddChannel(vop::VectorOperatorGuid);
        ASSERT_NE(channel, nullptr);
        EXPECT_STREQ(channel->GetChannelName(), "VectorOperator");
        EXPECT_EQ(channel->GetChannelType(), ChannelType::Vector);
        // Registering again finds the module already loaded.
        ASSERT_TRUE(vop_host::RegisterVectorOperator(framework, plugins, &error)) << error;
    }
}

TEST(PluginLoader, ListsGuidNamedFilesAndTellsWhatEachIs) {
    TempDir folder("plugins");
    // The real module under another GUID's name, a library without the
    // exports, and files that are not named after a GUID at all.
    const std::string otherName = "21A8923D-B908-4104-AE88-B6718D8A8678" + kSuffix;
    fs::copy_file(VOP_MODULE_FILE, folder.Path() / otherName);
    fs::copy_file(BadPlugin("no_gettype"), folder.Path() / ("11111111-2222-3333-4444-555555555555" + kSuffix));
    folder.Write("readme.txt", "");
    folder.Write("be69ccc4-cfc1-4362-ac81-767d199bbfc3" + kSuffix, "lower case does not name a module");
    fs::copy_file(VOP_MODULE_FILE, folder.Path() / ("vector_operator" + kSuffix));

    vop_host::PluginFolder plugins(folder.Path().string(), vop_host::MakePlatformLoader());
    std::vector<vop_host::ModuleFile> files;
    std::string error;
    ASSERT_TRUE(plugins.List(&files, &error)) << error;
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(Kel_GuidToString(files[0].guid), "11111111-2222-3333-4444-555555555555");
    EXPECT_EQ(Kel_GuidToString(files[1].guid), "21A8923D-B908-4104-AE88-B6718D8A8678");

    TypeRecord record;
    EXPECT_FALSE(plugins.Inspect(files[0].path, &record, &error));
    EXPECT_NE(error.find("does not export GetType"), std::string::npos) << error;
    ASSERT_TRUE(plugins.Inspect(files[1].path, &record, &error)) << error;
    EXPECT_TRUE(record.typeGuid == vop::VectorOperatorGuid);  // not the GUID its file is named after

    // The host looks for the vector operator by its own GUID only.
    EXPECT_NE(LoadError(folder).find("no module for the type VectorOperator"), std::string::npos);

    // A folder that is not there cannot be listed.
    const std::string none = (folder.Path() / "none").string();
    vop_host::PluginFolder missing(none, vop_host::MakePlatformLoader());
    EXPECT_FALSE(missing.List(&files, &error));
    EXPECT_EQ(error.rfind("cannot read the plug-in folder " + none + ": ", 0), 0u) << error;
}

}  // namespace
