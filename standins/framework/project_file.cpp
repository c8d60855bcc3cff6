// Writing and reading the project file (layout: docs/project-file.md).
//
// Reading goes in three steps so that bad input changes nothing: the whole
// file is parsed and checked first (header, every record's bounds, types,
// shared types and block structure), then the channels are created, then
// each loads its data. Only when every step succeeded does the new graph
// take the place of the old one.
#include "framework/project_file.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "framework/file_io.h"
#include "framework/framework_contents.h"
#include "framework/le_bytes.h"
#include "framework/tagged_blocks.h"
#include "kel/kel_file.h"

namespace {

// Turns a framework's graph into one block of bytes and rebuilds a graph from such bytes, in
// memory or through a file on disk. Both save functions go through SaveProjectBytes, which asks
// each channel for its blocks and wraps them in a record. Both load functions end in
// Kel_ProjectReader: Parse fills records_ without touching the framework, and Build turns those
// records into channels. A channel's position in the graph is its record's position in the file,
// and the channel groups handed to savers and loaders use that same order. Failures set a message
// and come back as false.
constexpr std::uint32_t kU32Max = std::numeric_limits<std::uint32_t>::max();

// The result is always false, so a caller can set the message and leave in one return statement.
bool Fail(Kel_TextOut error, const std::string& message) {
    error.Set(message);
    return false;
}

std::string At(std::size_t offset) { return "offset " + std::to_string(offset); }

// The tag the channel last asked for, quoted for a message.
std::string QuotedLastTag(const KelFileLoader& loader) {
    const char* tag = loader.LastTagAsked();
    return Kel_QuoteTag(tag, std::strlen(tag));
}

// "channel 2 (VectorOperator 2EAD7434-29D5-4CA1-9700-B6A770FBD7F7)"
std::string ChannelText(const Kel_Framework& framework, std::size_t index, const GUID& type) {
    // Falls back to "unknown type" because this text is also used to report that a type is not
    // registered.
    const Kel_ChannelTypeInfo* info = framework.FindType(type);
    return "channel " + std::to_string(index) + " (" + (info != nullptr ? info->name : std::string("unknown type")) +
           " " + Kel_GuidToString(type) + ")";
}

// Kel_SaveProject into a vector of the library's own.
bool SaveProjectBytes(const Kel_Framework& framework, std::vector<unsigned char>* out, Kel_TextOut error) {
    // Builds everything in a local vector and hands it over at the end, so a failure halfway
    // through the graph leaves *out as it was.
    const Kel_Span<Kel_Channel* const> channels = framework.Channels();
    // The header stores the channel count in 32 bits.
    if (channels.size() > kU32Max) return Fail(error, "too many channels for a project file");
    // One group serves every saver. Build makes its group from the records in file order, so
    // position i stands for the same channel when saving and when loading.
    Kel_ChannelGroup group(channels);
    const auto sharedByChannel = Kel_FrameworkContents::Of(framework).SharedTypesByChannel();

    std::vector<unsigned char> file(std::begin(kKelProjectMagic), std::end(kKelProjectMagic));
    // These three fields land at offsets 4, 8 and 12, where Parse reads them back.
    kel::PutU32(file, kKelProjectVersion);
    kel::PutU32(file, kKelProjectHeaderBytes);
    kel::PutU32(file, static_cast<std::uint32_t>(channels.size()));

    for (std::size_t i = 0; i < channels.size(); ++i) {
        Kel_Channel* channel = channels[i];
        const GUID type = channel->channelTypeGuid;
        const auto who = [&] { return ChannelText(framework, i, type); };
        const Kel_ChannelTypeInfo* info = framework.FindType(type);
        if (info == nullptr || !info->create) {
            return Fail(error, who() +
                                   ": the type is not registered with the framework, so the file could not be "
                                   "loaded again");
        }
        // Each channel gets its own saver, so blocks and errors of one channel never mix with
        // those of the next.
        KelFileSaver saver(&group);
        const bool saved = channel->SaveChannel(saver);
        // Either sign is enough to stop: a channel may return true although the saver has recorded
        // an error. The saver's own message is preferred because it is more specific.
        if (!saved || saver.Failed()) {
            return Fail(error,
                        who() + ": " + (saver.Failed() ? saver.Error() : std::string("the channel refused to save")));
        }
        if (saver.BlockOpen()) return Fail(error, who() + ": the channel left its last block incomplete");

        const auto sharedEntry = sharedByChannel.find(channel);
        const std::vector<GUID> shared =
            sharedEntry != sharedByChannel.end() ? sharedEntry->second : std::vector<GUID>();
        // Build makes the same check on the new channel. Making it here too reports the mismatch
        // while saving instead of writing a file that could not be loaded.
        for (const GUID& as : shared) {
            std::string message;
            if (!Kel_Framework::CanShareAs(as, channel, &message)) return Fail(error, who() + ": " + message);
        }
        const Kel_Span<const unsigned char> blocks = saver.Blocks();
        // The stored size leaves out its own 4 bytes. With two shared types and 10 bytes of blocks
        // it is 16 + 4 + 32 + 10 = 62, and the record takes 66 bytes in the file. The limit below
        // keeps that total within 32 bits as well.
        const std::size_t recordBytes = kel::kGuidBytes + 4 + kel::kGuidBytes * shared.size() + blocks.size();
        if (recordBytes > kU32Max - 4) return Fail(error, who() + ": the channel's data is too large for a project file");
        kel::PutU32(file, static_cast<std::uint32_t>(recordBytes));
        kel::PutGuid(file, type);
        kel::PutU32(file, static_cast<std::uint32_t>(shared.size()));
        for (const GUID& as : shared) kel::PutGuid(file, as);
        file.insert(file.end(), blocks.begin(), blocks.end());
        // Checked after each record, so an oversized graph stops at the channel that crosses the
        // limit and the message can name it.
        if (file.size() > kKelProjectMaxFileBytes) {
            return Fail(error, who() + ": the project takes more than " + std::to_string(kKelProjectMaxFileBytes) +
                                   " bytes, more than a project file may hold");
        }
    }
    out->swap(file);
    return true;
}

}  // namespace

