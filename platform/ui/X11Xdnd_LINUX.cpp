/*
 * Carries drags between this process and other X clients over the XDND protocol, both as target
 * and as source. handleEvent sorts incoming client messages: Enter, Position, Leave and Drop feed
 * the target side, whose state is m_in, while Status and Finished feed the source side, whose
 * state is m_out. As target, a drag runs from onEnter through onPosition to onLeave or onDrop, and
 * DragBoard fetches the data once the destination reads it. As source, sourceMove enters a target
 * and sends positions, sourceDrop hands over, and finish reports the outcome. Both sides share
 * m_selection, which stands for XdndSelection.
 */
#include "X11Xdnd_LINUX.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "NativeWindow_LINUX.h"
#include "X11WindowSystem_LINUX.h"

namespace ZT::WINSYS {

namespace {
bool isTextType(const std::string& t) {
    return t == kPasteboardTypeUTF16Text || t == kPasteboardTypeUTF8Text || t == kPasteboardTypePlainText;
}

// The X targets that carry a pasteboard type.
std::vector<const char*> targetsOf(const std::string& type) {
    // The order is a preference: readItems tries these from left to right and stops at the first
    // one that converts.
    if (isTextType(type)) return {"UTF8_STRING", "text/plain;charset=utf-8"};
    if (type == kPasteboardTypeFileURL) return {"text/uri-list"};
    return {};  // our own types stay inside the process
}
}  // namespace

// The foreign drag's data as a pasteboard: types from XdndEnter, items converted from
// XdndSelection when read, only for the types the destination takes, once per drag.
class X11Xdnd::DragBoard : public IPasteboard {
public:
    // The offered list is held by reference to m_in.types, so it follows each new drag without
    // being passed again. Resetting m_in assigns over the same object, which keeps the reference
    // valid.
    DragBoard(X11WindowSystem& ws, X11Clipboard& selection, const std::vector<uint32_t>& offered)
        : m_ws(ws), m_selection(selection), m_offered(offered) {}

    void reset() {
        m_items.reset();
        m_wanted.clear();
        m_iTime = 0;
    }

    // Conversions from now on are asked for as of the drop's time: a source may refuse others.
    void setTime(uint32_t time) {
        // Data read while the drag was hovering is dropped when the drop brings a different time,
        // so the next readItems converts again as of that time.
        if (time != m_iTime) m_items.reset();
        m_iTime = time;
    }

    // True when the data was asked for and nothing could be converted.
    bool conversionFailed() const { return m_items && m_items->empty(); }

    void setWanted(std::vector<std::string> types) {
        // The cached items were converted for the old set of types, so a different set makes them
        // useless. An unchanged set keeps them, which spares a new conversion on every pointer
        // move.
        if (types != m_wanted) m_items.reset();
        m_wanted = std::move(types);
    }

    bool writeItems(std::vector<PasteboardItem>) override { return false; }

    // Answers from the offered atoms alone, so asking for a type never makes the source convert
    // anything.
    bool hasType(const std::vector<std::string>& types) override {
        for (const auto& t : types)
            for (const char* name : targetsOf(t))
                if (offers(name)) return true;
        return false;
    }

    std::vector<PasteboardItem> readItems() override {
        // An empty result is cached too: after a failed conversion the source is not asked again
        // until the time, the wanted types or the drag changes.
        if (m_items) return *m_items;
        std::vector<PasteboardItem> items;
        auto wants = [&](bool (*pred)(const std::string&)) {
            return std::any_of(m_wanted.begin(), m_wanted.end(), pred);
        };
        if (wants([](const std::string& t) { return t == kPasteboardTypeFileURL; }) && offers("text/uri-list")) {
            if (auto bytes = m_selection.convert(m_ws.atom("text/uri-list"), m_iTime))
                items = X11Clipboard::itemsOfUriList(*bytes);
        }
        if (wants(isTextType)) {
            for (const char* name : targetsOf(kPasteboardTypeUTF8Text)) {
                if (!offers(name)) continue;
                if (auto bytes = m_selection.convert(m_ws.atom(name), m_iTime)) {
                    PasteboardItem item;
                    item.set(kPasteboardTypeUTF8Text, std::move(*bytes));
                    items.push_back(std::move(item));
                    // One text item is enough. Without the break, a source that offers both text
                    // targets would deliver the same text twice.
                    break;
                }
            }
        }
        m_items = items;
        return items;
    }

private:
    bool offers(const char* name) {
        const uint32_t a = m_ws.atom(name);
        return std::find(m_offered.begin(), m_offered.end(), a) != m_offered.end();
    }

