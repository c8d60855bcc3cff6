// Loads the built module file by its name with the platform's loader and
// calls its two exports, as a host does.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "framework/kel_framework.h"
#include "kel/records.h"
#include "kel/vector_channel.h"
#include "vop/guids.h"
#include "vop/vector_operator.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

// Owns one loader handle from construction to destruction. A failed load leaves the handle null,
// which Loaded() reports and the destructor skips. Copying is deleted because two copies would
// each release the same handle.
class LoadedModule {
public:
    explicit LoadedModule(const char* path) {
#if defined(_WIN32)
        // With this flag the loader looks for the module's own dependencies in the folder of path,
        // which has to be a full path for that.
        handle_ = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
#else
        // RTLD_NOW resolves all undefined symbols during the load, so a missing one gives a null
        // handle here and not a failure at a later call.
        handle_ = dlopen(path, RTLD_NOW | RTLD_LOCAL);
#endif
    }
    ~LoadedModule() {
        if (handle_ == nullptr) return;
#if defined(_WIN32)
        FreeLibrary(handle_);
#else
        dlclose(handle_);
#endif
    }
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    bool Loaded() const { return handle_ != nullptr; }

    // Gives null when the name is not exported. Nothing checks Function against the export, so the
    // caller must name its exact type.
    template <class Function>
    Function Find(const char* name) const {
#if defined(_WIN32)
        return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(handle_, name)));
#else
        return reinterpret_cast<Function>(dlsym(handle_, name));
#endif
    }

private:
#if defined(_WIN32)
    HMODULE handle_;
#else
    void* handle_;
#endif
};

// The exports' own types: calling a function through a pointer of another
// type (one returning Kel_Channel*, say) is undefined.
using GetTypeFunction = TypeRecord* (*)();
using InitDllFunction = Vop_VectorOperator* (*)();

TEST(ModuleFile, IsNamedAfterItsTypeGuid) {
    std::string name = VOP_MODULE_FILE_NAME;
#if defined(_WIN32)
    EXPECT_EQ(name, "2EAD7434-29D5-4CA1-9700-B6A770FBD7F7.dll");
#else
    EXPECT_EQ(name, "2EAD7434-29D5-4CA1-9700-B6A770FBD7F7.so");
#endif
}

TEST(ModuleFile, LoadsAndAnswersThroughItsExports) {
    // Declared first and so destroyed last: the function pointers, the framework and the channel
    // all go before the module is unloaded.
    LoadedModule module(VOP_MODULE_FILE);
    ASSERT_TRUE(module.Loaded()) << VOP_MODULE_FILE;
    auto getType = module.Find<GetTypeFunction>("GetType");
    auto initDll = module.Find<InitDllFunction>("InitDLL");
    ASSERT_NE(getType, nullptr);
    ASSERT_NE(initDll, nullptr);

    const TypeRecord* record = getType();
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->typeName, "VectorOperator");
    EXPECT_TRUE(record->typeGuid == vop::VectorOperatorGuid);
    EXPECT_TRUE(record->baseTypeGuid == vop::VectorChannelGuid);
    EXPECT_EQ(Kel_GuidToString(record->typeGuid), "2EAD7434-29D5-4CA1-9700-B6A770FBD7F7");

    Kel_Framework framework;
    Kel_Channel* channel = nullptr;
    {
        Kel_HostScope scope(&framework);
        channel = initDll();
    }
    ASSERT_NE(channel, nullptr);
    EXPECT_STREQ(channel->GetChannelName(), "VectorOperator");
    EXPECT_EQ(channel->GetChannelType(), ChannelType::Vector);
    auto* vector = static_cast<Vop_VectorChannel*>(channel);
    // A non-zero start makes the evaluation visible: x goes in as 1 and has to come back as 0.
    vector->SetVector(D3DXVECTOR3{1.0f, 2.0f, 3.0f});
    framework.BeginFrame();
    const D3DXVECTOR3 v = vector->GetVector();  // code 0 without operands stores zero
    framework.BeginFrame();
    EXPECT_EQ(v.x, 0.0f);
    Kel_List dependencies;
    channel->DoDependencyInit(&dependencies);
    EXPECT_EQ(dependencies.Count(), 3U);
    // Has to happen while the module is still loaded, since the object came from its InitDLL.
    delete channel;
}

}  // namespace