bool Kel_SaveProject(const Kel_Framework& framework, Kel_BytesOut out, Kel_TextOut error) {
    if (!out) return Fail(error, "no output buffer");
    std::vector<unsigned char> bytes;
    if (!SaveProjectBytes(framework, &bytes, error)) return false;
    out.Set(bytes);
    return true;
}

// Loads one file into a framework; a friend of Kel_Framework, whose graph
// and shared channels it swaps.
class Kel_ProjectReader {
public:
    // Keeps the pointer and does not copy the bytes, so the buffer must stay valid until Run has
    // returned.
    Kel_ProjectReader(Kel_Framework& framework, const unsigned char* data, std::size_t size, Kel_TextOut error)
        : framework_(framework), data_(data), size_(size), error_(error) {}

    // Build relies on what Parse has checked and must not run after it fails. Use a reader for one
    // Run only: records_ is appended to and never cleared.
    bool Run() { return Parse() && Build(); }

private:
    // What Parse learns about one channel and Build needs later. The offsets are kept so that
    // Build can still say where in the file a problem lies.
    struct Record {
        std::size_t offset = 0;  // of the record's size field
        GUID type = {};
        std::vector<GUID> shared;      // the types it is the shared channel of
        std::size_t sharedOffset = 0;  // of the first shared type
        // Opened on the record's blocks by ParseRecord, then passed to the channel's LoadChannel
        // in Build.
        std::unique_ptr<KelFileLoader> loader;
    };

    bool Parse();
    bool ParseRecord(std::size_t index, std::size_t* at);
    bool Build();

    // Looks up the type in records_, so the record at index must already have been added.
    bool ChannelFail(std::size_t index, const std::string& message) {
        return Fail(error_, ChannelText(framework_, index, records_[index].type) + ": " + message);
    }

    Kel_Framework& framework_;
    const unsigned char* data_;
    std::size_t size_;
    Kel_TextOut error_;
    std::vector<Record> records_;
};

