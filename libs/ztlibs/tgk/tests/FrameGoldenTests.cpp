// Two forms drawn through a dialog frame (a windowing frame over a headless window), kept as a
// golden image: backgrounds, fills, picture frames and DejaVu Sans text. Regenerate after a
// deliberate drawing change with ZT_UPDATE_GOLDENS=1 zt_tgk_tests --gtest_filter='FrameGolden.*'.
// The same frame over an X11 window, under a private Xvfb, shows exactly the golden's colours.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "CocoaWindow_LINUX.h"
#include "Dialog_TGK.h"
#include "FontManager_TGK.h"
#include "FormManager_TGK.h"
#include "FormTestSupport.h"
#include "HeadlessWindowSystem_LINUX.h"
#include "Keys_UIA.h"
#include "PngFile_LINUX.h"
#include "ResourceManager_TGK.h"
#include "TgkTestSupport.h"
#include "X11WindowSystem_LINUX.h"
#include "XvfbServer.h"

namespace ZT::TGK::TEST {
namespace {

// A panel: a fill, a frame around it and a caption.
class PanelControl : public GenericControl {
public:
    PanelControl(GP::Rect rect, uint32_t fill, uint32_t frame, std::string caption)
        : m_fill(fill), m_frame(frame), m_caption(std::move(caption))
    {
        setFormLayer(3);
        setPosition(rect);
    }
    using Control::onDraw;
    void onDraw(UIA::Picture& picture) override
    {
        const GP::Rect r = getPosition();
        const int w = r.right - r.left;
        const int h = r.bottom - r.top;
        picture.fillArea(r.left, r.top, w, h, m_fill);
        picture.drawRectangle(r.left, r.top, w, h, m_frame);
        if (FontManager* fonts = getForm() ? getForm()->getFontManager() : nullptr)
            if (Font* font = fonts->allocResource(1, false)) {
                font->draw(picture, r.left + 4, r.top + 4, w - 8, font->getCharHeight(), m_caption.c_str());
                fonts->releaseResource(1);
            }
    }

private:
    uint32_t m_fill;
    uint32_t m_frame;
    std::string m_caption;
};

// The resources of the two forms: DejaVu Sans at 12 pixels as font 1.
// Base: the resource test these set up from (with or without the toolkit started).
template <class Base>
class FrameResourceTest : public Base {
protected:
    void addResources()
    {
        FontRecord record;
        record.pixelHeight = 12;
        record.textColor = 0xFF1A2B6C;
        this->addDejaVu(1);
        this->add("FNT ", 1, record.bytes());
        this->add("FM  ", 1, tableRecord(3, {}));
        this->install();
    }
    static std::string goldenPath() { return std::string(ZT_TEST_DATA_DIR) + "/frame_two_forms.png"; }
};

// A panel form above a status form (240 x 100 together), owned by the manager.
void addTwoForms(FormManager& manager, ResourceManager& rm)
{
    manager.setOwnsForms(true);
    auto* top = new Form();
    top->setResourceManager(&rm);
    top->resize(GP::Point(240, 60));
    top->getBackground().setColour(0xFF2E4A62);
    top->addControl(new PanelControl(GP::Rect(10, 10, 150, 50), 0xFFE8E0C8, 0xFF101010, "Mirel EQ"));
    top->addControl(new PanelControl(GP::Rect(160, 10, 230, 50), 0xFFD06030, 0xFFFFFFFF, "Gain"));
    auto* bottom = new Form();
    bottom->setResourceManager(&rm);
    bottom->resize(GP::Point(240, 40));
    bottom->getBackground().setColour(0xFF9CB89C);
    bottom->addControl(new PanelControl(GP::Rect(20, 6, 220, 34), 0xFFF8F8F8, 0xFF406040, "Output -3.5 dB"));
    top->init();
    bottom->init();
    manager.addForm(top, true);
    manager.addForm(bottom, true);
}

class FrameGolden : public FrameResourceTest<ToolkitResourceTest> {
protected:
    WINSYS::HeadlessWindowSystem ws{WINSYS::HeadlessWindowSystem::eClock::Virtual};
    WINSYS::ScopedWindowSystem scope{ws};
};

TEST_F(FrameGolden, TwoFormsThroughADialogFrame)
{
    addResources();
    ResourceManager rm;
    ASSERT_TRUE(rm.init(0, 1));
    {
        Dialog dialog(nullptr, nullptr, true);
        dialog.setResourceManager(&rm);
        FormManager* manager = dialog.getFormManager();
        addTwoForms(*manager, rm);
        std::string message;
        bool matched = false;
        ws.pushModalScript([&](WINSYS::NativeWindow&) {
            UIA::TimerEventData tick;
            dialog.onEvent(2, &tick);
            const UIA::Picture& p = dialog.getPicture();
            matched = WINSYS::matchGoldenPNG(goldenPath(), reinterpret_cast<const uint8_t*>(p.getData()), p.getWidth(),
                                             p.getHeight(), size_t(p.getWidth()) * 4, message);
            dialog.endDialog();
        });
        EXPECT_TRUE(dialog.doDialog(UIA::Dialog::CreateData{}));
        EXPECT_TRUE(matched) << message;
    }
    rm.deInit();
}

// The toolkit composites with the legacy rule: a half-transparent fill over the form's
// background blends the channels with weights a and 256 - a and leaves an alpha byte of 0 in the
// frame's picture (PNG viewers show such pixels as transparent); the window, which ignores alpha,
// shows the blend.
TEST_F(FrameGolden, TranslucentFillBlendsByTheLegacyRuleAndTheWindowShowsTheBlend)
{
    ASSERT_TRUE(Lib::isSetUseLegacyAlphaCompositing());
    Dialog dialog(nullptr, nullptr, true);
    FormManager* manager = dialog.getFormManager();
    manager->setOwnsForms(true);
    auto* form = new Form();
    form->resize(GP::Point(40, 20));
    form->getBackground().setColour(0xFF204060);
    form->addControl(new PanelControl(GP::Rect(10, 0, 30, 20), 0x80E0A000, 0x80E0A000, ""));
    form->init();
    manager->addForm(form, true);
    uint32_t inPicture = 0, background = 0, onWindow = 0;
    ws.pushModalScript([&](WINSYS::NativeWindow& window) {
        UIA::TimerEventData tick;
        dialog.onEvent(2, &tick);
        ws.pump();
        inPicture = dialog.getPicture().getPixelUC(20, 10);
        background = dialog.getPicture().getPixelUC(5, 10);
        onWindow = static_cast<WINSYS::HeadlessWindow&>(window).framebuffer().pixel(20, 10);
        dialog.endDialog();
    });
    EXPECT_TRUE(dialog.doDialog(UIA::Dialog::CreateData{}));
    // r = (0xE0 * 128 + 0x20 * 128) >> 8, g = (0xA0 * 128 + 0x40 * 128) >> 8, b = (0 + 0x60 * 128) >> 8
    EXPECT_EQ(inPicture, 0x00807030u);
    EXPECT_EQ(background, 0xFF204060u);
    EXPECT_EQ(onWindow & 0xFFFFFF, 0x807030u);
}

class PaintCountingDialog : public Dialog {
public:
    using Dialog::Dialog;
    bool onEvent(uint32_t id, UIA::EventData* data) override
    {
        paints += id == UIA::kEventPaint;
        return Dialog::onEvent(id, data);
    }
    int paints = 0;
};

// The dialog frame on the X11 backend of a private Xvfb (started once for the suite; the test
// fails, never skips, when it cannot start). A second connection reads the window back.
class FrameGoldenX11 : public FrameResourceTest<ResourceTest> {
protected:
    static void SetUpTestSuite()
    {
        if (!s_server)
            s_server = std::make_unique<UIA::TEST::XvfbServer>();
    }
    static void TearDownTestSuite() { s_server.reset(); }
    void SetUp() override
    {
        ResourceTest::SetUp();
        ASSERT_TRUE(s_server && s_server->running()) << (s_server ? s_server->error : "no server");
        m_ws = std::make_unique<WINSYS::X11WindowSystem>(s_server->display.c_str());
        ASSERT_TRUE(m_ws->isConnected());
        m_previous = WINSYS::installWindowSystem(m_ws.get());
        m_installed = true;
        UIA::DETAIL::Keys::deInit();
        UIA::DETAIL::Keys::init();
        ASSERT_TRUE(Lib::init());
        m_host = xcb_connect(s_server->display.c_str(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(m_host));
    }
    void TearDown() override
    {
        if (m_host)
            xcb_disconnect(m_host);
        Lib::deInit();
        UIA::DETAIL::Keys::deInit();
        if (m_installed)
            WINSYS::installWindowSystem(m_previous);
        m_ws.reset();
        ResourceTest::TearDown();
    }

    // The window's pixels as the server holds them (0x00RRGGBB), after everything this process
    // sent has reached the server; empty when they cannot be read.
    std::vector<uint32_t> grab(uint32_t window, int w, int h)
    {
        xcb_connection_t* own = m_ws->connection();
        free(xcb_get_input_focus_reply(own, xcb_get_input_focus(own), nullptr));
        std::vector<uint32_t> pixels;
        xcb_get_image_reply_t* r = xcb_get_image_reply(
            m_host, xcb_get_image(m_host, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, uint16_t(w), uint16_t(h), ~0u),
            nullptr);
        if (r == nullptr)
            return pixels;
        if (xcb_get_image_data_length(r) >= w * h * 4) {
            const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(r));
            for (int i = 0; i < w * h; ++i)
                pixels.push_back(data[i] & 0xFFFFFF);
        }
        free(r);
        return pixels;
    }

