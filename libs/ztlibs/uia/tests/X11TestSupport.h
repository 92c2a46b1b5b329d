#pragma once
// Tests of the X11 backend: a private Xvfb for each suite, and the X11 window system installed
// (with the key tables fresh) for each test.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "Keys_UIA.h"
#include "X11WindowSystem_LINUX.h"
#include "XvfbServer.h"

namespace ZT::UIA::TEST {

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