// The order of the checks matters: each one makes sure that the bytes read by the next exist.
bool Kel_ProjectReader::Parse() {
    // A null pointer with size 0 passes here and is reported as a truncated file just below,
    // before anything is read through it.
    if (data_ == nullptr && size_ != 0) return Fail(error_, At(0) + ": no data");
    if (size_ < sizeof kKelProjectMagic) {
        return Fail(error_, At(0) + ": the file is truncated: " + std::to_string(size_) +
                                " bytes, too short for the magic number");
    }
    if (std::memcmp(data_, kKelProjectMagic, sizeof kKelProjectMagic) != 0) {
        return Fail(error_, At(0) + ": wrong magic number " +
                                Kel_QuoteTag(reinterpret_cast<const char*>(data_), sizeof kKelProjectMagic) +
                                ": not a project file (which starts with \"KELP\")");
    }
    if (size_ < kKelProjectHeaderBytes) {
        return Fail(error_, At(size_) + ": the header is truncated: the file ends after " + std::to_string(size_) +
                                " of its " + std::to_string(kKelProjectHeaderBytes) + " bytes");
    }
    const std::uint32_t version = kel::GetU32(data_ + 4);
    if (version != kKelProjectVersion) {
        return Fail(error_, At(4) + ": unsupported version " + std::to_string(version) +
                                " (this framework reads version " + std::to_string(kKelProjectVersion) + ")");
    }
    const std::uint32_t headerBytes = kel::GetU32(data_ + 8);
    // A larger header is accepted and its extra bytes are skipped unread: with a header size of 20
    // the first record starts at offset 20.
    if (headerBytes < kKelProjectHeaderBytes) {
        return Fail(error_, At(8) + ": header size " + std::to_string(headerBytes) + " is smaller than " +
                                std::to_string(kKelProjectHeaderBytes));
    }
    if (headerBytes > size_) {
        return Fail(error_, At(8) + ": header size " + std::to_string(headerBytes) +
                                " runs past the end of the file (" + std::to_string(size_) + " bytes)");
    }
    const std::uint32_t count = kel::GetU32(data_ + 12);
    // Every record takes at least 24 bytes. A file of 100 bytes with a 16-byte header has 84 left,
    // room for 3 channels, so a count of 4 is refused. This also bounds the reserve below, which
    // would otherwise trust a number from the file.
    const std::size_t room = (size_ - headerBytes) / kKelChannelRecordMinBytes;
    if (count > room) {
        return Fail(error_, At(12) + ": channel count " + std::to_string(count) + " is absurd: the " +
                                std::to_string(size_ - headerBytes) + " bytes after the header hold at most " +
                                std::to_string(room) + " channels");
    }

    records_.reserve(count);
    std::size_t at = headerBytes;
    for (std::size_t i = 0; i < count; ++i) {
        if (!ParseRecord(i, &at)) return false;
    }
    // The records must fill the file exactly; leftover bytes are an error.
    if (at != size_) {
        return Fail(error_, At(at) + ": " + std::to_string(size_ - at) + " bytes after the last of the " +
                                std::to_string(count) + " channels");
    }
    // A type has one shared channel: the first channel shared as each type,
    // by hashing.
    std::unordered_map<GUID, std::size_t, Kel_GuidHash> sharedBy;
    for (std::size_t i = 0; i < records_.size(); ++i) {
        for (std::size_t k = 0; k < records_[i].shared.size(); ++k) {
            const GUID& as = records_[i].shared[k];
            // emplace keeps the entry already there, so a failed insert yields the index of the
            // earlier channel. That is always a different channel, as ParseRecord refuses a type
            // listed twice in one record.
            const auto earlier = sharedBy.emplace(as, i);
            if (!earlier.second) {
                return ChannelFail(i, At(records_[i].sharedOffset + k * kel::kGuidBytes) + ": shared as " +
                                          Kel_GuidToString(as) + ", as channel " +
                                          std::to_string(earlier.first->second) + " is already");
            }
        }
    }
    return true;
}

