/*
 * Channel types are registered with a factory in a list sorted by GUID, and channels are made by
 * looking the type up and running its factory. AddChannel puts a new channel into the graph, while
 * GetChannelFromGuid keeps one per type in the shared table. The positions map mirrors the graph
 * vector, and linking, sharing, clearing and LinkDepth use it to tell whether a channel belongs to
 * the graph, so the two must change together. A channel therefore has to be in the graph before
 * Link or ShareChannel accepts it.
 */
#include "framework/kel_framework.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "framework/framework_contents.h"
#include "kel/guids.h"

Kel_GuidText Kel_GuidToText(const GUID& g) {
    Kel_GuidText out;
    std::snprintf(out.text, sizeof out.text, "%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  static_cast<unsigned long>(g.Data1), static_cast<unsigned>(g.Data2),
                  static_cast<unsigned>(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                  g.Data4[5], g.Data4[6], g.Data4[7]);
    return out;
}

// Accepts 36 characters, or 38 with braces around them, in either letter case. out is written only
// after the whole text has passed, so a failed call leaves it as it was.
bool Kel_GuidFromString(Kel_TextView input, GUID* out) {
    std::string text(input.data, input.size);
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
    if (text.size() != 36) return false;
    static const int kDash[] = {8, 13, 18, 23};
    // Holds exactly 32 digits once the loop ends: 36 characters less the 4 dashes.
    std::string hex;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dashPlace = std::find(std::begin(kDash), std::end(kDash), static_cast<int>(i)) != std::end(kDash);
        if (dashPlace) {
            if (text[i] != '-') return false;
            continue;
        }
        // The cast matters because the character functions are undefined for negative values,
        // which a plain char above 127 may have.
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
        hex.push_back(text[i]);
    }
    // Reads digits from the most significant down: "1F" gives 1 * 16 + 15 = 31. There is no bounds
    // check, so callers must stay within the 32 digits.
    auto value = [&](std::size_t at, std::size_t digits) {
        unsigned long v = 0;
        for (std::size_t i = 0; i < digits; ++i) {
            const char c = hex[at + i];
            v = v * 16 + static_cast<unsigned long>(std::isdigit(static_cast<unsigned char>(c))
                                                        ? c - '0'
                                                        : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10);
        }
        return v;
    };
    GUID g;
    g.Data1 = static_cast<decltype(g.Data1)>(value(0, 8));
    g.Data2 = static_cast<decltype(g.Data2)>(value(8, 4));
    g.Data3 = static_cast<decltype(g.Data3)>(value(12, 4));
    // The last eight bytes start at digit 16, two digits each; i = 7 reads digits 30 and 31, the
    // end of hex.
    for (std::size_t i = 0; i < 8; ++i) g.Data4[i] = static_cast<unsigned char>(value(16 + 2 * i, 2));
    *out = g;
    return true;
}

// Compares the bytes as they lie in memory, which need not match the order of the printed text: on
// a little-endian machine a Data1 of 0x100 sorts before a Data1 of 1. The registry's binary search
// only needs the order to be consistent.
bool Kel_GuidLess(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }

namespace {

// The interface behind each type GUID that names one.
struct Kind {
    const GUID* type;
    ChannelType channelType;
    const char* name;
};

// Shared channels: whoever obtains the shared channel of a type uses it
// through that type's interface.
const Kind kSharedKinds[] = {{&vop::VectorChannelGuid, ChannelType::Vector, "vector"},
                             {&vop::FloatChannelGuid, ChannelType::Float, "float"},
                             {&vop::TimeChannelGuid, ChannelType::Float, "float"},
                             {&vop::MatrixChannelGuid, ChannelType::Matrix, "matrix"},
                             {&vop::ObjectChannelGuid, ChannelType::Object, "object"},
                             {&vop::DeviceChannelGuid, ChannelType::Device, "device"},
                             {&vop::CursorChannelGuid, ChannelType::Cursor, "cursor"}};

// Null means the table sets no rule for this type, which CanShareAs takes as permission rather
// than as an error.
const Kind* FindKind(const Kind* begin, const Kind* end, const GUID& type) {
    for (const Kind* kind = begin; kind != end; ++kind) {
        if (*kind->type == type) return kind;
    }
    return nullptr;
}

}  // namespace

