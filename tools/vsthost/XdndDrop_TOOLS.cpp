/*
 * Plays the source of an XDND drop as a separate X client: it finds the aware window under a
 * screen point, offers typed data to it and reports what it answered. xdndDrop sends the enter,
 * position and then drop or leave messages, while a Source object reads the events on a thread of
 * its own, serves the selection and records the answers under a mutex. Meanwhile the calling
 * thread runs the idle callback between looks at the result. Both threads share one connection and
 * its event queue, so serverTime, which also takes events, must be done before the Source starts.
 */
#include "XdndDrop_TOOLS.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace ZT::TOOLS {

namespace {

// A name has the same atom for all clients of a server, so the results can be compared with the
// atoms in the target's messages. 0 means that no reply came.
uint32_t atomOf(xcb_connection_t* c, const std::string& name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.c_str()), nullptr);
    const uint32_t a = r ? r->atom : 0;
    std::free(r);
    return a;
}

// Atom 0 is no atom and would be an error to the server, so it is answered here with an empty
// name. The name in the reply has no terminating zero, hence the explicit length.
std::string nameOf(xcb_connection_t* c, uint32_t atom) {
    if (!atom) return "";
    xcb_get_atom_name_reply_t* r = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr);
    std::string n = r ? std::string(xcb_get_atom_name_name(r), size_t(xcb_get_atom_name_name_length(r))) : "";
    std::free(r);
    return n;
}

// A 32-bit property's first value, 0 when absent.
uint32_t cardinal(xcb_connection_t* c, uint32_t window, uint32_t property) {
    xcb_get_property_reply_t* p =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr);
    uint32_t v = 0;
    // The request accepts a property of whatever type, so the format and length are checked before
    // the value is read: an 8-bit or an empty property gives 0.
    if (p && p->format == 32 && xcb_get_property_value_length(p) >= 4)
        v = *static_cast<const uint32_t*>(xcb_get_property_value(p));
    std::free(p);
    return v;
}

// The source's side of the drop, on a thread of its own: serves the selection and collects the
// target's answers.
class Source {
public:
    // offers is kept by reference and must outlive this object. m_targets has the atoms in the
    // order of the offers, so an index into one fits the other. The thread starts last because
    // run() reads these members without a lock.
    Source(xcb_connection_t* c, uint32_t time, const std::vector<XdndOffer>& offers)
        : m_c(c), m_time(time), m_offers(offers) {
        m_status = atomOf(c, "XdndStatus");
        m_finished = atomOf(c, "XdndFinished");
        for (const auto& o : offers) m_targets.push_back(atomOf(c, o.type));
        m_thread = std::thread([this] { run(); });
    }
    ~Source() {
        // run() looks at the flag again after 10 ms at the latest when no events come, so the join
        // is short. The owner must let this object go before it disconnects the connection the
        // thread uses.
        m_stop = true;
        m_thread.join();
    }

    XdndDropResult result() {
        // Returns a copy made under the lock, so the caller cannot see half an answer, such as
        // statusCame without the accepted that belongs to it.
        std::lock_guard lock(m_mutex);
        return m_result;
    }

private:
    void run() {
        while (!m_stop) {
            xcb_generic_event_t* e = xcb_poll_for_event(m_c);
            if (!e) {
                // A broken connection ends the thread; the caller's waits then run into their time
                // limits.
                if (xcb_connection_has_error(m_c)) return;
                // The limit of 10 ms is needed for m_stop and also for events that are already
                // queued: a wait for a reply on either thread can read them off the socket, which
                // then no longer shows them to poll.
                pollfd p{xcb_get_file_descriptor(m_c), POLLIN, 0};
                poll(&p, 1, 10);
                continue;
            }
            // The top bit marks events sent by another client, as the target's messages are; it
            // has to go before the comparison.
            const uint8_t type = e->response_type & 0x7F;
            if (type == XCB_SELECTION_REQUEST) serve(*reinterpret_cast<xcb_selection_request_event_t*>(e));
            else if (type == XCB_CLIENT_MESSAGE) answer(*reinterpret_cast<xcb_client_message_event_t*>(e));
            std::free(e);
        }
    }

