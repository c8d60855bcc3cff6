// What the host programs of the leg in the Microsoft C++ ABI share: a few
// checks that count and report (no test framework exists for this leg),
// the plug-in folder, and the operator's virtual table as a host built with
// the platform's own compiler sees it: one slot per entry, the destructor's
// one slot first, members called with __thiscall.
//
// The table is the one the GCC-ABI legs check too (support/operator_vtable.h),
// written down on its own rather than taken from the class declaration; this
// leg adds each entry's decorated name.
#ifndef TESTS_MSVC_HOST_SUPPORT_H
#define TESTS_MSVC_HOST_SUPPORT_H

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "kel/kel_channel.h"
#include "kel/kel_file.h"
#include "kel/records.h"
#include "support/operator_vtable.h"
#include "support/windows_paths.h"

namespace msvc_host {

// ---- Checks -------------------------------------------------------------

// Counts a check; prints where it failed and why.
bool Check(bool ok, const char* file, int line, const std::string& what);
std::string Text(const D3DXVECTOR3& v);
std::string Hex(std::uintptr_t value);
// Prints "N passed, M failed" and gives the exit status: 0 when none failed.
int Summary(const char* program);
bool SameBits(const D3DXVECTOR3& a, const D3DXVECTOR3& b);
bool Near(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float tolerance);

#define HOST_CHECK(condition, what) ::msvc_host::Check((condition), __FILE__, __LINE__, (what))
// Every bit of the vector, as expected.
#define HOST_CHECK_VECTOR(actual, expected, what)                                                         \
    do {                                                                                                  \
        const D3DXVECTOR3 host_check_a_ = (actual);                                                       \
        const D3DXVECTOR3 host_check_e_ = (expected);                                                     \
        ::msvc_host::Check(::msvc_host::SameBits(host_check_a_, host_check_e_), __FILE__, __LINE__,       \
                           std::string(what) + ": " + ::msvc_host::Text(host_check_a_) + ", expected " +  \
                               ::msvc_host::Text(host_check_e_));                                         \
    } while (0)
#define HOST_CHECK_NEAR(actual, expected, tolerance, what)                                                         \
    do {                                                                                                           \
        const D3DXVECTOR3 host_check_a_ = (actual);                                                                \
        const D3DXVECTOR3 host_check_e_ = (expected);                                                              \
        ::msvc_host::Check(::msvc_host::Near(host_check_a_, host_check_e_, (tolerance)), __FILE__, __LINE__,       \
                           std::string(what) + ": " + ::msvc_host::Text(host_check_a_) + ", expected " +           \
                               ::msvc_host::Text(host_check_e_));                                                  \
    } while (0)

D3DXVECTOR3 Vec(float x, float y, float z);

// ---- The plug-in folder -------------------------------------------------

using vop_test::FolderOf;
using vop_test::FullPath;
using vop_test::NormalisedFolder;
using vop_test::Widen;

using GetTypeFunction = TypeRecord* (*)();
using InitDllFunction = void* (*)();

// The module loaded from the plug-in folder as a host loads it: by its full
// path with LOAD_WITH_ALTERED_SEARCH_PATH, so that the vector channel
// module beside it is found; the host's own framework library is already
// loaded and serves the module too.
struct Plugin {
    HMODULE module = nullptr;
    GetTypeFunction getType = nullptr;
    InitDllFunction initDll = nullptr;
    std::string error;

    bool Load(const std::wstring& folder, const std::wstring& file);
    void Unload();
};

// ---- The operator's virtual table ----------------------------------------

// Where the member of an entry lives.
using Owner = vop_test::VtableOwner;

// The exported (decorated) name of each entry's member, by entry (1 to 26,
// at index entry - 1); null for the destructor, whose slot is not exported.
extern const char* const kDecoratedMember[vop_test::kOperatorVtableEntries];
constexpr int kVtableSlots = vop_test::VtableSlots(vop_test::VtableAbi::Microsoft);

const char* OwnerFile(Owner owner);
// The class whose member an owner implements.
const char* OwnerClass(Owner owner);
// An export of the DLL that holds an owner's members, by its (decorated)
// name; null when it is absent or the DLL is not loaded.
void* Export(Owner owner, const char* name);

// A slot's code, through the module's import thunk (jmp [address]) when the
// member is another DLL's.
void* SlotTarget(void* slot);

// The operator, reached only through its table.
class Operator {
public:
    explicit Operator(void* object) : object_(object) {}
    void* Object() const { return object_; }
    Kel_Channel* AsChannel() const { return static_cast<Kel_Channel*>(object_); }
    void** Table() const { return *static_cast<void***>(object_); }
    void* Slot(int entry) const { return Table()[vop_test::VtableFirstSlot(vop_test::VtableAbi::Microsoft, entry)]; }

    // Entry 1: the destructor's slot, called as the host's delete does.
    void Delete();
    ChannelType GetChannelType();
    bool SaveChannel(KelFileSaver& saver);
    bool LoadChannel(KelFileLoader& loader, Kel_ChannelGroup* group);
    void SetChannelInterfaceType(int type);
    unsigned long GetTimeStamp();
    void SetTimeStamp();
    void DoDependencyInit(Kel_List* list);
    D3DXVECTOR3 GetVector();
    void SetVector(D3DXVECTOR3 value);
    bool SetFloat(int index, float value);
    D3DXVECTOR3 CalculateVector();
    void SetOperationType(int code);
    int GetOperationType();
    // Entries 19 to 24.
    D3DXVECTOR3 NamedGetter(int entry);
    void SetStoreCurrentValue(bool store);
    bool GetStoreCurrentValue();

private:
    void* object_;
};

}  // namespace msvc_host

#endif  // TESTS_MSVC_HOST_SUPPORT_H
