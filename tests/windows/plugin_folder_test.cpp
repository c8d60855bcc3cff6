// A host that links none of the three DLLs loads the module from a plug-in
// folder that holds the module, the vector channel module and the framework
// library side by side, finds its two exports by their plain names, and
// runs threads of its own while the module is loaded.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "kel/records.h"
#include "support/windows_paths.h"
#include "vop/guids.h"

namespace {

using GetTypeFunction = TypeRecord* (*)();

using vop_test::FindExport;
using vop_test::FolderOf;
using vop_test::FullPath;
using vop_test::NormalisedFolder;
using vop_test::Widen;

const std::wstring kPluginDir = Widen(VOP_PLUGIN_DIR);
const std::wstring kModuleFile = Widen(VOP_MODULE_FILE_NAME);
const std::wstring kVectorChannelFile = Widen(VOP_VECTOR_CHANNEL_FILE_NAME);
const std::wstring kFrameworkFile = Widen(VOP_FRAMEWORK_FILE_NAME);

// LOAD_WITH_ALTERED_SEARCH_PATH takes the folder to search from a full
// path in Windows form.
std::wstring ModulePath() { return FullPath(kPluginDir + L"/" + kModuleFile); }

TEST(PluginFolder, HoldsTheThreeDllsUnderTheirFileNames) {
    EXPECT_EQ(kModuleFile, L"2EAD7434-29D5-4CA1-9700-B6A770FBD7F7.dll");
    EXPECT_EQ(kVectorChannelFile, L"9D045960-EAC2-4C40-9BBF-10F32F7FA305.dll");
    EXPECT_EQ(kFrameworkFile, L"KelFramework.dll");
    for (const std::wstring* file : {&kModuleFile, &kVectorChannelFile, &kFrameworkFile}) {
        const std::wstring path = kPluginDir + L"/" + *file;
        EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << std::string(path.begin(), path.end());
    }
}

class LoadedPlugin : public ::testing::Test {
protected:
    void SetUp() override {
        // Nothing of the three is loaded before the host loads the module.
        for (const std::wstring* file : {&kModuleFile, &kVectorChannelFile, &kFrameworkFile}) {
            ASSERT_EQ(GetModuleHandleW(file->c_str()), nullptr);
        }
        // The module's imports are looked up in its own folder first.
        module_ = LoadLibraryExW(ModulePath().c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        ASSERT_NE(module_, nullptr) << "LoadLibraryEx: error " << GetLastError();
    }
    void TearDown() override {
        if (module_ != nullptr) FreeLibrary(module_);
    }

    HMODULE module_ = nullptr;
};

TEST_F(LoadedPlugin, BringsInTheVectorChannelModuleAndTheFrameworkFromItsFolder) {
    const std::wstring folder = NormalisedFolder(kPluginDir);
    EXPECT_EQ(FolderOf(module_), folder);
    for (const std::wstring* file : {&kVectorChannelFile, &kFrameworkFile}) {
        HMODULE dependency = GetModuleHandleW(file->c_str());
        ASSERT_NE(dependency, nullptr) << std::string(file->begin(), file->end());
        EXPECT_EQ(FolderOf(dependency), folder);
    }
}

TEST_F(LoadedPlugin, FreeLibraryUnloadsAllThree) {
    ASSERT_TRUE(FreeLibrary(module_));
    module_ = nullptr;
    for (const std::wstring* file : {&kModuleFile, &kVectorChannelFile, &kFrameworkFile}) {
        EXPECT_EQ(GetModuleHandleW(file->c_str()), nullptr) << std::string(file->begin(), file->end());
    }
}

TEST_F(LoadedPlugin, ExportsItsTwoFunctionsUnderPlainNamesOnly) {
    const struct {
        const char* name;
        bool found;
    } cases[] = {
        {"GetType", true},     {"InitDLL", true},    {"_GetType", false}, {"GetType@0", false},
        {"_GetType@0", false}, {"_InitDLL", false},  {"InitDLL@0", false}, {"DllMain", false},
        {"DllMain@12", false}, {"DllEntryPoint", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetProcAddress(module_, c.name) != nullptr, c.found) << c.name;
    }
}

TEST_F(LoadedPlugin, GetTypeAnswersWithOneFilledRecord) {
    auto getType = FindExport<GetTypeFunction>(module_, "GetType");
    ASSERT_NE(getType, nullptr);
    const TypeRecord* record = getType();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(getType(), record);
    EXPECT_STREQ(record->typeName, "VectorOperator");
    EXPECT_TRUE(record->typeGuid == vop::VectorOperatorGuid);
    EXPECT_TRUE(record->baseTypeGuid == vop::VectorChannelGuid);
    EXPECT_EQ(record->hostValue112, 1);
    EXPECT_EQ(record->hostValue116, 51);
    EXPECT_EQ(record->hostValue120, 1);
    EXPECT_EQ(record->hostValue124, 0);
}

// The module's DllMain asks to be spared thread notifications and ignores
// the answer: a mingw-w64 DLL always has a TLS directory (its runtime's TLS
// callbacks), and the loader refuses the request for such a module. The
// notifications then arrive and do nothing.
TEST_F(LoadedPlugin, KeepsThreadNotificationsBecauseOfItsTlsDirectory) {
    auto base = reinterpret_cast<const unsigned char*>(module_);
    auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    EXPECT_NE(nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_TLS].VirtualAddress, 0u);
    EXPECT_FALSE(DisableThreadLibraryCalls(module_));
}

TEST_F(LoadedPlugin, HostThreadsComeAndGoWhileItIsLoaded) {
    auto getType = FindExport<GetTypeFunction>(module_, "GetType");
    ASSERT_NE(getType, nullptr);
    const TypeRecord* record = getType();
    for (int round = 0; round < 4; ++round) {
        const TypeRecord* fromThread = nullptr;
        std::thread hostThread([&] { fromThread = getType(); });
        hostThread.join();
        EXPECT_EQ(fromThread, record);
    }
    EXPECT_EQ(getType(), record);
    EXPECT_STREQ(record->typeName, "VectorOperator");
}

// A plain LoadLibrary of the module's path looks for its imports beside
// the host's program, not in the plug-in folder: hosts load with
// LOAD_WITH_ALTERED_SEARCH_PATH (or put the folder on the DLL search path).
TEST(PluginFolder, PlainLoadLibraryDoesNotLookInThePluginFolder) {
    HMODULE module = LoadLibraryW(ModulePath().c_str());
    const DWORD error = GetLastError();
    if (module != nullptr) FreeLibrary(module);
    EXPECT_EQ(module, nullptr);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

}  // namespace
