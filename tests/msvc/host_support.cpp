/*
 * Counts and reports checks, loads the module under test, and calls an operator's virtual members
 * by their position in its table. A host program loads a Plugin, wraps the object it obtains in an
 * Operator, and ends with Summary, which turns the shared counters into the exit status. Each
 * Operator call takes a code address from Slot, makes it a member pointer with As, and applies it
 * to the object through Self. Export and SlotTarget both yield plain code addresses, one from a
 * DLL's export table and one from a slot, so the two can be compared.
 */
#include "host_support.h"

#include <cmath>
#include <cstdio>

namespace msvc_host {

namespace {

int g_passed = 0;
int g_failed = 0;

}  // namespace

// Hands ok back unchanged, so a caller can count a check and stop on it in one expression, as in
// if (!HOST_CHECK(...)) return false.
bool Check(bool ok, const char* file, int line, const std::string& what) {
    if (ok) {
        ++g_passed;
    } else {
        ++g_failed;
        std::printf("%s:%d: FAILED: %s\n", file, line, what.c_str());
        // Flushed at once, so that the message is not lost in the buffer if a later call crashes
        // the program.
        std::fflush(stdout);
    }
    return ok;
}

std::string Text(const D3DXVECTOR3& v) {
    char text[128];
    // Nine significant digits tell any two different float values apart, so two numbers that fail
    // a bit comparison do not print alike.
    std::snprintf(text, sizeof text, "(%.9g, %.9g, %.9g)", static_cast<double>(v.x), static_cast<double>(v.y),
                  static_cast<double>(v.z));
    return text;
}

std::string Hex(std::uintptr_t value) {
    char text[24];
    // unsigned long has 32 bits on Windows, enough for a whole address in a 32-bit build.
    std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(value));
    return text;
}

int Summary(const char* program) {
    std::printf("%s: %d passed, %d failed\n", program, g_passed, g_failed);
    std::fflush(stdout);
    // A run that checked nothing fails too: 0 passed and 0 failed gives 1, as does 5 passed and 1
    // failed.
    return g_failed == 0 && g_passed > 0 ? 0 : 1;
}

