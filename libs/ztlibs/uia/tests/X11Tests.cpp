// The X11 backend under a private Xvfb: window hints, painting equal to the headless render,
// children of a foreign window, injected keys and clicks, and the loop's wake-ups.
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "ChildWindowImpl_LINUX.h"
#include "CursorManager_UIA.h"
#include "DeviceContext_UIA.h"
#include "Picture_UIA.h"
#include "WindowTestSupport.h"
#include "X11TestSupport.h"
#include "X11WindowSystem_LINUX.h"

using namespace ZT;
using namespace ZT::UIA;
using namespace ZT::UIA::TEST;
using WINSYS::X11WindowSystem;

namespace {

// The fixture picture: fills, lines, anti-aliased lines, alpha copies and a nine-slice.
void drawFixture(Picture& p, int w, int h) {
    ASSERT_TRUE(p.setSize(w, h, false));
    p.clear(0xFF203040);
    p.fillArea(10, 10, 120, 60, 0xFFE0A020);
    p.drawLine(0, 0, w - 1, h - 1, 0xFF00FF00);
    p.drawLineAA(5, h - 5, w - 20, 30, 0xFFFFFFFF);
    p.drawRectangle(150, 20, 80, 50, 0xFFFF0000);
    p.fillArea(40, 100, 100, 40, 0x80FFFFFF);  // blended fill
    Picture sprite;
    ASSERT_TRUE(sprite.setSize(32, 32, false));
    sprite.setAlphaChannel(true);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) sprite.getData()[y * 32 + x] = uint32_t(x * 8) << 24 | 0x00FF4080u;
    p.copyArea(200, 120, 32, 32, sprite, 0, 0);
    p.putPicture(240, 120, sprite);
    Picture slice;
    ASSERT_TRUE(slice.setSize(12, 12, false));
    slice.clear(0xFF808080);
    slice.fillArea(4, 4, 4, 4, 0xFF0000FF);
    slice.setVertResizable(true);
    slice.setHorzResizable(true);
    slice.setFixedTop(4);
    slice.setFixedBottom(4);
    slice.setFixedLeft(4);
    slice.setFixedRight(4);
    p.putStretched(GP::Rect(20, 160, 180, 230), slice);
}

class PaintingWindow : public RecordingWindow {
public:
    explicit PaintingWindow(const Picture& p) : m_picture(p) {
        log.handler = [this](uint32_t id, EventData* d) {
            if (id != kEventPaint) return false;
            ++paints;
            static_cast<PaintEventData*>(d)->context->updateFromPicture(m_picture, false);
            return true;
        };
    }
    int paints = 0;

private:
    const Picture& m_picture;
};

