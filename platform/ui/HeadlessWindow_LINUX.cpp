// Windows, input, displays, cursors and modal runs of the headless backend.
#include <algorithm>

#include "HeadlessWindowSystem_LINUX.h"

namespace ZT::WINSYS {

namespace {

bool isPress(ePlatformEvent t) {
    return t == ePlatformEvent::LeftMouseDown || t == ePlatformEvent::RightMouseDown || t == ePlatformEvent::OtherMouseDown;
}
bool isRelease(ePlatformEvent t) {
    return t == ePlatformEvent::LeftMouseUp || t == ePlatformEvent::RightMouseUp || t == ePlatformEvent::OtherMouseUp;
}

}  // namespace

// --- HeadlessWindow ---

HeadlessWindow::HeadlessWindow(HeadlessWindowSystem& ws, uint64_t id, const NativeWindowDesc& desc,
                               NativeWindowClient* client)
    : m_ws(ws),
      m_iId(id),
      m_desc(desc),
      m_pClient(client),
      m_content(desc.contentRect),
      m_framebuffer(std::max(desc.contentRect.right - desc.contentRect.left, 0),
                    std::max(desc.contentRect.bottom - desc.contentRect.top, 0)),
      m_iParent(desc.kind == eNativeWindowKind::Child ? desc.foreignParent : 0) {}

// close() and destroyHostView() set m_bClosed and unregister the window themselves, so only a
// window still open is unregistered here. Without this the system would keep a raw pointer to a
// dead window. A window destroyed while open uses m_ws, so the system must outlive it.
HeadlessWindow::~HeadlessWindow() {
    if (!m_bClosed) m_ws.forget(this);
}

FrameInsets HeadlessWindow::frameInsets() const {
    if (m_desc.kind == eNativeWindowKind::Child || !m_desc.titled) return {};
    return m_ws.m_titleInsets;
}

void HeadlessWindow::show(bool visible) {
    // Only the change from hidden to visible dirties the whole content; showing a visible window
    // again causes no repaint.
    if (visible && !m_bVisible) invalidateAll();
    m_bVisible = visible;
}

void HeadlessWindow::orderFront() {
    show(true);
    auto& s = m_ws.m_stacking;
    // Removing the id before appending it keeps it in the stacking order once, now at the top.
    s.erase(std::remove(s.begin(), s.end(), m_iId), s.end());
    s.push_back(m_iId);
}

void HeadlessWindow::setContentRect(const SurfaceRect& rect) {
    const bool moved = rect.left != m_content.left || rect.top != m_content.top;
    const bool sized = rect.right - rect.left != m_content.right - m_content.left ||
                       rect.bottom - rect.top != m_content.bottom - m_content.top;
    // Stored before invalidateAll(), which takes the new size from m_content.
    m_content = rect;
    // A pure move keeps the framebuffer and its pixels. A new size replaces it, with negative
    // extents clamped to 0, and everything must be painted again.
    if (sized) {
        m_framebuffer = SurfaceBuffer(std::max(rect.right - rect.left, 0), std::max(rect.bottom - rect.top, 0));
        invalidateAll();
    }
    // Children get neither callback. When both size and position change, onResized() comes before
    // onMoved().
    if (m_pClient && m_desc.kind != eNativeWindowKind::Child) {
        if (sized) m_pClient->onResized();
        if (moved) m_pClient->onMoved();
    }
}

// The content rectangle of a child is relative to its parent, so the origins are summed up the
// parent chain. A child at (10, 20) in a host view at (100, 50) yields (110, 70). If the parent id
// is no longer known, the child's own position is returned.
void HeadlessWindow::contentOrigin(int32_t& x, int32_t& y) const {
    x = m_content.left;
    y = m_content.top;
    if (m_iParent == 0) return;
    // Host views and windows draw their ids from one counter, so an id is found in at most one of
    // the two maps.
    auto host = m_ws.m_hostViews.find(m_iParent);
    if (host != m_ws.m_hostViews.end()) {
        x += host->second.left;
        y += host->second.top;
    } else if (HeadlessWindow* p = m_ws.findWindow(m_iParent)) {
        int32_t px, py;
        p->contentOrigin(px, py);
        x += px;
        y += py;
    }
}

// Takes window-local coordinates, clips them to the content and grows the single dirty box. In a
// 200 x 100 window, {-10, 20, 50, 300} becomes {0, 20, 50, 100}. A rectangle that is empty after
// clipping changes nothing.
void HeadlessWindow::invalidate(const SurfaceRect& rect) {
    const SurfaceRect bounds{0, 0, m_content.right - m_content.left, m_content.bottom - m_content.top};
    const SurfaceRect r{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, bounds.right),
                        std::min(rect.bottom, bounds.bottom)};
    if (r.left < r.right && r.top < r.bottom) m_dirty = m_dirty.united(r);
}

