#pragma once
// Another X client, on its own connection and thread, that owns a selection (CLIPBOARD for a
// paste, XdndSelection for a drop) and answers conversions in one piece: promptly, or, while
// held, only when released (a late answer, after the reader gave up). As a drag source it sends
// XDND's messages to a window and keeps the answers it gets back.
#include <poll.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ZT::UIA::TEST {

class X11SelectionPeer {
public:
    explicit X11SelectionPeer(const std::string& display) {
        m_c = xcb_connect(display.c_str(), nullptr);
        const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        window = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, window, s->root, -20, -20, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        const uint32_t version = 5;
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, window, atom("XdndAware"), XCB_ATOM_ATOM, 32, 1, &version);
        sync();
        m_thread = std::thread([this] { run(); });
    }
    ~X11SelectionPeer() {
        m_stop = true;
        m_thread.join();
        xcb_disconnect(m_c);
    }
    X11SelectionPeer(const X11SelectionPeer&) = delete;
    X11SelectionPeer& operator=(const X11SelectionPeer&) = delete;

    xcb_atom_t atom(const std::string& name) {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(name.size()), name.c_str()), nullptr);
        const xcb_atom_t a = r ? r->atom : 0;
        free(r);
        return a;
    }

    // Owns `selection` with data by target name ("UTF8_STRING", ...); TARGETS lists them.
    void own(const std::string& selection, std::map<std::string, std::string> data) {
        std::map<xcb_atom_t, std::string> byAtom;
        for (auto& [name, bytes] : data) byAtom[atom(name)] = std::move(bytes);
        {
            std::lock_guard lock(m_mutex);
            m_data = std::move(byAtom);
        }
        xcb_set_selection_owner(m_c, window, atom(selection), XCB_CURRENT_TIME);
        sync();
    }

    // While held, conversions are kept unanswered; release answers every kept one with
    // `late` (in place of the data) and answers promptly from then on.
    void hold() { m_bHold = true; }
    void release(const std::string& late) {
        std::vector<xcb_selection_request_event_t> kept;
        {
            std::lock_guard lock(m_mutex);
            kept.swap(m_held);
            m_bHold = false;
        }
        for (const auto& r : kept) answer(r, &late);
        sync();
    }
    size_t heldRequests() {
        std::lock_guard lock(m_mutex);
        return m_held.size();
    }
    size_t answered() const { return m_iAnswered; }

    // XDND as the source of a drag of `types` over `to`, at a root point.
    void enter(uint32_t to, const std::vector<std::string>& types) {
        std::vector<uint32_t> l{window, 5u << 24};
        for (const auto& t : types) l.push_back(atom(t));
        send(to, "XdndEnter", l);
    }
    void position(uint32_t to, int x, int y, uint32_t time) {
        send(to, "XdndPosition", {window, 0, (uint32_t(x) << 16) | uint32_t(y), time, atom("XdndActionCopy")});
    }
    void drop(uint32_t to, uint32_t time) { send(to, "XdndDrop", {window, 0, time}); }
    // The XDND messages that came back, by type name ("XdndStatus", "XdndFinished").
    size_t count(const std::string& type) {
        std::lock_guard lock(m_mutex);
        size_t n = 0;
        for (const auto& [t, l] : m_messages) n += t == atom(type);
        return n;
    }
    // The first data word of the last message of that type (accepted bits), or ~0u.
    uint32_t lastFlags(const std::string& type) {
        std::lock_guard lock(m_mutex);
        for (auto it = m_messages.rbegin(); it != m_messages.rend(); ++it)
            if (it->first == atom(type)) return it->second[1];
        return ~0u;
    }

    xcb_window_t window = 0;

private:
    void sync() { free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

    void send(uint32_t to, const char* type, std::vector<uint32_t> l) {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = to;
        e.type = atom(type);
        l.resize(5, 0);
        std::memcpy(e.data.data32, l.data(), 20);
        xcb_send_event(m_c, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
        xcb_flush(m_c);
    }

    // Answers one request in one piece; with `late`, that text stands for the data.
    void answer(const xcb_selection_request_event_t& r, const std::string* late) {
        const xcb_atom_t targets = atom("TARGETS");
        xcb_selection_notify_event_t n{};
        n.response_type = XCB_SELECTION_NOTIFY;
        n.time = r.time;
        n.requestor = r.requestor;
        n.selection = r.selection;
        n.target = r.target;
        std::lock_guard lock(m_mutex);
        if (r.target == targets) {
            std::vector<xcb_atom_t> list{targets};
            for (const auto& [a, bytes] : m_data) list.push_back(a);
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, r.requestor, r.property, XCB_ATOM_ATOM, 32,
                                uint32_t(list.size()), list.data());
            n.property = r.property;
        } else if (auto it = m_data.find(r.target); it != m_data.end()) {
            const std::string& bytes = late ? *late : it->second;
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, r.requestor, r.property, r.target, 8,
                                uint32_t(bytes.size()), bytes.data());
            n.property = r.property;
        }
        xcb_send_event(m_c, 0, r.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
        xcb_flush(m_c);
        ++m_iAnswered;
    }

    void run() {
        while (!m_stop) {
            xcb_generic_event_t* e = xcb_poll_for_event(m_c);
            if (!e) {
                pollfd p{xcb_get_file_descriptor(m_c), POLLIN, 0};
                poll(&p, 1, 10);
                continue;
            }
            const uint8_t type = e->response_type & 0x7F;
            if (type == XCB_SELECTION_REQUEST) {
                const auto r = *reinterpret_cast<xcb_selection_request_event_t*>(e);
                bool held = false;
                {
                    std::lock_guard lock(m_mutex);
                    if (m_bHold) {
                        m_held.push_back(r);
                        held = true;
                    }
                }
                if (!held) answer(r, nullptr);
            } else if (type == XCB_CLIENT_MESSAGE) {
                auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
                std::vector<uint32_t> l(m->data.data32, m->data.data32 + 5);
                std::lock_guard lock(m_mutex);
                m_messages.emplace_back(m->type, std::move(l));
            }
            free(e);
        }
    }

    xcb_connection_t* m_c = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_bHold{false};
    std::atomic<size_t> m_iAnswered{0};
    std::mutex m_mutex;
    std::map<xcb_atom_t, std::string> m_data;
    std::vector<xcb_selection_request_event_t> m_held;
    std::vector<std::pair<xcb_atom_t, std::vector<uint32_t>>> m_messages;
};

}  // namespace ZT::UIA::TEST
