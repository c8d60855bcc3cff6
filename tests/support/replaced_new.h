// The global operator new and delete of a test program, every form replaced
// together so that allocation and release always match, on top of two
// functions the program defines:
//
//   void* vop_test::ReplacedAllocate(std::size_t size, vop_test::NewForm form);
//       a block of at least one byte, or null when it fails
//   void vop_test::ReplacedRelease(void* p);
//       p is null or a block of ReplacedAllocate
//
// The forms that throw throw std::bad_alloc where ReplacedAllocate fails.
// A program has one global operator new: include this file in one source
// file of the program, no more, as it defines the operators.
#ifndef TESTS_SUPPORT_REPLACED_NEW_H
#define TESTS_SUPPORT_REPLACED_NEW_H

#include <cstddef>
#include <new>

namespace vop_test {

enum class NewForm { Single, Array, NothrowSingle, NothrowArray };

// Out of line, so the compiler does not pair malloc with delete itself.
[[gnu::noinline]] void* ReplacedAllocate(std::size_t size, NewForm form);
[[gnu::noinline]] void ReplacedRelease(void* p);

}  // namespace vop_test

void* operator new(std::size_t size) {
    if (void* p = vop_test::ReplacedAllocate(size, vop_test::NewForm::Single)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = vop_test::ReplacedAllocate(size, vop_test::NewForm::Array)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return vop_test::ReplacedAllocate(size, vop_test::NewForm::NothrowSingle);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return vop_test::ReplacedAllocate(size, vop_test::NewForm::NothrowArray);
}
void operator delete(void* p) noexcept { vop_test::ReplacedRelease(p); }
void operator delete[](void* p) noexcept { vop_test::ReplacedRelease(p); }
void operator delete(void* p, std::size_t) noexcept { vop_test::ReplacedRelease(p); }
void operator delete[](void* p, std::size_t) noexcept { vop_test::ReplacedRelease(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { vop_test::ReplacedRelease(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { vop_test::ReplacedRelease(p); }

#endif  // TESTS_SUPPORT_REPLACED_NEW_H
