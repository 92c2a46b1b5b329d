// Links are bound once and refreshed on visibility and on timer ticks.
#include <gtest/gtest.h>

#include "Init_TGK.h"
#include "ParameterLinkForm_AB.h"

namespace ZT::AB::TEST {
namespace {

// Counts both callbacks and keeps the arguments of the last link() call, so a repeated binding
// shows up in the count and not in the pointers.
class CountingLink : public ZT::AB::ParameterLink {
public:
    void link(ZT::AB::ParameterLinkForm& f, ZT::AB::IInstrument* i) override
    {
        ++links;
        form = &f;
        instrument = i;
    }
    void update() override { ++updates; }
    int links = 0;
    int updates = 0;
    ZT::AB::ParameterLinkForm* form = nullptr;
    ZT::AB::IInstrument* instrument = nullptr;
};

class LinkForm : public ZT::AB::ParameterLinkForm {
public:
    using ParameterLinkForm::setInstrument;
};

class ParameterLinkFormTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, while TearDown() still runs.
    void SetUp() override { ASSERT_TRUE(ZT::TGK::Lib::init()); }
    void TearDown() override { ZT::TGK::Lib::deInit(); }
};

TEST_F(ParameterLinkFormTest, BindsEachLinkOnceWithTheFormAndInstrument)
{
    LinkForm form;
    CountingLink a, b;
    form.addParameterLink(&a);
    form.addParameterLink(&b);
    auto* instrument = reinterpret_cast<ZT::AB::IInstrument*>(&form);  // only compared
    form.setInstrument(instrument);
    form.init();
    // The second init() must leave the existing bindings alone; binding again would raise both
    // counts to 2.
    form.init();
    EXPECT_EQ(a.links, 1);
    EXPECT_EQ(b.links, 1);
    EXPECT_EQ(a.form, &form);
    EXPECT_EQ(b.instrument, instrument);
}

TEST_F(ParameterLinkFormTest, RefreshesOnShowOnlyWithAnInstrumentAndOnEveryTimerTick)
{
    LinkForm form;
    CountingLink link;
    form.addParameterLink(&link);
    form.init();
    form.setVisible(true);
    EXPECT_EQ(link.updates, 0);  // no instrument yet

    form.setVisible(false);
    ZT::UIA::TimerEventData tick;
    // The form is hidden and has no instrument, so the tick alone takes the count from 0 to 1.
    form.onEvent(ZT::UIA::kEventTimer, &tick);
    EXPECT_EQ(link.updates, 1);  // hidden forms refresh on ticks too

    form.setInstrument(reinterpret_cast<ZT::AB::IInstrument*>(&form));
    // The form was hidden above, so this is a real change to visible and takes the count from 1 to
    // 2; a further refresh by setInstrument() would make it 3.
    form.setVisible(true);
    EXPECT_EQ(link.updates, 2);
}

}  // namespace
}  // namespace ZT::AB::TEST