void HeadlessWindow::invalidateAll() {
    invalidate({0, 0, m_content.right - m_content.left, m_content.bottom - m_content.top});
}

void HeadlessWindow::update() { paintIfNeeded(); }

void HeadlessWindow::paintIfNeeded() {
    // A hidden window keeps its dirty area until it is shown. Being miniaturized does not hold
    // painting back.
    if (m_bClosed || !m_bVisible || m_dirty.left >= m_dirty.right || m_dirty.top >= m_dirty.bottom) return;
    WindowSurface surface = m_framebuffer.surface();
    surface.clip = m_dirty;
    // Cleared before the client paints, so that an invalidate() made inside onPaint() survives for
    // the next round instead of being wiped.
    m_dirty = {};
    ++m_iPaints;
    if (m_pClient) m_pClient->onPaint(surface);
}

void HeadlessWindow::makeKey() {
    // A window that is already key gets no second callback. This also ends a nested makeKey() on
    // the same window made from the callbacks below.
    if (m_ws.m_iKeyWindow == m_iId) return;
    HeadlessWindow* previous = m_ws.findWindow(m_ws.m_iKeyWindow);
    // Set before either callback, so a client that asks for keyWindow() while losing the key state
    // already sees the new one.
    m_ws.m_iKeyWindow = m_iId;
    if (previous) {
        previous->m_bKey = false;
        if (previous->m_pClient) previous->m_pClient->onKeyChanged(false);
    }
    m_bKey = true;
    if (m_pClient) m_pClient->onKeyChanged(true);
}

void HeadlessWindow::reparent(NativeWindow* parent, int32_t x, int32_t y) {
    // Only the parent's id is kept, and 0 makes the window parentless. x and y are read relative
    // to the new parent; the size stays, and no callback or repaint follows.
    m_iParent = parent ? parent->nativeId() : 0;
    m_content = {x, y, x + (m_content.right - m_content.left), y + (m_content.bottom - m_content.top)};
}

void HeadlessWindow::close() {
    // Closing twice is harmless. The object itself lives on with its owner, and the client is not
    // told from here.
    if (m_bClosed) return;
    m_bClosed = true;
    m_bVisible = false;
    m_ws.forget(this);
}

// --- HeadlessWindowSystem: windows ---

void HeadlessWindowSystem::forget(HeadlessWindow* w) {
    m_windows.erase(w->m_iId);
    m_stacking.erase(std::remove(m_stacking.begin(), m_stacking.end(), w->m_iId), m_stacking.end());
    // The key state is dropped without onKeyChanged(), and no other window is made key in its
    // place.
    if (m_iKeyWindow == w->m_iId) m_iKeyWindow = 0;
}

std::unique_ptr<NativeWindow> HeadlessWindowSystem::createWindow(const NativeWindowDesc& desc,
                                                                 NativeWindowClient* client) {
    // A child needs an existing host view or open window as its parent; otherwise creation yields
    // null and no id is used up.
    if (desc.kind == eNativeWindowKind::Child && m_hostViews.count(desc.foreignParent) == 0 &&
        m_windows.count(desc.foreignParent) == 0)
        return nullptr;  // no such parent
    auto w = std::make_unique<HeadlessWindow>(*this, m_iNextWindow++, desc, client);
    // The map holds a plain pointer while the caller owns the window; forget() removes the entry
    // on close or destruction. The new window is topmost but hidden until shown.
    m_windows.emplace(w->nativeId(), w.get());
    m_stacking.push_back(w->nativeId());
    return w;
}

