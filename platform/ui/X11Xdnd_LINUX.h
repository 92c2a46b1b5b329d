#pragma once
// Drag and drop with other X clients over XDND (version 5; a peer of version 3 or 4 is spoken to
// in its own version). Every window of ours carries XdndAware (X11Window_LINUX.cpp).
//
// Target: XdndEnter names the offered types (XdndTypeList when more than three); the messages
// name our window or a top-level whose XdndProxy names ours (a host that lets its top-level
// speak for the editor). Each XdndPosition finds our deepest window under the point; its
// destination takes the drag only when it registered for an offered type, is offered the
// position's action and those of the source's XdndActionList, and XdndStatus carries its
// answer. XdndDrop converts XdndSelection, as of the drop's time, to the types the destination
// takes (text/uri-list as file URLs, UTF-8 text), lets it perform the drop and answers
// XdndFinished: accepted with the action only when the data was read and the destination took it.
// Source: while a drag of ours is over an XDND-aware window of another client, XdndSelection
// holds the drag's items (served like the clipboard) and that window gets XdndEnter,
// XdndPosition, XdndLeave and XdndDrop; a drop ends with the target's XdndFinished, or as
// refused when none comes within kFinishTimeout. Main thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Pasteboard_LINUX.h"
#include "WindowSystem_LINUX.h"
#include "X11Clipboard_LINUX.h"

namespace ZT::WINSYS {

class X11WindowSystem;

class X11Xdnd {
public:
    static constexpr uint32_t kVersion = 5;
    static constexpr std::chrono::milliseconds kFinishTimeout{5000};

    // resolver: the destination of one of our windows' clients (the pasteboard system's).
    X11Xdnd(X11WindowSystem& ws, const char* display, const DragDestinationResolver& resolver);
    ~X11Xdnd();
    X11Xdnd(const X11Xdnd&) = delete;
    X11Xdnd& operator=(const X11Xdnd&) = delete;

    // XDND's client messages: a foreign drag over our windows, and the answers to ours.
    bool handleEvent(void* event);

    // --- Our drag (the pasteboard system's) ---
    // The XDND-aware window of another client under a root point, passing over `skip` (the
    // drag image) and stopping at ours; 0 when there is none.
    uint32_t foreignTargetAt(int32_t rootX, int32_t rootY, uint32_t skip);
    // The drag is at a root point over `target` (0: over none of theirs): leaves the last
    // target, enters this one and tells it the position. sourceWindow: the window that speaks
    // for the drag; mask: eDragOperation bits it offers; modifiers: ePlatformModifier bits held,
    // which choose the one action a position asks for (requestedOperation).
    void sourceMove(const std::vector<PasteboardItem>& items, uint32_t sourceWindow, uint32_t target, int32_t rootX,
                    int32_t rootY, uint32_t time, uint32_t mask, uint32_t modifiers);
    bool isOverForeignTarget() const { return m_out.target != 0; }
    // The button went up over the current foreign target. False when the target has not
    // accepted (it was told to leave; nothing follows). True when a drop was sent: done
    // follows once with the operation the target performed (None when refused or silent).
    bool sourceDrop(uint32_t time, std::function<void(uint32_t operation)> done);
    // The drag ends elsewhere (Escape, or back over our windows): the target is told to leave.
    void sourceLeave();

    // The action our drag asks for with these operations offered and these keys held: with
    // several, link when offered and Option and Command are held, else copy when offered and
    // Option is held, else move when offered, else copy.
    static uint32_t requestedOperation(uint32_t mask, uint32_t modifiers);

private:
    class DragBoard;

    // Target side.
    // The window of ours that messages naming `window` are for: itself when ours, the window
    // its XdndProxy names when that is ours, else 0.
    uint32_t ourWindowFor(uint32_t window);
    uint32_t listedOperations(uint32_t source);
    void onEnter(const uint32_t* l, uint32_t window);
    void onPosition(const uint32_t* l, uint32_t window);
    void onLeave(const uint32_t* l);
    void onDrop(const uint32_t* l, uint32_t window);
    IDragDestination* destinationAt(uint32_t window, int32_t rootX, int32_t rootY, double& x, double& y,
                                    uint32_t& found);
    void forgetClosedDestination();
    DraggingInfo info();
    // Source side.
    void onStatus(const uint32_t* l);
    void onFinished(const uint32_t* l);
    void sendPosition();
    void finish(uint32_t operation);

    void send(uint32_t to, const char* type, const uint32_t (&l)[5]);
    uint32_t actionAtom(uint32_t operation);
    // The first 32-bit value of a window's property of that type; 0 when it has none.
    uint32_t firstValue(uint32_t window, const char* property, uint32_t type);
    // The XDND version a window announces in XdndAware; 0 when it announces none.
    uint32_t awareVersion(uint32_t window);
    uint32_t operationOf(uint32_t actionAtom);

    X11WindowSystem& m_ws;
    const DragDestinationResolver& m_resolver;
    X11Clipboard m_selection;  // XdndSelection: read as target, owned as source

    // A foreign drag over our windows.
    struct In {
        uint32_t source = 0;   // the source's window
        uint32_t version = 0;
        uint32_t window = 0;   // the window the source's messages name
        uint32_t ours = 0;     // ours: that window, or the one it proxies to
        std::vector<uint32_t> types;
        IDragDestination* dest = nullptr;
        uint32_t destWindow = 0;
        uint32_t answer = kDragOperationNone;
        uint32_t mask = 0;
        uint32_t listed = 0;  // operations of the source's XdndActionList
        double x = 0.0, y = 0.0;
    } m_in;
    std::unique_ptr<DragBoard> m_pBoard;

    // Our drag over a foreign window.
    struct Out {
        uint32_t target = 0;
        uint32_t version = 0;
        uint32_t source = 0;
        bool awaitingStatus = false;
        bool positionPending = false;
        bool accepted = false;
        uint32_t action = 0;  // the target's answer (an action atom)
        int32_t rootX = 0, rootY = 0;
        uint32_t time = 0;
        uint32_t mask = 0;
        uint32_t modifiers = 0;
        bool dropPending = false;  // the button went up before the last status came
        uint32_t dropTime = 0;
        bool dropped = false;
        TaskId timeout = 0;
        std::function<void(uint32_t)> done;
    } m_out;
};

}  // namespace ZT::WINSYS
