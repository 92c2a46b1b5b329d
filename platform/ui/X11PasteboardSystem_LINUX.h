#pragma once
// Pasteboards of the X11 backend: the CLIPBOARD selection (X11Clipboard_LINUX.h) and drags.
// A drag grabs the pointer on its source window, shows its image in a small override-redirect
// window that follows the pointer, and tells the window of ours under the pointer; over another
// client's window it speaks XDND (X11Xdnd_LINUX.h), which also brings other clients' drags to
// our windows. It ends on the button release (a drop; over another client, when that client
// says it finished) or Escape (cancelled). Main thread.
#include <memory>

#include "HeadlessPasteboard_LINUX.h"
#include "X11Clipboard_LINUX.h"
#include "X11Xdnd_LINUX.h"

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
    const DragDestinationResolver& destinationResolver() const override { return m_resolver; }

    X11Clipboard& clipboard() { return m_clipboard; }
    uint32_t imageWindow() const { return m_iImageWindow; }

private:
    bool handleEvent(void* event);
    void track(int32_t rootX, int32_t rootY, uint32_t modifiers, uint32_t time);
    // Our window under the pointer and the pointer in its content, or 0.
    uint32_t windowUnderPointer(int32_t& x, int32_t& y);
    void end(int32_t rootX, int32_t rootY, uint32_t operation);
    void releasePointer();
    void forgetClosedDestination();
    DraggingInfo info();

    X11WindowSystem& m_ws;
    X11Clipboard m_clipboard;
    HeadlessPasteboard m_dragBoard;
    DragDestinationResolver m_resolver;
    X11Xdnd m_xdnd;  // after the resolver it refers to
    DragRequest m_request;
    IDragDestination* m_pCurrent = nullptr;
    uint32_t m_iCurrentAnswer = 0;
    uint32_t m_iMask = 0;
    uint32_t m_iImageWindow = 0;
    uint32_t m_iCurrentWindow = 0;  // the window of m_pCurrent
    double m_x = 0.0, m_y = 0.0;
    uint32_t m_iModifiers = 0;
    bool m_bDragging = false;
    bool m_bDropSent = false;  // dropped on another client: waiting for its answer
};

}  // namespace ZT::WINSYS
