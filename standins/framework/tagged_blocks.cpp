// The tagged-block writer and reader of the stand-in host framework.
#include "kel/kel_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/le_bytes.h"
#include "framework/tagged_blocks.h"

namespace {

// Writes and reads a channel's data as a run of blocks, each a four-character tag, a 32-bit size
// and that many bytes. KelFileSaver takes a block in three steps, tag, size, data, and refuses
// calls that break this order; its first failure sticks and stops all later writes. KelFileLoader
// checks the whole run once in Open and then finds blocks by tag in any order, pointing into bytes
// it does not own. Kel_ChannelGroup maps channels to positions and back, so that a link can be
// stored as a number.
constexpr std::size_t kBlockHeaderBytes = 8;  // tag, size

// Space to tilde. Callers pass bytes as unsigned char, so values from 0x80 up fail the upper bound
// instead of turning negative.
bool IsPrintable(unsigned char c) { return c >= 0x20 && c <= 0x7E; }

std::string OffsetText(std::size_t offset) { return "offset " + std::to_string(offset); }

}  // namespace

bool Kel_IsValidTag(const char* tag) {
    if (tag == nullptr) return false;
    for (int i = 0; i < 4; ++i) {
        // A terminator is not printable, so a short string ends the check at its end: "abc" fails
        // at index 3 and tag[4] is not read.
        if (!IsPrintable(static_cast<unsigned char>(tag[i]))) return false;
    }
    return tag[4] == '\0';
}

void Kel_QuoteTag(const char* tag, std::size_t length, Kel_TextOut quoted) {
    std::string out = "\"";
    // The length is explicit because tags inside blocks have no terminator. A null tag gives an
    // empty pair of quotes.
    for (std::size_t i = 0; tag != nullptr && i < length; ++i) {
        const auto c = static_cast<unsigned char>(tag[i]);
        // Quotes and backslashes are written as hex too, so the text reads back in one way only: a
        // quote becomes \x22 and a line feed \x0A.
        if (IsPrintable(c) && c != '"' && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(c));
            out += hex;
        }
    }
    out += "\"";
    quoted.Set(out);
}

bool Kel_WriteBlock(KelFileSaver& saver, const char* tag, const void* data, std::uint32_t size) {
    // Stops at the first refused step. The saver keeps the reason, so the caller needs only the
    // bool, and a size of 0 still gives a complete block.
    if (saver.SaveTag(tag) != 0) return false;
    if (saver.SaveBlockSize(size) != 0) return false;
    return saver.SaveDataToFile(data, size) == 0;
}

int Kel_ReadFixedBlock(KelFileLoader& loader, const char* tag, void* destination, std::uint32_t size) {
    // An absent block is 0 and no failure, so a caller can keep its default. A block of the wrong
    // size is -1 and marks the loader as failed.
    if (!loader.GetInfoIfTag(tag)) return 0;
    const std::uint32_t held = loader.GetTagDataSize();
    // Must come before the copy, which takes no size and would write the whole block into
    // destination.
    if (held != size) {
        // Only the end of the sentence: Fail puts the offset and the tag of the current block
        // before it.
        loader.Fail("holds " + std::to_string(held) + " bytes, expected " + std::to_string(size));
        return -1;
    }
    if (!loader.CopyTagDataToPointer(destination)) {
        loader.Fail("could not be read");
        return -1;
    }
    return 1;
}

// Kel_ChannelGroup ---------------------------------------------------------

struct Kel_ChannelGroup::Data {
    // Null entries are kept, so that the positions after them do not shift.
    std::vector<Kel_Channel*> channels;
    // The reverse of channels, so PositionOf needs no search through the list.
    std::unordered_map<const Kel_Channel*, long> positions;
};

Kel_ChannelGroup::Kel_ChannelGroup() : data_(new Data()) {}

Kel_ChannelGroup::Kel_ChannelGroup(Kel_Span<Kel_Channel* const> channels) : data_(new Data()) {
    // Copies the pointers, so the caller's list may change or go. The channels themselves are not
    // owned and are not deleted with the group.
    data_->channels.assign(channels.begin(), channels.end());
    data_->positions.reserve(channels.size());
    // A channel listed twice is found at its first position.
    for (std::size_t i = 0; i < channels.size(); ++i) {
        // For the list A, null, B, A this stores A at 0 and B at 2, while Count stays 4.
        if (channels[i] != nullptr) data_->positions.emplace(channels[i], static_cast<long>(i));
    }
}

