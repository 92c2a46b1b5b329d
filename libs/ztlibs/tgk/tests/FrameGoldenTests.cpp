// Two forms drawn through a dialog frame (a windowing frame over a headless window), kept as a
// golden image: backgrounds, fills, picture frames and DejaVu Sans text. Regenerate after a
// deliberate drawing change with ZT_UPDATE_GOLDENS=1 zt_tgk_tests --gtest_filter='FrameGolden*'.
#include <string>

#include "Dialog_TGK.h"
#include "FontManager_TGK.h"
#include "FormManager_TGK.h"
#include "FormTestSupport.h"
#include "HeadlessWindowSystem_LINUX.h"
#include "Keys_UIA.h"
#include "PngFile_LINUX.h"
#include "ResourceManager_TGK.h"
#include "TgkTestSupport.h"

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

class FrameGolden : public ResourceTest {
protected:
    void SetUp() override
    {
        ResourceTest::SetUp();
        UIA::DETAIL::Keys::init();
        ASSERT_TRUE(Lib::init());
    }
    void TearDown() override
    {
        Lib::deInit();
        UIA::DETAIL::Keys::deInit();
        ResourceTest::TearDown();
    }
    WINSYS::HeadlessWindowSystem ws{WINSYS::HeadlessWindowSystem::eClock::Virtual};
    WINSYS::ScopedWindowSystem scope{ws};
};

TEST_F(FrameGolden, TwoFormsThroughADialogFrame)
{
    FontRecord record;
    record.pixelHeight = 12;
    record.textColor = 0xFF1A2B6C;
    addDejaVu(1);
    add("FNT ", 1, record.bytes());
    add("FM  ", 1, tableRecord(3, {}));
    install();
    ResourceManager rm;
    ASSERT_TRUE(rm.init(0, 1));
    {
        Dialog dialog(nullptr, nullptr, true);
        dialog.setResourceManager(&rm);
        FormManager* manager = dialog.getFormManager();
        manager->setOwnsForms(true);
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
        manager->addForm(top, true);
        manager->addForm(bottom, true);
        std::string message;
        bool matched = false;
        ws.pushModalScript([&](WINSYS::NativeWindow&) {
            UIA::TimerEventData tick;
            dialog.onEvent(2, &tick);
            const UIA::Picture& p = dialog.getPicture();
            const std::string path = std::string(ZT_TEST_DATA_DIR) + "/frame_two_forms.png";
            matched = WINSYS::matchGoldenPNG(path, reinterpret_cast<const uint8_t*>(p.getData()), p.getWidth(),
                                             p.getHeight(), size_t(p.getWidth()) * 4, message);
            dialog.endDialog();
        });
        EXPECT_TRUE(dialog.doDialog(UIA::Dialog::CreateData{}));
        EXPECT_TRUE(matched) << message;
        manager->resetForms();
    }
    rm.deInit();
}

}  // namespace
}  // namespace ZT::TGK::TEST
