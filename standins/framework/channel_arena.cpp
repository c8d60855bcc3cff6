// The channels' data: chunks of slots, handed out in order.
#include "framework/channel_arena.h"

#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define KEL_ARENA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KEL_ARENA_ASAN 1
#endif
#endif
#if defined(KEL_ARENA_ASAN)
#include <sanitizer/asan_interface.h>
// A slot not in use may not be touched: under AddressSanitizer a use of a
// channel's data after the channel is gone is reported as on the heap.
#define KEL_ARENA_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define KEL_ARENA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define KEL_ARENA_POISON(p, n) ((void)(p), (void)(n))
#define KEL_ARENA_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace kel {

// A chunk's header sits at the start of its block; the slots follow on the
// first cache line boundary after it.
struct ArenaChunk {
    ArenaChunk* next;
    ArenaChunk* previous;
    std::uintptr_t end;     // just past the last slot
    std::uintptr_t unused;  // slots from here on were never handed out
    void* freeSlots;        // slots given back, each holding the next one's address
    std::size_t inUse;
    std::size_t slots;
    std::size_t bytes;  // of the block
};

namespace {

static_assert(kChannelSlotBytes % kSlotAlignment == 0, "slots follow each other on their alignment");

constexpr std::size_t kLine = 64;
constexpr std::size_t kFirstChunkSlots = 16;
constexpr std::size_t kLargestChunkSlots = 4096;

// Newest first. A chunk with a slot to give is found at or near the front:
// a new chunk goes in front, and one whose slot comes back moves there.
// Plain pointers and counts, constant-initialised and never destroyed.
ArenaChunk* g_chunks = nullptr;
std::size_t g_chunkCount = 0;
std::size_t g_bytes = 0;

std::uintptr_t FirstSlot(const ArenaChunk* chunk) {
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(chunk) + sizeof(ArenaChunk);
    return (start + kLine - 1) / kLine * kLine;
}

void Unlink(ArenaChunk* chunk) {
    if (chunk->previous != nullptr) chunk->previous->next = chunk->next;
    if (chunk->next != nullptr) chunk->next->previous = chunk->previous;
    if (g_chunks == chunk) g_chunks = chunk->next;
    chunk->next = chunk->previous = nullptr;
}

void PushFront(ArenaChunk* chunk) {
    chunk->previous = nullptr;
    chunk->next = g_chunks;
    if (g_chunks != nullptr) g_chunks->previous = chunk;
    g_chunks = chunk;
}

ArenaChunk* NewChunk() {
    std::size_t slots = kFirstChunkSlots;
    for (std::size_t i = 0; i < g_chunkCount && slots < kLargestChunkSlots; ++i) slots *= 2;
    const std::size_t bytes = sizeof(ArenaChunk) + kLine + slots * kChannelSlotBytes;
    // The throwing form: without memory a channel cannot be made, as before
    // its data had a slot here.
    ArenaChunk* chunk = ::new (::operator new(bytes)) ArenaChunk();
    chunk->slots = slots;
    chunk->bytes = bytes;
    chunk->end = FirstSlot(chunk) + slots * kChannelSlotBytes;
    chunk->unused = FirstSlot(chunk);
    chunk->freeSlots = nullptr;
    chunk->inUse = 0;
    KEL_ARENA_POISON(reinterpret_cast<void*>(FirstSlot(chunk)), slots * kChannelSlotBytes);
    PushFront(chunk);
    ++g_chunkCount;
    g_bytes += bytes;
    return chunk;
}

void FreeChunk(ArenaChunk* chunk) {
    Unlink(chunk);
    --g_chunkCount;
    g_bytes -= chunk->bytes;
    KEL_ARENA_UNPOISON(reinterpret_cast<void*>(FirstSlot(chunk)), chunk->slots * kChannelSlotBytes);
    chunk->~ArenaChunk();
    ::operator delete(static_cast<void*>(chunk));
}

bool HasRoom(const ArenaChunk* chunk) { return chunk->freeSlots != nullptr || chunk->unused != chunk->end; }

}  // namespace

void* TakeChannelSlot(ArenaChunk** owner) {
    ArenaChunk* chunk = g_chunks;
    while (chunk != nullptr && !HasRoom(chunk)) chunk = chunk->next;
    if (chunk == nullptr) chunk = NewChunk();
    void* slot;
    if (chunk->freeSlots != nullptr) {
        slot = chunk->freeSlots;
        KEL_ARENA_UNPOISON(slot, kChannelSlotBytes);
        chunk->freeSlots = *static_cast<void**>(slot);
    } else {
        slot = reinterpret_cast<void*>(chunk->unused);
        chunk->unused += kChannelSlotBytes;
        KEL_ARENA_UNPOISON(slot, kChannelSlotBytes);
    }
    ++chunk->inUse;
    *owner = chunk;
    return slot;
}

void GiveChannelSlot(void* slot, ArenaChunk* chunk) noexcept {
    if (slot == nullptr || chunk == nullptr) return;
    *static_cast<void**>(slot) = chunk->freeSlots;
    chunk->freeSlots = slot;
    KEL_ARENA_POISON(slot, kChannelSlotBytes);
    if (--chunk->inUse == 0) {
        FreeChunk(chunk);
    } else if (chunk != g_chunks) {
        Unlink(chunk);
        PushFront(chunk);
    }
}

}  // namespace kel

Kel_ChannelDataUse Kel_ChannelDataInUse() {
    Kel_ChannelDataUse use{0, kel::g_chunkCount, kel::g_bytes, kel::kChannelSlotBytes};
    for (const kel::ArenaChunk* chunk = kel::g_chunks; chunk != nullptr; chunk = chunk->next) {
        use.slotsInUse += chunk->inUse;
    }
    return use;
}