class X11Test : public X11ServerTest {
protected:
    void SetUp() override {
        X11ServerTest::SetUp();
        if (HasFatalFailure()) return;
        // A second connection plays the host and injects input.
        m_host = xcb_connect(display().c_str(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(m_host));
    }
    void TearDown() override {
        if (m_host) xcb_disconnect(m_host);
        X11ServerTest::TearDown();
    }

    // Lets the server and the loop settle: a round trip, then what arrived.
    void settle() {
        xcb_flush(m_host);
        free(xcb_get_input_focus_reply(m_host, xcb_get_input_focus(m_host), nullptr));
        free(xcb_get_input_focus_reply(m_ws->connection(), xcb_get_input_focus(m_ws->connection()), nullptr));
        for (int i = 0; i < 5; ++i) m_ws->waitAndDispatch(std::chrono::milliseconds(10));
    }

    uint32_t windowId(const WindowBase& w) {
        auto* window = static_cast<COCOA::ZTCocoaWindow*>(w.getOSHandle());
        if (window && window->native()) return uint32_t(window->native()->nativeId());
        auto* view = static_cast<COCOA::ZTCocoaView*>(w.getNSView());
        return view && view->childNative() ? uint32_t(view->childNative()->nativeId()) : 0;
    }

    COCOA::WindowImpl* open(WindowBase& w, uint32_t windowClass, uint32_t style, const char* title = nullptr,
                            WindowBase* parent = nullptr) {
        auto* impl = new COCOA::WindowImpl(w);
        w.setImpl(impl);
        WindowBase::CreateData data;
        data.style = style;
        if (title) data.setTitle(title);
        if (parent) {
            data.flags |= WindowBase::kCreateParent;
            data.parent = parent;
        }
        impl->createWindowAndAttach(data, COCOA::WindowImplBase::eWindowClass(windowClass));
        return impl;
    }

    std::vector<uint32_t> property32(uint32_t window, const char* name) {
        std::vector<uint32_t> out;
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            m_host, xcb_get_property(m_host, 0, window, m_ws->atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
        if (r) {
            if (r->format == 32) {
                const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
                out.assign(v, v + xcb_get_property_value_length(r) / 4);
            }
            free(r);
        }
        return out;
    }
    std::string propertyText(uint32_t window, const char* name) {
        std::string out;
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            m_host, xcb_get_property(m_host, 0, window, m_ws->atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
        if (r) {
            out.assign(static_cast<const char*>(xcb_get_property_value(r)), size_t(xcb_get_property_value_length(r)));
            free(r);
        }
        return out;
    }

    // The window's pixels as the server has them; false when it cannot read them.
    bool grab(uint32_t window, int w, int h, std::vector<uint32_t>& pixels) {
        xcb_get_image_reply_t* r = xcb_get_image_reply(
            m_host, xcb_get_image(m_host, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, uint16_t(w), uint16_t(h), ~0u),
            nullptr);
        if (!r) return false;
        const int len = xcb_get_image_data_length(r);
        if (len < w * h * 4) {
            free(r);
            return false;
        }
        pixels.resize(size_t(w) * h);
        std::memcpy(pixels.data(), xcb_get_image_data(r), pixels.size() * 4);
        free(r);
        return true;
    }

    // The headless render of a window of this size showing the picture.
    std::vector<uint32_t> headlessRender(const Picture& picture, int w, int h) {
        WINSYS::HeadlessWindowSystem headless;
        WINSYS::installWindowSystem(&headless);
        std::vector<uint32_t> out;
        {
            PaintingWindow win(picture);
            auto* impl = new COCOA::WindowImpl(win);
            win.setImpl(impl);
            WindowBase::CreateData data;
            data.flags = WindowBase::kCreateSize;
            data.rect = GP::Rect(0, 0, w, h);
            impl->createWindowAndAttach(data, COCOA::WindowImplBase::kWindow);
            impl->show(true);
            headless.pump();
            auto* native = static_cast<COCOA::ZTCocoaWindow*>(win.getOSHandle())->native();
            const auto& fb = headless.findWindow(native->nativeId())->framebuffer();
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) out.push_back(fb.pixel(x, y));
            win.destroy();
        }
        WINSYS::installWindowSystem(m_ws.get());
        return out;
    }

    static int rgbDifferences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        if (a.size() != b.size()) return -1;
        int n = 0;
        for (size_t i = 0; i < a.size(); ++i) n += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF);
        return n;
    }

    void fakeKey(uint8_t type, uint8_t code) {
        xcb_test_fake_input(m_host, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    // A host's top-level window, made with plain XCB on the host's own connection and mapped.
    uint32_t mapHostWindow(int16_t x, int16_t y, uint16_t w, uint16_t h) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_host)).data;
        const uint32_t host = xcb_generate_id(m_host);
        xcb_create_window(m_host, XCB_COPY_FROM_PARENT, host, screen->root, x, y, w, h, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(m_host, host);
        xcb_flush(m_host);
        return host;
    }

    // A borderless window of the layer, shown and holding the keyboard.
    void openTyping(WindowBase& w) {
        open(w, 0, 0x80);
        w.getImpl()->show(true);
        settle();
        w.setKeyFocus();
        settle();
    }

    // The window that has the keyboard, as the server says.
    uint32_t inputFocus() {
        xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(m_host, xcb_get_input_focus(m_host), nullptr);
        const uint32_t f = r ? r->focus : 0;
        free(r);
        return f;
    }

    xcb_connection_t* m_host = nullptr;
};

}  // namespace