// Stricter than comparing floats: 0.0f and -0.0f differ here, while a NaN equals a NaN of the same
// bits.
bool SameBits(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The tolerance holds for each axis, bounds included, and not for the distance: with tolerance 1,
// (1, 1, 1) is near (0, 0, 0). A NaN in either vector makes the result false.
bool Near(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float tolerance) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

D3DXVECTOR3 Vec(float x, float y, float z) { return D3DXVECTOR3{x, y, z}; }

bool Plugin::Load(const std::wstring& folder, const std::wstring& file) {
    // LOAD_WITH_ALTERED_SEARCH_PATH needs an absolute path, hence FullPath around the joined name.
    module = LoadLibraryExW(FullPath(folder + L"/" + file).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) {
        error = "LoadLibraryEx failed, error " + std::to_string(GetLastError());
        return false;
    }
    getType = vop_test::FindExport<GetTypeFunction>(module, "GetType");
    initDll = vop_test::FindExport<InitDllFunction>(module, "InitDLL");
    // On this path module stays set, so Unload can still free it.
    if (getType == nullptr || initDll == nullptr) {
        error = "GetType or InitDLL is not exported under its plain name";
        return false;
    }
    return true;
}

// Can be called after a failed Load or twice, since the handle is tested and then cleared. Objects
// made by initDll must be gone before, because their table and code go with the module.
void Plugin::Unload() {
    if (module != nullptr) FreeLibrary(module);
    module = nullptr;
    getType = nullptr;
    initDll = nullptr;
}

// The decorated names are those of the class declarations in the host's
// headers, as the platform's compiler decorates them: U = public virtual,
// A = near, E = __thiscall.
const char* const kDecoratedMember[vop_test::kOperatorVtableEntries] = {
    nullptr,  // entry 1
    "?CallChannel@Vop_VectorChannel@@UAEXXZ",  // entry 2
    "?OneTimeInitialize@Kel_Channel@@UAEXXZ",  // entry 3
    "?DoEvent@Kel_Channel@@UAEXHK@Z",  // entry 4
    "?GetChannelType@Kel_Channel@@UAE?AW4ChannelType@@XZ",  // entry 5
    "?SaveChannel@Vop_VectorOperator@@UAE_NAAVKelFileSaver@@@Z",  // entry 6
    "?LoadChannel@Vop_VectorOperator@@UAE_NAAVKelFileLoader@@PAVKel_ChannelGroup@@@Z",  // entry 7
    "?SetChannelInterfaceType@Kel_Channel@@UAEXH@Z",  // entry 8
    "?GetChannelFromChannel@Kel_Channel@@UAEPAV1@PAV1@PAUChildInfo@@@Z",  // entry 9
    "?GetTimeStamp@Kel_Channel@@UAEKXZ",  // entry 10
    "?SetTimeStamp@Kel_Channel@@UAEXXZ",  // entry 11
    "?DoDependencyInit@Vop_VectorOperator@@UAEXPAVKel_List@@@Z",  // entry 12
    "?GetVector@Vop_VectorOperator@@UAE?AUD3DXVECTOR3@@XZ",  // entry 13
    "?SetVector@Vop_VectorOperator@@UAEXUD3DXVECTOR3@@@Z",  // entry 14
    "?SetFloat@Vop_VectorChannel@@UAE_NHM@Z",  // entry 15
    "?CalculateVector@Vop_VectorOperator@@UAE?AUD3DXVECTOR3@@XZ",  // entry 16
    "?SetOperationType@Vop_VectorOperator@@UAEXH@Z",  // entry 17
    "?GetOperationType@Vop_VectorOperator@@UAEHXZ",  // entry 18
    "?GetTransformVector@Vop_VectorOperator@@UAE?AUD3DXVECTOR3@@XZ",  // entry 19
    "?GetAddVectors@Vop_VectorOperator@@UAE?AUD3DXVECTOR3@@XZ",  // entry 20
    "?GetCrossProduct@Vop_VectorOperator@@UAE?AUD3DXVECTOR3@@XZ",  // entry 21
    "?GetVectorNormalize@Vop_VectorOperator@@UAE?AUD3DXVECTOR3@@XZ",  // entry 22
    "?GetVectorMultiply@Vop_VectorOperator@@UAE?AUD3DXVECTOR3@@XZ",  // entry 23
    "?GetVectorValueMultiply@Vop_VectorOperator@@UAE?AUD3DXVECTOR3@@XZ",  // entry 24
    "?SetStoreCurrentValue@Vop_VectorOperator@@UAEX_N@Z",  // entry 25
    "?GetStoreCurrentValue@Vop_VectorOperator@@UAE_NXZ",  // entry 26
};

const char* OwnerClass(Owner owner) {
    switch (owner) {
        case Owner::VectorOperator: return "Vop_VectorOperator";
        case Owner::VectorChannel: return "Vop_VectorChannel";
        case Owner::Channel: return "Kel_Channel";
    }
    return "";
}

const char* OwnerFile(Owner owner) {
    switch (owner) {
        case Owner::VectorOperator: return "2EAD7434-29D5-4CA1-9700-B6A770FBD7F7.dll";
        case Owner::VectorChannel: return "9D045960-EAC2-4C40-9BBF-10F32F7FA305.dll";
        case Owner::Channel: return "KelFramework.dll";
    }
    return "";
}

// Looks only among modules already loaded and takes no reference, so there is nothing to release
// and the address lasts only as long as the module does. A null name, as the table holds for entry
// 1, gives null.
void* Export(Owner owner, const char* name) {
    HMODULE module = GetModuleHandleA(OwnerFile(owner));
    if (module == nullptr || name == nullptr) return nullptr;
    FARPROC address = GetProcAddress(module, name);
    void* out;
    // Copies the bits, since a function pointer does not convert to void* without a cast.
    std::memcpy(&out, &address, sizeof out);
    return out;
}

void* SlotTarget(void* slot) {
    const unsigned char* code = static_cast<const unsigned char*>(slot);
    // FF 25 is the x86 indirect jump; the four bytes after it are the address of the cell that
    // holds the target. Other code, or a null slot, is returned as it came.
    if (code != nullptr && code[0] == 0xFF && code[1] == 0x25) {
        void** address;
        // The operand starts two bytes into the instruction and may be unaligned, so it is copied
        // out and not read through a cast pointer.
        std::memcpy(&address, code + 2, sizeof address);
        return *address;
    }
    return slot;
}

namespace {

// The operator as the host's code sees it: a class of no declared members,
// whose member pointers are plain code addresses (single inheritance), so
// a slot's address becomes a member called with __thiscall.
struct Member {};

template <class Pointer>
Pointer As(void* code) {
    Pointer member;
    // Stops the build where a member pointer carries more than the code address, as in the Itanium
    // C++ ABI, which adds a this adjustment.
    static_assert(sizeof member == sizeof code, "a member pointer is a code address");
    std::memcpy(&member, &code, sizeof member);
    return member;
}

// No Member object is ever constructed; the type only lets the compiler pass the object's address
// as this. The cast leaves the address unchanged.
Member* Self(void* object) { return static_cast<Member*>(object); }

}  // namespace

void Operator::Delete() {
    // The scalar deleting destructor: flag 1 frees the storage.
    (Self(object_)->*As<void* (Member::*)(unsigned)>(Slot(1)))(1);
    // The wrapper must not be called after this, since Slot reads the table through object_.
    // Copies of the wrapper still hold the old address.
    object_ = nullptr;
}

// As in the other wrappers, the number is the table entry counted from 1, not a slot index, and
// the signature is written by hand: it must match that entry's decorated name, as nothing checks
// it.
ChannelType Operator::GetChannelType() { return (Self(object_)->*As<ChannelType (Member::*)()>(Slot(5)))(); }

bool Operator::SaveChannel(KelFileSaver& saver) {
    return (Self(object_)->*As<bool (Member::*)(KelFileSaver&)>(Slot(6)))(saver);
}

bool Operator::LoadChannel(KelFileLoader& loader, Kel_ChannelGroup* group) {
    return (Self(object_)->*As<bool (Member::*)(KelFileLoader&, Kel_ChannelGroup*)>(Slot(7)))(loader, group);
}

void Operator::SetChannelInterfaceType(int type) { (Self(object_)->*As<void (Member::*)(int)>(Slot(8)))(type); }

unsigned long Operator::GetTimeStamp() { return (Self(object_)->*As<unsigned long (Member::*)()>(Slot(10)))(); }

void Operator::SetTimeStamp() { (Self(object_)->*As<void (Member::*)()>(Slot(11)))(); }

void Operator::DoDependencyInit(Kel_List* list) { (Self(object_)->*As<void (Member::*)(Kel_List*)>(Slot(12)))(list); }

// A vector of three floats comes back through a hidden address the caller passes, so the return
// type written here is part of the calling convention.
D3DXVECTOR3 Operator::GetVector() { return (Self(object_)->*As<D3DXVECTOR3 (Member::*)()>(Slot(13)))(); }

// The vector goes by value, twelve bytes on the stack. With __thiscall the callee removes its
// arguments, so another parameter type would leave the stack unbalanced.
void Operator::SetVector(D3DXVECTOR3 value) { (Self(object_)->*As<void (Member::*)(D3DXVECTOR3)>(Slot(14)))(value); }

bool Operator::SetFloat(int index, float value) {
    return (Self(object_)->*As<bool (Member::*)(int, float)>(Slot(15)))(index, value);
}

D3DXVECTOR3 Operator::CalculateVector() { return (Self(object_)->*As<D3DXVECTOR3 (Member::*)()>(Slot(16)))(); }

void Operator::SetOperationType(int code) { (Self(object_)->*As<void (Member::*)(int)>(Slot(17)))(code); }

int Operator::GetOperationType() { return (Self(object_)->*As<int (Member::*)()>(Slot(18)))(); }

// Works for entries that take no arguments and return a vector; entry 20, for example, calls
// GetAddVectors. The number is not checked, and 25 would reach a setter through the wrong
// signature.
D3DXVECTOR3 Operator::NamedGetter(int entry) {
    return (Self(object_)->*As<D3DXVECTOR3 (Member::*)()>(Slot(entry)))();
}

void Operator::SetStoreCurrentValue(bool store) { (Self(object_)->*As<void (Member::*)(bool)>(Slot(25)))(store); }

bool Operator::GetStoreCurrentValue() { return (Self(object_)->*As<bool (Member::*)()>(Slot(26)))(); }

}  // namespace msvc_host
