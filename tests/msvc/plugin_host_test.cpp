// A host built in the Microsoft C++ ABI, as one built with the platform's
// own compiler: its program links the framework library, and it loads the
// module from a plug-in folder, finds GetType and InitDLL by their plain
// names, and then reaches the operators only through their virtual table,
// slot by slot. It checks that each slot holds the member the table names
// (the module's exports, or the base classes' in the other two DLLs),
// calls members through the slots, evaluates codes through the framework
// with the gate closed and open, saves and loads the operator's blocks,
// copies operators with the exported copy operations and deletes them
// through slot 0.
//
// The program prints every failed check and "N passed, M failed"; its exit
// status is 0 only when none failed.
#include <windows.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framework/kel_framework.h"
#include "host_support.h"
#include "kel/host_channels.h"
#include "kel/kel_file.h"
#include "vop/guids.h"
#include "vop/vector_operator.h"

using msvc_host::Operator;
using msvc_host::Owner;
using msvc_host::Vec;

namespace {

const std::wstring kPluginDir = msvc_host::Widen(VOP_PLUGIN_DIR);
const std::wstring kModuleFile = L"2EAD7434-29D5-4CA1-9700-B6A770FBD7F7.dll";
const std::wstring kVectorChannelFile = L"9D045960-EAC2-4C40-9BBF-10F32F7FA305.dll";

// Time channels that count how many exist, so that a test sees each
// operator create its own and its destructor delete it.
int g_timeChannelsAlive = 0;
int g_timeChannelsMade = 0;

class CountedTimeChannel : public Kel_TimeChannel {
public:
    explicit CountedTimeChannel(const Kel_Framework* framework) : Kel_TimeChannel(framework) {
        ++g_timeChannelsAlive;
        ++g_timeChannelsMade;
    }
    ~CountedTimeChannel() override { --g_timeChannelsAlive; }
};

struct Image {
    const unsigned char* base;
    std::size_t size;
};

Image ImageOf(HMODULE module) {
    auto base = reinterpret_cast<const unsigned char*>(module);
    auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    return Image{base, nt->OptionalHeader.SizeOfImage};
}

bool Inside(const Image& image, const void* address) {
    auto p = static_cast<const unsigned char*>(address);
    return p >= image.base && p < image.base + image.size;
}

int LoadedCopies(const wchar_t* file) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, GetCurrentProcessId());
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    MODULEENTRY32W entry;
    entry.dwSize = sizeof entry;
    int copies = 0;
    for (BOOL more = Module32FirstW(snapshot, &entry); more; more = Module32NextW(snapshot, &entry)) {
        if (lstrcmpiW(entry.szModule, file) == 0) ++copies;
    }
    CloseHandle(snapshot);
    return copies;
}

DWORD WINAPI CallGetType(void* parameter) {
    auto plugin = static_cast<msvc_host::Plugin*>(parameter);
    return plugin->getType() != nullptr ? 1 : 0;
}

