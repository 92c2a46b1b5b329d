/*
 * Keeps one X window in step with its client: the geometry in m_content, the picture in m_buffer,
 * and who holds focus, pointer and cursor. Invalidation gathers a dirty rectangle, paintIfNeeded
 * lets the client draw it into the buffer, and putImage sends that part to the server. What the
 * server reports enters through the on... methods, which update the state here and then call the
 * client. An m_iWindow of 0 means there is no X window, and requests are skipped. A window ends
 * through close or onDestroyedUnderneath; m_bClosed lets only the first of them do its work.
 */
#include "X11Window_LINUX.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "X11WindowSystem_LINUX.h"

namespace ZT::WINSYS {

namespace {

// Motif window-manager hints: flags, functions, decorations, input mode, status.
struct MotifHints {
    // setHints sends this struct as it lies in memory, as 5 words of 32 bits, so the order, size
    // and number of the fields are the property's format.
    uint32_t flags = 2;  // decorations given
    uint32_t functions = 0;
    uint32_t decorations = 0;
    int32_t inputMode = 0;
    uint32_t status = 0;
};

// WM_NORMAL_HINTS (ICCCM size hints), 18 words.
struct SizeHints {
    // Also sent straight from memory: 1 + 4 + 4 + 2 + 4 + 2 + 1 = 18 words, the count setSizeHints
    // passes. Fields whose flag bit is not set are ignored by the window manager, so their zeros
    // do no harm.
    uint32_t flags = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    int32_t widthInc = 0, heightInc = 0;
    int32_t minAspectNum = 0, minAspectDen = 0, maxAspectNum = 0, maxAspectDen = 0;
    int32_t baseWidth = 0, baseHeight = 0;
    uint32_t winGravity = 0;
};
constexpr uint32_t kHintPosition = 1u << 2;  // program-specified position
constexpr uint32_t kHintSize = 1u << 3;
constexpr uint32_t kHintMinSize = 1u << 4;
constexpr uint32_t kHintMaxSize = 1u << 5;

}  // namespace

// The buffer is at least 1x1 even for an empty contentRect, as is the window, because X refuses a
// width or height of 0.
X11Window::X11Window(X11WindowSystem& ws, const NativeWindowDesc& desc, NativeWindowClient* client)
    : m_pWs(&ws), m_pClient(client), m_desc(desc), m_content(desc.contentRect),
      m_buffer(std::max(desc.contentRect.right - desc.contentRect.left, 1),
               std::max(desc.contentRect.bottom - desc.contentRect.top, 1)) {
    xcb_connection_t* c = ws.connection();
    const bool child = desc.kind == eNativeWindowKind::Child;
    m_iParent = child ? uint32_t(desc.foreignParent) : ws.rootWindow();
    if (child) {
        // The host's window must exist; otherwise there is nothing to live in.
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, m_iParent), nullptr);
        if (!g) return;
        free(g);
    }
    const int32_t w = std::max(m_content.right - m_content.left, 1);
    const int32_t h = std::max(m_content.bottom - m_content.top, 1);
    uint32_t visual = XCB_COPY_FROM_PARENT;
    uint8_t depth = XCB_COPY_FROM_PARENT;
    // The server reads values in ascending order of the mask bits, not in the order of this
    // expression. A new attribute must be put into the array at the place of its bit.
    uint32_t mask = XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_BIT_GRAVITY | XCB_CW_EVENT_MASK;
    uint32_t values[5];
    size_t n = 0;
    values[n++] = 0;  // back pixel: black (transparent with an alpha channel)
    // Needed with the 32-bit visual: a window whose depth differs from its parent's cannot inherit
    // the parent's border, and creation would fail with a match error.
    values[n++] = 0;  // border pixel
    // On a resize the server keeps the old pixels at the top left instead of clearing the window,
    // which avoids a flash before the next paint.
    values[n++] = XCB_GRAVITY_NORTH_WEST;
    values[n++] = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_KEY_PRESS |
                  XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                  XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW |
                  XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_PROPERTY_CHANGE;
    if (desc.transparent && ws.argbVisual() != 0) {
        visual = ws.argbVisual();
        depth = 32;
        // A visual other than the parent's needs a colormap made for it. Its mask bit is the
        // highest one used, so its value goes last, as the fifth of five.
        m_iColormap = xcb_generate_id(c);
        xcb_create_colormap(c, XCB_COLORMAP_ALLOC_NONE, m_iColormap, ws.rootWindow(), visual);
        mask |= XCB_CW_COLORMAP;
        values[n++] = m_iColormap;
        m_iDepth = 32;
    } else {
        // 0 marks a depth not known yet: a child copies the depth of the host's window, and it is
        // asked from the server once the window exists.
        m_iDepth = child ? 0 : ws.m_pScreen->root_depth;
    }
    m_iWindow = xcb_generate_id(c);
    // The checked request waits for the server's answer, so a failure is handled here and does not
    // turn up later as an error event in the loop.
    xcb_void_cookie_t ck =
        xcb_create_window_checked(c, depth, m_iWindow, m_iParent, int16_t(m_content.left), int16_t(m_content.top),
                                  uint16_t(w), uint16_t(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual, mask, values);
    if (xcb_generic_error_t* err = xcb_request_check(c, ck)) {
        free(err);
        // With the id back at 0 the other methods treat the window as absent. A colormap made
        // above is still freed by close.
        m_iWindow = 0;
        return;
    }
    if (m_iDepth == 0) {
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, m_iWindow), nullptr);
        // putImage must name the window's exact depth or the server rejects the image; 24 is the
        // fallback when the query fails.
        m_iDepth = g ? g->depth : 24;
        free(g);
    }
    m_iGC = xcb_generate_id(c);
    xcb_create_gc(c, m_iGC, m_iWindow, 0, nullptr);
    // A child lies inside the host's window, where no window manager looks at its hints.
    if (!child) setHints();
    // Drops from other clients (XDND): an editor inside a host's window takes them too.
    const uint32_t xdndVersion = 5;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_iWindow, ws.atom("XdndAware"), XCB_ATOM_ATOM, 32, 1, &xdndVersion);
    // A host may name this window in its top-level's XdndProxy; sources take a proxy only when it
    // names itself.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_iWindow, ws.atom("XdndProxy"), XCB_ATOM_WINDOW, 32, 1, &m_iWindow);
    applyCursor();
}

