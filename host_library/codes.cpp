/*
 * Turns the rows of vop::kOperationList into records the hosts can search, and into the phrases
 * they show to users. Operations() builds the records once, and both lookups hand out pointers
 * into them. OperandTokens splits a record's operand bits into tokens, which the describing
 * functions then put into words. A compile-time check keeps the table of operand names in step
 * with the list's flags.
 */
#include "codes.h"

#include "framework/kel_framework.h"
#include "kel/guids.h"
#include "vop/operation_list.h"

namespace vop_host {

const std::vector<OperationInfo>& Operations() {
    // Built on the first call and not changed afterwards, so the pointers FindOperation returns
    // stay valid until the program's statics are destroyed.
    static const std::vector<OperationInfo> kOperations = [] {
        std::vector<OperationInfo> operations;
        // Taken by reference because each record keeps &entry: a copy would leave that pointer
        // dangling after its pass of the loop.
        for (const vop::OperationEntry& entry : vop::kOperationList) {
            operations.push_back(
                {entry.code, entry.name, entry.operands, entry.missing, entry.note, entry.example, &entry});
        }
        return operations;
    }();
    return kOperations;
}

const OperationInfo* FindOperation(std::int32_t code) {
    for (const OperationInfo& info : Operations()) {
        if (info.code == code) return &info;
    }
    return nullptr;
}

const OperationInfo* FindOperation(const std::string& name) {
    for (const OperationInfo& info : Operations()) {
        // Comparing through std::string compares the characters, not the two addresses.
        if (name == info.name) return &info;
    }
    return nullptr;
}

namespace {

// How the hosts name each operand flag of the list, in the order of the
// flags' bits, which is the order the list gives a code's operands in.
struct OperandWords {
    vop::Operands flag;
    const char* text;
    char kind;  // the link's, or 0 for the operator's own channels
    int index;
};
constexpr OperandWords kOperandWords[] = {
    {vop::kV0, "v0", 'v', 0},
    {vop::kV1, "v1", 'v', 1},
    {vop::kF0, "f0", 'f', 0},
    {vop::kO0, "o0", 'o', 0},
    {vop::kTime, "time", 0, 0},
    {vop::kDevice, "device", 0, 0},
    {vop::kCursor, "cursor", 0, 0},
    {vop::kM0, "m0", 'm', 0},
};

// Each flag must be greater than all earlier ones combined, which rejects a repeated or misplaced
// flag. With single bits 1, 2, 4, seen goes 1, 3, 7; in the order 2, 1 the second fails, as 1 <=
// 2. The final comparison catches a flag left out of the table.
constexpr bool EveryFlagInBitOrder() {
    vop::Operands seen = vop::kNoOperands;
    for (const OperandWords& words : kOperandWords) {
        if (words.flag <= seen) return false;
        seen |= words.flag;
    }
    return seen == vop::kKnownOperands;
}
static_assert(EveryFlagInBitOrder(), "a name for every operand flag, in the order of the flags");

}  // namespace

std::vector<OperandToken> OperandTokens(const OperationInfo& info) {
    std::vector<OperandToken> tokens;
    for (const OperandWords& words : kOperandWords) {
        if ((info.operands & words.flag) == 0) continue;
        OperandToken token;
        token.flag = words.flag;
        token.text = words.text;
        token.link = words.kind != 0;
        // Whether an operand is optional depends on the code as well as the flag, so the list's
        // row is asked.
        token.optional = vop::IsOptional(*info.entry, words.flag);
        token.kind = words.kind;
        token.index = words.index;
        tokens.push_back(token);
    }
    return tokens;
}

// Any other kind, including the 0 of an operator's own channels, gets the vector GUID, so check
// token.link before relying on the result.
const GUID& LinkGuidOf(char kind) {
    switch (kind) {
        case 'f': return vop::FloatChannelGuid;
        case 'm': return vop::MatrixChannelGuid;
        case 'o': return vop::ObjectChannelGuid;
        default: return vop::VectorChannelGuid;
    }
}

const char* LinkKindName(char kind) {
    switch (kind) {
        case 'v': return "vector";
        case 'f': return "float";
        case 'm': return "matrix";
        case 'o': return "object";
        default: return "unknown";
    }
}

// A link operand reads like "float operand 0, optional"; the operator's own channels get fixed
// phrases chosen by flag.
std::string DescribeOperand(const OperandToken& token) {
    if (token.link) {
        return std::string(LinkKindName(token.kind)) + " operand " + std::to_string(token.index) +
               (token.optional ? ", optional" : "");
    }
    switch (token.flag) {
        case vop::kTime:
            return std::string("the operator's own time channel: the host's time step") +
                   (token.optional ? ", optional" : "");
        case vop::kDevice: return "the host's device channel: the scene's [camera]";
        case vop::kCursor: return "the host's cursor channel: the scene's [cursor]";
        default: return token.text;
    }
}

std::string DescribeOperandLink(const OperandToken& token) {
    // Own channels have no link GUID or index to show, so they keep the plain description.
    if (!token.link) return DescribeOperand(token);
    return std::string(LinkKindName(token.kind)) + " operand " + std::to_string(token.index) + " (link " +
           Kel_GuidToString(LinkGuidOf(token.kind)) + ", index " + std::to_string(token.index) + ")" +
           (token.optional ? ", optional" : "");
}

// The device is tested first, so it reads "camera" without brackets even if optional; other
// optional operands become "[m0]".
std::string OperandName(const OperandToken& token) {
    if (token.flag == vop::kDevice) return "camera";
    return token.optional ? "[" + token.text + "]" : token.text;
}

std::string DescribeMissing(const OperationInfo& info) {
    switch (info.missing) {
        case vop::WhenMissing::StoresZero: return "value set to (0, 0, 0)";
        case vop::WhenMissing::Zero: return "gives (0, 0, 0), keeps value";
        // Leaves the switch for the shared return below, which also gives the function a result
        // for a value outside the enumeration.
        case vop::WhenMissing::Unchanged: break;
    }
    return "keeps value";
}

// Every flag but kTime gets the picking sentence, so another kind of optional operand needs a
// branch of its own here.
std::string OutcomeWithoutOptional(const OperandToken& token) {
    if (token.flag == vop::kTime) return "the result is computed without the time step, and stored";
    return "it picks in the plane z = 0 of the world";
}

// The long form of DescribeMissing; both switch over the same cases and must agree when one
// changes.
std::string OutcomeWithoutOperand(const OperationInfo& info) {
    switch (info.missing) {
        case vop::WhenMissing::StoresZero: return "each evaluation sets its value to (0, 0, 0)";
        case vop::WhenMissing::Zero: return "each evaluation gives (0, 0, 0) and keeps the value it had";
        case vop::WhenMissing::Unchanged: break;
    }
    return "it keeps its value and computes nothing";
}

// Both ends are inclusive.
std::string CodeRange() {
    return std::to_string(vop::kAllCodes.first) + " to " + std::to_string(vop::kAllCodes.last);
}

}  // namespace vop_host
