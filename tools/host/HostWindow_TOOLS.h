#pragma once
// A host's top-level window for a plug-in's editor or view, on the host's own XCB connection:
// what the test hosts open a window in, inject input through and read the picture back from.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace ZT::TOOLS {

class HostWindow {
public:
    // A colour no editor draws with (on a TrueColor screen): what the plug-in leaves uncovered
    // shows in the picture.
    static constexpr uint32_t kBackground = 0xFF00FF;

    HostWindow(xcb_connection_t* c, int width, int height, const char* title) : m_c(c) {
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        m_id = xcb_generate_id(c);
        const uint32_t values[] = {kBackground, XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_EXPOSURE};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_id, m_screen->root, 0, 0, uint16_t(width), uint16_t(height), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                          values);
        std::vector<char> name;
        for (const char* p = title; *p; ++p) name.push_back(*p);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            uint32_t(name.size()), name.data());
        xcb_map_window(c, m_id);
        sync();
    }
    ~HostWindow() {
        destroy();
        if (m_probe) xcb_destroy_window(m_c, m_probe);
        xcb_flush(m_c);
    }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    uint32_t id() const { return m_id; }
    uint32_t root() const { return m_screen->root; }

    void destroy() {
        if (!m_id) return;
        xcb_destroy_window(m_c, m_id);
        m_id = 0;
        sync();
    }

    // A round trip: everything sent so far has reached the server; the host's events are
    // handled: exposures counted (the host repaints its background), X errors counted, the rest
    // dropped.
    void sync() {
        std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_c)) {
            const uint8_t type = e->response_type & 0x7F;
            if (type == 0) ++m_iErrors;
            if (type == XCB_EXPOSE && reinterpret_cast<xcb_expose_event_t*>(e)->window == m_id) ++m_iExposures;
            std::free(e);
        }
    }
    int exposures() const { return m_iExposures; }
    int errors() const { return m_iErrors; }

    // Takes the keyboard focus for the window (a host's window is focused when the user works in
    // it), once it is viewable: under a window manager, once the manager mapped it, which on a
    // busy machine may take long. The manager has then seen the focus arrive.
    bool focus(const std::function<void()>& between = {}) {
        if (!waitUntil([this] { return viewable(); }, between)) return false;
        xcb_set_input_focus(m_c, XCB_INPUT_FOCUS_POINTER_ROOT, m_id, XCB_CURRENT_TIME);
        sync();
        windowManagerRoundTrip(between);
        return true;
    }

    // Runs `between` (the host's idle), then a round trip, until the X server says `condition`,
    // or `timeout` passes: a busy machine may take long, never a number of rounds. False then.
    bool waitUntil(const std::function<bool()>& condition, const std::function<void()>& between = {},
                   std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (between) between();
            sync();
            if (condition()) return true;
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Waits until the window manager, if one runs, has handled everything sent to it so far (the
    // maps, focus changes and closings of the plug-in's windows as well as the host's): it
    // answers, from its event loop, a request for the frame extents of a window it does not
    // manage. True at once without a manager or with one that does not serve such requests.
    bool windowManagerRoundTrip(const std::function<void()>& between = {}) {
        if (!servesFrameExtents()) return true;
        const xcb_atom_t request = atom("_NET_REQUEST_FRAME_EXTENTS"), extents = atom("_NET_FRAME_EXTENTS");
        if (!m_probe) {
            m_probe = xcb_generate_id(m_c);
            xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_probe, root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                              XCB_COPY_FROM_PARENT, 0, nullptr);
        }
        xcb_delete_property(m_c, m_probe, extents);
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = m_probe;
        e.type = request;
        xcb_send_event(m_c, 0, root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&e));
        return waitUntil(
            [&] {
                xcb_get_property_reply_t* p = xcb_get_property_reply(
                    m_c, xcb_get_property(m_c, 0, m_probe, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
                const bool answered = p && xcb_get_property_value_length(p) == 16;
                std::free(p);
                return answered;
            },
            between);
    }
    bool viewable() {
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, m_id), nullptr);
        const bool yes = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        return yes;
    }

    void resize(int width, int height) {
        const uint32_t size[] = {uint32_t(width), uint32_t(height)};
        xcb_configure_window(m_c, m_id, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
        sync();
    }

    // The plug-in's windows in this one; -1 when the server does not answer.
    int childCount() {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_c, xcb_query_tree(m_c, m_id), nullptr);
        if (!tree) return -1;
        const int n = tree->children_len;
        std::free(tree);
        return n;
    }

    // A point of the window on the root window, for injected input.
    bool toRoot(int px, int py, int16_t& x, int16_t& y) {
        xcb_translate_coordinates_reply_t* r = xcb_translate_coordinates_reply(
            m_c, xcb_translate_coordinates(m_c, m_id, root(), int16_t(px), int16_t(py)), nullptr);
        if (!r) return false;
        x = r->dst_x;
        y = r->dst_y;
        std::free(r);
        return true;
    }

    // The window's pixels as the server shows them, children included: 32 bits a pixel in the
    // server's byte order, and the image's depth. False when the server sends fewer.
    bool readImage(int width, int height, std::vector<uint8_t>& bytes, uint8_t& depth) {
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            m_c, xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_id, 0, 0, uint16_t(width), uint16_t(height), ~0u),
            nullptr);
        if (!image) return false;
        const size_t need = size_t(width) * size_t(height) * 4;
        const bool ok = size_t(xcb_get_image_data_length(image)) >= need;
        if (ok) {
            const uint8_t* data = xcb_get_image_data(image);
            bytes.assign(data, data + need);
            depth = image->depth;
        }
        std::free(image);
        return ok;
    }

private:
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : XCB_NONE;
        std::free(r);
        return a;
    }

    // A window manager runs (its check window on the root) and lists the frame extents request
    // among what it supports.
    bool servesFrameExtents() {
        xcb_get_property_reply_t* check = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, root(), atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1), nullptr);
        const bool managed = check && xcb_get_property_value_length(check) == 4;
        std::free(check);
        if (!managed) return false;
        const xcb_atom_t request = atom("_NET_REQUEST_FRAME_EXTENTS");
        xcb_get_property_reply_t* supported = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, root(), atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 1024), nullptr);
        bool serves = false;
        if (supported) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(supported));
            const int n = xcb_get_property_value_length(supported) / 4;
            for (int i = 0; i < n && !serves; ++i) serves = atoms[i] == request;
        }
        std::free(supported);
        return serves;
    }

    xcb_connection_t* m_c;
    xcb_screen_t* m_screen = nullptr;
    uint32_t m_id = 0;
    uint32_t m_probe = 0;  // never mapped: what the window manager is asked about
    int m_iExposures = 0;
    int m_iErrors = 0;
};

}  // namespace ZT::TOOLS