// Does nothing after an earlier close or onDestroyedUnderneath, since close returns at once when
// m_bClosed is set.
X11Window::~X11Window() { close(); }

void X11Window::forget() {
    // The map is keyed by the X id, so this has to run while m_iWindow still holds it.
    if (m_pWs) m_pWs->m_windows.erase(m_iWindow);
}

// Runs from the constructor, before the window is first mapped: a window manager reads the type,
// state and decoration properties when it takes the window over.
void X11Window::setHints() {
    X11WindowSystem& ws = *m_pWs;
    xcb_connection_t* c = ws.connection();
    auto set32 = [&](const char* name, uint32_t type, const void* data, uint32_t count) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_iWindow, ws.atom(name), type, 32, count, data);
    };
    // Announcing this protocol makes the window manager send a message when the user closes the
    // window. Without it the manager may cut the whole connection, and with it every other window
    // on it.
    const uint32_t deleteWindow = ws.atom("WM_DELETE_WINDOW");
    set32("WM_PROTOCOLS", XCB_ATOM_ATOM, &deleteWindow, 1);

    const char* typeName = "_NET_WM_WINDOW_TYPE_NORMAL";
    if (m_desc.kind == eNativeWindowKind::Dialog)
        typeName = "_NET_WM_WINDOW_TYPE_DIALOG";
    else if (m_desc.kind == eNativeWindowKind::Panel || m_desc.kind == eNativeWindowKind::OverlayPanel)
        typeName = "_NET_WM_WINDOW_TYPE_UTILITY";
    const uint32_t type = ws.atom(typeName);
    set32("_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, &type, 1);

    if (m_desc.transientFor != 0) {
        const uint32_t parent = uint32_t(m_desc.transientFor);
        set32("WM_TRANSIENT_FOR", XCB_ATOM_WINDOW, &parent, 1);
    }
    std::vector<uint32_t> states;
    if (m_desc.level > 0) states.push_back(ws.atom("_NET_WM_STATE_ABOVE"));
    if (m_desc.utility) states.push_back(ws.atom("_NET_WM_STATE_SKIP_TASKBAR"));
    if (!states.empty()) set32("_NET_WM_STATE", XCB_ATOM_ATOM, states.data(), uint32_t(states.size()));

    if (!m_desc.titled) {
        MotifHints mh;  // no decorations at all
        set32("_MOTIF_WM_HINTS", ws.atom("_MOTIF_WM_HINTS"), &mh, 5);
    }
    setSizeHints();
    setTitle(m_desc.title);
}