uint64_t HeadlessWindowSystem::createHostView(const SurfaceRect& screenRect) {
    const uint64_t id = m_iNextWindow++;
    m_hostViews.emplace(id, screenRect);
    return id;
}

void HeadlessWindowSystem::destroyHostView(uint64_t id) {
    if (m_hostViews.erase(id) == 0) return;
    // Collected first because forget() erases from m_windows, which would invalidate the iterator
    // of a loop over it. Only direct children are gathered.
    std::vector<HeadlessWindow*> children;
    for (auto& [wid, w] : m_windows)
        if (w->m_iParent == id) children.push_back(w);
    for (HeadlessWindow* w : children) {
        // Marked closed and unregistered before the client hears of it, so lookups from
        // onNativeDestroyed() no longer find the window and its destructor does not unregister it
        // again.
        w->m_bClosed = true;
        w->m_bVisible = false;
        forget(w);
        if (w->m_pClient) w->m_pClient->onNativeDestroyed();
    }
}

HeadlessWindow* HeadlessWindowSystem::findWindow(uint64_t id) const {
    auto it = m_windows.find(id);
    return it == m_windows.end() ? nullptr : it->second;
}

std::vector<HeadlessWindow*> HeadlessWindowSystem::windows() const {
    std::vector<HeadlessWindow*> out;
    for (uint64_t id : m_stacking)
        if (HeadlessWindow* w = findWindow(id)) out.push_back(w);
    return out;
}

void HeadlessWindowSystem::paintWindows() {
    for (HeadlessWindow* w : windows()) w->paintIfNeeded();
}

size_t HeadlessWindowSystem::pollEventLoop() { return runUntilIdle(); }

void HeadlessWindowSystem::setMouseMonitor(const void* owner, MouseMonitor fn) {
    // Each owner has one monitor: setting another replaces it, and an empty function removes it.
    if (fn)
        m_monitors[owner] = std::move(fn);
    else
        m_monitors.erase(owner);
}

// --- Modal runs ---

int32_t HeadlessWindowSystem::runModal(NativeWindow& window) {
    // Modal runs nest as a stack: each pushes a 0 and loops until its own entry becomes nonzero. A
    // handler or script may start an inner run, which pushes and pops its entry before control
    // returns here.
    m_modalStops.push_back(0);
    m_modalWindows.push_back(window.nativeId());
    // The run finds its entry by position, since an inner run may grow the vector and move its
    // storage.
    const size_t depth = m_modalStops.size();
    runUntilIdle();
    // If the first pass already ended the run, the script stays queued for the next one.
    if (m_modalStops[depth - 1] == 0 && !m_modalScripts.empty()) {
        auto script = std::move(m_modalScripts.front());
        // Removed before it is called, so a nested modal run started by the script takes the next
        // script and not this one.
        m_modalScripts.pop_front();
        script(window);
    }
    while (m_modalStops[depth - 1] == 0) {
        if (runUntilIdle() > 0) continue;
        const uint64_t due = nextDueMicros();
        if (due == UINT64_MAX) {
            // Nothing can ever end this run: a display-less loop would wait forever.
            m_modalStops[depth - 1] = kModalResponseAbort;
            break;
        }
        // With nothing ready, the virtual clock skips straight to the next due time: idle at 5000
        // with a timer due at 20000, it becomes 20000 and the next round runs the timer. The
        // maximum keeps time from going backwards. The real clock waits in slices of at most 100
        // ms.
        if (m_eClock == eClock::Virtual) {
            std::lock_guard lock(m_mutex);
            m_iVirtualMicros = std::max(m_iVirtualMicros, due);
        } else {
            waitForPost(due, std::chrono::milliseconds(100));
        }
    }
    const int32_t answer = m_modalStops[depth - 1];
    m_modalStops.pop_back();
    m_modalWindows.pop_back();
    return answer;
}

