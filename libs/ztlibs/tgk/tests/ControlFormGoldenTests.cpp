// A form holding a control of every registered name of the labels, level monitors, scopes,
// selectors, shade areas and switches, written by the test into a resource container beside
// pictures and DejaVu Sans (package fonts-dejavu-core) at 12 pixels. The form is built from the
// container, drawn through a dialog frame on a headless window into a golden image, and written
// back to the bytes it was read from. Regenerate after a deliberate drawing change with
// ZT_UPDATE_GOLDENS=1 zt_tgk_tests --gtest_filter='ControlFormGolden*' and review the PNG.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Dialog_TGK.h"
#include "FormManager_TGK.h"
#include "FormTestSupport.h"
#include "Form_TGK.h"
#include "HeadlessWindowSystem_LINUX.h"
#include "Keys_UIA.h"
#include "LabelControl_TGK.h"
#include "PngFile_LINUX.h"
#include "ResourceManager_TGK.h"
#include "ScopeControl_TGK.h"
#include "SelectorControl_TGK.h"
#include "ShadeAreaControl_TGK.h"
#include "SwitchControl_TGK.h"
#include "TgkTestSupport.h"

namespace ZT::TGK::TEST {
namespace {

using DETAIL::PanelItem;

// Carries one form from code to bytes, to pixels and back to bytes. everyControlForm places the
// controls and writes the form's record; the test stores that record in a container with the font,
// the picture tables and generated pictures. A resource manager then serves them to a Form built
// from the record, and a dialog draws it inside a modal script. The picture ids below tie the
// halves together: the control records name them and the test adds tables and images under the
// same numbers.
constexpr uint32_t kFont = 1;
constexpr uint32_t kSwitchStrip = 21;  // 40 x 16, frames off and on
constexpr uint32_t kKnob = 22;         // 12 x 8 with soft edges
constexpr uint32_t kMeterStrip = 23;   // 8 x 40, 10 level frames and 2 peak frames

Le& f32(Le& le, float v)
{
    // The float's bit pattern is copied into an integer of the same size, since the byte builder
    // is fed whole words here. Returning the builder allows chaining.
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return le.u32(bits);
}

Bytes controlPart(const GP::Rect& rect)
{
    GenericControl c;
    c.setPosition(rect);
    WriteStream out;
    // The qualified call writes the base control part alone, which every control's record begins
    // with.
    EXPECT_TRUE(c.Control::write(out));
    return out.bytes();
}

// Controls whose record holds what no setter reaches are read from a record.
Control* readControl(const char* name, const GP::Rect& rect, const Bytes& rest)
{
    Control* c = Control::createObject(name);
    EXPECT_NE(c, nullptr) << name;
    if (c == nullptr)
        return nullptr;
    Bytes bytes = controlPart(rect);
    // The order is fixed: the base part comes first, then the fields of the control's own class.
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    ReadStream in(bytes);
    EXPECT_TRUE(c->read(in)) << name;
    return c;
}

Bytes colourPanel(uint32_t colour) { return Le().u32(1).u32(PanelItem::eColour).u32(colour).u32(1).u32(0).b; }

Bytes selectorRecord(uint32_t picture, bool strip, float minimum, float maximum, float defaultValue)
{
    Le le;
    // A strip selector gets a panel colour with zero alpha and the strip byte set; the other gets
    // an opaque panel behind its knob. f32 is a free function, so the chain breaks off at each
    // float, but the bytes still run on in the order of these statements.
    le.u32(12).u32(1).u32(picture).raw(colourPanel(strip ? 0x00000000 : 0xFF304050));
    f32(le, minimum);
    f32(le, maximum);
    le.u32(20).u8(strip ? 1 : 0).u8(1).u8(0).u8(0).u32(SelectorControl::eDrag);
    f32(le, 1.0f);
    le.u32(0).s32(0).s32(0).u8(0);
    f32(le, 0.1f);
    f32(le, defaultValue);
    le.u32(0);
    return le.b;
}

// The form as the resource holds it: 240 x 160 on a dark background.
void everyControlForm(Bytes& record)
{
    Form form;
    form.resize(GP::Point(240, 160));
    form.getBackground().setColour(0xFF23262B);
    uint32_t id = 1;
    // Ids follow the order of the calls, from 1 to 12. A failed assertion leaves only this lambda,
    // so the test checks for fatal failures after the form is built.
    auto place = [&form, &id](Control* c) {
        ASSERT_NE(c, nullptr);
        c->setID(id++);
        c->setEnable(true);
        c->setVisible(true);
        form.addControl(c);
    };
    auto created = [](const char* name, const GP::Rect& rect) {
        Control* c = Control::createObject(name);
        EXPECT_NE(c, nullptr) << name;
        if (c != nullptr)
            c->setPosition(rect);
        return c;
    };

    auto* title = dynamic_cast<LabelControl*>(created("Label", GP::Rect(6, 8, 120, 24)));
    ASSERT_NE(title, nullptr);
    title->getPanel().setDrawMode(PanelItem::eColour);
    title->getPanel().setColour(0xFF3A4A5A);
    title->getPanel().getFontRef().assignID(kFont);
    title->setText("Mirel Bus Comp");
    place(title);
    auto* value = dynamic_cast<LabelControl*>(created("Label", GP::Rect(124, 8, 234, 40)));
    ASSERT_NE(value, nullptr);
    value->getPanel().getFontRef().assignID(kFont);
    value->setHorzAlignment(eAlignCentre);
    value->setText("Threshold\n-18.5 dB");
    place(value);

    // Both monitors measure 8 x 40, exactly one frame of kMeterStrip, and differ only in the
    // registered name and position.
    place(readControl("LevelMonitor", GP::Rect(6, 30, 14, 70), Le().u32(3).u32(1).u32(kMeterStrip).u32(255).u32(2).b));
    place(readControl("levelMonitor.dll", GP::Rect(18, 30, 26, 70),
                      Le().u32(3).u32(1).u32(kMeterStrip).u32(255).u32(2).b));

    place(readControl("Scope", GP::Rect(32, 30, 120, 71),
                      Le().u32(4).u32(0xFF60D060).u32(0xFFF0F0F0).u32(ScopeControl::eBarsAndLine)
                          .raw(colourPanel(0xFF101810)).b));
    place(readControl("scope.dll", GP::Rect(124, 46, 234, 87),
                      Le().u32(4).u32(0xFFE0C040).u32(0xFFE0C040).u32(ScopeControl::eLine)
                          .raw(colourPanel(0xFF181810)).b));

    // The defaults sit off centre: 0.25 is a quarter of the way through 0 to 1, and 0.5 is three
    // quarters of the way through -1 to 1.
    place(readControl("Selector", GP::Rect(6, 80, 18, 150), selectorRecord(kKnob, false, 0.0f, 1.0f, 0.25f)));
    place(readControl("selector.dll", GP::Rect(24, 80, 32, 120),
                      selectorRecord(kMeterStrip, true, -1.0f, 1.0f, 0.5f)));

    auto* band = dynamic_cast<ShadeAreaControl*>(created("ShadeArea", GP::Rect(0, 0, 240, 4)));
    ASSERT_NE(band, nullptr);
    place(band);  // the default colour
    // The area overlaps the lowest 11 rows of the first scope and rows 60 to 70 of the second, and
    // its alpha of 0x80 is about half opaque.
    auto* shade = dynamic_cast<ShadeAreaControl*>(created("Shade Area", GP::Rect(32, 60, 234, 71)));
    ASSERT_NE(shade, nullptr);
    shade->setColour(0x80000000);
    place(shade);

    const std::pair<const char*, const char*> switches[] = {{"Switch", "Bypass"}, {"switch.dll", "Link"}};
    int x = 124;
    for (const auto& [name, text] : switches) {
        // Each switch is 40 x 16, the size of one frame of its strip.
        auto* sw = dynamic_cast<SwitchControl*>(created(name, GP::Rect(x, 100, x + 40, 116)));
        ASSERT_NE(sw, nullptr) << name;
        sw->getPanel().setDrawMode(PanelItem::ePicture);
        sw->getPanel().getPictureRef().assignID(kSwitchStrip);
        sw->getPanel().getFontRef().assignID(kFont);
        sw->getPanel().setHorzAlignment(eAlignCentre);
        sw->getPanel().setText(text);
        // The first switch, at x 124, is off and the second, at 172, is on, so the golden shows
        // both frames.
        sw->setValue(x == 124 ? 0 : 1);
        place(sw);
        x += 48;
    }
    WriteStream out;
    ASSERT_TRUE(form.write(out));
    record = out.bytes();
}

class ControlFormGolden : public ToolkitResourceTest {
protected:
    // The window system is declared before the scope that takes it, so the scope is destroyed
    // first. The virtual clock keeps real time out of the drawing.
    WINSYS::HeadlessWindowSystem ws{WINSYS::HeadlessWindowSystem::eClock::Virtual};
    WINSYS::ScopedWindowSystem scope{ws};
};

TEST_F(ControlFormGolden, EveryControlKindFromAContainerDrawsTheGoldenAndWritesBack)
{
    Bytes record;
    everyControlForm(record);
    // An ASSERT in a helper only returns from that helper; without this check the test would go on
    // with an empty or partial record.
    ASSERT_FALSE(HasFatalFailure());
    FontRecord font;
    font.pixelHeight = 12;
    font.textColor = 0xFFE8E4DC;
    addDejaVu(kFont);
    add("FNT ", kFont, font.bytes());
    add("FM  ", 1, tableRecord(3, {}));
    Props two;
    // The frame counts must divide the image heights: 32 rows make 2 frames of 16, and the meter's
    // 480 rows make 12 of 40.
    two.frames = 2;
    Props knob;
    knob.alpha = true;
    Props meter;
    meter.frames = 12;
    add("PM  ", 1, tableRecord(3, {{kSwitchStrip, propsRecord(two)}, {kKnob, propsRecord(knob)},
                                   {kMeterStrip, propsRecord(meter)}}));
    // The border is taken modulo 16 so that each frame has its own outline; rows below 16 are the
    // grey off frame, the others the green on frame.
    add("XTGA", kSwitchStrip, tgaFile(40, 32, [](int x, int y) -> uint32_t {
            const bool edge = x == 0 || x == 39 || y % 16 == 0 || y % 16 == 15;
            return edge ? 0xFF101010u : y < 16 ? 0xFF505860u : 0xFF30A050u;
        }));
    add("XTGA", kKnob, tgaFile(12, 8, [](int x, int y) -> uint32_t {
            const bool rim = x == 0 || x == 11 || y == 0 || y == 7;
            return rim ? 0x80FFFFFFu : 0xFFD0D0D0u;
        }));
    add("XTGA", kMeterStrip, tgaFile(8, 480, [](int x, int y) -> uint32_t {
            const int frame = y / 40, fy = y % 40;
            // Frame 10 has its bar in row 2 and frame 11 in row 5.
            if (frame >= 10)  // peak frames: a bar near the top
                return fy == 2 + (frame - 10) * 3 && x > 0 && x < 7 ? 0xFFFF4040u : 0xFF000000u;
            // Level frames fill from the bottom in steps of 4 rows: frame 0 lights rows 36 to 39,
            // frame 9 all 40.
            return 40 - fy <= (frame + 1) * 4 ? 0xFF40C040u : 0xFF202020u;
        }));
    add("FRM ", 1, record);
    // All resources are added before the container is installed, and the manager opens its tables
    // only after that.
    install();
    ResourceManager rm;
    ASSERT_TRUE(rm.init(1, 1));
    {
        // The inner block ends the dialog and its form before the resource manager they use is
        // shut down.
        Dialog dialog(nullptr, nullptr, true);
        dialog.setResourceManager(&rm);
        FormManager* manager = dialog.getFormManager();
        // The manager owns the form created below, so the test never deletes it; the pointer stays
        // usable until the dialog goes.
        manager->setOwnsForms(true);
        auto* form = new Form();
        form->setResourceManager(&rm);
        ASSERT_TRUE(form->create(1));
        ASSERT_EQ(form->getControls().size(), 12u);
        manager->addForm(form, true);

        std::string message;
        bool matched = false;
        // The script is queued first because doDialog returns only once the dialog has ended. It
        // sends a tick, compares the picture and ends the dialog itself. If it never ran, matched
        // would stay false and the test would fail.
        ws.pushModalScript([&](WINSYS::NativeWindow&) {
            UIA::TimerEventData tick;
            dialog.onEvent(2, &tick);
            const UIA::Picture& p = dialog.getPicture();
            const std::string path = std::string(ZT_TEST_DATA_DIR) + "/form_every_control.png";
            matched = WINSYS::matchGoldenPNG(path, reinterpret_cast<const uint8_t*>(p.getData()), p.getWidth(),
                                             p.getHeight(), size_t(p.getWidth()) * 4, message);
            dialog.endDialog();
        });
        EXPECT_TRUE(dialog.doDialog(UIA::Dialog::CreateData{}));
        EXPECT_TRUE(matched) << message;

        WriteStream back;
        ASSERT_TRUE(form->write(back));
        // Writing after the drawing also proves that opening and drawing the form changed nothing
        // that is stored.
        EXPECT_EQ(back.bytes(), record);
    }
    rm.deInit();
}

}  // namespace
}  // namespace ZT::TGK::TEST