void X11Window::setSizeHints() {
    SizeHints sh;
    // A resizable window sends flags 4 + 8 = 12, a fixed one 12 + 16 + 32 = 60.
    sh.flags = kHintPosition | kHintSize;
    sh.x = m_content.left;
    sh.y = m_content.top;
    sh.width = m_content.right - m_content.left;
    sh.height = m_content.bottom - m_content.top;
    if (!m_desc.resizable) {
        // Not resizable: minimum and maximum pin the current size.
        sh.flags |= kHintMinSize | kHintMaxSize;
        sh.minWidth = sh.maxWidth = sh.width;
        sh.minHeight = sh.maxHeight = sh.height;
    }
    xcb_change_property(m_pWs->connection(), XCB_PROP_MODE_REPLACE, m_iWindow, m_pWs->atom("WM_NORMAL_HINTS"),
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, &sh);
}

void X11Window::setTitle(const std::string& title) {
    // Stored even when there is no X window. The lengths below are in bytes, not characters,
    // because the property format is 8.
    m_desc.title = title;
    if (!m_pWs || !m_iWindow) return;
    xcb_connection_t* c = m_pWs->connection();
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_iWindow, m_pWs->atom("_NET_WM_NAME"), m_pWs->atom("UTF8_STRING"), 8,
                        uint32_t(title.size()), title.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_iWindow, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        uint32_t(title.size()), title.data());
}

void X11Window::show(bool visible) {
    // m_bMapped records what was asked for, not what is on screen: under a window manager the
    // window may become viewable later, which isViewable tells.
    if (!m_pWs || !m_iWindow || visible == m_bMapped) return;
    m_bMapped = visible;
    if (visible) {
        xcb_map_window(m_pWs->connection(), m_iWindow);
        // The server does not keep the picture of an unmapped window, so everything has to be sent
        // again.
        invalidateAll();
    } else {
        // The keyboard goes back first: a window manager would hand it on in its own time, after
        // whoever takes it next (the editor under a closed box).
        resignKey();
        xcb_unmap_window(m_pWs->connection(), m_iWindow);
    }
}

void X11Window::orderFront() {
    // Mapping does nothing when the window is already shown; the restacking then still raises it
    // above its siblings.
    show(true);
    if (!m_pWs || !m_iWindow) return;
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(m_pWs->connection(), m_iWindow, XCB_CONFIG_WINDOW_STACK_MODE, &above);
}

void X11Window::miniaturize() {
    // m_bMapped stays true, so deminiaturize can tell an iconified window from one that was
    // hidden.
    m_bMiniaturized = true;
    if (!m_pWs || !m_iWindow) return;
    // Asks a window manager to iconify (ICCCM); without one the window stays as it is.
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = m_iWindow;
    e.type = m_pWs->atom("WM_CHANGE_STATE");
    e.data.data32[0] = 3;  // IconicState
    // The message goes to the root window with the substructure masks because the window manager
    // listens there, not on our window.
    xcb_send_event(m_pWs->connection(), 0, m_pWs->rootWindow(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&e));
}

void X11Window::deminiaturize() {
    m_bMiniaturized = false;
    // Mapping is also how ICCCM brings an iconified window back. A hidden window stays hidden.
    if (m_bMapped && m_pWs && m_iWindow) xcb_map_window(m_pWs->connection(), m_iWindow);
}

FrameInsets X11Window::frameInsets() const {
    if (!m_pWs || !m_iWindow || m_desc.kind == eNativeWindowKind::Child) return {};
    // A window manager publishes its frame; without one the frame is the content.
    xcb_connection_t* c = m_pWs->connection();
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, m_iWindow, m_pWs->atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4), nullptr);
    FrameInsets ins;
    if (r) {
        // Four 32-bit values make 16 bytes; a shorter or differently formatted property leaves the
        // insets at their defaults.
        if (r->format == 32 && xcb_get_property_value_length(r) >= 16) {
            const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
            // The property lists left, right, top, bottom, so the middle two change places: 1, 1,
            // 24, 4 becomes 1, 24, 1, 4.
            ins = {int32_t(v[0]), int32_t(v[2]), int32_t(v[1]), int32_t(v[3])};
        }
        free(r);
    }
    return ins;
}

