// A channel module that is wrong in one way, chosen by a BAD_* definition:
// an export missing, or a type record that does not match its file name.
#include <cstring>

#include "kel/records.h"
#include "vop/guids.h"

#if defined(_WIN32)
#define EXPORT extern "C" __declspec(dllexport)
#else
#define EXPORT extern "C" __attribute__((visibility("default")))
#endif

#if !defined(BAD_no_gettype)
namespace {

TypeRecord g_record = {};

}  // namespace

EXPORT TypeRecord* GetType() {
    std::memcpy(g_record.typeName, "VectorOperator", sizeof "VectorOperator");
    g_record.typeGuid = vop::VectorOperatorGuid;
    g_record.baseTypeGuid = vop::VectorChannelGuid;
#if defined(BAD_wrong_guid)
    g_record.typeGuid = vop::FloatChannelGuid;
#elif defined(BAD_wrong_base)
    g_record.baseTypeGuid = vop::MatrixChannelGuid;
#elif defined(BAD_wrong_name)
    std::memcpy(g_record.typeName, "VectorOperand", sizeof "VectorOperand");
#elif defined(BAD_unterminated)
    std::memset(g_record.typeName, 'V', sizeof g_record.typeName);
#endif
    return &g_record;
}
#endif

#if !defined(BAD_no_initdll)
EXPORT void* InitDLL() { return nullptr; }
#endif

// Something to export when both entry points are left out.
EXPORT int BadPluginMarker() { return 1; }