    X11WindowSystem& m_ws;
    X11Clipboard& m_selection;
    const std::vector<uint32_t>& m_offered;
    std::vector<std::string> m_wanted;
    std::optional<std::vector<PasteboardItem>> m_items;
    uint32_t m_iTime = 0;
};

X11Xdnd::X11Xdnd(X11WindowSystem& ws, const char* display, const DragDestinationResolver& resolver)
    : m_ws(ws), m_resolver(resolver), m_selection(ws, display, "XdndSelection") {
    // Built in the body because the board keeps references to m_selection and m_in.types, which
    // exist by then.
    m_pBoard = std::make_unique<DragBoard>(ws, m_selection, m_in.types);
}

X11Xdnd::~X11Xdnd() {
    // The timeout's callback captures this, so it must not outlive the object.
    if (m_out.timeout) m_ws.cancel(m_out.timeout);
}

void X11Xdnd::send(uint32_t to, const char* type, const uint32_t (&l)[5]) {
    xcb_connection_t* c = m_ws.connection();
    if (!c || !to) return;
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = to;
    e.type = m_ws.atom(type);
    std::memcpy(e.data.data32, l, sizeof l);
    // With an empty event mask the X server delivers the event to the client that created the
    // destination window, whatever events that client selected.
    xcb_send_event(c, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
    xcb_flush(c);
}

// Takes a single operation. A mask of several, or none at all, falls to the default and gives
// XCB_NONE.
uint32_t X11Xdnd::actionAtom(uint32_t operation) {
    switch (operation) {
    case kDragOperationCopy: return m_ws.atom("XdndActionCopy");
    case kDragOperationMove: return m_ws.atom("XdndActionMove");
    case kDragOperationLink: return m_ws.atom("XdndActionLink");
    default: return XCB_NONE;
    }
}

uint32_t X11Xdnd::operationOf(uint32_t atom) {
    if (atom == XCB_NONE) return kDragOperationNone;
    if (atom == m_ws.atom("XdndActionMove")) return kDragOperationMove;
    if (atom == m_ws.atom("XdndActionLink")) return kDragOperationLink;
    if (atom == m_ws.atom("XdndActionCopy")) return kDragOperationCopy;
    return kDragOperationNone;
}

bool X11Xdnd::handleEvent(void* raw) {
    auto* ev = static_cast<xcb_generic_event_t*>(raw);
    // The top bit marks events made with SendEvent, as XDND messages are, so it is masked off
    // before the type is compared.
    if ((ev->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return false;
    auto* e = reinterpret_cast<xcb_client_message_event_t*>(ev);
    if (e->format != 32) return false;
    const uint32_t* l = e->data.data32;
    if (e->type == m_ws.atom("XdndEnter")) onEnter(l, e->window);
    else if (e->type == m_ws.atom("XdndPosition")) onPosition(l, e->window);
    else if (e->type == m_ws.atom("XdndLeave")) onLeave(l);
    else if (e->type == m_ws.atom("XdndDrop")) onDrop(l, e->window);
    else if (e->type == m_ws.atom("XdndStatus")) onStatus(l);
    else if (e->type == m_ws.atom("XdndFinished")) onFinished(l);
    else return false;
    // An XDND message counts as handled even if its handler ignored it, for example because it
    // came from a source that is not the current one.
    return true;
}

// --- Target side ---

uint32_t X11Xdnd::ourWindowFor(uint32_t window) {
    if (m_ws.clientOf(window)) return window;
    // A top-level of the host's whose XdndProxy names a window of ours: the source finds the
    // top-level's XdndAware, sends to our window and names the top-level in the messages.
    const uint32_t proxy = firstValue(window, "XdndProxy", XCB_ATOM_WINDOW);
    return proxy && m_ws.clientOf(proxy) ? proxy : 0;
}

void X11Xdnd::onEnter(const uint32_t* l, uint32_t window) {
    const uint32_t ours = ourWindowFor(window);
    if (!ours) return;
    if (m_in.dest && m_in.source != l[0]) onLeave(&m_in.source);  // a new drag replaces a stale one
    // The top byte holds the version and bit 0 says that there are more than three types:
    // 0x05000001 means version 5 with a type list to fetch.
    const uint32_t version = l[1] >> 24;
    // Sources below version 3 get no drag here. foreignTargetAt and sourceMove hold targets to the
    // same minimum.
    if (version < 3) return;
    m_in = In{};
    m_in.source = l[0];
    m_in.version = std::min(version, kVersion);
    m_in.window = window;
    // The window messages are addressed to and the window of ours can differ when a proxy is used.
    // The search for a destination starts from ours, while replies name the addressed one.
    m_in.ours = ours;
    if (l[1] & 1) {
        // More than three types: the source's XdndTypeList.
        xcb_connection_t* c = m_ws.connection();
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            c, xcb_get_property(c, 0, m_in.source, m_ws.atom("XdndTypeList"), XCB_ATOM_ATOM, 0, 256), nullptr);
        if (r && r->format == 32) {
            const auto* a = static_cast<const uint32_t*>(xcb_get_property_value(r));
            // The value length is in bytes and an atom takes four, so 20 bytes give five types.
            m_in.types.assign(a, a + xcb_get_property_value_length(r) / 4);
        }
        free(r);
    } else {
        for (int i = 2; i < 5; ++i)
            if (l[i]) m_in.types.push_back(l[i]);
    }
    // Read once per drag and then merged into the operation mask of each position.
    m_in.listed = listedOperations(m_in.source);
    m_pBoard->reset();
}

uint32_t X11Xdnd::listedOperations(uint32_t source) {
    // The actions a source offers beyond the one each position asks for (XdndActionList).
    xcb_connection_t* c = m_ws.connection();
    uint32_t mask = 0;
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, source, m_ws.atom("XdndActionList"), XCB_ATOM_ATOM, 0, 32), nullptr);
    if (r && r->format == 32) {
        const auto* a = static_cast<const uint32_t*>(xcb_get_property_value(r));
        for (int i = 0, n = xcb_get_property_value_length(r) / 4; i < n; ++i) mask |= operationOf(a[i]);
    }
    free(r);
    return mask;
}

IDragDestination* X11Xdnd::destinationAt(uint32_t window, int32_t rootX, int32_t rootY, double& x, double& y,
                                         uint32_t& found) {
    xcb_connection_t* c = m_ws.connection();
    found = 0;
    // Down from the window the source speaks to: the deepest of ours under the point wins.
    for (int depth = 0; window && depth < 32; ++depth) {
        xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, m_ws.rootWindow(), window, int16_t(rootX), int16_t(rootY)), nullptr);
        if (!t) break;
        if (m_ws.clientOf(window)) {
            // Each deeper window of ours overwrites the last, together with the point in its own
            // coordinates. A foreign child on the way down does not clear what was found.
            found = window;
            x = t->dst_x;
            y = t->dst_y;
        }
        window = t->child;
        free(t);
    }
    NativeWindowClient* client = found ? m_ws.clientOf(found) : nullptr;
    return client && m_resolver ? m_resolver(client) : nullptr;
}

