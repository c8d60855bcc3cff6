/*
 * Holds the table of vector operations and turns its rows into readable text. The table is built
 * once from a macro list; lookups by code or by name return pointers into it, and a row's operand
 * string is parsed into tokens each time it is needed. PrintCodes ties these together: for each
 * row it prints the code and name, then what a missing operand leads to, then each operand in
 * words.
 */
#include "codes.h"

#include <algorithm>
#include <sstream>

#include "framework/kel_framework.h"
#include "host/guids.h"
#include "operations/operation_list.h"

namespace demo {

const std::vector<OperationInfo>& Operations() {
    // Each list entry expands to one row; run is dropped and #name turns the identifier into text.
    // Being static, the vector is built at the first call and never changes, so pointers from
    // FindOperation stay valid until the program ends.
    static const std::vector<OperationInfo> kOperations = {
#define DEMO_OPERATION(code, name, run, operands, missing) {code, #name, operands, missing},
        VOP_OPERATIONS(DEMO_OPERATION)
#undef DEMO_OPERATION
    };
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
        if (name == info.name) return &info;
    }
    return nullptr;
}

std::vector<OperandToken> OperandTokens(const OperationInfo& info) {
    std::vector<OperandToken> tokens;
    std::istringstream words(info.operands);
    std::string word;
    while (words >> word) {
        OperandToken token;
        token.text = word;
        // A trailing '?' marks an optional operand and is removed, so "m0?" goes on as "m0".
        if (!word.empty() && word.back() == '?') {
            token.optional = true;
            token.text.pop_back();
        }
        const std::string& t = token.text;
        // A link is one of four letters followed by digits only: "v1" gives kind v and index 1,
        // while "time" fails on its first letter. The length test ensures that stoi has a digit to
        // read.
        if (t.size() >= 2 && (t[0] == 'v' || t[0] == 'f' || t[0] == 'm' || t[0] == 'o') &&
            t.find_first_not_of("0123456789", 1) == std::string::npos) {
            token.link = true;
            token.kind = t[0];
            token.index = std::stoi(t.substr(1));
        }
        tokens.push_back(token);
    }
    return tokens;
}

const GUID& LinkGuidOf(char kind) {
    switch (kind) {
        case 'f': return vop::FloatChannelGuid;
        case 'm': return vop::MatrixChannelGuid;
        case 'o': return vop::ObjectChannelGuid;
        // Covers 'v'; DescribeOperand calls this only for links, whose kind is one of the four
        // letters.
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

std::string DescribeOperand(const OperandToken& token) {
    if (token.link) {
        return std::string(LinkKindName(token.kind)) + " operand " + std::to_string(token.index) + " (link " +
               Kel_GuidToString(LinkGuidOf(token.kind)) + ", index " + std::to_string(token.index) + ")" +
               (token.optional ? ", optional" : "");
    }
    if (token.text == "time") return "the operator's own time channel (the host's time step)";
    if (token.text == "device") return "the host's device channel (the camera)";
    if (token.text == "cursor") return "the host's cursor channel";
    return token.text;
}

std::string DescribeMissing(const OperationInfo& info) {
    const std::string missing = info.missing;
    if (missing == "stores zero") return "stores (0, 0, 0) as its value";
    if (missing == "zero") return "returns (0, 0, 0), keeps its value";
    if (missing == "unchanged") return "returns its value unchanged";
    return missing;
}

void PrintCodes(std::ostream& out) {
    out << "The operation codes of the vector operator (operationType). Each operator reads the\n"
           "operands of its code through its child links; a scene links them as\n"
           "operands = { v0 = \"a\", v1 = \"b\", f0 = \"s\", m0 = \"frame\", o0 = \"thing\" }.\n"
           "Codes outside 0 to 29 (and code 18) do no operation: the operator keeps its value.\n\n";
    std::size_t nameWidth = 4;
    for (const OperationInfo& info : Operations()) nameWidth = std::max(nameWidth, std::string(info.name).size());
    for (const OperationInfo& info : Operations()) {
        std::string code = std::to_string(info.code);
        // Codes are right-aligned in two columns, with two spaces after the code and two after the
        // name. The operand lines below therefore start at 2 + 2 + nameWidth + 2, which is
        // nameWidth + 6.
        out << std::string(code.size() < 2 ? 2 - code.size() : 0, ' ') << code << "  " << info.name
            << std::string(nameWidth - std::string(info.name).size(), ' ') << "  ";
        const std::vector<OperandToken> tokens = OperandTokens(info);
        if (tokens.empty()) {
            out << "no operation: the operator keeps its value\n";
            continue;
        }
        out << "when an operand is missing: " << DescribeMissing(info) << "\n";
        for (const OperandToken& token : tokens) {
            out << std::string(nameWidth + 6, ' ') << token.text << std::string(token.text.size() < 8 ? 8 - token.text.size() : 1, ' ')
                << DescribeOperand(token) << "\n";
        }
    }
}

}  // namespace demo
