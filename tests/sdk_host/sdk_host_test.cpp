// A host of its own, written against the SDK alone: the framework interface
// (kel/) and the module's public face (vop/), nothing of src/ and nothing of
// the stand-ins' own headers on its include path. It links the framework
// library and the vector channel module as any host does, implements the
// host object itself (the shared device and cursor channels, a time channel
// for each operator, the frame gate, the lookups), loads the module by its
// file name, and drives operators through the class a host sees: codes and
// flags set through its virtual members, evaluation through the gate, the
// fields read where the layout checks pin them, saving and loading the
// operator's blocks, and the framework's exports asked past their bounds.
// The same source runs on the native leg and on both Windows legs.
//
// Prints every failed check and "N passed, M failed"; exits 0 only when
// none failed.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kel/guids.h"
#include "kel/host_channels.h"
#include "kel/kel_channel.h"
#include "kel/kel_file.h"
#include "kel/module_entry.h"
#include "kel/vector_channel.h"
#include "vop/guids.h"
#include "vop/operation_list.h"
#include "vop/vector_operator.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

int g_passed = 0;
int g_failed = 0;

bool Check(bool ok, const char* what, int line) {
    if (ok) {
        ++g_passed;
    } else {
        ++g_failed;
        std::printf("FAILED (line %d): %s\n", line, what);
    }
    return ok;
}
#define SDK_CHECK(condition) Check((condition), #condition, __LINE__)