// The framework is borrowed, not owned, so it must outlive the channel unless it is null.
Kel_TimeChannel::Kel_TimeChannel(const Kel_Framework* framework) : framework_(framework) {}

// The step is read from the framework at each call, so a change by SetTimeStep shows at once;
// value_ counts only without a framework.
float Kel_TimeChannel::GetFloat() { return framework_ != nullptr ? framework_->TimeStep() : value_; }

Kel_Framework::Contents::Type::Type(const GUID& type, const GUID& baseType, Kel_TextView text, Kel_ChannelFactory create)
    : info{type, baseType, nullptr, create}, name(text.data, text.size) {
    // info is initialised before name, so the pointer can be set only here. It points into this
    // object's own string, which is why a Type must not be copied and is held by pointer in the
    // registry.
    info.name = name.c_str();
}

// Runs when a registration is replaced or the registry is destroyed, so the context must stay
// valid until then.
Kel_Framework::Contents::Type::~Type() {
    if (info.create.release != nullptr) info.create.release(info.create.context);
}

// The pointer serves only as a key and is not dereferenced.
int Kel_Framework::Contents::IndexOf(const Kel_Channel* channel) const {
    auto it = positions.find(channel);
    return it == positions.end() ? -1 : it->second;
}

// Deletes nothing: the old channels pass to the caller. The shared table is not touched either, so
// entries naming old channels remain until the caller deals with them.
std::vector<Kel_Channel*> Kel_Framework::Contents::ReplaceGraph(std::vector<Kel_Channel*> next) {
    std::vector<Kel_Channel*> old = std::move(graph);
    graph = std::move(next);
    positions.clear();
    for (std::size_t i = 0; i < graph.size(); ++i) positions[graph[i]] = static_cast<int>(i);
    return old;
}

std::unordered_map<const Kel_Channel*, std::vector<GUID>> Kel_Framework::Contents::SharedTypesByChannel() const {
    std::unordered_map<const Kel_Channel*, std::vector<GUID>> out;
    for (const auto& entry : shared) {
        // SetSharedChannel can store null for a type; such an entry belongs to no channel.
        if (entry.second != nullptr) out[entry.second].push_back(entry.first);
    }
    return out;
}

namespace {

// The time channel's factory: a plain function with its framework.
Kel_Channel* NewTimeChannel(void* framework) { return new Kel_TimeChannel(static_cast<Kel_Framework*>(framework)); }

}  // namespace

// contents_ must exist before the first RegisterType call. VectorChannelGuid gets no factory here,
// so creating that type gives null until one is registered.
Kel_Framework::Kel_Framework() : contents_(new Contents()), frame_(1), timeStep_(1.0f) {
    RegisterType(vop::FloatChannelGuid, vop::FloatChannelGuid, "Float", [] { return new Kel_FloatChannel(); });
    RegisterType(vop::MatrixChannelGuid, vop::MatrixChannelGuid, "Matrix", [] { return new Kel_MatrixChannel(); });
    RegisterType(vop::ObjectChannelGuid, vop::ObjectChannelGuid, "Object", [] { return new Kel_ObjectChannel(); });
    RegisterType(vop::DeviceChannelGuid, vop::DeviceChannelGuid, "Device", [] { return new Kel_DeviceChannel(); });
    RegisterType(vop::CursorChannelGuid, vop::CursorChannelGuid, "Cursor", [] { return new Kel_CursorChannel(); });
    // Time is registered with Float as its base type. The factory's context is this framework, so
    // that its channels can read the time step.
    RegisterType(vop::TimeChannelGuid, vop::FloatChannelGuid, "Time", Kel_ChannelFactory(&NewTimeChannel, this));
}

Kel_Framework::~Kel_Framework() {
    // The graph holds plain pointers that Contents would not delete. The shared channels the
    // framework made go with Contents afterwards, before the factories' contexts are released,
    // because members are destroyed in reverse order of declaration.
    ClearGraph();
    delete contents_;
}

