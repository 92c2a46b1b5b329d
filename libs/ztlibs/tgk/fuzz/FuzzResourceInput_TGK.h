#pragma once
// One untrusted input through the toolkit's resource records, shared by the fuzz program and by
// the test that replays its corpus. The bytes are read as a picture table and as a plain table
// (a table that reads must write back and read again to the same bytes), as a font record (a
// later version is a failed assertion, which the reader throws and the font manager catches),
// and as UTF-8 text measured, positioned and drawn with a fixed-width picture font (positions
// stay on the text's bytes, drawing leaves the picture's clip as it was). Returns false when an
// invariant breaks; memory faults are left to the sanitizers.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Assertion_GP.h"
#include "Font_TGK.h"
#include "MemoryStream_GP.h"
#include "PictureFont_TGK.h"
#include "PictureManager_TGK.h"
#include "Picture_UIA.h"
#include "ResourceManagerBase_TGK.h"

namespace ZT::TGK::FUZZ {

// A private copy, so that reading one byte too far is a sanitizer finding.
struct BufferStream : GP::MemoryStream {
    BufferStream(const uint8_t* data, size_t size) : m_bytes(new uint8_t[size == 0 ? 1 : size])
    {
        if (size != 0)
            std::memcpy(m_bytes.get(), data, size);
        m_storage.init(GP::IStorage::eRead, m_bytes.get(), size);
        setByteOrder(GP::Endian::eLittleEndian);
    }
    std::unique_ptr<uint8_t[]> m_bytes;
};

struct GrowingStream : GP::MemoryStream {
    GrowingStream()
    {
        m_storage.init(GP::IStorage::eReadWrite, size_t(256), size_t(4096));
        setByteOrder(GP::Endian::eLittleEndian);
    }
    std::vector<uint8_t> bytes() const { return std::vector<uint8_t>(getData(), getData() + getDataLength()); }
};

// A table whose entries store one U32, like the font tables, without their loaders.
class PlainTable : public DETAIL::ResourceManagerBase<DETAIL::ResourceEntry<int>> {
public:
    const char* getResourceType() const override { return "TEST"; }
};

template <class Table>
bool checkTable(const uint8_t* data, size_t size)
{
    Table table;
    BufferStream in(data, size);
    if (!table.read(in))
        return true;
    GrowingStream out;
    if (!table.write(out))
        return false;
    const std::vector<uint8_t> written = out.bytes();
    Table back;
    BufferStream again(written.data(), written.size());
    if (!back.read(again) || back.getEntryCount() != table.getEntryCount())
        return false;
    GrowingStream out2;
    return back.write(out2) && out2.bytes() == written;
}

inline bool checkFontRecord(const uint8_t* data, size_t size)
{
    Font font;
    BufferStream in(data, size);
    try {
        font.read(in);
    } catch (const GP::Assertion::exception&) {
        return true;
    }
    // Without managers nothing can be acquired: whatever the record says, no source is built
    // except none at all, and the font measures and draws nothing.
    font.init(nullptr, nullptr);
    if (font.getStandardFont() || font.getStringWidth("abc", -1) != 0)
        return false;
    UIA::Picture p;
    p.setSize(4, 4, false);
    p.clear(0);
    font.draw(p, 0, 0, 4, 4, "abc");
    font.drawSelected(p, 0, 0, 4, 4, "abc");
    font.drawCursor(p, 1, 1);
    return true;
}

inline bool checkText(const uint8_t* data, size_t size)
{
    UIA::Picture strip;
    if (!strip.setSize(256 * 3, 4, false))
        return false;
    strip.clear(0xFF102030);  // every first-row pixel set: not 256 markers, so fixed width 3
    DETAIL::PictureFont font;
    font.create(strip);
    const std::string text(reinterpret_cast<const char*>(data), size);  // up to the first NUL below
    const char* t = text.c_str();
    const int length = int(std::strlen(t));
    const int width = font.getStringWidth(t, -1);
    if (width < 0 || width > 3 * length || width % 3 != 0)
        return false;
    for (int x : {-1, 0, 1, 2, 4, 7, width / 2, width - 1, width, width + 5})
        for (bool under : {true, false}) {
            const int pos = font.getCharPos(t, x, under);
            if (pos < 0 || pos > length)
                return false;
            const char* end = t + length;
            if (font.getCharPosU32(t, end, x, under) != t + pos)
                return false;
        }
    for (int n : {1, 2, 3, length / 2, length})
        if (font.getStringWidth(t, n) > width)
            return false;
    UIA::Picture target;
    if (!target.setSize(40, 6, false))
        return false;
    target.clear(0);
    target.setClipRect(GP::Rect(1, 1, 30, 5));
    font.draw(target, 2, 1, 30, 4, 0xFFFFFFFF, t);
    return target.isClipActive() && target.getClipRect() == GP::Rect(1, 1, 30, 5);
}

inline bool exerciseResourceRecords(const uint8_t* data, size_t size)
{
    return checkTable<PictureManager>(data, size) && checkTable<PlainTable>(data, size) &&
           checkFontRecord(data, size) && checkText(data, size);
}

}  // namespace ZT::TGK::FUZZ
