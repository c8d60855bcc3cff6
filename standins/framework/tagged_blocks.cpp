// The tagged-block writer and reader of the stand-in host framework.
#include "kel/kel_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "framework/le_bytes.h"

namespace {

constexpr std::size_t kBlockHeaderBytes = 8;  // tag, size

bool IsPrintable(unsigned char c) { return c >= 0x20 && c <= 0x7E; }

std::string OffsetText(std::size_t offset) { return "offset " + std::to_string(offset); }

}  // namespace

bool Kel_IsValidTag(const char* tag) {
    if (tag == nullptr) return false;
    for (int i = 0; i < 4; ++i) {
        if (!IsPrintable(static_cast<unsigned char>(tag[i]))) return false;
    }
    return tag[4] == '\0';
}

std::string Kel_QuoteTag(const char* tag, std::size_t length) {
    std::string out = "\"";
    for (std::size_t i = 0; tag != nullptr && i < length; ++i) {
        const auto c = static_cast<unsigned char>(tag[i]);
        if (IsPrintable(c) && c != '"' && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(c));
            out += hex;
        }
    }
    return out + "\"";
}

bool Kel_WriteBlock(KelFileSaver& saver, const char* tag, const void* data, std::uint32_t size) {
    if (saver.SaveTag(tag) != 0) return false;
    if (saver.SaveBlockSize(size) != 0) return false;
    return saver.SaveDataToFile(data, size) == 0;
}

