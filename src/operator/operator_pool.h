// Storage for operators, owned by the module: operators created one after
// another lie side by side in chunks of the module's own, so that a host
// evaluating many of them in the order it made them walks memory in order
// instead of across a heap shared with everything else. Vop_VectorOperator's
// operator new and delete take their storage here (vector_operator.h): a
// host that deletes an operator through its virtual destructor runs the
// module's deleting destructor, which hands the storage back here.
//
// Chunks come from the global nothrow operator new and go back to it as soon
// as their last operator is gone; the first chunk holds a few operators,
// each later one twice as many as the one before, up to a limit. Storage of
// any other size (a class derived from the operator) is the global
// allocator's. Like the rest of the module, the pool is used from the host's
// thread only.
#ifndef VOP_OPERATOR_OPERATOR_POOL_H
#define VOP_OPERATOR_OPERATOR_POOL_H

#include <cstddef>

namespace vop {

// Storage for one object of size bytes: a slot of the pool when size is an
// operator's, otherwise the global allocator's; null when there is none.
void* AllocateOperator(std::size_t size) noexcept;

// Gives back what AllocateOperator returned; null is ignored.
void ReleaseOperator(void* storage) noexcept;

// Slots in use and chunks held, for tests and benchmarks.
struct OperatorPoolUse {
    std::size_t slotsInUse;
    std::size_t chunks;
    std::size_t bytes;      // of the chunks held
    std::size_t slotBytes;  // one operator's slot
};
OperatorPoolUse OperatorPoolInUse() noexcept;

}  // namespace vop

#endif  // VOP_OPERATOR_OPERATOR_POOL_H
