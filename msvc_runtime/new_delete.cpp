// The global allocation functions on the C runtime's heap, as the
// platform's static runtime gives each module. Built without exceptions:
// the throwing forms end the process when the heap is exhausted, the
// nothrow forms return null.
#include <malloc.h>
#include <stdlib.h>

#include <new>

namespace std {
const nothrow_t nothrow{};
}  // namespace std

namespace {

void* Allocate(size_t size) { return malloc(size != 0 ? size : 1); }

void* AllocateOrEnd(size_t size) {
    void* p = Allocate(size);
    if (p == nullptr) abort();
    return p;
}

void* AllocateAligned(size_t size, std::align_val_t alignment) {
    return _aligned_malloc(size != 0 ? size : 1, static_cast<size_t>(alignment));
}

void* AllocateAlignedOrEnd(size_t size, std::align_val_t alignment) {
    void* p = AllocateAligned(size, alignment);
    if (p == nullptr) abort();
    return p;
}

}  // namespace

void* operator new(size_t size) { return AllocateOrEnd(size); }
void* operator new[](size_t size) { return AllocateOrEnd(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }

void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { free(p); }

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
