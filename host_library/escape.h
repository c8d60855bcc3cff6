// Text from input files (channel names, titles) made safe for where the
// host shows it. Names in a project file may hold any byte but zero.
//
// - TerminalText: printable ASCII and well-formed UTF-8 stay as they are;
//   control characters (C0, DEL, C1) and malformed UTF-8 become \xNN
//   escapes, so nothing reaches the terminal that it would take for a
//   command. (A backslash stays, as in the framework's own messages.)
// - CsvField: the terminal form, quoted as RFC 4180 asks when it holds a
//   comma, a double quote or starts or ends with a space.
// - XmlText: the terminal form with & < > " ' as entities: always
//   well-formed XML 1.0 text and attribute values.
#ifndef VOP_HOST_ESCAPE_H
#define VOP_HOST_ESCAPE_H

#include <string>

namespace vop_host {

std::string TerminalText(const std::string& text);
std::string CsvField(const std::string& text);
std::string XmlText(const std::string& text);

}  // namespace vop_host

#endif  // VOP_HOST_ESCAPE_H
