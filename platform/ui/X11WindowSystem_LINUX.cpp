/*
 * Holds the connection to the X server and runs the event loop for the windows created on it.
 * waitAndDispatch sleeps until an X event, a wake or a due timer, then pollEvents hands events to
 * handleEvent, runs queued jobs, paints and flushes. handleEvent offers an event to the filters
 * first and then translates it for the client of the X11Window it names, with mouse monitors and
 * modal sessions able to hold input back. In on-demand mode the connection opens with the first
 * window and closes once no window, dispatch or modal session needs it. Events taken from XCB too
 * early wait in m_pending, which is read before the connection to keep their order.
 */
#include "X11WindowSystem_LINUX.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xcb_cursor.h>
// The XKB protocol header names a field `explicit`, which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "X11PasteboardSystem_LINUX.h"
#include "X11Window_LINUX.h"

namespace ZT::WINSYS {

namespace {

// Takes the numbers of buttonNumber, not X's: X button 3 (right) arrives here as 1, and X button 2
// (middle) as 2.
ePlatformEvent downType(int32_t button) {
    return button == 0 ? ePlatformEvent::LeftMouseDown : button == 1 ? ePlatformEvent::RightMouseDown : ePlatformEvent::OtherMouseDown;
}
ePlatformEvent upType(int32_t button) {
    return button == 0 ? ePlatformEvent::LeftMouseUp : button == 1 ? ePlatformEvent::RightMouseUp : ePlatformEvent::OtherMouseUp;
}
// X buttons 1, 2, 3 are left, middle, right.
int32_t buttonNumber(uint8_t detail) { return detail == 1 ? 0 : detail == 3 ? 1 : 2; }

// Left and right keys give the same flag, and Control and Super map to Command and Control. A
// keysym outside the table, such as Num_Lock, gives 0 and so changes no flag.
uint32_t modifierOfKeysym(uint32_t sym) {
    switch (sym) {
    case 0xFFE1:  // Shift_L
    case 0xFFE2: return kPlatformShift;
    case 0xFFE3:  // Control_L
    case 0xFFE4: return kPlatformCommand;
    case 0xFFE9:  // Alt_L
    case 0xFFEA:
    case 0xFFE7:  // Meta_L
    case 0xFFE8: return kPlatformOption;
    case 0xFFEB:  // Super_L
    case 0xFFEC: return kPlatformControl;
    case 0xFFE5: return kPlatformCapsLock;  // Caps_Lock
    default: return 0;
    }
}

// Widened before the multiplication: 5,000,000 ms is already 5,000,000,000 microseconds, more than
// 32 bits hold.
uint64_t microsOfServerTime(uint32_t ms) { return uint64_t(ms) * 1000; }

}  // namespace

X11WindowSystem::X11WindowSystem(const char* display, eConnect when)
    : m_bOnDemand(when == eConnect::OnFirstWindow), m_bHasDisplayName(display != nullptr),
      m_displayName(display ? display : "") {
    // Made before any connection, so posts can wake the loop without one. It is non-blocking
    // because drainWake reads it even when nobody has written.
    m_iWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (!m_bOnDemand) connect();
}

// Does nothing when already connected. After a failure no state is kept, so an on-demand system
// tries again at the next createWindow.
bool X11WindowSystem::connect() {
    if (m_pConnection) return true;
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(m_bHasDisplayName ? m_displayName.c_str() : nullptr, &screenNumber);
    // xcb_connect returns an object even when it fails; the error has to be asked for, and the
    // object still has to be released.
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return false;
    }
    m_pConnection = c;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // The setup lists screens in order, so the default screen is reached by stepping screenNumber
    // times.
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    m_pScreen = it.data;

    // A 32-bit TrueColor visual for transparent windows, when the server has one.
    for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(m_pScreen); d.rem; xcb_depth_next(&d)) {
        if (d.data->depth != 32) continue;
        for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
            if (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR) {
                m_iArgbVisual = v.data->visual_id;
                break;
            }
        }
        if (m_iArgbVisual) break;
    }

    // Without a context, system cursors come out as 0 and the rest works on.
    if (xcb_cursor_context_new(c, m_pScreen, &m_pCursorContext) < 0) m_pCursorContext = nullptr;

    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (randr && randr->present) {
        // The event base also serves as the sign that RandR is there: at 0, displays() falls back
        // to the whole screen and handleEvent skips the test for screen changes.
        m_iRandrEvent = randr->first_event;
        xcb_randr_select_input(c, m_pScreen->root, XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE);
    }
    // Root property changes tell about the work area.
    const uint32_t rootMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, m_pScreen->root, XCB_CW_EVENT_MASK, &rootMask);

    if (xkb_x11_setup_xkb_extension(c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                    XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &m_iXkbEvent, nullptr)) {
        // A client of XKB gets no core MappingNotify for a new layout: it asks for XKB's own
        // notices of a new keyboard (setxkbmap) and of changed key maps (a remapped key).
        const uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
        const uint16_t parts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP |
                               XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS |
                               XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
        const xcb_xkb_select_events_details_t details{};
        // The events are named both as affected and as selected whole, so the details structure
        // carries nothing and can stay zeroed. Map notices are chosen by the parts mask.
        xcb_xkb_select_events_aux(c, XCB_XKB_ID_USE_CORE_KBD, events, 0, events, parts, parts, &details);
        loadKeyboard();
    } else {
        // With 0 here handleEvent skips the XKB branch, and the core MappingNotify marks the
        // keymap stale instead.
        m_iXkbEvent = 0;
    }
    xcb_flush(c);
    if (m_bOnDemand) {
        // Built last, as its constructor already works with this window system. The system
        // installed before is remembered so disconnect can put it back.
        m_pPasteboards = std::make_unique<X11PasteboardSystem>(*this, m_bHasDisplayName ? m_displayName.c_str() : nullptr);
        m_pPreviousPasteboards = installPasteboardSystem(m_pPasteboards.get());
    }
    return true;
}

