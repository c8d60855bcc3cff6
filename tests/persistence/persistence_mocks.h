// GoogleMock stand-ins for the tagged-block writer and reader, and helpers
// that turn a channel's blocks into bytes and back.
#ifndef TESTS_PERSISTENCE_PERSISTENCE_MOCKS_H
#define TESTS_PERSISTENCE_PERSISTENCE_MOCKS_H

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kel/kel_file.h"

class MockSaver : public KelFileSaver {
public:
    MOCK_METHOD(int, SaveTag, (const char* tag), (override));
    MOCK_METHOD(int, SaveBlockSize, (std::uint32_t size), (override));
    MOCK_METHOD(int, SaveDataToFile, (const void* data, std::uint32_t size), (override));
};

class MockLoader : public KelFileLoader {
public:
    MOCK_METHOD(bool, GetInfoIfTag, (const char* tag), (override));
    MOCK_METHOD(std::uint32_t, GetTagDataSize, (), (override));
    MOCK_METHOD(bool, CopyTagDataToPointer, (void* destination), (override));
};

using Bytes = std::vector<unsigned char>;
// The channels of a group (Kel_ChannelGroup), in their order.
using ChannelList = std::vector<Kel_Channel*>;

// The blocks a saver holds.
inline Bytes BlocksOf(const KelFileSaver& saver) {
    const Kel_Span<const unsigned char> blocks = saver.Blocks();
    return Bytes(blocks.begin(), blocks.end());
}

inline void AppendU32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

template <typename T>
Bytes BytesOf(const T& value) {
    Bytes out(sizeof value);
    std::memcpy(out.data(), &value, sizeof value);
    return out;
}

// One encoded block: tag, size (little-endian), data.
inline Bytes Block(const char* tag, const Bytes& data) {
    Bytes out(tag, tag + 4);
    AppendU32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The blocks a channel writes with the framework's saver.
inline Bytes SaveBlocks(Kel_Channel& channel, const Kel_ChannelGroup* group = nullptr) {
    KelFileSaver saver(group);
    EXPECT_TRUE(channel.SaveChannel(saver)) << saver.Error();
    EXPECT_FALSE(saver.Failed()) << saver.Error();
    return BlocksOf(saver);
}

// Loads a channel from blocks with the framework's loader.
inline bool LoadBlocks(Kel_Channel& channel, const Bytes& blocks, Kel_ChannelGroup* group = nullptr) {
    KelFileLoader loader;
    std::string error;
    EXPECT_TRUE(loader.Open(blocks.data(), blocks.size(), 0, &error)) << error;
    return channel.LoadChannel(loader, group);
}

#endif  // TESTS_PERSISTENCE_PERSISTENCE_MOCKS_H
