// Storage for the framework's data of each channel (its links, and where
// its name and child-creation entries are): slots of one size in chunks of
// the framework's own, handed out in the order channels ask for them (as
// they are made, or when first linked or named), so that the data of
// channels made one after another lie side by side, as the channels
// evaluated one after another read them, instead of among everything else
// on the heap.
//
// Chunks come from the global operator new and go back to it as soon as
// their last slot is given back; the first chunk holds a few slots, each
// later one twice as many as the one before, up to a limit. Each slot is
// told its chunk when it is taken, so that giving it back finds the chunk
// at once, in whatever order channels are deleted. The arena keeps no
// state that needs destroying: channels deleted at any time, during the
// program's exit too, give their slots back safely. Like the rest of the
// framework, it is used from one thread at a time.
#ifndef STANDINS_FRAMEWORK_CHANNEL_ARENA_H
#define STANDINS_FRAMEWORK_CHANNEL_ARENA_H

#include <cstddef>

#include "kel/export.h"

namespace kel {

struct ArenaChunk;

// One channel's slot: two cache lines on 64-bit hosts, three slots in
// four lines on 32-bit ones; slots start on a boundary of kSlotAlignment.
constexpr std::size_t kChannelSlotBytes = sizeof(void*) == 4 ? 96 : 128;
constexpr std::size_t kSlotAlignment = 32;

// A slot of kChannelSlotBytes for one channel's data, and its chunk. Runs
// out of memory as the global operator new does.
void* TakeChannelSlot(ArenaChunk** chunk);
// Gives back a slot that TakeChannelSlot returned, with its chunk.
void GiveChannelSlot(void* slot, ArenaChunk* chunk) noexcept;

}  // namespace kel

// The slots in use and the chunks held, for tests and benchmarks.
struct Kel_ChannelDataUse {
    std::size_t slotsInUse;
    std::size_t chunks;
    std::size_t bytes;      // of the chunks held
    std::size_t slotBytes;  // one channel's slot
};
KEL_API Kel_ChannelDataUse Kel_ChannelDataInUse();

#endif  // STANDINS_FRAMEWORK_CHANNEL_ARENA_H