// Returns the object to its state before connect, so that a later window can connect afresh.
// Whatever needs the server goes before xcb_disconnect.
void X11WindowSystem::disconnect() {
    // The pasteboards go first: their destructor may end a drag, which still ungrabs the pointer
    // and destroys the image window over this connection.
    if (m_pPasteboards) {
        installPasteboardSystem(m_pPreviousPasteboards);
        m_pPreviousPasteboards = nullptr;
        m_pPasteboards.reset();
    }
    // Events from XCB are malloc'ed and belong to whoever took them, so those never handled are
    // freed here.
    for (void* e : m_pending) free(e);
    m_pending.clear();
    if (!m_pConnection) return;
    for (auto& [id, own] : m_ownCursors) xcb_free_cursor(m_pConnection, uint32_t(id));
    m_ownCursors.clear();
    m_systemCursors.clear();
    m_iCurrentCursor = 0;
    if (m_pCursorContext) xcb_cursor_context_free(m_pCursorContext);
    m_pCursorContext = nullptr;
    xcb_disconnect(m_pConnection);
    m_pConnection = nullptr;
    m_pScreen = nullptr;
    // Atom numbers belong to the server and may differ after a reconnect, so the cache must not
    // outlive the connection.
    m_atoms.clear();
    m_iArgbVisual = 0;
    m_iRandrEvent = 0;
    m_iXkbEvent = 0;
    m_bKeymapStale = false;
}

// The dispatch depth matters because a handler may close the last window while pollEvents is still
// using the connection; the outermost pollEvents calls this again when it leaves.
void X11WindowSystem::releaseIfUnused() {
    if (m_bOnDemand && m_pConnection && m_windows.empty() && m_iDispatchDepth == 0 && m_modalStops.empty())
        disconnect();
}

X11WindowSystem::~X11WindowSystem() {
    // The windows belong to the callers of createWindow and may outlive this object. Clearing
    // their back pointer keeps them from reaching into it afterwards.
    for (auto& [id, w] : m_windows) w->m_pWs = nullptr;
    m_windows.clear();
    disconnect();
    if (m_iWakeFd >= 0) close(m_iWakeFd);
}

// One filter per owner: a second call replaces the first, and an empty function removes it.
void X11WindowSystem::setEventFilter(const void* owner, std::function<bool(void*)> fn) {
    if (fn)
        m_filters[owner] = std::move(fn);
    else
        m_filters.erase(owner);
}

// Null for another client's window as well as for a window of ours without a client.
NativeWindowClient* X11WindowSystem::clientOf(uint32_t window) const {
    X11Window* w = find(window);
    return w ? w->m_pClient : nullptr;
}

uint32_t X11WindowSystem::rootWindow() const { return m_pScreen ? m_pScreen->root : 0; }

// Finds the topmost visible window directly under the root at a root position, or 0. Under a
// reparenting window manager this is often its frame and not the client's own window, so callers
// have to search further down.
uint32_t X11WindowSystem::topLevelAt(int32_t rootX, int32_t rootY, uint32_t skip) const {
    xcb_connection_t* c = m_pConnection;
    if (!c) return 0;
    uint32_t window = 0;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, rootWindow()), nullptr);
    if (!tree) return 0;
    const xcb_window_t* kids = xcb_query_tree_children(tree);
    // The server lists children from bottom to top, so the walk starts at the end and the first
    // hit is the one on top.
    for (int i = xcb_query_tree_children_length(tree) - 1; i >= 0 && !window; --i) {
        if (kids[i] == skip) continue;
        // A window may vanish between the tree query and this one; the reply is then null and the
        // window is passed over.
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[i]), nullptr);
        const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE && a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
        free(a);
        if (!viewable) continue;
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, kids[i]), nullptr);
        // Position is that of the outer corner and width excludes the border: x = 100, width 200
        // and border 2 cover 100 to 303.
        if (g && rootX >= g->x && rootY >= g->y && rootX < g->x + g->width + 2 * g->border_width &&
            rootY < g->y + g->height + 2 * g->border_width)
            window = kids[i];
        free(g);
    }
    free(tree);
    return window;
}

// Reloading waits until a key is looked up, so a burst of change notices costs a single reload.
const Keyboard& X11WindowSystem::keyboard() {
    if (m_bKeymapStale && m_pConnection) loadKeyboard();
    return m_keyboard;
}

void X11WindowSystem::loadKeyboard() {
    // Cleared before the attempt: if loading fails, the old keymap stays in use until the next
    // notice, without a new try at every key.
    m_bKeymapStale = false;
    const int32_t device = xkb_x11_get_core_keyboard_device_id(m_pConnection);
    if (device < 0) return;
    xkb_keymap* keymap =
        xkb_x11_keymap_new_from_device(m_keyboard.context(), m_pConnection, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap) m_keyboard.adoptKeymap(keymap);
}

