/*
 * Pins down the position and state rules that three byte storages share: a memory block, a window
 * onto another storage, and a view of a bundle resource. A storage is closed until its init, then
 * open, at its end or in error. A request met only in part, or a seek out of range, leads to the
 * error state, where further reads and writes do nothing until an absolute or end seek recovers.
 * The window has no position of its own but translates that of the inner storage. The resource
 * view looks in the bundle first and then in a table compiled into the program.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "Bundle_LINUX.h"
#include "CompiledResources_GP.h"
#include "MemoryStorage_GP.h"
#include "RangeLimitingStorage_GP.h"
#include "ResourceStorage_GP.h"

using ZT::GP::IStorage;
using ZT::GP::MemoryStorage;
using ZT::GP::RangeLimitingStorage;
using ZT::GP::ResourceStorage;

namespace {

// A 10-byte foreign buffer holding 0..9.
struct TenBytes {
    // Every byte equals its index, so a value that was read tells where it came from. The array is
    // declared before the storage, so the storage that points into it is destroyed first.
    uint8_t data[10];
    MemoryStorage s;
    TenBytes()
    {
        std::iota(data, data + 10, uint8_t(0));
        s.init(IStorage::eReadWrite, data, sizeof data);
    }
};

}  // namespace

TEST(MemoryStorage, IsClosedUntilInitAndAfterDeInit)
{
    MemoryStorage s;
    EXPECT_FALSE(s.isOpen());
    // A closed storage answers -1, which can't be mistaken for the start of an open one.
    EXPECT_EQ(s.getPos64(), -1);
    uint8_t b = 0;
    EXPECT_EQ(s.read(&b, 1), 0u);
    EXPECT_EQ(s.write(&b, 1), 0u);
    s.seek(0, IStorage::eSeekStart);  // a seek does not open a closed storage
    EXPECT_EQ(s.getState(), IStorage::eClosed);

    // The two sizes are the initial capacity and the block by which the buffer grows.
    ASSERT_TRUE(s.init(IStorage::eReadWrite, 16, 16));
    EXPECT_EQ(s.getState(), IStorage::eOpen);
    EXPECT_EQ(s.getAccessMode(), IStorage::eReadWrite);
    EXPECT_EQ(s.getSize(), 16u);  // the size is the capacity
    s.deInit();
    EXPECT_EQ(s.getState(), IStorage::eClosed);
    EXPECT_EQ(s.getAccessMode(), IStorage::eAccessNone);
    EXPECT_EQ(s.getData(), nullptr);
    EXPECT_EQ(s.getSize(), 0u);
}

TEST(MemoryStorage, ReadsToTheEndThenFailsAndRecoversBySeek)
{
    TenBytes t;
    uint8_t buf[8] = {};
    t.s.seek(6, IStorage::eSeekStart);
    // Exactly the 4 bytes from 6 to 9 are left, so the request is met in full and the state is at
    // end, not error. Only the next read, which gets nothing, turns it into an error.
    EXPECT_EQ(t.s.read(buf, 4), 4u);
    EXPECT_EQ(buf[0], 6);
    EXPECT_EQ(buf[3], 9);
    EXPECT_EQ(t.s.getState(), IStorage::eAtEnd);
    EXPECT_EQ(t.s.read(buf, 1), 0u);
    EXPECT_EQ(t.s.getState(), IStorage::eError);
    EXPECT_EQ(t.s.read(buf, 1), 0u);
    EXPECT_EQ(t.s.getState(), IStorage::eError);
    EXPECT_TRUE(t.s.isOpen());  // the error state counts as open
    t.s.seek(0, IStorage::eSeekStart);
    EXPECT_EQ(t.s.getState(), IStorage::eOpen);
    EXPECT_EQ(t.s.getPos64(), 0);
}

TEST(MemoryStorage, ShortReadDeliversWhatIsLeftAndStopsAtTheEnd)
{
    TenBytes t;
    uint8_t buf[8] = {};
    t.s.seek(6, IStorage::eSeekStart);
    // 8 bytes are wanted and 10 - 6 = 4 are left. They are delivered and the position moves to 10,
    // but the unmet request gives the error state instead of the end state.
    EXPECT_EQ(t.s.read(buf, 8), 4u);
    EXPECT_EQ(t.s.getPos64(), 10);
    EXPECT_EQ(t.s.getState(), IStorage::eError);
    EXPECT_EQ(buf[3], 9);
    EXPECT_EQ(buf[4], 0);
}

TEST(MemoryStorage, SeeksFollowTheStateRules)
{
    struct Case {
        const char* what;
        int64_t startPos;
        // When set, the case first runs into the error state while keeping startPos.
        bool startInError;
        int64_t offset;
        IStorage::eSeekMode mode;
        int64_t wantPos;
        IStorage::eState wantState;
    };
    // With 10 bytes the valid targets are 0 to 10, and landing on 10 means at end. A target
    // outside, such as 3 - 4 = -1, gives an error and leaves the position alone. In the error
    // state a relative seek is ignored even when its target, 3 + 5 = 8, would be valid, while
    // absolute and end seeks clear the error.
    const Case cases[] = {
        {"to the end", 3, false, 0, IStorage::eSeekEnd, 10, IStorage::eAtEnd},
        {"past the end", 3, false, 11, IStorage::eSeekStart, 3, IStorage::eError},
        {"before the start", 3, false, -1, IStorage::eSeekStart, 3, IStorage::eError},
        {"relative", 3, false, 5, IStorage::eSeekCurrent, 8, IStorage::eOpen},
        {"relative back past the start", 3, false, -4, IStorage::eSeekCurrent, 3, IStorage::eError},
        {"relative onto the end", 3, false, 7, IStorage::eSeekCurrent, 10, IStorage::eAtEnd},
        {"relative in error is ignored", 3, true, 5, IStorage::eSeekCurrent, 3, IStorage::eError},
        {"absolute in error recovers", 3, true, 5, IStorage::eSeekStart, 5, IStorage::eOpen},
        {"end in error recovers", 3, true, 0, IStorage::eSeekEnd, 10, IStorage::eAtEnd},
        {"unknown mode re-evaluates", 10, false, 4, IStorage::eSeekMode(7), 10, IStorage::eAtEnd},
        {"absolute to the end", 0, false, 10, IStorage::eSeekStart, 10, IStorage::eAtEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TenBytes t;
        // This also sets the starting state: position 10 starts at end, the others open.
        t.s.seek64(c.startPos, IStorage::eSeekStart);
        if (c.startInError) {
            t.s.seek64(100, IStorage::eSeekStart);  // fails, keeps the position
            ASSERT_EQ(t.s.getState(), IStorage::eError);
        }
        t.s.seek64(c.offset, c.mode);
        EXPECT_EQ(t.s.getPos64(), c.wantPos);
        EXPECT_EQ(t.s.getState(), c.wantState);
    }
}

TEST(MemoryStorage, GrowsByWholeBlocks)
{
    MemoryStorage s;
    ASSERT_TRUE(s.init(IStorage::eReadWrite, 0x40000, 0x40000));
    EXPECT_EQ(s.getSize(), 0x40000u);
    // One byte more than the capacity, so the write needs a second whole block: 0x40001 rounds up
    // to 0x80000.
    std::vector<uint8_t> src(0x40001);
    // The factor 7 is odd, so the pattern takes all 256 byte values before it repeats, and bytes
    // moved by a small distance during growth would show.
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<uint8_t>(i * 7);
    EXPECT_EQ(s.write(src.data(), src.size()), src.size());
    EXPECT_EQ(s.getSize(), 0x80000u);
    EXPECT_EQ(s.getPos(), 0x40001);
    // The position lies below the new capacity, hence open and not at end.
    EXPECT_EQ(s.getState(), IStorage::eOpen);
    EXPECT_EQ(std::memcmp(s.getData(), src.data(), src.size()), 0);

    // Growth keeps the bytes before the position.
    MemoryStorage small;
    small.init(IStorage::eReadWrite, size_t(0), size_t(4));  // initial size 0 takes one block
    EXPECT_EQ(small.getSize(), 4u);
    small.write("abc", 3);
    small.write("defgh", 5);
    EXPECT_EQ(small.getSize(), 8u);  // needed 8 is itself a multiple of 4
    // Position and capacity are both 8. The end is that of the capacity, not of the bytes written.
    EXPECT_EQ(small.getState(), IStorage::eAtEnd);
    EXPECT_EQ(std::memcmp(small.getData(), "abcdefgh", 8), 0);
    small.write("i", 1);  // writing on from the end grows again
    // 9 bytes are needed, and the next multiple of 4 is 12.
    EXPECT_EQ(small.getSize(), 12u);
    EXPECT_EQ(small.getState(), IStorage::eOpen);
}

TEST(MemoryStorage, GrowsByFactorSteps)
{
    MemoryStorage s;
    // The float selects growth by a factor: a step adds 1.5 times the current size. 100 becomes
    // 250, which is too small for 260 bytes, so a second step gives 625.
    ASSERT_TRUE(s.init(IStorage::eReadWrite, 100, 1.5f));
    std::vector<uint8_t> src(260, 0x5A);
    EXPECT_EQ(s.write(src.data(), src.size()), 260u);
    EXPECT_EQ(s.getSize(), 625u);  // 100, 250, 625
    EXPECT_EQ(s.getPos64(), 260);
}

TEST(MemoryStorage, WritesWhatFitsWhenItCannotGrow)
{
    struct Case {
        const char* what;
        size_t initial;
        float factor;
        size_t write;
        size_t want;
    };
    // In each case the growth step adds no bytes: 0 times 2 is 0, and 5 times 0.1 is 0.5, cut to
    // 0. The write has to stop there, since repeating such a step would never reach the needed
    // size.
    const Case cases[] = {
        {"factor 0", 8, 0.0f, 12, 8},
        {"negative factor", 8, -1.0f, 12, 8},
        {"not a number", 8, std::numeric_limits<float>::quiet_NaN(), 12, 8},
        {"size 0 never grows by a factor", 0, 2.0f, 1, 0},
        {"step truncated to nothing", 5, 0.1f, 6, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryStorage s;
        s.init(IStorage::eReadWrite, c.initial, c.factor);
        std::vector<uint8_t> src(c.write, 1);
        // The part that fits is still written, 8 of 12 bytes for instance, and the count tells the
        // caller about the loss.
        EXPECT_EQ(s.write(src.data(), src.size()), c.want);
        EXPECT_EQ(s.getState(), IStorage::eError);
        EXPECT_EQ(s.getSize(), c.initial);
    }

    MemoryStorage empty;
    empty.init(IStorage::eRead, 0, 0);  // empty, owned, cannot grow
    EXPECT_TRUE(empty.ownsBuffer());
    EXPECT_EQ(empty.write("x", 1), 0u);
    EXPECT_EQ(empty.getState(), IStorage::eError);
}

TEST(MemoryStorage, ForeignBufferTakesWhatFitsAndIsNeverFreed)
{
    std::vector<uint8_t> buf(16, 0);
    std::vector<uint8_t> src(20);
    std::iota(src.begin(), src.end(), uint8_t(1));
    {
        // The inner scope destroys the storage before the buffer is looked at again, so both
        // deInit and the destructor have had their chance to free it.
        MemoryStorage s;
        s.init(IStorage::eWrite, buf.data(), buf.size());
        EXPECT_FALSE(s.ownsBuffer());
        // A foreign buffer can't grow: 16 of the 20 bytes go in and the last one written is 16.
        EXPECT_EQ(s.write(src.data(), src.size()), 16u);
        EXPECT_EQ(s.getState(), IStorage::eError);
        EXPECT_EQ(s.getPos64(), 16);
        EXPECT_EQ(s.write(src.data(), 1), 0u);  // refused in the error state
        s.deInit();
    }
    EXPECT_EQ(buf[15], 16);  // still ours, written, not freed (ASan would tell)
}

TEST(RangeLimitingStorage, ReadsOnlyInsideTheWindow)
{
    std::vector<uint8_t> bytes(1000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i);
    MemoryStorage inner;
    inner.init(IStorage::eRead, bytes.data(), bytes.size());
    RangeLimitingStorage w;
    // The window covers inner positions 100 to 149. The false leaves ownership with the test,
    // whose storage lives on the stack and must not be deleted.
    w.setUp(&inner, false, 100, 50);
    EXPECT_EQ(w.getAccessMode(), IStorage::eRead);
    EXPECT_EQ(w.getState(), IStorage::eOpen);

    w.seek(0, IStorage::eSeekStart);
    EXPECT_EQ(inner.getPos64(), 100);
    EXPECT_EQ(w.getState(), IStorage::eOpen);
    uint8_t buf[80] = {};
    // The request for 80 is cut to the 50 bytes of the window before it reaches the inner storage,
    // which therefore never falls short and stays open.
    EXPECT_EQ(w.read(buf, 80), 50u);
    EXPECT_EQ(buf[0], 100);
    EXPECT_EQ(buf[49], 149);
    EXPECT_EQ(w.getPos64(), 50);
    EXPECT_EQ(w.read(buf, 1), 0u);  // the end of the window shows as a count of 0
    EXPECT_EQ(w.getState(), IStorage::eOpen);

    // Only a seek to the end reports the end state; reading up to the same place left the window
    // open.
    w.seek(0, IStorage::eSeekEnd);
    EXPECT_EQ(w.getState(), IStorage::eAtEnd);
    EXPECT_EQ(inner.getPos64(), 150);

    // Inner position 99 exists, but it lies before the window. The seek is refused and the inner
    // storage stays at 150.
    w.seek(-1, IStorage::eSeekStart);
    EXPECT_EQ(w.getState(), IStorage::eError);
    EXPECT_EQ(inner.getPos64(), 150);

    w.seek(60, IStorage::eSeekStart);  // beyond the window inside the inner storage
    EXPECT_EQ(w.getState(), IStorage::eError);
    // Position 60 would be inner position 160. An inner position outside the window is reported as
    // -1.
    EXPECT_EQ(w.getPos64(), -1);
    // Window and inner storage share one position, so moving the inner storage directly moves the
    // window too.
    inner.seek(10, IStorage::eSeekStart);  // before the window
    EXPECT_EQ(w.getPos64(), -1);
    EXPECT_EQ(w.read(buf, 1), 0u);
}

TEST(RangeLimitingStorage, UnboundedWindowRunsToTheInnerEnd)
{
    std::vector<uint8_t> bytes(300, 7);
    MemoryStorage inner;
    inner.init(IStorage::eRead, bytes.data(), bytes.size());
    RangeLimitingStorage w;
    // A length of 0 means no upper limit: the window runs from 100 to the inner end, which is 200
    // bytes.
    w.setUp(&inner, false, 100, 0);
    w.seek(0, IStorage::eSeekStart);
    uint8_t buf[400];
    EXPECT_EQ(w.read(buf, sizeof buf), 200u);
    EXPECT_EQ(w.getPos64(), 200);
    // Without a limit the request for 400 bytes is passed on uncut, so the inner storage falls
    // short and goes into error, unlike with a bounded window.
    EXPECT_EQ(inner.getState(), IStorage::eError);

    w.seek(0, IStorage::eSeekEnd);
    EXPECT_EQ(w.getState(), IStorage::eAtEnd);  // taken from the inner storage
    EXPECT_EQ(w.getPos64(), 200);
    w.seek(-50, IStorage::eSeekCurrent);
    EXPECT_EQ(w.getPos64(), 150);
    EXPECT_EQ(w.getState(), IStorage::eOpen);
}

TEST(RangeLimitingStorage, DeletesAnOwnedInnerStorage)
{
    auto* inner = new MemoryStorage();
    inner->init(IStorage::eReadWrite, 64, 64);
    RangeLimitingStorage w;
    // The true hands the storage over to the window. The raw pointer may be used until deInit and
    // dangles afterwards.
    w.setUp(inner, true, 0, 0);
    EXPECT_EQ(w.write("abc", 3), 3u);  // writes pass on to the inner storage
    EXPECT_EQ(inner->getPos64(), 3);
    w.deInit();  // ASan reports a leak if the inner storage survives
    EXPECT_EQ(w.getState(), IStorage::eClosed);
    EXPECT_EQ(w.getInner(), nullptr);
    EXPECT_EQ(w.read(nullptr, 0), 0u);
}

namespace {

namespace fs = std::filesystem;

// A bundle in a temporary folder: <tmp>/Test.vst/Contents/x86_64-linux/Test.so and resources.
class ResourceBundle : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name keep parallel runs and different tests in separate folders.
        m_root = fs::temp_directory_path() / ("zt_res_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        const fs::path contents = m_root / "Test.vst" / "Contents";
        fs::create_directories(contents / "x86_64-linux");
        // The temporary stream closes at the end of the statement, so the module file is complete
        // before the bundle is looked up from its path.
        std::ofstream(contents / "x86_64-linux" / "Test.so") << "module";
        // The name appears twice in the path: the bundle's resource folder holds another one, with
        // a subfolder per type and a file per id.
        m_resources = contents / "Resources" / "Resources";
        m_pBundle = ZT::MACOS::Bundle::createForModulePath((contents / "x86_64-linux" / "Test.so").string());
        ASSERT_NE(m_pBundle, nullptr);
    }
    void TearDown() override
    {
        // Googletest runs TearDown even when the assertion in SetUp has failed, so the bundle can
        // be null here.
        if (m_pBundle != nullptr)
            m_pBundle->release();
        // With an error code, a failed clean-up does not throw out of TearDown.
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    void addResource(const std::string& type, const std::string& id, const std::string& bytes)
    {
        fs::create_directories(m_resources / type);
        std::ofstream(m_resources / type / id, std::ios::binary) << bytes;
    }

    fs::path m_root;
    fs::path m_resources;
    ZT::MACOS::Bundle* m_pBundle = nullptr;
};

}  // namespace

TEST_F(ResourceBundle, ReadsABundleResourceThroughAReadOnlyView)
{
    addResource("TEXT", "128", "hello");
    addResource("PICT", "-16000", "neg");
    ResourceStorage s;
    ASSERT_TRUE(s.init(m_pBundle, 128, "TEXT"));
    EXPECT_EQ(s.getAccessMode(), IStorage::eRead);
    char buf[8] = {};
    // The resource is shorter than the zeroed buffer, so the text stays terminated for the string
    // comparison below.
    EXPECT_EQ(s.read(buf, 8), 5u);
    EXPECT_STREQ(buf, "hello");
    EXPECT_EQ(s.getState(), IStorage::eError);  // mirrors the inner storage
    s.seek(1, IStorage::eSeekCurrent);          // ignored in the error state
    EXPECT_EQ(s.getPos64(), 5);
    s.seek(0, IStorage::eSeekEnd);
    EXPECT_EQ(s.getState(), IStorage::eAtEnd);
    EXPECT_EQ(s.write("x", 1), 0u);  // a view of the resource cannot grow
    EXPECT_EQ(s.getState(), IStorage::eError);

    // Ids are signed 16-bit.
    ResourceStorage neg;
    // The cast gives 4294951296, whose low 16 bits are 0xC180. Read as a signed number that is
    // -16000 again, the name of the file.
    ASSERT_TRUE(neg.init(m_pBundle, static_cast<uint32_t>(-16000), "PICT"));
    EXPECT_EQ(neg.read(buf, 3), 3u);
    EXPECT_EQ(std::string(buf, 3), "neg");
}

TEST_F(ResourceBundle, MissingResourceFallsBackToTheCompiledTable)
{
    static const unsigned char bytes[] = {1, 2, 3};
    // The table is shared by the whole process, so the entry added here must be erased again or it
    // would be visible to other tests.
    auto& table = zt::compiled_resources::get_type_index_resource_map();
    const zt::compiled_resources::type_index_key key{zt::symbol("ZTTS"), 7};
    table[key] = zt::array_ref<unsigned char const>(bytes, sizeof bytes);

    ResourceStorage s;
    ASSERT_TRUE(s.init(m_pBundle, 7, "ZTTS"));
    uint8_t got[3] = {};
    EXPECT_EQ(s.read(got, 3), 3u);
    EXPECT_EQ(got[2], 3);
    table.erase(key);

    ResourceStorage none;
    ::testing::internal::CaptureStderr();
    // Neither a file nor a table entry has id 9. The next call shows that a missing bundle is a
    // plain failure too.
    EXPECT_FALSE(none.init(m_pBundle, 9, "ZTTS"));
    EXPECT_FALSE(none.init(nullptr, 9, "ZTTS"));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot resolve resource: ZTTS 9\n"), std::string::npos);
    EXPECT_FALSE(none.isOpen());
    EXPECT_EQ(none.read(got, 1), 0u);
}

TEST_F(ResourceBundle, TypeCodesThatCannotNameAFolderFindNothing)
{
    fs::create_directories(m_resources / "..");
    ResourceStorage s;
    ::testing::internal::CaptureStderr();
    // The type code names a folder, so a code with a slash or a parent step would lead out of the
    // resource folder; init returns false for both.
    EXPECT_FALSE(s.init(m_pBundle, 1, "../x"));
    EXPECT_FALSE(s.init(m_pBundle, 1, ".."));
    ::testing::internal::GetCapturedStderr();
}