TEST_F(X11Test, WindowPropertiesCarryTheHints)
{
    RecordingWindow parent;
    open(parent, 0, 0, "Parent");
    const uint32_t parentId = windowId(parent);
    ASSERT_NE(parentId, 0u);

    RecordingWindow dialog;
    open(dialog, 2, 0x12, "Mirel \xC3\xA9", &parent);
    const uint32_t d = windowId(dialog);
    EXPECT_EQ(propertyText(d, "_NET_WM_NAME"), "Mirel \xC3\xA9");
    EXPECT_EQ(property32(d, "_NET_WM_WINDOW_TYPE"), std::vector<uint32_t>{m_ws->atom("_NET_WM_WINDOW_TYPE_DIALOG")});
    EXPECT_EQ(property32(d, "WM_TRANSIENT_FOR"), std::vector<uint32_t>{parentId});
    EXPECT_EQ(property32(d, "WM_PROTOCOLS"), std::vector<uint32_t>{m_ws->atom("WM_DELETE_WINDOW")});
    EXPECT_TRUE(property32(d, "_MOTIF_WM_HINTS").empty());

    RecordingWindow panel;
    open(panel, 1, 0x800);
    const uint32_t p = windowId(panel);
    EXPECT_EQ(property32(p, "_NET_WM_WINDOW_TYPE"), std::vector<uint32_t>{m_ws->atom("_NET_WM_WINDOW_TYPE_UTILITY")});
    const auto states = property32(p, "_NET_WM_STATE");
    EXPECT_NE(std::find(states.begin(), states.end(), m_ws->atom("_NET_WM_STATE_ABOVE")), states.end());

    RecordingWindow borderless;
    open(borderless, 0, 0x81);
    const uint32_t b = windowId(borderless);
    const auto motif = property32(b, "_MOTIF_WM_HINTS");
    ASSERT_EQ(motif.size(), 5u);
    EXPECT_EQ(motif[0] & 2, 2u);  // decorations given
    EXPECT_EQ(motif[2], 0u);      // none
    const auto hints = property32(b, "WM_NORMAL_HINTS");
    ASSERT_EQ(hints.size(), 18u);
    EXPECT_EQ(hints[5], 400u);  // minimum = maximum: not resizable
    EXPECT_EQ(hints[7], 400u);
    EXPECT_EQ(hints[6], 300u);
    EXPECT_EQ(hints[8], 300u);
    // A new size of a fixed window moves the pins along.
    borderless.setSize(GP::Point(320, 240), true);
    settle();
    const auto resized = property32(b, "WM_NORMAL_HINTS");
    ASSERT_EQ(resized.size(), 18u);
    EXPECT_EQ(resized[5], 320u);
    EXPECT_EQ(resized[8], 240u);

    // Without a window manager the frame is the content.
    GP::Rect frame, content;
    parent.getRect(frame, false);
    parent.getRect(content, true);
    EXPECT_EQ(frame, content);
    EXPECT_EQ(frame, GP::Rect(100, 100, 500, 400));

    // A transparent window blends only with an alpha visual.
    RecordingWindow glass;
    open(glass, 0, 0x1000);
    EXPECT_EQ(glass.hasAlphaBlending(), m_ws->argbVisual() != 0);

    // The window manager's close request: asked, then closed.
    auto* closing = new RecordingWindow;
    EventLog* log = &closing->log;
    std::vector<uint32_t> seen;
    closing->setDeleteWindowObject(true);
    log->handler = [&](uint32_t id, EventData*) {
        seen.push_back(id);
        return false;
    };
    open(*closing, 0, 0);
    const uint32_t c = windowId(*closing);
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = c;
    e.type = m_ws->atom("WM_PROTOCOLS");
    e.data.data32[0] = m_ws->atom("WM_DELETE_WINDOW");
    xcb_send_event(m_host, 0, c, 0, reinterpret_cast<const char*>(&e));
    xcb_flush(m_host);
    ASSERT_TRUE(runUntil([&] { return std::count(seen.begin(), seen.end(), kEventWindowDestroyed) == 1; }))
        << ::testing::PrintToString(seen);
    EXPECT_NE(std::find(seen.begin(), seen.end(), kEventMayClose), seen.end());

    for (WindowBase* w : std::initializer_list<WindowBase*>{&dialog, &panel, &borderless, &glass, &parent}) w->destroy();
}

TEST_F(X11Test, PaintedWindowEqualsTheHeadlessRender)
{
    Picture picture;
    drawFixture(picture, 400, 300);
    const std::vector<uint32_t> expected = headlessRender(picture, 400, 300);

    PaintingWindow w(picture);
    open(w, 0, 0x80);
    w.getImpl()->show(true);
    ASSERT_TRUE(runUntil([&] { return w.paints > 0; }));
    settle();
    std::vector<uint32_t> shot;
    ASSERT_TRUE(grab(windowId(w), 400, 300, shot));
    EXPECT_EQ(rgbDifferences(shot, expected), 0);

    // An invalidated area is painted again from the picture.
    picture.fillArea(300, 250, 40, 30, 0xFF11EE22);
    const int before = w.paints;
    w.invalidateRect(GP::Rect(300, 250, 340, 280));
    ASSERT_TRUE(runUntil([&] { return w.paints > before; }));
    settle();
    ASSERT_TRUE(grab(windowId(w), 400, 300, shot));
    EXPECT_EQ(shot[size_t(260) * 400 + 310] & 0xFFFFFF, 0x11EE22u);
    w.destroy();
}