// The first request for a name costs a round trip to the server, which creates the atom if needed;
// later ones are answered from m_atoms.
uint32_t X11WindowSystem::atom(const char* name) {
    auto it = m_atoms.find(name);
    if (it != m_atoms.end()) return it->second;
    uint32_t a = 0;
    if (m_pConnection) {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(m_pConnection, xcb_intern_atom(m_pConnection, 0, uint16_t(strlen(name)), name), nullptr);
        if (r) {
            a = r->atom;
            free(r);
        }
    }
    m_atoms.emplace(name, a);
    return a;
}

// --- Loop ---

void X11WindowSystem::wake() {
    if (m_iWakeFd < 0) return;
    const uint64_t one = 1;
    // The eventfd adds up what is written, so several wakes before the loop runs end in one
    // wake-up.
    [[maybe_unused]] ssize_t n = write(m_iWakeFd, &one, sizeof one);
}

void X11WindowSystem::drainWake() {
    if (m_iWakeFd < 0) return;
    uint64_t v;
    [[maybe_unused]] ssize_t n = read(m_iWakeFd, &v, sizeof v);
}

void X11WindowSystem::post(std::function<void()> fn) {
    // Queued before the wake, so the loop finds the job when it comes round.
    m_queue.post(std::move(fn));
    wake();
}

TaskId X11WindowSystem::postAfter(uint64_t delayMicros, std::function<void()> fn) {
    const TaskId id = m_queue.postAfter(delayMicros, std::move(fn));
    wake();  // the loop's wait may have to end earlier now
    return id;
}

TaskId X11WindowSystem::startTimer(uint32_t periodMs, std::function<void()> fn) {
    const TaskId id = m_queue.startTimer(periodMs, std::move(fn));
    wake();
    return id;
}

size_t X11WindowSystem::pollEventLoop() { return pollEvents(false); }

size_t X11WindowSystem::pollEvents(bool oneJob) {
    // Counts nested runs, since a handler may run the loop itself (runModal does). Being a
    // destructor, the count-down happens on every way out, and only the outermost run can close
    // the connection.
    struct Depth {
        X11WindowSystem& ws;
        explicit Depth(X11WindowSystem& w) : ws(w) { ++ws.m_iDispatchDepth; }
        ~Depth() {
            --ws.m_iDispatchDepth;
            ws.releaseIfUnused();  // the last window went while events were handled
        }
    } depth(*this);
    size_t handled = 0;
    // Drained before the queue is run: a post that comes later leaves the descriptor readable, and
    // the next wait returns at once.
    drainWake();
    if (m_pConnection) {
        for (;;) {
            xcb_generic_event_t* e = nullptr;
            // m_pending holds events that were taken from XCB earlier than those still in it, so
            // they go first.
            if (!m_pending.empty()) {
                e = static_cast<xcb_generic_event_t*>(m_pending.front());
                m_pending.erase(m_pending.begin());
            } else {
                e = xcb_poll_for_event(m_pConnection);
            }
            if (!e) break;
            handleEvent(e);
            free(e);
            ++handled;
        }
    }
    handled += oneJob ? m_queue.runOne() : m_queue.runUntilIdle(1000);
    // Painting follows events and jobs, so all they invalidated is drawn in one pass; the flush
    // then sends the requests XCB has buffered.
    paintWindows();
    if (m_pConnection) xcb_flush(m_pConnection);
    return handled;
}

size_t X11WindowSystem::runReady() {
    return runReadyGuarded(m_bRunningReady, [this] { return pollEventLoop(); });
}

size_t X11WindowSystem::runOneReady() {
    // The windows' own events and painting are no job of the loop: they are served as ever.
    return runReadyGuarded(m_bRunningReady, [this] { return pollEvents(true); });
}

size_t X11WindowSystem::waitAndDispatch(std::chrono::milliseconds timeout) {
    int64_t waitMs = timeout.count();
    const uint64_t due = m_queue.nextDueMicros();
    if (due != UINT64_MAX) {
        const uint64_t now = m_queue.nowMicros();
        // Rounded up to whole milliseconds: 1500 microseconds give 2 ms. Rounded down, the loop
        // would wake before the timer is due and spin until then.
        waitMs = std::min<int64_t>(waitMs, due <= now ? 0 : int64_t((due - now + 999) / 1000));
    }
    if (m_queue.hasPendingPosts()) waitMs = 0;
    // Requests still in XCB's buffer must go out before sleeping, or the server would never send
    // the events they lead to.
    if (m_pConnection) xcb_flush(m_pConnection);
    pollfd fds[2];
    nfds_t n = 0;
    // Connection and wake descriptor may each be absent, so the array is filled from the front and
    // n tells poll how many count.
    if (m_pConnection) fds[n++] = pollfd{xcb_get_file_descriptor(m_pConnection), POLLIN, 0};
    if (m_iWakeFd >= 0) fds[n++] = pollfd{m_iWakeFd, POLLIN, 0};
    // Events already read into XCB's queue do not show on the descriptor.
    bool queued = false;
    if (!m_pending.empty()) queued = true;
    if (m_pConnection && !queued) {
        // Looking takes the event out of XCB's queue, so it is parked in m_pending for
        // pollEventLoop below.
        if (xcb_generic_event_t* e = xcb_poll_for_queued_event(m_pConnection)) {
            m_pending.push_back(e);
            queued = true;
        }
    }
    // A negative timeout would make poll wait without limit; it is raised to 0.
    if (!queued) poll(fds, n, int(std::max<int64_t>(waitMs, 0)));
    return pollEventLoop();
}

