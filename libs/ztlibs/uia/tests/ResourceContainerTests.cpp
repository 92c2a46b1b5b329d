// Resource containers: the file layout in both byte orders, registration rules (first wins,
// nothing past the end), the process-wide lookup with its bundle fallback, and the module's
// forwarding.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "AppModule_UIA.h"
#include "CurrentDSOHandle_GP.h"
#include "DebugTrace_GP.h"
#include "FileTestSupport.h"
#include "ResourceContainerWriter_UIA.h"
#include "ResourceContainer_UIA.h"
#include "ResourceFacade_UIA.h"
#include "ResourceMap_UIA.h"

namespace ZT::UIA::TEST {
namespace {

using GP::Endian;

// The header takes 24 bytes: 16 of magic including the closing zero, a four-byte mark and a
// four-byte version. The magic is the same in both orders; the mark and the version are numbers,
// so their bytes turn round, and the mark tells a reader which order the rest uses.
const Bytes kHeaderLE = {'#', 'Z', 'T', '#', 'R', 's', 'r', 'c', 'C', 'o', 'n', 't', 'n', 'r', '#', 0,
                         'c', 'r', 's', 'r', 1, 0, 0, 0};
const Bytes kHeaderBE = {'#', 'Z', 'T', '#', 'R', 's', 'r', 'c', 'C', 'o', 'n', 't', 'n', 'r', '#', 0,
                         'r', 's', 'r', 'c', 0, 0, 0, 1};

// Joins the parts with nothing between them, as records follow one another in the file without
// padding.
Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::string textOf(const ResourceMap::View* v)
{
    return v ? std::string(static_cast<const char*>(v->data), v->size) : std::string("<none>");
}

// Maps a container file made of the given bytes into a fresh map.
struct Mapped {
    // If the open fails, result stays false and the map stays empty, so tests check opened first
    // to tell the two failures apart.
    explicit Mapped(const Bytes& bytes)
    {
        writeFile(folder / "c.zrc", bytes);
        opened = container.openRead(folder / "c.zrc");
        if (opened)
            result = container.mapResources(map);
    }
    std::string text(const char* type, uint32_t id) const { return textOf(map.find(resourceTypeCode(type), id)); }

