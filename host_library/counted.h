// A count in words, as the host's messages and summaries give it: "1 key",
// "3 keys", "1 more error". Header only: the channels' sources that other
// programs build use it too.
#ifndef VOP_HOST_COUNTED_H
#define VOP_HOST_COUNTED_H

#include <cstdint>
#include <string>

namespace vop_host {

// The count and the noun (the last word of noun takes the plural "s"),
// singular for one.
inline std::string Counted(std::uint64_t n, const std::string& noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

}  // namespace vop_host

#endif  // VOP_HOST_COUNTED_H