// Only the innermost modal run decides. It lets through its own window, that window's direct
// children, windows transient for it and those marked as working when modal.
bool HeadlessWindowSystem::acceptsInput(const HeadlessWindow& w) const {
    if (m_modalWindows.empty()) return true;
    const uint64_t top = m_modalWindows.back();
    return w.nativeId() == top || w.parentId() == top || w.desc().transientFor == top || w.desc().worksWhenModal;
}

void HeadlessWindowSystem::stopModal() {
    // The first answer stands: a later stop or abort is ignored until this run has popped its
    // entry, so it cannot reach an outer run by mistake.
    if (!m_modalStops.empty() && m_modalStops.back() == 0) m_modalStops.back() = kModalResponseStop;
}

void HeadlessWindowSystem::abortModal() {
    if (!m_modalStops.empty() && m_modalStops.back() == 0) m_modalStops.back() = kModalResponseAbort;
}

// --- Displays, cursors, pointer ---

void HeadlessWindowSystem::changeDisplays(std::vector<DisplayInfo> displays, const std::vector<uint32_t>& changes) {
    // Replaced before the reports, so a handler that calls displays() sees the new set for every
    // entry of changes.
    m_displays = std::move(displays);
    for (uint32_t flags : changes)
        if (m_displayHandler) m_displayHandler(flags);
}

CursorId HeadlessWindowSystem::createCursor(const Image& image, int32_t, int32_t) {
    // The pixel count must match the size exactly, so a 16 x 16 image needs 256 pixels. A rejected
    // image yields 0. The hot spot is not stored.
    if (image.width <= 0 || image.height <= 0 || image.pixels.size() != size_t(image.width) * size_t(image.height))
        return 0;
    const CursorId id = m_iNextCursor++;
    m_cursors.emplace(id, image);
    return id;
}

void HeadlessWindowSystem::releaseCursor(CursorId cursor) {
    m_cursors.erase(cursor);
    if (m_iCurrentCursor == cursor) m_iCurrentCursor = 0;
}

const Image* HeadlessWindowSystem::cursorImage(CursorId id) const {
    auto it = m_cursors.find(id);
    return it == m_cursors.end() ? nullptr : &it->second;
}

void HeadlessWindowSystem::warpPointer(int32_t x, int32_t y) {
    m_iPointerX = x;
    m_iPointerY = y;
}

void HeadlessWindowSystem::setRelativePointer(bool on) {
    m_bRelative = on;
    // Switching the mode either way takes the current pointer position as the hold point and drops
    // motion not yet taken.
    m_iHoldX = m_iPointerX;
    m_iHoldY = m_iPointerY;
    m_iDeltaX = m_iDeltaY = 0;
}

void HeadlessWindowSystem::takeMouseDelta(int32_t& dx, int32_t& dy) {
    dx = m_iDeltaX;
    dy = m_iDeltaY;
    m_iDeltaX = m_iDeltaY = 0;
}

void HeadlessWindowSystem::injectMouseDelta(int32_t dx, int32_t dy) {
    if (!m_bRelative) return;
    m_iDeltaX += dx;
    m_iDeltaY += dy;
}

bool HeadlessWindowSystem::setKeyboardLayout(const std::string& layout, const std::string& variant) {
    return m_keyboard.loadLayout(layout, variant);
}

// --- Input ---

PlatformEvent HeadlessWindowSystem::mouseEvent(ePlatformEvent type, int32_t x, int32_t y, int32_t button,
                                               uint32_t modifiers) {
    PlatformEvent e;
    e.type = type;
    e.x = x;
    e.y = y;
    e.buttonNumber = button;
    e.modifierFlags = modifiers;
    // Remembered as the current state, which currentModifierFlags() returns and enterWindow() and
    // wheel() reuse.
    m_iModifiers = modifiers;
    return e;
}