namespace {

// Where a type is, or would be, in the registry sorted by GUID.
template <class Types>
auto TypeSlot(Types& types, const GUID& type) {
    // Gives the first entry not less than the type, possibly the end, so callers must still test
    // for equality.
    return std::lower_bound(types.begin(), types.end(), type,
                            [](const auto& t, const GUID& g) { return Kel_GuidLess(t->info.type, g); });
}

}  // namespace

// Registering a type again replaces its entry, which releases the old factory's context and
// invalidates pointers FindType gave for it. Adding a new type leaves such pointers valid, since
// the vector moves only the owning pointers, but it can shift the indexes TypeAt takes.
void Kel_Framework::RegisterType(const GUID& type, const GUID& baseType, Kel_TextView name,
                                 Kel_ChannelFactory create) {
    auto& types = contents_->types;
    auto at = TypeSlot(types, type);
    auto entry = std::make_unique<Contents::Type>(type, baseType, name, create);
    if (at != types.end() && (*at)->info.type == type) {
        *at = std::move(entry);
    } else {
        types.insert(at, std::move(entry));
    }
}

const Kel_ChannelTypeInfo* Kel_Framework::FindType(const GUID& type) const {
    const auto& types = contents_->types;
    auto at = TypeSlot(types, type);
    return at != types.end() && (*at)->info.type == type ? &(*at)->info : nullptr;
}

std::size_t Kel_Framework::TypeCount() const { return contents_->types.size(); }

const Kel_ChannelTypeInfo* Kel_Framework::TypeAt(std::size_t index) const {
    return index < contents_->types.size() ? &contents_->types[index]->info : nullptr;
}

Kel_Channel* Kel_Framework::GetChannelFromGuid(const GUID& type, int) {
    auto& shared = contents_->shared;
    auto it = shared.find(type);
    // An entry holding null is returned as it is, so a type explicitly shared as null is not
    // created on demand.
    if (it != shared.end()) return it->second;
    Kel_Channel* channel = CreateChannelFromGuid(type, 0, 0);
    if (channel == nullptr) return nullptr;
    // ownedShared keeps the channel until the framework is destroyed, even if another channel is
    // shared for this type later.
    contents_->ownedShared.emplace_back(channel);
    shared[type] = channel;
    return channel;
}

// The caller owns the result. Null means an unregistered type, an empty factory or a factory that
// returned null.
Kel_Channel* Kel_Framework::CreateChannelFromGuid(const GUID& type, int, int) {
    const Kel_ChannelTypeInfo* info = FindType(type);
    if (info == nullptr || !info->create) return nullptr;
    Kel_HostScope scope(this);
    Kel_Channel* channel = info->create();
    // One class can serve several types, so the requested GUID is stamped on the channel;
    // ShareChannel without a type relies on it.
    if (channel != nullptr) channel->channelTypeGuid = type;
    return channel;
}

// True once per channel and frame, because asking also marks the channel. In frame 1 the first
// call stores 1 and gives true, a second gives false, and after BeginFrame the next gives true
// again.
bool Kel_Framework::CheckRenderCount(Kel_Channel& channel) {
    if (channel.renderFrame == frame_) return false;
    channel.renderFrame = frame_;
    return true;
}

// Makes none of ShareChannel's checks and takes no ownership. ClearGraph drops only entries for
// graph channels, so any other channel must live as long as its entry is used.
void Kel_Framework::SetSharedChannel(const GUID& type, Kel_Channel* channel) { contents_->shared[type] = channel; }

// Only checks; nothing is shared here. The interface has to match, not the type GUID: a plain
// float channel may be shared as the time channel, since both are ChannelType::Float.
bool Kel_Framework::CanShareAs(const GUID& type, Kel_Channel* channel, Kel_TextOut error) {
    auto fail = [&](const std::string& message) {
        error.Set(message);
        return false;
    };
    if (channel == nullptr) return fail("no channel to share");
    const Kind* kind = FindKind(std::begin(kSharedKinds), std::end(kSharedKinds), type);
    if (kind != nullptr && channel->GetChannelType() != kind->channelType) {
        return fail("the shared channel of type " + Kel_GuidToString(type) + " must be a " + kind->name + " channel");
    }
    return true;
}

