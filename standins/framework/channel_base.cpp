// The stand-in host framework: channel base classes and services.
#include "kel/kel_channel.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "framework/channel_arena.h"
#include "framework/kel_framework.h"
#include "framework/le_bytes.h"
#include "framework/tagged_blocks.h"
#include "kel/kel_file.h"

namespace {

// The host that channels constructed now receive.
Kel_Host* g_currentHost = nullptr;

}  // namespace

Kel_Host::~Kel_Host() = default;

namespace {

// The host of channels made outside any scope.
class DetachedHost final : public Kel_Host {
public:
    Kel_Channel* GetChannelFromGuid(const GUID&, int) override { return nullptr; }
    Kel_Channel* CreateChannelFromGuid(const GUID&, int, int) override { return nullptr; }
    bool CheckRenderCount(Kel_Channel&) override { return false; }
    Kel_Channel* GetChildFromLinkGuid(Kel_Channel& channel, const GUID& link, int index) override {
        return channel.FindLinkedChild(link, index);
    }
};

}  // namespace

Kel_Host* Kel_Host::Detached() {
    // Never destroyed: channels outlive static destruction in some hosts.
    static DetachedHost* const detached = new DetachedHost();
    return detached;
}

Kel_Host* Kel_Host::Current() { return g_currentHost != nullptr ? g_currentHost : Detached(); }

Kel_HostScope::Kel_HostScope(Kel_Host* host) : previous_(g_currentHost) { g_currentHost = host; }

Kel_HostScope::~Kel_HostScope() { g_currentHost = previous_; }

struct Kel_List::Items {
    std::vector<GUID> guids;
};

Kel_List::Kel_List() : items_(new Items()) {}

Kel_List::Kel_List(const Kel_List& other) : items_(new Items(*other.items_)) {}

Kel_List& Kel_List::operator=(const Kel_List& other) {
    if (this != &other) *items_ = *other.items_;
    return *this;
}

Kel_List::~Kel_List() { delete items_; }

void Kel_List::Add(const GUID& guid) { items_->guids.push_back(guid); }

std::size_t Kel_List::Count() const { return items_->guids.size(); }

const GUID* Kel_List::At(std::size_t index) const {
    return index < items_->guids.size() ? &items_->guids[index] : nullptr;
}

DllInterface::DllInterface() : host(Kel_Host::Current()) {}

DllInterface::DllInterface(const DllInterface& other) = default;

DllInterface& DllInterface::operator=(const DllInterface& other) = default;

DllInterface::~DllInterface() = default;

// A channel's data lies in a slot of the framework's arena (see
// channel_arena.h), taken when the channel first holds something: a link,
// a name or child-creation entries (an operator names itself as it is
// made, so its slot is taken in the order operators are made). Until then
// the channel reads one empty Data shared by all, so that channels that
// never hold anything (an operator's time channel) take no slot between
// those of the channels evaluated one after another.
//
// What a lookup reads comes first: where the links are, how many, and room
// for the first few of them, so that finding an operand of a channel with
// few links reads one or two cache lines of a slot beside those of the
// channels made before and after it. Further links move all of them to an
// array on the heap. What no evaluation reads, the name and the
// child-creation entries, is kept in a block of its own, made when one of
// them is first set.
struct Kel_Channel::Data {
    struct Details {
        std::string name;
        std::vector<ChildCreation> childCreation;
    };
    static constexpr std::uint32_t kRoom = 3;
    // An entry not in use: no child, under an index no operand has, so that
    // a lookup tells it from a link by the index alone.
    static constexpr Kel_ChildLink kNoLink{GUID{}, -1, nullptr};
    // A project file counts a channel's links in 32 bits.
    static constexpr std::uint32_t kMostLinks = 0xFFFFFFFFu;

    // Room, or the heap array. The entries past the count are kNoLink: they
    // name no child, which the lookup relies on.
    Kel_ChildLink* links;
    std::uint32_t count = 0;
#if UINTPTR_MAX > 0xFFFFFFFFu
    std::uint32_t capacity = kRoom;  // in what would be padding before the room
#endif
    Kel_ChildLink room[kRoom] = {kNoLink, kNoLink, kNoLink};
#if UINTPTR_MAX <= 0xFFFFFFFFu
    // After the room, so that the first link follows the count at once and
    // lies on its cache line in every slot.
    std::uint32_t capacity = kRoom;
#endif
    Details* details = nullptr;
    kel::ArenaChunk* chunk = nullptr;

    static Data* Make();
    static Data* MakeCopy(const Data& other);
    static void Destroy(Data* data) noexcept;
    static Data* None();
    Data() : links(room) {}
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;
    ~Data() {
        if (links != room) delete[] links;
        delete details;
    }

