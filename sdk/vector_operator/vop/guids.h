// The vector operator module's type GUID, beside the host's type GUIDs it
// builds on (kel/guids.h).
#ifndef VOP_PUBLIC_GUIDS_H
#define VOP_PUBLIC_GUIDS_H

#include "kel/guids.h"

namespace vop {

// {2EAD7434-29D5-4CA1-9700-B6A770FBD7F7}: the channel type "VectorOperator",
// and the module's file name (2EAD7434-29D5-4CA1-9700-B6A770FBD7F7.dll,
// .so on Linux). Its base type is VectorChannelGuid.
inline constexpr GUID VectorOperatorGuid = {0x2EAD7434, 0x29D5, 0x4CA1, {0x97, 0x00, 0xB6, 0xA7, 0x70, 0xFB, 0xD7, 0xF7}};

}  // namespace vop

#endif  // VOP_PUBLIC_GUIDS_H
