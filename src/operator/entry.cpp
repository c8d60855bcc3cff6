// The module's entry points: the type record and the factory.
#include <cstring>
#include <new>

#include "kel/records.h"
#include "operator/entry.h"
#include "operator/operator_pool.h"
#include "operator/vector_operator.h"
#include "vop/export.h"
#include "vop/guids.h"

namespace {

// Filled at load with the host's integers and the zero GUID; GetType
// completes it.
TypeRecord g_typeRecord = {
    {},          // typeName
    {},          // typeGuid: the zero GUID until the first GetType
    {},          // baseTypeGuid
    1, 51, 1, 0, // the host's integers
    0,           // the host's byte
    {},
};

}  // namespace

const TypeRecord& vop::TypeRecordAsItStands() { return g_typeRecord; }

extern "C" VOP_API TypeRecord* GetType() {
    std::memcpy(g_typeRecord.typeName, "VectorOperator", sizeof "VectorOperator");
    g_typeRecord.typeGuid = vop::VectorOperatorGuid;
    g_typeRecord.baseTypeGuid = vop::VectorChannelGuid;
    g_typeRecord.hostValue120 = 1;
    return &g_typeRecord;
}

// The storage comes from the operators' pool (operator_pool.h); the host
// gives it back by deleting the operator.
extern "C" VOP_API Vop_VectorOperator* InitDLL() {
    void* storage = vop::AllocateOperator(sizeof(Vop_VectorOperator));
    if (storage == nullptr) return nullptr;
    return ::new (storage) Vop_VectorOperator();
}

#if defined(_WIN32) && !defined(VOP_MODULE_STATIC)
// Loading runs the runtime's start-up (the type record's static
// initialisation among it); then the module asks to be spared thread attach
// and detach notifications. The answer is ignored. Built in the Microsoft
// C++ ABI the module has no TLS directory and the loader grants the request;
// a mingw-w64 DLL always has one (the runtime's TLS callbacks), for which
// the loader refuses it, so there the notifications keep arriving and do
// nothing. Unloading runs nothing of the module's own.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
    return TRUE;
}
#endif