    // Members are destroyed in reverse order: the map goes first, then the container, and the
    // folder holding the file last.
    TempFolder folder;
    ResourceContainer container;
    ResourceMap map;
    bool opened = false;
    bool result = false;
};

// A record is type, id and size, four bytes each, then the data. The first one here takes 12 + 3
// bytes, so the second starts at offset 24 + 15 = 39; readers cannot count on aligned fields.
TEST(ResourceContainerWriterTest, WritesHeaderAndUnalignedRecordsInEitherByteOrder)
{
    ResourceContainerWriter w;
    ASSERT_TRUE(w.addResource("XTGA", 0x01020304, bytesOf("abc")));
    ASSERT_TRUE(w.addResource("FRM ", 7, bytesOf("")));
    // The type is stored as a number too, which is why XTGA appears as AGTX in the little-endian
    // file, while the data bytes abc keep their order.
    const Bytes le = concat({kHeaderLE, {'A', 'G', 'T', 'X', 4, 3, 2, 1, 3, 0, 0, 0, 'a', 'b', 'c'},
                             {' ', 'M', 'R', 'F', 7, 0, 0, 0, 0, 0, 0, 0}});
    const Bytes be = concat({kHeaderBE, {'X', 'T', 'G', 'A', 1, 2, 3, 4, 0, 0, 0, 3, 'a', 'b', 'c'},
                             {'F', 'R', 'M', ' ', 0, 0, 0, 7, 0, 0, 0, 0}});
    EXPECT_EQ(w.toBytes(Endian::eLittleEndian), le);
    EXPECT_EQ(w.toBytes(Endian::eBigEndian), be);
    EXPECT_EQ(ResourceContainerWriter().toBytes(Endian::eLittleEndian), kHeaderLE);
}

// Codes use at most four characters, so PMXYZ loses its Z. Short texts are filled up with zero
// bytes and not with spaces: "PM" gives 0x504D0000 and is a different type from "PM  ".
TEST(ResourceContainerTest, TypeCodesPutTheFirstCharacterHighAndPadShortTexts)
{
    EXPECT_EQ(resourceTypeCode("XTGA"), 0x58544741u);
    EXPECT_EQ(resourceTypeCode("FRM "), 0x46524D20u);
    EXPECT_EQ(resourceTypeCode("PMXYZ"), 0x504D5859u);
    EXPECT_EQ(resourceTypeCode("PM"), 0x504D0000u);
    EXPECT_EQ(resourceTypeCode(nullptr), 0u);
}

TEST(ResourceContainerTest, ReadsBothByteOrdersAndServesTheFirstOfDuplicates)
{
    for (Endian::eByteOrder order : {Endian::eLittleEndian, Endian::eBigEndian}) {
        SCOPED_TRACE(order);
        ResourceContainerWriter w;
        w.addResource("XTGA", 1, bytesOf("one"));
        w.addResource("XTGA", 2, bytesOf("two"));
        w.addResource("FRM ", 1, bytesOf("form"));
        w.addResource("XTGA", 1, bytesOf("later"));
        w.addResource("TTFd", 0xFFFFFFFF, bytesOf(""));
        Mapped m(w.toBytes(order));
        ASSERT_TRUE(m.opened);
        EXPECT_TRUE(m.result);
        EXPECT_EQ(m.text("XTGA", 1), "one");
        EXPECT_EQ(m.text("XTGA", 2), "two");
        EXPECT_EQ(m.text("FRM ", 1), "form");
        EXPECT_EQ(m.text("TTFd", 0xFFFFFFFF), "");
        EXPECT_EQ(m.text("FRM ", 2), "<none>");
        // Five records but three types: XTGA, FRM and TTFd.
        EXPECT_EQ(m.map.getTypes().size(), 3u);
    }
}

TEST(ResourceContainerTest, FirstRegistrationWinsAcrossContainers)
{
    ResourceContainerWriter a, b;
    a.addResource("PM  ", 5, bytesOf("first"));
    b.addResource("PM  ", 5, bytesOf("second"));
    b.addResource("PM  ", 6, bytesOf("new"));
    Mapped m(a.toBytes(Endian::eLittleEndian));
    writeFile(m.folder / "b.zrc", b.toBytes(Endian::eBigEndian));
    ResourceContainer second;
    ASSERT_TRUE(second.openRead(m.folder / "b.zrc"));
    // Meeting an id that is already taken does not count as a failure: the duplicate is passed
    // over, the scan goes on to id 6 and the result is true.
    EXPECT_TRUE(second.mapResources(m.map));
    EXPECT_EQ(m.text("PM  ", 5), "first");
    EXPECT_EQ(m.text("PM  ", 6), "new");
    // Adding directly to the map, by contrast, does report the duplicate with false.
    EXPECT_FALSE(m.map.addResource(resourceTypeCode("PM  "), 5, "x", 1));
}

// Each case: the file, whether the scan succeeds, and what is served afterwards.
TEST(ResourceContainerTest, DamagedFilesKeepOnlyTheRecordsBeforeTheDamage)
{
    // A whole little-endian record of 14 bytes: type XTGA, id 1, size 2 and the text ok.
    const Bytes one = {'A', 'G', 'T', 'X', 1, 0, 0, 0, 2, 0, 0, 0, 'o', 'k'};
    struct Case {
        const char* name;
        Bytes file;
        bool result;
        const char* served;  // text of XTGA 1, "<none>" when absent
        size_t types;
    };
    Bytes badMagic = concat({kHeaderLE, one});
    // Byte 15 is the zero that ends the magic, so the comparison has to cover all 16 bytes.
    badMagic[15] = ' ';
    Bytes badMark = concat({kHeaderLE, one});
    badMark[16] = 'x';
    Bytes badVersion = concat({kHeaderLE, one});
    // Byte 20 is the low byte of the little-endian version number, which turns 1 into 2.
    badVersion[20] = 2;
    // Damage in the header serves nothing, while damage in a later record keeps those before it.
    // In the case near 4 GiB the data would start at 24 + 14 + 12 = 50; adding 0xFFFFFFFF in 32
    // bits wraps to 49, which looks as if it lay inside the file, so the size must be checked
    // without such an overflow.
    const Case cases[] = {
        {"header only", kHeaderLE, true, "<none>", 0},
        {"one record", concat({kHeaderLE, one}), true, "ok", 1},
        {"record header cut short", concat({kHeaderLE, one, {'M', 'R', 'F', ' ', 1, 0, 0}}), false, "ok", 1},
        {"one byte of a record header", concat({kHeaderLE, one, {'M'}}), false, "ok", 1},
        {"record data past the end", concat({kHeaderLE, one, {' ', 'M', 'R', 'F', 1, 0, 0, 0, 9, 0, 0, 0, 'a'}}),
         false, "ok", 1},
        {"size near 4 GiB", concat({kHeaderLE, one, {' ', 'M', 'R', 'F', 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}}), false,
         "ok", 1},
        {"wrong magic", badMagic, false, "<none>", 0},
        {"unknown byte-order mark", badMark, false, "<none>", 0},
        {"version 2", badVersion, false, "<none>", 0},
        {"header cut short", Bytes(kHeaderLE.begin(), kHeaderLE.begin() + 20), false, "<none>", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mapped m(c.file);
        // Even the files with a bad header open; the contents are judged later, by mapResources.
        ASSERT_TRUE(m.opened);
        EXPECT_EQ(m.result, c.result);
        EXPECT_EQ(m.text("XTGA", 1), c.served);
        EXPECT_EQ(m.map.getTypes().size(), c.types);
        // Type FRM stands for the damaged second record, which must not be served even in part.
        EXPECT_EQ(m.map.find(resourceTypeCode("FRM "), 1), nullptr);
    }
}

TEST(ResourceContainerTest, OpeningFailsForMissingFilesWithoutATrace)
{
    TempFolder folder;
    ResourceContainer missing;
    ResourceMap map;
    EXPECT_FALSE(missing.openRead(folder / "missing.zrc"));
    // Mapping resources from a container that never opened must fail quietly instead of reading
    // through a missing mapping.
    EXPECT_FALSE(missing.mapResources(map));
    EXPECT_FALSE(ResourceContainer().openRead("no-such-container-name"));
}

// Sends the trace output to a temporary file for the length of one test. The stream pointer is
// shared by the whole process, so TearDown has to reset it after closing the file, or later traces
// would write to a closed stream.
class TraceCapture : public ::testing::Test {
protected:
    void SetUp() override { GP::s_fErr = std::tmpfile(); }
    void TearDown() override
    {
        std::fclose(GP::s_fErr);
        GP::s_fErr = nullptr;
    }
    // Reads from the start of the file each time, so a second call returns the earlier messages as
    // well. The flush and rewind are needed to switch the stream from writing to reading.
    std::string captured()
    {
        std::string out;
        std::fflush(GP::s_fErr);
        std::rewind(GP::s_fErr);
        for (int c; (c = std::fgetc(GP::s_fErr)) != EOF;)
            out.push_back(static_cast<char>(c));
        return out;
    }
};

TEST_F(TraceCapture, AFailedMappingIsAlwaysTracedWithTheQuotedPath)
{
    // An empty file opens but cannot be mapped (EINVAL); the path is quoted, '&' escaping.
    TempFolder folder;
    writeFile(folder / "a\"b&c.zrc", {});
    ResourceContainer c;
    EXPECT_FALSE(c.openRead(folder / "a\"b&c.zrc"));
    EXPECT_FALSE(c.isOpen());
    // Within the quotes, a quote mark becomes &" and an ampersand becomes &&. Only the file name
    // is escaped by hand here, so the expected text holds as long as the temporary folder's own
    // path has neither character.
    const std::string quoted = (folder.path() / "a&\"b&&c.zrc").string();
    EXPECT_EQ(captured(), "UIA::ResourceContainer: ::mmap on '\"" + quoted + "\"' failed with errno = 22\n");

    // A folder opens read-only too, and mapping it fails as well.
    std::filesystem::create_directories(folder / "dir.zrc" / "entry");
    EXPECT_FALSE(c.openRead(folder / "dir.zrc"));
    // Searches instead of comparing the whole text, since the message for the empty file is still
    // in the capture.
    EXPECT_NE(captured().find("UIA::ResourceContainer: ::mmap on '\"" + (folder / "dir.zrc").string() + "\"'"),
              std::string::npos);
}

// The process-wide lookup, with containers and classic resources placed in the resources folder
// of the test program's own bundle (names unique per process: CTest runs tests in parallel).
class ResourceFacadeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The map belongs to the process, so entries left by an earlier test would otherwise
        // answer this one's lookups.
        ResourceFacade::clearResourceMap();
        MACOS::Bundle* bundle = GP::getCurrentDSOHandle();
        ASSERT_NE(bundle, nullptr);
        m_resources = bundle->resourcesPath();
        std::filesystem::create_directories(m_resources);
        m_name = "facade-test-" + std::to_string(::getpid());
        // Gives ids from 20000 to 29999, for example 22345 for process 12345. They stay below
        // 32767, so the cast to int16_t in classicPath keeps the number as it is.
        m_classicId = 20000 + static_cast<uint32_t>(::getpid() % 10000);
    }
    void TearDown() override
    {
        ResourceFacade::clearResourceMap();
        // The error_code overloads do not throw when a file is absent, as not every test creates
        // all three.
        std::error_code ec;
        std::filesystem::remove(m_resources / (m_name + ".zrc"), ec);
        std::filesystem::remove(m_resources / (m_name + "-2.zrc"), ec);
        std::filesystem::remove(classicPath(), ec);
    }
    // A classic resource is a plain file of its own, in a folder named after the type, with the id
    // in decimal as its file name.
    std::filesystem::path classicPath() const
    {
        return m_resources / "Resources" / "TSTr" / std::to_string(static_cast<int16_t>(m_classicId));
    }
    // Reads on from the current position until a read delivers no byte, so the stream is used up
    // afterwards.
    static std::string readAll(GP::Stream& s)
    {
        std::string out;
        char c;
        while (s.getStorage()->read(&c, 1) == 1)
            out.push_back(c);
        return out;
    }

