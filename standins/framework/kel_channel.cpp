// The stand-in host framework: channel base classes and services.
#include "host/kel_channel.h"

#include <cstring>

namespace {

// The host that channels constructed now receive.
Kel_Host* g_currentHost = nullptr;

}  // namespace

Kel_Host::~Kel_Host() = default;

Kel_Host* Kel_Host::Current() { return g_currentHost; }

// The initializer list copies the outgoing host before the body replaces it, which is what lets
// scopes nest: with host A current, a scope for B makes B current, and the end of that scope
// brings A back. Scopes must therefore end in the reverse order of their start.
Kel_HostScope::Kel_HostScope(Kel_Host* host) : previous_(g_currentHost) { g_currentHost = host; }

Kel_HostScope::~Kel_HostScope() { g_currentHost = previous_; }

void Kel_List::Add(const GUID& guid) { items_.push_back(guid); }

std::size_t Kel_List::Count() const { return items_.size(); }

const GUID& Kel_List::At(std::size_t index) const { return items_.at(index); }

// Reads the current host once, at construction, so a later Kel_HostScope does not move an existing
// channel to another host. With no host current the member is null, a case that CheckRenderCount
// and GetChildFromLinkGuid handle.
DllInterface::DllInterface() : host(Kel_Host::Current()) {}

DllInterface::DllInterface(const DllInterface& other) = default;

DllInterface& DllInterface::operator=(const DllInterface& other) = default;

DllInterface::~DllInterface() = default;

Kel_Channel::Kel_Channel()
    : channelTypeGuid{}, renderFrame(0), interfaceType_(ChannelType::Generic), timeStamp_(0) {}

Kel_Channel::Kel_Channel(const Kel_Channel& other) = default;

Kel_Channel& Kel_Channel::operator=(const Kel_Channel& other) = default;

Kel_Channel::~Kel_Channel() = default;

void Kel_Channel::CallChannel() {}

void Kel_Channel::OneTimeInitialize() {}

void Kel_Channel::DoEvent(int, unsigned long) {}

ChannelType Kel_Channel::GetChannelType() { return interfaceType_; }

void Kel_Channel::SetChannelInterfaceType(int type) { interfaceType_ = static_cast<ChannelType>(type); }

Kel_Channel* Kel_Channel::GetChannelFromChannel(Kel_Channel*, ChildInfo*) { return nullptr; }

unsigned long Kel_Channel::GetTimeStamp() { return timeStamp_; }

// The stamp is a counter, not a clock reading, so it tells that something changed but not when.
void Kel_Channel::SetTimeStamp() { ++timeStamp_; }

void Kel_Channel::DoDependencyInit(Kel_List*) {}

void Kel_Channel::SetChannelName(const char* name) { name_ = name != nullptr ? name : ""; }

const std::string& Kel_Channel::GetChannelName() const { return name_; }

// Rebuilds the whole table: records set earlier are lost even when the count grows. A negative
// count gives an empty table instead of being cast to a huge size.
void Kel_Channel::SetChildCreationCount(int count) {
    childCreation_.assign(count > 0 ? static_cast<std::size_t>(count) : 0U, ChildCreation{});
}

int Kel_Channel::GetChildCreationCount() const { return static_cast<int>(childCreation_.size()); }

void Kel_Channel::SetChildCreateType(ChildCreation record, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= childCreation_.size()) return;
    childCreation_[static_cast<std::size_t>(index)] = record;
}

// The pointer leads into childCreation_, so it must not be kept across a call of
// SetChildCreationCount.
const ChildCreation* Kel_Channel::GetChildCreateType(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= childCreation_.size()) return nullptr;
    return &childCreation_[static_cast<std::size_t>(index)];
}

bool Kel_Channel::CheckRenderCount() { return host != nullptr && host->CheckRenderCount(*this); }

// Without a host the channel answers from its own links.
Kel_Channel* Kel_Channel::GetChildFromLinkGuid(const GUID& link, int index) {
    if (host == nullptr) return FindLinkedChild(link, index);
    return host->GetChildFromLinkGuid(*this, link, index);
}

void Kel_Channel::AddChannelGuidDepend(const GUID& type, Kel_List* list) {
    if (list != nullptr) list->Add(type);
}

// Keeps at most one entry per (link, index) pair. A second child for the same pair takes over the
// entry in place, so the order of the links stays; a null child removes the entry, or does nothing
// when there is none.
void Kel_Channel::LinkChild(const GUID& link, int index, Kel_Channel* child) {
    for (auto it = links_.begin(); it != links_.end(); ++it) {
        if (it->link == link && it->index == index) {
            if (child == nullptr) {
                links_.erase(it);
            } else {
                it->child = child;
            }
            // Leaving at once matters after the erase, which has invalidated the iterator.
            return;
        }
    }
    if (child != nullptr) links_.push_back(Kel_ChildLink{link, index, child});
}

Kel_Channel* Kel_Channel::FindLinkedChild(const GUID& link, int index) const {
    for (const Kel_ChildLink& entry : links_) {
        if (entry.index == index && entry.link == link) return entry.child;
    }
    return nullptr;
}

const std::vector<Kel_ChildLink>& Kel_Channel::GetLinks() const { return links_; }

// Without a project file the base part has nothing of its own to write.
bool Kel_Channel::SaveChannel(KelFileSaver&) { return true; }

bool Kel_Channel::LoadChannel(KelFileLoader&, Kel_ChannelGroup*) { return true; }