void HeadlessWindowSystem::deliverMouse(HeadlessWindow& w, PlatformEvent& e) {
    int32_t ox, oy;
    w.contentOrigin(ox, oy);
    // Event positions are window-local, the pointer is in screen coordinates: (10, 5) in a window
    // at (100, 50) puts it at (110, 55). In relative mode the pointer stays put.
    if (!m_bRelative) {
        m_iPointerX = ox + int32_t(e.x);
        m_iPointerY = oy + int32_t(e.y);
    }
    // Moves, drags, enter and exit bypass the monitors. The first monitor to return true consumes
    // the event. Monitors also see events for windows that a modal run blocks.
    if (isPress(e.type) || isRelease(e.type) || e.type == ePlatformEvent::ScrollWheel) {
        // A monitor may remove itself or others while it runs.
        auto monitors = m_monitors;
        for (auto& [owner, fn] : monitors)
            if (fn(&w, e)) return;
    }
    // Checked after the monitors, because one of them may have closed the window or changed the
    // modal state.
    if (w.m_pClient && !w.m_bClosed && acceptsInput(w)) w.m_pClient->onPlatformEvent(e);
}

void HeadlessWindowSystem::pressButton(HeadlessWindow& w, int32_t x, int32_t y, int32_t button, uint32_t modifiers) {
    const ePlatformEvent type = button == 0   ? ePlatformEvent::LeftMouseDown
                                : button == 1 ? ePlatformEvent::RightMouseDown
                                              : ePlatformEvent::OtherMouseDown;
    PlatformEvent e = mouseEvent(type, x, y, button, modifiers);
    // Clicks are timed on a clock of their own that moves only here, so the spacing of presses
    // depends on setClickGap() and not on how fast a test runs.
    m_iClickClock += m_iClickGap;
    e.clickCount = m_clicks.press(w.nativeId(), button, x, y, m_iClickClock);
    // Buttons 0, 1 and 2 map to bits 1, 2 and 4; higher buttons are not tracked. The mask changes
    // before delivery, so the client already sees the button as held.
    if (button < 3) m_iButtons |= 1u << (button == 1 ? 1 : button == 2 ? 2 : 0);
    deliverMouse(w, e);
}

void HeadlessWindowSystem::releaseButton(HeadlessWindow& w, int32_t x, int32_t y, int32_t button, uint32_t modifiers) {
    const ePlatformEvent type = button == 0   ? ePlatformEvent::LeftMouseUp
                                : button == 1 ? ePlatformEvent::RightMouseUp
                                              : ePlatformEvent::OtherMouseUp;
    PlatformEvent e = mouseEvent(type, x, y, button, modifiers);
    e.clickCount = m_clicks.current();
    if (button < 3) m_iButtons &= ~(1u << (button == 1 ? 1 : button == 2 ? 2 : 0));
    deliverMouse(w, e);
}

void HeadlessWindowSystem::click(HeadlessWindow& w, int32_t x, int32_t y, int32_t button, uint32_t modifiers) {
    pressButton(w, x, y, button, modifiers);
    releaseButton(w, x, y, button, modifiers);
}

void HeadlessWindowSystem::moveMouse(HeadlessWindow& w, int32_t x, int32_t y, uint32_t modifiers) {
    ePlatformEvent type = ePlatformEvent::MouseMoved;
    // With several buttons held, left wins over right and right over middle. Holding only a button
    // above 2 still gives a plain move.
    if (m_iButtons & 1)
        type = ePlatformEvent::LeftMouseDragged;
    else if (m_iButtons & 2)
        type = ePlatformEvent::RightMouseDragged;
    else if (m_iButtons & 4)
        type = ePlatformEvent::OtherMouseDragged;
    PlatformEvent e = mouseEvent(type, x, y, 0, modifiers);
    if (m_bRelative) {
        int32_t ox, oy;
        w.contentOrigin(ox, oy);
        // Measured from the hold point, not from the previous move. With the hold at (400, 300)
        // and the window at (100, 50), a move to (310, 255) is (410, 305) on screen and adds (10,
        // 5); repeating it adds the same again.
        m_iDeltaX += ox + x - m_iHoldX;
        m_iDeltaY += oy + y - m_iHoldY;
        m_iPointerX = m_iHoldX;  // held where the mode began
        m_iPointerY = m_iHoldY;
    }
    deliverMouse(w, e);
}

