// The stand-in host framework object: a registry of channel types by type
// GUID, the host's shared channels, the channels of one graph, its child
// links and the frame counter behind the evaluation gate.
#ifndef STANDINS_FRAMEWORK_KEL_FRAMEWORK_H
#define STANDINS_FRAMEWORK_KEL_FRAMEWORK_H

#include <cstddef>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kel/export.h"
#include "kel/host_channels.h"
#include "kel/kel_channel.h"

// "2EAD7434-29D5-4CA1-9700-B6A770FBD7F7": upper-case, hyphenated, no braces.
KEL_API std::string Kel_GuidToString(const GUID& guid);
// Parses the form above, with or without braces, in either case.
KEL_API bool Kel_GuidFromString(const std::string& text, GUID* out);
KEL_API bool Kel_GuidLess(const GUID& a, const GUID& b);
// Operands are read through the interface their link GUID names: a child
// linked under VectorChannelGuid, FloatChannelGuid, MatrixChannelGuid or
// ObjectChannelGuid must offer that interface. False with a message when
// it does not; any child passes under another link GUID.
KEL_API bool Kel_CheckLinkKind(const GUID& link, Kel_Channel* child, std::string* error);

struct KEL_API Kel_GuidOrder {
    bool operator()(const GUID& a, const GUID& b) const { return Kel_GuidLess(a, b); }
};

// A hash of all sixteen bytes of a GUID, for hashed containers.
struct Kel_GuidHash {
    std::size_t operator()(const GUID& g) const {
        unsigned char bytes[sizeof(GUID)];
        std::memcpy(bytes, &g, sizeof bytes);
        std::size_t h = 14695981039346656037ull & static_cast<std::size_t>(-1);
        for (unsigned char b : bytes) h = (h ^ b) * (sizeof(std::size_t) == 8 ? 1099511628211ull : 16777619u);
        return h;
    }
};

// A channel type the framework can create.
struct Kel_ChannelTypeInfo {
    GUID type;
    GUID baseType;
    std::string name;
    std::function<Kel_Channel*()> create;
};

class KEL_API Kel_Framework : public Kel_Host {
public:
    // Registers the framework's own types: float, matrix, object, device,
    // cursor and time channels.
    Kel_Framework();
    ~Kel_Framework() override;
    Kel_Framework(const Kel_Framework&) = delete;
    Kel_Framework& operator=(const Kel_Framework&) = delete;

    // Registers (or replaces) a channel type. The factory runs with this
    // framework as the current host.
    void RegisterType(const GUID& type, const GUID& baseType, const std::string& name,
                      std::function<Kel_Channel*()> create);
    const Kel_ChannelTypeInfo* FindType(const GUID& type) const;
    std::vector<const Kel_ChannelTypeInfo*> Types() const;

    // Kel_Host.
    Kel_Channel* GetChannelFromGuid(const GUID& type, int index) override;
    Kel_Channel* CreateChannelFromGuid(const GUID& type, int a, int b) override;
    bool CheckRenderCount(Kel_Channel& channel) override;
    Kel_Channel* GetChildFromLinkGuid(Kel_Channel& channel, const GUID& link, int index) override;

    // The shared channel of a type, created on first use and owned by the
    // framework. SetSharedChannel puts one of the caller's in its place
    // (not owned; it must outlive the framework's channels).
    void SetSharedChannel(const GUID& type, Kel_Channel* channel);
    // Makes a channel of the graph the shared channel of a type (of its own
    // type when none is given), as saved in the project file. The channel
    // must offer the interface that the type names (a device channel for
    // DeviceChannelGuid, ...). It stays shared until another takes its
    // place or the graph is cleared. False with a message otherwise.
    bool ShareChannel(Kel_Channel* channel, std::string* error = nullptr);
    bool ShareChannel(Kel_Channel* channel, const GUID& type, std::string* error = nullptr);
    // The types a channel is the shared channel of, in GUID order.
    std::vector<GUID> SharedTypesOf(const Kel_Channel* channel) const;
    // The same for every shared channel at once, in one pass.
    std::unordered_map<const Kel_Channel*, std::vector<GUID>> SharedTypesByChannel() const;
    // The shared channel of a type, or null; never creates one.
    Kel_Channel* FindSharedChannel(const GUID& type) const;
    // Whether a channel offers the interface of a shared type; false with
    // a message when it does not.
    static bool CanShareAs(const GUID& type, Kel_Channel* channel, std::string* error);

    // The graph: channels created and owned by the framework, in order.
    Kel_Channel* AddChannel(const GUID& type);
    // Takes ownership of a channel created elsewhere (by a module's factory).
    Kel_Channel* AdoptChannel(Kel_Channel* channel, const GUID& type);
    const std::vector<Kel_Channel*>& Channels() const;
    // Deletes every channel of the graph; those shared are shared no more.
    void ClearGraph();
    // Links child under (link, index) of parent; both must belong to the
    // graph. Fails with a message when they do not.
    bool Link(Kel_Channel* parent, const GUID& link, int index, Kel_Channel* child, std::string* error);
    int IndexOf(const Kel_Channel* channel) const;
    // How deep an evaluation of the graph can nest: the number of channels
    // on the longest chain of links, where the channels of a cycle count
    // once each (the evaluation gate stops a cycle). 0 for an empty
    // graph, 1 for channels without links. Linear in channels and links.
    std::size_t LinkDepth() const;

    // Frames: each opens every channel's evaluation gate once.
    void BeginFrame();
    unsigned long Frame() const;
    void SetTimeStep(float step);
    float TimeStep() const;

private:
    // Loading a project file swaps the graph and the shared channels.
    friend class Kel_ProjectReader;

    std::map<GUID, Kel_ChannelTypeInfo, Kel_GuidOrder> types_;
    std::map<GUID, Kel_Channel*, Kel_GuidOrder> shared_;
    std::vector<std::unique_ptr<Kel_Channel>> ownedShared_;
    // Puts a new graph in place and returns the old one, keeping positions_.
    std::vector<Kel_Channel*> ReplaceGraph(std::vector<Kel_Channel*> graph);

    std::vector<Kel_Channel*> graph_;
    // Each graph channel's position in graph_, so that linking stays cheap in
    // large graphs.
    std::unordered_map<const Kel_Channel*, int> positions_;
    unsigned long frame_;
    float timeStep_;
};

// A time channel: reads the framework's time step of the current frame.
class KEL_API Kel_TimeChannel : public Kel_FloatChannel {
public:
    explicit Kel_TimeChannel(const Kel_Framework* framework);
    float GetFloat() override;

private:
    const Kel_Framework* framework_;
};

#endif  // STANDINS_FRAMEWORK_KEL_FRAMEWORK_H
