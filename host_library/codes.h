// The operation codes as the hosts explain them, taken from the one
// list in vop/operation_list.h.
#ifndef VOP_HOST_CODES_H
#define VOP_HOST_CODES_H

#include <cstdint>
#include <string>
#include <vector>

#include "kel/platform.h"
#include "vop/operation_list.h"

namespace vop_host {

struct OperationInfo {
    std::int32_t code;
    const char* name;
    vop::Operands operands;    // as the list gives them: vop::kV0 | vop::kF0, ...
    vop::WhenMissing missing;  // as the list gives it
    const char* computes;      // in words, for users
    const char* example;       // the example scene that shows it, or ""
    const vop::OperationEntry* entry;  // the list's row, with the rest of its facts
};

const std::vector<OperationInfo>& Operations();
// Null for codes outside vop::kAllCodes.
const OperationInfo* FindOperation(std::int32_t code);
// "0 to 29": the codes the list holds.
std::string CodeRange();
// By enumerator name ("AddVectors"), case-sensitive; null when unknown.
const OperationInfo* FindOperation(const std::string& name);

// One operand an operation reads: a link operand (v0, v1, f0, m0, o0) or
// one of the operator's own channels (time, device, cursor).
struct OperandToken {
    vop::Operands flag = vop::kNoOperands;  // its flag in the list: vop::kV0, vop::kTime, ...
    std::string text;                       // "v0", "m0", "time"
    bool link = false;                      // read through a child link
    bool optional = false;                  // the code does without it (vop::IsOptional)
    char kind = 0;                          // 'v', 'f', 'm', 'o' for links
    int index = 0;
};
// The operands of a code, in the order the list gives them.
std::vector<OperandToken> OperandTokens(const OperationInfo& info);

// The link GUID of an operand kind ('v', 'f', 'm', 'o').
const GUID& LinkGuidOf(char kind);
// "vector", "float", "matrix", "object".
const char* LinkKindName(char kind);
// "vector operand 0", "the operator's own time channel", ...
std::string DescribeOperand(const OperandToken& token);
// The same with the link: "vector operand 0 (link 9D045960-..., index 0)".
std::string DescribeOperandLink(const OperandToken& token);
// How an operand is named to users: "v0", "camera" for the device.
std::string OperandName(const OperandToken& token);
// What an evaluation gives when an operand is missing, in short:
// "value set to (0, 0, 0)", "gives (0, 0, 0), keeps value", "keeps value".
std::string DescribeMissing(const OperationInfo& info);
// The same as the end of a sentence that starts "without it ".
std::string OutcomeWithoutOperand(const OperationInfo& info);
// What an evaluation does without an optional operand, as the end of a
// sentence that starts "without it ".
std::string OutcomeWithoutOptional(const OperandToken& token);

}  // namespace vop_host

#endif  // VOP_HOST_CODES_H
