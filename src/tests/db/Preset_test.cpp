// Preset entries: equality, the sort order, the root test, the stream record (with legacy
// file-name records) and form C names.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FileName_GP.h"
#include "Init_EFK.h"
#include "MemoryStream_GP.h"
#include "NormalizedString_EFK.h"
#include "Preset_EFK.h"
#include "SoundInfo2_SOUND.h"
#include "WriteContext_SOUND.h"

using ZT::EFK::DB::Preset;
using ZT::GP::IStorage;
using ZT::GP::MemoryStream;
using ZT::SOUND::ItemUuid;

namespace {

Preset entry(const std::string& path, uint32_t uuid, bool factory = false, const std::string& name = "") {
    Preset p;
    p.path = path;
    p.uuid = ItemUuid(uuid);
    p.factory = factory;
    p.none = false;
    p.name = name;
    return p;
}

struct WriteStream : MemoryStream {
    WriteStream() { m_storage.init(IStorage::eReadWrite, size_t(64), size_t(64)); }
    std::string bytes() const { return std::string(reinterpret_cast<const char*>(getData()), getDataLength()); }
};

struct ReadStream : MemoryStream {
    explicit ReadStream(std::string data) : m_data(std::move(data)) {
        m_storage.init(IStorage::eRead, m_data.data(), m_data.size());
    }
    bool good() const { return m_storage.getState() == IStorage::eOpen || m_storage.getState() == IStorage::eAtEnd; }
    std::string m_data;
};

// Product names as the framework's start-up sets them; they differ so that the two root
// tests can be told apart.
class PresetTest : public testing::Test {
protected:
    void SetUp() override {
        ZT::EFK::Lib::Config config;
        config.productName = "Mirel EQ";
        config.systemProductName = "Mirel EQ Factory";
        config.appSignature = 0x5A742438;
        ASSERT_TRUE(ZT::EFK::Lib::init(config));
    }
    void TearDown() override { ZT::EFK::Lib::deInit(); }
};

TEST_F(PresetTest, EqualityTakesPathAndUuidOnly) {
    EXPECT_EQ(entry("/u/Mirel EQ/A.ztfx", 1, false, "A"), entry("/u/Mirel EQ/A.ztfx", 1, true, "Other name"));
    EXPECT_EQ(entry("/u/Mirel EQ//A.ztfx", 1), entry("/u/Mirel EQ/A.ztfx", 1));  // same path, other spelling
    EXPECT_NE(entry("/u/Mirel EQ/A.ztfx", 1), entry("/u/Mirel EQ/A.ztfx", 2));  // two presets in one file
    EXPECT_NE(entry("/u/Mirel EQ/A.ztfx", 1), entry("/u/Mirel EQ/a.ztfx", 1));
    Preset indexed = entry("/u/Mirel EQ/A.ztfx", 1);
    indexed.index = 7;
    EXPECT_EQ(indexed, entry("/u/Mirel EQ/A.ztfx", 1));
    const Preset a, b;
    EXPECT_NE(a, b);  // each default entry draws its own uuid
    EXPECT_TRUE(a.factory && a.none);
    EXPECT_EQ(a.index, 0u);
}

TEST_F(PresetTest, RootTestFollowsTheFactoryFlag) {
    struct Case {
        const char* path;
        bool factory;
        bool inRoot;
    };
    const Case cases[] = {
        {"/docs/Velmora Audioworks/Mirel EQ/Warm.ztfx", false, true},
        {"/docs/Velmora Audioworks/Mirel EQ/Sub/Warm.ztfx", false, false},
        {"/data/Velmora Audioworks/Mirel EQ Factory/Warm.ztfx", true, true},
        {"/data/Velmora Audioworks/Mirel EQ Factory/Warm.ztfx", false, false},
        {"/docs/Velmora Audioworks/Mirel EQ/Warm.ztfx", true, false},
        {"/docs/Mirel EQ.bank/Warm.ztfx", false, true},  // the folder's stem
        {"/docs/mirel eq/Warm.ztfx", false, false},      // bytewise
        {"Warm.ztfx", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(entry(c.path, 1, c.factory).isInRoot(), c.inRoot) << c.path << " factory " << c.factory;
}

TEST_F(PresetTest, SortsSubFoldersFirstThenPathBytes) {
    const std::string root = "/docs/Velmora Audioworks/Mirel EQ/";
    std::vector<Preset> list = {
        entry(root + "a.ztfx", 1),
        entry(root + "B.ztfx", 2),
        entry(root + "Zz/z.ztfx", 3),
        entry(root + "Ab/c.ztfx", 4),
        entry(root + "\xC3\x89t\xC3\xA9.ztfx", 5),  // "Été": bytes above ASCII sort last
        entry(root + "B.ztfxx", 6),                // the longer of two with a common prefix later
    };
    std::sort(list.begin(), list.end());
    std::vector<uint32_t> order;
    for (const Preset& p : list)
        order.push_back(p.uuid.m_uData1);
    EXPECT_EQ(order, (std::vector<uint32_t>{4, 3, 2, 6, 1, 5}));
    EXPECT_FALSE(entry(root + "a.ztfx", 1) < entry(root + "a.ztfx", 2));  // strict: equal paths
}

TEST_F(PresetTest, WritesTheRecordFieldByField) {
    Preset p = entry("/p/A.ztfx", 0x01020304, true, "A");
    p.uuid.m_uData2 = 0x0506;
    p.uuid.m_uData3 = 0x0708;
    for (int i = 0; i < 8; ++i)
        p.uuid.m_aData4[i] = static_cast<uint8_t>(0x10 + i);
    p.index = 0x2A;
    WriteStream out;
    p.write(out);
    const std::string expectedHead = std::string("\x01", 1) + std::string("\x01\x00\x00\x00" "A\x00", 6) +
                                     std::string("\x09\x00\x00\x00", 4) +
                                     std::string("/\0p\0/\0A\0.\0z\0t\0f\0x\0", 18) +
                                     std::string("\x04\x03\x02\x01\x06\x05\x08\x07", 8) +
                                     std::string("\x10\x11\x12\x13\x14\x15\x16\x17", 8);
    const std::string written = out.bytes();
    ASSERT_GE(written.size(), expectedHead.size() + 5);
    EXPECT_EQ(written.substr(0, expectedHead.size()), expectedHead);
    EXPECT_EQ(written.substr(written.size() - 5), std::string("\x00\x2A\x00\x00\x00", 5));
    // Field 5 between them: a default sound-info record in its stored layout.
    WriteStream info;
    ZT::SOUND::WriteContext ctx;
    ZT::SOUND::SoundInfo2().write(info, ctx);
    ASSERT_GT(info.bytes().size(), 0u);
    EXPECT_EQ(written.substr(expectedHead.size(), written.size() - 5 - expectedHead.size()), info.bytes());
}

TEST_F(PresetTest, RecordRoundTripKeepsEveryField) {
    Preset p = entry("/docs/Velmora Audioworks/Mirel EQ/Sub/Warm \xC3\xA9.ztfx", 99, false, "Warm \xC3\xA9");
    p.index = 12;
    const Preset none;
    WriteStream out;
    p.write(out);
    none.write(out);
    ReadStream in(out.bytes());
    Preset a, b;
    a.read(in);
    b.read(in);
    ASSERT_TRUE(in.good());
    EXPECT_EQ(a, p);
    EXPECT_EQ(a.name, p.name);
    EXPECT_EQ(a.factory, false);
    EXPECT_EQ(a.none, false);
    EXPECT_EQ(a.index, 12u);
    EXPECT_EQ(b, none);
    EXPECT_TRUE(b.path.empty());
    EXPECT_TRUE(b.none && b.factory);
}

TEST_F(PresetTest, EmptyPathIsWrittenWithCountZero) {
    Preset none;
    none.name.clear();
    WriteStream out;
    none.write(out);
    // factory (1), name count (4), then the path's count.
    EXPECT_EQ(out.bytes().substr(5, 4), std::string(4, '\0'));
}

// A record whose path field is a legacy file-name record, built around the given path bytes.
std::string recordWithPathField(const std::string& pathField) {
    WriteStream head;
    head.writeBoolean(false);
    head.writeWString("Old");
    Preset withoutPath = entry("", 77);
    WriteStream full;
    withoutPath.write(full);
    // The sound-information field and the rest follow the uuid exactly as write() puts them.
    const std::string all = full.bytes();
    const std::size_t uuidAt = 1 + 4 + 4;  // factory, empty name, empty path
    return head.bytes() + pathField + all.substr(uuidAt);
}

TEST_F(PresetTest, ReadsLegacyFileNameRecordsForThePath) {
    WriteStream legacy;
    ZT::GP::FileName(std::filesystem::path("/Users/me/Presets/Old.ztfx")).write(legacy);
    ASSERT_EQ(legacy.bytes().substr(0, 4), std::string("\x03\x00\x00\x00", 4));
    ReadStream in(recordWithPathField(legacy.bytes()));
    Preset p;
    p.read(in);
    ASSERT_TRUE(in.good());
    EXPECT_EQ(p.path, std::filesystem::path("/Users/me/Presets/Old.ztfx"));
    EXPECT_EQ(p.name, "Old");
    EXPECT_EQ(p.uuid, ItemUuid(77));
    EXPECT_FALSE(p.none);

    // Version 2 with mode 0 is an empty name of six bytes: were it taken as a wide string of
    // two units it would swallow two bytes of the uuid.
    ReadStream v2(recordWithPathField(std::string("\x02\x00\x00\x00\x02\x00", 6)));
    Preset q;
    q.read(v2);
    EXPECT_TRUE(q.path.empty());
    EXPECT_EQ(q.uuid, ItemUuid(77));

    // A count of 4 is a wide string.
    ReadStream wide(recordWithPathField(std::string("\x04\x00\x00\x00/\0a\0/\0b\0", 12)));
    Preset r;
    r.read(wide);
    EXPECT_EQ(r.path, std::filesystem::path("/a/b"));
    EXPECT_EQ(r.uuid, ItemUuid(77));
}

TEST_F(PresetTest, NamesAreReadInFormC) {
    Preset p = entry("/x/y.ztfx", 1, false, "Cafe\xCC\x81");  // e + combining acute
    WriteStream out;
    p.write(out);
    ReadStream in(out.bytes());
    Preset back;
    back.read(in);
    EXPECT_EQ(back.name, "Caf\xC3\xA9");
    EXPECT_EQ(ZT::EFK::to_normalized_utf8_string("Cafe\xCC\x81"), ZT::EFK::to_normalized_utf8_string("Caf\xC3\xA9"));
    EXPECT_EQ(ZT::EFK::to_normalized_utf8_string(""), "");
    EXPECT_EQ(ZT::EFK::to_normalized_utf8_string("A\xE2\x84\xAB"), "A\xC3\x85");  // Angstrom sign
}

}  // namespace