// Sessions nest: each has its own entry in m_modalStops, where 0 means still running. The entry is
// reached by index because an inner session may grow the vector and move its storage.
int32_t X11WindowSystem::runModal(NativeWindow& window) {
    m_modalStops.push_back(0);
    m_modalWindows.push_back(window.nativeId());
    const size_t depth = m_modalStops.size();
    while (m_modalStops[depth - 1] == 0) {
        // A lost connection can bring no more input to close the window, so the session ends as
        // aborted.
        if (!m_pConnection || xcb_connection_has_error(m_pConnection)) {
            m_modalStops[depth - 1] = kModalResponseAbort;
            break;
        }
        // The limit of 100 ms bounds the wait, so the loop's conditions are tested again even when
        // nothing happens.
        waitAndDispatch(std::chrono::milliseconds(100));
    }
    const int32_t answer = m_modalStops[depth - 1];
    m_modalStops.pop_back();
    m_modalWindows.pop_back();
    return answer;
}

// Only the innermost session counts, so an outer modal window is blocked too while an inner one
// runs. Its direct children, its transient windows and windows marked worksWhenModal still get
// input.
bool X11WindowSystem::acceptsInput(const X11Window& w) const {
    if (m_modalWindows.empty()) return true;
    const uint64_t top = m_modalWindows.back();
    return w.m_iWindow == top || w.m_iParent == top || w.m_desc.transientFor == top || w.m_desc.worksWhenModal;
}

void X11WindowSystem::stopModal() {
    // Only the innermost session is answered, and the first answer stands: a later stop or abort
    // does not replace it.
    if (!m_modalStops.empty() && m_modalStops.back() == 0) m_modalStops.back() = kModalResponseStop;
}

void X11WindowSystem::abortModal() {
    if (!m_modalStops.empty() && m_modalStops.back() == 0) m_modalStops.back() = kModalResponseAbort;
}

void X11WindowSystem::paintWindows() {
    // A paint may close other windows: each is looked up again.
    std::vector<uint32_t> ids;
    for (auto& [id, w] : m_windows) ids.push_back(id);
    for (uint32_t id : ids)
        if (X11Window* w = find(id)) w->paintIfNeeded();
}

// --- Windows ---

std::unique_ptr<NativeWindow> X11WindowSystem::createWindow(const NativeWindowDesc& desc, NativeWindowClient* client) {
    // Returns null when there is no connection or the window cannot be made. The caller owns the
    // result; m_windows keeps only a plain pointer for finding it by id.
    if (!m_pConnection && m_bOnDemand) connect();
    if (!m_pConnection) return nullptr;
    auto w = std::make_unique<X11Window>(*this, desc, client);
    if (!w->isValid()) {
        // Destroyed before releaseIfUnused, which may close the connection the window was made on.
        w.reset();
        releaseIfUnused();
        return nullptr;
    }
    m_windows.emplace(w->m_iWindow, w.get());
    return w;
}

X11Window* X11WindowSystem::find(uint32_t window) const {
    auto it = m_windows.find(window);
    return it == m_windows.end() ? nullptr : it->second;
}

void X11WindowSystem::setMouseMonitor(const void* owner, MouseMonitor fn) {
    if (fn)
        m_monitors[owner] = std::move(fn);
    else
        m_monitors.erase(owner);
}

void X11WindowSystem::deliverMouse(X11Window& w, PlatformEvent& e) {
    // Only clicks and the wheel go to the monitors; moves and drags go straight to the client.
    const bool watched = e.type == ePlatformEvent::ScrollWheel || e.type == ePlatformEvent::LeftMouseDown ||
                         e.type == ePlatformEvent::RightMouseDown || e.type == ePlatformEvent::OtherMouseDown ||
                         e.type == ePlatformEvent::LeftMouseUp || e.type == ePlatformEvent::RightMouseUp ||
                         e.type == ePlatformEvent::OtherMouseUp;
    if (watched) {
        // Run on a copy, since a monitor may add or remove monitors. The first to return true
        // swallows the event, and they see it even when a modal session blocks the window.
        auto monitors = m_monitors;
        for (auto& [owner, fn] : monitors)
            if (fn(&w, e)) return;
    }
    if (w.m_pClient && acceptsInput(w)) w.m_pClient->onPlatformEvent(e);
}

