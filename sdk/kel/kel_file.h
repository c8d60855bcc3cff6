// The host framework's tagged-block writer and reader, through which a
// channel saves and loads its settings in a project file, and the group of
// channels that a project file holds.
//
// A channel's data is a list of blocks: a tag of four printable ASCII
// characters, a 32-bit size and that many bytes. A channel writes one block
// as SaveTag, SaveBlockSize, then one or more SaveDataToFile calls that add
// up to the size. Tags are unique within a channel. On load, GetInfoIfTag
// finds a block by its tag anywhere in the channel's data, and
// CopyTagDataToPointer copies it out.
#ifndef KEL_SDK_KEL_FILE_H
#define KEL_SDK_KEL_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "kel/export.h"
#include "kel/kel_channel.h"

// The channels of one project file, by their position in it. Links between
// channels are saved and loaded as positions in the group.
class KEL_API Kel_ChannelGroup {
public:
    Kel_ChannelGroup();
    explicit Kel_ChannelGroup(std::vector<Kel_Channel*> channels);

    std::size_t Count() const;
    // The channel at a position, or null past the end.
    Kel_Channel* At(std::size_t position) const;
    // The position of a channel, or -1 when it is not in the group; found
    // by hashing, so saving a graph takes time linear in its links.
    long PositionOf(const Kel_Channel* channel) const;

private:
    std::vector<Kel_Channel*> channels_;
    std::unordered_map<const Kel_Channel*, long> positions_;
};

// Collects the blocks of one channel.
class KEL_API KelFileSaver {
public:
    // group: the channels being saved, for links by position (may be null).
    explicit KelFileSaver(const Kel_ChannelGroup* group = nullptr);
    virtual ~KelFileSaver();
    KelFileSaver(const KelFileSaver&) = delete;
    KelFileSaver& operator=(const KelFileSaver&) = delete;

    // Starts a block. The tag is four printable ASCII characters, not used
    // before in this channel, and the previous block must be complete.
    // These three return 0, or -1 when the call is refused; a refused call
    // writes nothing and marks the saver failed (see Failed()).
    virtual int SaveTag(const char* tag);
    // The size of the block just started; once per block.
    virtual int SaveBlockSize(std::uint32_t size);
    // Adds data to the block; the data of a block must not exceed its size.
    virtual int SaveDataToFile(const void* data, std::uint32_t size);

    // Framework side.
    const Kel_ChannelGroup* Group() const;
    // Marks the saver failed with a message (the first message is kept).
    void Fail(const std::string& message);
    bool Failed() const;
    const std::string& Error() const;
    // True while a block has been started and not yet filled to its size.
    bool BlockOpen() const;
    // The encoded blocks: tag, size (little-endian), data, for each block.
    const std::vector<unsigned char>& Blocks() const;

private:
    const Kel_ChannelGroup* group_;
    std::vector<unsigned char> blocks_;
    std::vector<std::string> tags_;
    std::string error_;
    bool failed_;
    bool sizeWritten_;
    bool inBlock_;
    std::uint32_t declared_;
    std::uint32_t written_;
};

// Reads the blocks of one channel.
class KEL_API KelFileLoader {
public:
    // A loader without blocks.
    KelFileLoader();
    virtual ~KelFileLoader();
    KelFileLoader(const KelFileLoader&) = delete;
    KelFileLoader& operator=(const KelFileLoader&) = delete;

    // Parses the blocks of a channel: size bytes at data, which lie at
    // fileOffset in the file (for messages). False with a message naming
    // the offset when the blocks do not fill the data exactly, a size runs
    // past the end, a tag is not printable or a tag appears twice. The data
    // must outlive the loader.
    bool Open(const unsigned char* data, std::size_t size, std::size_t fileOffset, std::string* error);

    // Finds the block with this tag and makes it the current one; false
    // (and no current block) when the channel holds none.
    virtual bool GetInfoIfTag(const char* tag);
    // The data size of the current block; 0 when there is none.
    virtual std::uint32_t GetTagDataSize();
    // Copies exactly the current block's data, GetTagDataSize() bytes, to
    // destination; false (and nothing copied) when there is no current
    // block. The destination must hold that many bytes: callers check
    // GetTagDataSize() before they copy.
    virtual bool CopyTagDataToPointer(void* destination);

    // Framework side.
    // The file offset of the current block's tag; 0 when there is none.
    std::size_t CurrentBlockOffset() const;
    // The tag last asked for with GetInfoIfTag, found or not.
    const std::string& LastTagAsked() const;
    // Marks the load failed with a message that names the current block
    // (the first message is kept).
    void Fail(const std::string& message);
    bool Failed() const;
    const std::string& Error() const;

private:
    struct Block {
        char tag[4];
        std::size_t offset;  // of the tag in the file
        const unsigned char* data;
        std::uint32_t size;
    };
    std::vector<Block> blocks_;
    const Block* current_;
    std::string lastTag_;
    std::string error_;
    bool failed_;
};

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
KEL_API std::string Kel_QuoteTag(const char* tag, std::size_t length);

#endif  // KEL_SDK_KEL_FILE_H
