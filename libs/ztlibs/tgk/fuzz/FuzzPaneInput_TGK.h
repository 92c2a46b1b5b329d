#pragma once
// Shared by the pane fuzz program and the corpus replay test: any bytes as a pane record,
// then layout, drawing and input with the values read, into a small picture under the
// sanitizers. Answers false when an invariant breaks.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

#include "Assertion_GP.h"
#include "EventData_UIA.h"
#include "MemoryStream_GP.h"
#include "Picture_UIA.h"
#include "Region_GP.h"
#include "ScrollablePane_TGK.h"
#include "TreeControl_TGK.h"

namespace ZT::TGK::FUZZ {

class FuzzPane final : public DETAIL::ScrollablePane {
public:
    explicit FuzzPane(const GP::Rect& r) : ScrollablePane(m_rect), m_rect(r) {}
    void setMouseCapture() override { m_bCapture = true; }
    bool hasMouseCapture() const override { return m_bCapture; }
    bool releaseMouseCapture() override
    {
        m_bCapture = false;
        return true;
    }
    void setTimer(unsigned int, unsigned int) override { ++m_iTimers; }
    void deleteTimer(unsigned int) override { --m_iTimers; }
    void getTotalSize(int& w, int& h) const override
    {
        w = m_iContentW;
        h = m_iContentH;
    }
    void invalidateScrollablePane() override {}
    bool setPanelItemPictureID(DETAIL::PanelItem& item, unsigned int id) override
    {
        item.getPictureRef().assignID(id);
        return false;
    }

    GP::Rect m_rect;
    int m_iContentW = 0;
    int m_iContentH = 0;
    bool m_bCapture = false;
    int m_iTimers = 0;
};

inline bool exercisePaneRecord(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    GP::MemoryStream stream;
    GP::MemoryStorage& storage = stream.m_storage;
    storage.init(GP::IStorage::eRead, bytes.empty() ? nullptr : bytes.data(), bytes.size());
    stream.setByteOrder(GP::Endian::eLittleEndian);
    FuzzPane pane(GP::Rect(0, 0, 48, 40));
    try {
        pane.read(stream);
    } catch (const GP::Assertion::exception&) {
        // A refused item version: the fields read so far stay, the rest is exercised as is.
    }
    // What follows the record steers the content size and the input.
    int32_t tail[4] = {300, 500, 30, 30};
    const size_t used = storage.isOpen() ? size_t(storage.getPos64()) : size;
    if (used < size)
        std::memcpy(tail, data + used, std::min(sizeof(tail), size - used));
    pane.m_iContentW = tail[0];
    pane.m_iContentH = tail[1];
    for (uint32_t mode : {0u, 1u, 2u, 3u}) {
        pane.m_iButtonsMode = mode;
        pane.recalcLayout();
        UIA::Picture picture;
        if (!picture.setSize(48, 40, false))
            return false;
        pane.drawScrollablePane(picture, GP::Region(GP::Rect(-4, -4, 60, 60)));
        UIA::MouseButtonEventData press;
        press.point = {tail[2] % 64, tail[3] % 64};
        pane.handleScrollablePaneEvent(UIA::kEventMouseButton, &press);
        UIA::MouseMoveEventData move;
        move.point = {tail[3] % 64, tail[2] % 64};
        move.modifiers = UIA::kModShift;
        pane.handleScrollablePaneEvent(UIA::kEventMouseMove, &move);
        for (int i = 0; i < 12; ++i)
            pane.handleScrollablePaneEvent(UIA::kEventTimer, nullptr);
        UIA::MouseWheelEventData wheel;
        wheel.delta = tail[2];
        wheel.axis = uint32_t(tail[3]) & 1u;
        pane.handleScrollablePaneEvent(UIA::kEventMouseWheel, &wheel);
        press.state = UIA::kMouseUp;
        pane.handleScrollablePaneEvent(UIA::kEventMouseButton, &press);
        if (pane.m_iTimers != 0 || pane.m_bCapture || pane.getOrigin().x > 0 || pane.getOrigin().y > 0)
            return false;
    }
    return true;
}

// The same bytes as a "Tree View" record (after the control record), then layout, drawing,
// hit tests and presses.
inline bool exerciseTreeRecord(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    GP::MemoryStream stream;
    stream.m_storage.init(GP::IStorage::eRead, bytes.empty() ? nullptr : bytes.data(), bytes.size());
    stream.setByteOrder(GP::Endian::eLittleEndian);
    TreeControl tree;
    try {
        tree.read(stream);
    } catch (const GP::Assertion::exception&) {
    }
    tree.setPosition(GP::Rect(0, 0, 48, 40));
    TreeControl::Node* a = tree.addNode(tree.getRoot(), "a");
    tree.addNode(*a, "a1");
    tree.addNode(tree.getRoot(), "b")->selected = true;
    a->expanded = true;
    tree.invalidate(0);
    UIA::Picture picture;
    if (!picture.setSize(48, 40, false))
        return false;
    tree.onDraw(picture);
    for (int y = 0; y < 40; y += 7) {
        UIA::MouseButtonEventData press;
        press.point = {y, y};
        tree.onEvent(UIA::kEventMouseButton, &press);
        press.state = UIA::kMouseUp;
        tree.onEvent(UIA::kEventMouseButton, &press);
    }
    tree.onDraw(picture);
    return !tree.hasMouseCapture();
}

}  // namespace ZT::TGK::FUZZ
