// The host framework as the module builds against it: the channel base
// classes, the host object that hands channels out, and the channel
// services the module calls.
#ifndef VOP_HOST_KEL_CHANNEL_H
#define VOP_HOST_KEL_CHANNEL_H

#include <cstdint>
#include <string>
#include <vector>

#include "host/export.h"
#include "host/platform.h"
#include "host/records.h"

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
// another.
class KEL_API Kel_Host {
public:
    virtual ~Kel_Host();

    // The host's shared channel of a type, or null. Not owned by the caller.
    virtual Kel_Channel* GetChannelFromGuid(const GUID& type, int index) = 0;
    // A new channel of a type, or null. Owned by the caller, deleted through
    // its virtual destructor.
    virtual Kel_Channel* CreateChannelFromGuid(const GUID& type, int a, int b) = 0;
    // True when a new evaluation of the channel is due.
    virtual bool CheckRenderCount(Kel_Channel& channel) = 0;
    // The child linked under (link, index), or null.
    virtual Kel_Channel* GetChildFromLinkGuid(Kel_Channel& channel, const GUID& link, int index) = 0;

    // The host that channels constructed now receive, or null.
    static Kel_Host* Current();
};

// Makes a host current for the channels constructed during its lifetime;
// scopes nest.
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
    void Add(const GUID& guid);
    std::size_t Count() const;
    const GUID& At(std::size_t index) const;

private:
    std::vector<GUID> items_;
};

// The root of every channel; holds the pointer to the host.
class KEL_API DllInterface {
public:
    DllInterface();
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

    // Channel services.
    void SetChannelName(const char* name);
    const std::string& GetChannelName() const;
    void SetChildCreationCount(int count);
    int GetChildCreationCount() const;
    void SetChildCreateType(ChildCreation record, int index);
    const ChildCreation* GetChildCreateType(int index) const;
    // The gate and the lookups go straight to the host, inline, so that an
    // evaluation pays no extra call for them.
    bool CheckRenderCount() { return host != nullptr && host->CheckRenderCount(*this); }
    Kel_Channel* GetChildFromLinkGuid(const GUID& link, int index) {
        if (host == nullptr) return FindLinkedChild(link, index);
        return host->GetChildFromLinkGuid(*this, link, index);
    }
    void AddChannelGuidDepend(const GUID& type, Kel_List* list);

    // Links, kept per channel by (link GUID, index). Linking again under the
    // same key replaces the child; a null child removes the link.
    void LinkChild(const GUID& link, int index, Kel_Channel* child);
    Kel_Channel* FindLinkedChild(const GUID& link, int index) const;
    const std::vector<Kel_ChildLink>& GetLinks() const;

    // The type GUID the framework created the channel as (zero if unknown).
    GUID channelTypeGuid;
    // The frame in which the evaluation gate last opened.
    unsigned long renderFrame;

protected:
    ChannelType interfaceType_;

private:
    std::string name_;
    std::vector<ChildCreation> childCreation_;
    std::vector<Kel_ChildLink> links_;
    unsigned long timeStamp_;
};

#endif  // VOP_HOST_KEL_CHANNEL_H