    std::filesystem::path m_resources;
    std::string m_name;
    uint32_t m_classicId = 0;
};

// The container's byte order applies to its own fields, not to the data. The four bytes come out
// as stored, and the order passed to getResource decides how readU32 puts them together: 01 02 03
// 04 is 0x04030201 little-endian and 0x01020304 big-endian.
TEST_F(ResourceFacadeTest, ServesContainerStreamsInTheRequestersByteOrder)
{
    ResourceContainerWriter w;
    w.addResource("TSTr", 3, Bytes{0x01, 0x02, 0x03, 0x04});
    ASSERT_TRUE(w.writeFile(m_resources / (m_name + ".zrc"), Endian::eBigEndian));
    // The name is given without folder or extension; the lookup finds the .zrc file in the
    // bundle's resources folder.
    ASSERT_TRUE(ResourceFacade::registerResourceContainer(m_name.c_str()));
    for (auto [order, value] : {std::pair{Endian::eLittleEndian, 0x04030201u}, std::pair{Endian::eBigEndian, 0x01020304u}}) {
        std::unique_ptr<GP::Stream> s = ResourceFacade::getResource(3, "TSTr", order);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->getByteOrder(), order);
        EXPECT_EQ(s->readU32(), value);
        EXPECT_EQ(s->getStorage()->write("x", 1), 0u);  // read-only view of the mapping
    }
    // Neither the container nor a classic file has id 4, so the fallback ends in null as well.
    EXPECT_EQ(ResourceFacade::getResource(4, "TSTr", Endian::eLittleEndian), nullptr);
    EXPECT_FALSE(ResourceFacade::registerResourceContainer("no-such-container-name"));
}

