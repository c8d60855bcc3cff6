// The host framework's tagged-block writer and reader, through which a
// channel saves and loads its settings in a project file. The module calls
// their virtual members alone; the rest is the framework's side of them.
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

#include "kel/export.h"
#include "kel/framework/interface_types.h"
#include "kel/kel_channel.h"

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
    void Fail(Kel_TextView message);
    bool Failed() const;
    // The message of the failure; "" while the saver has not failed.
    const char* Error() const;
    // True while a block has been started and not yet filled to its size.
    bool BlockOpen() const;
    // The encoded blocks: tag, size (little-endian), data, for each block;
    // valid until the next call that writes.
    Kel_Span<const unsigned char> Blocks() const;

private:
    // The blocks, the tags used and the state of the block being written.
    struct Data;
    Data* data_;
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
    bool Open(const unsigned char* data, std::size_t size, std::size_t fileOffset, Kel_TextOut error);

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
    // The tag last asked for with GetInfoIfTag, found or not ("" before
    // the first).
    const char* LastTagAsked() const;
    // Marks the load failed with a message that names the current block
    // (the first message is kept).
    void Fail(Kel_TextView message);
    bool Failed() const;
    // The message of the failure; "" while the load has not failed.
    const char* Error() const;

private:
    // The blocks found by Open, the current one, the tag last asked for and
    // the failure.
    struct Data;
    Data* data_;
};

// Both hold what the framework keeps in library containers behind one
// pointer (Kel_Layout: see kel_channel.h).
static_assert(sizeof(KelFileSaver) == Kel_Layout(8, 16), "KelFileSaver: the table pointer and its data");
static_assert(sizeof(KelFileLoader) == Kel_Layout(8, 16), "KelFileLoader: the table pointer and its data");

#endif  // KEL_SDK_KEL_FILE_H
