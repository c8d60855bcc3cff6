// Little-endian encoding of the integers, float32 values and GUIDs of the project file,
// independent of the byte order of the machine.
#ifndef STANDINS_FRAMEWORK_LE_BYTES_H
#define STANDINS_FRAMEWORK_LE_BYTES_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kel/platform.h"

namespace kel {

// A GUID in the file: Data1 (4 bytes), Data2, Data3 (2 each), Data4 (8),
// the integers little-endian.
constexpr std::size_t kGuidBytes = 16;

inline void PutU16(std::vector<unsigned char>& out, std::uint16_t v) {
    out.push_back(static_cast<unsigned char>(v & 0xFFu));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xFFu));
}

inline void PutU32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xFFu));
}

inline void PutGuid(std::vector<unsigned char>& out, const GUID& g) {
    PutU32(out, static_cast<std::uint32_t>(g.Data1));
    PutU16(out, static_cast<std::uint16_t>(g.Data2));
    PutU16(out, static_cast<std::uint16_t>(g.Data3));
    for (int i = 0; i < 8; ++i) out.push_back(g.Data4[i]);
}

inline void SetU32(unsigned char* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFFu);
}

inline std::uint16_t GetU16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

inline std::uint32_t GetU32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// A float32 by its bits, as the integers are.
inline void PutF32(std::vector<unsigned char>& out, float v) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    PutU32(out, bits);
}

inline float GetF32(const unsigned char* p) {
    const std::uint32_t bits = GetU32(p);
    float v = 0.0f;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Reads the value at *at of size bytes of data and moves *at past it;
// false, and nothing read, when fewer than its 4 bytes are left.
inline bool ReadU32(const unsigned char* data, std::size_t size, std::size_t* at, std::uint32_t* out) {
    if (*at > size || size - *at < 4) return false;
    *out = GetU32(data + *at);
    *at += 4;
    return true;
}

inline bool ReadF32(const unsigned char* data, std::size_t size, std::size_t* at, float* out) {
    if (*at > size || size - *at < 4) return false;
    *out = GetF32(data + *at);
    *at += 4;
    return true;
}

inline GUID GetGuid(const unsigned char* p) {
    GUID g;
    g.Data1 = static_cast<decltype(g.Data1)>(GetU32(p));
    g.Data2 = static_cast<decltype(g.Data2)>(GetU16(p + 4));
    g.Data3 = static_cast<decltype(g.Data3)>(GetU16(p + 6));
    for (int i = 0; i < 8; ++i) g.Data4[i] = p[8 + i];
    return g;
}

}  // namespace kel

#endif  // STANDINS_FRAMEWORK_LE_BYTES_H
