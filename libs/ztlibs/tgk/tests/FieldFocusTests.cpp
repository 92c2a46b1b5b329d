// Text and value fields under a form manager and its frame: typing ends cleanly whichever goes
// first, the frame or the fields.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TextEditTestSupport.h"
#include "ValueEditControl_TGK.h"

namespace ZT::TGK::TEST {
namespace {

// Counts what a field reports without reading its event data (text and value fields differ).
class EndCounter : public ControlListener {
public:
    bool onControlEvent(uint32_t, uint32_t eventId, ControlEventData*) override
    {
        values += eventId == kListenerValue ? 1 : 0;
        ends += eventId == kListenerEditEnd ? 1 : 0;
        return true;
    }
    int values = 0;
    int ends = 0;
};

ValueEditControl* addValueField(Form& form, EndCounter& counter)
{
    auto* field = new ValueEditControl();
    field->setID(8);
    field->setPosition(GP::Rect(10, 40, 60, 52));
    form.addControl(field);
    field->setMaximum(Value(100.0f));
    field->setValue(Value(42.0f), false, 0, nullptr, true);
    field->addEventListener(&counter);
    return field;
}

// The frame goes first while a field is typing: the field commits once, and nothing of the
// teardown calls back into the frame (a call would reach a half-destroyed object).
TEST_F(TextEditTest, DestroyingTheFrameWhileAFieldIsTypingCommitsIt)
{
    for (const bool valueField : {false, true}) {
        SCOPED_TRACE(valueField ? "value field" : "text field");
        auto* own = new FormManager();
        auto ownFrame = std::make_unique<EditFrame>(own);
        ownFrame->setResourceManager(&rm);
        auto* page = new Form();
        own->setOwnsForms(true);
        own->addForm(page, GP::Rect(0, 0, 200, 100), true);
        page->init();
        EndCounter counter;
        if (valueField) {
            ASSERT_TRUE(addValueField(*page, counter)->startEditMode(GP::Point(12, 42)));
        } else {
            auto* text = new TextEditControl();
            text->setPosition(GP::Rect(10, 10, 90, 22));
            page->addControl(text);
            text->setFontID(kFont10);
            text->setText("abc");
            text->addEventListener(&counter);
            ASSERT_TRUE(text->startEditMode(GP::Point(10, 10)));
            type(*text, "d");
        }
        ASSERT_NE(own->getKeyFocusElement(), nullptr);
        ownFrame.reset();
        EXPECT_EQ(counter.values, 1);
        EXPECT_EQ(counter.ends, 1);
    }
}

// Whatever order fields take and give up the keyboard in, at most one of them is typing.
TEST_F(TextEditTest, OnlyTheFieldHoldingTheKeyboardTypes)
{
    struct Case {
        const char* name;
        bool idleFieldCancelsFirst;  // an idle field gives up a keyboard it does not hold
        bool handOverDirectly;  // the next field takes the keyboard without being selected
    };
    const Case cases[] = {
        {"the next field is selected", false, false},
        {"an idle field cancels in between", true, false},
        {"the keyboard is handed over directly", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EndCounter first, next;
        TextEditControl* typing = addField(80, 12, false, "abc");
        typing->addEventListener(&first);
        TextEditControl* idle = addField(80, 12, false, "x");
        idle->setID(9);
        ValueEditControl* value = addValueField(*form, next);
        ASSERT_TRUE(typing->startEditMode(GP::Point(10, 10)));
        if (c.idleFieldCancelsFirst) {
            idle->cancelEditMode();
            EXPECT_EQ(manager->getKeyFocusElement(), typing);
        }
        if (c.handOverDirectly)
            manager->onControlKeyFocusChanged(*value, true);
        else
            ASSERT_TRUE(value->startEditMode(GP::Point(12, 42)));
        EXPECT_EQ(typing->getEditState(), TextEditControl::eIdle);
        EXPECT_EQ(first.values, 1);
        EXPECT_EQ(first.ends, 1);
        EXPECT_EQ(manager->getKeyFocusElement(), value);
        manager->resetKeyFocusElement();
        for (const uint32_t id : {7u, 8u, 9u})
            form->removeControl(id);
    }
}

}  // namespace
}  // namespace ZT::TGK::TEST
