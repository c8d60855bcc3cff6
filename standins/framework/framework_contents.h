// What Kel_Framework keeps behind its one pointer: the registry, the shared
// channels and the graph, in the C++ library's containers. Internal to the
// framework library (kel_framework.cpp, project_file.cpp); no other code
// sees it, so its layout is the library's alone.
#ifndef STANDINS_FRAMEWORK_FRAMEWORK_CONTENTS_H
#define STANDINS_FRAMEWORK_FRAMEWORK_CONTENTS_H

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/kel_framework.h"

struct Kel_Framework::Contents {
    // A registered type: what FindType gives, and the name it points to.
    struct Type {
        Kel_ChannelTypeInfo info;
        std::string name;

        Type(const GUID& type, const GUID& baseType, Kel_TextView text, Kel_ChannelFactory create);
        Type(const Type&) = delete;
        Type& operator=(const Type&) = delete;
        // Releases the factory's context.
        ~Type();
    };

    // Sorted by type GUID.
    std::vector<std::unique_ptr<Type>> types;
    std::map<GUID, Kel_Channel*, Kel_GuidOrder> shared;
    std::vector<std::unique_ptr<Kel_Channel>> ownedShared;
    std::vector<Kel_Channel*> graph;
    // Each graph channel's position in graph, so that linking stays cheap in
    // large graphs.
    std::unordered_map<const Kel_Channel*, int> positions;

    // The position of a channel in graph, or -1.
    int IndexOf(const Kel_Channel* channel) const;
    // Puts a new graph in place and returns the old one, keeping positions.
    std::vector<Kel_Channel*> ReplaceGraph(std::vector<Kel_Channel*> next);
    // The types each shared channel is shared as, in GUID order, in one pass.
    std::unordered_map<const Kel_Channel*, std::vector<GUID>> SharedTypesByChannel() const;
};

// How the framework library's own code outside the class reaches them.
struct Kel_FrameworkContents {
    static Kel_Framework::Contents& Of(Kel_Framework& framework) { return *framework.contents_; }
    static const Kel_Framework::Contents& Of(const Kel_Framework& framework) { return *framework.contents_; }
};

#endif  // STANDINS_FRAMEWORK_FRAMEWORK_CONTENTS_H
