// A form holding one control of every display kind written, read back and written again byte
// for byte. With ZT_TGK_SEED_OUT set, the written record is also stored there (how the form
// fuzz corpus got its seed holding these controls).
#include <gtest/gtest.h>

#include <memory>

#include "FormTestSupport.h"
#include "Form_TGK.h"
#include "LabelControl_TGK.h"
#include "LevelMonitorControl_TGK.h"
#include "ScopeControl_TGK.h"
#include "ShadeAreaControl_TGK.h"
#include "TgkTestSupport.h"

namespace ZT::TGK::TEST {
namespace {

using ControlFormRoundTripTest = ToolkitTest;

// Sends a form through write, read and write without a window or resources. Typed checks on the
// form read back come before the byte comparison, so a lost field is named and does not just show
// as differing bytes. Names with several spellings are mixed on purpose in the list, since equal
// bytes also require each control to keep the name it was created under.
TEST_F(ControlFormRoundTripTest, EveryDisplayControlKindWritesBackIdentically)
{
    Form form;
    form.getBackground().setColour(0xFF202020);
    auto add = [&form](const char* name, uint32_t id, const GP::Rect& rect) {
        Control* c = Control::createObject(name);
        // EXPECT is used because ASSERT needs a function returning void, and this lambda returns
        // the control.
        EXPECT_NE(c, nullptr) << name;
        c->setID(id);
        c->setPosition(rect);
        form.addControl(c);
        return c;
    };
    auto* label = dynamic_cast<LabelControl*>(add("Label", 1, GP::Rect(2, 2, 80, 16)));
    ASSERT_NE(label, nullptr);
    label->setText("Gain\nLine 2");
    label->setHorzAlignment(eAlignCentre);
    auto* shade = dynamic_cast<ShadeAreaControl*>(add("Shade Area", 2, GP::Rect(0, 20, 40, 40)));
    ASSERT_NE(shade, nullptr);
    shade->setColour(0x80000000);
    // This control and the last one keep their defaults, so unset fields take part as well.
    add("levelMonitor.dll", 3, GP::Rect(50, 20, 60, 60));
    auto* scope = dynamic_cast<ScopeControl*>(add("Scope", 4, GP::Rect(0, 60, 100, 101)));
    ASSERT_NE(scope, nullptr);
    scope->setStyle(ScopeControl::eMiddleBarsAndLine);
    add("ShadeArea", 5, GP::Rect(90, 0, 100, 10));

    WriteStream first;
    ASSERT_TRUE(form.write(first));
    Form back;
    ReadStream in(first.bytes());
    ASSERT_TRUE(back.read(in));
    ASSERT_EQ(back.getControls().size(), 5u);
    auto* label2 = dynamic_cast<LabelControl*>(back.getControl(1));
    ASSERT_NE(label2, nullptr);
    EXPECT_EQ(label2->getText(), "Gain\nLine 2");
    // The count of 2 shows that the text read back was split again at its newline.
    EXPECT_EQ(label2->getPanel().getLineCount(), 2);
    EXPECT_EQ(dynamic_cast<ShadeAreaControl*>(back.getControl(2))->getColour(), 0x80000000u);
    EXPECT_NE(dynamic_cast<LevelMonitorControl*>(back.getControl(3)), nullptr);
    EXPECT_EQ(dynamic_cast<ScopeControl*>(back.getControl(4))->getStyle(), uint32_t(ScopeControl::eMiddleBarsAndLine));
    WriteStream second;
    ASSERT_TRUE(back.write(second));
    EXPECT_EQ(second.bytes(), first.bytes());

    writeSeedWhenAsked(first.bytes());
}

}  // namespace
}  // namespace ZT::TGK::TEST
