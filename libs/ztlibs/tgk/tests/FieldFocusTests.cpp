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

}  // namespace
}  // namespace ZT::TGK::TEST
