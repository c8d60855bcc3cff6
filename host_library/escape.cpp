/*
 * Turns arbitrary bytes into text that can be shown, in a single left-to-right pass that either
 * copies a character or escapes one byte. The CSV and XML forms both start from the terminal form,
 * so they have only their own special characters left to handle.
 */
#include "escape.h"

#include <cstdio>

namespace vop_host {
namespace {

// Taking an unsigned char keeps bytes from 0x80 up from being sign-extended, so two hex digits are
// enough and the text fits the buffer.
void Hex(std::string& out, unsigned char c) {
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02X", static_cast<unsigned>(c));
    out += text;
}

// The length of the well-formed UTF-8 sequence at text[i] that encodes a
// character a terminal shows (not a C1 control, a surrogate or beyond
// U+10FFFF), or 0.
std::size_t ShownSequence(const std::string& text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length;
    unsigned long code;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    // The caller keeps i below text.size(), so the subtraction can't wrap; a sequence cut off by
    // the end of the text is refused here before its bytes are read.
    if (text.size() - i < length) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0u) != 0x80u) return 0;
        code = (code << 6) | (byte(i + k) & 0x3Fu);
    }
    // Indexed by length: the smallest code that needs that many bytes. E0 80 AF decodes to 0x2F,
    // below 0x800, and is refused.
    const unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF) return 0;       // overlong or too large
    if (code >= 0xD800 && code <= 0xDFFF) return 0;              // surrogates
    if (code <= 0x9F) return 0;                                  // C1 controls
    if (code == 0xFFFE || code == 0xFFFF) return 0;              // not characters (nor XML)
    return length;
}

}  // namespace

std::string TerminalText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        if (const std::size_t n = c >= 0x80 ? ShownSequence(text, i) : 0) {
            out.append(text, i, n);
            i += n;
            continue;
        }
        // Just one byte is escaped, and the next is tried as a new start: C3 followed by 'A' gives
        // \xC3A, so the letter survives.
        Hex(out, c);
        ++i;
    }
    return out;
}

// Line breaks need no test for quoting, as the terminal form has already made them \x0A or \x0D.
// The text a,"b" comes out as "a,""b""".
std::string CsvField(const std::string& text) {
    const std::string shown = TerminalText(text);
    const bool quote = shown.find_first_of(",\"") != std::string::npos ||
                       (!shown.empty() && (shown.front() == ' ' || shown.back() == ' '));
    if (!quote) return shown;
    std::string out = "\"";
    for (char c : shown) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// Going byte by byte can't split a character, since the bytes of a multi-byte sequence are all
// 0x80 or above and match none of the cases.
std::string XmlText(const std::string& text) {
    std::string out;
    for (char c : TerminalText(text)) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace vop_host
