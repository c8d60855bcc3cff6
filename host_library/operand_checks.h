// Warnings about the operands of operators: links that the operator's code
// does not read (a v3 typed for v1), and what the code needs but lacks (an
// operand, the camera, the cursor), which makes it give zeros or keep its
// value without a word. Notes about operators that read themselves or
// one another in a loop, and what the evaluation gate makes of that.
//
// The same checks serve scenes (places are lines and columns) and the
// graphs of project files (places are the byte offsets of the channels'
// records).
#ifndef VOP_HOST_OPERAND_CHECKS_H
#define VOP_HOST_OPERAND_CHECKS_H

#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "framework/kel_framework.h"
#include "scene.h"

namespace vop_host {

struct LinkView {
    char kind = 'v';
    int index = 0;
    std::string target;
    std::size_t targetOperator = kNotAnOperator;  // the index among the operators, when it is one
    SourcePos pos;
    static constexpr std::size_t kNotAnOperator = static_cast<std::size_t>(-1);
};

struct OperatorView {
    std::string name;
    SourcePos pos;      // the operator
    SourcePos codePos;  // its code, when known
    std::int32_t code = 0;
    bool codeKnown = true;  // false for an operator whose settings cannot be read: nothing is checked against it
    std::vector<LinkView> links;
};

struct GraphView {
    std::string file;
    bool binary = false;  // places are byte offsets
    bool hasCamera = false;
    bool hasCursor = false;
    std::vector<OperatorView> operators;
};

GraphView ViewOfScene(const Scene& scene);
// The graph of a loaded project file; bytes are the file, whose records
// give the places.
GraphView ViewOfGraph(const Kel_Framework& framework, const std::string& file, const std::vector<unsigned char>& bytes);

// Adds the warnings and notes, in source order among the others.
void CheckOperands(const GraphView& graph, Diagnostics* diagnostics);

}  // namespace vop_host

#endif  // VOP_HOST_OPERAND_CHECKS_H