bool Same(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The module, loaded by its file name as a host loads a plug-in.
class Module {
public:
    Module() {
#if defined(_WIN32)
        char program[MAX_PATH];
        const DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
        std::string path(program, length < MAX_PATH ? length : 0);
        path = path.substr(0, path.find_last_of("\\/") + 1) + "2EAD7434-29D5-4CA1-9700-B6A770FBD7F7.dll";
        handle_ = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
#else
        handle_ = dlopen(VOP_MODULE_FILE, RTLD_NOW | RTLD_LOCAL);
#endif
        getType = Find<Kel_GetTypeFunction>(kKelGetTypeName);
        initDll = Find<Kel_InitDllFunction>(kKelInitDllName);
    }
    ~Module() {
#if defined(_WIN32)
        if (handle_ != nullptr) FreeLibrary(handle_);
#else
        if (handle_ != nullptr) dlclose(handle_);
#endif
    }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    bool Loaded() const { return handle_ != nullptr && getType != nullptr && initDll != nullptr; }

    Kel_GetTypeFunction getType = nullptr;
    Kel_InitDllFunction initDll = nullptr;

private:
    template <class Function>
    Function Find(const char* name) const {
        if (handle_ == nullptr) return nullptr;
#if defined(_WIN32)
        FARPROC address = GetProcAddress(handle_, name);
#else
        void* address = dlsym(handle_, name);
#endif
        Function function = nullptr;
        static_assert(sizeof function == sizeof address, "function pointers have one size");
        if (address != nullptr) std::memcpy(&function, &address, sizeof function);
        return function;
    }

#if defined(_WIN32)
    HMODULE handle_ = nullptr;
#else
    void* handle_ = nullptr;
#endif
};

// The module defines its entry points with its own record and class (the
// same pointers as the SDK's types give them); a host calls them through
// the SDK's types, to which clang's check of the type of a function called
// through a pointer does not apply.
#if defined(__clang__)
#define SDK_ENTRY_CALL __attribute__((no_sanitize("function")))
#else
#define SDK_ENTRY_CALL
#endif
SDK_ENTRY_CALL const TypeRecord* CallGetType(Kel_GetTypeFunction getType) { return getType(); }
SDK_ENTRY_CALL Kel_Channel* CallInitDll(Kel_InitDllFunction initDll) { return initDll(); }

class OwnHost;

// Each operator's own time channel: the host's time step, and a count of
// those alive.
class TimeChannel : public Kel_FloatChannel {
public:
    TimeChannel(const OwnHost* host, int* alive) : host_(host), alive_(alive) { ++*alive_; }
    ~TimeChannel() override { --*alive_; }
    float GetFloat() override;

private:
    const OwnHost* host_;
    int* alive_;
};

// The host object: what the operator reaches through its `host` pointer.
// The device and cursor channels are made before any operator, which
// obtains them as it is made.
class OwnHost : public Kel_Host {
public:
    Kel_Channel* GetChannelFromGuid(const GUID& type, int) override {
        if (type == vop::DeviceChannelGuid) return &device;
        if (type == vop::CursorChannelGuid) return &cursor;
        return nullptr;
    }
    Kel_Channel* CreateChannelFromGuid(const GUID& type, int a, int b) override {
        createArguments.push_back(a);
        createArguments.push_back(b);
        return type == vop::TimeChannelGuid ? new TimeChannel(this, &timeChannelsAlive) : nullptr;
    }
    // The gate opens once a frame for each channel: the host writes the
    // channel's renderFrame, which starts at 0, and frames count from 1.
    bool CheckRenderCount(Kel_Channel& channel) override {
        ++gateAsked;
        if (channel.renderFrame == frame) return false;
        channel.renderFrame = frame;
        return true;
    }
    Kel_Channel* GetChildFromLinkGuid(Kel_Channel& channel, const GUID& link, int index) override {
        return channel.FindLinkedChild(link, index);
    }

    Kel_DeviceChannel device;
    Kel_CursorChannel cursor;
    unsigned long frame = 1;
    float timeStep = 0.5f;
    int timeChannelsAlive = 0;
    int gateAsked = 0;
    std::vector<int> createArguments;
};

float TimeChannel::GetFloat() { return host_->timeStep; }

Vop_VectorOperator* NewOperator(const Module& module, OwnHost& host) {
    Kel_HostScope scope(&host);
    // A channel's address is that of its Kel_Channel part, and so of the
    // operator it is.
    return static_cast<Vop_VectorOperator*>(CallInitDll(module.initDll));
}

std::vector<unsigned char> Saved(Vop_VectorOperator& op) {
    KelFileSaver saver;
    std::vector<unsigned char> bytes;
    if (!SDK_CHECK(op.SaveChannel(saver))) return bytes;
    const Kel_Span<const unsigned char> blocks = saver.Blocks();
    bytes.assign(blocks.begin(), blocks.end());
    return bytes;
}

bool Load(Vop_VectorOperator& op, const std::vector<unsigned char>& bytes) {
    KelFileLoader loader;
    std::string error;
    if (!SDK_CHECK(loader.Open(bytes.data(), bytes.size(), 0, &error))) {
        std::printf("  %s\n", error.c_str());
        return false;
    }
    return op.LoadChannel(loader, nullptr);
}

void TypeRecordNamesTheModule(const Module& module) {
    const TypeRecord* record = CallGetType(module.getType);
    if (!SDK_CHECK(record != nullptr)) return;
    SDK_CHECK(std::strcmp(record->typeName, "VectorOperator") == 0);
    SDK_CHECK(record->typeGuid == vop::VectorOperatorGuid);
    SDK_CHECK(record->baseTypeGuid == vop::VectorChannelGuid);
    SDK_CHECK(CallGetType(module.getType) == record);
}

void CodesAndFlagsThroughTheClass(const Module& module, OwnHost& host) {
    Vop_VectorOperator* op = NewOperator(module, host);
    if (!SDK_CHECK(op != nullptr)) return;
    SDK_CHECK(host.timeChannelsAlive == 1);
    SDK_CHECK(host.createArguments == (std::vector<int>{0, 0}));
    SDK_CHECK(op->deviceChannel == &host.device && op->cursorChannel == &host.cursor);
    SDK_CHECK(std::strcmp(op->GetChannelName(), "VectorOperator") == 0);
    SDK_CHECK(op->GetChannelType() == ChannelType::Vector);
    SDK_CHECK(op->GetOperationType() == vop::TransformVector && !op->GetStoreCurrentValue());

    op->SetOperationType(vop::AddVectors);
    op->SetStoreCurrentValue(true);
    SDK_CHECK(op->GetOperationType() == vop::AddVectors && op->operationType == vop::AddVectors);
    SDK_CHECK(op->GetStoreCurrentValue() && op->storeCurrentValue);
    op->SetOperationType(-7);
    SDK_CHECK(op->GetOperationType() == -7);
    op->SetOperationType(vop::AddVectors);

    Kel_HostScope scope(&host);
    Vop_VectorChannel a;
    Vop_VectorChannel b;
    a.SetVector(D3DXVECTOR3{1.0f, 2.0f, 3.0f});
    b.SetVector(D3DXVECTOR3{0.5f, -4.0f, 8.0f});
    SDK_CHECK(op->LinkChild(vop::VectorChannelGuid, 0, &a));
    SDK_CHECK(op->LinkChild(vop::VectorChannelGuid, 1, &b));
    // The gate opens once in a frame: the sum, then the value it stored.
    const int asked = host.gateAsked;
    SDK_CHECK(Same(op->GetVector(), D3DXVECTOR3{1.5f, -2.0f, 11.0f}));
    SDK_CHECK(Same(op->currentValue, D3DXVECTOR3{1.5f, -2.0f, 11.0f}));
    SDK_CHECK(op->renderFrame == host.frame);
    a.SetVector(D3DXVECTOR3{100.0f, 0.0f, 0.0f});
    SDK_CHECK(Same(op->GetVector(), D3DXVECTOR3{1.5f, -2.0f, 11.0f}));
    SDK_CHECK(host.gateAsked == asked + 2);
    ++host.frame;
    SDK_CHECK(Same(op->GetVector(), D3DXVECTOR3{100.5f, -4.0f, 8.0f}));
    // CalculateVector evaluates whatever the gate says; a named getter
    // computes without storing.
    op->SetOperationType(vop::VectorMultiply);
    SDK_CHECK(Same(op->GetVectorMultiply(), D3DXVECTOR3{50.0f, -0.0f, 0.0f}));
    SDK_CHECK(Same(op->currentValue, D3DXVECTOR3{100.5f, -4.0f, 8.0f}));
    SDK_CHECK(Same(op->CalculateVector(), D3DXVECTOR3{50.0f, -0.0f, 0.0f}));
    // SetFloat is the vector channel's and reaches nothing the operator gives.
    SDK_CHECK(op->SetFloat(0, 9.0f) && !op->SetFloat(3, 9.0f));
    SDK_CHECK(Same(op->GetVector(), D3DXVECTOR3{50.0f, -0.0f, 0.0f}));
    // A float channel where a vector operand belongs is refused.
    Kel_FloatChannel wrong;
    SDK_CHECK(!op->LinkChild(vop::VectorChannelGuid, 0, &wrong));
    SDK_CHECK(op->FindLinkedChild(vop::VectorChannelGuid, 0) == &a);
    // The filters read the host's time step through the operator's own
    // time channel: code 26 primes to v0, then moves by step * rate.
    Kel_FloatChannel rate;
    rate.SetValue(0.25f);
    SDK_CHECK(op->LinkChild(vop::FloatChannelGuid, 0, &rate));
    op->SetOperationType(vop::VectorTimeSmooth);
    SDK_CHECK(Same(op->CalculateVector(), D3DXVECTOR3{100.0f, 0.0f, 0.0f}));
    a.SetVector(D3DXVECTOR3{104.0f, 8.0f, 0.0f});
    SDK_CHECK(Same(op->CalculateVector(), D3DXVECTOR3{100.5f, 1.0f, 0.0f}));

    SDK_CHECK(op->LinkChild(vop::VectorChannelGuid, 0, nullptr));
    SDK_CHECK(op->LinkChild(vop::VectorChannelGuid, 1, nullptr));
    SDK_CHECK(op->LinkChild(vop::FloatChannelGuid, 0, nullptr));
    delete op;
    SDK_CHECK(host.timeChannelsAlive == 0);
}

void SavedAndLoaded(const Module& module, OwnHost& host) {
    Vop_VectorOperator* saved = NewOperator(module, host);
    Vop_VectorOperator* loaded = NewOperator(module, host);
    if (!SDK_CHECK(saved != nullptr && loaded != nullptr)) return;
    saved->SetOperationType(vop::VectorAccumulate);
    saved->SetVector(D3DXVECTOR3{0.25f, -1.0f, 3.5f});
    saved->SetStoreCurrentValue(true);
    const std::vector<unsigned char> withValue = Saved(*saved);
    SDK_CHECK(Load(*loaded, withValue));
    SDK_CHECK(loaded->GetOperationType() == vop::VectorAccumulate);
    SDK_CHECK(Same(loaded->currentValue, D3DXVECTOR3{0.25f, -1.0f, 3.5f}));
    // Loading the value turns storeCurrentValue on, since it is not saved.
    SDK_CHECK(loaded->GetStoreCurrentValue());

    saved->SetStoreCurrentValue(false);
    saved->SetOperationType(vop::MatrixScale);
    const std::vector<unsigned char> withoutValue = Saved(*saved);
    SDK_CHECK(withoutValue.size() < withValue.size());
    loaded->SetVector(D3DXVECTOR3{7.0f, 7.0f, 7.0f});
    SDK_CHECK(Load(*loaded, withoutValue));
    SDK_CHECK(loaded->GetOperationType() == vop::MatrixScale && !loaded->GetStoreCurrentValue());
    SDK_CHECK(Same(loaded->currentValue, D3DXVECTOR3{7.0f, 7.0f, 7.0f}));

    // Links are saved by the positions of their children in a channel
    // group, which a saver made without one cannot give: the save fails.
    Kel_HostScope scope(&host);
    Vop_VectorChannel child;
    SDK_CHECK(saved->LinkChild(vop::VectorChannelGuid, 0, &child));
    KelFileSaver saver;
    SDK_CHECK(!saved->SaveChannel(saver) && saver.Failed());
    delete saved;
    delete loaded;
}

void BoundsAnsweredByValue(const Module& module, OwnHost& host) {
    Vop_VectorOperator* op = NewOperator(module, host);
    if (!SDK_CHECK(op != nullptr)) return;
    Kel_List list;
    op->DoDependencyInit(&list);
    SDK_CHECK(list.Count() == 3);
    SDK_CHECK(list.At(0) != nullptr && *list.At(0) == vop::DeviceChannelGuid);
    SDK_CHECK(list.At(2) != nullptr && *list.At(2) == vop::TimeChannelGuid);
    SDK_CHECK(list.At(3) == nullptr);
    SDK_CHECK(list.At(static_cast<std::size_t>(-1)) == nullptr);
    SDK_CHECK(op->GetChildCreationCount() == 1);
    SDK_CHECK(op->GetChildCreateType(1) == nullptr && op->GetChildCreateType(-1) == nullptr);
    SDK_CHECK(op->GetChildCreateType(0) != nullptr &&
              std::strcmp(op->GetChildCreateType(0)->entryName, "Operands") == 0);
    delete op;
}

}  // namespace

int main() {
    OwnHost host;
    {
        Module module;
        if (SDK_CHECK(module.Loaded())) {
            TypeRecordNamesTheModule(module);
            CodesAndFlagsThroughTheClass(module, host);
            SavedAndLoaded(module, host);
            BoundsAnsweredByValue(module, host);
        }
    }
    std::printf("%d passed, %d failed\n", g_passed, g_failed);
    return g_failed == 0 ? 0 : 1;
}
