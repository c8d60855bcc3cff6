// Builds project files byte by byte, independently of the framework's
// writer, so that tests can make them malformed in one place and know the
// offset of every record and block.
#ifndef TESTS_PERSISTENCE_PROJECT_BUILDER_H
#define TESTS_PERSISTENCE_PROJECT_BUILDER_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kel/platform.h"
#include "persistence/persistence_mocks.h"

inline void AppendGuid(Bytes& out, const GUID& g) {
    AppendU32(out, g.Data1);
    for (unsigned half : {unsigned{g.Data2}, unsigned{g.Data3}}) {
        out.push_back(static_cast<unsigned char>(half));
        out.push_back(static_cast<unsigned char>(half >> 8));
    }
    out.insert(out.end(), g.Data4, g.Data4 + 8);
}

// One block of a channel's record as it is to be written: tag, size, data.
struct BlockLayout {
    BlockLayout(std::string t, Bytes d) : tag(std::move(t)), data(std::move(d)) {}

    std::string tag;
    Bytes data;
    std::optional<std::uint32_t> size;  // written instead of data.size()
};

// One channel's record: its type, the shared types it stands for, its blocks.
struct ChannelRecordLayout {
    ChannelRecordLayout(const GUID& t, std::vector<GUID> s, std::vector<BlockLayout> b)
        : type(t), shared(std::move(s)), blocks(std::move(b)) {}

    GUID type;
    std::vector<GUID> shared;
    std::vector<BlockLayout> blocks;
    std::optional<std::uint32_t> recordSize;   // instead of the true size
    std::optional<std::uint32_t> sharedCount;  // instead of shared.size()
};

// A whole project file: the header, the channels' records and what follows.
struct ProjectFileLayout {
    Bytes magic{'K', 'E', 'L', 'P'};
    std::uint32_t version = 1;
    std::uint32_t headerBytes = 16;
    std::optional<std::uint32_t> count;  // instead of channels.size()
    std::vector<ChannelRecordLayout> channels;
    Bytes trailing;
    std::optional<std::size_t> truncateTo;

    // The file, and the offsets of every record and block in it.
    Bytes Build(std::vector<std::size_t>* records = nullptr,
                std::vector<std::vector<std::size_t>>* blocks = nullptr) const {
        Bytes out = magic;
        AppendU32(out, version);
        AppendU32(out, headerBytes);
        AppendU32(out, count ? *count : static_cast<std::uint32_t>(channels.size()));
        for (const ChannelRecordLayout& c : channels) {
            if (records != nullptr) records->push_back(out.size());
            Bytes body;
            AppendGuid(body, c.type);
            AppendU32(body, c.sharedCount ? *c.sharedCount : static_cast<std::uint32_t>(c.shared.size()));
            for (const GUID& g : c.shared) AppendGuid(body, g);
            std::vector<std::size_t> at;
            for (const BlockLayout& b : c.blocks) {
                at.push_back(out.size() + 4 + body.size());
                body.insert(body.end(), b.tag.begin(), b.tag.end());
                AppendU32(body, b.size ? *b.size : static_cast<std::uint32_t>(b.data.size()));
                body.insert(body.end(), b.data.begin(), b.data.end());
            }
            if (blocks != nullptr) blocks->push_back(at);
            AppendU32(out, c.recordSize ? *c.recordSize : static_cast<std::uint32_t>(body.size()));
            out.insert(out.end(), body.begin(), body.end());
        }
        out.insert(out.end(), trailing.begin(), trailing.end());
        if (truncateTo && *truncateTo < out.size()) out.resize(*truncateTo);
        return out;
    }

    std::size_t RecordOffset(std::size_t channel) const {
        std::vector<std::size_t> records;
        Build(&records);
        return records.at(channel);
    }

    std::size_t BlockOffset(std::size_t channel, std::size_t block) const {
        std::vector<std::size_t> records;
        std::vector<std::vector<std::size_t>> blocks;
        Build(&records, &blocks);
        return blocks.at(channel).at(block);
    }

    std::size_t Size() const { return Build().size(); }
};

#endif  // TESTS_PERSISTENCE_PROJECT_BUILDER_H