    static inline std::unique_ptr<UIA::TEST::XvfbServer> s_server;
    std::unique_ptr<WINSYS::X11WindowSystem> m_ws;
    WINSYS::IWindowSystem* m_previous = nullptr;
    bool m_installed = false;
    xcb_connection_t* m_host = nullptr;
};

TEST_F(FrameGoldenX11, WindowScreenshotEqualsTheHeadlessGolden)
{
    WINSYS::PngImage golden;
    ASSERT_TRUE(WINSYS::readPNGFile(goldenPath(), golden)) << goldenPath();
    addResources();
    ResourceManager rm;
    ASSERT_TRUE(rm.init(0, 1));
    {
        PaintCountingDialog dialog(nullptr, nullptr, true);
        dialog.setResourceManager(&rm);
        FormManager* manager = dialog.getFormManager();
        addTwoForms(*manager, rm);
        std::vector<uint32_t> shot;
        GP::Point size;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Polls on the modal loop until the window has been painted, then reads it back.
        std::function<void()> check = [&] {
            if (dialog.paints == 0 && std::chrono::steady_clock::now() < deadline) {
                m_ws->postAfter(20000, check);
                return;
            }
            size = dialog.getSize(true);
            auto* window = static_cast<UIA::COCOA::ZTCocoaWindow*>(dialog.getOSHandle());
            if (dialog.paints > 0 && window != nullptr && window->native() != nullptr)
                shot = grab(uint32_t(window->native()->nativeId()), size.x, size.y);
            dialog.endDialog();
        };
        m_ws->postAfter(20000, check);
        EXPECT_TRUE(dialog.doDialog(UIA::Dialog::CreateData{}));
        ASSERT_GT(dialog.paints, 0) << "the window was never painted";
        ASSERT_EQ(size, GP::Point(golden.width, golden.height));
        ASSERT_EQ(shot.size(), golden.pixels.size()) << "the window could not be read back";
        int differences = 0;
        size_t first = 0;
        for (size_t i = 0; i < shot.size(); ++i)
            if (shot[i] != (golden.pixels[i] & 0xFFFFFF) && differences++ == 0)
                first = i;
        EXPECT_EQ(differences, 0) << "first at " << first % size_t(golden.width) << "," << first / size_t(golden.width);
    }
    rm.deInit();
}

}  // namespace
}  // namespace ZT::TGK::TEST
