// The operators' storage: chunks of slots, handed out in order.
#include "operator/operator_pool.h"

#include <cstdint>
#include <new>

#include "operator/vector_operator.h"

#if defined(__SANITIZE_ADDRESS__)
#define VOP_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VOP_POOL_ASAN 1
#endif
#endif
#if defined(VOP_POOL_ASAN)
#include <sanitizer/asan_interface.h>
// A slot not in use may not be touched: under AddressSanitizer a use of an
// operator after its deletion is reported as it is for the global heap.
#define VOP_POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define VOP_POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define VOP_POOL_POISON(p, n) ((void)(p), (void)(n))
#define VOP_POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace vop {
namespace {

// A slot starts on a cache line and takes whole lines, so that the fields an
// evaluation reads (the table pointer, the host, the gate's frame, the
// operation code and the current value, all in the first 96 bytes of an
// operator on 64-bit hosts and the first 68 on 32-bit ones) take two lines
// of their own.
constexpr std::size_t kLine = 64;
constexpr std::size_t kSlot = (sizeof(Vop_VectorOperator) + kLine - 1) / kLine * kLine;
constexpr std::size_t kFirstChunkSlots = 16;
constexpr std::size_t kLargestChunkSlots = 4096;

// A chunk's header sits at the start of its block; the slots follow on the
// first line boundary after it.
struct Chunk {
    Chunk* next;
    Chunk* previous;
    std::uintptr_t first;   // the first slot
    std::uintptr_t end;     // just past the last slot
    std::uintptr_t unused;  // slots from here on were never handed out
    void* freeSlots;        // slots handed back, each holding the next one's address
    std::size_t inUse;
    std::size_t bytes;      // of the block
};

// Newest first. A chunk with a slot to give is found at or near the front:
// a new chunk goes in front, and one whose slot comes back moves there.
Chunk* g_chunks = nullptr;
std::size_t g_chunkCount = 0;
std::size_t g_bytes = 0;

void MoveToFront(Chunk* chunk) {
    if (chunk == g_chunks) return;
    chunk->previous->next = chunk->next;
    if (chunk->next != nullptr) chunk->next->previous = chunk->previous;
    chunk->previous = nullptr;
    chunk->next = g_chunks;
    g_chunks->previous = chunk;
    g_chunks = chunk;
}

Chunk* NewChunk() {
    std::size_t slots = kFirstChunkSlots;
    for (std::size_t i = 0; i < g_chunkCount && slots < kLargestChunkSlots; ++i) slots *= 2;
    const std::size_t bytes = sizeof(Chunk) + kLine + slots * kSlot;
    void* block = ::operator new(bytes, std::nothrow);
    if (block == nullptr) return nullptr;
    Chunk* chunk = ::new (block) Chunk();
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block) + sizeof(Chunk);
    chunk->first = (start + kLine - 1) / kLine * kLine;
    chunk->end = chunk->first + slots * kSlot;
    chunk->unused = chunk->first;
    chunk->freeSlots = nullptr;
    chunk->inUse = 0;
    chunk->bytes = bytes;
    VOP_POOL_POISON(reinterpret_cast<void*>(chunk->first), slots * kSlot);
    chunk->previous = nullptr;
    chunk->next = g_chunks;
    if (g_chunks != nullptr) g_chunks->previous = chunk;
    g_chunks = chunk;
    ++g_chunkCount;
    g_bytes += bytes;
    return chunk;
}

void FreeChunk(Chunk* chunk) {
    if (chunk->previous != nullptr) chunk->previous->next = chunk->next;
    if (chunk->next != nullptr) chunk->next->previous = chunk->previous;
    if (g_chunks == chunk) g_chunks = chunk->next;
    --g_chunkCount;
    g_bytes -= chunk->bytes;
    VOP_POOL_UNPOISON(reinterpret_cast<void*>(chunk->first), chunk->end - chunk->first);
    chunk->~Chunk();
    ::operator delete(static_cast<void*>(chunk));
}

bool HasRoom(const Chunk* chunk) { return chunk->freeSlots != nullptr || chunk->unused != chunk->end; }

void* TakeSlot(Chunk* chunk) {
    void* slot;
    if (chunk->freeSlots != nullptr) {
        slot = chunk->freeSlots;
        VOP_POOL_UNPOISON(slot, kSlot);
        chunk->freeSlots = *static_cast<void**>(slot);
    } else {
        slot = reinterpret_cast<void*>(chunk->unused);
        chunk->unused += kSlot;
        VOP_POOL_UNPOISON(slot, kSlot);
    }
    ++chunk->inUse;
    return slot;
}

Chunk* ChunkOf(const void* storage) {
    const auto at = reinterpret_cast<std::uintptr_t>(storage);
    for (Chunk* chunk = g_chunks; chunk != nullptr; chunk = chunk->next) {
        if (at >= chunk->first && at < chunk->end) return chunk;
    }
    return nullptr;
}

}  // namespace

void* AllocateOperator(std::size_t size) noexcept {
    if (size != sizeof(Vop_VectorOperator)) return ::operator new(size, std::nothrow);
    Chunk* chunk = g_chunks;
    while (chunk != nullptr && !HasRoom(chunk)) chunk = chunk->next;
    if (chunk == nullptr) chunk = NewChunk();
    if (chunk == nullptr) return nullptr;
    return TakeSlot(chunk);
}

void ReleaseOperator(void* storage) noexcept {
    if (storage == nullptr) return;
    Chunk* chunk = ChunkOf(storage);
    if (chunk == nullptr) {
        ::operator delete(storage);
        return;
    }
    *static_cast<void**>(storage) = chunk->freeSlots;
    chunk->freeSlots = storage;
    VOP_POOL_POISON(storage, kSlot);
    if (--chunk->inUse == 0) {
        FreeChunk(chunk);
    } else {
        MoveToFront(chunk);
    }
}

OperatorPoolUse OperatorPoolInUse() noexcept {
    OperatorPoolUse use{0, g_chunkCount, g_bytes, kSlot};
    for (const Chunk* chunk = g_chunks; chunk != nullptr; chunk = chunk->next) use.slotsInUse += chunk->inUse;
    return use;
}

}  // namespace vop

void* Vop_VectorOperator::operator new(std::size_t size) {
    if (void* storage = vop::AllocateOperator(size)) return storage;
    // No storage: the global form fails as the platform's does (it throws,
    // or ends the process where there are no exceptions).
    return ::operator new(size);
}

void Vop_VectorOperator::operator delete(void* storage) noexcept { vop::ReleaseOperator(storage); }
