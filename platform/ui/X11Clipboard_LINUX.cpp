/*
 * Exchanges pasteboard items with other X clients through one selection. Writing claims the
 * selection for a hidden window on the window system's connection, keeps the items in memory and
 * serves them from handleEvent when others ask. Reading uses a second connection of its own, where
 * convert requests one target and waits for the answer up to a deadline. Both sides share m_items
 * and m_bOwner, which stillOwner checks against the server before a read is answered from memory.
 */
#include "X11Clipboard_LINUX.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Utf_LINUX.h"
#include "X11WindowSystem_LINUX.h"

namespace ZT::WINSYS {

namespace {

using ZT::MACOS::appendUtf8;

// Native-order UTF-16 units to UTF-8; unpaired surrogates are dropped.
std::string utf8FromUtf16(const std::vector<uint8_t>& bytes) {
    std::string out;
    // An odd last byte is ignored.
    const size_t n = bytes.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        char16_t u;
        std::memcpy(&u, bytes.data() + 2 * i, 2);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
            char16_t l;
            std::memcpy(&l, bytes.data() + 2 * (i + 1), 2);
            if (l >= 0xDC00 && l <= 0xDFFF) {
                // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra
                // increment steps over the low half just used.
                appendUtf8(out, 0x10000 + ((uint32_t(u) - 0xD800) << 10) + (uint32_t(l) - 0xDC00));
                ++i;
            }
            // Reached without the increment when no low half follows, so the next unit is still
            // looked at in its own right.
            continue;
        }
        if (u >= 0xD800 && u <= 0xDFFF) continue;
        appendUtf8(out, u);
    }
    return out;
}

bool isTextType(const std::string& t) {
    return t == kPasteboardTypeUTF16Text || t == kPasteboardTypeUTF8Text || t == kPasteboardTypePlainText;
}

}  // namespace

// The first item with any text decides, and later items are not joined to it. Within an item
// UTF-16 is preferred and converted; the other two types are passed on byte for byte.
std::optional<std::string> X11Clipboard::textOf(const std::vector<PasteboardItem>& items) {
    for (const auto& item : items) {
        if (const auto* d = item.data(kPasteboardTypeUTF16Text)) return utf8FromUtf16(*d);
        for (const char* t : {kPasteboardTypeUTF8Text, kPasteboardTypePlainText})
            if (const auto* d = item.data(t)) return std::string(d->begin(), d->end());
    }
    return std::nullopt;
}

std::optional<std::string> X11Clipboard::uriListOf(const std::vector<PasteboardItem>& items) {
    std::string list;
    bool any = false;
    for (const auto& item : items) {
        if (const auto* d = item.data(kPasteboardTypeFileURL)) {
            list.append(d->begin(), d->end());
            // The text/uri-list format ends each line with CR LF, the last one included.
            list += "\r\n";
            any = true;
        }
    }
    return any ? std::optional<std::string>(list) : std::nullopt;
}

std::vector<PasteboardItem> X11Clipboard::itemsOfUriList(const std::vector<uint8_t>& bytes) {
    std::vector<PasteboardItem> items;
    const std::string list(bytes.begin(), bytes.end());
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find('\n', start);
        if (end == std::string::npos) end = list.size();
        std::string line = list.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] != '#') {
            PasteboardItem item;
            item.set(kPasteboardTypeFileURL, std::vector<uint8_t>(line.begin(), line.end()));
            items.push_back(std::move(item));
        }
        start = end + 1;
    }
    return items;
}

