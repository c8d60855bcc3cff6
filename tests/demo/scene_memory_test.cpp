// What reading a large scene holds: the TOML parser's tree of one piece of
// it at a time and of one slice of a long list, never of all of it (which
// takes a few dozen bytes for every value, many times the text). Told by
// a limit on the host's memory that the reading fits in and the tree of
// the whole scene would not. Not under the address sanitizer, whose shadow
// memory no such limit leaves room for.
#include <gtest/gtest.h>

#include <string>

#include "host_process.h"

namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SCENE_MEMORY_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SCENE_MEMORY_ASAN 1
#endif

using demo_test::TempDir;

// Checks the scene with the host's address space limited; its exit code.
[[maybe_unused]] int CheckWithin(const TempDir& dir, const std::string& scene, rlim_t bytes) {
    demo_test::StartOptions limited;
    limited.memoryLimit = bytes;
    return demo_test::Wait(demo_test::Start({"check", scene}, dir, limited));
}

TEST(SceneMemory, ALongListIsReadASliceAtATime) {
#if defined(SCENE_MEMORY_ASAN)
    GTEST_SKIP() << "a limit on the address space and the address sanitizer do not go together";
#else
    TempDir dir("list");
    // 16 MiB of vectors: read whole, some 250 MiB of tree.
    std::string text = "show = [\"v\"]\n[[channel]]\nname = \"v\"\ntype = \"vector\"\nvalue = { values = [";
    for (int i = 0; text.size() < (std::size_t{16} << 20); ++i) {
        text += "[" + std::to_string(i % 1000) + ".5, 2, -" + std::to_string(i % 977) + "], ";
    }
    const std::string scene = dir.Write("list.toml", text + "] }\n");
    EXPECT_EQ(CheckWithin(dir, scene, rlim_t{160} << 20), 0) << demo_test::ReadFile(dir / "host.err");
#endif
}

TEST(SceneMemory, ChannelsAreReadATableAtATime) {
#if defined(SCENE_MEMORY_ASAN)
    GTEST_SKIP() << "a limit on the address space and the address sanitizer do not go together";
#else
    TempDir dir("tables");
    // 8 MiB of channels: read whole, the tree takes some 150 MiB beside
    // what is read from it.
    std::string text = "show = [\"v0\"]\n";
    for (int i = 0; text.size() < (std::size_t{8} << 20); ++i) {
        text += "[[channel]]\nname = \"v" + std::to_string(i) + "\"\ntype = \"vector\"\nvalue = [1, 2, 3]\n";
    }
    const std::string scene = dir.Write("tables.toml", text);
    EXPECT_EQ(CheckWithin(dir, scene, rlim_t{192} << 20), 0) << demo_test::ReadFile(dir / "host.err");
#endif
}

}  // namespace
