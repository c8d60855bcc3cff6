// The global allocation functions on the C runtime's heap, as the
// platform's static runtime gives each module. Built without exceptions:
// the throwing forms end the process when the heap is exhausted, the
// nothrow forms return null. Each group lives in a file of its own, so that
// a binary takes from the library, and imports, only what it uses.
#include <stdlib.h>

#include <new>

namespace {

void* AllocateOrEnd(size_t size) {
    void* p = malloc(size != 0 ? size : 1);
    if (p == nullptr) abort();
    return p;
}

}  // namespace

void* operator new(size_t size) { return AllocateOrEnd(size); }
void* operator new[](size_t size) { return AllocateOrEnd(size); }