    Details& Written() {
        if (details == nullptr) details = new Details();
        return *details;
    }
    // Makes room for at least n links, keeping those held.
    void Reserve(std::size_t n);
    void AssignLinks(const Kel_ChildLink* from, std::size_t n);
    void CopyFrom(const Data& other);
};

Kel_Channel::Data* Kel_Channel::Data::Make() {
    static_assert(sizeof(Data) <= kel::kChannelSlotBytes && sizeof(Data) > kel::kChannelSlotBytes - kel::kSlotAlignment,
                  "a channel's data fills its slot of the arena");
    // Slots start on a line or, on 32-bit hosts, half a line on.
    constexpr std::size_t kLineLeft = kel::kChannelSlotBytes % 64 == 0 ? 64 : 64 - kel::kChannelSlotBytes % 64;
    static_assert(offsetof(Data, room) + sizeof(Kel_ChildLink) <= kLineLeft,
                  "a lookup of the first link reads one cache line");
    kel::ArenaChunk* chunk = nullptr;
    void* slot = kel::TakeChannelSlot(&chunk);
    Data* data = ::new (slot) Data();
    data->chunk = chunk;
    return data;
}

Kel_Channel::Data* Kel_Channel::Data::MakeCopy(const Data& other) {
    // Handed back to the arena if copying runs out of memory.
    struct Release {
        void operator()(Data* data) const noexcept { Destroy(data); }
    };
    if (&other == None()) return None();
    std::unique_ptr<Data, Release> copy(Make());
    copy->CopyFrom(other);
    return copy.release();
}

// Never written and never freed: channels deleted while the program ends
// still find it.
Kel_Channel::Data* Kel_Channel::Data::None() {
    static Data* const none = new Data();
    return none;
}

void Kel_Channel::Data::Destroy(Data* data) noexcept {
    if (data == nullptr || data == None()) return;
    kel::ArenaChunk* chunk = data->chunk;
    data->~Data();
    kel::GiveChannelSlot(data, chunk);
}

void Kel_Channel::Data::Reserve(std::size_t n) {
    if (n <= capacity) return;
    if (n > kMostLinks) {
        // Past what a file can count: fails as running out of memory does.
        ::operator delete(::operator new(static_cast<std::size_t>(-1)));
    }
    std::size_t grown = std::size_t{capacity} * 2;
    if (grown < n) grown = n;
    if (grown > kMostLinks) grown = kMostLinks;
    Kel_ChildLink* heap = new Kel_ChildLink[grown];
    std::copy(links, links + count, heap);
    std::fill(heap + count, heap + grown, kNoLink);
    if (links != room) delete[] links;
    links = heap;
    capacity = static_cast<std::uint32_t>(grown);
}

void Kel_Channel::Data::AssignLinks(const Kel_ChildLink* from, std::size_t n) {
    if (from == links) return;
    Reserve(n);
    std::copy(from, from + n, links);
    if (n < count) std::fill(links + n, links + count, kNoLink);
    count = static_cast<std::uint32_t>(n);
}

void Kel_Channel::Data::CopyFrom(const Data& other) {
    AssignLinks(other.links, other.count);
    if (other.details != nullptr) {
        Written() = *other.details;
    } else if (details != nullptr) {
        delete details;
        details = nullptr;
    }
}

Kel_Channel::Kel_Channel()
    : channelTypeGuid{}, renderFrame(0), interfaceType_(ChannelType::Generic), data_(Data::None()), timeStamp_(0) {}

Kel_Channel::Kel_Channel(const Kel_Channel& other)
    : DllInterface(other),
      channelTypeGuid(other.channelTypeGuid),
      renderFrame(other.renderFrame),
      interfaceType_(other.interfaceType_),
      data_(Data::MakeCopy(*other.data_)),
      timeStamp_(other.timeStamp_) {}

Kel_Channel& Kel_Channel::operator=(const Kel_Channel& other) {
    if (this == &other) return *this;
    DllInterface::operator=(other);
    channelTypeGuid = other.channelTypeGuid;
    renderFrame = other.renderFrame;
    interfaceType_ = other.interfaceType_;
    if (other.data_ != Data::None() || data_ != Data::None()) Own().CopyFrom(*other.data_);
    timeStamp_ = other.timeStamp_;
    return *this;
}

Kel_Channel::~Kel_Channel() { Data::Destroy(data_); }

void Kel_Channel::CallChannel() {}

void Kel_Channel::OneTimeInitialize() {}

void Kel_Channel::DoEvent(int, unsigned long) {}

