/*
 * Simulates pasteboards and drags in memory, with the caller in the place of the pointer.
 * beginDrag fills the drag board and opens a session, dragTo picks the destination and keeps its
 * latest answer, and drop and cancel both finish through end, which tells the source. The current
 * destination and its answer change together, and a new drag is refused until the session has
 * ended.
 */
#include "HeadlessPasteboard_LINUX.h"

#include <algorithm>

#include "HeadlessWindowSystem_LINUX.h"

namespace ZT::WINSYS {

bool HeadlessPasteboard::writeItems(std::vector<PasteboardItem> items) {
    m_items = std::move(items);
    ++m_iWrites;
    return true;
}

bool HeadlessPasteboard::hasType(const std::vector<std::string>& types) {
    return std::any_of(m_items.begin(), m_items.end(), [&](const PasteboardItem& item) {
        return std::any_of(types.begin(), types.end(), [&](const std::string& t) { return item.data(t) != nullptr; });
    });
}

bool HeadlessPasteboardSystem::beginDrag(DragRequest request) {
    // A refusal leaves the request of the previous drag in place.
    if (!m_bAllowDrags || m_bDragging || !request.source || request.items.empty()) return false;
    m_request = std::move(request);
    // The board gets a copy, so later changes to its items do not alter what lastDrag() reports.
    m_dragBoard.writeItems(m_request.items);
    m_iMask = m_request.source->sourceOperationMask();
    m_pCurrent = nullptr;
    m_iCurrentAnswer = kDragOperationNone;
    m_bDragging = true;
    ++m_iStarted;
    return true;
}

DraggingInfo HeadlessPasteboardSystem::info(double x, double y, uint32_t modifierFlags) {
    DraggingInfo i;
    i.x = x;
    i.y = y;
    i.modifierFlags = modifierFlags;
    i.sourceOperationMask = m_iMask;
    i.pasteboard = &m_dragBoard;
    return i;
}

uint32_t HeadlessPasteboardSystem::dragTo(HeadlessWindow& window, int32_t x, int32_t y, uint32_t modifierFlags) {
    if (!m_bDragging) return kDragOperationNone;
    int32_t ox = 0, oy = 0;
    window.contentOrigin(ox, oy);
    // Kept in screen coordinates for draggingEnded; m_x and m_y hold the same point within the
    // window for the destination.
    m_iScreenX = ox + x;
    m_iScreenY = oy + y;
    m_x = x;
    m_y = y;
    m_iModifiers = modifierFlags;
    IDragDestination* dest = m_resolver ? m_resolver(window.client()) : nullptr;
    // A destination that does not accept the board is treated as none, so the one before it hears
    // exited.
    if (dest && !acceptsDrag(*dest, m_dragBoard)) dest = nullptr;
    if (dest != m_pCurrent) {
        // The old destination hears exited before the new one hears entered.
        if (m_pCurrent) m_pCurrent->draggingExited(info(x, y, modifierFlags));
        m_pCurrent = dest;
        m_iCurrentAnswer = dest ? dest->draggingEntered(info(x, y, modifierFlags)) : kDragOperationNone;
    } else if (dest) {
        m_iCurrentAnswer = dest->draggingUpdated(info(x, y, modifierFlags));
    }
    return m_iCurrentAnswer;
}

void HeadlessPasteboardSystem::dragOutside() {
    if (!m_bDragging || !m_pCurrent) return;
    IDragDestination* old = m_pCurrent;
    // Cleared before the call, so a callback that re-enters finds no current destination.
    m_pCurrent = nullptr;
    m_iCurrentAnswer = kDragOperationNone;
    old->draggingExited(info(m_x, m_y, m_iModifiers));
}

uint32_t HeadlessPasteboardSystem::drop() {
    if (!m_bDragging) return kDragOperationNone;
    uint32_t op = kDragOperationNone;
    if (m_pCurrent) {
        // A destination that answered an operation but fails to perform it yields None and hears
        // no exit; one that had answered None hears exited instead.
        if (m_iCurrentAnswer != kDragOperationNone && m_pCurrent->performDragOperation(info(m_x, m_y, m_iModifiers)))
            op = m_iCurrentAnswer;
        else if (m_iCurrentAnswer == kDragOperationNone)
            m_pCurrent->draggingExited(info(m_x, m_y, m_iModifiers));
    }
    end(op);
    return op;
}

void HeadlessPasteboardSystem::cancel() {
    if (!m_bDragging) return;
    dragOutside();
    end(kDragOperationNone);
}

void HeadlessPasteboardSystem::end(uint32_t operation) {
    m_pCurrent = nullptr;
    m_iCurrentAnswer = kDragOperationNone;
    // The session is closed before the source is told, so isDragging() is already false inside
    // draggingEnded.
    m_bDragging = false;
    if (m_request.source) m_request.source->draggingEnded(m_iScreenX, m_iScreenY, operation);
}

}  // namespace ZT::WINSYS
