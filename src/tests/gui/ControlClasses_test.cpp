// The framework's control classes in the toolkit's class table, the label font helper, and the
// component view's bindings of the real framework controls.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../CompTestSupport.h"
#include "ComponentUI_EFK.h"
#include "ControlClasses_EFK.h"
#include "Form_TGK.h"
#include "Init_TGK.h"
#include "LabelControl_TGK.h"
#include "OstraFontHelper_EFK.h"
#include "RealtimeAudioDisplayControl_EFK.h"
#include "ResourceManager_TGK.h"
#include "SelectorControlEFKSplitRange_EFK.h"
#include "SelectorControlEFK_EFK.h"
#include "SwitchControlEFK_EFK.h"
#include "ValueEditControlEFK_EFK.h"
#include "XYControl_EFK.h"

namespace ZT::EFK::TEST {
namespace {

// The cast alone would also accept a class derived from C, so the class name must match the
// requested one as well. An unknown name gives null, the cast then fails, and the short circuit
// keeps getClassName from being called on it.
template <class C>
bool creates(const char* name)
{
    std::unique_ptr<ZT::TGK::Control> control(ZT::TGK::Control::createObject(name));
    return dynamic_cast<C*>(control.get()) != nullptr && control->getClassName() == name;
}

TEST(ControlClasses, EachRegisteredNameCreatesItsClassInOrder)
{
    ASSERT_TRUE(ZT::TGK::Lib::init());
    // The table may hold entries before the call, so only those appended after this count are
    // compared, in the order they were registered.
    const size_t before = ZT::TGK::Control::getControlClasses().size();
    GUI::registerControlClasses();
    const auto& table = ZT::TGK::Control::getControlClasses();
    std::vector<std::string> names;
    for (size_t i = before; i < table.size(); ++i) names.push_back(table[i].name);
    EXPECT_EQ(names, (std::vector<std::string>{"SelectorControlEFK", "SelectorControlEFKSplitRange",
                                               "SwitchControlEFK", "RealtimeAudioDisplayControl", "XYControl",
                                               "ValueEditControlEFK"}));
    EXPECT_TRUE(creates<GUI::SelectorControlEFK>("SelectorControlEFK"));
    // The line above shows that the name half passes for this object, so the false here comes from
    // the cast: the plain selector name must not build the split range class.
    EXPECT_FALSE(creates<GUI::SelectorControlEFKSplitRange>("SelectorControlEFK"));
    EXPECT_TRUE(creates<GUI::SelectorControlEFKSplitRange>("SelectorControlEFKSplitRange"));
    EXPECT_TRUE(creates<GUI::SwitchControlEFK>("SwitchControlEFK"));
    EXPECT_TRUE(creates<GUI::XYControl>("XYControl"));
    {
        // This one is created by hand because its address is needed. Casting to void* yields the
        // start of the complete object, whatever the offset of its Control base, and that address
        // must be a multiple of 16.
        std::unique_ptr<ZT::TGK::Control> display(ZT::TGK::Control::createObject("RealtimeAudioDisplayControl"));
        ASSERT_NE(dynamic_cast<GUI::RealtimeAudioDisplayControl*>(display.get()), nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(dynamic_cast<void*>(display.get())) % 16, 0u);
    }
    EXPECT_TRUE(creates<GUI::ValueEditControlEFK>("ValueEditControlEFK"));
    // The name differs from a registered one only in its last letter, so lookup has to be exact
    // and a miss returns null.
    EXPECT_EQ(ZT::TGK::Control::createObject("SelectorControlEFX"), nullptr);
    ZT::TGK::Lib::deInit();
}

// A font table that hands out fonts of its own and counts each use.
class CountingFontManager : public ZT::TGK::FontManager {
public:
    using FontManager::FontManager;
    // A font is made on the first request for an id and shared by later ones, while each request
    // counts as a use. The map owns the fonts, so callers get a plain pointer that must not
    // outlive this manager.
    ZT::TGK::Font* allocResource(unsigned id, bool) override
    {
        ++uses[id];
        auto& font = fonts[id];
        if (!font) font = std::make_unique<ZT::TGK::Font>();
        return font.get();
    }
    // Only the count drops; the font stays in the map. A release with no matching request would
    // leave a negative count, so surplus releases show up too.
    bool releaseResource(unsigned id) override
    {
        --uses[id];
        return true;
    }
    std::map<unsigned, int> uses;
    std::map<unsigned, std::unique_ptr<ZT::TGK::Font>> fonts;
};

class CountingResources : public ZT::TGK::ResourceManager {
public:
    // The pointer is noted before ownership passes to the caller, which lets a test read the
    // counts afterwards.
    std::unique_ptr<ZT::TGK::FontManager> createFontManager(ZT::TGK::PictureManager* pictures) override
    {
        auto manager = std::make_unique<CountingFontManager>(pictures);
        fonts = manager.get();
        return manager;
    }
    CountingFontManager* fonts = nullptr;
};

class Labels : public ZT::TGK::Form, public APP::OstraFontHelper {};

TEST(OstraFontHelper, ReleasesWhatItMadeThroughItsManagerOnly)
{
    CountingResources resources;
    ASSERT_TRUE(resources.init(0, 0));
    CountingFontManager& fonts = *resources.fonts;
    {
        Labels form;
        // Two managers are set because they serve different ends: fonts are requested through the
        // form's resources, but given back through the one handed to the helper. The second block
        // sets only the first.
        form.setResourceManager(&resources);
        form.setOstraFontManager(&fonts);
        const uint32_t text = 0xFF102030, selected = 0xFFFFFFFF, background = 0xFF0000FF;
        form.initOstraFont(form, 7, 13, text, selected, background, 42);
        // The same id again adds a use, not a font, so two releases are owed for one object.
        form.initOstraFont(form, 7, 13, text, selected, background, 42);
        form.initOstraFont(form, 0, 13, text, selected, background, 42);  // no font to make
        ASSERT_EQ(form.getFonts().size(), 3u);
        EXPECT_EQ(fonts.uses[7], 2);
        const ZT::TGK::Font& font = *fonts.fonts[7];
        EXPECT_EQ(font.getMode(), ZT::TGK::Font::eTrueType);
        EXPECT_EQ(font.getStandardTrueTypeID(), 42u);
        EXPECT_EQ(font.getSelectionTrueTypeID(), 0u);
        EXPECT_EQ(font.getFontHeight(), 13);
        EXPECT_EQ(font.getTextColor(), text);
        EXPECT_EQ(font.getCursorColor(), text);
        EXPECT_EQ(font.getSelectedTextColor(), selected);
        EXPECT_EQ(font.getSelectionBGColor(), background);
        // The call with id 0 still adds an entry to the form's list, but that entry holds no font.
        EXPECT_EQ(form.getFonts().back()->get(), nullptr);
    }
    EXPECT_EQ(fonts.uses[7], 0);
    {
        Labels form;  // no manager given to the helper: nothing is released
        form.setResourceManager(&resources);
        form.initOstraFont(form, 7, 13, 0, 0, 0, 42);
    }
    // The count was back at 0, the second form requested font 7 once and its destruction released
    // nothing, which leaves 1.
    EXPECT_EQ(fonts.uses[7], 1);
    resources.deInit();
}

TEST(ComponentViewBindings, ConnectsTheFrameworkSelectorSwitchAndValueLabel)
{
    ASSERT_TRUE(ZT::TGK::Lib::init());
    Instance instance;
    ASSERT_TRUE(instance.ok);
    {
        COMP::ComponentUI view(instance.comp);
        // The ID is set before the control is added, since the connect calls below refer to
        // controls by that number.
        auto add = [&](ZT::TGK::Control* control, uint32_t id) {
            control->setID(id);
            view.addControl(control);
        };
        add(new GUI::SelectorControlEFK(), 1);
        add(new GUI::SwitchControlEFK(), 2);
        auto* label = new ZT::TGK::LabelControl();
        label->setText("Gain");
        add(label, 3);
        view.init();
        COMP::ComponentUI::ConnectParameterPoller<GUI::SelectorControlEFK>::connect(&view, 1, "GAIN");
        COMP::ComponentUI::ConnectParameterPoller<GUI::SwitchControlEFK>::connect(&view, 2, "MODE");
        // Control 1 is a selector, not a switch, so this call must connect nothing: the poller
        // count stays at 2 and the knob keeps GAIN.
        COMP::ComponentUI::ConnectParameterPoller<GUI::SwitchControlEFK>::connect(&view, 1, "MODE");
        // The label's ID comes first, then the selector's. The text the label has at this point,
        // "Gain", becomes the selector's default label text.
        view.connectLabelToSelectorEFK(3, 1);
        auto* knob = dynamic_cast<GUI::SelectorControlEFK*>(view.getControl(1));
        auto* sw = dynamic_cast<GUI::SwitchControlEFK*>(view.getControl(2));
        EXPECT_EQ(view.getPollerCount(), 2u);
        EXPECT_EQ(knob->getParameter(), &instance.param("GAIN"));
        EXPECT_EQ(sw->getParameter(), &instance.param("MODE"));
        EXPECT_EQ(knob->getValueLabel(), label);
        EXPECT_EQ(knob->getValueLabelDefaultText(), "Gain");
        EXPECT_EQ(knob->getAutomationID(0u), instance.param("GAIN").getAutomationIndex());
        view.deInit();
    }
    // Checked once the view is gone: a bit still set would mean that a poller had stayed
    // subscribed to the parameter.
    EXPECT_EQ(instance.param("GAIN").getSubscriberMask(), 0u);
    ZT::TGK::Lib::deInit();
}

}  // namespace
}  // namespace ZT::EFK::TEST
