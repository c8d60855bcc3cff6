// Link kinds: the four operand link GUIDs each name the interface a child
// linked under them must offer, because a module reads the child through
// that interface without testing it (a module trusts its children: a float
// channel linked where a vector operand belongs is read as a vector
// channel, which gives garbage or crashes the host). So the framework
// refuses such a link where links are made, saved and loaded, and a host
// must not make one by other means. Under any other link GUID any child
// passes.
//
//   VectorChannelGuid  a vector channel (GetChannelType() Vector): Vop_VectorChannel
//   FloatChannelGuid   a float channel (Float): Kel_FloatChannel, a time channel among them
//   MatrixChannelGuid  a matrix channel (Matrix): Kel_MatrixChannel
//   ObjectChannelGuid  an object channel (Object): Kel_ObjectChannel
//
// A channel says its kind through GetChannelType (Kel_Channel's slot 4),
// which every channel type of the framework and the vector channel module
// sets; a host's own channel types must answer it truly.
//
// Written inline here, so that every framework checks the same way.
#ifndef KEL_SDK_FRAMEWORK_LINK_KINDS_H
#define KEL_SDK_FRAMEWORK_LINK_KINDS_H

#include <cstddef>
#include <initializer_list>

#include "kel/framework/interface_types.h"
#include "kel/guids.h"
#include "kel/kel_channel.h"

struct Kel_LinkKind {
    const GUID* link;
    ChannelType kind;
    // "a vector link needs a vector channel, not"
    const char* refusal;
};

inline constexpr Kel_LinkKind kKelLinkKinds[] = {
    {&vop::VectorChannelGuid, ChannelType::Vector, "a vector link needs a vector channel, not"},
    {&vop::FloatChannelGuid, ChannelType::Float, "a float link needs a float channel, not"},
    {&vop::MatrixChannelGuid, ChannelType::Matrix, "a matrix link needs a matrix channel, not"},
    {&vop::ObjectChannelGuid, ChannelType::Object, "an object link needs an object channel, not"},
};

// The kind of channel a link GUID asks for, or null when it asks for none.
inline const Kel_LinkKind* Kel_FindLinkKind(const GUID& link) {
    for (const Kel_LinkKind& kind : kKelLinkKinds) {
        if (*kind.link == link) return &kind;
    }
    return nullptr;
}

// "vector", "float", ...: a channel's kind as the refusals name it.
inline const char* Kel_ChannelKindName(ChannelType type) {
    switch (type) {
        case ChannelType::Vector: return "vector";
        case ChannelType::Float: return "float";
        case ChannelType::Matrix: return "matrix";
        case ChannelType::Object: return "object";
        case ChannelType::Device: return "device";
        case ChannelType::Cursor: return "cursor";
        case ChannelType::Generic: break;
    }
    return "generic";
}

// True when child may be linked under link: no child (a link removed), a
// link GUID that asks for no kind, or a child of the kind it asks for.
// Otherwise false, with "a vector link needs a vector channel, not a float
// channel" through error.
inline bool Kel_CheckLinkKind(const GUID& link, Kel_Channel* child, Kel_TextOut error) {
    const Kel_LinkKind* kind = Kel_FindLinkKind(link);
    if (kind == nullptr || child == nullptr) return true;
    const ChannelType type = child->GetChannelType();
    if (type == kind->kind) return true;
    if (error) {
        char message[96];
        std::size_t n = 0;
        const char* article = type == ChannelType::Object ? " an " : " a ";
        for (const char* part : {kind->refusal, article, Kel_ChannelKindName(type), " channel"}) {
            for (const char* c = part; *c != '\0' && n + 1 < sizeof message; ++c) message[n++] = *c;
        }
        error.Set(message, n);
    }
    return false;
}

#endif  // KEL_SDK_FRAMEWORK_LINK_KINDS_H