void CheckLoading(msvc_host::Plugin& plugin) {
    const std::wstring pluginFolder = msvc_host::NormalisedFolder(kPluginDir);
    HMODULE framework = GetModuleHandleW(L"KelFramework.dll");
    HOST_CHECK(framework != nullptr, "the host's program links the framework library");
    HOST_CHECK(msvc_host::FolderOf(framework) == msvc_host::FolderOf(nullptr),
               "the framework library lies beside the host's program");
    HOST_CHECK(msvc_host::FolderOf(plugin.module) == pluginFolder, "the module comes from the plug-in folder");
    HMODULE vectorChannel = GetModuleHandleW(kVectorChannelFile.c_str());
    HOST_CHECK(vectorChannel != nullptr && msvc_host::FolderOf(vectorChannel) == pluginFolder,
               "the vector channel module is loaded from beside the module");
    HOST_CHECK(LoadedCopies(L"KelFramework.dll") == 1, "one framework library serves the host and the module");

    const struct {
        const char* name;
        bool found;
    } names[] = {
        {"GetType", true},
        {"InitDLL", true},
        {"_GetType", false},
        {"GetType@0", false},
        {"_InitDLL", false},
        {"DllMain", false},
        {"??_7Vop_VectorOperator@@6B@", true},
        {"??0Vop_VectorOperator@@QAE@XZ", true},
        {"??0Vop_VectorOperator@@QAE@ABV0@@Z", true},
        {"??1Vop_VectorOperator@@UAE@XZ", true},
        {"??4Vop_VectorOperator@@QAEAAV0@ABV0@@Z", true},
        // The GCC decoration of a member, which a host of this ABI never asks for.
        {"_ZN18Vop_VectorOperator15CalculateVectorEv", false},
        {"_ZTV18Vop_VectorOperator", false},
    };
    for (const auto& n : names) {
        HOST_CHECK((GetProcAddress(plugin.module, n.name) != nullptr) == n.found,
                   std::string(n.name) + (n.found ? " is exported" : " is not exported"));
    }

    // No TLS directory, so the loader grants DisableThreadLibraryCalls: the
    // module's DllMain asked for it, and its loader entry says so.
    auto base = reinterpret_cast<const unsigned char*>(plugin.module);
    auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
        base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    HOST_CHECK(nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_TLS].VirtualAddress == 0,
               "the module has no TLS directory");
    LDR_DATA_TABLE_ENTRY* entry = nullptr;
    HOST_CHECK(LdrFindEntryForAddress(plugin.module, &entry) == 0 && entry != nullptr &&
                   (entry->Flags & LDR_NO_DLL_CALLS) != 0,
               "the module's DllMain turned thread notifications off");
    HOST_CHECK(DisableThreadLibraryCalls(plugin.module) != FALSE, "DisableThreadLibraryCalls succeeds for it");

    // Host threads come and go while the module is loaded.
    for (int round = 0; round < 3; ++round) {
        HANDLE thread = CreateThread(nullptr, 0, CallGetType, &plugin, 0, nullptr);
        DWORD result = 0;
        HOST_CHECK(thread != nullptr && WaitForSingleObject(thread, 10000) == WAIT_OBJECT_0 &&
                       GetExitCodeThread(thread, &result) && result == 1,
                   "a host thread calls GetType");
        if (thread != nullptr) CloseHandle(thread);
    }
}

void CheckTypeRecord(msvc_host::Plugin& plugin) {
    const TypeRecord* record = plugin.getType();
    HOST_CHECK(record != nullptr && plugin.getType() == record, "GetType returns one address");
    if (record == nullptr) return;
    HOST_CHECK(std::strcmp(record->typeName, "VectorOperator") == 0, "type name");
    HOST_CHECK(record->typeGuid == vop::VectorOperatorGuid, "type GUID");
    HOST_CHECK(record->baseTypeGuid == vop::VectorChannelGuid, "base type GUID");
    HOST_CHECK(record->hostValue112 == 1 && record->hostValue116 == 51 && record->hostValue120 == 1 &&
                   record->hostValue124 == 0 && record->hostByte128 == 0,
               "the host's integers and byte");
}

