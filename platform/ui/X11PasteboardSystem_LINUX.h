#pragma once
// Pasteboards of the X11 backend: the CLIPBOARD selection (X11Clipboard_LINUX.h) and drags
// between the process's own windows. A drag grabs the pointer on its source window, shows its
// image in a small override-redirect window that follows the pointer, and tells the window of
// ours under the pointer; it ends on the button release (a drop) or Escape (cancelled). Drops
// from other applications (XDND) are not received and drags do not leave our windows. Main
// thread.
#include <memory>

#include "HeadlessPasteboard_LINUX.h"
#include "X11Clipboard_LINUX.h"

namespace ZT::WINSYS {

class X11PasteboardSystem : public IPasteboardSystem {
public:
    X11PasteboardSystem(X11WindowSystem& ws, const char* display);
    ~X11PasteboardSystem() override;
    X11PasteboardSystem(const X11PasteboardSystem&) = delete;
    X11PasteboardSystem& operator=(const X11PasteboardSystem&) = delete;

    IPasteboard& generalPasteboard() override { return m_clipboard; }
    bool beginDrag(DragRequest request) override;
    bool isDragging() const override { return m_bDragging; }
    void setDestinationResolver(DragDestinationResolver fn) override { m_resolver = std::move(fn); }

    X11Clipboard& clipboard() { return m_clipboard; }
    uint32_t imageWindow() const { return m_iImageWindow; }

private:
    bool handleEvent(void* event);
    void track(int32_t rootX, int32_t rootY, uint32_t modifiers);
    // Our window under the pointer and the pointer in its content, or 0.
    uint32_t windowUnderPointer(int32_t& x, int32_t& y);
    void end(int32_t rootX, int32_t rootY, uint32_t operation);
    void forgetClosedDestination();
    DraggingInfo info();

    X11WindowSystem& m_ws;
    X11Clipboard m_clipboard;
    HeadlessPasteboard m_dragBoard;
    DragDestinationResolver m_resolver;
    DragRequest m_request;
    IDragDestination* m_pCurrent = nullptr;
    uint32_t m_iCurrentAnswer = 0;
    uint32_t m_iMask = 0;
    uint32_t m_iImageWindow = 0;
    uint32_t m_iCurrentWindow = 0;  // the window of m_pCurrent
    double m_x = 0.0, m_y = 0.0;
    uint32_t m_iModifiers = 0;
    bool m_bDragging = false;
};

}  // namespace ZT::WINSYS