void X11Window::setContentRect(const SurfaceRect& rect) {
    if (!m_pWs || !m_iWindow) return;
    // Compared before m_content is overwritten. From {0,0,100,50} to {10,0,110,50} the window
    // moved but was not sized, so the buffer is kept.
    const bool sized = rect.right - rect.left != m_content.right - m_content.left ||
                       rect.bottom - rect.top != m_content.bottom - m_content.top;
    const bool moved = rect.left != m_content.left || rect.top != m_content.top;
    // Stored now and not when the server confirms, so that the later onConfigure finds the same
    // size and neither rebuilds the buffer nor reports the resize again.
    m_content = rect;
    const uint32_t v[4] = {uint32_t(rect.left), uint32_t(rect.top), uint32_t(std::max(rect.right - rect.left, 1)),
                           uint32_t(std::max(rect.bottom - rect.top, 1))};
    // Before the configure request: a fixed window's minimum and maximum still pin the old size,
    // and a window manager could hold it to them.
    if (m_desc.kind != eNativeWindowKind::Child) setSizeHints();
    xcb_configure_window(m_pWs->connection(), m_iWindow,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, v);
    if (sized) resizeBuffer();
    if (m_pClient && m_desc.kind != eNativeWindowKind::Child) {
        if (sized) m_pClient->onResized();
        if (moved) m_pClient->onMoved();
    }
}

void X11Window::resizeBuffer() {
    m_buffer = SurfaceBuffer(std::max(m_content.right - m_content.left, 1), std::max(m_content.bottom - m_content.top, 1));
    // The old dirty rectangle may reach outside the new buffer. The new buffer holds none of the
    // old picture, so all of it is marked for painting.
    m_dirty = {};
    invalidateAll();
}

// Position of the content on the root window, by a round trip to the server. When there is no
// window or no answer, the last known m_content position stands.
void X11Window::contentOrigin(int32_t& x, int32_t& y) const {
    x = m_content.left;
    y = m_content.top;
    if (!m_pWs || !m_iWindow) return;
    xcb_connection_t* c = m_pWs->connection();
    xcb_translate_coordinates_reply_t* r =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, m_iWindow, m_pWs->rootWindow(), 0, 0), nullptr);
    if (r) {
        x = r->dst_x;
        y = r->dst_y;
        free(r);
    }
}

// Takes over geometry the server reports. Without a real change in size the buffer survives, so a
// mere move costs no repaint.
void X11Window::onConfigure(int32_t x, int32_t y, int32_t width, int32_t height) {
    const bool sized = width != m_content.right - m_content.left || height != m_content.bottom - m_content.top;
    if (m_desc.kind == eNativeWindowKind::Child) {
        // A child's position stays relative to its parent, and its client is told of neither moves
        // nor sizes.
        m_content = {x, y, x + width, y + height};
    } else {
        // A window manager's frame makes x and y relative to it: the screen position is asked.
        int32_t sx = x, sy = y;
        contentOrigin(sx, sy);
        const bool moved = sx != m_content.left || sy != m_content.top;
        m_content = {sx, sy, sx + width, sy + height};
        if (moved && m_pClient) m_pClient->onMoved();
    }
    if (sized) {
        // The buffer is replaced before the client hears of it, so anything it invalidates in
        // onResized is measured against the new size.
        resizeBuffer();
        if (m_pClient && m_desc.kind != eNativeWindowKind::Child) m_pClient->onResized();
    }
}

void X11Window::invalidate(const SurfaceRect& rect) {
    // Clips to the buffer: in a 100x50 buffer {-5,-5,20,20} becomes {0,0,20,20}, while
    // {120,0,140,10} ends up with left 120 and right 100 and is dropped below.
    const SurfaceRect r{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, m_buffer.width()),
                        std::min(rect.bottom, m_buffer.height())};
    if (r.left < r.right && r.top < r.bottom) m_dirty = m_dirty.united(r);
}

void X11Window::invalidateAll() { invalidate({0, 0, m_buffer.width(), m_buffer.height()}); }

