// The shipped Mirel EQ bundle through its entry point: the host chunk, container-format preset
// chunks, the VST 3 class id and the product's vendor properties.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "AEffEditor_VST2.h"
#include "MirelEQBundleFixture.h"

using namespace ZT::TOOLS::TEST;

TEST_F(MirelEQBundle, HostChunkBeginsWithMagicAndVersionAndRestoresEveryParameterInAFreshInstance) {
    AEffect* a = open();
    ASSERT_NE(a, nullptr);
    for (int i = 0; i < kParams; ++i)
        if (i != kDummy) ZT::TOOLS::setParameter(a, i, i == 3 || i == 7 || i == 14 ? 1.f : 0.05f + 0.05f * float(i));
    runBlock(a);
    const auto want = params(a);
    EXPECT_FLOAT_EQ(want[1], 0.1f);
    const auto chunk = ZT::TOOLS::getChunk(a, false);
    ASSERT_GE(chunk.size(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(chunk.begin(), chunk.begin() + 8),
              (std::vector<uint8_t>{0x38, 0x24, 0x74, 0x5A, 0x01, 0x00, 0x00, 0x00}));

    AEffect* b = open();
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(ZT::TOOLS::setChunk(b, chunk, false));
    runBlock(b);
    const auto got = params(b);
    for (int i = 0; i < kParams; ++i) {
        if (i == kDummy) continue;
        EXPECT_FLOAT_EQ(got[size_t(i)], want[size_t(i)]) << "parameter " << i;
    }
    EXPECT_NEAR(gainDb(b, 12000), gainDb(a, 12000), 0.01);

    // A host may set the very buffer it was lent, and keep reading it after setting another chunk.
    void* lent = nullptr;
    const VstIntPtr n = a->dispatcher(a, effGetChunk, 0, 0, &lent, 0.f);
    ASSERT_GT(n, 0);
    const std::vector<uint8_t> lentBytes(static_cast<uint8_t*>(lent), static_cast<uint8_t*>(lent) + n);
    EXPECT_EQ(a->dispatcher(a, effSetChunk, 0, n, lent, 0.f), n);
    ZT::TOOLS::setParameter(b, 1, 0.6f);
    runBlock(b);
    ASSERT_TRUE(ZT::TOOLS::setChunk(a, ZT::TOOLS::getChunk(b, false), false));
    EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(lent), static_cast<uint8_t*>(lent) + n), lentBytes);
    runBlock(a);
    EXPECT_FLOAT_EQ(params(a)[1], 0.6f);
}

// The placeholder ignores every value a host sets, and hosts are told it cannot be automated;
// every other parameter can be.
TEST_F(MirelEQBundle, OnlyThePlaceholderIsNotAutomatableAndItKeepsItsDefault) {
    AEffect* a = open();
    ASSERT_NE(a, nullptr);
    for (int i = 0; i < kParams; ++i)
        EXPECT_EQ(a->dispatcher(a, effCanBeAutomated, i, 0, nullptr, 0.f), i == kDummy ? 0 : 1) << i;
    ZT::TOOLS::setParameter(a, kDummy, 1.f);
    EXPECT_EQ(a->getParameter(a, kDummy), 0.f);
}

TEST_F(MirelEQBundle, RefusesChunkWithWrongMagicOrVersionAndChangesNothing) {
    AEffect* a = open();
    ASSERT_NE(a, nullptr);
    ZT::TOOLS::setParameter(a, 1, 0.9f);
    runBlock(a);
    const auto good = ZT::TOOLS::getChunk(a, false);
    ASSERT_GE(good.size(), 8u);

    struct Case {
        const char* what;
        size_t offset;
        uint8_t byte;
    };
    for (const Case& c : {Case{"magic of another product", 0, 0x39}, Case{"version 2", 4, 0x02},
                          Case{"version 0", 4, 0x00}}) {
        AEffect* b = open();
        ASSERT_NE(b, nullptr);
        ZT::TOOLS::setParameter(b, 1, 0.2f);
        runBlock(b);
        const auto before = params(b);
        ASSERT_FLOAT_EQ(before[1], 0.2f);
        auto bad = good;
        bad[c.offset] = c.byte;
        EXPECT_EQ(b->dispatcher(b, effSetChunk, 0, VstIntPtr(bad.size()), bad.data(), 0.f), 0) << c.what;
        runBlock(b);
        EXPECT_EQ(params(b), before) << c.what;
        m_host->closeInstance(b);
    }
}

TEST_F(MirelEQBundle, ContainerPresetChunkLoadsOnlyAReadablePresetFileAndAnswersItsResultCodes) {
    AEffect* e = open();
    ASSERT_NE(e, nullptr);
    const std::filesystem::path telephone = kFactoryDir / "Telephone Voice.ztfx";
    ASSERT_TRUE(std::filesystem::exists(telephone));
    const auto before = params(e);

    EXPECT_EQ(setPresetChunk(e, zts(2, reference(telephone))), 6u);        // header version
    EXPECT_EQ(setPresetChunk(e, zts(1, {9, 9, 9, 9, 1, 2})), 2u);          // unreadable reference
    EXPECT_EQ(setPresetChunk(e, zts(1, reference(s_root / "none.ztfx"))), 2u);  // no such file
    // A file that is not a preset is neither read nor touched.
    const std::filesystem::path text = s_root / "notes.txt";
    { std::ofstream(text) << "keep me"; }
    EXPECT_EQ(setPresetChunk(e, zts(1, reference(text))), 2u);
    EXPECT_EQ(std::filesystem::file_size(text), 7u);
    EXPECT_EQ(setPresetChunk(e, zts(1, reference(s_root))), 2u);  // a folder
    runBlock(e);
    EXPECT_EQ(params(e), before);

    const auto factoryBytes = std::filesystem::file_size(telephone);
    EXPECT_EQ(setPresetChunk(e, zts(1, reference(telephone))), 1u);
    runBlock(e);
    EXPECT_NE(params(e), before);
    EXPECT_EQ(std::filesystem::file_size(telephone), factoryBytes);

    // Reading a container-format preset chunk: not provided (3), with a record the host owns.
    ZTSRecord r{nullptr, 0, 0};
    EXPECT_EQ(vendor(e, selector(kGet, 9), 0, &r), 1);
    EXPECT_EQ(r.result, 3u);
}