    // A request is answered in either case, since the requestor waits for the notice; a property
    // of None in it says that the conversion was refused.
    void serve(const xcb_selection_request_event_t& r) {
        const auto it = std::find(m_targets.begin(), m_targets.end(), r.target);
        const XdndOffer* offer = it == m_targets.end() ? nullptr : &m_offers[size_t(it - m_targets.begin())];
        // A requestor that names no property gets the data under the target's atom, the convention
        // for old clients.
        const uint32_t property = r.property ? r.property : r.target;
        // The request must carry the time at which the selection was taken, which the target
        // learns from the position and drop messages. One with another time counts as refused,
        // even for data on offer.
        const bool ok = offer && !offer->refused && r.time == m_time;
        if (ok)
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, r.requestor, property, r.target, 8,
                                uint32_t(offer->data.size()), offer->data.data());
        xcb_selection_notify_event_t n{};
        n.response_type = XCB_SELECTION_NOTIFY;
        n.time = r.time;
        n.requestor = r.requestor;
        n.selection = r.selection;
        n.target = r.target;
        n.property = ok ? property : XCB_NONE;
        // The data was written to the property first, and the server handles one connection's
        // requests in order, so it is in place when this notice arrives.
        xcb_send_event(m_c, 0, r.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
        xcb_flush(m_c);
        std::lock_guard lock(m_mutex);
        ++(ok ? m_result.conversionsServed : m_result.conversionsRefused);
    }

    void answer(const xcb_client_message_event_t& m) {
        if (m.format != 32) return;
        const uint32_t* l = m.data.data32;
        if (m.type == m_status) {
            // The name takes a round trip, so it is fetched before the lock is taken; otherwise
            // result() would wait for the server as well. If several status messages come, the
            // last one stands.
            const std::string action = nameOf(m_c, l[4]);
            std::lock_guard lock(m_mutex);
            m_result.statusCame = true;
            m_result.accepted = (l[1] & 1) != 0;
            m_result.action = action;
        } else if (m.type == m_finished) {
            const std::string action = nameOf(m_c, l[2]);
            std::lock_guard lock(m_mutex);
            m_result.finishedCame = true;
            m_result.performed = (l[1] & 1) != 0;
            m_result.performedAction = action;
        }
    }

    xcb_connection_t* m_c;
    uint32_t m_time;
    const std::vector<XdndOffer>& m_offers;
    std::vector<uint32_t> m_targets;
    uint32_t m_status = 0, m_finished = 0;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    XdndDropResult m_result;
    std::thread m_thread;
};

// A server time: the time of a property change on the window.
uint32_t serverTime(xcb_connection_t* c, uint32_t window) {
    const uint32_t atom = atomOf(c, "ZT_DROP_TIME");
    // Appending nothing leaves the property as it is but still makes the server send a notice with
    // its time. The window must have property changes selected, or the loop below would wait
    // without end.
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window, atom, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(c);
    for (;;) {
        xcb_generic_event_t* e = xcb_wait_for_event(c);
        if (!e) return 0;
        const bool notify = (e->response_type & 0x7F) == XCB_PROPERTY_NOTIFY;
        const uint32_t time = notify ? reinterpret_cast<xcb_property_notify_event_t*>(e)->time : 0;
        std::free(e);
        // Events of other kinds read on the way here are dropped, so nothing that matters may be
        // under way yet.
        if (notify) return time;
    }
}

// The first XDND-aware window under the root point, down from the root.
uint32_t awareWindowAt(xcb_connection_t* c, uint32_t root, int16_t x, int16_t y, uint32_t aware) {
    // Goes down one child at a time, as the translation also names the child under the point. The
    // first window of version 3 or more wins, so an aware top-level comes before an editor nested
    // in it, while a frame without the property is passed through. The result is 0 when there is
    // no further child or after 32 levels.
    uint32_t window = root;
    for (int depth = 0; window && depth < 32; ++depth) {
        if (window != root && cardinal(c, window, aware) >= 3) return window;
        xcb_translate_coordinates_reply_t* t =
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, root, window, x, y), nullptr);
        window = t ? t->child : 0;
        std::free(t);
    }
    return 0;
}

// With a proxy, to and naming differ: the event is delivered to the proxy, but its window field
// still names the real target. The empty event mask sends it to the client that created the window
// to.
void send(xcb_connection_t* c, uint32_t to, uint32_t naming, uint32_t type, const uint32_t (&l)[5]) {
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = naming;
    e.type = type;
    std::memcpy(e.data.data32, l, sizeof l);
    xcb_send_event(c, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
    xcb_flush(c);
}

}  // namespace

