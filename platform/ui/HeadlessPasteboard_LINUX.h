#pragma once
// Headless pasteboards: a general pasteboard of typed items in memory, and drag sessions that
// tests move over windows, drop or cancel. What a drag was started with (items, image,
// operations) stays readable after it ended.
#include <optional>

#include "Pasteboard_LINUX.h"

namespace ZT::WINSYS {

class HeadlessWindow;

class HeadlessPasteboard : public IPasteboard {
public:
    bool writeItems(std::vector<PasteboardItem> items) override;
    std::vector<PasteboardItem> readItems() override { return m_items; }
    bool hasType(const std::vector<std::string>& types) override;
    // Tests: the items as they are.
    std::vector<PasteboardItem>& items() { return m_items; }
    uint32_t writeCount() const { return m_iWrites; }

private:
    std::vector<PasteboardItem> m_items;
    uint32_t m_iWrites = 0;
};

class HeadlessPasteboardSystem : public IPasteboardSystem {
public:
    // With allowDrags false every drag refuses to start.
    explicit HeadlessPasteboardSystem(bool allowDrags = true) : m_bAllowDrags(allowDrags) {}

    IPasteboard& generalPasteboard() override { return m_general; }
    bool beginDrag(DragRequest request) override;
    bool isDragging() const override { return m_bDragging; }
    void setDestinationResolver(DragDestinationResolver fn) override { m_resolver = std::move(fn); }
    const DragDestinationResolver& destinationResolver() const override { return m_resolver; }

    HeadlessPasteboard& general() { return m_general; }

    // The pointer of the running drag moves to a point of a window (content coordinates): the
    // window's destination hears entered or updated, one it left hears exited. Returns the
    // destination's answer (None when the window takes no drags or no drag runs).
    uint32_t dragTo(HeadlessWindow& window, int32_t x, int32_t y, uint32_t modifierFlags = 0);
    // The pointer leaves every window of the process.
    void dragOutside();
    // Releases the button: the destination under the pointer performs the drop when it
    // answered an operation; the source then hears the end. Returns the operation taken.
    uint32_t drop();
    // Escape: the destination hears exited, the source the end with None.
    void cancel();

    // The last drag started (also after it ended).
    const DragRequest& lastDrag() const { return m_request; }
    uint32_t lastSourceOperationMask() const { return m_iMask; }
    uint32_t dragsStarted() const { return m_iStarted; }

private:
    void end(uint32_t operation);
    DraggingInfo info(double x, double y, uint32_t modifierFlags);

    HeadlessPasteboard m_general;
    HeadlessPasteboard m_dragBoard;
    DragDestinationResolver m_resolver;
    DragRequest m_request;
    IDragDestination* m_pCurrent = nullptr;
    uint32_t m_iCurrentAnswer = 0;
    double m_x = 0.0, m_y = 0.0;
    int32_t m_iScreenX = 0, m_iScreenY = 0;
    uint32_t m_iModifiers = 0;
    uint32_t m_iMask = 0;
    uint32_t m_iStarted = 0;
    bool m_bDragging = false;
    const bool m_bAllowDrags;
};

}  // namespace ZT::WINSYS