// Expects *at to be no larger than size_, which Parse ensures for the header and the bounds check
// below for each record. On success *at moves to the first byte after the record; on failure it is
// left alone.
bool Kel_ProjectReader::ParseRecord(std::size_t index, std::size_t* at) {
    const std::size_t offset = *at;
    const auto who = [&] { return "channel " + std::to_string(index); };
    const std::size_t left = size_ - offset;
    if (left < 4) {
        return Fail(error_, who() + ": " + At(offset) + ": the record size is truncated: " + std::to_string(left) +
                                " of 4 bytes left in the file");
    }
    const std::uint32_t recordBytes = kel::GetU32(data_ + offset);
    if (recordBytes < kKelChannelRecordMinBytes - 4) {
        return Fail(error_, who() + ": " + At(offset) + ": record size " + std::to_string(recordBytes) +
                                " is too small for a channel record (at least " +
                                std::to_string(kKelChannelRecordMinBytes - 4) + ")");
    }
    // Comparing with the bytes left, rather than adding recordBytes to the offset, cannot
    // overflow. left is at least 4 here, so the subtraction cannot wrap.
    if (recordBytes > left - 4) {
        return Fail(error_, who() + ": " + At(offset) + ": the record of " + std::to_string(recordBytes) +
                                " bytes runs past the end of the file (" + std::to_string(left - 4) + " bytes left)");
    }
    Record record;
    record.offset = offset;
    record.type = kel::GetGuid(data_ + offset + 4);
    // Added before the type is checked because ChannelFail reads the type from records_[index].
    records_.push_back(std::move(record));
    Record& r = records_.back();

    const Kel_ChannelTypeInfo* info = framework_.FindType(r.type);
    if (info == nullptr || !info->create) {
        return ChannelFail(index, At(offset + 4) + ": unknown channel type: the framework has no factory for it");
    }
    const std::uint32_t sharedCount = kel::GetU32(data_ + offset + 20);
    const std::uint32_t afterCount = recordBytes - (kKelChannelRecordMinBytes - 4);
    // Dividing avoids an overflow that multiplying a count from the file could cause. For a record
    // size of 62, afterCount is 62 - 20 = 42 and 42 / 16 = 2, so two shared types fit and three
    // are refused.
    if (sharedCount > afterCount / kel::kGuidBytes) {
        return ChannelFail(index, At(offset + 20) + ": " + std::to_string(sharedCount) +
                                      " shared types do not fit in the record's remaining " +
                                      std::to_string(afterCount) + " bytes");
    }
    r.sharedOffset = offset + kKelChannelRecordMinBytes;
    std::unordered_set<GUID, Kel_GuidHash> seen;
    r.shared.reserve(sharedCount);
    for (std::uint32_t k = 0; k < sharedCount; ++k) {
        const std::size_t guidAt = r.sharedOffset + std::size_t{k} * kel::kGuidBytes;
        const GUID as = kel::GetGuid(data_ + guidAt);
        if (!seen.insert(as).second) {
            return ChannelFail(index, At(guidAt) + ": shared as " + Kel_GuidToString(as) + " twice");
        }
        r.shared.push_back(as);
    }

    // Continuing the example, a record at offset 16 has its shared types at 40, its blocks at 40 +
    // 32 = 72 with 42 - 32 = 10 bytes, and the next record at 16 + 4 + 62 = 82.
    const std::size_t blocksAt = r.sharedOffset + std::size_t{sharedCount} * kel::kGuidBytes;
    const std::size_t blocksBytes = afterCount - std::size_t{sharedCount} * kel::kGuidBytes;
    r.loader = std::make_unique<KelFileLoader>();
    std::string message;
    // blocksAt is passed along so that the loader can report positions from the start of the file,
    // not of the record.
    if (!r.loader->Open(data_ + blocksAt, blocksBytes, blocksAt, &message)) return ChannelFail(index, message);
    *at = offset + 4 + recordBytes;
    return true;
}