// The same id exists as a classic file and in the container, so the text shows which source
// answered: classic before registering, container while registered, classic again after the clear.
TEST_F(ResourceFacadeTest, FallsBackToClassicResourcesAndKeepsStreamsValidAfterClearing)
{
    writeFile(classicPath(), bytesOf("classic"));
    ResourceContainerWriter w;
    w.addResource("TSTr", m_classicId, bytesOf("container"));
    ASSERT_TRUE(w.writeFile(m_resources / (m_name + ".zrc"), Endian::eLittleEndian));

    std::unique_ptr<GP::Stream> before = ResourceFacade::getResource(m_classicId, "TSTr", Endian::eLittleEndian);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(readAll(*before), "classic");

    ASSERT_TRUE(ResourceFacade::registerResourceContainer(m_name.c_str()));
    // Fetched now but read only after the clear, to show that the stream itself keeps the mapping
    // alive.
    std::unique_ptr<GP::Stream> mapped = ResourceFacade::getResource(m_classicId, "TSTr", Endian::eBigEndian);
    ASSERT_NE(mapped, nullptr);

    ResourceFacade::clearResourceMap();
    EXPECT_TRUE(ResourceFacade::getResourceMap().isEmpty());
    EXPECT_EQ(readAll(*mapped), "container");  // the mapping outlives the map
    std::unique_ptr<GP::Stream> after = ResourceFacade::getResource(m_classicId, "TSTr", Endian::eBigEndian);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->getByteOrder(), Endian::eBigEndian);
    EXPECT_EQ(readAll(*after), "classic");
}