// Must run before m_in.dest is called: the window may have been closed since the last message, and
// the pointer would then dangle. Such a destination is dropped without a draggingExited.
void X11Xdnd::forgetClosedDestination() {
    if (m_in.dest && !m_ws.clientOf(m_in.destWindow)) {
        m_in.dest = nullptr;
        m_in.answer = kDragOperationNone;
    }
}

DraggingInfo X11Xdnd::info() {
    DraggingInfo i;
    i.x = m_in.x;
    i.y = m_in.y;
    i.modifierFlags = m_ws.currentModifierFlags();
    i.sourceOperationMask = m_in.mask;
    i.pasteboard = m_pBoard.get();
    return i;
}

void X11Xdnd::onPosition(const uint32_t* l, uint32_t window) {
    if (!m_in.source || l[0] != m_in.source) return;
    // The root position is packed as x in the high half and y in the low half: 0x012C00C8 is x
    // 300, y 200.
    const int32_t rootX = int32_t(l[2] >> 16), rootY = int32_t(l[2] & 0xFFFF);
    // The source asks for one action (the version 2 default is copy) and may list others.
    m_in.mask = (m_in.version >= 2 && l[4] ? operationOf(l[4]) : kDragOperationCopy) | m_in.listed;
    double x = 0.0, y = 0.0;
    uint32_t found = 0;
    IDragDestination* dest = destinationAt(m_in.ours, rootX, rootY, x, y, found);
    if (dest) {
        // The wanted types are set before acceptsDrag so that anything read through the board is
        // converted for this destination and not the previous one.
        m_pBoard->setWanted(acceptedTypes(*dest));
        if (!acceptsDrag(*dest, *m_pBoard)) dest = nullptr;
    }
    forgetClosedDestination();
    // The old destination is told before m_in.x and m_in.y change, because the new point is
    // relative to another window.
    if (dest != m_in.dest && m_in.dest) m_in.dest->draggingExited(info());
    m_in.x = x;
    m_in.y = y;
    if (dest != m_in.dest) {
        m_in.dest = dest;
        m_in.destWindow = dest ? found : 0;
        m_in.answer = dest ? dest->draggingEntered(info()) : kDragOperationNone;
    } else if (dest) {
        m_in.answer = dest->draggingUpdated(info());
    }
    const bool accept = m_in.answer != kDragOperationNone;
    // An empty rectangle with bit 1: a position for every move, since the answer may change
    // from one control to the next.
    send(m_in.source, "XdndStatus", {window, (accept ? 1u : 0u) | 2u, 0, 0, accept ? actionAtom(m_in.answer) : 0});
}