// Either connection may be missing: without the first, writeItems fails; without the second,
// convert returns nothing. Atoms belong to the server and not to a connection, so those from m_ws
// also serve the reader.
X11Clipboard::X11Clipboard(X11WindowSystem& ws, const char* display, const char* selection)
    : m_ws(ws), m_iSelection(ws.atom(selection)) {
    xcb_connection_t* c = ws.connection();
    if (c) {
        m_iOwnerWindow = xcb_generate_id(c);
        // Never mapped; it exists only to be named as the selection's owner and to receive the
        // events about it.
        xcb_create_window(c, 0, m_iOwnerWindow, ws.rootWindow(), -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_flush(c);
        ws.setEventFilter(this, [this](void* e) { return handleEvent(e); });
    }
    int screen = 0;
    m_pReader = xcb_connect(display, &screen);
    // xcb_connect returns an object even on failure, and that object must still be disconnected.
    // The null pointer then marks the reader as absent.
    if (xcb_connection_has_error(m_pReader)) {
        xcb_disconnect(m_pReader);
        m_pReader = nullptr;
        return;
    }
    const xcb_setup_t* setup = xcb_get_setup(m_pReader);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    // Steps to the screen named by the display string, whose root becomes the parent.
    for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
    m_iReaderWindow = xcb_generate_id(m_pReader);
    // Property changes on it give the reader server times.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_pReader, 0, m_iReaderWindow, it.data->root, -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_pReader);
}

X11Clipboard::~X11Clipboard() {
    // The filter captures this, so it has to go before the object does. m_ws must outlive the
    // clipboard.
    m_ws.setEventFilter(this, nullptr);
    if (xcb_connection_t* c = m_ws.connection()) {
        if (m_iOwnerWindow) xcb_destroy_window(c, m_iOwnerWindow);
        xcb_flush(c);
    }
    if (m_pReader) xcb_disconnect(m_pReader);
}

bool X11Clipboard::writeItems(std::vector<PasteboardItem> items) {
    xcb_connection_t* c = m_ws.connection();
    // The old items go first, so a failed write leaves the clipboard object empty and not the
    // owner.
    m_items.clear();
    m_bOwner = false;
    if (!c || !m_iOwnerWindow) return false;
    const uint32_t clipboard = m_iSelection;
    xcb_set_selection_owner(c, m_iOwnerWindow, clipboard, XCB_CURRENT_TIME);
    // Taking ownership has no reply of its own; asking for the owner afterwards is what confirms
    // it. The items are stored only once that succeeded.
    xcb_get_selection_owner_reply_t* r = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
    const bool owner = r && r->owner == m_iOwnerWindow;
    free(r);
    if (!owner) return false;
    m_items = std::move(items);
    m_bOwner = true;
    return true;
}

// Produces the bytes for one requested target, with the property type and element size they are to
// be stored under. nullopt means the target is not offered; the list under TARGETS and the
// branches below must stay in step.
std::optional<std::vector<uint8_t>> X11Clipboard::answer(uint32_t target, uint32_t& type, uint8_t& format) {
    format = 8;
    type = target;
    if (target == m_ws.atom("TARGETS")) {
        std::vector<uint32_t> list{m_ws.atom("TARGETS")};
        if (textOf(m_items)) {
            list.push_back(m_ws.atom("UTF8_STRING"));
            list.push_back(m_ws.atom("text/plain;charset=utf-8"));
        }
        if (uriListOf(m_items)) list.push_back(m_ws.atom("text/uri-list"));
        // Types other than text and file URLs are offered under their own names, used as atom
        // names. Text and URLs are left out here because they have standard targets above.
        for (const auto& item : m_items)
            for (const auto& [t, b] : item.types)
                if (!isTextType(t) && t != kPasteboardTypeFileURL) list.push_back(m_ws.atom(t.c_str()));
        type = 4;  // ATOM
        // 32-bit elements let the server swap bytes for a client of the other byte order. Three
        // atoms are 12 bytes here, and handleEvent turns that back into 12 / (32 / 8) = 3
        // elements.
        format = 32;
        std::vector<uint8_t> bytes(list.size() * 4);
        std::memcpy(bytes.data(), list.data(), bytes.size());
        return bytes;
    }
    if (target == m_ws.atom("UTF8_STRING") || target == m_ws.atom("text/plain;charset=utf-8")) {
        if (auto t = textOf(m_items)) return std::vector<uint8_t>(t->begin(), t->end());
        return std::nullopt;
    }
    if (target == m_ws.atom("text/uri-list")) {
        if (auto t = uriListOf(m_items)) return std::vector<uint8_t>(t->begin(), t->end());
        return std::nullopt;
    }
    // When several items carry the same type, the first one answers.
    for (const auto& item : m_items)
        for (const auto& [t, b] : item.types)
            if (!isTextType(t) && t != kPasteboardTypeFileURL && m_ws.atom(t.c_str()) == target) return b;
    return std::nullopt;
}

bool X11Clipboard::handleEvent(void* raw) {
    auto* ev = static_cast<xcb_generic_event_t*>(raw);
    // The top bit marks events sent by another client with SendEvent; it is masked so that both
    // kinds compare equal.
    const uint8_t type = ev->response_type & 0x7F;
    xcb_connection_t* c = m_ws.connection();
    if (type == XCB_SELECTION_CLEAR) {
        auto* e = reinterpret_cast<xcb_selection_clear_event_t*>(ev);
        // A clear for another window is not ours, so our items must survive it.
        if (e->owner != m_iOwnerWindow) return false;
        // Another client owns the clipboard now.
        m_items.clear();
        m_bOwner = false;
        return true;
    }
    if (type != XCB_SELECTION_REQUEST) return false;
    auto* r = reinterpret_cast<xcb_selection_request_event_t*>(ev);
    if (r->owner != m_iOwnerWindow) return false;
    // Older clients leave the property empty; by convention the target's atom then names it.
    const uint32_t property = r->property ? r->property : r->target;
    uint32_t dataType = 0;
    uint8_t format = 8;
    std::optional<std::vector<uint8_t>> data;
    if (m_bOwner && r->selection == m_iSelection) data = answer(r->target, dataType, format);
    // One request must hold the answer; larger data is refused rather than sent incrementally.
    const size_t maxBytes = size_t(xcb_get_maximum_request_length(c)) * 4 - 64;
    const bool ok = data && data->size() <= maxBytes;
    if (ok)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, property, dataType, format,
                            uint32_t(data->size() / (format / 8)), data->data());
    // Sent for refusals too, with no property, or the requestor would wait until it gives up. It
    // follows the property change, so the data is in place when the requestor hears of it.
    xcb_selection_notify_event_t n{};
    n.response_type = XCB_SELECTION_NOTIFY;
    n.time = r->time;
    n.requestor = r->requestor;
    n.selection = r->selection;
    n.target = r->target;
    n.property = ok ? property : XCB_NONE;
    // An empty event mask delivers the event to the client that created the requestor's window.
    xcb_send_event(c, 0, r->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
    xcb_flush(c);
    return true;
}

// Returns the next event on the reader connection, which the caller must free, or null once the
// deadline passes or the connection breaks.
void* X11Clipboard::nextReaderEvent(std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        // Asked before poll, because events xcb has already read into its queue no longer make the
        // socket readable.
        if (xcb_generic_event_t* e = xcb_poll_for_event(m_pReader)) return e;
        if (xcb_connection_has_error(m_pReader)) return nullptr;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The cast cuts fractions, so less than a whole millisecond left counts as expired.
        if (left.count() <= 0) return nullptr;
        pollfd p{xcb_get_file_descriptor(m_pReader), POLLIN, 0};
        // The result is not needed: after data, a timeout or an interrupting signal the loop
        // checks everything again.
        poll(&p, 1, int(left.count()));
    }
}

