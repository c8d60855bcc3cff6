// The stand-in host framework object: a registry of channel types by type
// GUID, the host's shared channels, the channels of one graph, its child
// links and the frame counter behind the evaluation gate.
#ifndef STANDINS_FRAMEWORK_KEL_FRAMEWORK_H
#define STANDINS_FRAMEWORK_KEL_FRAMEWORK_H

#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

#include "kel/export.h"
#include "kel/framework/interface_types.h"
#include "kel/framework/link_kinds.h"
#include "kel/host_channels.h"
#include "kel/kel_channel.h"

// A GUID as text: 36 characters and a terminating zero.
struct Kel_GuidText {
    char text[37];
};

// "2EAD7434-29D5-4CA1-9700-B6A770FBD7F7": upper-case, hyphenated, no braces.
KEL_API Kel_GuidText Kel_GuidToText(const GUID& guid);
// Parses the form above, with or without braces, in either case.
KEL_API bool Kel_GuidFromString(Kel_TextView text, GUID* out);
KEL_API bool Kel_GuidLess(const GUID& a, const GUID& b);

// For callers that keep text in std::string (compiled into the caller).
inline std::string Kel_GuidToString(const GUID& guid) { return Kel_GuidToText(guid).text; }

struct KEL_API Kel_GuidOrder {
    bool operator()(const GUID& a, const GUID& b) const { return Kel_GuidLess(a, b); }
};
static_assert(sizeof(Kel_GuidOrder) == 1, "Kel_GuidOrder holds nothing");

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

// How the framework creates a channel of a registered type: a function of
// the caller's, called with its context, and the function that releases the
// context once the framework no longer needs it (none when null). Made from
// a plain function, or from any callable that returns a new channel (a
// lambda with captures among them): then the callable is copied to the heap
// by the caller's own code, and released by it. Registering the factory
// hands the context to the framework.
struct Kel_ChannelFactory {
    using Create = Kel_Channel* (*)(void* context);
    using Release = void (*)(void* context);

    Create create = nullptr;
    Release release = nullptr;
    void* context = nullptr;

    constexpr Kel_ChannelFactory() = default;
    constexpr Kel_ChannelFactory(Create make, void* with, Release done = nullptr)
        : create(make), release(done), context(with) {}
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Kel_ChannelFactory> &&
                                                std::is_convertible_v<std::invoke_result_t<std::decay_t<F>&>, Kel_Channel*>>>
    Kel_ChannelFactory(F&& callable)
        : create(&Call<std::decay_t<F>>),
          release(&Drop<std::decay_t<F>>),
          context(new std::decay_t<F>(std::forward<F>(callable))) {}

    explicit operator bool() const { return create != nullptr; }
    Kel_Channel* operator()() const { return create(context); }

private:
    template <class F>
    static Kel_Channel* Call(void* callable) {
        return (*static_cast<F*>(callable))();
    }
    template <class F>
    static void Drop(void* callable) noexcept {
        delete static_cast<F*>(callable);
    }
};

// A channel type the framework can create; the name is held by the
// framework as long as the type stays registered.
struct Kel_ChannelTypeInfo {
    GUID type;
    GUID baseType;
    const char* name;
    Kel_ChannelFactory create;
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
    // framework as the current host; the framework releases it when the
    // type is registered again and when the framework is destroyed.
    void RegisterType(const GUID& type, const GUID& baseType, Kel_TextView name, Kel_ChannelFactory create);
    // The registered type, or null; valid until the type is registered again.
    const Kel_ChannelTypeInfo* FindType(const GUID& type) const;
    // The registered types in GUID order.
    std::size_t TypeCount() const;
    const Kel_ChannelTypeInfo* TypeAt(std::size_t index) const;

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
    bool ShareChannel(Kel_Channel* channel, Kel_TextOut error = nullptr);
    bool ShareChannel(Kel_Channel* channel, const GUID& type, Kel_TextOut error = nullptr);
    // The types a channel is the shared channel of, in GUID order.
    Kel_List SharedTypesOf(const Kel_Channel* channel) const;
    // The shared channel of a type, or null; never creates one.
    Kel_Channel* FindSharedChannel(const GUID& type) const;
    // Whether a channel offers the interface of a shared type; false with
    // a message when it does not.
    static bool CanShareAs(const GUID& type, Kel_Channel* channel, Kel_TextOut error);

    // The graph: channels created and owned by the framework, in order.
    Kel_Channel* AddChannel(const GUID& type);
    // Takes ownership of a channel created elsewhere (by a module's factory).
    Kel_Channel* AdoptChannel(Kel_Channel* channel, const GUID& type);
    // The graph's channels in order; valid until the graph changes.
    Kel_Span<Kel_Channel* const> Channels() const;
    // Deletes every channel of the graph; those shared are shared no more.
    void ClearGraph();
    // Links child under (link, index) of parent; both must belong to the
    // graph. Fails with a message when they do not.
    bool Link(Kel_Channel* parent, const GUID& link, int index, Kel_Channel* child, Kel_TextOut error);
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
    // The registry, the shared channels and the graph, in the library's own
    // containers (framework_contents.h); saving and loading a project file
    // read and swap them.
    struct Contents;
    friend struct Kel_FrameworkContents;

    Contents* contents_;
    // Read by every evaluation (the gate, the time step): kept in place.
    unsigned long frame_;
    float timeStep_;
};

static_assert(sizeof(Kel_Framework) == Kel_Layout(16, 32), "Kel_Framework: its contents behind one pointer");

// A time channel: reads the framework's time step of the current frame.
class KEL_API Kel_TimeChannel : public Kel_FloatChannel {
public:
    explicit Kel_TimeChannel(const Kel_Framework* framework);
    float GetFloat() override;

private:
    const Kel_Framework* framework_;
};

static_assert(sizeof(Kel_ChannelTypeInfo) == Kel_Layout(48, 64), "Kel_ChannelTypeInfo: two GUIDs, the name and the factory");
static_assert(sizeof(Kel_TimeChannel) == Kel_Layout(48, 80), "Kel_TimeChannel: a float channel and its framework");

#endif  // STANDINS_FRAMEWORK_KEL_FRAMEWORK_H