bool Kel_Framework::ShareChannel(Kel_Channel* channel, Kel_TextOut error) {
    // Checked here because the next call reads the channel's type GUID before the other overload
    // can look at the pointer.
    if (channel == nullptr) {
        error.Set(std::string("no channel to share"));
        return false;
    }
    return ShareChannel(channel, channel->channelTypeGuid, error);
}

bool Kel_Framework::ShareChannel(Kel_Channel* channel, const GUID& type, Kel_TextOut error) {
    // Keeping to graph channels lets ClearGraph remove the entry before it deletes the channel.
    if (IndexOf(channel) < 0) {
        error.Set(std::string("only a channel of the graph can be shared"));
        return false;
    }
    if (!CanShareAs(type, channel, error)) return false;
    contents_->shared[type] = channel;
    return true;
}

Kel_List Kel_Framework::SharedTypesOf(const Kel_Channel* channel) const {
    Kel_List out;
    // Without this, a null argument would match the types that are shared as null.
    if (channel == nullptr) return out;
    for (const auto& entry : contents_->shared) {
        if (entry.second == channel) out.Add(entry.first);
    }
    return out;
}

// Unlike GetChannelFromGuid, this creates nothing; null can mean no entry or an entry holding
// null.
Kel_Channel* Kel_Framework::FindSharedChannel(const GUID& type) const {
    auto it = contents_->shared.find(type);
    return it == contents_->shared.end() ? nullptr : it->second;
}

Kel_Channel* Kel_Framework::AddChannel(const GUID& type) { return AdoptChannel(CreateChannelFromGuid(type, 0, 0), type); }

// The graph takes ownership and ClearGraph deletes the channel, so it must not be in the graph
// already or be deleted elsewhere.
Kel_Channel* Kel_Framework::AdoptChannel(Kel_Channel* channel, const GUID& type) {
    if (channel == nullptr) return nullptr;
    channel->channelTypeGuid = type;
    // Taken before the push, the size is the new channel's index: with three channels present it
    // gets 3.
    contents_->positions[channel] = static_cast<int>(contents_->graph.size());
    contents_->graph.push_back(channel);
    return channel;
}

Kel_Span<Kel_Channel* const> Kel_Framework::Channels() const { return contents_->graph; }

void Kel_Framework::ClearGraph() {
    auto& shared = contents_->shared;
    // Must come before the deletion and while positions is still filled, or shared would keep
    // pointers to deleted channels. Entries for channels outside the graph stay.
    for (auto it = shared.begin(); it != shared.end();) {
        it = IndexOf(it->second) >= 0 ? shared.erase(it) : std::next(it);
    }
    // Later channels may point at earlier ones; delete in reverse order.
    auto& graph = contents_->graph;
    for (auto it = graph.rbegin(); it != graph.rend(); ++it) delete *it;
    graph.clear();
    contents_->positions.clear();
}

int Kel_Framework::IndexOf(const Kel_Channel* channel) const { return contents_->IndexOf(channel); }

// Cycles are not refused here, and LinkDepth copes with them. A null child passes the membership
// test and goes on to the later calls. When LinkChild itself refuses, its false is returned
// without a message being set here.
bool Kel_Framework::Link(Kel_Channel* parent, const GUID& link, int index, Kel_Channel* child, Kel_TextOut error) {
    auto fail = [&](const std::string& message) {
        error.Set(message);
        return false;
    };
    if (IndexOf(parent) < 0) return fail("the parent channel is not part of the graph");
    if (child != nullptr && IndexOf(child) < 0) return fail("the child channel is not part of the graph");
    if (index < 0) return fail("a link index must not be negative");
    if (!Kel_CheckLinkKind(link, child, error)) return false;
    return parent->LinkChild(link, index, child);
}