// Items are separated by '&', and the first '=' divides type from data: "text/plain=hi&image/png"
// offers "hi" as text/plain and an image/png whose conversion is refused. "a=b=c" has the data
// "b=c". On failure offers may hold the items before the bad one.
bool parseXdndOffers(const std::string& text, std::vector<XdndOffer>& offers) {
    offers.clear();
    size_t at = 0;
    // The <= gives an empty last item its turn: "a=1&" comes back with at = 4, the text's size,
    // finds no type and fails, and so does an empty text.
    while (at <= text.size()) {
        size_t end = text.find('&', at);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(at, end - at);
        const size_t eq = item.find('=');
        XdndOffer o;
        o.type = item.substr(0, eq);
        if (eq == std::string::npos) o.refused = true;
        else o.data = item.substr(eq + 1);
        if (o.type.empty()) return false;
        offers.push_back(std::move(o));
        at = end + 1;
    }
    return !offers.empty();
}

// True means that the exchange was carried through, even if the target refused or did not answer;
// result tells which. It is false when there is no connection or no aware window at the point.
bool xdndDrop(int16_t rootX, int16_t rootY, const std::vector<XdndOffer>& offers, const std::function<void()>& idle,
              XdndDropResult& result, std::string& error) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return error = "the drop cannot reach the X display", false;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const uint32_t aware = atomOf(c, "XdndAware"), proxyAtom = atomOf(c, "XdndProxy");
    const uint32_t target = awareWindowAt(c, screen->root, rootX, rootY, aware);
    if (!target) {
        xcb_disconnect(c);
        return error = "no XDND-aware window under the drop point", false;
    }
    // A proxy counts only when it names itself, as the protocol asks.
    uint32_t to = cardinal(c, target, proxyAtom);
    if (!to || cardinal(c, to, proxyAtom) != to) to = target;
    // Speaks the lower of the target's version and 5: a target with version 4 is addressed in
    // version 4.
    const uint32_t version = std::min(cardinal(c, target, aware), 5u);

    const uint32_t source = xcb_generate_id(c);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // This window owns the selection and receives the target's answers. It is input-only and lies
    // off the screen, so nothing shows; the property mask is there for serverTime.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, source, screen->root, -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    std::vector<uint32_t> types;
    for (const auto& o : offers) types.push_back(atomOf(c, o.type));
    // The enter message has room for three types. From four on, the whole list is put on the
    // source window and a flag in the message points to it.
    const bool more = types.size() > 3;
    if (more)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, source, atomOf(c, "XdndTypeList"), XCB_ATOM_ATOM, 32,
                            uint32_t(types.size()), types.data());
    const uint32_t time = serverTime(c, source);
    // The selection is taken before the target hears of the drag, because it may ask for the data
    // at once. serve compares against this same time.
    xcb_set_selection_owner(c, source, atomOf(c, "XdndSelection"), time);
    xcb_flush(c);
    // Fills up with 0 or cuts to the three slots of the enter message, so it must come after the
    // full list was written above.
    types.resize(3, 0);
    const uint32_t copy = atomOf(c, "XdndActionCopy");
    const uint32_t enterType = atomOf(c, "XdndEnter"), positionType = atomOf(c, "XdndPosition"),
                   dropType = atomOf(c, "XdndDrop");
    {
        // The block ends the Source, and so joins its thread, before the window and the connection
        // it uses go away.
        Source server(c, time, offers);
        // An answer that is already there costs no idle call. The loop has no pause of its own, so
        // idle has to take some time or this would spin.
        const auto waitFor = [&](auto done, int ms) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
            while (!done(server.result()) && std::chrono::steady_clock::now() < end) idle();
        };
        // The version goes in the top byte and the flag for a longer list in bit 0: version 5 with
        // four types gives 0x05000001.
        send(c, to, target, enterType, {source, (version << 24) | (more ? 1u : 0u), types[0], types[1], types[2]});
        // The root point is packed with x in the upper half: 300,200 becomes 0x012C00C8. The cast
        // to uint16_t keeps the sign bits of a negative y out of x.
        send(c, to, target, positionType,
             {source, 0, (uint32_t(uint16_t(rootX)) << 16) | uint16_t(rootY), time, copy});
        waitFor([](const XdndDropResult& r) { return r.statusCame; }, 3000);
        // No status within 3 seconds leaves accepted false, so a silent target gets the leave
        // message just as one that refused does.
        if (server.result().accepted) {
            send(c, to, target, dropType, {source, 0, time, 0, 0});
            waitFor([](const XdndDropResult& r) { return r.finishedCame; }, 5000);
        } else {
            send(c, to, target, atomOf(c, "XdndLeave"), {source, 0, 0, 0, 0});
        }
        result = server.result();
    }
    xcb_destroy_window(c, source);
    xcb_disconnect(c);
    return true;
}

}  // namespace ZT::TOOLS