void X11WindowSystem::handleEvent(void* raw) {
    auto* ev = static_cast<xcb_generic_event_t*>(raw);
    // The top bit marks events sent by another client; masked off, these are handled like the
    // server's own. Type 0 is an error and never reaches the filters.
    const uint8_t type = ev->response_type & 0x7F;
    if (type == 0) {
        // An error of a request that was not checked: a fault of ours, told where a user (and a
        // test) can see it, and otherwise dropped.
        const auto* e = reinterpret_cast<const xcb_generic_error_t*>(ev);
        // A request that reached a window after it died (destroyed by another client: a drag
        // source, a box closed from outside) is no fault of ours.
        if (e->error_code == XCB_WINDOW || (e->error_code == XCB_DRAWABLE && !find(e->resource_id))) return;
        ++m_iErrors;
        std::fprintf(stderr, "X11 error %u on request %u.%u (resource 0x%x)\n", unsigned(e->error_code),
                     unsigned(e->major_code), unsigned(e->minor_code), unsigned(e->resource_id));
        return;
    }
    if (!m_filters.empty()) {
        // A copy, because a filter may unregister itself or another while it runs.
        auto filters = m_filters;
        for (auto& [owner, fn] : filters)
            if (fn(raw)) return;
    }
    if (m_iXkbEvent && type == m_iXkbEvent) {
        // The XKB event's own type follows the event code.
        const uint8_t xkbType = reinterpret_cast<const uint8_t*>(ev)[1];
        // Only marked here; keyboard() does the reload.
        if (xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || xkbType == XCB_XKB_MAP_NOTIFY) m_bKeymapStale = true;
        return;
    }
    if (m_iRandrEvent && type == m_iRandrEvent + XCB_RANDR_SCREEN_CHANGE_NOTIFY) {
        if (m_displayHandler) m_displayHandler(kDisplaySetMode);
        return;
    }
    switch (type) {
    case XCB_EXPOSE: {
        auto* e = reinterpret_cast<xcb_expose_event_t*>(ev);
        if (X11Window* w = find(e->window)) {
            // The rectangle is given by its edges: x = 10 with width 30 becomes 10 to 40.
            w->invalidate({e->x, e->y, e->x + e->width, e->y + e->height});
            w->takeFocusWhenViewable();
        }
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(ev);
        if (X11Window* w = find(e->window)) w->onConfigure(e->x, e->y, e->width, e->height);
        break;
    }
    case XCB_MAP_NOTIFY: {
        auto* e = reinterpret_cast<xcb_map_notify_event_t*>(ev);
        if (X11Window* w = find(e->window)) w->onMapped();
        break;
    }
    case XCB_UNMAP_NOTIFY: {
        auto* e = reinterpret_cast<xcb_unmap_notify_event_t*>(ev);
        // The same unmapping can also be reported through the parent, with event naming the
        // parent; only the window's own notice counts.
        if (X11Window* w = find(e->window); w && e->event == e->window) w->onPressLost();
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(ev);
        if (X11Window* w = find(e->window)) w->onDestroyedUnderneath();
        break;
    }
    case XCB_CLIENT_MESSAGE: {
        auto* e = reinterpret_cast<xcb_client_message_event_t*>(ev);
        X11Window* w = find(e->window);
        // The window manager asks for closing with this message and destroys nothing itself; what
        // happens is up to the window.
        if (w && e->type == atom("WM_PROTOCOLS") && e->data.data32[0] == atom("WM_DELETE_WINDOW")) w->onCloseRequest();
        break;
    }
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT: {
        auto* e = reinterpret_cast<xcb_focus_in_event_t*>(ev);
        // Focus events caused by a keyboard grab do not mean that the focus has moved, so the
        // client is not told.
        if (e->mode == XCB_NOTIFY_MODE_GRAB || e->mode == XCB_NOTIFY_MODE_UNGRAB) break;
        if (X11Window* w = find(e->event)) {
            if (w->m_pClient) w->m_pClient->onKeyChanged(type == XCB_FOCUS_IN);
        }
        break;
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
        auto* e = reinterpret_cast<xcb_button_press_event_t*>(ev);
        X11Window* w = find(e->event);
        if (!w) break;
        const bool press = type == XCB_BUTTON_PRESS;
        PlatformEvent p;
        p.x = e->event_x;
        p.y = e->event_y;
        p.modifierFlags = platformFlagsFromX11State(e->state);
        if (e->detail >= 4 && e->detail <= 7) {
            // X sends a press and a release for each wheel step; only the press scrolls, or each
            // step would count twice.
            if (!press) break;
            p.type = ePlatformEvent::ScrollWheel;
            // Button 4 gives deltaY 1, button 5 gives -1; buttons 6 and 7 do the same for deltaX.
            p.deltaY = e->detail == 4 ? 1.0 : e->detail == 5 ? -1.0 : 0.0;
            p.deltaX = e->detail == 6 ? 1.0 : e->detail == 7 ? -1.0 : 0.0;
            deliverMouse(*w, p);
            break;
        }
        if (e->detail > 7 || e->detail == 0) break;  // further buttons give nothing
        // Noted before monitors or a modal session can hold the event back, so the window's record
        // of held buttons stays right.
        w->noteButton(e->detail, press);
        p.buttonNumber = buttonNumber(e->detail);
        p.type = press ? downType(p.buttonNumber) : upType(p.buttonNumber);
        // A press may raise the click count; a release carries the count as it stands, so both
        // halves of a double click agree.
        p.clickCount = press ? m_clicks.press(w->m_iWindow, p.buttonNumber, e->event_x, e->event_y,
                                              microsOfServerTime(e->time))
                             : m_clicks.current();
        deliverMouse(*w, p);
        break;
    }
    case XCB_MOTION_NOTIFY: {
        auto* e = reinterpret_cast<xcb_motion_notify_event_t*>(ev);
        X11Window* w = find(e->event);
        if (!w) break;
        if (m_bRelative) {
            // With the pointer held at (500, 300), a motion to (507, 298) adds 7 and -2 to the
            // delta and warps back. The warp itself reports a motion to exactly (500, 300), which
            // must not be counted.
            if (e->root_x == m_iHoldX && e->root_y == m_iHoldY) break;  // the warp back
            m_iDeltaX += e->root_x - m_iHoldX;
            m_iDeltaY += e->root_y - m_iHoldY;
            warpPointer(m_iHoldX, m_iHoldY);
        }
        PlatformEvent p;
        p.x = e->event_x;
        p.y = e->event_y;
        p.modifierFlags = platformFlagsFromX11State(e->state);
        // With several buttons held the left one decides, then the right, then the middle.
        p.type = (e->state & XCB_BUTTON_MASK_1)   ? ePlatformEvent::LeftMouseDragged
                 : (e->state & XCB_BUTTON_MASK_3) ? ePlatformEvent::RightMouseDragged
                 : (e->state & XCB_BUTTON_MASK_2) ? ePlatformEvent::OtherMouseDragged
                                                  : ePlatformEvent::MouseMoved;
        deliverMouse(*w, p);
        break;
    }
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY: {
        auto* e = reinterpret_cast<xcb_enter_notify_event_t*>(ev);
        X11Window* w = find(e->event);
        // Our own ungrab clears the grab first; an ungrab seen while it is held ended it.
        if (w && e->mode == XCB_NOTIFY_MODE_UNGRAB) w->onGrabEnded();
        // Mid-press, another client's grab takes the pointer away, and a window that stopped
        // being viewable (its top level unmapped) has lost the press's own grab.
        if (w && type == XCB_LEAVE_NOTIFY && w->isButtonHeld() &&
            (e->mode == XCB_NOTIFY_MODE_GRAB || (e->mode == XCB_NOTIFY_MODE_NORMAL && !w->isViewable())))
            w->onPressLost();
        // Crossings caused by a grab starting or ending do not mean the pointer moved, so only
        // normal ones become entered and exited.
        if (!w || e->mode != XCB_NOTIFY_MODE_NORMAL) break;
        PlatformEvent p;
        p.type = type == XCB_ENTER_NOTIFY ? ePlatformEvent::MouseEntered : ePlatformEvent::MouseExited;
        p.x = e->event_x;
        p.y = e->event_y;
        p.modifierFlags = platformFlagsFromX11State(e->state);
        // Sent to the client directly, so entering and leaving are reported even while a modal
        // session blocks other input.
        if (w->m_pClient) w->m_pClient->onPlatformEvent(p);
        if (type == XCB_ENTER_NOTIFY) w->applyCursor();
        break;
    }
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE: {
        auto* e = reinterpret_cast<xcb_key_press_event_t*>(ev);
        X11Window* w = find(e->event);
        if (!w || !w->m_pClient || !acceptsInput(*w)) break;
        const bool press = type == XCB_KEY_PRESS;
        const Keyboard& keys = keyboard();
        PlatformEvent p;
        p.keyCode = e->detail;
        // XKB puts the active layout group in bits 13 and 14 of the state: 0x2000 gives group 1.
        const uint32_t group = (e->state >> 13) & 3;
        uint32_t flags = platformFlagsFromX11State(e->state);
        if (keys.isModifierKey(e->detail)) {
            // The state is from before the key: the change is applied here.
            const uint32_t mod = modifierOfKeysym(keys.keysymOf(e->detail));
            // Caps Lock flips its flag on the press; the other modifiers set theirs on the press
            // and clear it on the release. Shift_L pressed with an empty state thus reports
            // kPlatformShift.
            if (mod == kPlatformCapsLock) {
                if (press) flags ^= kPlatformCapsLock;
            } else if (press) {
                flags |= mod;
            } else {
                flags &= ~mod;
            }
            p.type = ePlatformEvent::FlagsChanged;
            p.modifierFlags = flags;
            m_iModifiers = flags;
            w->m_pClient->onPlatformEvent(p);
            break;
        }
        if (!press && m_pConnection) {
            // Auto-repeat arrives as a release and a press with the same time: one repeated press.
            xcb_generic_event_t* next = xcb_poll_for_queued_event(m_pConnection);
            // Only events XCB has already read are examined, so this never waits; with none there
            // the key is reported as released.
            if (next) {
                auto* n = reinterpret_cast<xcb_key_press_event_t*>(next);
                if ((next->response_type & 0x7F) == XCB_KEY_PRESS && n->detail == e->detail && n->time == e->time) {
                    free(next);
                    p.type = ePlatformEvent::KeyDown;
                    p.modifierFlags = flags;
                    p.isRepeat = true;
                    keys.fillKeyText(p, group);
                    w->m_pClient->onPlatformEvent(p);
                    break;
                }
                // Not the matching press: the event goes to m_pending and is handled in its turn,
                // not lost.
                m_pending.push_back(next);
            }
        }
        p.type = press ? ePlatformEvent::KeyDown : ePlatformEvent::KeyUp;
        p.modifierFlags = flags;
        m_iModifiers = flags;
        keys.fillKeyText(p, group);
        w->m_pClient->onPlatformEvent(p);
        break;
    }
    case XCB_PROPERTY_NOTIFY: {
        auto* e = reinterpret_cast<xcb_property_notify_event_t*>(ev);
        // Only the root's work area matters here; other property changes are ignored.
        if (e->window == rootWindow() && e->atom == atom("_NET_WORKAREA") && m_displayHandler)
            m_displayHandler(kDisplayDesktopShapeChanged);
        break;
    }
    case XCB_MAPPING_NOTIFY: m_bKeymapStale = true; break;
    default: break;
    }
}

