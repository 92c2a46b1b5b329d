#pragma once
// Tests of the X11 backend: a private Xvfb for each suite, and the X11 window system installed
// (with the key tables fresh) for each test.
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "DragDropSupport_UIA.h"
#include "EventIds_UIA.h"
#include "Keys_UIA.h"
#include "X11WindowSystem_LINUX.h"
#include "XvfbServer.h"

namespace ZT::UIA::TEST {

// An atom on a connection of the tests' own; 0 when the server does not answer.
inline xcb_atom_t internAtom(xcb_connection_t* c, const std::string& name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.c_str()), nullptr);
    const xcb_atom_t a = r ? r->atom : 0;
    free(r);
    return a;
}

// The pointer as a user moves it: XTest input on a connection of its own, in root coordinates.
class FakePointer {
public:
    explicit FakePointer(const std::string& display)
        : m_c(xcb_connect(display.c_str(), nullptr)), m_root(xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root) {}
    ~FakePointer() { xcb_disconnect(m_c); }
    FakePointer(const FakePointer&) = delete;
    FakePointer& operator=(const FakePointer&) = delete;

    void moveTo(int x, int y) { send(XCB_MOTION_NOTIFY, 0, m_root, x, y); }
    void press(uint8_t button = 1) { send(XCB_BUTTON_PRESS, button, XCB_NONE, 0, 0); }
    void release(uint8_t button = 1) { send(XCB_BUTTON_RELEASE, button, XCB_NONE, 0, 0); }

private:
    void send(uint8_t type, uint8_t detail, xcb_window_t root, int x, int y) {
        xcb_test_fake_input(m_c, type, detail, XCB_CURRENT_TIME, root, int16_t(x), int16_t(y), 0);
        xcb_flush(m_c);
    }
    xcb_connection_t* m_c;
    xcb_window_t m_root;
};

// The source of drags a test starts: keeps how each one ended.
struct DragResults : EventTarget {
    std::vector<uint32_t> results;
    bool onEvent(uint32_t id, EventData* d) override {
        if (id == kEventDragFinished) results.push_back(static_cast<DragDropFinishedEventData*>(d)->result);
        return true;
    }
};

class X11ServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!s_server) s_server = std::make_unique<XvfbServer>();
    }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override {
        ASSERT_TRUE(s_server && s_server->running()) << (s_server ? s_server->error : "no server");
        m_ws = std::make_unique<WINSYS::X11WindowSystem>(s_server->display.c_str());
        ASSERT_TRUE(m_ws->isConnected());
        m_previous = WINSYS::installWindowSystem(m_ws.get());
        DETAIL::Keys::deInit();
        DETAIL::Keys::init();
    }
    void TearDown() override {
        DETAIL::Keys::deInit();
        if (m_ws) {
            WINSYS::installWindowSystem(m_previous);
            m_ws.reset();
        }
    }

    // Runs the loop, a slice at a time, until done or the deadline.
    template <class F>
    bool runUntil(F done, int ms = 5000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            m_ws->waitAndDispatch(m_slice);
        }
        return true;
    }

    static const std::string& display() { return s_server->display; }

    static inline std::unique_ptr<XvfbServer> s_server;
    std::unique_ptr<WINSYS::X11WindowSystem> m_ws;
    WINSYS::IWindowSystem* m_previous = nullptr;
    std::chrono::milliseconds m_slice{20};
};

}  // namespace ZT::UIA::TEST