void X11Xdnd::onLeave(const uint32_t* l) {
    if (!m_in.source || l[0] != m_in.source) return;
    forgetClosedDestination();
    if (m_in.dest) m_in.dest->draggingExited(info());
    // When onEnter calls this, l points at m_in.source itself, so l must not be read after this
    // reset.
    m_in = In{};
}

void X11Xdnd::onDrop(const uint32_t* l, uint32_t window) {
    if (!m_in.source || l[0] != m_in.source) return;
    forgetClosedDestination();
    // Version 1 and later carry the drop's time; the data is asked for as of then.
    if (m_in.version >= 1) m_pBoard->setTime(l[2]);
    uint32_t performed = kDragOperationNone;
    if (m_in.dest && m_in.answer != kDragOperationNone) {
        // Taken only when the destination took it and the data could be read.
        if (m_in.dest->performDragOperation(info()) && !m_pBoard->conversionFailed()) performed = m_in.answer;
    } else if (m_in.dest) {
        // A destination that last answered with no operation gets an exit in place of the drop, so
        // its draggingEntered is still paired.
        m_in.dest->draggingExited(info());
    }
    const uint32_t source = m_in.source, version = m_in.version;
    m_in = In{};
    const bool ok = performed != kDragOperationNone;
    // Sent for a refused or failed drop as well, since the source waits for this message to end
    // its drag.
    send(source, "XdndFinished", {window, ok ? 1u : 0u, version >= 5 && ok ? actionAtom(performed) : 0, 0, 0});
}

// --- Source side ---

uint32_t X11Xdnd::firstValue(uint32_t window, const char* property, uint32_t type) {
    // A missing property, a wrong format or no connection all give 0, which callers take as no
    // proxy or not aware.
    xcb_connection_t* c = m_ws.connection();
    if (!c) return 0;
    uint32_t value = 0;
    xcb_get_property_reply_t* p =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, m_ws.atom(property), type, 0, 1), nullptr);
    if (p && p->format == 32 && xcb_get_property_value_length(p) >= 4)
        value = *static_cast<const uint32_t*>(xcb_get_property_value(p));
    free(p);
    return value;
}