ChannelType Kel_Channel::GetChannelType() { return interfaceType_; }

void Kel_Channel::SetChannelInterfaceType(int type) { interfaceType_ = static_cast<ChannelType>(type); }

Kel_Channel* Kel_Channel::GetChannelFromChannel(Kel_Channel*, ChildInfo*) { return nullptr; }

unsigned long Kel_Channel::GetTimeStamp() { return timeStamp_; }

void Kel_Channel::SetTimeStamp() { ++timeStamp_; }

void Kel_Channel::DoDependencyInit(Kel_List*) {}

Kel_Channel::Data& Kel_Channel::Own() {
    if (data_ == Data::None()) data_ = Data::Make();
    return *data_;
}

void Kel_Channel::SetChannelName(const char* name) { Own().Written().name = name != nullptr ? name : ""; }

const char* Kel_Channel::GetChannelName() const {
    return data_->details != nullptr ? data_->details->name.c_str() : "";
}

void Kel_Channel::SetChildCreationCount(int count) {
    Own().Written().childCreation.assign(count > 0 ? static_cast<std::size_t>(count) : 0U, ChildCreation{});
}

int Kel_Channel::GetChildCreationCount() const {
    return data_->details != nullptr ? static_cast<int>(data_->details->childCreation.size()) : 0;
}

void Kel_Channel::SetChildCreateType(ChildCreation record, int index) {
    if (index < 0 || index >= GetChildCreationCount()) return;
    data_->details->childCreation[static_cast<std::size_t>(index)] = record;
}

const ChildCreation* Kel_Channel::GetChildCreateType(int index) const {
    if (index < 0 || index >= GetChildCreationCount()) return nullptr;
    return &data_->details->childCreation[static_cast<std::size_t>(index)];
}

void Kel_Channel::AddChannelGuidDepend(const GUID& type, Kel_List* list) {
    if (list != nullptr) list->Add(type);
}

bool Kel_Channel::LinkChild(const GUID& link, int index, Kel_Channel* child) {
    if (!Kel_CheckLinkKind(link, child, nullptr)) return false;
    if (child == nullptr && data_->count == 0) return true;
    Data& data = Own();
    Kel_ChildLink* const end = data.links + data.count;
    for (Kel_ChildLink* it = data.links; it != end; ++it) {
        if (it->link == link && it->index == index) {
            if (child == nullptr) {
                // The others keep their order, which is the order saved.
                std::copy(it + 1, end, it);
                end[-1] = Data::kNoLink;
                --data.count;
            } else {
                it->child = child;
            }
            return true;
        }
    }
    if (child == nullptr) return true;
    data.Reserve(std::size_t{data.count} + 1);
    data.links[data.count] = Kel_ChildLink{link, index, child};
    ++data.count;
    return true;
}

Kel_ChildLinks Kel_Channel::GetLinks() const { return Kel_ChildLinks{data_->links, data_->count}; }

namespace {

// The links in the room are compared one by one, each by code of its own,
// rather than in one loop. A host evaluates many channels in a row, and the
// processor fetches ahead what each load instruction will read next when
// that instruction steps through memory by a steady stride. In a loop the
// same load would read the first link of one channel, then (the second
// lookup) its first and second links, then the next channel's: strides that
// vary, which are not fetched ahead. Here each load reads the same link of
// each channel in turn, one slot apart.
#if defined(__GNUC__) || defined(__clang__)
__attribute__((always_inline))
#endif
inline Kel_Channel* FindIn(Kel_ChildLinks links, const GUID& link, int index) {
    // The array has room for three links at least, and those past the count
    // are kNoLink: an entry matched there gives no child, which is the
    // answer, since the links held come first and no key is held twice.
    const Kel_ChildLink* entry = links.first;
    if (entry[0].index == index && entry[0].link == link) return entry[0].child;
    if (entry[1].index == index && entry[1].link == link) return entry[1].child;
    if (entry[2].index == index && entry[2].link == link) return entry[2].child;
    if (links.count <= 3) return nullptr;
    const Kel_ChildLink* const end = entry + links.count;
    for (entry += 3; entry != end; ++entry) {
        if (entry->index == index && entry->link == link) return entry->child;
    }
    return nullptr;
}

}  // namespace

Kel_Channel* Kel_Channel::FindLinkedChild(const GUID& link, int index) const {
    return FindIn(GetLinks(), link, index);
}

// The host's lookup makes the scan itself: in this file, and with the
// library built without semantic interposition, it is inlined here instead
// of being a second call.
Kel_Channel* Kel_Framework::GetChildFromLinkGuid(Kel_Channel& channel, const GUID& link, int index) {
    return FindIn(channel.GetLinks(), link, index);
}