int Kel_ReadFixedBlock(KelFileLoader& loader, const char* tag, void* destination, std::uint32_t size) {
    if (!loader.GetInfoIfTag(tag)) return 0;
    const std::uint32_t held = loader.GetTagDataSize();
    if (held != size) {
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

Kel_ChannelGroup::Kel_ChannelGroup() = default;

Kel_ChannelGroup::Kel_ChannelGroup(std::vector<Kel_Channel*> channels) : channels_(std::move(channels)) {
    positions_.reserve(channels_.size());
    // A channel listed twice is found at its first position.
    for (std::size_t i = 0; i < channels_.size(); ++i) {
        if (channels_[i] != nullptr) positions_.emplace(channels_[i], static_cast<long>(i));
    }
}

std::size_t Kel_ChannelGroup::Count() const { return channels_.size(); }

Kel_Channel* Kel_ChannelGroup::At(std::size_t position) const {
    return position < channels_.size() ? channels_[position] : nullptr;
}

long Kel_ChannelGroup::PositionOf(const Kel_Channel* channel) const {
    if (channel == nullptr) return -1;
    auto it = positions_.find(channel);
    return it == positions_.end() ? -1 : it->second;
}

// KelFileSaver -------------------------------------------------------------

KelFileSaver::KelFileSaver(const Kel_ChannelGroup* group)
    : group_(group), failed_(false), sizeWritten_(false), inBlock_(false), declared_(0), written_(0) {}

KelFileSaver::~KelFileSaver() = default;

int KelFileSaver::SaveTag(const char* tag) {
    if (failed_) return -1;
    if (!Kel_IsValidTag(tag)) {
        Fail("a block tag must be four printable ASCII characters, got " +
             (tag == nullptr ? std::string("null") : Kel_QuoteTag(tag, std::strlen(tag))));
        return -1;
    }
    if (BlockOpen()) {
        Fail("block " + Kel_QuoteTag(tag, 4) + " started before block " + Kel_QuoteTag(tags_.back().c_str(), 4) +
             " was complete");
        return -1;
    }
    if (std::find(tags_.begin(), tags_.end(), std::string(tag)) != tags_.end()) {
        Fail("block " + Kel_QuoteTag(tag, 4) + " written twice");
        return -1;
    }
    tags_.emplace_back(tag);
    blocks_.insert(blocks_.end(), tag, tag + 4);
    inBlock_ = true;
    sizeWritten_ = false;
    declared_ = 0;
    written_ = 0;
    return 0;
}

int KelFileSaver::SaveBlockSize(std::uint32_t size) {
    if (failed_) return -1;
    if (!inBlock_ || sizeWritten_) {
        Fail(inBlock_ ? "the size of block " + Kel_QuoteTag(tags_.back().c_str(), 4) + " given twice"
                      : std::string("a block size given before its tag"));
        return -1;
    }
    kel::PutU32(blocks_, size);
    sizeWritten_ = true;
    declared_ = size;
    written_ = 0;
    return 0;
}

int KelFileSaver::SaveDataToFile(const void* data, std::uint32_t size) {
    if (failed_) return -1;
    if (!inBlock_ || !sizeWritten_) {
        Fail(inBlock_ ? "data of block " + Kel_QuoteTag(tags_.back().c_str(), 4) + " given before its size"
                      : std::string("block data given before its tag"));
        return -1;
    }
    if (size > declared_ - written_) {
        Fail("block " + Kel_QuoteTag(tags_.back().c_str(), 4) + " declared " + std::to_string(declared_) +
             " bytes but is given " + std::to_string(static_cast<unsigned long long>(written_) + size));
        return -1;
    }
    if (size == 0) return 0;
    if (data == nullptr) {
        Fail("null data for block " + Kel_QuoteTag(tags_.back().c_str(), 4));
        return -1;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    blocks_.insert(blocks_.end(), bytes, bytes + size);
    written_ += size;
    return 0;
}

const Kel_ChannelGroup* KelFileSaver::Group() const { return group_; }

void KelFileSaver::Fail(const std::string& message) {
    if (!failed_) error_ = message;
    failed_ = true;
}

bool KelFileSaver::Failed() const { return failed_; }

const std::string& KelFileSaver::Error() const { return error_; }

bool KelFileSaver::BlockOpen() const { return inBlock_ && (!sizeWritten_ || written_ != declared_); }

const std::vector<unsigned char>& KelFileSaver::Blocks() const { return blocks_; }

// KelFileLoader ------------------------------------------------------------

KelFileLoader::KelFileLoader() : current_(nullptr), failed_(false) {}

KelFileLoader::~KelFileLoader() = default;

bool KelFileLoader::Open(const unsigned char* data, std::size_t size, std::size_t fileOffset, std::string* error) {
    auto fail = [&](std::size_t at, const std::string& message) {
        if (error != nullptr) *error = OffsetText(fileOffset + at) + ": " + message;
        blocks_.clear();
        return false;
    };
    blocks_.clear();
    current_ = nullptr;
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
        if (block.size > left - kBlockHeaderBytes) {
            return fail(at, "block " + Kel_QuoteTag(block.tag, 4) + " declares " + std::to_string(block.size) +
                                " bytes but only " + std::to_string(left - kBlockHeaderBytes) +
                                " are left in the channel");
        }
        const Block* first = nullptr;
        if (blocks_.size() < kFewBlocks) {
            for (const Block& other : blocks_) {
                if (std::memcmp(other.tag, block.tag, 4) == 0) {
                    first = &other;
                    break;
                }
            }
        } else {
            auto key = [](const Block& b) {
                std::uint32_t k = 0;
                std::memcpy(&k, b.tag, 4);
                return k;
            };
            if (seen.empty()) {
                for (std::size_t i = 0; i < blocks_.size(); ++i) seen.emplace(key(blocks_[i]), i);
            }
            const auto earlier = seen.emplace(key(block), blocks_.size());
            if (!earlier.second) first = &blocks_[earlier.first->second];
        }
        if (first != nullptr) {
            return fail(at, "block " + Kel_QuoteTag(block.tag, 4) + " appears twice (first at " +
                                OffsetText(first->offset) + ")");
        }
        block.offset = fileOffset + at;
        block.data = data + at + kBlockHeaderBytes;
        blocks_.push_back(block);
        at += kBlockHeaderBytes + block.size;
    }
    return true;
}

bool KelFileLoader::GetInfoIfTag(const char* tag) {
    current_ = nullptr;
    lastTag_ = tag != nullptr ? std::string(tag) : std::string();
    if (!Kel_IsValidTag(tag)) return false;
    for (const Block& block : blocks_) {
        if (std::memcmp(block.tag, tag, 4) == 0) {
            current_ = &block;
            return true;
        }
    }
    return false;
}

std::uint32_t KelFileLoader::GetTagDataSize() { return current_ != nullptr ? current_->size : 0; }

bool KelFileLoader::CopyTagDataToPointer(void* destination) {
    if (current_ == nullptr || (destination == nullptr && current_->size != 0)) return false;
    if (current_->size != 0) std::memcpy(destination, current_->data, current_->size);
    return true;
}

std::size_t KelFileLoader::CurrentBlockOffset() const { return current_ != nullptr ? current_->offset : 0; }

const std::string& KelFileLoader::LastTagAsked() const { return lastTag_; }

void KelFileLoader::Fail(const std::string& message) {
    if (failed_) return;
    failed_ = true;
    if (current_ != nullptr) {
        error_ = OffsetText(current_->offset) + ": block " + Kel_QuoteTag(current_->tag, 4) + ": " + message;
    } else {
        error_ = message;
    }
}

bool KelFileLoader::Failed() const { return failed_; }

const std::string& KelFileLoader::Error() const { return error_; }
