/*
 * Runs a drag on X11 from grab to drop and hands out the clipboard. beginDrag stores the request
 * and grabs the pointer; after that, events arrive through the filter set on the window system,
 * motion goes to track, and a button release or Escape leads to end, which tells the source.
 * m_pCurrent (the destination under the pointer) and m_iCurrentAnswer (its last reply) carry the
 * state between events, while m_iCurrentWindow serves to check that the destination still exists
 * before it is called. Drops on other clients go to m_xdnd, whose callback ends the drag later.
 */
#include "X11PasteboardSystem_LINUX.h"

#include <xcb/xcb.h>

#include <cstdlib>

#include "NativeWindow_LINUX.h"
#include "X11WindowSystem_LINUX.h"

namespace ZT::WINSYS {

namespace {
constexpr uint8_t kEscapeKeyCode = 9;  // evdev 1 + 8

// Control counts as the platform's Command and Mod4 as its Control, so a state with Shift and
// Control held gives kPlatformShift | kPlatformCommand.
uint32_t platformFlags(uint16_t state) {
    uint32_t f = 0;
    if (state & XCB_MOD_MASK_SHIFT) f |= kPlatformShift;
    if (state & XCB_MOD_MASK_LOCK) f |= kPlatformCapsLock;
    if (state & XCB_MOD_MASK_CONTROL) f |= kPlatformCommand;
    if (state & XCB_MOD_MASK_1) f |= kPlatformOption;
    if (state & XCB_MOD_MASK_4) f |= kPlatformControl;
    return f;
}
}  // namespace

X11PasteboardSystem::X11PasteboardSystem(X11WindowSystem& ws, const char* display)
    : m_ws(ws), m_clipboard(ws, display), m_xdnd(ws, display, m_resolver) {
    // The filter sees events before the window system's own handling, and a true result keeps the
    // event from the windows. `this` is the key by which the destructor removes it.
    ws.setEventFilter(this, [this](void* e) { return handleEvent(e); });
}

X11PasteboardSystem::~X11PasteboardSystem() {
    // The filter goes first, so no later event reaches a dying object; a drag still running then
    // ends as cancelled, and its source gets draggingEnded.
    m_ws.setEventFilter(this, nullptr);
    if (m_bDragging) end(0, 0, kDragOperationNone);
}

// The position is the one the last track stored, relative to the window it found, or 0, 0 when it
// found none.
DraggingInfo X11PasteboardSystem::info() {
    DraggingInfo i;
    i.x = m_x;
    i.y = m_y;
    i.modifierFlags = m_iModifiers;
    i.sourceOperationMask = m_iMask;
    i.pasteboard = &m_dragBoard;
    return i;
}

bool X11PasteboardSystem::beginDrag(DragRequest request) {
    xcb_connection_t* c = m_ws.connection();
    // A refused request leaves all state untouched, so a drag already running goes on undisturbed.
    if (!c || m_bDragging || !request.source || !request.sourceWindow || request.items.empty()) return false;
    const uint32_t source = uint32_t(request.sourceWindow->nativeId());
    m_request = std::move(request);
    m_dragBoard.writeItems(m_request.items);
    m_iMask = m_request.source->sourceOperationMask();
    m_pCurrent = nullptr;
    m_iCurrentAnswer = kDragOperationNone;
    m_bDropSent = false;

    // The pointer's events go to the source window until the drag ends.
    const uint16_t mask = XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_BUTTON_MOTION;
    xcb_grab_pointer_reply_t* g = xcb_grab_pointer_reply(
        c, xcb_grab_pointer(c, 0, source, mask, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
        nullptr);
    free(g);  // an implicit grab of the pressed button serves as well when this one fails

    // The image in a small window of its own that never takes input or focus.
    const Image& img = m_request.image;
    if (img.width > 0 && img.height > 0) {
        m_iImageWindow = xcb_generate_id(c);
        // The values must follow the order of their mask bits: back pixel 0, then
        // override-redirect 1, which keeps window managers from framing or placing the window.
        const uint32_t values[] = {0, 1};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_iImageWindow, m_ws.rootWindow(), -1000, -1000, uint16_t(img.width),
                          uint16_t(img.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(c, m_iImageWindow);
        const xcb_setup_t* setup = xcb_get_setup(c);
        xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
        // The pixels are sent as depth 24 in 32-bit units; on a root of another depth the window
        // keeps its plain background.
        if (screen && screen->root_depth == 24) {
            const xcb_gcontext_t gc = xcb_generate_id(c);
            xcb_create_gc(c, gc, m_iImageWindow, 0, nullptr);
            // Transparent pixels show black: the window has no alpha channel.
            std::vector<uint32_t> px(img.pixels);
            // Each colour channel is scaled by alpha: 0x80FF0000 has a = 128, so red becomes 255 *
            // 128 / 255 = 128 and the pixel 0x00800000.
            for (auto& p : px) {
                const uint32_t a = p >> 24;
                const uint32_t r = ((p >> 16) & 0xFF) * a / 255, gr = ((p >> 8) & 0xFF) * a / 255, b = (p & 0xFF) * a / 255;
                p = (r << 16) | (gr << 8) | b;
            }
            xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_iImageWindow, gc, uint16_t(img.width), uint16_t(img.height), 0, 0,
                          0, 24, uint32_t(px.size() * 4), reinterpret_cast<const uint8_t*>(px.data()));
            xcb_free_gc(c, gc);
        }
    }
    xcb_flush(c);
    m_bDragging = true;
    return true;
}

// x and y are written only when a window is found, and are relative to that window.
uint32_t X11PasteboardSystem::windowUnderPointer(int32_t& x, int32_t& y) {
    xcb_connection_t* c = m_ws.connection();
    const uint32_t root = m_ws.rootWindow();
    xcb_query_pointer_reply_t* p = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
    if (!p) return 0;
    const int32_t rx = p->root_x, ry = p->root_y;
    free(p);
    // The drag image sits under the pointer itself.
    uint32_t window = m_ws.topLevelAt(rx, ry, m_iImageWindow);
    // Down from there: the deepest of our windows under the pointer wins.
    uint32_t found = 0;
    // Each step asks the server for the child under the pointer, which leads through window
    // manager frames that are not ours. The walk stops when there is no child, at the drag image,
    // or after 32 levels.
    for (int depth = 0; window && depth < 32; ++depth) {
        xcb_query_pointer_reply_t* r = xcb_query_pointer_reply(c, xcb_query_pointer(c, window), nullptr);
        if (!r) break;
        if (m_ws.clientOf(window)) {
            found = window;
            x = r->win_x;
            y = r->win_y;
        }
        window = r->child == m_iImageWindow ? 0 : r->child;
        free(r);
    }
    return found;
}

void X11PasteboardSystem::track(int32_t rootX, int32_t rootY, uint32_t modifiers, uint32_t time) {
    xcb_connection_t* c = m_ws.connection();
    if (m_iImageWindow) {
        const int32_t pos[] = {rootX + m_request.imageX, rootY + m_request.imageY};
        xcb_configure_window(c, m_iImageWindow, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, pos);
    }
    m_iModifiers = modifiers;
    int32_t x = 0, y = 0;
    const uint32_t window = windowUnderPointer(x, y);
    NativeWindowClient* client = window ? m_ws.clientOf(window) : nullptr;
    IDragDestination* dest = client && m_resolver ? m_resolver(client) : nullptr;
    if (dest && !acceptsDrag(*dest, m_dragBoard)) dest = nullptr;
    // This looks up the old m_iCurrentWindow, so it must run before the next line replaces it;
    // otherwise a closed window's destination could get draggingExited below.
    forgetClosedDestination();
    m_iCurrentWindow = dest ? window : 0;
    m_x = x;
    m_y = y;
    // Over no window of ours: perhaps over another client's.
    const uint32_t foreign = window ? 0 : m_xdnd.foreignTargetAt(rootX, rootY, m_iImageWindow);
    // Called on every move, with foreign 0 over our own windows. A source that ignores modifier
    // keys has them passed on as 0.
    m_xdnd.sourceMove(m_request.items, uint32_t(m_request.sourceWindow->nativeId()), foreign, rootX, rootY, time,
                      m_iMask, m_request.source->ignoreModifierKeys() ? 0 : modifiers);
    // Destinations are compared, not windows: two windows that resolve to the same one give an
    // update, not an exit and an entry. On a change the old one is told before the new one.
    if (dest != m_pCurrent) {
        if (m_pCurrent) m_pCurrent->draggingExited(info());
        m_pCurrent = dest;
        m_iCurrentAnswer = dest ? dest->draggingEntered(info()) : kDragOperationNone;
    } else if (dest) {
        m_iCurrentAnswer = dest->draggingUpdated(info());
    }
    xcb_flush(c);
}

void X11PasteboardSystem::forgetClosedDestination() {
    // A window closed during the drag takes its destination with it.
    if (m_pCurrent && !m_ws.clientOf(m_iCurrentWindow)) {
        // The pointer is dropped without a draggingExited call, since the object behind it may be
        // gone.
        m_pCurrent = nullptr;
        m_iCurrentAnswer = kDragOperationNone;
    }
}

// Also used on its own after a drop on another client, so the pointer is free while the answer is
// awaited. When end calls it again, the zeroed id keeps the image window from being destroyed
// twice.
void X11PasteboardSystem::releasePointer() {
    xcb_connection_t* c = m_ws.connection();
    if (c) {
        xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
        if (m_iImageWindow) xcb_destroy_window(c, m_iImageWindow);
        xcb_flush(c);
    }
    m_iImageWindow = 0;
}

// The drag state is reset before the source is told, so inside draggingEnded isDragging() is
// already false and beginDrag can start another drag.
void X11PasteboardSystem::end(int32_t rootX, int32_t rootY, uint32_t operation) {
    releasePointer();
    m_xdnd.sourceLeave();
    m_bDropSent = false;
    m_pCurrent = nullptr;
    m_iCurrentAnswer = kDragOperationNone;
    m_bDragging = false;
    if (m_request.source) m_request.source->draggingEnded(rootX, rootY, operation);
}

bool X11PasteboardSystem::handleEvent(void* raw) {
    // m_xdnd is asked even when no drag of ours runs, as other clients' drags arrive here too.
    // Once a drop is sent, it alone handles events.
    if (m_xdnd.handleEvent(raw)) return true;
    if (!m_bDragging || m_bDropSent) return false;
    auto* ev = static_cast<xcb_generic_event_t*>(raw);
    switch (ev->response_type & 0x7F) {
    case XCB_MOTION_NOTIFY: {
        auto* e = reinterpret_cast<xcb_motion_notify_event_t*>(ev);
        track(e->root_x, e->root_y, platformFlags(e->state), e->time);
        return true;
    }
    case XCB_BUTTON_PRESS: return true;
    case XCB_BUTTON_RELEASE: {
        auto* e = reinterpret_cast<xcb_button_release_event_t*>(ev);
        if (e->detail >= 4 && e->detail <= 7) return true;  // wheel steps
        // A last track settles destination and answer at the release point. The calls it makes may
        // close a window, hence the second check after it.
        track(e->root_x, e->root_y, platformFlags(e->state), e->time);
        forgetClosedDestination();
        if (!m_pCurrent && m_xdnd.isOverForeignTarget()) {
            const int32_t rx = e->root_x, ry = e->root_y;
            // On true the drag stays open until the callback runs end; on false control falls
            // through and the drag ends with no operation.
            if (m_xdnd.sourceDrop(e->time, [this, rx, ry](uint32_t op) { end(rx, ry, op); })) {
                releasePointer();
                m_bDropSent = true;
                return true;
            }
        }
        uint32_t op = kDragOperationNone;
        if (m_pCurrent) {
            // The source hears of an operation only if the last answer named one and
            // performDragOperation succeeded. A destination that answered none gets draggingExited
            // instead of the drop.
            if (m_iCurrentAnswer != kDragOperationNone && m_pCurrent->performDragOperation(info()))
                op = m_iCurrentAnswer;
            else if (m_iCurrentAnswer == kDragOperationNone)
                m_pCurrent->draggingExited(info());
        }
        end(e->root_x, e->root_y, op);
        return true;
    }
    case XCB_KEY_PRESS: {
        auto* e = reinterpret_cast<xcb_key_press_event_t*>(ev);
        // Other keys pass on to the windows during a drag.
        if (e->detail != kEscapeKeyCode) return false;
        forgetClosedDestination();
        if (m_pCurrent) m_pCurrent->draggingExited(info());
        end(e->root_x, e->root_y, kDragOperationNone);
        return true;
    }
    default: return false;
    }
}

}  // namespace ZT::WINSYS
