// The module's exported functions, under plain names.
#ifndef VOP_OPERATOR_ENTRY_H
#define VOP_OPERATOR_ENTRY_H

#include "kel/export.h"
#include "kel/module_entry.h"
#include "kel/records.h"

class Vop_VectorOperator;

extern "C" {
// The module's type record; always the same address.
VOP_API TypeRecord* GetType();
// A new operator owned by the caller, or null when it cannot be allocated.
VOP_API Vop_VectorOperator* InitDLL();
}

namespace vop {
// The record behind GetType as it stands, without rewriting it: before the
// first GetType call it holds what the static initialisation gave it. For
// the module's own tests; not exported.
const TypeRecord& TypeRecordAsItStands();
}  // namespace vop

// A host calls these through the SDK's Kel_GetTypeFunction and
// Kel_InitDllFunction (kel/module_entry.h): the same pointers, seen as the
// record and the channel.

#endif  // VOP_OPERATOR_ENTRY_H
