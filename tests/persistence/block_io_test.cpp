// The framework's tagged-block writer and reader, the base part's blocks and
// the value channels' blocks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "framework/tagged_blocks.h"
#include "kel/guids.h"
#include "kel/host_channels.h"
#include "kel/kel_file.h"
#include "kel/vector_channel.h"
#include "persistence/persistence_mocks.h"
#include "support/mocks.h"

using ::testing::HasSubstr;
using ::testing::NiceMock;

namespace {

// Each row has a `good` prefix that must leave the saver unfailed, then one `bad` call that must
// return -1 and put the `message` fragment into the saver's error text.
struct SaverMisuse {
    const char* name;
    std::function<void(KelFileSaver&)> good;  // calls that succeed
    std::function<int(KelFileSaver&)> bad;    // the call refused
    const char* message;
};

TEST(BlockSaver, RefusesMalformedBlockSequencesAndWritesNothingMore) {
    const unsigned char four[4] = {1, 2, 3, 4};
    // Builds a step that writes one complete 4-byte block. The inner lambda copies `tag`, because
    // that parameter is gone once `block` returns, but refers to `four`, which outlives the table
    // below.
    auto block = [&](const char* tag) {
        return [&four, tag](KelFileSaver& s) {
            s.SaveTag(tag);
            s.SaveBlockSize(4);
            s.SaveDataToFile(four, 4);
        };
    };
    const SaverMisuse cases[] = {
        {"three-letter tag", [](KelFileSaver&) {}, [](KelFileSaver& s) { return s.SaveTag("VEO"); }, "four printable"},
        {"five-letter tag", [](KelFileSaver&) {}, [](KelFileSaver& s) { return s.SaveTag("VEOTX"); }, "four printable"},
        {"control byte in tag", [](KelFileSaver&) {}, [](KelFileSaver& s) { return s.SaveTag("VE\x01T"); },
         "four printable"},
        {"null tag", [](KelFileSaver&) {}, [](KelFileSaver& s) { return s.SaveTag(nullptr); }, "got null"},
        {"tag used twice", block("VEOT"), [](KelFileSaver& s) { return s.SaveTag("VEOT"); }, "written twice"},
        {"size before tag", [](KelFileSaver&) {}, [](KelFileSaver& s) { return s.SaveBlockSize(4); }, "before its tag"},
        {"size given twice",
         [](KelFileSaver& s) {
             s.SaveTag("VEOT");
             s.SaveBlockSize(4);
         },
         [](KelFileSaver& s) { return s.SaveBlockSize(4); }, "given twice"},
        {"data before size", [](KelFileSaver& s) { s.SaveTag("VEOT"); },
         [&](KelFileSaver& s) { return s.SaveDataToFile(four, 4); }, "before its size"},
        {"more data than declared",
         [&](KelFileSaver& s) {
             s.SaveTag("VEOT");
             // The excess is judged on the running total, not on one call: 4 bytes are accepted
             // against the declared 6, then 4 more would make 8, which is the figure the message
             // reports.
             s.SaveBlockSize(6);
             s.SaveDataToFile(four, 4);
         },
         [&](KelFileSaver& s) { return s.SaveDataToFile(four, 4); }, "declared 6 bytes but is given 8"},
        {"next tag before the block is full",
         [&](KelFileSaver& s) {
             // Eight bytes are promised and none given, so the next tag is refused, and the
             // message names the unfinished block VEOT rather than the new VECV.
             s.SaveTag("VEOT");
             s.SaveBlockSize(8);
         },
         [](KelFileSaver& s) { return s.SaveTag("VECV"); }, "before block \"VEOT\" was complete"},
        {"null data",
         [](KelFileSaver& s) {
             s.SaveTag("VEOT");
             s.SaveBlockSize(4);
         },
         [](KelFileSaver& s) { return s.SaveDataToFile(nullptr, 4); }, "null data"},
    };
    for (const SaverMisuse& c : cases) {
        SCOPED_TRACE(c.name);
        KelFileSaver saver;
        // The return values of the preparing calls are dropped inside the lambdas, so the Failed()
        // check that follows is what catches a row whose prefix is itself refused.
        c.good(saver);
        ASSERT_FALSE(saver.Failed()) << saver.Error();
        // This snapshot is taken after the good calls, so the two later comparisons show that
        // neither the refused call nor the one after it adds a byte, not even part of a block
        // header.
        const Bytes before = BlocksOf(saver);
        EXPECT_EQ(c.bad(saver), -1);
        EXPECT_TRUE(saver.Failed());
        EXPECT_THAT(saver.Error(), HasSubstr(c.message));
        EXPECT_EQ(BlocksOf(saver), before);
        // A failed saver takes nothing more.
        EXPECT_EQ(saver.SaveTag("ZZZZ"), -1);
        // ZZZZ is a well-formed tag not used in any row, so its refusal can only come from the
        // saver's failed state and not from the tag.
        EXPECT_EQ(BlocksOf(saver), before);
    }
}

TEST(BlockSaver, DataOfABlockMayComeInPieces) {
    KelFileSaver saver;
    const unsigned char a[2] = {1, 2}, b[3] = {3, 4, 5};
    EXPECT_EQ(saver.SaveTag("ABCD"), 0);
    EXPECT_EQ(saver.SaveBlockSize(5), 0);
    EXPECT_EQ(saver.SaveDataToFile(a, 2), 0);
    // No call ends a block: it stays open while 2 of its 5 bytes are in and closes by itself when
    // the second piece brings the total to 5.
    EXPECT_TRUE(saver.BlockOpen());
    EXPECT_EQ(saver.SaveDataToFile(b, 3), 0);
    EXPECT_FALSE(saver.BlockOpen());
    EXPECT_EQ(BlocksOf(saver), Block("ABCD", {1, 2, 3, 4, 5}));
}

// `message` is matched as a fragment, so a row may give just the part that matters. The table of
// malformed names and links further down uses this type too.
struct OpenCase {
    const char* name;
    Bytes blocks;
    const char* message;
};

// A block is an 8-byte header, a 4-byte tag and a 4-byte little-endian size, followed by its data.
// VEOT with 4 data bytes therefore takes 12, and the block after it starts at 100 + 12 = 112. In
// the repeated-tag row two empty blocks take 8 bytes each, which puts the third at 100 + 16 = 116.
TEST(BlockLoader, RejectsBlocksThatDoNotFillTheChannelExactly) {
    // The blocks lie at offset 100 of a file; messages give file offsets.
    const OpenCase cases[] = {
        {"truncated block header", Concat({Block("VEOT", {1, 2, 3, 4}), Bytes{'V', 'E', 'C'}}),
         "offset 112: block header truncated: 3 of 8 bytes left"},
        {"size past the end of the channel",
         Concat({Block("VEOT", {1, 2, 3, 4}), Bytes{'V', 'E', 'C', 'V', 13, 0, 0, 0}, Bytes(12, 0)}),
         "offset 112: block \"VECV\" declares 13 bytes but only 12 are left"},
        {"huge size", Bytes{'V', 'E', 'O', 'T', 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4},
         "offset 100: block \"VEOT\" declares 4294967295 bytes but only 4 are left"},
        {"unprintable tag", Block("V\x7F\x00T", {}), "offset 100: block tag \"V\\x7F\\x00T\" is not printable"},
        {"tag twice", Concat({Block("VEOT", {}), Block("VECV", {}), Block("VEOT", {})}),
         "offset 116: block \"VEOT\" appears twice (first at offset 100)"},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        KelFileLoader loader;
        std::string error;
        EXPECT_FALSE(loader.Open(c.blocks.data(), c.blocks.size(), 100, &error));
        EXPECT_THAT(error, HasSubstr(c.message));
        // Several rows begin with a sound VEOT block. It must not be found either: a failed Open
        // leaves no partial index to load from.
        EXPECT_FALSE(loader.GetInfoIfTag("VEOT"));
    }
}

TEST(BlockLoader, FindsBlocksByTagAndCopiesExactlyTheirSize) {
    const Bytes blocks = Concat({Block("AAAA", {1, 2, 3}), Block("BBBB", {}), Block("CCCC", {9})});
    KelFileLoader loader;
    std::string error;
    ASSERT_TRUE(loader.Open(blocks.data(), blocks.size(), 40, &error)) << error;

    std::array<unsigned char, 8> buffer;
    // The buffer is larger than the 3-byte block and filled with a marker, so a copy that wrote
    // past the block's size would show in the last five bytes.
    buffer.fill(0xAA);
    ASSERT_TRUE(loader.GetInfoIfTag("CCCC"));  // any order
    // Each successful lookup replaces the current block, so the size, offset and copy below belong
    // to AAAA and not to CCCC. The offset is that of the block's header, 40 + 0, not of its data
    // at 48.
    ASSERT_TRUE(loader.GetInfoIfTag("AAAA"));
    EXPECT_EQ(loader.GetTagDataSize(), 3u);
    EXPECT_EQ(loader.CurrentBlockOffset(), 40u);
    EXPECT_TRUE(loader.CopyTagDataToPointer(buffer.data()));
    EXPECT_EQ(buffer, (std::array<unsigned char, 8>{1, 2, 3, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}));

    ASSERT_TRUE(loader.GetInfoIfTag("BBBB"));
    EXPECT_EQ(loader.GetTagDataSize(), 0u);
    // An empty block has nothing to copy, so a null destination is accepted and the copy still
    // counts as a success.
    EXPECT_TRUE(loader.CopyTagDataToPointer(nullptr));

    // A miss leaves no current block: nothing is copied.
    EXPECT_FALSE(loader.GetInfoIfTag("DDDD"));
    // A tag must match in full; the first three letters of AAAA do not find it.
    EXPECT_FALSE(loader.GetInfoIfTag("AAA"));
    // A miss reports size 0, just as the empty block BBBB did. A caller has to tell the two apart
    // by the result of GetInfoIfTag or of the copy, not by the size.
    EXPECT_EQ(loader.GetTagDataSize(), 0u);
    buffer.fill(0x55);
    EXPECT_FALSE(loader.CopyTagDataToPointer(buffer.data()));
    EXPECT_EQ(buffer[0], 0x55);
}

// A channel that goes on after a refused block fails again; the message
// kept is the first, which names the block that failed where it lies.
TEST(BlockErrors, TheFirstOfTwoFailuresIsTheOneKept) {
    // AAAA lies at 40 and BBBB at 40 + 8 + 3 = 51. Neither holds the 4 bytes asked for below, so
    // both reads fail, and an error that kept the later failure would name offset 51.
    const Bytes blocks = Concat({Block("AAAA", {1, 2, 3}), Block("BBBB", {4, 5})});
    KelFileLoader loader;
    std::string error;
    ASSERT_TRUE(loader.Open(blocks.data(), blocks.size(), 40, &error)) << error;
    unsigned char four[4] = {};
    EXPECT_EQ(Kel_ReadFixedBlock(loader, "AAAA", four, 4), -1);
    EXPECT_EQ(Kel_ReadFixedBlock(loader, "BBBB", four, 4), -1);
    EXPECT_TRUE(loader.Failed());
    EXPECT_STREQ(loader.Error(), "offset 40: block \"AAAA\": holds 3 bytes, expected 4");

    KelFileSaver saver;
    EXPECT_EQ(saver.SaveTag("VEO"), -1);
    // Fail() is also how code outside the saver reports its own errors; it too must leave an
    // earlier message in place.
    saver.Fail("a link refers to a channel outside the saved graph");
    EXPECT_TRUE(saver.Failed());
    EXPECT_STREQ(saver.Error(), "a block tag must be four printable ASCII characters, got \"VEO\"");
}

TEST(BasePart, NameAndLinksRoundTripByPositionInTheGroup) {
    // The host and its scope are declared before the channels, here and in the tests below, so
    // they are destroyed after them.
    NiceMock<MockHost> host;
    Kel_HostScope scope(&host);
    Kel_FloatChannel parent, a;
    Vop_VectorChannel b;
    parent.SetChannelName("Parent");
    parent.LinkChild(vop::VectorChannelGuid, 3, &b);
    parent.LinkChild(vop::FloatChannelGuid, 0, &a);
    // A link's key is its GUID together with its index, so this call leaves the parent with two
    // links, which is the count checked after the load.
    parent.LinkChild(vop::FloatChannelGuid, 0, &a);  // same key: replaced, not added
    // A link is saved as its child's position in this list: a is 0, parent 1 and b 2. The loading
    // group must list the counterparts in the same order, because position 2 is then looked up
    // there and gives loadedB.
    Kel_ChannelGroup saved(ChannelList{&a, &parent, &b});
    const Bytes blocks = SaveBlocks(parent, &saved);

    Kel_FloatChannel loadedParent, loadedA;
    Vop_VectorChannel loadedB;
    Kel_ChannelGroup loading(ChannelList{&loadedA, &loadedParent, &loadedB});
    ASSERT_TRUE(LoadBlocks(loadedParent, blocks, &loading));
    EXPECT_STREQ(loadedParent.GetChannelName(), "Parent");
    ASSERT_EQ(loadedParent.GetLinks().size(), 2u);
    EXPECT_EQ(loadedParent.FindLinkedChild(vop::VectorChannelGuid, 3), &loadedB);
    EXPECT_EQ(loadedParent.FindLinkedChild(vop::FloatChannelGuid, 0), &loadedA);
}

// One link entry: GUID, index, child position.
Bytes LinkEntry(const GUID& link, std::int32_t index, std::uint32_t position) {
    Bytes out;
    AppendU32(out, link.Data1);
    // Data2 and Data3 are 16-bit fields written low byte first. With Data1 before them and the 8
    // bytes of Data4 after, the GUID takes 16 bytes, and the index and position bring an entry to
    // 24.
    for (unsigned half : {unsigned{link.Data2}, unsigned{link.Data3}}) {
        out.push_back(static_cast<unsigned char>(half));
        out.push_back(static_cast<unsigned char>(half >> 8));
    }
    out.insert(out.end(), link.Data4, link.Data4 + 8);
    // The cast keeps the bits of a negative index, so -3 goes into the file as 0xFFFFFFFD and can
    // be used to test the loader's sign check.
    AppendU32(out, static_cast<std::uint32_t>(index));
    AppendU32(out, position);
    return out;
}

// The count is written as given and not taken from `entries`, so a test can declare a false one: a
// count of 1000 with one entry gives the "1000 links in 24 bytes" case.
Bytes Links(std::uint32_t count, std::initializer_list<Bytes> entries) {
    Bytes out;
    AppendU32(out, count);
    return Concat({out, Concat(entries)});
}

// Links past the three a channel holds in place save and load like the
// first; a load replaces every link the channel held, with more links or
// with fewer, and leaves none of the old ones to be found.
TEST(BasePart, LinksPastTheFirstThreeRoundTripAndALoadReplacesEveryLink) {
    NiceMock<MockHost> host;
    Kel_HostScope scope(&host);
    Vop_VectorChannel c0, c1, c2, c3, c4;
    Vop_VectorChannel* const children[] = {&c0, &c1, &c2, &c3, &c4};
    Kel_FloatChannel parent;
    for (int i = 0; i < 5; ++i) parent.LinkChild(vop::VectorChannelGuid, i, children[i]);
    Kel_ChannelGroup saved(ChannelList{&parent, &c0, &c1, &c2, &c3, &c4});
    const Bytes five = SaveBlocks(parent, &saved);

    Kel_FloatChannel loaded;
    // Index 9 does not occur in the saved links. If the load merged its links with the old ones
    // instead of replacing them, this one would still be found.
    loaded.LinkChild(vop::VectorChannelGuid, 9, &c0);
    Kel_ChannelGroup loading(ChannelList{&loaded, &c0, &c1, &c2, &c3, &c4});
    ASSERT_TRUE(LoadBlocks(loaded, five, &loading));
    ASSERT_EQ(loaded.GetLinks().size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(loaded.FindLinkedChild(vop::VectorChannelGuid, i), children[i]) << i;
    EXPECT_EQ(loaded.FindLinkedChild(vop::VectorChannelGuid, 9), nullptr);

    // The loaded channel itself has position 0 in the group, so position 3 is c2, now the only
    // link, under index 2. The block stands alone: neither a name block nor a value block is
    // needed for the load to succeed.
    ASSERT_TRUE(LoadBlocks(loaded, Block("KLNK", Links(1, {LinkEntry(vop::VectorChannelGuid, 2, 3)})), &loading));
    ASSERT_EQ(loaded.GetLinks().size(), 1u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(loaded.FindLinkedChild(vop::VectorChannelGuid, i), i == 2 ? &c2 : nullptr) << i;
    }
}

// The group holds f at position 0 and v at position 1. A vector link to position 0 is thus refused
// for its kind, and one to position 7 because it is past the end. Offset 25 in the expected
// message is the 13-byte name block, the 8-byte KLNK header and the 4-byte count, after which the
// first entry starts.
TEST(BasePart, MalformedNameOrLinksFailTheLoadAndChangeNothing) {
    NiceMock<MockHost> host;
    Kel_HostScope scope(&host);
    Kel_FloatChannel f;
    Vop_VectorChannel v;
    const OpenCase cases[] = {
        {"zero byte in the name", Block("KNAM", {'a', 0, 'b'}),
         "offset 0: block \"KNAM\": the channel name holds a zero byte"},
        {"link count too short", Block("KLNK", {1, 0}), "holds 2 bytes, too few for the link count"},
        {"link count larger than the block", Block("KLNK", Links(1000, {LinkEntry(vop::VectorChannelGuid, 0, 1)})),
         "declares 1000 links in 24 bytes"},
        {"absurd link count", Block("KLNK", Links(0xFFFFFFFF, {})), "declares 4294967295 links in 0 bytes"},
        {"child past the group", Block("KLNK", Links(1, {LinkEntry(vop::VectorChannelGuid, 0, 7)})),
         "link 0 (9D045960-EAC2-4C40-9BBF-10F32F7FA305, index 0) at offset 25 refers to channel 7, but the file "
         "holds 2 channels"},
        {"negative index", Block("KLNK", Links(1, {LinkEntry(vop::VectorChannelGuid, -3, 1)})),
         "a link index must not be negative"},
        {"child of the wrong kind", Block("KLNK", Links(1, {LinkEntry(vop::VectorChannelGuid, 0, 0)})),
         "to channel 0: a vector link needs a vector channel"},
        {"repeated link",
         Block("KLNK", Links(2, {LinkEntry(vop::FloatChannelGuid, 1, 0), LinkEntry(vop::FloatChannelGuid, 1, 0)})),
         "repeats an earlier link"},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh channel for each row, given a name, a link and a value that differ from those in
        // the file, so that any part taken from a refused load is noticed.
        Kel_FloatChannel channel;
        channel.SetChannelName("Before");
        channel.LinkChild(vop::FloatChannelGuid, 0, &f);
        channel.SetValue(2.0f);
        Kel_ChannelGroup group(ChannelList{&f, &v});
        // The link cases follow a good name block (13 bytes), which must not
        // be taken either.
        const bool ownName = std::memcmp(c.blocks.data(), "KNAM", 4) == 0;
        // A row that brings its own KNAM block gets no second one, since Open refuses a repeated
        // tag and the row would then never reach LoadChannel.
        const Bytes name = ownName ? Bytes{} : Block("KNAM", {'A', 'f', 't', 'e', 'r'});
        // The value block is sound and comes last. The channel must still keep 2.0 and not take
        // 5.0, so a bad name or link has to stop the value from being stored as well.
        const Bytes blocks = Concat({name, c.blocks, Block("FLTV", BytesOf(5.0f))});
        KelFileLoader loader;
        std::string error;
        // The block framing is correct in every row, so Open must succeed; the faults lie inside
        // the blocks and are found only by LoadChannel.
        ASSERT_TRUE(loader.Open(blocks.data(), blocks.size(), 0, &error)) << error;
        EXPECT_FALSE(channel.LoadChannel(loader, &group));
        EXPECT_TRUE(loader.Failed());
        EXPECT_THAT(loader.Error(), HasSubstr(c.message));
        EXPECT_STREQ(channel.GetChannelName(), "Before");
        EXPECT_EQ(channel.GetLinks().size(), 1u);
        EXPECT_EQ(channel.GetFloat(), 2.0f);
    }
}

// Each value channel, loaded from a block of the wrong size, fails and
// keeps its value; from the right size it takes the saved bits.
TEST(ValueChannels, RoundTripBitForBitAndRejectWrongSizes) {
    NiceMock<MockHost> host;
    Kel_HostScope scope(&host);
    // A NaN compares unequal even to itself, and its low bits are lost if it is replaced by a
    // standard NaN, so the checks below compare bit patterns instead of floats.
    const float nan = FromBits(0x7FC0BEEF);

    Kel_FloatChannel f;
    f.SetValue(nan);
    Kel_FloatChannel f2;
    ASSERT_TRUE(LoadBlocks(f2, SaveBlocks(f)));
    EXPECT_EQ(Bits(f2.GetFloat()), 0x7FC0BEEFu);
    EXPECT_FALSE(LoadBlocks(f2, Block("FLTV", {0, 0})));
    EXPECT_EQ(Bits(f2.GetFloat()), 0x7FC0BEEFu);

    Kel_MatrixChannel m;
    D3DXMATRIX value = IdentityMatrix();
    // Negative zero equals positive zero as a float, so only the byte comparison below would
    // notice a lost sign.
    value._42 = -0.0f;
    value._13 = nan;
    m.SetValue(value);
    Kel_MatrixChannel m2;
    ASSERT_TRUE(LoadBlocks(m2, SaveBlocks(m)));
    EXPECT_EQ(BytesOf(m2.GetMatrix()), BytesOf(value));
    // One float short: 15 floats take 60 bytes where the 16 of a matrix take 64. The zeros would
    // also overwrite the value visibly if any of them were stored.
    EXPECT_FALSE(LoadBlocks(m2, Block("MTXV", Bytes(60, 0))));
    EXPECT_EQ(BytesOf(m2.GetMatrix()), BytesOf(value));

    Kel_ObjectChannel o;
    o.SetVectors(Vec(1, -0.0f, nan), Vec(4, 5, 6));
    Kel_ObjectChannel o2;
    ASSERT_TRUE(LoadBlocks(o2, SaveBlocks(o)));
    EXPECT_THAT(o2.GetFirstVector(), BitsEq(Vec(1, -0.0f, nan)));
    EXPECT_THAT(o2.GetSecondVector(), BitsEq(Vec(4, 5, 6)));
    // Twelve bytes are one vector where the channel saves two. Half a value must not be accepted
    // as the first vector alone.
    EXPECT_FALSE(LoadBlocks(o2, Block("OBJV", Bytes(12, 0))));
    EXPECT_THAT(o2.GetSecondVector(), BitsEq(Vec(4, 5, 6)));

    Vop_VectorChannel v;
    v.SetVector(Vec(nan, -0.0f, 7));
    Vop_VectorChannel v2;
    ASSERT_TRUE(LoadBlocks(v2, SaveBlocks(v)));
    EXPECT_THAT(v2.GetVector(), BitsEq(Vec(nan, -0.0f, 7)));
    // Here the block is too long, 16 bytes against the 12 of a vector: surplus bytes are refused,
    // not ignored.
    EXPECT_FALSE(LoadBlocks(v2, Block("VCSV", Bytes(16, 0))));
    EXPECT_THAT(v2.GetVector(), BitsEq(Vec(nan, -0.0f, 7)));
}

}  // namespace