// The base part's blocks: "KNAM", the channel name (its bytes, no
// terminator), always; "KLNK", the links, when there are any: a uint32
// count, then for each link its GUID, its index (int32) and the position of
// its child in the channel group (uint32), in the order they were made.
namespace {

constexpr std::uint32_t kLinkEntryBytes = 16 + 4 + 4;
// Longer names are taken for damage, not for names.
constexpr std::uint32_t kMaxNameBytes = 65535;

// A link's GUID and index as 20 bytes, to find repeated links by hashing.
std::string LinkKey(const Kel_ChildLink& link) {
    char key[sizeof(GUID) + sizeof(int)];
    std::memcpy(key, &link.link, sizeof(GUID));
    std::memcpy(key + sizeof(GUID), &link.index, sizeof(int));
    return std::string(key, sizeof key);
}

std::string LinkText(std::size_t number, const Kel_ChildLink& link) {
    return "link " + std::to_string(number) + " (" + Kel_GuidToString(link.link) + ", index " +
           std::to_string(link.index) + ")";
}

}  // namespace

bool Kel_Channel::SaveChannel(KelFileSaver& saver) {
    // Every child must be in the group being saved, so that it can be
    // referred to by its position, and every link must be one that loading
    // accepts; nothing is written otherwise.
    const Kel_ChildLinks own = GetLinks();
    std::vector<unsigned char> links;
    if (!own.empty()) {
        const Kel_ChannelGroup* group = saver.Group();
        kel::PutU32(links, static_cast<std::uint32_t>(own.size()));
        for (std::size_t i = 0; i < own.size(); ++i) {
            const long position = group != nullptr ? group->PositionOf(own[i].child) : -1;
            if (position < 0) {
                saver.Fail(LinkText(i, own[i]) + " refers to a channel outside the saved graph");
                return false;
            }
            if (own[i].index < 0) {
                saver.Fail(LinkText(i, own[i]) + ": a link index must not be negative");
                return false;
            }
            std::string kindError;
            if (!Kel_CheckLinkKind(own[i].link, own[i].child, &kindError)) {
                saver.Fail(LinkText(i, own[i]) + " to channel " + std::to_string(position) + ": " + kindError);
                return false;
            }
            kel::PutGuid(links, own[i].link);
            kel::PutU32(links, static_cast<std::uint32_t>(own[i].index));
            kel::PutU32(links, static_cast<std::uint32_t>(position));
        }
    }
    // A name holds no zero byte (SetChannelName takes a C string, and a
    // loaded one with a zero byte is refused).
    const char* const name = GetChannelName();
    const std::size_t nameBytes = std::strlen(name);
    if (nameBytes > kMaxNameBytes) {
        saver.Fail("the channel name is " + std::to_string(nameBytes) + " bytes long, more than " +
                   std::to_string(kMaxNameBytes));
        return false;
    }
    if (!Kel_WriteBlock(saver, "KNAM", name, static_cast<std::uint32_t>(nameBytes))) return false;
    if (!links.empty() &&
        !Kel_WriteBlock(saver, "KLNK", links.data(), static_cast<std::uint32_t>(links.size()))) {
        return false;
    }
    return true;
}