void X11Window::paintIfNeeded() {
    // A hidden window keeps its dirty rectangle until it is shown.
    if (m_bClosed || !m_bMapped || m_dirty.left >= m_dirty.right || m_dirty.top >= m_dirty.bottom) return;
    const SurfaceRect dirty = m_dirty;
    // Cleared before the client paints, so what it invalidates during onPaint is kept for the next
    // pass and not wiped afterwards.
    m_dirty = {};
    WindowSurface surface = m_buffer.surface();
    surface.clip = dirty;
    if (m_pClient) m_pClient->onPaint(surface);
    // The client may have closed the window from inside onPaint; there is nothing to send to then.
    if (!m_bClosed) putImage(dirty);
}

void X11Window::putImage(const SurfaceRect& r) {
    if (!m_pWs || !m_iWindow) return;
    xcb_connection_t* c = m_pWs->connection();
    const int32_t w = r.right - r.left;
    if (w <= 0) return;
    // Bands of rows that fit one request.
    const size_t maxBytes = size_t(xcb_get_maximum_request_length(c)) * 4 - 64;
    // At least one row, or the loop below would not advance.
    const int32_t rowsPerBand = std::max<int32_t>(1, int32_t(maxBytes / (size_t(w) * 4)));
    std::vector<uint8_t> band;
    for (int32_t y = r.top; y < r.bottom; y += rowsPerBand) {
        const int32_t rows = std::min(rowsPerBand, r.bottom - y);
        band.resize(size_t(w) * 4 * rows);
        for (int32_t i = 0; i < rows; ++i)
            std::memcpy(band.data() + size_t(i) * w * 4,
                        m_buffer.bytes().data() + size_t(y + i) * m_buffer.stride() + size_t(r.left) * 4, size_t(w) * 4);
        // Done in the band, a copy, so the alpha values in m_buffer stay as the client painted
        // them.
        if (m_iDepth != 32)
            for (size_t i = 3; i < band.size(); i += 4) band[i] = 0;  // padding byte of a 24-bit visual
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_iWindow, m_iGC, uint16_t(w), uint16_t(rows), int16_t(r.left),
                      int16_t(y), 0, m_iDepth, uint32_t(band.size()), band.data());
    }
}

namespace {

// Returns 0, the same value as "no focus", when the server does not answer.
uint32_t focusWindow(xcb_connection_t* c) {
    xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const uint32_t focus = r ? r->focus : 0;
    free(r);
    return focus;
}

// Checked: a window the server cannot focus (not viewable yet under a window manager, or gone)
// answers with an error that must not reach the connection's event queue. False then.
bool setFocus(xcb_connection_t* c, uint32_t window) {
    // The parent mode lets the server pass the focus to the parent window should this one stop
    // being viewable.
    xcb_generic_error_t* error =
        xcb_request_check(c, xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME));
    free(error);
    return error == nullptr;
}

}  // namespace

void X11Window::makeKey() {
    if (!m_pWs || !m_iWindow || !m_bMapped) return;
    xcb_connection_t* c = m_pWs->connection();
    if (!c) return;
    const uint32_t focus = focusWindow(c);
    // Already focused: leaving here keeps m_iFocusBefore as recorded earlier.
    if (focus == m_iWindow) return;
    // None and PointerRoot are no window to give the focus back to, nor is a window of ours (a
    // box that just closed, the window manager not yet done with its focus): a child in a
    // host's window then gives it back to the host's window.
    if (focus > XCB_INPUT_FOCUS_POINTER_ROOT && !m_pWs->find(focus))
        m_iFocusBefore = focus;
    else if (m_iFocusBefore == 0 && m_iParent != m_pWs->rootWindow())
        m_iFocusBefore = uint32_t(topLevelId());
    // A window manager maps a top-level window in its own time: the focus follows once it is
    // viewable (asked before, the server refuses it with an error).
    m_bFocusOnMap = !isViewable() || !setFocus(c, m_iWindow);
}

// The focus that makeKey could not set is taken here, once the server has really mapped the
// window.
void X11Window::onMapped() {
    invalidateAll();
    takeFocusWhenViewable();
}

void X11Window::takeFocusWhenViewable() {
    if (!m_bFocusOnMap || !m_pWs || !m_iWindow || !isViewable()) return;
    // Cleared before the attempt, so a deferred request is tried once; a refusal is not repeated.
    m_bFocusOnMap = false;
    setFocus(m_pWs->connection(), m_iWindow);
}