Kel_ChannelGroup::~Kel_ChannelGroup() { delete data_; }

std::size_t Kel_ChannelGroup::Count() const { return data_->channels.size(); }

Kel_Channel* Kel_ChannelGroup::At(std::size_t position) const {
    // Null stands both for a position out of range and for an empty entry, so a position read from
    // a file can be passed in unchecked.
    return position < data_->channels.size() ? data_->channels[position] : nullptr;
}

long Kel_ChannelGroup::PositionOf(const Kel_Channel* channel) const {
    // Null gives -1, the same as a channel outside the group. A caller that must tell them apart
    // has to test for null itself.
    if (channel == nullptr) return -1;
    auto it = data_->positions.find(channel);
    return it == data_->positions.end() ? -1 : it->second;
}

// KelFileSaver -------------------------------------------------------------

struct KelFileSaver::Data {
    explicit Data(const Kel_ChannelGroup* g) : group(g) {}

    // Borrowed, so the group must outlive the saver.
    const Kel_ChannelGroup* group;
    std::vector<unsigned char> blocks;
    // In the order written; the last one is the block in progress, which the messages name.
    std::vector<std::string> tags;
    std::string error;
    bool failed = false;
    bool sizeWritten = false;
    // Set by the first tag and never cleared. Whether the block is complete shows from written and
    // declared.
    bool inBlock = false;
    std::uint32_t declared = 0;
    std::uint32_t written = 0;
};

KelFileSaver::KelFileSaver(const Kel_ChannelGroup* group) : data_(new Data(group)) {}

KelFileSaver::~KelFileSaver() { delete data_; }

int KelFileSaver::SaveTag(const char* tag) {
    Data& d = *data_;
    // After a failure every write is refused, so a channel may make all its calls and leave the
    // check to the end.
    if (d.failed) return -1;
    if (!Kel_IsValidTag(tag)) {
        Fail("a block tag must be four printable ASCII characters, got " +
             (tag == nullptr ? std::string("null") : Kel_QuoteTag(tag, std::strlen(tag))));
        return -1;
    }
    // A block cut short would make a reader take the next tag for its data.
    if (BlockOpen()) {
        Fail("block " + Kel_QuoteTag(tag, 4) + " started before block " + Kel_QuoteTag(d.tags.back().c_str(), 4) +
             " was complete");
        return -1;
    }
    // Open refuses a repeated tag, so it is stopped here before it gets into a file.
    if (std::find(d.tags.begin(), d.tags.end(), std::string(tag)) != d.tags.end()) {
        Fail("block " + Kel_QuoteTag(tag, 4) + " written twice");
        return -1;
    }
    d.tags.emplace_back(tag);
    // Exactly four characters, without the terminator. All checks come before this, so a refused
    // tag leaves the bytes unchanged.
    d.blocks.insert(d.blocks.end(), tag, tag + 4);
    d.inBlock = true;
    d.sizeWritten = false;
    d.declared = 0;
    d.written = 0;
    return 0;
}

int KelFileSaver::SaveBlockSize(std::uint32_t size) {
    Data& d = *data_;
    if (d.failed) return -1;
    // Every block has exactly one size, given right after its tag. A second one would land among
    // the data bytes.
    if (!d.inBlock || d.sizeWritten) {
        Fail(d.inBlock ? "the size of block " + Kel_QuoteTag(d.tags.back().c_str(), 4) + " given twice"
                       : std::string("a block size given before its tag"));
        return -1;
    }
    kel::PutU32(d.blocks, size);
    d.sizeWritten = true;
    // A size of 0 completes the block at once, as written already equals declared.
    d.declared = size;
    d.written = 0;
    return 0;
}

