#include "deep_stack.h"

#include <pthread.h>

#include <cstring>

#include "counted.h"

namespace vop_host {
namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VOP_HOST_LARGE_FRAMES 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VOP_HOST_LARGE_FRAMES 1
#endif
// Unoptimised builds keep every local in its own stack slot.
#if !defined(__OPTIMIZE__)
#define VOP_HOST_LARGE_FRAMES 1
#endif

// Measured per level of a chain of operators (the deep graph tests check
// these figures): under 400 bytes in an optimised build, under 2.4 KB in
// unoptimised and sanitizer builds (GCC's and clang's); at least twice
// that is kept. Only what a run touches takes memory. (The figure assumes
// the module is built as the host is, as here.)
#if defined(VOP_HOST_LARGE_FRAMES)
constexpr std::size_t kBytesPerLevel = 8192;
#else
constexpr std::size_t kBytesPerLevel = 1024;
#endif
// What the run takes besides the nesting.
constexpr std::size_t kBaseStack = std::size_t{8} << 20;

struct Job {
    const std::function<void()>* work;
};

void* Start(void* argument) {
    (*static_cast<Job*>(argument)->work)();
    return nullptr;
}

}  // namespace

std::size_t StackBytesPerLevel() { return kBytesPerLevel; }

// Each level and the channel at the bottom of the chain.
std::size_t StackBytesFor(std::size_t depth) { return kBaseStack + (depth + 1) * kBytesPerLevel; }

bool CheckLinkDepth(const Kel_Framework& framework, std::size_t* depth, std::string* error, std::size_t limit) {
    // The framework counts the channels of the longest chain; the first
    // of them is no level of nesting.
    const std::size_t channels = framework.LinkDepth();
    *depth = channels > 0 ? channels - 1 : 0;
    if (*depth <= limit) return true;
    if (error != nullptr) {
        *error = "the graph's links nest " + Counted(*depth, "level") + " deep, more than the " +
                 std::to_string(limit) + " this host evaluates";
    }
    return false;
}

bool RunWithStack(std::size_t stackBytes, const std::function<void()>& work, std::string* error) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        if (error != nullptr) *error = "cannot start the evaluation thread";
        return false;
    }
    const std::size_t page = 1 << 16;
    const std::size_t size = (stackBytes + page - 1) / page * page;
    int code = pthread_attr_setstacksize(&attributes, size);
    Job job{&work};
    pthread_t thread;
    if (code == 0) code = pthread_create(&thread, &attributes, Start, &job);
    pthread_attr_destroy(&attributes);
    if (code != 0) {
        if (error != nullptr) {
            *error = "cannot start the evaluation thread with a stack of " + std::to_string(size >> 20) +
                     " MiB: " + std::strerror(code);
        }
        return false;
    }
    pthread_join(thread, nullptr);
    return true;
}

}  // namespace vop_host