TEST_F(X11Test, ChildOfAForeignWindowPaintsAndGoesWithIt)
{
    // The host's window, made with plain XCB on its own connection.
    const uint32_t host = mapHostWindow(50, 60, 640, 480);
    settle();

    Picture picture;
    drawFixture(picture, 400, 300);
    const std::vector<uint32_t> expected = headlessRender(picture, 400, 300);

    PaintingWindow w(picture);
    int destroyed = 0;
    w.log.handler = [&, paint = w.log.handler](uint32_t id, EventData* d) {
        destroyed += id == kEventWindowDestroyed;
        return paint(id, d);
    };
    auto* impl = new COCOA::ChildWindowImpl(w);
    w.setImpl(impl);
    ASSERT_TRUE(impl->createAsChildOfView(COCOA::NSObjectRef{host}, GP::Point(400, 300)));
    ASSERT_TRUE(runUntil([&] { return w.paints > 0; }));
    settle();
    GP::Rect r;
    w.getRect(r, true);
    EXPECT_EQ(r, GP::Rect(50, 60, 450, 360));
    std::vector<uint32_t> shot;
    ASSERT_TRUE(grab(windowId(w), 400, 300, shot));
    EXPECT_EQ(rgbDifferences(shot, expected), 0);

    xcb_destroy_window(m_host, host);
    xcb_flush(m_host);
    ASSERT_TRUE(runUntil([&] { return destroyed > 0; }));
    settle();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(w.getImpl(), nullptr);

    // A parent that does not exist gives no child.
    RecordingWindow orphan;
    auto* impl2 = new COCOA::ChildWindowImpl(orphan);
    orphan.setImpl(impl2);
    EXPECT_FALSE(impl2->createAsChildOfView(COCOA::NSObjectRef{host}, GP::Point(10, 10)));
}

TEST_F(X11Test, OnDemandConnectionIsSharedByWindowsAndEndsWithTheLast)
{
    WINSYS::X11WindowSystem lazy(display().c_str(), WINSYS::X11WindowSystem::eConnect::OnFirstWindow);
    WINSYS::ScopedWindowSystem scope(lazy);
    EXPECT_FALSE(lazy.isConnected());
    int ran = 0;
    lazy.post([&] { ++ran; });
    lazy.pollEventLoop();
    EXPECT_EQ(ran, 1);  // posts run without a display

    const uint32_t host = mapHostWindow(0, 0, 640, 480);
    settle();

    RecordingWindow first, second;
    for (RecordingWindow* w : {&first, &second}) {
        auto* impl = new COCOA::ChildWindowImpl(*w);
        w->setImpl(impl);
        ASSERT_TRUE(impl->createAsChildOfView(COCOA::NSObjectRef{host}, GP::Point(200, 100)));
    }
    ASSERT_TRUE(lazy.isConnected());
    xcb_connection_t* shared = lazy.connection();
    first.destroy();
    EXPECT_EQ(lazy.connection(), shared);

    // The host destroys its window under the second: it hears so, and the connection goes.
    xcb_destroy_window(m_host, host);
    xcb_flush(m_host);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (second.log.count(kEventWindowDestroyed) == 0 && std::chrono::steady_clock::now() < end)
        lazy.waitAndDispatch(std::chrono::milliseconds(20));
    EXPECT_EQ(second.log.count(kEventWindowDestroyed), 1u);
    EXPECT_FALSE(lazy.isConnected());

    // A parent that is gone gives no window and leaves no connection behind.
    RecordingWindow orphan;
    auto* impl = new COCOA::ChildWindowImpl(orphan);
    orphan.setImpl(impl);
    EXPECT_FALSE(impl->createAsChildOfView(COCOA::NSObjectRef{host}, GP::Point(10, 10)));
    EXPECT_FALSE(lazy.isConnected());
}

// A window of our own that took the keyboard gives it back to the window that had it when it
// lets go, and its view takes no keys afterwards, even when the keyboard comes back to the window
// some other way, until the window takes it again.
TEST_F(X11Test, OwnWindowGivesTheKeyboardBackAndItsViewStopsTakingKeys)
{
    const uint32_t host = mapHostWindow(600, 40, 200, 200);
    settle();
    xcb_set_input_focus(m_host, XCB_INPUT_FOCUS_POINTER_ROOT, host, XCB_CURRENT_TIME);
    settle();
    ASSERT_EQ(inputFocus(), host);
    auto tapA = [&] {
        fakeKey(XCB_KEY_PRESS, 38);
        fakeKey(XCB_KEY_RELEASE, 38);
        settle();
    };

    RecordingWindow w;
    openTyping(w);
    ASSERT_EQ(inputFocus(), windowId(w));
    w.log = EventLog();
    tapA();
    ASSERT_TRUE(runUntil([&] { return w.log.keyUps.size() >= 1; }));
    EXPECT_EQ(w.log.keyDowns.size(), 1u);

    EXPECT_TRUE(w.releaseKeyFocus());
    settle();
    EXPECT_EQ(inputFocus(), host);
    xcb_set_input_focus(m_host, XCB_INPUT_FOCUS_POINTER_ROOT, windowId(w), XCB_CURRENT_TIME);
    settle();
    ASSERT_EQ(inputFocus(), windowId(w));
    w.log = EventLog();
    tapA();
    EXPECT_EQ(w.log.count(kEventKeyDown) + w.log.count(kEventKeyUp) + w.log.count(kEventModifiers), 0u);

    // Only the tap after taking the keyboard again arrives.
    w.setKeyFocus();
    tapA();
    ASSERT_TRUE(runUntil([&] { return w.log.keyUps.size() >= 1; }));
    EXPECT_EQ(w.log.keyDowns.size(), 1u);
    w.destroy();
    xcb_destroy_window(m_host, host);
    settle();
    EXPECT_EQ(m_ws->errorCount(), 0u);
}