// --- Displays ---

std::vector<DisplayInfo> X11WindowSystem::displays() {
    // Empty without a connection, otherwise at least one display. The primary comes first when
    // RandR names one, and the work area below relies on that.
    std::vector<DisplayInfo> out;
    if (!m_pConnection) return out;
    if (m_iRandrEvent) {
        xcb_randr_get_monitors_reply_t* r =
            xcb_randr_get_monitors_reply(m_pConnection, xcb_randr_get_monitors(m_pConnection, rootWindow(), 1), nullptr);
        if (r) {
            for (xcb_randr_monitor_info_iterator_t it = xcb_randr_get_monitors_monitors_iterator(r); it.rem;
                 xcb_randr_monitor_info_next(&it)) {
                const xcb_randr_monitor_info_t* m = it.data;
                const SurfaceRect f{m->x, m->y, m->x + m->width, m->y + m->height};
                DisplayInfo d{f, f, 1.0f};
                if (m->primary)
                    out.insert(out.begin(), d);
                else
                    out.push_back(d);
            }
            free(r);
        }
    }
    // Without RandR, or when it reports no monitor, the whole screen counts as one display.
    if (out.empty()) {
        const SurfaceRect f{0, 0, m_pScreen->width_in_pixels, m_pScreen->height_in_pixels};
        out.push_back(DisplayInfo{f, f, 1.0f});
    }
    // The work area a desktop publishes (x, y, width, height of the current desktop) trims the
    // primary display.
    xcb_get_property_reply_t* wa = xcb_get_property_reply(
        m_pConnection,
        xcb_get_property(m_pConnection, 0, rootWindow(), atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL, 0, 4), nullptr);
    if (wa) {
        // Four 32-bit values take 16 bytes; a shorter or differently formatted property is
        // ignored.
        if (wa->format == 32 && xcb_get_property_value_length(wa) >= 16) {
            const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(wa));
            SurfaceRect& vis = out.front().visible;
            const SurfaceRect& f = out.front().frame;
            // The work area is clipped to the display: a frame of 1920 by 1080 with a work area of
            // 0, 27, 1920, 1053 leaves 0, 27 to 1920, 1080.
            vis = {std::max(f.left, int32_t(v[0])), std::max(f.top, int32_t(v[1])),
                   std::min(f.right, int32_t(v[0] + v[2])), std::min(f.bottom, int32_t(v[1] + v[3]))};
            // Where the work area does not touch this display, the clipped rectangle is empty and
            // the full frame is used.
            if (vis.left >= vis.right || vis.top >= vis.bottom) vis = f;
        }
        free(wa);
    }
    return out;
}

