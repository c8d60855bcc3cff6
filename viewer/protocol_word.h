// A text as one word of a line of the viewer's protocol: bytes other than
// letters, digits and "_.:-" as %XX; nothing as "%".
#ifndef VIEWER_PROTOCOL_WORD_H
#define VIEWER_PROTOCOL_WORD_H

#include <cstdio>
#include <string>

namespace viewer {

inline std::string ProtocolWord(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '.' || c == ':' || c == '-';
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out.empty() ? "%" : out;
}

}  // namespace viewer

#endif  // VIEWER_PROTOCOL_WORD_H