TEST_F(MirelEQBundle, AnswersTheVst3ClassIdForItsUniqueIdAndName) {
    AEffect* e = open();
    ASSERT_NE(e, nullptr);
    const uint8_t want[16] = {0x56, 0x53, 0x54, 0x5a, 0x74, 0x24, 0x38, 0x6D,
                              0x69, 0x72, 0x65, 0x6C, 0x20, 0x65, 0x71, 0x00};
    for (VstInt32 index : {VstInt32(0x73744361) /* stCa */, VstInt32(0x73744341) /* stCA */}) {
        uint8_t id[20];
        std::memset(id, 0xEE, sizeof id);
        EXPECT_EQ(vendor(e, index, 0x46554944 /* FUID */, id), 1);
        EXPECT_EQ(std::memcmp(id, want, 16), 0);
        EXPECT_EQ(id[16], 0xEE);  // exactly 16 bytes written
    }
    uint8_t id[16] = {};
    EXPECT_EQ(vendor(e, 0x73744361, 0x46554945, id), 0);  // another value is no class-id call
}

TEST_F(MirelEQBundle, AnswersItsProductPropertiesWithinTheGivenBuffers) {
    AEffect* e = open();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->dispatcher(e, effCanDo, 0, 0, const_cast<char*>("sendVstMidiEvent"), 0.f), -1);
    EXPECT_EQ(e->dispatcher(e, effCanDo, 0, 0, const_cast<char*>("DLVCallbacks"), 0.f), 1);
    // The editor is announced; its rectangle starts at the origin, and opening it without a
    // window of the host's fails without side effects.
    EXPECT_NE(e->flags & effFlagsHasEditor, 0);
    ERect* rect = nullptr;
    ASSERT_EQ(e->dispatcher(e, effEditGetRect, 0, 0, &rect, 0.f), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_GT(rect->bottom, 0);
    EXPECT_GT(rect->right, 0);
    EXPECT_EQ(e->dispatcher(e, effEditOpen, 0, 0, nullptr, 0.f), 0);
    EXPECT_EQ(e->dispatcher(e, effEditClose, 0, 0, nullptr, 0.f), 0);

    struct Info {
        uint32_t id;
        uint64_t size;
        uint8_t writable;
    };
    for (const Info& want : {Info{12, 4, 0}, Info{13, 4, 1}, Info{14, 9, 0}, Info{18, 1, 0}}) {
        uint8_t answer[10] = {};
        ASSERT_EQ(vendor(e, selector(kInfo, want.id), 0, answer), 1) << want.id;
        uint64_t size;
        std::memcpy(&size, answer, 8);
        EXPECT_EQ(size, want.size) << want.id;
        EXPECT_EQ(answer[8], want.writable) << want.id;
    }
    uint8_t info[9] = {};
    EXPECT_EQ(vendor(e, selector(kInfo, 48), 0, info), 0);  // no exchange-format chunks

    uint8_t name[12];
    std::memset(name, 0xEE, sizeof name);
    ASSERT_EQ(vendor(e, selector(kGet, 14), 0, name), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name), 9), std::string("Mirel EQ\0", 9));
    EXPECT_EQ(name[9], 0xEE);
    uint8_t flag[2] = {0xEE, 0xEE};
    ASSERT_EQ(vendor(e, selector(kGet, 18), 0, flag), 1);
    EXPECT_EQ(flag[0], 0);
    EXPECT_EQ(flag[1], 0xEE);
    uint32_t mask = 0;
    ASSERT_EQ(vendor(e, selector(kGet, 12), 0, &mask), 1);
    EXPECT_EQ(mask, 2u);
    uint32_t mode = 0;
    EXPECT_EQ(vendor(e, selector(kGet, 13), 0, &mode), 0);  // no editor to ask
    EXPECT_EQ(vendor(e, selector(kSet, 13), 4, &mode), 0);
    EXPECT_EQ(vendor(e, selector(kSet, 12), 4, &mask), 0);  // read-only

    // Records shorter than the host says they are, or than they must be, are refused untouched.
    ZTSRecord r{nullptr, 0, 0xDEAD};
    EXPECT_EQ(vendor(e, selector(kSet, 8), sizeof r - 1, &r), 0);
    EXPECT_EQ(r.result, 0xDEADu);
    EXPECT_EQ(vendor(e, selector(kSet, 8), -1, &r), 0);
    uint8_t identity[24] = {1};
    EXPECT_EQ(vendor(e, selector(kSet, 1), 23, identity), 0);
    EXPECT_EQ(vendor(e, selector(kSet, 34), 16, nullptr), 0);
    EXPECT_EQ(vendor(e, selector(kGet, 9), 0, nullptr), 0);
    EXPECT_EQ(vendor(e, 0x12345678, 0, &r), 0);
}