TEST_F(X11Test, InjectedKeysAndClicksArriveWithTheirCodes)
{
    RecordingWindow w;
    openTyping(w);
    const uint32_t id = windowId(w);
    w.log = EventLog();

    // 'a' position, then Shift+Tab.
    fakeKey(XCB_KEY_PRESS, 38);
    fakeKey(XCB_KEY_RELEASE, 38);
    fakeKey(XCB_KEY_PRESS, 50);  // Shift_L
    fakeKey(XCB_KEY_PRESS, 23);
    fakeKey(XCB_KEY_RELEASE, 23);
    fakeKey(XCB_KEY_RELEASE, 50);
    fakeKey(XCB_KEY_PRESS, 37);  // Control_L: the Command bit
    fakeKey(XCB_KEY_PRESS, 54);  // 'c'
    fakeKey(XCB_KEY_RELEASE, 54);
    fakeKey(XCB_KEY_RELEASE, 37);
    xcb_flush(m_host);
    ASSERT_TRUE(runUntil([&] { return w.log.keyUps.size() >= 3; }));
    settle();
    ASSERT_EQ(w.log.keyDowns.size(), 3u);
    EXPECT_EQ(w.log.keyDowns[0].key, uint32_t('A'));
    EXPECT_EQ(w.log.keyDowns[0].scanCode, uint32_t('A'));
    EXPECT_EQ(w.log.keyDowns[1].key, uint32_t(kKeyTab) | kModShift);
    EXPECT_EQ(w.log.keyDowns[2].key, uint32_t('C') | kModCommand);
    EXPECT_EQ(w.log.texts, std::vector<std::string>{"a"});
    EXPECT_GE(w.log.count(kEventModifiers), 4u);

    // Clicks: the pointer into the window, then buttons 1, 3, 2, wheel up and a ninth button.
    GP::Rect r;
    w.getRect(r, true);
    xcb_warp_pointer(m_host, XCB_NONE, xcb_setup_roots_iterator(xcb_get_setup(m_host)).data->root, 0, 0, 0, 0,
                     int16_t(r.left + 30), int16_t(r.top + 40));
    for (uint8_t button : {1, 3, 2, 4, 9}) {
        xcb_test_fake_input(m_host, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_host, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    xcb_flush(m_host);
    ASSERT_TRUE(runUntil([&] { return w.log.buttons.size() >= 6 && !w.log.wheels.empty(); }));
    settle();
    ASSERT_EQ(w.log.buttons.size(), 6u);
    const uint32_t expectedButtons[] = {kMouseLeft, kMouseLeft, kMouseRight, kMouseRight, kMouseMiddle, kMouseMiddle};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(w.log.buttons[i].button, expectedButtons[i]) << i;
        EXPECT_EQ(w.log.buttons[i].state, i % 2 == 0 ? kMouseDown : kMouseUp) << i;
        EXPECT_EQ(w.log.buttons[i].point.x, 30);
        EXPECT_EQ(w.log.buttons[i].point.y, 40);
    }
    ASSERT_EQ(w.log.wheels.size(), 1u);
    EXPECT_EQ(w.log.wheels[0].delta, 800);
    EXPECT_EQ(w.log.wheels[0].axis, 1u);

    // A quick second click is a double click.
    w.log.buttons.clear();
    for (int i = 0; i < 2; ++i) {
        xcb_test_fake_input(m_host, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_host, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    xcb_flush(m_host);
    ASSERT_TRUE(runUntil([&] { return w.log.buttons.size() >= 4; }));
    std::vector<uint32_t> states;
    for (const auto& b : w.log.buttons) states.push_back(b.state);
    EXPECT_EQ(states, (std::vector<uint32_t>{1, 2, 3, 2}));
    // Super is the Control bit: a Control+click is a right click without it.
    w.log.buttons.clear();
    fakeKey(XCB_KEY_PRESS, 133);  // Super_L
    xcb_test_fake_input(m_host, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(m_host, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    fakeKey(XCB_KEY_RELEASE, 133);
    xcb_flush(m_host);
    ASSERT_TRUE(runUntil([&] { return w.log.buttons.size() >= 2; }));
    for (const auto& b : w.log.buttons) {
        EXPECT_EQ(b.button, kMouseRight);
        EXPECT_EQ(b.modifiers, 0u);
    }
    (void)id;
    w.destroy();
}

TEST_F(X11Test, RelativeModeMeasuresFromTheHoldPointAndWarpsBack)
{
    RecordingWindow w;
    open(w, 0, 0x80);
    w.getImpl()->show(true);
    settle();
    GP::Rect r;
    w.getRect(r, true);
    const uint32_t root = xcb_setup_roots_iterator(xcb_get_setup(m_host)).data->root;
    const int16_t holdX = int16_t(r.left + 100), holdY = int16_t(r.top + 100);
    xcb_warp_pointer(m_host, XCB_NONE, root, 0, 0, 0, 0, holdX, holdY);
    settle();
    w.getImpl()->startRelativeMouseMove();
    std::vector<std::pair<double, double>> deltas;
    std::vector<uint32_t> order;
    w.log.handler = [&](uint32_t id, EventData* d) {
        if (id == kEventMouseRelative || id == kEventMouseMove) order.push_back(id);
        if (id == kEventMouseRelative)
            deltas.emplace_back(static_cast<MouseMoveEventData*>(d)->dx, static_cast<MouseMoveEventData*>(d)->dy);
        return false;
    };
    xcb_test_fake_input(m_host, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(holdX + 7), int16_t(holdY - 3), 0);
    xcb_flush(m_host);
    ASSERT_TRUE(runUntil([&] { return !deltas.empty(); }));
    settle();
    EXPECT_EQ(deltas[0], std::make_pair(7.0, -3.0));
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], uint32_t(kEventMouseRelative));
    EXPECT_EQ(order[1], uint32_t(kEventMouseMove));
    xcb_query_pointer_reply_t* p = xcb_query_pointer_reply(m_host, xcb_query_pointer(m_host, root), nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->root_x, holdX);
    EXPECT_EQ(p->root_y, holdY);
    free(p);
    w.getImpl()->stopRelativeMouseMove();
    w.destroy();
}

TEST_F(X11Test, DisplaysWorkAreaAndCursors)
{
    std::vector<uint32_t> reports;
    m_ws->setDisplayChangeHandler([&](uint32_t flags) { reports.push_back(flags); });
    auto displays = m_ws->displays();
    ASSERT_FALSE(displays.empty());
    EXPECT_EQ(displays[0].frame, (WINSYS::SurfaceRect{0, 0, 1280, 1024}));
    EXPECT_EQ(displays[0].visible, displays[0].frame);

    // A published work area trims the primary display and is reported as a change.
    const uint32_t root = m_ws->rootWindow();
    const uint32_t area[4] = {0, 30, 1280, 994};
    xcb_change_property(m_host, XCB_PROP_MODE_REPLACE, root, m_ws->atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL, 32, 4,
                        area);
    xcb_flush(m_host);
    ASSERT_TRUE(runUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(reports[0], uint32_t(WINSYS::kDisplayDesktopShapeChanged));
    GP::Rect work;
    Window::getDesktopWorkspaceRect(work);
    EXPECT_EQ(work, GP::Rect(0, 30, 1280, 1024));
    xcb_delete_property(m_host, root, m_ws->atom("_NET_WORKAREA"));
    xcb_flush(m_host);
    settle();
    m_ws->setDisplayChangeHandler(nullptr);

    EXPECT_NE(m_ws->systemCursor(WINSYS::eSystemCursor::Arrow), 0u);
    EXPECT_NE(m_ws->systemCursor(WINSYS::eSystemCursor::IBeam), 0u);
    ASSERT_TRUE(CursorManager::init());
    EXPECT_NE(CursorManager::getStdCursor(CursorSupport::kInvisible), nullptr);
    RecordingWindow w;
    open(w, 0, 0);
    w.setCursor(CursorManager::getStdCursor(CursorSupport::kInvisible));
    EXPECT_EQ(m_ws->currentCursor(), uint64_t(uintptr_t(CursorManager::getStdCursor(CursorSupport::kInvisible))));
    w.resetCursor();
    EXPECT_EQ(m_ws->currentCursor(), m_ws->systemCursor(WINSYS::eSystemCursor::Arrow));
    settle();
    w.destroy();
    CursorManager::deInit();
    settle();
    EXPECT_FALSE(xcb_connection_has_error(m_ws->connection()));
}

TEST_F(X11Test, DialogRunsModallyUntilTheWindowManagerClosesIt)
{
    RecordingDialog d;
    Dialog::CreateData data;
    data.flags = WindowBase::kCreateSize;
    data.rect = GP::Rect(0, 0, 300, 200);
    // The close request comes from the host connection while the modal run waits.
    m_ws->postAfter(100000, [&] {
        const uint32_t id = windowId(d);
        GP::Rect r;
        d.getRect(r, false);
        EXPECT_EQ(r, GP::Rect(490, 412, 790, 612));  // centred on the 1280 x 1024 display
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = id;
        e.type = m_ws->atom("WM_PROTOCOLS");
        e.data.data32[0] = m_ws->atom("WM_DELETE_WINDOW");
        xcb_send_event(m_host, 0, id, 0, reinterpret_cast<const char*>(&e));
        xcb_flush(m_host);
    });
    EXPECT_TRUE(d.doDialog(data));
    EXPECT_EQ(d.log.count(kEventMayClose), 1u);
    EXPECT_EQ(d.log.count(kEventWindowDestroyed), 1u);
    EXPECT_EQ(d.getImpl(), nullptr);
}

// Another client has the server destroy a dialog's window (a tool that kills windows): an open
// dialog reads as ended and a modal run ends; the owner hears once that its window was destroyed,
// and nothing is asked of the gone window afterwards, also when the owner brings it forward,
// repaints it or destroys it. Requests that crossed the destruction print no X error.
TEST_F(X11Test, DialogDestroyedByAnotherClientEndsWithNothingAskedOfItsWindow)
{
    Dialog::CreateData data;
    data.flags = WindowBase::kCreateSize;
    data.rect = GP::Rect(0, 0, 300, 200);
    RecordingDialog modeless;
    ASSERT_TRUE(modeless.open(data));
    settle();
    ASSERT_TRUE(modeless.isOpen());
    const uint32_t id = windowId(modeless);
    ASSERT_NE(id, 0u);
    xcb_destroy_window(m_host, id);
    free(xcb_get_input_focus_reply(m_host, xcb_get_input_focus(m_host), nullptr));
    // A request that reaches the window after it died, as a repaint racing the destruction does.
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(m_ws->connection(), id, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(m_ws->connection());
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(runUntil([&] { return !modeless.isOpen(); }));
    ASSERT_NE(modeless.getImpl(), nullptr);
    modeless.getImpl()->activate();
    modeless.getImpl()->show(true);
    modeless.getImpl()->invalidate();
    modeless.getImpl()->update();
    settle();
    modeless.destroy();
    settle();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(modeless.log.count(kEventWindowDestroyed), 1u);
    EXPECT_EQ(modeless.getImpl(), nullptr);
    EXPECT_EQ(m_ws->errorCount(), 0u);

    RecordingDialog modal;
    m_ws->postAfter(100000, [&] {
        xcb_destroy_window(m_host, windowId(modal));
        xcb_flush(m_host);
    });
    EXPECT_TRUE(modal.doDialog(data));
    EXPECT_EQ(modal.log.count(kEventWindowDestroyed), 1u);
    EXPECT_EQ(modal.getImpl(), nullptr);
    settle();
    EXPECT_EQ(m_ws->errorCount(), 0u);
    EXPECT_FALSE(xcb_connection_has_error(m_ws->connection()));
}

TEST_F(X11Test, WorkerPostWakesTheLoopAndPollingReturnsAtOnce)
{
    // Drain what the connection brought.
    m_ws->pollEventLoop();
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(m_ws->pollEventLoop(), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));

    std::atomic<bool> ran{false};
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        m_ws->post([&] { ran = true; });
    });
    const auto t1 = std::chrono::steady_clock::now();
    // One long wait: only the post can end it early.
    m_ws->waitAndDispatch(std::chrono::seconds(30));
    worker.join();
    EXPECT_TRUE(ran);
    EXPECT_LT(std::chrono::steady_clock::now() - t1, std::chrono::seconds(20));
    EXPECT_FALSE(m_ws->isModalRunning());
}

// A child in a host's window that takes the keyboard (a text field) gives it back to the host's
// window when it lets go, and when it goes away while holding it; no request of either side
// draws an error.
TEST_F(X11Test, ChildGivesTheKeyboardBackToTheHostsWindow)
{
    std::vector<uint8_t> errors;
    const uint32_t host = mapHostWindow(40, 40, 500, 300);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_host)).data->root;
    settle();
    xcb_set_input_focus(m_host, XCB_INPUT_FOCUS_POINTER_ROOT, host, XCB_CURRENT_TIME);
    settle();
    ASSERT_EQ(inputFocus(), host);

    for (bool closeWhileTyping : {false, true}) {
        SCOPED_TRACE(closeWhileTyping ? "closed while typing" : "let go");
        RecordingWindow w;
        auto* impl = new COCOA::ChildWindowImpl(w);
        w.setImpl(impl);
        ASSERT_TRUE(impl->createAsChildOfView(COCOA::NSObjectRef{host}, GP::Point(200, 100)));
        impl->show(true);
        settle();
        impl->setKeyFocus();
        settle();
        EXPECT_EQ(inputFocus(), windowId(w));
        if (closeWhileTyping) {
            w.destroy();
        } else {
            impl->releaseKeyFocus();
            settle();
            EXPECT_EQ(inputFocus(), host);
            // Letting go twice, or without holding it, moves nothing.
            xcb_set_input_focus(m_host, XCB_INPUT_FOCUS_POINTER_ROOT, root, XCB_CURRENT_TIME);
            settle();
            impl->releaseKeyFocus();
            settle();
            EXPECT_EQ(inputFocus(), root);
            xcb_set_input_focus(m_host, XCB_INPUT_FOCUS_POINTER_ROOT, host, XCB_CURRENT_TIME);
            w.destroy();
        }
        settle();
        EXPECT_EQ(inputFocus(), host);
    }
    xcb_destroy_window(m_host, host);
    settle();
    while (xcb_generic_event_t* e = xcb_poll_for_event(m_host)) {
        if ((e->response_type & 0x7F) == 0) errors.push_back(reinterpret_cast<xcb_generic_error_t*>(e)->error_code);
        free(e);
    }
    EXPECT_TRUE(errors.empty()) << "X error " << int(errors.front());
    EXPECT_EQ(m_ws->errorCount(), 0u);
}

