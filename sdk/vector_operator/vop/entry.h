// The vector operator module's two exported functions, under plain names,
// as the module declares them. A host that loads the module at run time
// finds them by name and calls them through the SDK's Kel_GetTypeFunction
// and Kel_InitDllFunction (kel/module_entry.h): the same pointers, seen as
// the record and the channel.
#ifndef VOP_PUBLIC_ENTRY_H
#define VOP_PUBLIC_ENTRY_H

#include "kel/module_entry.h"
#include "kel/records.h"
#include "vop/export.h"

class Vop_VectorOperator;

extern "C" {
// The module's type record; always the same address. Every call writes
// "VectorOperator", VectorOperatorGuid, VectorChannelGuid and the integer
// at offset 120 (1); the rest keeps what the module's load gave it.
VOP_API TypeRecord* GetType();
// A new operator owned by the caller, who deletes it through its virtual
// destructor; null when there is no storage for it.
VOP_API Vop_VectorOperator* InitDLL();
}

#endif  // VOP_PUBLIC_ENTRY_H
