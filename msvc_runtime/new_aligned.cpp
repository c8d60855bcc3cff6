// The global allocation functions on the C runtime's heap, as the
// platform's static runtime gives each module. Built without exceptions:
// the throwing forms end the process when the heap is exhausted, the
// nothrow forms return null. Each group lives in a file of its own, so that
// a binary takes from the library, and imports, only what it uses.
#include <malloc.h>
#include <stdlib.h>

#include <new>

namespace {

void* AllocateAligned(size_t size, std::align_val_t alignment) {
    return _aligned_malloc(size != 0 ? size : 1, static_cast<size_t>(alignment));
}

void* AllocateAlignedOrEnd(size_t size, std::align_val_t alignment) {
    void* p = AllocateAligned(size, alignment);
    if (p == nullptr) abort();
    return p;
}

}  // namespace

void* operator new(size_t size, std::align_val_t alignment) { return AllocateAlignedOrEnd(size, alignment); }
void* operator new[](size_t size, std::align_val_t alignment) { return AllocateAlignedOrEnd(size, alignment); }
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateAligned(size, alignment);
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateAligned(size, alignment);
}

void operator delete(void* p, std::align_val_t) noexcept { _aligned_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { _aligned_free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { _aligned_free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { _aligned_free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { _aligned_free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { _aligned_free(p); }
