#pragma once
// The steps every class frame shares. A class frame is: u64 size (counting itself), domain id,
// item id, frame version 1, the base class's frame, data version 1, the class's own fields.
// Writer and reader live for the whole frame: the writer patches the size when it ends, the
// reader holds the read context to the frame's end until it ends.
#include <cstdint>
#include <optional>
#include <string>

#include "ReadContext_SOUND.h"
#include "ResultType_SOUND.h"
#include "StreamSizePatcher_SOUND.h"

namespace ZT::GP {
class Stream;
}

namespace ZT::SOUND {

class Item;
class WriteContext;

namespace DETAIL {

class CarriedFrame;

class ClassFrameWriter {
public:
    // Writes the size placeholder and the head with the given item id.
    ClassFrameWriter(ZT::GP::Stream& stream, uint32_t itemID);
    ClassFrameWriter(const ClassFrameWriter&) = delete;
    ClassFrameWriter& operator=(const ClassFrameWriter&) = delete;

    // Data version 1, written after the base class's frame.
    void writeDataVersion();
    // For classes derived straight from Item: Item's frame, then data version 1. Item's
    // failure comes back as it is, with nothing more written.
    ResultType writeItemFrame(const Item& item, WriteContext& ctx);
    // For classes that carry their base frame unread: the kept bytes, then data version 1.
    void writeCarriedFrame(const CarriedFrame& base);

private:
    StreamSizePatcher m_size;
    ZT::GP::Stream& m_stream;
};

class ClassFrameReader {
public:
    ClassFrameReader(ZT::GP::Stream& stream, ReadContext& ctx);
    ClassFrameReader(const ClassFrameReader&) = delete;
    ClassFrameReader& operator=(const ClassFrameReader&) = delete;

    // Reads the head (see Item::readFrameHead) and, on success, narrows the context to the
    // frame for the reader's life.
    ResultType readHead();
    // After the base class's frame: at least `minDataBytes` left in the frame (the data version
    // and whatever fields the class checks up front), else 8; then data version 1, else 6.
    ResultType readDataVersion(uint64_t minDataBytes);
    // readHead, Item's frame and readDataVersion, for classes derived straight from Item.
    ResultType readItemFrame(Item& item, uint64_t minDataBytes);
    // readHead, the carried base frame and readDataVersion. The carried frame holds Item's,
    // so the item counts as loaded once it is read.
    ResultType readCarriedFrame(Item& item, CarriedFrame& base, uint64_t minDataBytes);

    // A wide string that must end inside the frame; false, with `text` unchanged, when the
    // stream failed or the string ran past the frame's end.
    bool readWString(std::string& text);

    // The frame's end; valid after readHead succeeded.
    int64_t getEnd() const { return m_iEnd; }

private:
    ZT::GP::Stream& m_stream;
    ReadContext& m_ctx;
    int64_t m_iEnd = 0;
    std::optional<ReadContext::ExtentScope> m_extent;
};

}  // namespace DETAIL
}  // namespace ZT::SOUND
