// The module's exported functions (vop/entry.h) and what the module's own
// tests read of them.
#ifndef VOP_OPERATOR_ENTRY_H
#define VOP_OPERATOR_ENTRY_H

#include "kel/records.h"
#include "vop/entry.h"

namespace vop {
// The record behind GetType as it stands, without rewriting it: before the
// first GetType call it holds what the static initialisation gave it. For
// the module's own tests; not exported.
const TypeRecord& TypeRecordAsItStands();
}  // namespace vop

#endif  // VOP_OPERATOR_ENTRY_H
