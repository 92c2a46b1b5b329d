#pragma once
// A platform exchange: a pasteboard to read (or the clipboard just written), or the dragging
// items of a drag, never both. Main thread.
#include <memory>
#include <vector>

#include "ClipBoardFormat_UIA.h"
#include "Pasteboard_LINUX.h"

namespace ZT::UIA {

class ExchangeData {
public:
    struct IOContext {
        WINSYS::IPasteboard* pasteboard = nullptr;
    };

    // Reads the pasteboard (not owned; it outlives the exchange).
    explicit ExchangeData(const IOContext& context) : m_pPasteboard(context.pasteboard) {}
    // toClipboard: replaces the general pasteboard's contents with the format (the exchange
    // then reads it); otherwise builds the dragging items of a drag.
    ExchangeData(const ClipBoardFormat& format, bool toClipboard);

    bool getFormat(ClipBoardFormat& format) const;
    bool containsFormat(const ClipBoardFormatHandle& handle) const;

    WINSYS::IPasteboard* getPasteboard() const { return m_pPasteboard; }
    // The dragging items (each from one pasteboard item writer); empty for a pasteboard.
    const std::vector<WINSYS::PasteboardItem>& getDraggingItems() const { return m_draggingItems; }
    bool isValid() const { return m_pPasteboard || !m_draggingItems.empty(); }

private:
    WINSYS::IPasteboard* m_pPasteboard = nullptr;
    std::vector<WINSYS::PasteboardItem> m_draggingItems;
};

}  // namespace ZT::UIA
