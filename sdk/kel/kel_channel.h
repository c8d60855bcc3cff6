// The host framework as the module builds against it: the channel base
// classes, the host object that hands channels out, and the channel
// services the module calls.
//
// The classes the module derives from or holds are laid out by the C++ ABI
// alone: no member of a C++ library type, whose size and layout differ
// from one library to another, is part of them. What the framework keeps in
// library containers sits behind one pointer to data of its own, so the
// module's fields lie at the same offsets whichever compiler and library
// built the host (see the layout checks below).
#ifndef KEL_SDK_KEL_CHANNEL_H
#define KEL_SDK_KEL_CHANNEL_H

#include <cstddef>
#include <cstdint>

#include "kel/export.h"
#include "kel/platform.h"
#include "kel/records.h"

class Kel_Channel;
class Kel_ChannelGroup;
class Kel_List;
class KelFileLoader;
class KelFileSaver;
struct ChildInfo;

// The interface a channel offers to the host and to other channels.
enum class ChannelType : std::int32_t {
    Generic = 0,
    Vector = 1,
    Float = 2,
    Matrix = 3,
    Object = 4,
    Device = 5,
    Cursor = 6,
};

// What a channel reaches the host through. The host framework gives each
// channel its host at construction (see Kel_HostScope); a test can give it
// another. Every channel has one: a channel constructed while no host is
// current gets the framework's detached host (Kel_Host::Detached()), so
// that a channel never tests its host for null.
class KEL_API Kel_Host {
public:
    virtual ~Kel_Host();

    // The host's shared channel of a type, or null. Not owned by the caller.
    virtual Kel_Channel* GetChannelFromGuid(const GUID& type, int index) = 0;
    // A new channel of a type, or null. Owned by the caller, deleted through
    // its virtual destructor. The two integers are the host's to read; the
    // module always passes 0 and 0, and the stand-in framework ignores them.
    virtual Kel_Channel* CreateChannelFromGuid(const GUID& type, int a, int b) = 0;
    // True when a new evaluation of the channel is due. The host decides,
    // and keeps its own record of it (Kel_Channel::renderFrame is there for
    // that): the module only asks.
    virtual bool CheckRenderCount(Kel_Channel& channel) = 0;
    // The child linked under (link, index), or null.
    virtual Kel_Channel* GetChildFromLinkGuid(Kel_Channel& channel, const GUID& link, int index) = 0;

    // The host that channels constructed now receive: the innermost
    // Kel_HostScope's, or Detached() when no scope is open.
    static Kel_Host* Current();
    // The host of channels made outside any scope: it shares and creates no
    // channels, its gate never opens, and its lookups read the channel's own
    // links (Kel_Channel::FindLinkedChild).
    static Kel_Host* Detached();
};

// Makes a host current for the channels constructed during its lifetime;
// scopes nest. A null host stands for the detached host.
class KEL_API Kel_HostScope {
public:
    explicit Kel_HostScope(Kel_Host* host);
    ~Kel_HostScope();
    Kel_HostScope(const Kel_HostScope&) = delete;
    Kel_HostScope& operator=(const Kel_HostScope&) = delete;

private:
    Kel_Host* previous_;
};

// A list of channel type GUIDs, filled by DoDependencyInit.
class KEL_API Kel_List {
public:
    Kel_List();
    Kel_List(const Kel_List& other);
    Kel_List& operator=(const Kel_List& other);
    ~Kel_List();

    void Add(const GUID& guid);
    std::size_t Count() const;
    // The GUID at index, or null when index is not below Count(); valid
    // until the list changes.
    const GUID* At(std::size_t index) const;

private:
    struct Items;
    Items* items_;
};

// The root of every channel; holds the pointer to the host.
class KEL_API DllInterface {
public:
    // The current host (Kel_Host::Current()).
    DllInterface();
    // A copy, and an assignment's target, take the source's host, not the
    // current one: an operator copied from another framework's runs in that
    // framework.
    DllInterface(const DllInterface& other);
    DllInterface& operator=(const DllInterface& other);
    virtual ~DllInterface();

    Kel_Host* host;
};

// A child linked under a channel.
struct Kel_ChildLink {
    GUID link;
    int index;
    Kel_Channel* child;
};

// A channel's links, in the order they were made; valid until its links
// change.
struct Kel_ChildLinks {
    const Kel_ChildLink* first;
    std::size_t count;

    const Kel_ChildLink* begin() const { return first; }
    const Kel_ChildLink* end() const { return first + count; }
    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const Kel_ChildLink& operator[](std::size_t i) const { return first[i]; }
};