// Each slot against the member the table names, found by its decorated
// name in the DLL that implements it.
void CheckVtable(msvc_host::Plugin& plugin, Operator op) {
    void* exported = msvc_host::Export(Owner::VectorOperator, "??_7Vop_VectorOperator@@6B@");
    HOST_CHECK(exported != nullptr && op.Table() == exported,
               "the operator's table pointer is the exported virtual table");
    const Image module = ImageOf(plugin.module);
    for (const vop_test::OperatorVtableEntry& e : vop_test::kOperatorVtable) {
        void* slot = op.Slot(e.entry);
        const char* const decorated = msvc_host::kDecoratedMember[e.entry - 1];
        const std::string what = "slot " +
                                 std::to_string(vop_test::VtableFirstSlot(vop_test::VtableAbi::Microsoft, e.entry)) +
                                 " (entry " + std::to_string(e.entry) + ", " + e.member + ", " +
                                 msvc_host::OwnerFile(e.owner) + ")";
        if (decorated == nullptr) {
            // The destructor's one slot: the module's deleting destructor,
            // which is not exported; it is not the complete destructor.
            HOST_CHECK(Inside(module, slot), what + " lies in the module");
            HOST_CHECK(slot != msvc_host::Export(Owner::VectorOperator, "??1Vop_VectorOperator@@UAE@XZ"),
                       what + " is the deleting destructor");
            continue;
        }
        // The decorated name is the member the shared table names, of the
        // class that implements it.
        const std::string expected = std::string("?") + e.member + "@" + msvc_host::OwnerClass(e.owner) + "@@";
        HOST_CHECK(std::strncmp(decorated, expected.c_str(), expected.size()) == 0,
                   what + ": " + decorated + " names " + expected);
        void* member = msvc_host::Export(e.owner, decorated);
        HOST_CHECK(member != nullptr, what + ": " + decorated + " is exported");
        // The module's own members directly, the others through the
        // module's import thunks.
        void* target = e.owner == Owner::VectorOperator ? slot : msvc_host::SlotTarget(slot);
        HOST_CHECK(member != nullptr && target == member,
                   what + " is " + decorated + ": slot " + msvc_host::Hex(reinterpret_cast<std::uintptr_t>(target)) +
                       ", export " + msvc_host::Hex(reinterpret_cast<std::uintptr_t>(member)));
    }
    for (int a = 1; a <= msvc_host::kVtableSlots; ++a) {
        for (int b = a + 1; b <= msvc_host::kVtableSlots; ++b) {
            if (msvc_host::SlotTarget(op.Slot(a)) == msvc_host::SlotTarget(op.Slot(b))) {
                HOST_CHECK(false, "entries " + std::to_string(a) + " and " + std::to_string(b) + " are one member");
            }
        }
    }
}

// Members called through their slots on a new operator.
void CheckMembers(Kel_Framework& framework, Operator op) {
    HOST_CHECK(op.GetOperationType() == 0, "a new operator's code is 0");
    HOST_CHECK(!op.GetStoreCurrentValue(), "a new operator does not store its value");
    HOST_CHECK(op.GetChannelType() == ChannelType::Vector, "it is a vector channel");
    for (int code : {-5, 1000, 13}) {
        op.SetOperationType(code);
        HOST_CHECK(op.GetOperationType() == code, "SetOperationType(" + std::to_string(code) + ") is kept");
    }
    op.SetStoreCurrentValue(true);
    HOST_CHECK(op.GetStoreCurrentValue(), "SetStoreCurrentValue(true)");
    op.SetStoreCurrentValue(false);
    HOST_CHECK(!op.GetStoreCurrentValue(), "SetStoreCurrentValue(false)");

    Kel_List list;
    op.DoDependencyInit(&list);
    HOST_CHECK(list.Count() == 3 && list.At(2) != nullptr && *list.At(0) == vop::DeviceChannelGuid &&
                   *list.At(1) == vop::CursorChannelGuid && *list.At(2) == vop::TimeChannelGuid,
               "DoDependencyInit declares the device, cursor and time channels, in this order");

    // The vector channel module's SetFloat sets a component of its own
    // stored vector, for indices 0 to 2 only.
    HOST_CHECK(op.SetFloat(0, 1.0f) && op.SetFloat(2, 3.0f) && !op.SetFloat(3, 4.0f) && !op.SetFloat(-1, 4.0f),
               "SetFloat takes the indices 0 to 2");
    const unsigned long stamp = op.GetTimeStamp();
    op.SetTimeStamp();
    HOST_CHECK(op.GetTimeStamp() != stamp, "SetTimeStamp moves the time stamp");

    // The gate: open once a frame, then closed, when the value set is the
    // value read whatever the code.
    op.SetVector(Vec(7, 8, 9));
    op.SetOperationType(1);
    framework.BeginFrame();
    HOST_CHECK_VECTOR(op.GetVector(), Vec(0, 0, 0), "the gate open: code 1 without operands stores zero");
    op.SetVector(Vec(7, 8, 9));
    HOST_CHECK_VECTOR(op.GetVector(), Vec(7, 8, 9), "the gate closed: GetVector returns the value set");
}

struct Graph {
    Operator target{nullptr};
    Operator first{nullptr};
    Operator second{nullptr};
    Kel_FloatChannel* scalar = nullptr;
    Kel_MatrixChannel* matrix = nullptr;
    Kel_ObjectChannel* object = nullptr;
};