// Changes the framework's shared channels while it works, so every failing return must go through
// rollBack.
bool Kel_ProjectReader::Build() {
    Kel_Framework& fw = framework_;
    auto& contents = Kel_FrameworkContents::Of(fw);
    // Until the new graph is in place, the old one and the shared channels
    // as they were stay ready to be restored. Old graph channels are no
    // longer handed out as shared: the new channels must not hold them.
    const auto previousShared = contents.shared;
    // Only entries that point into the old graph are removed; shared channels from outside it stay
    // available to the new channels. erase returns the next iterator, which keeps the loop valid.
    for (auto it = contents.shared.begin(); it != contents.shared.end();) {
        it = contents.IndexOf(it->second) >= 0 ? contents.shared.erase(it) : std::next(it);
    }
    // Two lists, because creation order differs from file order: if only record 1 of three is
    // shared, created holds 1, 0, 2 while byPosition holds 0, 1, 2.
    std::vector<Kel_Channel*> byPosition(records_.size(), nullptr);
    std::vector<Kel_Channel*> created;
    created.reserve(records_.size());
    // Channels created during the load may ask the framework for a shared
    // channel that it then creates and owns; a failed load drops those too.
    const std::size_t ownedSharedBefore = contents.ownedShared.size();
    const std::size_t ownedSharedRoom = contents.ownedShared.capacity();
    // The shared map is restored first so that it no longer names channels about to be deleted.
    // The new channels go next, newest first, and the framework's own shared channels last, since
    // new channels may be using them.
    auto rollBack = [&] {
        contents.shared = previousShared;
        for (auto it = created.rbegin(); it != created.rend(); ++it) delete *it;
        while (contents.ownedShared.size() > ownedSharedBefore) contents.ownedShared.pop_back();
        if (contents.ownedShared.capacity() != ownedSharedRoom) contents.ownedShared.shrink_to_fit();
        return false;
    };

    // Shared channels first, each installed as soon as it exists, so that
    // every other channel created in this load obtains it, whatever its
    // place in the file.
    for (int sharedPass = 1; sharedPass >= 0; --sharedPass) {
        for (std::size_t i = 0; i < records_.size(); ++i) {
            const Record& r = records_[i];
            // Pass 1 skips records without shared types and pass 0 skips those with them, so each
            // record is created exactly once.
            if (r.shared.empty() == (sharedPass == 1)) continue;
            Kel_Channel* channel = fw.CreateChannelFromGuid(r.type, 0, 0);
            if (channel == nullptr) {
                ChannelFail(i, At(r.offset + 4) + ": the type's factory created no channel");
                return rollBack();
            }
            // Recorded before the checks below so that rollBack deletes this channel too. The
            // reserve above means this push_back does not have to allocate.
            created.push_back(channel);
            byPosition[i] = channel;
            for (std::size_t k = 0; k < r.shared.size(); ++k) {
                std::string message;
                // This needs an existing channel to examine, which is why Parse could not do it.
                if (!Kel_Framework::CanShareAs(r.shared[k], channel, &message)) {
                    ChannelFail(i, At(r.sharedOffset + k * kel::kGuidBytes) + ": " + message);
                    return rollBack();
                }
                // Also replaces an entry that stayed in the map from outside the old graph;
                // rollBack brings that one back.
                contents.shared[r.shared[k]] = channel;
            }
        }
    }

    // Built only after every channel exists, so a channel can be linked to one that comes later in
    // the file, and cycles of links can be restored.
    Kel_ChannelGroup group(byPosition);
    Kel_HostScope scope(&fw);
    for (std::size_t i = 0; i < records_.size(); ++i) {
        KelFileLoader& loader = *records_[i].loader;
        const bool loaded = byPosition[i]->LoadChannel(loader, &group);
        // Both conditions are needed: a channel may report success although its loader has
        // recorded an error.
        if (loaded && !loader.Failed()) continue;
        // The message uses the most precise place known: the loader's own error, then the block
        // being read, then the start of the record.
        if (loader.Failed()) {
            ChannelFail(i, loader.Error());
        } else if (loader.CurrentBlockOffset() != 0) {
            ChannelFail(i, At(loader.CurrentBlockOffset()) + ": block " + QuotedLastTag(loader) + " of " +
                               std::to_string(loader.GetTagDataSize()) + " bytes: the channel refused its data");
        } else {
            std::string message = At(records_[i].offset) + ": the channel refused its data";
            if (*loader.LastTagAsked() != '\0') {
                message += " (after asking for block " + QuotedLastTag(loader) + ", which it does not hold)";
            }
            ChannelFail(i, message);
        }
        return rollBack();
    }

    // Later channels may point at earlier ones; delete in reverse order.
    std::vector<Kel_Channel*> old = contents.ReplaceGraph(std::move(byPosition));
    // Nothing can be rolled back from here on. The old channels are deleted only now that the new
    // graph has taken their place.
    for (auto it = old.rbegin(); it != old.rend(); ++it) delete *it;
    return true;
}

// Sets no upper limit on size; the limit applies where Kel_LoadProjectFile reads from disk.
bool Kel_LoadProject(Kel_Framework& framework, const unsigned char* data, std::size_t size, Kel_TextOut error) {
    Kel_ProjectReader reader(framework, data, size, error);
    return reader.Run();
}

// The bytes are complete before the path is touched, so a graph that cannot be saved leaves an
// existing file unchanged.
bool Kel_SaveProjectFile(const Kel_Framework& framework, Kel_TextView path, Kel_TextOut error) {
    std::vector<unsigned char> bytes;
    if (!SaveProjectBytes(framework, &bytes, error)) return false;
    return Kel_ReplaceFile(path, bytes.data(), bytes.size(), error);
}

bool Kel_LoadProjectFile(Kel_Framework& framework, Kel_TextView path, Kel_TextOut error) {
    std::vector<unsigned char> bytes;
    if (!Kel_ReadFileInto(path, kKelProjectMaxFileBytes, &bytes, error)) return false;
    // Collected locally so that the path can be put in front; a message from reading the file is
    // passed on as it is.
    std::string message;
    if (!Kel_LoadProject(framework, bytes.data(), bytes.size(), &message)) {
        return Fail(error, std::string(path.data, path.size) + ": " + message);
    }
    return true;
}