void Kel_Framework::BeginFrame() { ++frame_; }

unsigned long Kel_Framework::Frame() const { return frame_; }

void Kel_Framework::SetTimeStep(float step) { timeStep_ = step; }

float Kel_Framework::TimeStep() const { return timeStep_; }

// Tarjan's strongly connected components, without recursion (the graph may
// be a chain of millions), and the longest chain over the components as
// they are found: a component is complete only after every component it
// links to, so their depths are known by then.
std::size_t Kel_Framework::LinkDepth() const {
    const std::vector<Kel_Channel*>& graph = contents_->graph;
    const std::size_t n = graph.size();
    // Stands for "not visited" in order, "not assigned yet" in component and "no graph channel" as
    // a result of child.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::size_t> order(n, kNone), low(n, 0), component(n, kNone);
    std::vector<std::size_t> componentDepth;
    std::vector<std::size_t> open;  // Tarjan's stack
    std::vector<bool> onStack(n, false);
    struct Step {
        std::size_t node;
        std::size_t next;  // the next link to follow
    };
    std::vector<Step> calls;
    std::size_t counter = 0, deepest = 0;
    // Turns a link into a graph position. Links to null or to channels outside the graph give
    // kNone and add nothing to the depth.
    auto child = [&](std::size_t node, std::size_t link) -> std::size_t {
        const Kel_ChildLink& l = graph[node]->GetLinks()[link];
        const int at = IndexOf(l.child);
        return at < 0 ? kNone : static_cast<std::size_t>(at);
    };
    // Starting from each unvisited channel covers the parts of the graph that earlier roots do not
    // reach.
    for (std::size_t root = 0; root < n; ++root) {
        if (order[root] != kNone) continue;
        calls.push_back(Step{root, 0});
        order[root] = low[root] = counter++;
        open.push_back(root);
        onStack[root] = true;
        while (!calls.empty()) {
            Step& step = calls.back();
            const std::size_t v = step.node;
            const std::size_t links = graph[v]->GetLinks().size();
            if (step.next < links) {
                // The link index advances before the push below, which may move the stack's
                // storage and leave step dangling. It also lets v resume at its next link once w
                // is finished.
                const std::size_t w = child(v, step.next++);
                if (w == kNone) continue;
                if (order[w] == kNone) {
                    order[w] = low[w] = counter++;
                    open.push_back(w);
                    onStack[w] = true;
                    calls.push_back(Step{w, 0});
                } else if (onStack[w]) {
                    low[v] = std::min(low[v], order[w]);
                }
                continue;
            }
            // No member links back above v, so v and everything over it on the stack form one
            // component. With A to B, B to A and B to C, C finishes first with depth 1; A and B
            // then form a component of size 2 and depth 3.
            if (low[v] == order[v]) {
                const std::size_t id = componentDepth.size();
                std::size_t size = 0, below = 0;
                std::size_t first = open.size();
                do {
                    --first;
                    component[open[first]] = id;
                    onStack[open[first]] = false;
                    ++size;
                } while (open[first] != v);
                // A second pass is needed because all members must carry the id first; a link
                // inside the component would otherwise look like one leaving it and index
                // componentDepth with kNone.
                for (std::size_t k = first; k < open.size(); ++k) {
                    const std::size_t member = open[k];
                    for (std::size_t l = 0; l < graph[member]->GetLinks().size(); ++l) {
                        const std::size_t w = child(member, l);
                        if (w != kNone && component[w] != id) below = std::max(below, componentDepth[component[w]]);
                    }
                }
                open.resize(first);
                // Every member of a cycle counts, plus the deepest component below, so a chain of
                // three gives 3 and an empty graph 0.
                componentDepth.push_back(size + below);
                deepest = std::max(deepest, size + below);
            }
            calls.pop_back();
            if (!calls.empty()) {
                const std::size_t parent = calls.back().node;
                // Does what a recursive call would do on returning: the parent learns the earliest
                // channel its child could reach.
                low[parent] = std::min(low[parent], low[v]);
            }
        }
    }
    return deepest;
}