// An operator whose operands are two operators (code 18 keeps the value
// set on them), a float, a matrix and an object channel of the framework.
Graph MakeGraph(Kel_Framework& framework) {
    Graph g;
    g.target = Operator(framework.AddChannel(vop::VectorOperatorGuid));
    g.first = Operator(framework.AddChannel(vop::VectorOperatorGuid));
    g.second = Operator(framework.AddChannel(vop::VectorOperatorGuid));
    g.scalar = static_cast<Kel_FloatChannel*>(framework.AddChannel(vop::FloatChannelGuid));
    g.matrix = static_cast<Kel_MatrixChannel*>(framework.AddChannel(vop::MatrixChannelGuid));
    g.object = static_cast<Kel_ObjectChannel*>(framework.AddChannel(vop::ObjectChannelGuid));
    if (g.target.Object() == nullptr || g.first.Object() == nullptr || g.second.Object() == nullptr ||
        g.scalar == nullptr || g.matrix == nullptr || g.object == nullptr) {
        return g;
    }
    for (Operator* operand : {&g.first, &g.second}) operand->SetOperationType(18);
    g.first.SetVector(Vec(1, 2, 3));
    g.second.SetVector(Vec(4, -5, 0.5f));
    g.scalar->SetValue(2.5f);
    D3DXMATRIX m;
    std::memset(&m, 0, sizeof m);
    m._11 = 2;
    m._22 = 3;
    m._33 = 4;
    m._41 = 10;
    m._42 = 20;
    m._43 = 30;
    m._44 = 1;
    g.matrix->SetValue(m);
    g.object->SetVectors(Vec(7, 8, 9), Vec(-1, -2, -3));
    std::string error;
    const bool linked = framework.Link(g.target.AsChannel(), vop::VectorChannelGuid, 0, g.first.AsChannel(), &error) &&
                        framework.Link(g.target.AsChannel(), vop::VectorChannelGuid, 1, g.second.AsChannel(), &error) &&
                        framework.Link(g.target.AsChannel(), vop::FloatChannelGuid, 0, g.scalar, &error) &&
                        framework.Link(g.target.AsChannel(), vop::MatrixChannelGuid, 0, g.matrix, &error) &&
                        framework.Link(g.target.AsChannel(), vop::ObjectChannelGuid, 0, g.object, &error);
    HOST_CHECK(linked, "linking the operands: " + error);
    return g;
}

void CheckEvaluation(Kel_Framework& framework) {
    Graph g = MakeGraph(framework);
    if (!HOST_CHECK(g.target.Object() != nullptr && g.object != nullptr, "the framework creates the graph")) return;

    // Exact in float32. The matrix scales by (2, 3, 4) and translates by
    // (10, 20, 30); the operands are (1, 2, 3) and (4, -5, 0.5), the float 2.5.
    const struct {
        int code;
        D3DXVECTOR3 expected;
    } cases[] = {
        {0, Vec(12, 26, 42)},       // (1, 2, 3) as a point through the matrix
        {1, Vec(5, -3, 3.5f)},      // the sum
        {2, Vec(16, 11.5f, -13)},   // the cross product
        {4, Vec(4, -10, 1.5f)},     // component by component
        {5, Vec(2.5f, 5, 7.5f)},    // by the float
        {20, Vec(10, 20, 30)},      // the matrix's translation
        {21, Vec(2, 0, 0)},         // its x axis
        {29, Vec(2, 3, 4)},         // its scale
        {24, Vec(7, 8, 9)},         // the object's first vector
        {25, Vec(-1, -2, -3)},      // and its second
    };
    for (const auto& c : cases) {
        g.target.SetOperationType(c.code);
        framework.BeginFrame();
        HOST_CHECK_VECTOR(g.target.GetVector(), c.expected, "code " + std::to_string(c.code) + " with the gate open");
    }

    // The gate closed: a changed operand is not read again within a frame.
    g.target.SetOperationType(1);
    framework.BeginFrame();
    HOST_CHECK_VECTOR(g.target.GetVector(), Vec(5, -3, 3.5f), "the sum");
    g.first.SetVector(Vec(0, 0, 0));
    HOST_CHECK_VECTOR(g.target.GetVector(), Vec(5, -3, 3.5f), "the same frame: the gate is closed");
    framework.BeginFrame();
    HOST_CHECK_VECTOR(g.target.GetVector(), Vec(4, -5, 0.5f), "the next frame reads the operands again");

    // The named getters and CalculateVector through their slots, with no gate.
    g.first.SetVector(Vec(1, 2, 3));
    HOST_CHECK_VECTOR(g.target.NamedGetter(20), Vec(5, -3, 3.5f), "GetAddVectors through its slot");
    HOST_CHECK_VECTOR(g.target.NamedGetter(21), Vec(16, 11.5f, -13), "GetCrossProduct through its slot");
    HOST_CHECK_VECTOR(g.target.NamedGetter(24), Vec(2.5f, 5, 7.5f), "GetVectorValueMultiply through its slot");
    HOST_CHECK_VECTOR(g.target.GetVector(), Vec(4, -5, 0.5f), "a named getter stores nothing");
    g.target.SetOperationType(2);
    HOST_CHECK_VECTOR(g.target.CalculateVector(), Vec(16, 11.5f, -13), "CalculateVector through its slot");
    HOST_CHECK_VECTOR(g.target.GetVector(), Vec(16, 11.5f, -13), "CalculateVector stored its result");

    // Codes that keep the value, and a missing operand.
    for (int code : {18, 1000, -1}) {
        g.target.SetVector(Vec(0.25f, 0.5f, 0.75f));
        g.target.SetOperationType(code);
        framework.BeginFrame();
        HOST_CHECK_VECTOR(g.target.GetVector(), Vec(0.25f, 0.5f, 0.75f),
                          "code " + std::to_string(code) + " keeps the value set");
    }
    g.target.SetOperationType(1);
    std::string error;
    framework.Link(g.target.AsChannel(), vop::VectorChannelGuid, 1, nullptr, &error);
    framework.BeginFrame();
    HOST_CHECK_VECTOR(g.target.GetVector(), Vec(0, 0, 0), "code 1 without its second operand stores zero");
}

