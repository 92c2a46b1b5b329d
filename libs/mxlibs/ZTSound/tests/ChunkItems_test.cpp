// Binary and preset chunk items: frame layouts, write delegates (immediate, deferred, broken),
// export callbacks, listeners taking the payload, copies; controller pages and automation
// parameters.
#include <gtest/gtest.h>

#include "ContextListener_SOUND.h"
#include "IStorage_GP.h"
#include "PayloadTestSupport.h"

namespace ZT::SOUND::TEST {
namespace {

using ChunkItemTest = PayloadTest;
using ZT::GP::Stream;

// Builds a delegate whose output is easy to check: byte i holds i modulo 256. The optional counter
// is captured as a pointer and must outlive the delegate.
ChunkWriteDelegate writesBytes(uint32_t n, int* calls = nullptr)
{
    return [n, calls](Stream& s) {
        if (calls)
            ++*calls;
        for (uint32_t i = 0; i < n; ++i)
            s.writeU8(uint8_t(i));
        return true;
    };
}

TEST_F(ChunkItemTest, NewChunkItemsHaveTheirExactFrames)
{
    // 20 bytes of class head, 24 of Item's frame, two u32 markers, the u64 payload size and a u32
    // trailer make 64.
    const Bytes binary = frameOf(writeToBytes(BinaryChunkItem()));
    EXPECT_EQ(binary, ByteBuilder().u64(64).text("DSTZ").u32(104).u32(1).itemFrame().u32(1).u32(1).u64(0).u32(0).get());
    const Bytes preset = frameOf(writeToBytes(PresetChunkItem()));
    // One more marker before the size and one more u32 at the end make 72. The payload size
    // therefore sits at offset 56 and the payload starts at 64, which the tests below rely on.
    EXPECT_EQ(preset,
              ByteBuilder().u64(72).text("DSTZ").u32(109).u32(1).itemFrame().u32(1).u32(1).u32(1).u64(0).u32(0).u32(0).get());

    PresetChunkItem back;
    ASSERT_EQ(readInto(back, writeToBytes(PresetChunkItem())), ResultType::eOk);
    EXPECT_FALSE(back.getChunk().hasPayload());
    // The callback would return true, so the false result shows that an empty chunk is not offered
    // for export.
    EXPECT_FALSE(back.exportPresetChunk([](Stream&, unsigned long long) { return true; }));
}

TEST_F(ChunkItemTest, ImmediateDelegateFillsAGrowingBufferAndExportsItsSize)
{
    PresetChunkItem item;
    ASSERT_TRUE(item.setWriteDelegate(writesBytes(3000), false));
    EXPECT_EQ(item.getChunk().getSize(), 3000u);
    EXPECT_EQ(item.getChunk().getStream().m_storage.getSize(), 4096u);  // 1024 doubled twice
    EXPECT_EQ(prop(item, "binary-chunk-size"), "3000");

    const Bytes frame = frameOf(writeToBytes(item));
    ASSERT_EQ(frame.size(), 72u + 3000u);
    EXPECT_EQ(readU64At(frame, 56), 3000u);
    // The payload's last byte: 2999 modulo 256 is 183, so this also shows that nothing was cut off
    // or moved while the buffer grew.
    EXPECT_EQ(frame[64 + 2999], uint8_t(2999));

    // Both start values differ from the expected ones, so a callback that was not called would be
    // noticed. Reading 0 first shows that the stream is handed over at the payload's start.
    unsigned long long handed = 0;
    uint8_t first = 0xFF;
    EXPECT_TRUE(item.exportPresetChunk([&](Stream& s, unsigned long long size) {
        handed = size;
        first = s.readU8();
        return true;
    }));
    EXPECT_EQ(handed, 3000u);
    EXPECT_EQ(first, 0);

    PresetChunkItem back;
    ASSERT_EQ(readInto(back, writeToBytes(item)), ResultType::eOk);
    EXPECT_EQ(back.getChunk().getSize(), 3000u);
}

// Passing true puts the delegate off until the item is written, and the success of that write uses
// it up. Two writes follow to tell the cases apart: the first frame has 72 + 10 bytes, the second
// is that of an empty chunk.
TEST_F(ChunkItemTest, DeferredDelegateRunsForOneSuccessfulWriteOnly)
{
    PresetChunkItem item;
    int calls = 0;
    ASSERT_TRUE(item.setWriteDelegate(writesBytes(10, &calls), true));
    const Bytes first = frameOf(writeToBytes(item));
    const Bytes second = frameOf(writeToBytes(item));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(readU64At(first, 56), 10u);
    EXPECT_EQ(first.size(), 82u);
    // After the delegate ran the chunk holds no buffer: its stale size is not written.
    EXPECT_EQ(readU64At(second, 56), 0u);
    EXPECT_EQ(second.size(), 72u);

    // A delegate that fails is kept for a later attempt; the item reports 8.
    PresetChunkItem failing;
    int tries = 0;
    // Returns false on the first call and true on the second, so both attempts run through one
    // delegate. It writes nothing, which is a valid empty payload.
    ASSERT_TRUE(failing.setWriteDelegate([&](Stream&) { return ++tries > 1; }, true));
    ResultType r;
    writeToBytes(failing, &r);
    EXPECT_EQ(r, ResultType::eFailed);
    writeToBytes(failing, &r);
    EXPECT_EQ(r, ResultType::eOk);
    EXPECT_EQ(tries, 2);
}

// Covers a delegate that reports success although the stream position contradicts it. The failure
// has to come from comparing positions, since the return value is true.
TEST_F(ChunkItemTest, DelegateThatLeavesSizesDisagreeingFailsTheWrite)
{
    const ChunkWriteDelegate seeksBack = [](Stream& s) {
        s.getStorage()->seek64(-20, ZT::GP::IStorage::eSeekCurrent);  // before its own start
        return true;
    };
    PresetChunkItem deferred;
    ASSERT_TRUE(deferred.setWriteDelegate(seeksBack, true));
    ResultType r;
    writeToBytes(deferred, &r);
    EXPECT_EQ(r, ResultType::eFailed);

    PresetChunkItem immediate;
    // An empty delegate is refused at once and leaves the item usable: it still writes the plain
    // 72-byte frame.
    EXPECT_FALSE(immediate.setWriteDelegate(ChunkWriteDelegate(), false));  // empty delegate
    EXPECT_EQ(immediate.getChunk().getPayloadSize(), 0u);
    EXPECT_EQ(frameOf(writeToBytes(immediate)).size(), 72u);
}

TEST_F(ChunkItemTest, DamagedChunkFramesFailWithTheirResults)
{
    PresetChunkItem item;
    ASSERT_TRUE(item.setWriteDelegate(writesBytes(16), false));
    const Bytes good = writeToBytes(item);
    // The item's own class frame starts 40 bytes into the written stream, so the offsets below are
    // this base plus the place within the frame.
    const size_t frame = 40;
    // wide selects an 8-byte patch for the payload size; the other fields take 4 bytes.
    struct Case {
        const char* what;
        size_t at;
        uint64_t value;
        bool wide;
        uint32_t result;
    };
    // The 16-byte payload makes the frame 88 bytes long, so its last u32 is at 72 + 16 - 4 = 84. A
    // size of 2^30 is merely too large, while 2^63 would turn negative in signed 64-bit
    // arithmetic; both have to be refused.
    const Case cases[] = {
        {"chunk tag 1", frame + 72 + 16 - 4, 1, false, 15},
        {"preset chunk marker 2", frame + 48, 2, false, 8},
        {"binary chunk marker 0", frame + 52, 0, false, 8},
        {"size beyond the frame", frame + 56, 1u << 30, true, 8},
        {"size of 2^63", frame + 56, 1ull << 63, true, 8},
        {"data version 3", frame + 44, 3, false, 6},
    };
    // Each case patches a fresh copy of the good bytes and reads into a new item, so a result
    // comes from one damaged field alone.
    for (const Case& c : cases) {
        Bytes bad = good;
        if (c.wide)
            putU64At(bad, c.at, c.value);
        else
            putU32At(bad, c.at, uint32_t(c.value));
        PresetChunkItem back;
        EXPECT_EQ(readInto(back, bad).getCode(), c.result) << c.what;
    }
}

// Takes chunk payloads on reading and writes a fixed one on writing.
class PayloadListener : public ReadContextListener, public WriteContextListener {
public:
    // The notifications about items and children are ignored; the payload hooks below do the work.
    void onItemReadInitiated(Item&, ReadContext&) override {}
    void onChildrenReadInitiated(Item&, ReadContext&) override {}
    void onChildrenReadCompleted(Item&, ReadContext&) override {}
    void onItemReadCompleted(Item&, ReadContext&) override {}
    void onItemWriteInitiated(const Item&, WriteContext&) override {}
    void onChildrenWriteInitiated(const Item&, WriteContext&) override {}
    void onChildrenWriteCompleted(const Item&, WriteContext&) override {}
    void onItemWriteCompleted(const Item&, WriteContext&) override {}
    bool takesChunkPayload() override { return true; }
    // Consumes exactly size bytes, which leaves the stream at the fields behind the payload for
    // the item to go on reading.
    bool readChunkPayload(Stream& in, uint64_t size) override
    {
        m_uSize = size;
        for (uint64_t i = 0; i < size; ++i)
            in.readU8();
        return true;
    }
    bool writeChunkPayload(Stream& out) override
    {
        // Four bytes, against the five held by the item in the test, so the stored size tells
        // whose payload was written.
        out.writeU32(0xABCD);
        return true;
    }
    uint64_t m_uSize = 0;
};

TEST_F(ChunkItemTest, PayloadHandedToAListenerCannotBeWrittenWithoutOne)
{
    PresetChunkItem item;
    ASSERT_TRUE(item.setWriteDelegate(writesBytes(5), false));
    PayloadListener listener;
    WriteContext wctx;
    wctx.m_pContextListener = &listener;
    const Bytes viaListener = frameOf(writeToBytes(item, nullptr, &wctx));
    EXPECT_EQ(readU64At(viaListener, 56), 4u);

    // Written without the listener, so these bytes carry the item's own five-byte payload.
    const Bytes stored = writeToBytes(item);
    PresetChunkItem back;
    ByteReader in(stored);
    ReadContext rctx;
    rctx.m_pContextListener = &listener;
    // The listener takes the bytes during this read, so the item knows that a payload exists but
    // does not hold it.
    ASSERT_EQ(back.read(in.stream(), rctx), ResultType::eOk);
    EXPECT_EQ(listener.m_uSize, 5u);
    EXPECT_TRUE(back.getChunk().isPayloadElsewhere());
    ResultType r;
    // No listener is given this time, so nobody can supply the payload and the write must fail
    // instead of storing an empty chunk. The frame size of 56 is 16 short of an empty item's 72:
    // the u64 size and the two closing u32 fields are absent.
    const Bytes written = writeToBytes(back, &r);
    EXPECT_EQ(r, ResultType::eFailed);
    // The frame ends after the two chunk markers.
    EXPECT_EQ(readU64At(written, 40), 20u + 24 + 4 + 4 + 4);
}

// Cloning goes through the Item interface, so the test also covers that a copy keeps its concrete
// type's chunk and not just the common part.
TEST_F(ChunkItemTest, CopiesKeepPayloadSizeAndTrailer)
{
    PresetChunkItem item;
    ASSERT_TRUE(item.setWriteDelegate(writesBytes(7), false));
    item.getChunk().setTrailer(0x5EED);
    std::unique_ptr<Item> copy = item.clone();
    auto& chunk = static_cast<PresetChunkItem&>(*copy).getChunk();
    EXPECT_EQ(chunk.getSize(), 7u);
    EXPECT_EQ(chunk.getTrailer(), 0x5EEDu);
    EXPECT_EQ(Bytes(chunk.getData(), chunk.getData() + 7), Bytes({0, 1, 2, 3, 4, 5, 6}));

    // The payload is still in memory, but an item marked as not loaded shows neither its size
    // property nor its chunk.
    item.setNotLoaded(true);
    EXPECT_EQ(prop(item, "binary-chunk-size"), "<missing>");
    EXPECT_FALSE(item.exportPresetChunk([](Stream&, unsigned long long) { return true; }));
}

// ---- controller pages and automation parameters ------------------------------------------

TEST_F(ChunkItemTest, EmptyControllerAssignmentsIsFiftySixBytes)
{
    ControllerAssignments item;
    // 20 bytes of class head, 24 of Item's frame, then data version, collection marker and a group
    // count of 0.
    EXPECT_EQ(frameOf(writeToBytes(item)),
              ByteBuilder().u64(56).text("DSTZ").u32(121).u32(1).itemFrame().u32(1).u32(1).u32(0).get());
    Properties props;
    item.exportProperties(props);
    EXPECT_EQ(props.size(), 0u);
}

TEST_F(ChunkItemTest, ControllerPagesHaveTheirLayoutAndProperties)
{
    ControllerAssignments item;
    auto group = std::make_unique<ControllerGroupAssignments>();
    group->m_strName = "P";
    auto a = std::make_unique<ControllerAssignment>();
    a->m_strName = ControllerAssignment::getReservedAutonameString();
    a->m_fMin = 0.25f;
    a->m_fMax = 0.75f;
    a->m_uClientIndex = 3;
    a->m_uHostIndex = 9;
    group->m_aAssignments.push_back(std::move(a));
    item.getControllerGroups().m_aGroups.push_back(std::move(group));

    // Writes the collection alone, without the item's frames, so the expected bytes begin at its
    // marker.
    ZT::GP::MemoryStream ms;
    ms.m_storage.init(ZT::GP::IStorage::eReadWrite, size_t(512), 1.0f);
    item.getControllerGroups().write(ms);
    const Bytes pages(ms.getData(), ms.getData() + ms.getDataLength());
    ByteBuilder expected;
    // The group name is one unit, 'P', and the reserved autoname text has 14, each length standing
    // before its UTF-16 units.
    expected.u32(1).u32(1).u32(1).u32(1).u32(1).u16('P').u32(1).u32(14);
    for (char c : std::string("<{[autoname]}>"))
        expected.u16(uint16_t(c));
    // The floats appear as their bit patterns, 0.25 and 0.75. The client index is stored before
    // the host index; the unequal values 3 and 9 would show a swap.
    expected.u32(0x3E800000).u32(0x3F400000).u32(3).u32(9);
    EXPECT_EQ(pages, expected.get());

    // Group and assignment numbers in the keys start at 0, and the field name follows the second
    // number without a dash.
    EXPECT_EQ(prop(item, "ctrl-0-0host-idx"), "9");
    EXPECT_EQ(prop(item, "ctrl-0-0client-idx"), "3");
    EXPECT_EQ(prop(item, "ctrl-0-0name"), "(autonaming)");
    EXPECT_EQ(prop(item, "ctrl-0-0min"), "0.25");
    EXPECT_EQ(prop(item, "ctrl-0-0max"), "0.75");

    ControllerAssignments back;
    ASSERT_EQ(readInto(back, writeToBytes(item)), ResultType::eOk);
    EXPECT_EQ(writeToBytes(back).size(), writeToBytes(item).size());
    ControllerAssignment& got = *back.getControllerGroups().m_aGroups.at(0)->m_aAssignments.at(0);
    EXPECT_TRUE(got.getUseAutonaming());
    // The reserved text is a marker and not a name to show, so asking for the name gives an empty
    // one.
    EXPECT_EQ(got.getAssignmentName(), "");
    // One added space is enough to end autonaming: the reserved text has to match as a whole, and
    // otherwise counts as an ordinary name.
    got.m_strName += " ";
    EXPECT_FALSE(got.getUseAutonaming());
    EXPECT_EQ(got.getAssignmentName(), "<{[autoname]}> ");
}

// Groups read before the damage stay in the collection although the item as a whole fails, so
// callers must look at the result and not at the group count.
TEST_F(ChunkItemTest, BadSecondGroupKeepsTheFirstAndFailsTheItem)
{
    ControllerAssignments item;
    for (int g = 0; g < 2; ++g) {
        auto group = std::make_unique<ControllerGroupAssignments>();
        group->m_aAssignments.push_back(std::make_unique<ControllerAssignment>());
        item.getControllerGroups().m_aGroups.push_back(std::move(group));
    }
    Bytes bytes = writeToBytes(item);
    // Collection at 40 + 48: marker, count, then group 0 (12 + 24 bytes), then group 1.
    const size_t secondAssignment = 40 + 48 + 8 + 36 + 12;
    // The offset comes to 144, the marker of the assignment inside the second group; the intact
    // group before it can be read completely.
    putU32At(bytes, secondAssignment, 2);
    ControllerAssignments back;
    EXPECT_EQ(readInto(back, bytes), ResultType::eFailed);
    EXPECT_EQ(back.getControllerGroups().m_aGroups.size(), 1u);

    // A count no stream could hold is refused before anything is reserved for it.
    Bytes huge = writeToBytes(item);
    putU32At(huge, 40 + 48 + 4, 0xFFFFFFFF);
    EXPECT_EQ(readInto(back, huge), ResultType::eFailed);
}

TEST_F(ChunkItemTest, AutomationParametersKeepTheirDescriptorsInOrder)
{
    AutomationParameters item;
    EXPECT_EQ(frameOf(writeToBytes(item)),
              ByteBuilder().u64(52).text("DSTZ").u32(120).u32(1).itemFrame().u32(1).u32(0).get());
    // Names and minimum values differ per descriptor, so a changed order would be noticed. The
    // maximum is left alone and must come back as its default, the largest finite float.
    for (int i = 0; i < 3; ++i) {
        ParameterDescriptor d;
        d.m_strName = "N" + std::to_string(i);
        d.m_strLabel = "dB";
        d.m_fMinValue = float(-i);
        item.m_aDescriptors.push_back(d);
    }
    const Bytes bytes = writeToBytes(item);
    AutomationParameters back;
    ASSERT_EQ(readInto(back, bytes), ResultType::eOk);
    ASSERT_EQ(back.m_aDescriptors.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back.m_aDescriptors[size_t(i)].m_strName, "N" + std::to_string(i));
        EXPECT_EQ(back.m_aDescriptors[size_t(i)].m_fMinValue, float(-i));
        EXPECT_EQ(back.m_aDescriptors[size_t(i)].m_fMaxValue, 3.40282347e+38f);
    }
    // Each descriptor: 4 + (4 + 4) + (4 + 4) + 12 = 32 bytes from 40 + 52.
    Bytes bad = bytes;
    putU32At(bad, 40 + 52 + 64, 2);  // the third marker
    AutomationParameters partial;
    EXPECT_EQ(readInto(partial, bad), ResultType::eFailed);
    // The two descriptors ahead of the damaged marker are kept, as with the controller groups.
    EXPECT_EQ(partial.m_aDescriptors.size(), 2u);
    Bytes oldItem = bytes;
    // Past the outer head at 40 + 20, Item's frame has a 20-byte head of its own, followed by its
    // version. A wrong version in that nested frame comes back as eFailed, unlike one in the chunk
    // item's own data version, which gives 6.
    putU32At(oldItem, 40 + 20 + 20, 2);  // Item's data version
    EXPECT_EQ(readInto(partial, oldItem), ResultType::eFailed);
}

}  // namespace
}  // namespace ZT::SOUND::TEST
