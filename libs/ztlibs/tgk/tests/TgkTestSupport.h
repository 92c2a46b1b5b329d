#pragma once
// Resources for the toolkit's tests: little-endian record builders, pictures as TGA files, and
// a fixture that packs resources into a container in the test program's bundle, registers it
// and serves it through a module of its own.
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "AppModule_UIA.h"
#include "Bundle_LINUX.h"
#include "CurrentDSOHandle_GP.h"
#include "GenericControl_TGK.h"
#include "Init_TGK.h"
#include "Keys_UIA.h"
#include "MemoryStream_GP.h"
#include "Picture_UIA.h"
#include "ResourceContainerWriter_UIA.h"
#include "ResourceFacade_UIA.h"

namespace ZT::TGK::TEST {

using Bytes = std::vector<uint8_t>;

// The font the TrueType tests and goldens render with (Debian's fonts-dejavu-core).
inline const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

inline Bytes readFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Little-endian record bytes.
struct Le {
    Bytes b;
    Le& u8(uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
    Le& u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    Le& s32(int32_t v) { return u32(uint32_t(v)); }
    Le& raw(const Bytes& more)
    {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
};

struct Props {
    bool alpha = false;
    uint32_t orientation = 1;
    uint32_t frames = 0;
    uint32_t resizable = 0;
    int32_t top = 0, bottom = 0, left = 0, right = 0;
};

// The 33-byte picture attribute record.
inline Bytes propsRecord(const Props& p)
{
    return Le()
        .u32(1)
        .u8(p.alpha ? 1 : 0)
        .u32(p.orientation)
        .u32(p.frames)
        .u32(p.resizable)
        .s32(p.top)
        .s32(p.bottom)
        .s32(p.left)
        .s32(p.right)
        .b;
}

// A table record: version, count, then id and entry record.
inline Bytes tableRecord(uint32_t version, const std::vector<std::pair<uint32_t, Bytes>>& entries)
{
    Le le;
    le.u32(version).s32(int32_t(entries.size()));
    for (const auto& [id, record] : entries)
        le.u32(id).raw(record);
    return le.b;
}

struct FontRecord {
    uint32_t version = 3;
    uint32_t mode = 2;
    uint32_t standardPicture = 0;
    uint32_t selectionPicture = 0;
    uint32_t cursorPicture = 0;
    uint32_t selectionBG = 0xFFFFFFFF;
    uint32_t cursorColor = 0xFF000000;
    uint32_t dataId = 1;
    int32_t pixelHeight = 10;
    uint32_t textColor = 0xFF000000;
    uint32_t selectedTextColor = 0;
    uint32_t widthRounding = 3;
    uint32_t hinting = 3;

    Bytes bytes() const
    {
        Le le;
        le.u32(version).u32(mode).u32(0).u32(standardPicture).u32(0).u32(selectionPicture).u32(0).u32(cursorPicture);
        le.u32(selectionBG).u32(cursorColor);
        if (version >= 2 && mode == 2)
            le.u32(dataId).s32(pixelHeight).u32(textColor).u32(selectedTextColor);
        if (version >= 3)
            le.u32(widthRounding).u32(hinting);
        return le.b;
    }
};

// A growable little-endian write stream.
struct WriteStream : GP::MemoryStream {
    WriteStream()
    {
        m_storage.init(GP::IStorage::eReadWrite, size_t(256), size_t(4096));
        setByteOrder(GP::Endian::eLittleEndian);
    }
    Bytes bytes() const { return Bytes(getData(), getData() + getDataLength()); }
};

// Stores bytes at the path in ZT_TGK_SEED_OUT when it is set (how fuzz corpus seeds are made).
inline void writeSeedWhenAsked(const Bytes& bytes)
{
    if (const char* out = std::getenv("ZT_TGK_SEED_OUT")) {
        std::ofstream file(out, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
}

// A read stream over its own copy of the bytes.
struct ReadStream : GP::MemoryStream {
    explicit ReadStream(Bytes b) : m_bytes(std::move(b))
    {
        m_storage.init(GP::IStorage::eRead, m_bytes.empty() ? nullptr : m_bytes.data(), m_bytes.size());
        setByteOrder(GP::Endian::eLittleEndian);
    }
    Bytes m_bytes;
};

template <class F>
void fillPicture(UIA::Picture& p, F&& f)
{
    for (int y = 0; y < p.getHeight(); ++y)
        for (int x = 0; x < p.getWidth(); ++x)
            p.getData()[size_t(y) * size_t(p.getWidth()) + size_t(x)] = f(x, y);
}

inline std::vector<uint32_t> pixelsOf(const UIA::Picture& p)
{
    return std::vector<uint32_t>(p.getData(), p.getData() + size_t(p.getWidth()) * size_t(p.getHeight()));
}

// The base Control record of a control at rect, as the controls' own records begin.
inline Bytes baseControlRecord(const GP::Rect& rect)
{
    GenericControl c;
    c.setPosition(rect);
    WriteStream out;
    EXPECT_TRUE(c.Control::write(out));
    return out.bytes();
}

// A picture file (uncompressed 32-bit TGA) of width x height pixels from f(x, y).
inline Bytes tgaFile(int width, int height, const std::function<uint32_t(int, int)>& f)
{
    UIA::Picture p;
    EXPECT_TRUE(p.setSize(width, height, false));
    fillPicture(p, f);
    WriteStream out;
    p.writeTGA(out, UIA::PictureProperties::eOrientation(0));
    return out.bytes();
}

class TestModule : public UIA::AppModule {
public:
    bool init() override { return true; }
    void deInit(bool) override {}
};

// Resources added with add() are served after install(), through the fixture's module.
class ResourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UIA::ResourceFacade::clearResourceMap();
        ASSERT_EQ(UIA::AppModule::getCurrentModule(), &m_module);
        MACOS::Bundle* bundle = GP::getCurrentDSOHandle();
        ASSERT_NE(bundle, nullptr);
        m_resources = bundle->resourcesPath();
        std::filesystem::create_directories(m_resources);
        static std::atomic<int> s_counter{0};
        m_name = "tgk-test-" + std::to_string(::getpid()) + "-" + std::to_string(s_counter++);
    }
    void TearDown() override
    {
        UIA::ResourceFacade::clearResourceMap();
        std::error_code ec;
        std::filesystem::remove(m_resources / (m_name + ".zrc"), ec);
    }

    void add(const char* type, uint32_t id, const Bytes& data) { ASSERT_TRUE(m_writer.addResource(type, id, data)); }
    void addDejaVu(uint32_t id)
    {
        const Bytes font = readFileBytes(kDejaVuSans);
        ASSERT_FALSE(font.empty()) << kDejaVuSans << " (package fonts-dejavu-core)";
        add("TTFd", id, font);
    }
    // DejaVu Sans as TrueType data 1 and font 1 drawn from it at 10 px in textColor, listed in
    // font table 1: the text of the golden renders.
    void addDejaVuTextFont(uint32_t textColor)
    {
        addDejaVu(1);
        FontRecord text;
        text.pixelHeight = 10;
        text.textColor = textColor;
        add("FNT ", 1, text.bytes());
        add("FM  ", 1, tableRecord(3, {{1, Le().u32(0).b}}));
    }
    void install()
    {
        ASSERT_TRUE(m_writer.writeFile(m_resources / (m_name + ".zrc"), GP::Endian::eLittleEndian));
        ASSERT_TRUE(m_module.registerResourceContainer(m_name.c_str()));
    }

    TestModule m_module;
    UIA::ResourceContainerWriter m_writer;
    std::filesystem::path m_resources;
    std::string m_name;
};

// A resource test with the toolkit and the key table started for each test.
class ToolkitResourceTest : public ResourceTest {
protected:
    void SetUp() override
    {
        ResourceTest::SetUp();
        UIA::DETAIL::Keys::init();
        ASSERT_TRUE(Lib::init());
    }
    void TearDown() override
    {
        Lib::deInit();
        UIA::DETAIL::Keys::deInit();
        ResourceTest::TearDown();
    }
};

}  // namespace ZT::TGK::TEST