class KEL_API Kel_Channel : public DllInterface {
public:
    Kel_Channel();
    Kel_Channel(const Kel_Channel& other);
    Kel_Channel& operator=(const Kel_Channel& other);
    ~Kel_Channel() override;

    virtual void CallChannel();
    virtual void OneTimeInitialize();
    virtual void DoEvent(int event, unsigned long data);
    virtual ChannelType GetChannelType();
    virtual bool SaveChannel(KelFileSaver& saver);
    virtual bool LoadChannel(KelFileLoader& loader, Kel_ChannelGroup* group);
    virtual void SetChannelInterfaceType(int type);
    virtual Kel_Channel* GetChannelFromChannel(Kel_Channel* channel, ChildInfo* info);
    virtual unsigned long GetTimeStamp();
    virtual void SetTimeStamp();
    virtual void DoDependencyInit(Kel_List* list);

    // Channel services a module calls (the framework library exports them;
    // a module imports nothing else of it but the members above).
    void SetChannelName(const char* name);
    void SetChildCreationCount(int count);
    // Entry index of the count set before; another index is ignored.
    void SetChildCreateType(ChildCreation record, int index);
    // The gate and the lookups go straight to the host, inline, so that an
    // evaluation pays no extra call for them.
    bool CheckRenderCount() { return host->CheckRenderCount(*this); }
    Kel_Channel* GetChildFromLinkGuid(const GUID& link, int index) {
        return host->GetChildFromLinkGuid(*this, link, index);
    }
    void AddChannelGuidDepend(const GUID& type, Kel_List* list);

    // Framework side: what the framework and hosts use, no module.
    //
    // The name, never null ("" until one is set); valid until it changes.
    // A name holds no zero byte.
    const char* GetChannelName() const;
    int GetChildCreationCount() const;
    // The entry, or null for an index outside the count.
    const ChildCreation* GetChildCreateType(int index) const;
    // Links, kept per channel by (link GUID, index). Linking again under the
    // same key replaces the child; a null child removes the link. A child
    // linked under an operand link GUID must be of the kind the GUID names
    // (kel/framework/link_kinds.h: a vector channel under VectorChannelGuid,
    // a float channel under FloatChannelGuid, ...), since the module reads
    // it through that interface untested; a host must not link another
    // kind. LinkChild refuses one: false, and the links stay as they were.
    bool LinkChild(const GUID& link, int index, Kel_Channel* child);
    // The child linked under (link, index) among the links above, or null.
    // The detached host's lookups go through it, and so may a host's own.
    Kel_Channel* FindLinkedChild(const GUID& link, int index) const;
    Kel_ChildLinks GetLinks() const;

    // The type GUID the framework created the channel as (zero if unknown).
    GUID channelTypeGuid;
    // The frame in which the evaluation gate last opened: the host's, which
    // its CheckRenderCount reads and writes (the stand-in's frames count
    // from 1, so the first check of a new channel opens); 0 when the channel
    // is made, and the source's in a copy. No module writes it.
    unsigned long renderFrame;

protected:
    ChannelType interfaceType_;

private:
    // The links, the name and the child-creation entries.
    struct Data;
    Data& Own();
    Data* data_;
    unsigned long timeStamp_;
};

// The layout checks. Pointers and unsigned long are 4 bytes on 32-bit
// Windows, in either C++ ABI, and 8 on 64-bit Linux; no other layout is
// pinned. On 64-bit Linux a derived class's first field may take the tail
// padding of its base (Itanium ABI), which is why the module's offsets
// there do not follow from the base's size.
static_assert((sizeof(void*) == 4 && sizeof(unsigned long) == 4) || (sizeof(void*) == 8 && sizeof(unsigned long) == 8),
              "the layout of the host classes is pinned for 32-bit Windows and 64-bit Linux only");
// A size or offset as pinned on 32-bit Windows and on 64-bit Linux.
constexpr std::size_t Kel_Layout(std::size_t on32, std::size_t on64) { return sizeof(void*) == 4 ? on32 : on64; }
static_assert(sizeof(Kel_Host) == Kel_Layout(4, 8), "Kel_Host: the table pointer");
static_assert(sizeof(Kel_HostScope) == Kel_Layout(4, 8), "Kel_HostScope: the previous host");
static_assert(sizeof(Kel_List) == Kel_Layout(4, 8), "Kel_List: its items behind one pointer");
static_assert(sizeof(DllInterface) == Kel_Layout(8, 16), "DllInterface: the table pointer and the host");
static_assert(sizeof(Kel_Channel) == Kel_Layout(40, 64), "Kel_Channel holds no library types");

#endif  // KEL_SDK_KEL_CHANNEL_H