// The blocks through the framework's writer and reader.
void CheckBlocks(Kel_Framework& framework) {
    for (bool store : {true, false}) {
        Operator saved(framework.AddChannel(vop::VectorOperatorGuid));
        Operator loaded(framework.AddChannel(vop::VectorOperatorGuid));
        if (!HOST_CHECK(saved.Object() != nullptr && loaded.Object() != nullptr, "operators")) return;
        saved.SetOperationType(13);
        saved.SetStoreCurrentValue(store);
        saved.SetVector(Vec(-1.5f, 2.25f, 1e-3f));
        KelFileSaver saver;
        HOST_CHECK(saved.SaveChannel(saver), "SaveChannel");
        const Kel_Span<const unsigned char> blocks = saver.Blocks();
        const std::string bytes(blocks.begin(), blocks.end());
        HOST_CHECK(bytes.find("VEOT") != std::string::npos, "the code's block is written");
        HOST_CHECK((bytes.find("VECV") != std::string::npos) == store,
                   store ? "the value's block is written" : "the value's block is not written");

        KelFileLoader loader;
        std::string error;
        HOST_CHECK(loader.Open(blocks.data(), blocks.size(), 0, &error), "the blocks parse: " + error);
        loaded.SetVector(Vec(9, 9, 9));
        HOST_CHECK(loaded.LoadChannel(loader, nullptr), "LoadChannel");
        HOST_CHECK(loaded.GetOperationType() == 13, "the code is loaded");
        HOST_CHECK(loaded.GetStoreCurrentValue() == store, "storing the value follows the block");
        // Read with the gate closed: the frame's one evaluation (code 13
        // without operands returns zero and keeps the value) comes first.
        loaded.GetVector();
        HOST_CHECK_VECTOR(loaded.GetVector(), store ? Vec(-1.5f, 2.25f, 1e-3f) : Vec(9, 9, 9),
                          store ? "the value is loaded" : "the value is kept");
    }
}

