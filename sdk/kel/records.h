// Records the module hands to the host. Their byte layouts are shared with
// the host framework and pinned here.
#ifndef KEL_SDK_RECORDS_H
#define KEL_SDK_RECORDS_H

#include <cstddef>
#include <cstdint>

#include "kel/platform.h"

static_assert(sizeof(GUID) == 16, "a GUID is 16 bytes");

// Describes a channel type: the module's record behind GetType, and the
// first 132 bytes of a ChildCreation record. The four integers and the byte
// are the host's to interpret; the module only supplies their values.
struct TypeRecord {
    char typeName[80];
    GUID typeGuid;
    GUID baseTypeGuid;
    std::int32_t hostValue112;
    std::int32_t hostValue116;
    std::int32_t hostValue120;
    std::int32_t hostValue124;
    std::uint8_t hostByte128;
    std::uint8_t unused129[3];
};

static_assert(sizeof(TypeRecord) == 132, "TypeRecord is 132 bytes");
static_assert(offsetof(TypeRecord, typeName) == 0, "TypeRecord layout");
static_assert(offsetof(TypeRecord, typeGuid) == 80, "TypeRecord layout");
static_assert(offsetof(TypeRecord, baseTypeGuid) == 96, "TypeRecord layout");
static_assert(offsetof(TypeRecord, hostValue112) == 112, "TypeRecord layout");
static_assert(offsetof(TypeRecord, hostValue116) == 116, "TypeRecord layout");
static_assert(offsetof(TypeRecord, hostValue120) == 120, "TypeRecord layout");
static_assert(offsetof(TypeRecord, hostValue124) == 124, "TypeRecord layout");
static_assert(offsetof(TypeRecord, hostByte128) == 128, "TypeRecord layout");

// Describes one kind of child that the host may create under a channel.
struct ChildCreation {
    TypeRecord type;
    std::int32_t hostValue132;
    std::uint8_t hostByte136;
    std::uint8_t hostByte137;
    char entryName[102];
    GUID entryGuid;
    std::int32_t hostValue256;
    std::int32_t hostValue260;
};

static_assert(sizeof(ChildCreation) == 264, "ChildCreation is 264 bytes");
static_assert(offsetof(ChildCreation, type) == 0, "ChildCreation layout");
static_assert(offsetof(ChildCreation, hostValue132) == 132, "ChildCreation layout");
static_assert(offsetof(ChildCreation, hostByte136) == 136, "ChildCreation layout");
static_assert(offsetof(ChildCreation, hostByte137) == 137, "ChildCreation layout");
static_assert(offsetof(ChildCreation, entryName) == 138, "ChildCreation layout");
static_assert(offsetof(ChildCreation, entryGuid) == 240, "ChildCreation layout");
static_assert(offsetof(ChildCreation, hostValue256) == 256, "ChildCreation layout");
static_assert(offsetof(ChildCreation, hostValue260) == 260, "ChildCreation layout");

#endif  // KEL_SDK_RECORDS_H