bool X11Window::grabPointer(bool on) {
    // The result says whether the wanted state holds: without a window letting go succeeds and
    // grabbing fails.
    if (!m_pWs || !m_iWindow || !m_pWs->connection()) return !on;
    xcb_connection_t* c = m_pWs->connection();
    if (!on) {
        if (m_bGrabbing) xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
        m_bGrabbing = false;
        // Sent at once, since until the server sees the release other programs get no pointer
        // input.
        xcb_flush(c);
        return true;
    }
    if (m_bGrabbing) return true;
    // Owner events: over our own windows input arrives as usual; elsewhere it comes here.
    const uint16_t mask = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION |
                          XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW;
    xcb_grab_pointer_reply_t* r = xcb_grab_pointer_reply(
        c, xcb_grab_pointer(c, 1, m_iWindow, mask, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                            XCB_CURRENT_TIME),
        nullptr);
    // The server refuses when another client holds the grab or the window is not viewable. The
    // flag then stays false and a later call can try again.
    m_bGrabbing = r && r->status == XCB_GRAB_STATUS_SUCCESS;
    free(r);
    return m_bGrabbing;
}

void X11Window::onGrabEnded() {
    if (!m_bGrabbing) return;
    // Cleared before the callback, so a client that answers with grabPointer(false) sends no
    // needless ungrab and a second report does nothing.
    m_bGrabbing = false;
    if (m_pClient) m_pClient->onPointerGrabLost();
}

void X11Window::noteButton(uint8_t button, bool press) {
    // Buttons 1 to 3 map to bits 0 to 2, so button 3 is 1 << 2 = 4. Higher numbers, such as the
    // wheel's 4 and 5, are not held and would leave bits stuck.
    if (button < 1 || button > 3) return;
    const uint8_t bit = uint8_t(1u << (button - 1));
    m_iButtonsHeld = press ? uint8_t(m_iButtonsHeld | bit) : uint8_t(m_iButtonsHeld & ~bit);
}

void X11Window::onPressLost() {
    // Unlike onGrabEnded this also acts when a button is down without a grab of ours: the client
    // still waits for a release that will not come.
    if (!m_iButtonsHeld && !m_bGrabbing) return;
    m_iButtonsHeld = 0;
    m_bGrabbing = false;
    if (m_pClient) m_pClient->onPointerGrabLost();
}

bool X11Window::isViewable() const {
    if (!m_pWs || !m_iWindow || !m_pWs->connection()) return false;
    xcb_connection_t* c = m_pWs->connection();
    xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, m_iWindow), nullptr);
    // Viewable means that the window and all its ancestors are mapped, which m_bMapped alone
    // cannot tell.
    const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    free(a);
    return viewable;
}

uint64_t X11Window::topLevelId() const {
    if (!m_pWs || !m_iWindow || !m_pWs->connection()) return m_iWindow;
    xcb_connection_t* c = m_pWs->connection();
    // Up to the root: the highest ancestor a window manager marked as a client (WM_STATE), or
    // without one the ancestor just below the root.
    uint32_t window = m_iWindow, belowRoot = m_iWindow, client = 0;
    const uint32_t wmState = m_pWs->atom("WM_STATE");
    // The bound ends the walk even if windows are reparented while it runs; each level costs two
    // round trips.
    for (int depth = 0; depth < 64; ++depth) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
        // A window that vanished during the walk ends it, and the best answer so far is used.
        if (!tree) break;
        const uint32_t parent = tree->parent, root = tree->root;
        free(tree);
        if (xcb_get_property_reply_t* p = xcb_get_property_reply(
                c, xcb_get_property(c, 0, window, wmState, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr)) {
            // Asked with length 0, the reply carries only the type, which is None for a missing
            // property. A later hit overwrites an earlier one, so the highest marked window wins.
            if (p->type != XCB_NONE) client = window;
            free(p);
        }
        if (parent == root || parent == XCB_NONE) break;
        belowRoot = window = parent;
    }
    return client ? client : belowRoot;
}

void X11Window::resignKey() {
    if (!m_pWs || !m_iWindow) return;
    const uint32_t before = m_iFocusBefore;
    // Used up even when nothing is given back, so a stale window is not focused on a later call.
    m_iFocusBefore = 0;
    xcb_connection_t* c = m_pWs->connection();
    // Gives the focus back only while this window still has it; otherwise the user has moved on
    // and would lose the keyboard.
    if (before == 0 || !c || focusWindow(c) != m_iWindow) return;
    setFocus(c, before);
}

