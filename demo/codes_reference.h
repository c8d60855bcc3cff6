// The reference of the operation codes that `vop-demo codes` prints, from
// the codes as the host library tells them (codes.h).
#ifndef DEMO_CODES_REFERENCE_H
#define DEMO_CODES_REFERENCE_H

#include <ostream>
#include <string>

namespace demo {

// The table printed by `vop-demo codes`, at most 100 columns wide.
void PrintCodes(std::ostream& out);
// One code in full; the query is a code or an operation name. False with
// a message when it names none.
bool PrintCode(std::ostream& out, const std::string& query, std::string* error);
// The reference of every code in Markdown (docs/codes.md).
void PrintCodesMarkdown(std::ostream& out);

}  // namespace demo

#endif  // DEMO_CODES_REFERENCE_H
