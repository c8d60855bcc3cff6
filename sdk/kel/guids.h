// The type GUIDs of the host framework's channel types: the vector, float,
// matrix and object channels (which are also the link GUIDs of a module's
// operands), the host's device, cursor and time channels, and the wildcard
// type of a child-creation entry. A module's own type GUID is the module's
// (vop/guids.h for the vector operator).
#ifndef KEL_SDK_GUIDS_H
#define KEL_SDK_GUIDS_H

#include "kel/platform.h"

namespace vop {

// {9D045960-EAC2-4C40-9BBF-10F32F7FA305}: vector channels; the base type and the vector operand link.
inline constexpr GUID VectorChannelGuid = {0x9D045960, 0xEAC2, 0x4C40, {0x9B, 0xBF, 0x10, 0xF3, 0x2F, 0x7F, 0xA3, 0x05}};
// {BE69CCC4-CFC1-4362-AC81-767D199BBFC3}: float channels; the float operand link.
inline constexpr GUID FloatChannelGuid = {0xBE69CCC4, 0xCFC1, 0x4362, {0xAC, 0x81, 0x76, 0x7D, 0x19, 0x9B, 0xBF, 0xC3}};
// {2F605354-314D-4775-86E4-1F733550B227}: matrix channels; the matrix operand link.
inline constexpr GUID MatrixChannelGuid = {0x2F605354, 0x314D, 0x4775, {0x86, 0xE4, 0x1F, 0x73, 0x35, 0x50, 0xB2, 0x27}};
// {21A8923D-B908-4104-AE88-B6718D8A8678}: object channels; the object operand link.
inline constexpr GUID ObjectChannelGuid = {0x21A8923D, 0xB908, 0x4104, {0xAE, 0x88, 0xB6, 0x71, 0x8D, 0x8A, 0x86, 0x78}};
// {E2D1C95B-1B84-4D94-A373-BEBABADF7AEE}: the host's device channel.
inline constexpr GUID DeviceChannelGuid = {0xE2D1C95B, 0x1B84, 0x4D94, {0xA3, 0x73, 0xBE, 0xBA, 0xBA, 0xDF, 0x7A, 0xEE}};
// {B973720E-2CC1-4F5C-A35A-33A152E2453E}: the host's cursor channel.
inline constexpr GUID CursorChannelGuid = {0xB973720E, 0x2CC1, 0x4F5C, {0xA3, 0x5A, 0x33, 0xA1, 0x52, 0xE2, 0x45, 0x3E}};
// {5FE055B0-4269-4B25-9F31-157C835EC678}: time channels.
inline constexpr GUID TimeChannelGuid = {0x5FE055B0, 0x4269, 0x4B25, {0x9F, 0x31, 0x15, 0x7C, 0x83, 0x5E, 0xC6, 0x78}};
// {11111111-1111-1111-1111-111111111111}: the types of the child-creation entry.
inline constexpr GUID WildcardTypeGuid = {0x11111111, 0x1111, 0x1111, {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11}};
// {00000000-0000-0000-0000-000000000000}
inline constexpr GUID ZeroGuid = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

}  // namespace vop

#endif  // KEL_SDK_GUIDS_H