uint32_t X11Xdnd::awareVersion(uint32_t window) { return firstValue(window, "XdndAware", XCB_ATOM_ATOM); }

// Returns 0 both when nothing under the point takes XDND and when the window is ours. sourceMove
// treats that as leaving the current target.
uint32_t X11Xdnd::foreignTargetAt(int32_t rootX, int32_t rootY, uint32_t skip) {
    xcb_connection_t* c = m_ws.connection();
    if (!c) return 0;
    uint32_t window = m_ws.topLevelAt(rootX, rootY, skip);
    // Down from there to the first window that is XDND-aware (a window manager's frame is not).
    for (int depth = 0; window && depth < 32; ++depth) {
        if (m_ws.clientOf(window)) return 0;  // ours: the drag stays inside the process
        if (awareVersion(window) >= 3) return window;
        xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, m_ws.rootWindow(), window, int16_t(rootX), int16_t(rootY)), nullptr);
        window = t ? t->child : 0;
        free(t);
    }
    return 0;
}

void X11Xdnd::sourceMove(const std::vector<PasteboardItem>& items, uint32_t sourceWindow, uint32_t target,
                         int32_t rootX, int32_t rootY, uint32_t time, uint32_t mask, uint32_t modifiers) {
    // Once the drop is sent the target owns the outcome, so late pointer moves must not disturb
    // m_out.
    if (m_out.dropped) return;
    if (target != m_out.target) {
        sourceLeave();
        if (!target) return;
        const uint32_t version = awareVersion(target);
        if (version < 3) return;
        xcb_connection_t* c = m_ws.connection();
        // The types of the drag's items that other clients can read.
        std::vector<uint32_t> types;
        for (const auto& item : items)
            for (const auto& [t, b] : item.types)
                for (const char* name : targetsOf(t))
                    if (std::find(types.begin(), types.end(), m_ws.atom(name)) == types.end())
                        types.push_back(m_ws.atom(name));
        // The selection has to hold the items before XdndEnter goes out, because the target may
        // ask for the data from then on. On failure the target stays 0 and the next move tries
        // again.
        if (types.empty() || !m_selection.writeItems(items)) return;
        const bool more = types.size() > 3;
        if (more)
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, sourceWindow, m_ws.atom("XdndTypeList"), XCB_ATOM_ATOM, 32,
                                uint32_t(types.size()), types.data());
        m_out = Out{};
        m_out.target = target;
        m_out.version = std::min(version, kVersion);
        m_out.source = sourceWindow;
        // The message has exactly three type slots. A lone file URL fills one and the other two
        // become 0; a longer list is cut here and travels whole in XdndTypeList.
        types.resize(3, 0);
        send(target, "XdndEnter",
             {sourceWindow, (m_out.version << 24) | (more ? 1u : 0u), types[0], types[1], types[2]});
    }
    // Stored even while a status is awaited, so the delayed position carries the newest point.
    // Three moves during the wait lead to one message, not three.
    m_out.rootX = rootX;
    m_out.rootY = rootY;
    m_out.time = time;
    m_out.mask = mask;
    m_out.modifiers = modifiers;
    // One position at a time: the next goes when the status of the last one came.
    if (m_out.awaitingStatus) m_out.positionPending = true;
    else sendPosition();
}

uint32_t X11Xdnd::requestedOperation(uint32_t mask, uint32_t modifiers) {
    const uint32_t offered = mask & (kDragOperationCopy | kDragOperationMove | kDragOperationLink);
    // One operation offered: the keys held do not change it.
    if (offered == kDragOperationCopy || offered == kDragOperationMove || offered == kDragOperationLink) return offered;
    const bool option = modifiers & kPlatformOption, command = modifiers & kPlatformCommand;
    // Link is tested first because option alone already selects copy. With copy and move offered,
    // option gives copy and no keys give move; with copy and link offered, no keys give copy.
    if ((offered & kDragOperationLink) && option && command) return kDragOperationLink;
    if ((offered & kDragOperationCopy) && option) return kDragOperationCopy;
    if (offered & kDragOperationMove) return kDragOperationMove;
    return kDragOperationCopy;
}