// Copies through the exported copy constructor and assignment, and
// deletion through slot 0: every operator holds a time channel of its own
// and deletes it once.
void CheckCopiesAndDeletion(msvc_host::Plugin& plugin) {
    struct Member {};
    using Construct = void* (Member::*)(const void*);
    using Assign = void* (Member::*)(const void*);
    auto member = [](Owner owner, const char* name, auto pointer) {
        void* code = msvc_host::Export(owner, name);
        std::memcpy(&pointer, &code, sizeof code);
        return pointer;
    };
    static_assert(sizeof(Construct) == sizeof(void*), "plain member pointers");

    const int alive = g_timeChannelsAlive;
    Operator original(plugin.initDll());
    if (!HOST_CHECK(original.Object() != nullptr, "InitDLL")) return;
    HOST_CHECK(g_timeChannelsAlive == alive + 1, "InitDLL: the operator creates its time channel");
    original.SetOperationType(9);
    original.SetStoreCurrentValue(true);
    original.SetVector(Vec(1, 1, 2));

    const Construct construct =
        member(Owner::VectorOperator, "??0Vop_VectorOperator@@QAE@ABV0@@Z", Construct{});
    void* storage = ::operator new(sizeof(Vop_VectorOperator));
    void* result = (static_cast<Member*>(storage)->*construct)(original.Object());
    Operator copy(storage);
    HOST_CHECK(result == storage, "the copy constructor returns its object");
    HOST_CHECK(copy.Table() == original.Table(), "the copy has the operator's table");
    HOST_CHECK(copy.GetOperationType() == 9 && copy.GetStoreCurrentValue(), "the copy has the settings");
    HOST_CHECK(g_timeChannelsAlive == alive + 2, "the copy creates a time channel of its own");

    Operator target(plugin.initDll());
    const Assign assign = member(Owner::VectorOperator, "??4Vop_VectorOperator@@QAEAAV0@ABV0@@Z", Assign{});
    HOST_CHECK((static_cast<Member*>(target.Object())->*assign)(original.Object()) == target.Object(),
               "assignment returns its target");
    HOST_CHECK(target.GetOperationType() == 9 && target.GetStoreCurrentValue(), "the target has the settings");
    HOST_CHECK(g_timeChannelsAlive == alive + 3, "assignment keeps the target's own time channel");

    for (Operator* op : {&original, &copy, &target}) {
        const int before = g_timeChannelsAlive;
        op->Delete();
        HOST_CHECK(g_timeChannelsAlive == before - 1, "slot 0 destroys the operator and its time channel");
    }
}

}  // namespace

int main() {
    for (const std::wstring* file : {&kModuleFile, &kVectorChannelFile}) {
        HOST_CHECK(GetModuleHandleW(file->c_str()) == nullptr, "nothing of the plug-in is loaded before the host loads it");
    }
    msvc_host::Plugin plugin;
    if (!HOST_CHECK(plugin.Load(kPluginDir, kModuleFile), "loading the module: " + plugin.error)) {
        return msvc_host::Summary("msvc_plugin_host");
    }
    {
        Kel_Framework framework;
        framework.RegisterType(vop::TimeChannelGuid, vop::FloatChannelGuid, "Time",
                               [&framework] { return new CountedTimeChannel(&framework); });
        framework.RegisterType(vop::VectorOperatorGuid, vop::VectorChannelGuid, "VectorOperator",
                               [&plugin] { return static_cast<Kel_Channel*>(plugin.initDll()); });

        CheckLoading(plugin);
        CheckTypeRecord(plugin);
        Operator first(framework.AddChannel(vop::VectorOperatorGuid));
        if (HOST_CHECK(first.Object() != nullptr, "the framework creates an operator through InitDLL")) {
            CheckVtable(plugin, first);
            CheckMembers(framework, first);
        }
        CheckEvaluation(framework);
        CheckBlocks(framework);
        {
            Kel_HostScope scope(&framework);
            CheckCopiesAndDeletion(plugin);
        }
        framework.ClearGraph();
        HOST_CHECK(g_timeChannelsAlive == 0, "every time channel was deleted once (" +
                                                 std::to_string(g_timeChannelsAlive) + " left of " +
                                                 std::to_string(g_timeChannelsMade) + ")");
    }
    plugin.Unload();
    for (const std::wstring* file : {&kModuleFile, &kVectorChannelFile}) {
        HOST_CHECK(GetModuleHandleW(file->c_str()) == nullptr, "FreeLibrary unloads the module and its vector channel module");
    }
    return msvc_host::Summary("msvc_plugin_host");
}