int KelFileSaver::SaveDataToFile(const void* data, std::uint32_t size) {
    Data& d = *data_;
    if (d.failed) return -1;
    if (!d.inBlock || !d.sizeWritten) {
        Fail(d.inBlock ? "data of block " + Kel_QuoteTag(d.tags.back().c_str(), 4) + " given before its size"
                       : std::string("block data given before its tag"));
        return -1;
    }
    // The data may come in several pieces. With 10 declared and 6 written, 5 more exceed the 4
    // left and are refused, with 11 in the message. written never exceeds declared, so the
    // subtraction cannot wrap.
    if (size > d.declared - d.written) {
        Fail("block " + Kel_QuoteTag(d.tags.back().c_str(), 4) + " declared " + std::to_string(d.declared) +
             " bytes but is given " + std::to_string(static_cast<unsigned long long>(d.written) + size));
        return -1;
    }
    // Placed before the null check, so an empty block may be given a null pointer.
    if (size == 0) return 0;
    if (data == nullptr) {
        Fail("null data for block " + Kel_QuoteTag(d.tags.back().c_str(), 4));
        return -1;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    d.blocks.insert(d.blocks.end(), bytes, bytes + size);
    d.written += size;
    return 0;
}

const Kel_ChannelGroup* KelFileSaver::Group() const { return data_->group; }

void KelFileSaver::Fail(Kel_TextView message) {
    // Keeps the first message, since later failures tend to follow from it.
    if (!data_->failed) data_->error.assign(message.data, message.size);
    data_->failed = true;
}

bool KelFileSaver::Failed() const { return data_->failed; }

const char* KelFileSaver::Error() const { return data_->error.c_str(); }

bool KelFileSaver::BlockOpen() const {
    const Data& d = *data_;
    // False before the first tag, then true from a tag until its size and all declared bytes are
    // there.
    return d.inBlock && (!d.sizeWritten || d.written != d.declared);
}

// A view into the saver's own buffer, valid until more is written or the saver ends. It does not
// look at failures, so Failed and BlockOpen are to be asked first.
Kel_Span<const unsigned char> KelFileSaver::Blocks() const { return {data_->blocks.data(), data_->blocks.size()}; }

// KelFileLoader ------------------------------------------------------------

struct KelFileLoader::Data {
    struct Block {
        // No terminator, so it is compared and quoted with a length of 4.
        char tag[4];
        std::size_t offset;  // of the tag in the file
        // Points into the bytes given to Open, which must stay in place while blocks are read.
        const unsigned char* data;
        std::uint32_t size;
    };
    std::vector<Block> blocks;
    // Points into blocks, so it must be reset whenever that vector changes, as Open does.
    const Block* current = nullptr;
    std::string lastTag;
    std::string error;
    bool failed = false;
};

KelFileLoader::KelFileLoader() : data_(new Data()) {}

KelFileLoader::~KelFileLoader() { delete data_; }

bool KelFileLoader::Open(const unsigned char* data, std::size_t size, std::size_t fileOffset, Kel_TextOut error) {
    using Block = Data::Block;
    std::vector<Block>& blocks = data_->blocks;
    // Takes a position within this channel and reports it within the file. The index is emptied,
    // so a failed Open leaves no blocks to find.
    auto fail = [&](std::size_t at, const std::string& message) {
        error.Set(OffsetText(fileOffset + at) + ": " + message);
        blocks.clear();
        return false;
    };
    blocks.clear();
    data_->current = nullptr;
    // Null with size 0 is a channel without blocks, and succeeds.
    if (data == nullptr && size != 0) return fail(0, "no data");
    // Tags seen so far and where: looked through while there are few,
    // hashed once there are many, so that a channel of many blocks is
    // checked in linear time.
    constexpr std::size_t kFewBlocks = 16;
    std::unordered_map<std::uint32_t, std::size_t> seen;
    std::size_t at = 0;
    while (at < size) {
        const std::size_t left = size - at;
        if (left < kBlockHeaderBytes) {
            return fail(at, "block header truncated: " + std::to_string(left) + " of " +
                                std::to_string(kBlockHeaderBytes) + " bytes left in the channel");
        }
        Block block;
        std::memcpy(block.tag, data + at, 4);
        for (unsigned char c : block.tag) {
            if (!IsPrintable(c)) return fail(at, "block tag " + Kel_QuoteTag(block.tag, 4) + " is not printable ASCII");
        }
        block.size = kel::GetU32(data + at + 4);
        // left is at least 8 here, so the subtraction cannot wrap. With 12 bytes left a block may
        // declare at most 4.
        if (block.size > left - kBlockHeaderBytes) {
            return fail(at, "block " + Kel_QuoteTag(block.tag, 4) + " declares " + std::to_string(block.size) +
                                " bytes but only " + std::to_string(left - kBlockHeaderBytes) +
                                " are left in the channel");
        }
        const Block* first = nullptr;
        if (blocks.size() < kFewBlocks) {
            for (const Block& other : blocks) {
                if (std::memcmp(other.tag, block.tag, 4) == 0) {
                    first = &other;
                    break;
                }
            }
        } else {
            auto key = [](const Block& b) {
                std::uint32_t k = 0;
                // The byte order of the key does not matter, as it is only compared with other
                // keys made the same way.
                std::memcpy(&k, b.tag, 4);
                return k;
            };
            // Happens once, at the 17th block, to take in the 16 before it. After that each
            // emplace adds the index which push_back is about to fill.
            if (seen.empty()) {
                for (std::size_t i = 0; i < blocks.size(); ++i) seen.emplace(key(blocks[i]), i);
            }
            const auto earlier = seen.emplace(key(block), blocks.size());
            // On a clash emplace changes nothing and returns the entry of the earlier block.
            if (!earlier.second) first = &blocks[earlier.first->second];
        }
        if (first != nullptr) {
            return fail(at, "block " + Kel_QuoteTag(block.tag, 4) + " appears twice (first at " +
                                OffsetText(first->offset) + ")");
        }
        block.offset = fileOffset + at;
        block.data = data + at + kBlockHeaderBytes;
        blocks.push_back(block);
        // Even an empty block moves on by 8 bytes, so the loop always ends. The size check above
        // keeps at within size.
        at += kBlockHeaderBytes + block.size;
    }
    return true;
}

bool KelFileLoader::GetInfoIfTag(const char* tag) {
    Data& d = *data_;
    // Cleared first, so after a failed search the size reads as 0 and no data of an earlier block
    // can be copied.
    d.current = nullptr;
    // Stored before the tag is checked, so a message can show even an invalid one.
    d.lastTag = tag != nullptr ? std::string(tag) : std::string();
    if (!Kel_IsValidTag(tag)) return false;
    for (const Data::Block& block : d.blocks) {
        if (std::memcmp(block.tag, tag, 4) == 0) {
            d.current = &block;
            return true;
        }
    }
    return false;
}

// 0 means either no current block or an empty one; the result of GetInfoIfTag tells which.
std::uint32_t KelFileLoader::GetTagDataSize() { return data_->current != nullptr ? data_->current->size : 0; }

bool KelFileLoader::CopyTagDataToPointer(void* destination) {
    const Data::Block* current = data_->current;
    // Copies the whole block, so destination must have room for GetTagDataSize bytes. It may be
    // null only for an empty block.
    if (current == nullptr || (destination == nullptr && current->size != 0)) return false;
    if (current->size != 0) std::memcpy(destination, current->data, current->size);
    return true;
}

std::size_t KelFileLoader::CurrentBlockOffset() const {
    return data_->current != nullptr ? data_->current->offset : 0;
}

const char* KelFileLoader::LastTagAsked() const { return data_->lastTag.c_str(); }

void KelFileLoader::Fail(Kel_TextView message) {
    Data& d = *data_;
    // Only the first failure is kept, together with the block that was current at that time.
    if (d.failed) return;
    d.failed = true;
    d.error.clear();
    // Gives, for example, offset 52: block "ABCD": holds 8 bytes, expected 4. Without a current
    // block the message stands alone.
    if (d.current != nullptr) d.error = OffsetText(d.current->offset) + ": block " + Kel_QuoteTag(d.current->tag, 4) + ": ";
    d.error.append(message.data, message.size);
}

// Unlike the saver, the loader still answers after a failure, so this has to be asked once the
// channel has finished loading.
bool KelFileLoader::Failed() const { return data_->failed; }

const char* KelFileLoader::Error() const { return data_->error.c_str(); }
