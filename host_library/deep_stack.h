// Evaluating deep graphs. An operator evaluates its operands from inside
// its own evaluation, so a chain of a million operators nests a million
// calls deep: far more than a thread's usual stack. The host runs each
// evaluation on a thread whose stack is sized from the graph's link depth,
// measured once the graph is built or loaded, and refuses graphs deeper
// than kMaxLinkDepth when it loads them.
#ifndef VOP_HOST_DEEP_STACK_H
#define VOP_HOST_DEEP_STACK_H

#include <cstddef>
#include <functional>
#include <string>

#include "framework/kel_framework.h"

namespace vop_host {

// The deepest graph the host evaluates, in levels of links: a chain of
// n operators over a value channel is n levels deep (n + 1 channels).
inline constexpr std::size_t kMaxLinkDepth = 2000000;

// The stack one level of nesting may take, with room to spare: an
// operator's GetVector, CalculateVector and operation, and the operand's
// GetVector. The sanitizers' builds take several times the plain one's.
std::size_t StackBytesPerLevel();
// The stack for a graph of this depth in levels.
std::size_t StackBytesFor(std::size_t depth);

// False with a message naming the limit when the graph's links nest more
// levels deep than limit; the graph's depth in levels in *depth either way
// (the channels on its longest chain of links, less one).
bool CheckLinkDepth(const Kel_Framework& framework, std::size_t* depth, std::string* error,
                    std::size_t limit = kMaxLinkDepth);

// Runs work on a thread with a stack of at least stackBytes and waits for
// it. False with a message when no such thread can be had.
bool RunWithStack(std::size_t stackBytes, const std::function<void()>& work, std::string* error);

}  // namespace vop_host

#endif  // VOP_HOST_DEEP_STACK_H