// A module started and shut down again and again maps its container once per start: each
// clear must give the mapping back as soon as no stream over it is left.
TEST_F(ResourceFacadeTest, ClearingUnmapsContainersOnceNoStreamNeedsThem)
{
    ResourceContainerWriter w;
    w.addResource("TSTr", 5, bytesOf("five"));
    const std::filesystem::path file = m_resources / (m_name + ".zrc");
    ASSERT_TRUE(w.writeFile(file, Endian::eLittleEndian));
    // Counts the lines of the process's memory map that name the file. This relies on Linux's
    // /proc.
    auto mappings = [&file] {
        std::ifstream maps("/proc/self/maps");
        int n = 0;
        for (std::string line; std::getline(maps, line);)
            n += line.find(file.string()) != std::string::npos ? 1 : 0;
        return n;
    };
    for (int cycle = 0; cycle < 3; ++cycle) {
        ASSERT_TRUE(ResourceFacade::registerResourceContainer(m_name.c_str()));
        // A count above 1 in a later cycle would mean that the previous clear left its mapping
        // behind.
        EXPECT_EQ(mappings(), 1);
        std::unique_ptr<GP::Stream> held = ResourceFacade::getResource(5, "TSTr", Endian::eLittleEndian);
        ASSERT_NE(held, nullptr);
        ResourceFacade::clearResourceMap();
        EXPECT_EQ(mappings(), 1) << "a stream still reads it";
        EXPECT_EQ(readAll(*held), "five");
        // Dropping the last stream has to release the mapping at once, not at the next clear or
        // register.
        held.reset();
        EXPECT_EQ(mappings(), 0) << cycle;
    }
}

// The second container scores a failure but its first record is intact. That record loses to the
// id registered earlier, and the failure does not take the first container's entries away.
TEST_F(ResourceFacadeTest, EarlierContainersTakePrecedenceAndFailuresKeepWhatWasAdded)
{
    ResourceContainerWriter a, b;
    a.addResource("TSTr", 1, bytesOf("a1"));
    b.addResource("TSTr", 1, bytesOf("b1"));
    b.addResource("TSTr", 2, bytesOf("b2"));
    ASSERT_TRUE(a.writeFile(m_resources / (m_name + ".zrc"), Endian::eLittleEndian));
    Bytes damaged = b.toBytes(Endian::eLittleEndian);
    // Leaves one of the two data bytes that the size field of b2 announces.
    damaged.resize(damaged.size() - 1);  // the second record's data runs past the end
    writeFile(m_resources / (m_name + "-2.zrc"), damaged);
    EXPECT_TRUE(ResourceFacade::registerResourceContainer(m_name.c_str()));
    EXPECT_FALSE(ResourceFacade::registerResourceContainer((m_name + "-2").c_str()));
    auto one = ResourceFacade::getResource(1, "TSTr", Endian::eLittleEndian);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(readAll(*one), "a1");
    EXPECT_EQ(ResourceFacade::getResource(2, "TSTr", Endian::eLittleEndian), nullptr);
}

// deInit does nothing here, so the cleared map seen at the end of the test below cannot be the
// work of the module itself.
class TestModule : public AppModule {
public:
    bool init() override { return true; }
    void deInit(bool) override {}
};

TEST_F(ResourceFacadeTest, TheModuleRegistersAndLooksUpThroughTheProcessWideMap)
{
    ResourceContainerWriter w;
    w.addResource("TSTr", 9, bytesOf("nine"));
    ASSERT_TRUE(w.writeFile(m_resources / (m_name + ".zrc"), Endian::eLittleEndian));
    TestModule module;
    // Constructing the module is enough to make it the current one; no init call is needed for
    // that.
    ASSERT_EQ(AppModule::getCurrentModule(), &module);
    ASSERT_TRUE(module.registerResourceContainer(m_name.c_str()));
    auto s = module.getResource(9, "TSTr", Endian::eLittleEndian);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(readAll(*s), "nine");
    DETAIL::AppModuleStartup::deInit();  // shut-down clears the map
    // No classic file has id 9 either, so null shows that the container's entry is gone.
    EXPECT_EQ(module.getResource(9, "TSTr", Endian::eLittleEndian), nullptr);
}

}  // namespace
}  // namespace ZT::UIA::TEST
