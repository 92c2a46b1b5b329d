#pragma once
// Shared by the list fuzz program and the corpus replay test: any bytes as a List2 record
// (control record, then the list record), then rows, layout, drawing, presses, keys and sorting
// with the values read, under the sanitizers. Answers false when an invariant breaks.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Assertion_GP.h"
#include "EventData_UIA.h"
#include "Keys_UIA.h"
#include "ListControl2_TGK.h"
#include "MemoryStream_GP.h"
#include "Picture_UIA.h"
#include "Region_GP.h"

namespace ZT::TGK::FUZZ {

inline bool writeList(ListControl2& list, std::vector<uint8_t>& out)
{
    GP::MemoryStream stream;
    stream.m_storage.init(GP::IStorage::eReadWrite, size_t(256), size_t(4096));
    stream.setByteOrder(GP::Endian::eLittleEndian);
    if (!list.write(stream))
        return false;
    out.assign(stream.getData(), stream.getData() + stream.getDataLength());
    return true;
}

inline bool readList(ListControl2& list, const uint8_t* data, size_t size, bool& ok, size_t& used)
{
    std::vector<uint8_t> bytes(data, data + size);
    GP::MemoryStream stream;
    stream.m_storage.init(GP::IStorage::eRead, bytes.empty() ? nullptr : bytes.data(), bytes.size());
    stream.setByteOrder(GP::Endian::eLittleEndian);
    ok = false;
    try {
        ok = list.read(stream);
    } catch (const GP::Assertion::exception&) {
        // An item of an unknown version: what was read so far stays and is exercised.
    }
    used = stream.m_storage.isOpen() ? size_t(stream.m_storage.getPos64()) : size;
    return true;
}

inline bool exerciseListRecord(const uint8_t* data, size_t size)
{
    ListControl2 list;
    bool ok = false;
    size_t used = 0;
    readList(list, data, size, ok, used);
    // A record read whole is written back as version 12, and that reads back to the same bytes.
    if (ok) {
        std::vector<uint8_t> first, second;
        if (!writeList(list, first))
            return false;
        ListControl2 copy;
        bool again = false;
        size_t n = 0;
        readList(copy, first.data(), first.size(), again, n);
        if (!again || !writeList(copy, second) || first != second)
            return false;
    }
    // What follows the record steers the data and the input.
    uint8_t tail[8] = {3, 5, 40, 30, 1, 0, 2, 7};
    if (used < size)
        std::memcpy(tail, data + used, std::min(sizeof(tail), size - used));
    list.setNumCols(tail[0] % 6);
    for (int c = 0; c < int(tail[0] % 6); ++c)
        list.setColumnType(uint32_t(c), tail[c % 8] % 8);
    const int rows = tail[1] % 40;
    for (int r = 0; r < rows; ++r) {
        auto row = list.addRow();
        row->icon1 = int(tail[(r + 2) % 8]) - 128;
        row->selected = (tail[r % 8] & 1) != 0;
        row->enabled = (tail[(r + 1) % 8] & 2) != 0;
        for (size_t c = 0; c < row->cells.size(); ++c) {
            const uint8_t b = tail[(r + c) % 8];
            if (b % 3 == 0)
                row->cells[c].value = AlphaNumericalValue(float(b) / (b % 7 == 0 ? 0.0f : 3.0f));
            else if (b % 3 == 1)
                row->cells[c].value = AlphaNumericalValue::makeInt(b, b % 5);
        }
    }
    list.setPosition(GP::Rect(0, 0, 60 + tail[2], 40 + tail[3]));
    list.doInvalidate();
    UIA::Picture picture;
    if (!picture.setSize(200, 200, false))
        return false;
    list.onDraw(picture, GP::Region(GP::Rect(-5, -5, 210, 210)));
    for (int y = 0; y < 120; y += 9) {
        UIA::MouseButtonEventData press;
        press.point = {int32_t(y * tail[4] % 200), y};
        press.modifiers = (tail[5] & 1 ? UIA::kModShift : 0u) | (tail[5] & 2 ? UIA::kModCommand : 0u);
        press.state = y % 27 == 0 ? UIA::kMouseDoubleClick : UIA::kMouseDown;
        list.onEvent(UIA::kEventMouseButton, &press);
        press.state = UIA::kMouseUp;
        list.onEvent(UIA::kEventMouseButton, &press);
    }
    for (uint32_t key : {uint32_t(UIA::kKeyDown), uint32_t(UIA::kKeyPageDown), uint32_t(UIA::kKeyEnd),
                         uint32_t(UIA::kKeyPageUp), uint32_t(UIA::kKeyRight), 0x10002u}) {
        UIA::KeyDownEventData k;
        k.key = key;
        list.onKeyDown(k);
    }
    for (int c = 0; c < list.getNumCols(); ++c)
        list.sortColumn(c, DETAIL::eSortDirection(tail[6] % 3));
    list.setToOptimalSize(GP::Point(tail[6], tail[7]));
    list.scrollToCell(rows - 1, list.getNumCols() - 1);
    list.onDraw(picture, GP::Region(GP::Rect(0, 0, 200, 200)));
    list.m_rows.resize(size_t(rows / 2));
    list.doInvalidate();
    list.onDraw(picture, GP::Region(GP::Rect(0, 0, 200, 200)));
    return !list.hasMouseCapture() && list.getOrigin().x <= 0 && list.getOrigin().y <= 0;
}

}  // namespace ZT::TGK::FUZZ