void HeadlessWindowSystem::enterWindow(HeadlessWindow& w, int32_t x, int32_t y, bool entered) {
    PlatformEvent e = mouseEvent(entered ? ePlatformEvent::MouseEntered : ePlatformEvent::MouseExited, x, y, 0, m_iModifiers);
    deliverMouse(w, e);
}

void HeadlessWindowSystem::wheel(HeadlessWindow& w, int32_t x, int32_t y, double dx, double dy, bool precise) {
    PlatformEvent e = mouseEvent(ePlatformEvent::ScrollWheel, x, y, 0, m_iModifiers);
    e.deltaX = dx;
    e.deltaY = dy;
    e.hasPreciseScrollingDeltas = precise;
    deliverMouse(w, e);
}

void HeadlessWindowSystem::key(HeadlessWindow& w, uint32_t keyCode, bool down, uint32_t modifiers, bool repeat) {
    // The first key falls back to the "us" layout unless a layout was loaded before.
    if (!m_keyboard.isLoaded()) m_keyboard.loadLayout("us");
    PlatformEvent e;
    e.type = down ? ePlatformEvent::KeyDown : ePlatformEvent::KeyUp;
    e.keyCode = keyCode;
    e.modifierFlags = modifiers;
    e.isRepeat = repeat;
    m_iModifiers = modifiers;
    m_keyboard.fillKeyText(e);
    // Keys go to the given window whether or not it is key, and pass no mouse monitor; a modal run
    // can still block them.
    if (w.m_pClient && !w.m_bClosed && acceptsInput(w)) w.m_pClient->onPlatformEvent(e);
}

void HeadlessWindowSystem::keyTap(HeadlessWindow& w, uint32_t keyCode, uint32_t modifiers) {
    key(w, keyCode, true, modifiers);
    key(w, keyCode, false, modifiers);
}

void HeadlessWindowSystem::flagsChanged(HeadlessWindow& w, uint32_t keyCode, uint32_t modifiers) {
    PlatformEvent e;
    e.type = ePlatformEvent::FlagsChanged;
    e.keyCode = keyCode;
    e.modifierFlags = modifiers;
    m_iModifiers = modifiers;
    if (w.m_pClient && !w.m_bClosed && acceptsInput(w)) w.m_pClient->onPlatformEvent(e);
}

}  // namespace ZT::WINSYS

namespace ZT::WINSYS {

char32_t HeadlessWindowSystem::keyCharacter(uint32_t keyCode) {
    if (!m_keyboard.isLoaded()) m_keyboard.loadLayout("us");
    return m_keyboard.keyCharacter(keyCode);
}

void HeadlessWindowSystem::proposeResize(HeadlessWindow& w, int32_t width, int32_t height) {
    // Without a client the proposed size is applied unchanged. The top left corner stays fixed,
    // and setContentRect() reports onResized() only if the size really differs.
    if (w.m_pClient) w.m_pClient->onWillResize(width, height);
    const SurfaceRect c = w.contentRect();
    w.setContentRect({c.left, c.top, c.left + width, c.top + height});
}

void HeadlessWindowSystem::requestClose(HeadlessWindow& w) {
    // A window without a client is never closed this way, as there is nobody to agree.
    if (!w.m_pClient || !w.m_pClient->onShouldClose()) return;
    // Kept aside so that w is not touched after close(). By the time onWillClose() runs, the
    // window is already unregistered.
    NativeWindowClient* client = w.m_pClient;
    w.close();
    client->onWillClose();
}

}  // namespace ZT::WINSYS