// --- Cursors and pointer ---

CursorId X11WindowSystem::systemCursor(eSystemCursor cursor) {
    // Names are looked up by the enum's number, so kNames must keep the order of eSystemCursor and
    // gain an entry with each new value.
    auto it = m_systemCursors.find(cursor);
    if (it != m_systemCursors.end()) return it->second;
    static const char* const kNames[] = {"left_ptr", "crosshair", "hand1", "xterm", "pirate", "sb_v_double_arrow",
                                         "sb_h_double_arrow", "sb_up_arrow", "hand2", "fleur", "plus", "exchange"};
    CursorId id = 0;
    if (m_pCursorContext) id = xcb_cursor_load_cursor(m_pCursorContext, kNames[uint32_t(cursor)]);
    // A theme may lack the named cursor; the plain arrow then stands in, and is cached under the
    // cursor asked for.
    if (id == XCB_CURSOR_NONE && m_pCursorContext) id = xcb_cursor_load_cursor(m_pCursorContext, "left_ptr");
    if (m_pCursorContext) m_systemCursors.emplace(cursor, id);  // a later connection loads it then
    return id;
}

CursorId X11WindowSystem::createCursor(const Image& image, int32_t hotX, int32_t hotY) {
    // Returns 0 for an empty image, one above 256 pixels a side, or one whose pixel count does not
    // match its size; the loops below index by width and height without further checks.
    if (!m_pConnection || image.width <= 0 || image.height <= 0 || image.width > 256 || image.height > 256 ||
        image.pixels.size() != size_t(image.width) * size_t(image.height))
        return 0;
    // A two-colour core cursor: shape from alpha, black or white from brightness.
    const int32_t w = image.width, h = image.height;
    // Rows are padded to 32 bits: a width of 16 takes 4 bytes, a width of 33 takes 8.
    const int32_t stride = (w + 31) / 32 * 4;
    std::vector<uint8_t> source(size_t(stride) * h, 0), mask(size_t(stride) * h, 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t p = image.pixels[size_t(y) * w + x];
            // Pixels below half opacity leave their bit clear in both buffers.
            if ((p >> 24) < 0x80) continue;
            const uint32_t lum = ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
            // Bits count from the lowest: x = 10 is bit 2 of byte 1 in its row.
            mask[size_t(y) * stride + x / 8] |= uint8_t(1u << (x % 8));
            if (lum < 384) source[size_t(y) * stride + x / 8] |= uint8_t(1u << (x % 8));
        }
    xcb_connection_t* c = m_pConnection;
    const xcb_pixmap_t src = xcb_generate_id(c), msk = xcb_generate_id(c);
    xcb_create_pixmap(c, 1, src, rootWindow(), uint16_t(w), uint16_t(h));
    xcb_create_pixmap(c, 1, msk, rootWindow(), uint16_t(w), uint16_t(h));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, src, 0, nullptr);
    xcb_put_image(c, XCB_IMAGE_FORMAT_XY_BITMAP, src, gc, uint16_t(w), uint16_t(h), 0, 0, 0, 1,
                  uint32_t(source.size()), source.data());
    xcb_put_image(c, XCB_IMAGE_FORMAT_XY_BITMAP, msk, gc, uint16_t(w), uint16_t(h), 0, 0, 0, 1,
                  uint32_t(mask.size()), mask.data());
    xcb_free_gc(c, gc);
    const xcb_cursor_t cursor = xcb_generate_id(c);
    // The hot spot is clamped into the image, because the server refuses one outside it.
    xcb_create_cursor(c, cursor, src, msk, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF, uint16_t(std::clamp(hotX, 0, w - 1)),
                      uint16_t(std::clamp(hotY, 0, h - 1)));
    // The server allows the pixmaps to be freed once the cursor is made from them.
    xcb_free_pixmap(c, src);
    xcb_free_pixmap(c, msk);
    m_ownCursors.emplace(cursor, true);
    return cursor;
}