namespace {

// Keyboard layouts changed by other programs while ours runs, on a server of their own.
class X11KeyboardLayoutTest : public X11Test {
protected:
    void TearDown() override {
        setLayout("us");
        X11Test::TearDown();
    }
    // As a user does it: setxkbmap on the server (x11-xkb-utils).
    void setLayout(const char* layout) {
        const std::string cmd = std::string("setxkbmap -display ") + display() + " " + layout;
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    // One tap of a key position; what it typed and the key code of its key down.
    std::pair<std::string, uint32_t> tap(RecordingWindow& w, uint8_t keyCode) {
        w.log = EventLog();
        fakeKey(XCB_KEY_PRESS, keyCode);
        fakeKey(XCB_KEY_RELEASE, keyCode);
        xcb_flush(m_host);
        EXPECT_TRUE(runUntil([&] { return !w.log.keyUps.empty(); }));
        std::string typed;
        for (const auto& t : w.log.texts) typed += t;
        return {typed, w.log.keyDowns.empty() ? 0u : w.log.keyDowns[0].key};
    }
    // Gives a key position one symbol, as programs that type any character do.
    void remap(uint8_t keyCode, uint32_t keysym) {
        xcb_change_keyboard_mapping(m_host, 1, keyCode, 1, &keysym);
        xcb_flush(m_host);
    }
};

}  // namespace

// The layout is the server's as it is now: a switch to AZERTY while the window is open turns the
// 'a' position into 'q' (text, key code and the key tables), and a key position given a symbol
// of its own types that symbol, each time it is given another.
TEST_F(X11KeyboardLayoutTest, ALayoutChangedWhileRunningIsFollowed)
{
    RecordingWindow w;
    openTyping(w);
    EXPECT_EQ(tap(w, 38), (std::pair<std::string, uint32_t>{"a", 'A'}));

    setLayout("fr");
    EXPECT_EQ(tap(w, 38), (std::pair<std::string, uint32_t>{"q", 'Q'}));
    EXPECT_EQ(tap(w, 24), (std::pair<std::string, uint32_t>{"a", 'A'}));
    EXPECT_EQ(tap(w, 25), (std::pair<std::string, uint32_t>{"z", 'Z'}));
    EXPECT_EQ(DETAIL::Keys::uiaToKeyCode('Q'), 38u);
    uint32_t scan = 0;
    EXPECT_EQ(DETAIL::Keys::macOSToUIA(38, scan), uint32_t('Q'));
    EXPECT_EQ(scan, uint32_t('A')) << "the position keeps its US meaning";

    // A position without a symbol on this layout, given one character after another.
    const uint8_t spare = 254;
    const std::pair<uint32_t, std::string> symbols[] = {
        {0x00FC, "\xC3\xBC"},  // udiaeresis
        {0x00DF, "\xC3\x9F"},  // ssharp
        {0x20AC, "\xE2\x82\xAC"},  // EuroSign
    };
    for (const auto& [keysym, text] : symbols) {
        SCOPED_TRACE(text);
        remap(spare, keysym);
        EXPECT_EQ(tap(w, spare).first, text);
    }
    remap(spare, 0);

    setLayout("us");
    EXPECT_EQ(tap(w, 38), (std::pair<std::string, uint32_t>{"a", 'A'}));
    w.destroy();
}