void X11Window::setCursor(uint64_t cursor) {
    m_iCursor = cursor;
    applyCursor();
}

void X11Window::applyCursor() {
    if (!m_pWs || !m_iWindow) return;
    // The hidden cursor goes before the window's own, and that before the system's current one. If
    // all are 0 the X window has no cursor of its own and shows its parent's.
    uint32_t cursor = m_iHiddenCursor ? m_iHiddenCursor : uint32_t(m_iCursor ? m_iCursor : m_pWs->m_iCurrentCursor);
    xcb_change_window_attributes(m_pWs->connection(), m_iWindow, XCB_CW_CURSOR, &cursor);
}

void X11Window::setPointerHidden(bool hidden) {
    if (!m_pWs || !m_iWindow) return;
    if (hidden && !m_iHiddenCursor) {
        Image blank;
        blank.width = blank.height = 1;
        // One fully transparent pixel: the pointer stays active but cannot be seen.
        blank.pixels.assign(1, 0);
        m_iHiddenCursor = uint32_t(m_pWs->createCursor(blank, 0, 0));
    } else if (!hidden && m_iHiddenCursor) {
        const uint32_t id = m_iHiddenCursor;
        // Reset before applyCursor below, which would otherwise pick the released cursor again.
        m_iHiddenCursor = 0;
        m_pWs->releaseCursor(id);
    }
    applyCursor();
}

void X11Window::reparent(NativeWindow* parent, int32_t x, int32_t y) {
    if (!m_pWs || !m_iWindow) return;
    // No parent means the root window. makeKey compares m_iParent with the root to decide whether
    // a host's window can get the focus back.
    m_iParent = parent ? uint32_t(parent->nativeId()) : m_pWs->rootWindow();
    xcb_reparent_window(m_pWs->connection(), m_iWindow, m_iParent, int16_t(x), int16_t(y));
    // Only the position changes, and it is now relative to the new parent. The size stays, so the
    // buffer is still right.
    m_content = {x, y, x + (m_content.right - m_content.left), y + (m_content.bottom - m_content.top)};
}

void X11Window::onCloseRequest() {
    if (!m_pClient || !m_pClient->onShouldClose()) return;
    // onWillClose is called through this copy as the very last step, with no member read after it,
    // so the client may delete the window there.
    NativeWindowClient* client = m_pClient;
    close();
    client->onWillClose();
}

void X11Window::onDestroyedUnderneath() {
    if (m_bClosed) return;
    // First of all, so the client can end a press or drag before it is told that the window is
    // gone.
    onPressLost();
    m_bClosed = true;
    m_bMapped = false;
    forget();
    // After forget, which needs the id. From here on the guards in the other methods stop requests
    // that would name a dead window.
    m_iWindow = 0;
    // The server took the window; what we made for it is ours to free.
    if (m_pWs && m_pWs->connection()) {
        if (m_iGC) xcb_free_gc(m_pWs->connection(), m_iGC);
        if (m_iColormap) xcb_free_colormap(m_pWs->connection(), m_iColormap);
        m_iGC = m_iColormap = 0;
    }
    if (m_pClient) m_pClient->onNativeDestroyed();
}

void X11Window::close() {
    if (m_bClosed) return;
    m_bClosed = true;
    m_bMapped = false;
    if (!m_pWs) return;
    // Out of the map before the focus is given back and before releaseIfUnused, which must no
    // longer find this window when it looks for ones that are left.
    forget();
    xcb_connection_t* c = m_pWs->connection();
    // The keyboard goes back to whoever had it, not to wherever the server reverts it.
    resignKey();
    if (m_iHiddenCursor) m_pWs->releaseCursor(m_iHiddenCursor);
    if (m_iGC) xcb_free_gc(c, m_iGC);
    // After resignKey, which compares the server's focus with this id: once the window is
    // destroyed the server has already moved the focus elsewhere.
    if (m_iWindow) xcb_destroy_window(c, m_iWindow);
    if (m_iColormap) xcb_free_colormap(c, m_iColormap);
    xcb_flush(c);
    m_iWindow = 0;
    // Last, because it may close the connection that the requests above are sent on.
    m_pWs->releaseIfUnused();
}

}  // namespace ZT::WINSYS
