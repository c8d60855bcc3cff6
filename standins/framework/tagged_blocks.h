// The stand-in framework's side of the tagged blocks (kel/kel_file.h): the
// group of channels that a project file holds, and the helpers its channel
// types and programs write and read blocks with.
#ifndef STANDINS_FRAMEWORK_TAGGED_BLOCKS_H
#define STANDINS_FRAMEWORK_TAGGED_BLOCKS_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "kel/export.h"
#include "kel/framework/interface_types.h"
#include "kel/kel_channel.h"
#include "kel/kel_file.h"

// The channels of one project file, by their position in it. Links between
// channels are saved and loaded as positions in the group.
class KEL_API Kel_ChannelGroup {
public:
    Kel_ChannelGroup();
    // The channels in their order; the group keeps a copy of the list.
    explicit Kel_ChannelGroup(Kel_Span<Kel_Channel* const> channels);
    ~Kel_ChannelGroup();
    Kel_ChannelGroup(const Kel_ChannelGroup&) = delete;
    Kel_ChannelGroup& operator=(const Kel_ChannelGroup&) = delete;

    std::size_t Count() const;
    // The channel at a position, or null past the end.
    Kel_Channel* At(std::size_t position) const;
    // The position of a channel, or -1 when it is not in the group; found
    // by hashing, so saving a graph takes time linear in its links.
    long PositionOf(const Kel_Channel* channel) const;

private:
    // The list and the position of each channel.
    struct Data;
    Data* data_;
};

static_assert(sizeof(Kel_ChannelGroup) == Kel_Layout(4, 8), "Kel_ChannelGroup: its data behind one pointer");

// One whole block: SaveTag, SaveBlockSize and SaveDataToFile. True when
// the saver took all three.
KEL_API bool Kel_WriteBlock(KelFileSaver& saver, const char* tag, const void* data, std::uint32_t size);
// Reads the block with this tag into destination when it holds exactly
// size bytes: 1 when read, 0 when the channel holds no such block (the
// destination is untouched), -1 when the block holds another number of
// bytes (the destination is untouched and the loader is marked failed).
KEL_API int Kel_ReadFixedBlock(KelFileLoader& loader, const char* tag, void* destination, std::uint32_t size);

// Checks a block tag: four printable ASCII characters (0x20 to 0x7E).
KEL_API bool Kel_IsValidTag(const char* tag);
// The tag for messages: quoted, with bytes outside printable ASCII as \xNN.
KEL_API void Kel_QuoteTag(const char* tag, std::size_t length, Kel_TextOut out);

// For callers that keep text in std::string (compiled into the caller).
inline std::string Kel_QuoteTag(const char* tag, std::size_t length) {
    std::string quoted;
    Kel_QuoteTag(tag, length, &quoted);
    return quoted;
}

#endif  // STANDINS_FRAMEWORK_TAGGED_BLOCKS_H