// Gets a current server timestamp from the notification of a property change on the reader window.
// 0 means failure and equals XCB_CURRENT_TIME, which is what convert tests for.
uint32_t X11Clipboard::serverTime(std::chrono::steady_clock::time_point deadline) {
    // Appending nothing changes nothing but still tells the time of the change.
    const uint32_t stamp = m_ws.atom("ZT_SELECTION_TIME");
    xcb_change_property(m_pReader, XCB_PROP_MODE_APPEND, m_iReaderWindow, stamp, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(m_pReader);
    while (auto* e = static_cast<xcb_generic_event_t*>(nextReaderEvent(deadline))) {
        uint32_t time = 0;
        if ((e->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
            auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
            if (p->window == m_iReaderWindow && p->atom == stamp) time = p->time;
        }
        free(e);
        if (time) return time;
    }
    return 0;
}

// Asks the selection's owner for one target and returns the bytes, or nullopt on refusal, timeout
// or data over kMaxReadBytes. Blocks the calling thread meanwhile.
std::optional<std::vector<uint8_t>> X11Clipboard::convert(uint32_t target, uint32_t time) {
    if (!m_pReader) return std::nullopt;
    // One deadline covers both fetching the timestamp and waiting for the owner, so the two waits
    // together do not exceed kReadTimeout.
    const auto deadline = std::chrono::steady_clock::now() + kReadTimeout;
    // A time of its own, so that an answer to an earlier request of the same target, coming
    // late, is known for what it is.
    if (time == XCB_CURRENT_TIME) time = serverTime(deadline);
    if (time == XCB_CURRENT_TIME) return std::nullopt;
    // Successive requests rotate through kReadProperties names, so a late answer usually lands in
    // a different property than the current one. The fixed set also bounds the number of atoms
    // created, as atoms last as long as the server.
    const std::string name = "ZT_SELECTION_" + std::to_string(m_iNextProperty);
    m_iNextProperty = (m_iNextProperty + 1) % kReadProperties;
    const uint32_t property = m_ws.atom(name.c_str());
    // The name may have been used a full round ago; what was left there must not pass for the new
    // answer.
    xcb_delete_property(m_pReader, m_iReaderWindow, property);
    xcb_convert_selection(m_pReader, m_iReaderWindow, m_iSelection, target, property, time);
    xcb_flush(m_pReader);
    while (auto* e = static_cast<xcb_generic_event_t*>(nextReaderEvent(deadline))) {
        if ((e->response_type & 0x7F) != XCB_SELECTION_NOTIFY) {
            free(e);
            continue;
        }
        // Copied so that the event can be freed before any of the exits below.
        const auto n = *reinterpret_cast<xcb_selection_notify_event_t*>(e);
        free(e);
        if (n.requestor != m_iReaderWindow) continue;
        // Owners echo the request's time; one that always says CurrentTime is still matched
        // by the property its data went to.
        const bool timeMatches = n.time == time || (n.time == XCB_CURRENT_TIME && n.property == property);
        const bool ours = n.selection == m_iSelection && n.target == target && timeMatches &&
                          (n.property == property || n.property == XCB_NONE);
        if (!ours) {
            // A late answer to an earlier request: its data is dropped, not kept on our window.
            if (n.property != XCB_NONE && n.property != property)
                xcb_delete_property(m_pReader, m_iReaderWindow, n.property);
            continue;
        }
        // The owner cannot supply this target.
        if (n.property == XCB_NONE) return std::nullopt;
        // The length is in units of 4 bytes; the one unit beyond the limit lets the check on len
        // notice data slightly too large. The delete flag removes the property only when it was
        // read to its end.
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            m_pReader, xcb_get_property(m_pReader, 1, m_iReaderWindow, property, XCB_GET_PROPERTY_TYPE_ANY, 0,
                                        uint32_t(kMaxReadBytes / 4 + 1)),
            nullptr);
        if (!r) return std::nullopt;
        std::optional<std::vector<uint8_t>> out;
        const size_t len = size_t(xcb_get_property_value_length(r));
        // INCR announces a transfer in pieces, which is not followed here, so the result stays
        // empty.
        if (r->type != m_ws.atom("INCR") && r->bytes_after == 0 && len <= kMaxReadBytes) {
            const auto* p = static_cast<const uint8_t*>(xcb_get_property_value(r));
            out = std::vector<uint8_t>(p, p + len);
        } else if (r->bytes_after != 0) {
            // Too large: what was not read goes too.
            xcb_delete_property(m_pReader, m_iReaderWindow, property);
            xcb_flush(m_pReader);
        }
        free(r);
        return out;
    }
    return std::nullopt;
}

std::vector<uint32_t> X11Clipboard::targets() {
    std::vector<uint32_t> list;
    if (auto bytes = convert(m_ws.atom("TARGETS"))) {
        // Whole atoms only: 14 bytes would give 3.
        list.resize(bytes->size() / 4);
        // An owner may answer with an empty list.
        if (!list.empty()) std::memcpy(list.data(), bytes->data(), list.size() * 4);
    }
    return list;
}

// Drops the items as soon as the server names another owner, so callers may use m_items directly
// after true. Costs a round trip, but only while we believe we own the selection.
bool X11Clipboard::stillOwner() {
    if (!m_bOwner) return false;
    // A new owner's clear may still be on its way to our loop: ask the server.
    xcb_connection_t* c = m_ws.connection();
    const uint32_t clipboard = m_iSelection;
    xcb_get_selection_owner_reply_t* r = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
    const bool owner = r && r->owner == m_iOwnerWindow;
    free(r);
    if (!owner) {
        m_items.clear();
        m_bOwner = false;
    }
    return owner;
}

std::vector<PasteboardItem> X11Clipboard::readItems() {
    // Our own items come straight from memory. Asking through the selection would need handleEvent
    // to answer while convert is still waiting.
    if (stillOwner()) return m_items;
    std::vector<PasteboardItem> items;
    const std::vector<uint32_t> offered = targets();
    auto has = [&](const char* name) {
        const uint32_t a = m_ws.atom(name);
        for (uint32_t t : offered)
            if (t == a) return true;
        return false;
    };
    // URLs come first in the result, and any text follows as one separate item.
    if (has("text/uri-list")) {
        if (auto bytes = convert(m_ws.atom("text/uri-list"))) items = itemsOfUriList(*bytes);
    }
    std::optional<std::vector<uint8_t>> text;
    // An empty list may mean that the owner does not support TARGETS, so the text targets are then
    // tried without an offer.
    if (offered.empty() || has("UTF8_STRING")) text = convert(m_ws.atom("UTF8_STRING"));
    if (!text && (offered.empty() || has("STRING"))) {
        if (auto latin1 = convert(m_ws.atom("STRING"))) {
            std::string s;
            // STRING is Latin-1, where a byte is its own code point: E9 becomes C3 A9 in UTF-8.
            for (uint8_t b : *latin1) appendUtf8(s, b);
            text = std::vector<uint8_t>(s.begin(), s.end());
        }
    }
    if (text) {
        PasteboardItem item;
        item.set(kPasteboardTypeUTF8Text, std::move(*text));
        items.push_back(std::move(item));
    }
    return items;
}

// For a foreign owner only the list of targets is fetched, never the data itself. The names mirror
// those that answer offers, with STRING added for owners that have only that.
bool X11Clipboard::hasType(const std::vector<std::string>& types) {
    if (stillOwner()) {
        for (const auto& item : m_items)
            for (const auto& t : types)
                if (item.data(t)) return true;
        return false;
    }
    const std::vector<uint32_t> offered = targets();
    for (const auto& t : types) {
        std::vector<const char*> names;
        if (isTextType(t))
            names = {"UTF8_STRING", "STRING", "text/plain;charset=utf-8"};
        else if (t == kPasteboardTypeFileURL)
            names = {"text/uri-list"};
        else
            names = {t.c_str()};
        for (const char* n : names)
            for (uint32_t a : offered)
                if (a == m_ws.atom(n)) return true;
    }
    return false;
}

}  // namespace ZT::WINSYS
