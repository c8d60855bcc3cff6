// The bench programs' own operator new and delete: they count the blocks
// asked for while a count is running, so that the bench can say what an
// operator holds on the heap and in how many blocks. Outside a count they
// are malloc and free with one test.
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <sstream>

#include "framework/channel_arena.h"
#include "graph_scenes.h"
#include "operator/operator_pool.h"
#include "operator/vector_operator.h"

namespace {

// Blocks by requested size; sizes of 4 KiB and more share the last slot.
constexpr std::size_t kSizeSlots = 4097;

struct Count {
    bool running = false;
    long long blocks = 0;
    long long bytes = 0;
    long long bySize[kSizeSlots] = {};
};
Count g_count;

// Each counted block carries its size in front of it, so that a release
// during the count is taken off exactly.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* Allocate(std::size_t size) {
    char* p = static_cast<char*>(std::malloc(size + kHeader));
    if (p == nullptr) return nullptr;
    *reinterpret_cast<std::size_t*>(p) = g_count.running ? size : ~std::size_t{0};
    if (g_count.running) {
        ++g_count.blocks;
        g_count.bytes += static_cast<long long>(size);
        ++g_count.bySize[size < kSizeSlots ? size : kSizeSlots - 1];
    }
    return p + kHeader;
}

void Release(void* block) {
    if (block == nullptr) return;
    char* p = static_cast<char*>(block) - kHeader;
    const std::size_t size = *reinterpret_cast<std::size_t*>(p);
    if (g_count.running && size != ~std::size_t{0}) {
        --g_count.blocks;
        g_count.bytes -= static_cast<long long>(size);
        --g_count.bySize[size < kSizeSlots ? size : kSizeSlots - 1];
    }
    std::free(p);
}

void* AllocateOrThrow(std::size_t size) {
    void* p = Allocate(size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

}  // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

namespace bench {

HeapUse HeapPerOperator(int size) {
    g_count = Count{};
    const vop::OperatorPoolUse poolBefore = vop::OperatorPoolInUse();
    const Kel_ChannelDataUse dataBefore = Kel_ChannelDataInUse();
    g_count.running = true;
    auto graph = std::make_unique<OperatorGraph>(Shape::Chain, size);
    g_count.running = false;
    const vop::OperatorPoolUse pool = vop::OperatorPoolInUse();
    const Kel_ChannelDataUse data = Kel_ChannelDataInUse();
    // The pool's chunks and the framework's arena's come through operator
    // new too: they are told apart from the rest of the host's heap. (Chunks
    // that other graphs left room in take some of this graph's operators
    // without growing.)
    const double poolBytes = static_cast<double>(pool.bytes - poolBefore.bytes);
    const double poolChunks = static_cast<double>(pool.chunks - poolBefore.chunks);
    const double dataBytes = static_cast<double>(data.bytes - dataBefore.bytes);
    const double dataChunks = static_cast<double>(data.chunks - dataBefore.chunks);
    HeapUse use;
    use.slotBytes = pool.slotBytes;
    use.operatorBytes = poolBytes / size;
    use.dataSlotBytes = data.slotBytes;
    use.dataSlots = static_cast<double>(data.slotsInUse - dataBefore.slotsInUse) / size;
    use.dataBytes = dataBytes / size;
    use.hostBytes = (static_cast<double>(g_count.bytes) - poolBytes - dataBytes) / size;
    use.hostBlocks = (static_cast<double>(g_count.blocks) - poolChunks - dataChunks) / size;
    std::ostringstream sizes;
    for (std::size_t s = kSizeSlots; s-- > 0;) {
        const double per = static_cast<double>(g_count.bySize[s]) / size;
        if (per < 0.01) continue;  // the chunks of the pool and the arena, among others
        if (sizes.tellp() > 0) sizes << ", ";
        sizes << (s == kSizeSlots - 1 ? ">= 4096" : std::to_string(s)) << " B x" << per;
    }
    use.sizes = sizes.str();
    graph.reset();
    return use;
}

}  // namespace bench
