// The virtual table of Vop_VectorOperator as a host relies on it, written
// down on its own rather than taken from the class declaration, so that a
// test can call each slot of a real operator's table and check which member
// it reaches. Plain C++ (no test framework), for every test program that
// needs it.
//
// Entries are numbered from 1 in table order. The destructor is entry 1;
// how many slots it takes depends on the C++ ABI:
// - the GCC ABI (Linux, mingw-w64) gives it two slots, the complete-object
//   destructor and the deleting destructor, so entry e >= 2 is slot e;
// - the Microsoft ABI gives it one slot, the scalar deleting destructor, so
//   entry e is slot e - 1.
#ifndef TESTS_SUPPORT_OPERATOR_VTABLE_H
#define TESTS_SUPPORT_OPERATOR_VTABLE_H

namespace vop_test {

enum class VtableAbi { Gcc, Microsoft };

// Who implements an entry in Vop_VectorOperator's table.
enum class VtableOwner { VectorOperator, VectorChannel, Channel };

struct OperatorVtableEntry {
    int entry;              // 1 to 26, in table order
    const char* member;     // the member's name ("~" for the destructor)
    const char* signature;  // result (parameters)
    VtableOwner owner;
};

constexpr OperatorVtableEntry kOperatorVtable[] = {
    {1, "~", "(virtual destructor)", VtableOwner::VectorOperator},
    {2, "CallChannel", "void ()", VtableOwner::VectorChannel},
    {3, "OneTimeInitialize", "void ()", VtableOwner::Channel},
    {4, "DoEvent", "void (int, unsigned long)", VtableOwner::Channel},
    {5, "GetChannelType", "ChannelType ()", VtableOwner::Channel},
    {6, "SaveChannel", "bool (KelFileSaver&)", VtableOwner::VectorOperator},
    {7, "LoadChannel", "bool (KelFileLoader&, Kel_ChannelGroup*)", VtableOwner::VectorOperator},
    {8, "SetChannelInterfaceType", "void (int)", VtableOwner::Channel},
    {9, "GetChannelFromChannel", "Kel_Channel* (Kel_Channel*, ChildInfo*)", VtableOwner::Channel},
    {10, "GetTimeStamp", "unsigned long ()", VtableOwner::Channel},
    {11, "SetTimeStamp", "void ()", VtableOwner::Channel},
    {12, "DoDependencyInit", "void (Kel_List*)", VtableOwner::VectorOperator},
    {13, "GetVector", "D3DXVECTOR3 ()", VtableOwner::VectorOperator},
    {14, "SetVector", "void (D3DXVECTOR3)", VtableOwner::VectorOperator},
    {15, "SetFloat", "bool (int, float)", VtableOwner::VectorChannel},
    {16, "CalculateVector", "D3DXVECTOR3 ()", VtableOwner::VectorOperator},
    {17, "SetOperationType", "void (int)", VtableOwner::VectorOperator},
    {18, "GetOperationType", "int ()", VtableOwner::VectorOperator},
    {19, "GetTransformVector", "D3DXVECTOR3 ()", VtableOwner::VectorOperator},
    {20, "GetAddVectors", "D3DXVECTOR3 ()", VtableOwner::VectorOperator},
    {21, "GetCrossProduct", "D3DXVECTOR3 ()", VtableOwner::VectorOperator},
    {22, "GetVectorNormalize", "D3DXVECTOR3 ()", VtableOwner::VectorOperator},
    {23, "GetVectorMultiply", "D3DXVECTOR3 ()", VtableOwner::VectorOperator},
    {24, "GetVectorValueMultiply", "D3DXVECTOR3 ()", VtableOwner::VectorOperator},
    {25, "SetStoreCurrentValue", "void (bool)", VtableOwner::VectorOperator},
    {26, "GetStoreCurrentValue", "bool ()", VtableOwner::VectorOperator},
};

constexpr int kOperatorVtableEntries = 26;

// How many slots an entry takes, and the first of them (counted from 0).
constexpr int VtableSlotCount(VtableAbi abi, int entry) { return entry == 1 && abi == VtableAbi::Gcc ? 2 : 1; }
constexpr int VtableFirstSlot(VtableAbi abi, int entry) { return abi == VtableAbi::Gcc && entry > 1 ? entry : entry - 1; }
// The number of slots of the whole table.
constexpr int VtableSlots(VtableAbi abi) { return abi == VtableAbi::Gcc ? kOperatorVtableEntries + 1 : kOperatorVtableEntries; }

static_assert(sizeof(kOperatorVtable) / sizeof(kOperatorVtable[0]) == kOperatorVtableEntries,
              "one row per entry");
static_assert(VtableFirstSlot(VtableAbi::Gcc, 2) == 2 && VtableFirstSlot(VtableAbi::Microsoft, 2) == 1,
              "the destructor's second slot shifts every later entry on the GCC ABI");

}  // namespace vop_test

#endif  // TESTS_SUPPORT_OPERATOR_VTABLE_H