namespace {

// What reading one of the base part's blocks came to.
enum class BlockRead { Absent, Read, Failed };

// The name block: its bytes, no terminator, at most kMaxNameBytes and no
// zero byte among them.
BlockRead ReadName(KelFileLoader& loader, std::string* name) {
    if (!loader.GetInfoIfTag("KNAM")) return BlockRead::Absent;
    const std::uint32_t size = loader.GetTagDataSize();
    if (size > kMaxNameBytes) {
        loader.Fail("a channel name of " + std::to_string(size) + " bytes, more than " + std::to_string(kMaxNameBytes));
        return BlockRead::Failed;
    }
    name->assign(size, '\0');
    if (!loader.CopyTagDataToPointer(size != 0 ? &(*name)[0] : nullptr)) {
        loader.Fail("could not be read");
        return BlockRead::Failed;
    }
    if (name->find('\0') != std::string::npos) {
        loader.Fail("the channel name holds a zero byte");
        return BlockRead::Failed;
    }
    return BlockRead::Read;
}

// Link `number` of the block, its entry at `entry` and the entry's offset in
// the file `at`: an index not negative, a child in the group of the kind the
// link names. False, with the loader failed, otherwise.
bool ReadLink(KelFileLoader& loader, Kel_ChannelGroup* group, const unsigned char* entry, std::uint32_t number,
              std::size_t at, Kel_ChildLink* link) {
    link->link = kel::GetGuid(entry);
    link->index = static_cast<int>(static_cast<std::int32_t>(kel::GetU32(entry + 16)));
    link->child = nullptr;
    const std::uint32_t position = kel::GetU32(entry + 20);
    // Only a failure spells the link out.
    const auto where = [&] { return LinkText(number, *link) + " at offset " + std::to_string(at); };
    if (link->index < 0) {
        loader.Fail(where() + ": a link index must not be negative");
        return false;
    }
    link->child = group != nullptr ? group->At(position) : nullptr;
    if (link->child == nullptr) {
        loader.Fail(where() + " refers to channel " + std::to_string(position) + ", but the file holds " +
                    std::to_string(group != nullptr ? group->Count() : 0) + " channels");
        return false;
    }
    std::string kindError;
    if (!Kel_CheckLinkKind(link->link, link->child, &kindError)) {
        loader.Fail(where() + " to channel " + std::to_string(position) + ": " + kindError);
        return false;
    }
    return true;
}

// The (link GUID, index) pairs read so far: looked through when there are
// few, hashed when there are many, so that a channel of many links is
// checked in linear time.
class LinkKeys {
public:
    explicit LinkKeys(std::uint32_t count) : hashed_(count > kFewLinks) {
        if (hashed_) keys_.reserve(count);
    }
    // True when the link repeats one of `earlier`; the link is remembered.
    bool Repeats(const std::vector<Kel_ChildLink>& earlier, const Kel_ChildLink& link) {
        if (hashed_) return !keys_.insert(LinkKey(link)).second;
        bool repeated = false;
        for (const Kel_ChildLink& before : earlier) {
            repeated = repeated || (before.link == link.link && before.index == link.index);
        }
        return repeated;
    }

private:
    static constexpr std::uint32_t kFewLinks = 16;
    bool hashed_;
    std::unordered_set<std::string> keys_;
};

// The links block: a count that fills the block exactly, then each link,
// none repeating another.
BlockRead ReadLinks(KelFileLoader& loader, Kel_ChannelGroup* group, std::vector<Kel_ChildLink>* links) {
    if (!loader.GetInfoIfTag("KLNK")) return BlockRead::Absent;
    const std::uint32_t size = loader.GetTagDataSize();
    if (size < 4) {
        loader.Fail("holds " + std::to_string(size) + " bytes, too few for the link count");
        return BlockRead::Failed;
    }
    std::vector<unsigned char> bytes(size);
    if (!loader.CopyTagDataToPointer(bytes.data())) {
        loader.Fail("could not be read");
        return BlockRead::Failed;
    }
    const std::uint32_t count = kel::GetU32(bytes.data());
    if (count > (size - 4) / kLinkEntryBytes || size - 4 != count * kLinkEntryBytes) {
        loader.Fail("declares " + std::to_string(count) + " links in " + std::to_string(size - 4) +
                    " bytes; each link takes " + std::to_string(kLinkEntryBytes));
        return BlockRead::Failed;
    }
    const std::size_t firstEntry = loader.CurrentBlockOffset() + 8 + 4;
    LinkKeys keys(count);
    links->reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t offset = static_cast<std::size_t>(i) * kLinkEntryBytes;
        Kel_ChildLink link;
        if (!ReadLink(loader, group, bytes.data() + 4 + offset, i, firstEntry + offset, &link)) {
            return BlockRead::Failed;
        }
        if (keys.Repeats(*links, link)) {
            loader.Fail(LinkText(i, link) + " at offset " + std::to_string(firstEntry + offset) +
                        " repeats an earlier link");
            return BlockRead::Failed;
        }
        links->push_back(link);
    }
    return BlockRead::Read;
}

}  // namespace

// A missing block keeps what the channel holds. Everything is checked
// before anything changes: a failed load leaves the channel as it was.
bool Kel_Channel::LoadChannel(KelFileLoader& loader, Kel_ChannelGroup* group) {
    std::string name;
    const BlockRead nameRead = ReadName(loader, &name);
    if (nameRead == BlockRead::Failed) return false;
    std::vector<Kel_ChildLink> links;
    const BlockRead linksRead = ReadLinks(loader, group, &links);
    if (linksRead == BlockRead::Failed) return false;

    if (nameRead == BlockRead::Absent && linksRead == BlockRead::Absent) return true;
    Data& data = Own();
    if (linksRead == BlockRead::Read) data.Reserve(links.size());
    if (nameRead == BlockRead::Read) data.Written().name = name;
    if (linksRead == BlockRead::Read) data.AssignLinks(links.data(), links.size());
    return true;
}