void X11WindowSystem::releaseCursor(CursorId cursor) {
    // Only cursors from createCursor are freed; system cursors stay cached for later use.
    if (m_ownCursors.erase(cursor) && m_pConnection) xcb_free_cursor(m_pConnection, uint32_t(cursor));
    if (m_iCurrentCursor == cursor) setCurrentCursor(0);
}

void X11WindowSystem::setCurrentCursor(CursorId cursor) {
    m_iCurrentCursor = cursor;
    for (auto& [id, w] : m_windows) w->applyCursor();
    // Flushed at once, so the new cursor shows without waiting for the loop's next round.
    if (m_pConnection) xcb_flush(m_pConnection);
}

void X11WindowSystem::warpPointer(int32_t x, int32_t y) {
    if (!m_pConnection) return;
    // With no source window the move is unconditional, and x and y are root coordinates.
    xcb_warp_pointer(m_pConnection, XCB_NONE, rootWindow(), 0, 0, 0, 0, int16_t(x), int16_t(y));
    xcb_flush(m_pConnection);
}

void X11WindowSystem::setRelativePointer(bool on) {
    m_bRelative = on;
    // Cleared on switching either way, so movement from before does not leak into the new mode.
    m_iDeltaX = m_iDeltaY = 0;
    if (!m_pConnection) return;
    if (on) {
        // The pointer is held where it is now; the motion handler measures from this point and
        // returns to it.
        xcb_query_pointer_reply_t* r =
            xcb_query_pointer_reply(m_pConnection, xcb_query_pointer(m_pConnection, rootWindow()), nullptr);
        if (r) {
            m_iHoldX = r->root_x;
            m_iHoldY = r->root_y;
            free(r);
        }
    }
    // An invisible cursor while the mode lasts.
    for (auto& [id, w] : m_windows) w->setPointerHidden(on);
    xcb_flush(m_pConnection);
}

// Reading empties the sum: a second call without motion in between gives 0, 0.
void X11WindowSystem::takeMouseDelta(int32_t& dx, int32_t& dy) {
    dx = m_iDeltaX;
    dy = m_iDeltaY;
    m_iDeltaX = m_iDeltaY = 0;
}

uint32_t X11WindowSystem::currentModifierFlags() {
    if (!m_pConnection) return 0;
    // Asks the server for the state at this moment, at the cost of a round trip, and not for that
    // of the last key event.
    xcb_query_pointer_reply_t* r =
        xcb_query_pointer_reply(m_pConnection, xcb_query_pointer(m_pConnection, rootWindow()), nullptr);
    if (!r) return 0;
    const uint32_t f = platformFlagsFromX11State(r->mask);
    free(r);
    return f;
}

uint32_t X11WindowSystem::currentMouseButtons() {
    if (!m_pConnection) return 0;
    xcb_query_pointer_reply_t* r =
        xcb_query_pointer_reply(m_pConnection, xcb_query_pointer(m_pConnection, rootWindow()), nullptr);
    if (!r) return 0;
    uint32_t b = 0;
    // Bits follow the platform's button order, not X's: left 1, right 2, middle 4, so left and
    // right together give 3.
    if (r->mask & XCB_BUTTON_MASK_1) b |= 1;
    if (r->mask & XCB_BUTTON_MASK_3) b |= 2;
    if (r->mask & XCB_BUTTON_MASK_2) b |= 4;
    free(r);
    return b;
}

// Goes through keyboard(), so a layout changed since the last use is loaded first; the serial
// below does the same.
char32_t X11WindowSystem::keyCharacter(uint32_t keyCode) { return keyboard().keyCharacter(keyCode); }

uint32_t X11WindowSystem::keyboardLayoutSerial() { return keyboard().serial(); }

}  // namespace ZT::WINSYS
