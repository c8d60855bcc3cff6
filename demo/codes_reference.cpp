/*
 * Prints the operation list in three forms: a text table of all codes, one code in full, and a
 * Markdown reference. Each takes its rows from Operations or FindOperation, splits a row's
 * operands with OperandTokens and puts the parts into words, so a change to the list reaches all
 * three. The text forms pad columns or wrap lines, while the Markdown form leaves the layout to
 * its reader. Nothing is kept between calls, and the paragraphs around the rows are literal text
 * that has to be kept in step by hand.
 */
#include "codes_reference.h"

#include <algorithm>
#include <sstream>

#include "codes.h"
#include "framework/kel_framework.h"
#include "places.h"
#include "suggest.h"
#include "vop/operation_list.h"

namespace demo {

using vop_host::Closest;
using vop_host::CodeRange;
using vop_host::DescribeMissing;
using vop_host::FindOperation;
using vop_host::LinkGuidOf;
using vop_host::LinkKindName;
using vop_host::OperandToken;
using vop_host::OperandTokens;
using vop_host::OperationInfo;
using vop_host::Operations;
using vop_host::OutcomeWithoutOperand;


namespace {

// Words laid out in lines of at most width columns, the lines after the
// first indented.
std::string Wrap(const std::string& text, std::size_t width, std::size_t indent) {
    std::istringstream words(text);
    std::string word, out, line;
    auto columns = [](const std::string& s) {
        std::size_t n = 0;
        // Counts UTF-8 characters, not bytes: continuation bytes have the form 10xxxxxx and are
        // skipped, so the two bytes of ε count as one column.
        for (unsigned char c : s) n += (c & 0xC0u) != 0x80u;
        return n;
    };
    // The caller has already written indent columns on the first line, so with width 100 and
    // indent 17 that line has room for 83, like the others.
    std::size_t used = indent;
    while (words >> word) {
        // The 1 is the space before the word. A word too long for any line is still placed whole,
        // since an empty line is never broken.
        if (!line.empty() && used + 1 + columns(word) > width) {
            out += line + "\n" + std::string(indent, ' ');
            line.clear();
            used = indent;
        }
        if (!line.empty()) {
            line += ' ';
            ++used;
        }
        line += word;
        used += columns(word);
    }
    // The last line has not been moved to out yet; a text without words gives an empty result.
    return out + line;
}

std::string Pad(const std::string& text, std::size_t width) {
    // Text as wide as the column, or wider, still gets one space, so that neighbouring columns
    // never run together. The width is counted in bytes.
    return text + std::string(text.size() < width ? width - text.size() : 1, ' ');
}

std::string Reads(const OperationInfo& info) {
    std::string text;
    for (const OperandToken& token : OperandTokens(info)) text += (text.empty() ? "" : " ") + OperandName(token);
    // A code that reads nothing gives "-", so the column is not left blank.
    return text.empty() ? "-" : text;
}

// Pairs of a short label and its explanation, printed under the text table and as the last table
// of the Markdown. PrintCodes pads the labels to 30 columns, two more than the longest, which has
// 28 characters.
const char* const kOutcomes[][2] = {
    {"value set to (0, 0, 0)", "each evaluation sets the operator's value to (0, 0, 0)"},
    {"gives (0, 0, 0), keeps value",
     "each evaluation gives (0, 0, 0); the value the operator holds stays"},
    {"keeps value", "each evaluation gives the value the operator holds, unchanged"},
};

}  // namespace

void PrintCodes(std::ostream& out) {
    out << "The thirty operation codes of the vector operator (its operationType). A scene links an\n"
           "operator's operands as operands = { v0 = \"a\", v1 = \"b\", f0 = \"rate\", m0 = \"frame\", o0 = \"obj\" }.\n\n";
    // The widths start at the lengths of the headings "name" and "reads" and grow to the longest
    // row. This takes a pass of its own because the heading line is printed before any row.
    std::size_t nameWidth = 4, readsWidth = 5;
    for (const OperationInfo& info : Operations()) {
        nameWidth = std::max(nameWidth, std::string(info.name).size());
        readsWidth = std::max(readsWidth, Reads(info).size());
    }
    out << "code  " << Pad("name", nameWidth + 2) << Pad("reads", readsWidth + 2) << "when one is missing\n";
    for (const OperationInfo& info : Operations()) {
        const std::string code = std::to_string(info.code);
        // Right-aligns the code under the four letters of "code": 7 gets three spaces, 19 gets
        // two. Codes have to stay within four characters, as the subtraction is unsigned.
        out << std::string(4 - code.size(), ' ') << code << "  " << Pad(info.name, nameWidth + 2);
        // Without operands nothing can be missing, so the last column tells what the code does
        // instead.
        if (OperandTokens(info).empty()) {
            out << Pad("-", readsWidth + 2) << "no operation: keeps value\n";
            continue;
        }
        out << Pad(Reads(info), readsWidth + 2) << DescribeMissing(info) << "\n";
    }
    out << "\nOperands: v0, v1 vector channels (operators among them), f0 a float channel, m0 a matrix\n"
           "channel, o0 an object channel; [m0] is optional. camera and cursor are the scene's [camera]\n"
           "and [cursor]; time is the operator's own time channel, which gives the scene's time_step.\n"
           "When one is missing:\n";
    for (const auto& outcome : kOutcomes) out << "  " << Pad(outcome[0], 30) << outcome[1] << "\n";
    out << "Codes outside " << CodeRange() << " do no operation either: the operator keeps its value.\n"
           "'vop-demo codes 19' (or a name) tells one code in full; ";
    // When DocsFile gives no path, the text names the command that writes the same reference.
    const std::string reference = DocsFile("codes.md");
    out << (reference.empty() ? std::string("'vop-demo codes --markdown'") : reference) << " tells them all.\n";
}

namespace {

// A code's example scene as the reference names it: where it is, or its
// name alone when this program's tree does not have it.
std::string ExampleText(const char* example) {
    // An empty name means that the code has no example; testing it first keeps it from being
    // reported as not installed.
    if (example[0] == '\0') return "none";
    const std::string path = ExampleFile(example);
    return path.empty() ? std::string(example) + " (not installed with this program)" : path;
}

}  // namespace

// Nothing is written to out until the code is found, so a false return leaves the stream
// untouched. The message is set only then, and error must not be null.
bool PrintCode(std::ostream& out, const std::string& query, std::string* error) {
    const OperationInfo* info = nullptr;
    if (!query.empty() && query.size() <= 11 && query.find_first_not_of("-0123456789") == std::string::npos) {
        info = FindOperation(static_cast<std::int32_t>(std::stoll(query)));
        if (info == nullptr) {
            *error = "there is no code " + query + ": the codes are " + CodeRange() + " (others do no operation)";
            return false;
        }
    } else {
        // A query not taken as a number is looked up as a name, the empty one included. On a miss
        // the nearest name is offered when Closest finds one.
        info = FindOperation(query);
        if (info == nullptr) {
            std::vector<std::string> names;
            for (const OperationInfo& op : Operations()) names.push_back(op.name);
            std::string best = Closest(query, names);
            *error = "no operation is named '" + query + "'" + (best.empty() ? "" : " (did you mean '" + best + "'?)");
            return false;
        }
    }
    out << "code " << info->code << ", " << info->name << "\n";
    // The label takes 17 characters, the indent given to Wrap, so continued lines start right
    // under the text beside the label.
    out << "  computes:      " << Wrap(info->computes, 100, 17) << "\n";
    const std::vector<OperandToken> tokens = OperandTokens(*info);
    if (tokens.empty()) {
        out << "  reads:         nothing\n";
    } else {
        bool first = true;
        for (const OperandToken& token : tokens) {
            // Only the first operand carries the label; the others get 17 spaces in its place. The
            // 8 columns of the name bring the text to column 25, which is the indent given to
            // Wrap.
            out << (first ? "  reads:         " : "                 ") << Pad(OperandName(token), 8)
                << Wrap(DescribeOperandLink(token), 100, 25) << "\n";
            first = false;
        }
        bool needsOne = false;
        // Becomes true once one operand is not optional. A code whose operands are all optional
        // gets no "without one" line, only the lines of the loop below.
        for (const OperandToken& token : tokens) needsOne = needsOne || !token.optional;
        if (needsOne) out << "  without one:   " << OutcomeWithoutOperand(*info) << "\n";
        for (const OperandToken& token : tokens) {
            if (!token.optional) continue;
            // The 10 characters before the name and the 7 columns of the name add up to the same
            // 17.
            out << "  without " << Pad(OperandName(token) + ":", 7) << Wrap(OutcomeWithoutOptional(token), 100, 17)
                << "\n";
        }
    }
    out << "  in float32:    " << Wrap(info->entry->formula, 100, 17) << "\n";
    out << "  example:       " << ExampleText(info->example) << "\n";
    return true;
}

namespace {

// The space of a code's result, in a word or two.
const char* SpaceWords(vop::ResultSpace space) {
    // There is no default, so a compiler that warns about unhandled enumerators can point out a
    // new one; Operands leaves the switch for the return below it.
    switch (space) {
        case vop::ResultSpace::World: return "world";
        case vop::ResultSpace::Device: return "device coordinates";
        case vop::ResultSpace::Screen: return "the screen matrix's";
        case vop::ResultSpace::Operands: break;
    }
    return "as its operands";
}

// Text in a cell of a Markdown table, where a bar ends the cell.
std::string Cell(const std::string& text) {
    std::string cell;
    for (char c : text) {
        // The text |d| becomes \|d\|, which a Markdown table shows as plain bars.
        if (c == '|') cell += '\\';
        cell += c;
    }
    return cell;
}

// What an evaluation gives without an operand it needs, and without each
// one it does without.
std::string MissingCell(const OperationInfo& info) {
    // The same label as in kOutcomes, whose explanation ends up in the last table of the
    // reference.
    if (OperandTokens(info).empty()) return "keeps value";
    std::string cell;
    bool needsOne = false;
    for (const OperandToken& token : OperandTokens(info)) needsOne = needsOne || !token.optional;
    if (needsOne) cell = DescribeMissing(info);
    for (const OperandToken& token : OperandTokens(info)) {
        if (!token.optional) continue;
        // The semicolon is added only when something stands before it, so a code whose operands
        // are all optional starts straight with "without".
        cell += (cell.empty() ? "" : "; ") + std::string("without `") + OperandName(token) +
                "`: " + OutcomeWithoutOptional(token);
    }
    return cell;
}

}  // namespace

void PrintCodesMarkdown(std::ostream& out) {
    out << "# The operation codes\n\n"
           "<!-- Written by `vop-demo codes --markdown` from the operation list; a test keeps it current. -->\n\n"
           "An operator's `operationType` selects one of these operations. A scene links the operands an\n"
           "operation reads as `operands = { v0 = \"a\", v1 = \"b\", f0 = \"rate\", m0 = \"frame\", o0 = \"obj\" }`\n"
           "(`examples/README.md` describes scenes). An operation whose operand is missing does not fail:\n"
           "it gives one of the outcomes below, and `vop-demo check` warns about it. The list these rows\n"
           "come from is `sdk/vector_operator/vop/operation_list.h`, which a host includes as\n"
           "`vop/operation_list.h`.\n\n"
           "| Code | Name | What it computes | Reads | When one is missing | Result | Example |\n"
           "|---:|---|---|---|---|---|---|\n";
    for (const OperationInfo& info : Operations()) {
        std::string reads;
        for (const OperandToken& token : OperandTokens(info)) {
            reads += (reads.empty() ? "" : ", ") + std::string("`") + OperandName(token) + "`";
        }
        // Only the descriptions, and the formulas further down, go through Cell; the other columns
        // are written as they are and must hold no bar. The example link climbs one folder up, so
        // it works from docs, where the reference is kept.
        out << "| " << info.code << " | `" << info.name << "` | " << Cell(info.computes) << " | "
            << (reads.empty() ? "nothing" : reads) << " | " << MissingCell(info) << " | "
            << SpaceWords(info.entry->space) << " | "
            << (info.example[0] ? std::string("[") + info.example + "](../examples/" + info.example + ")" : "none")
            << " |\n";
    }
    // The code numbers here come from the operation list, but the method names and slot numbers
    // are literal text, to be changed by hand if the getters ever move.
    out << "\nCodes outside " << CodeRange()
        << " do no operation either: the operator keeps its value (the scene reader\n"
           "warns about them). Codes " << vop::kNamedGetterCodes.first << " to " << vop::kNamedGetterCodes.last
        << " are the operator's named getters (`GetTransformVector` to\n"
           "`GetVectorValueMultiply`, slots 18 to 23 of its virtual table in the Microsoft C++ ABI, 19 to 24\n"
           "in the GCC one), which compute without storing; an evaluation stores what they give.\n\n"
           "## The arithmetic, in order\n\n"
           "Every result is float32, computed in exactly this order (the module is built with\n"
           "`-ffp-contract=off`, and with SSE2 on 32-bit x86, so that every platform gives the same bits).\n"
           "v0, v1 are the vector operands, f0 the float operand, m (or m0) the matrix operand; c stands\n"
           "for each of x, y, z in turn, computed in that order; m._rc is row r, column c, counted from 1;\n"
           "value is the operator's `currentValue`; ε is the float32 nearest to 1e-5 (0x3727C5AC), and\n"
           "|d| ≤ ε includes its bounds. Each parenthesis is one float32 operation, nothing fused;\n"
           "\"through M as code 0\" is code 0's point transform with M for m0. Every operand is read once,\n"
           "in the order given, unless the row says otherwise.\n\n"
           "| Code | Name | In float32 |\n|---:|---|---|\n";
    // The formulas get a second table because they use the notation that the paragraph above
    // explains. A reader matches its rows to the first table by code and name.
    for (const OperationInfo& info : Operations()) {
        out << "| " << info.code << " | `" << info.name << "` | " << Cell(info.entry->formula) << " |\n";
    }
    out << "\n## Operands\n\n| Operand | What it is | Link |\n|---|---|---|\n";
    // One row for each kind of link. Only 'v' has a second operand, hence its extra name and
    // index; the GUID comes from LinkGuidOf, so it follows the one the links use.
    for (char kind : {'v', 'f', 'm', 'o'}) {
        const std::string what = LinkKindName(kind);
        out << "| `" << kind << "0`" << (kind == 'v' ? ", `v1`" : "") << " | " << what << " operand "
            << (kind == 'v' ? "0, 1" : "0") << ": " << (kind == 'o' ? "an " : "a ") << what << " channel"
            << (kind == 'v' ? " (another operator among them)" : "") << " | link GUID "
            << Kel_GuidToString(LinkGuidOf(kind)) << ", index " << (kind == 'v' ? "0, 1" : "0") << " |\n";
    }
    out << "| `camera` | the host's device channel (the scene's `[camera]`), with a device from it | "
           "shared by the host |\n"
           "| `cursor` | the host's cursor channel (the scene's `[cursor]`), with a point from it | "
           "shared by the host |\n"
           "| `time` | the operator's own time channel, which gives the scene's `time_step` | made by the host "
           "for each operator; missing when the host made none |\n\n"
           "An operand in brackets, such as `[m0]`, is optional: the code goes on without it and stores\n"
           "a result computed without it.\n\n## When an operand is missing\n\n"
           "| Outcome | What happens |\n|---|---|\n";
    for (const auto& outcome : kOutcomes) out << "| " << outcome[0] << " | " << outcome[1] << " |\n";
    out << "\nThe value an operator holds is what it gives when it is read again in the same frame and what\n"
           "a project file keeps with `storeCurrentValue`. Code 28 adds to it, a loaded value included.\n"
           "Codes 11 and 26 build on it only once the operator has evaluated one of the filter codes 11,\n"
           "12 and 26: the first such evaluation of an operator jumps to v0, so a value loaded into a new\n"
           "operator is not what they smooth from.\n";
}

}  // namespace demo