void X11Xdnd::sendPosition() {
    const uint32_t op = requestedOperation(m_out.mask, m_out.modifiers);
    // The 16-bit casts stop a negative coordinate from spilling into the other half: x 300, y -1
    // packs as 0x012CFFFF.
    send(m_out.target, "XdndPosition",
         {m_out.source, 0, (uint32_t(uint16_t(m_out.rootX)) << 16) | uint16_t(m_out.rootY), m_out.time, actionAtom(op)});
    m_out.awaitingStatus = true;
    m_out.positionPending = false;
}

void X11Xdnd::onStatus(const uint32_t* l) {
    // Drops a late status from a target the drag has already left, as well as one that answers no
    // position.
    if (!m_out.target || l[0] != m_out.target || !m_out.awaitingStatus) return;
    m_out.awaitingStatus = false;
    m_out.accepted = (l[1] & 1) != 0;
    // Kept for onFinished, since targets below version 5 do not name the action they performed.
    m_out.action = l[4];
    // The button was released before this answer came, so the answer settles the drop. A position
    // still pending is not sent.
    if (m_out.dropPending) {
        m_out.dropPending = false;
        if (!m_out.accepted) {
            sourceLeave();
            finish(kDragOperationNone);
            return;
        }
        m_out.dropped = true;
        send(m_out.target, "XdndDrop", {m_out.source, 0, m_out.dropTime, 0, 0});
        return;
    }
    if (m_out.positionPending) sendPosition();
}

// False means nothing was handed over and done will not be called. True means the result comes
// later through done: on XdndFinished, on a refusal in a late status, or on the timeout.
bool X11Xdnd::sourceDrop(uint32_t time, std::function<void(uint32_t)> done) {
    if (!m_out.target) return false;
    if (!m_out.awaitingStatus && !m_out.accepted) {
        sourceLeave();
        return false;
    }
    m_out.done = std::move(done);
    m_out.timeout = m_ws.postAfter(uint64_t(kFinishTimeout.count()) * 1000, [this] {
        // Cleared first so that finish does not cancel the timer that is just firing.
        m_out.timeout = 0;
        sourceLeave();
        finish(kDragOperationNone);
    });
    if (m_out.awaitingStatus) {
        // The last position is unanswered, so an earlier acceptance may no longer hold. onStatus
        // sends the drop or gives up, and the timeout already covers this wait.
        m_out.dropPending = true;
        m_out.dropTime = time;
        return true;
    }
    m_out.dropped = true;
    send(m_out.target, "XdndDrop", {m_out.source, 0, time, 0, 0});
    return true;
}

void X11Xdnd::onFinished(const uint32_t* l) {
    if (!m_out.target || l[0] != m_out.target || !m_out.dropped) return;
    // Version 5 names the action performed; before that, success meant the action agreed on.
    const bool ok = m_out.version < 5 || (l[1] & 1);
    const uint32_t action = m_out.version >= 5 ? l[2] : m_out.action;
    m_out.target = 0;
    finish(ok ? operationOf(action) : kDragOperationNone);
}

void X11Xdnd::sourceLeave() {
    // After XdndDrop no leave is sent, only the local state is cleared. The done callback and the
    // timer are left alone for finish.
    if (m_out.target && !m_out.dropped) send(m_out.target, "XdndLeave", {m_out.source, 0, 0, 0, 0});
    m_out.target = 0;
    m_out.awaitingStatus = false;
    m_out.positionPending = false;
    m_out.accepted = false;
}

void X11Xdnd::finish(uint32_t operation) {
    if (m_out.timeout) m_ws.cancel(m_out.timeout);
    // The callback is moved out and m_out reset before it runs, so done sees an idle source side
    // and may start a new drag.
    auto done = std::move(m_out.done);
    m_out = Out{};
    if (done) done(operation);
}

}  // namespace ZT::WINSYS
