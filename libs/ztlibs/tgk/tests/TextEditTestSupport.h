/*
 * Builds a live form with text fields and drives them without a window: the helpers pack keys,
 * typed text, marked text, mouse moves and drops into event structs and pass them straight to the
 * field's onEvent. What the field does in return is read from the field itself or from the frame,
 * the recorder and the drag delegate, whose public members tests also fill to supply input. SetUp
 * must have run before addField, and the field must be in edit mode, usually through editAtEnd,
 * before keys or text are sent to it.
 */
#pragma once
// A text field in a form of a form manager whose frame records text input and keeps its own
// clipboard, with fixed-width picture fonts (6 pixels a character; 10, 20 and 5 pixels high)
// and a listener that records what the field reports.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DragDropDelegate_UIA.h"
#include "FormManager_TGK.h"
#include "Form_TGK.h"
#include "Init_TGK.h"
#include "Keys_UIA.h"
#include "ResourceManager_TGK.h"
#include "TextEditControl_TGK.h"
#include "TgkTestSupport.h"
#include "WindowlessFrame.h"

namespace ZT::TGK::TEST {

// Expected values in the tests rest on this width: a field 60 pixels wide holds 10 characters, one
// of 80 holds 13 (78 pixels).
constexpr int kGlyphWidth = 6;
constexpr uint32_t kGlyphColour = 0xFF102030;
constexpr uint32_t kFont10 = 1, kFont20 = 2, kFont5 = 3;

class EditFrame : public WindowlessFrame {
public:
    explicit EditFrame(FormManager* manager) : WindowlessFrame(manager, GP::Point(200, 100), false) {}
    void textInputStart(UIA::TextInputBase* element) override { client = element; }
    void textInputEnd() override
    {
        client = nullptr;
        ++inputEnds;
    }
    void textInputResetMarkedRange() override { ++markedResets; }
    std::optional<std::string> getTextFromClipboard() const override { return clipboard; }
    void copyToClipboard(const std::string& text) override { clipboard = text; }

    UIA::TextInputBase* client = nullptr;
    int inputEnds = 0;
    int markedResets = 0;
    // Holds no value until a test sets it or the field copies, so a paste before that gets nullopt
    // rather than an empty string.
    std::optional<std::string> clipboard;
};

struct Reported {
    uint32_t id;
    uint32_t event;  // the platform event behind it (0 for 100006)
    std::string text;  // 100001 only
    bool operator==(const Reported&) const = default;
};

// Lets gtest print a readable value when a comparison fails; it must stay in the namespace of
// Reported to be found.
inline std::ostream& operator<<(std::ostream& os, const Reported& r)
{
    return os << "{" << r.id << ", " << r.event << ", \"" << r.text << "\"}";
}

class Recorder : public ControlListener {
public:
    bool onControlEvent(uint32_t, uint32_t eventId, ControlEventData* data) override
    {
        // An event may come without data; it is then recorded with event 0 and empty text.
        Reported r{eventId, data != nullptr ? data->event : 0, ""};
        // The downcast is made for this id alone, since other events may carry a different data
        // type.
        if (eventId == kListenerValue && data != nullptr)
            r.text = static_cast<TextControlEventData*>(data)->text;
        // Highlight reports are left out, so tests that compare the whole list need not account
        // for them.
        if (eventId != kListenerHighlight)
            events.push_back(r);
        return true;
    }
    size_t count(uint32_t id) const
    {
        size_t n = 0;
        for (const Reported& r : events)
            n += r.id == id ? 1 : 0;
        return n;
    }
    std::vector<Reported> events;
};

// Drops and drags through a delegate of the test's own.
class TestDragDelegate : public UIA::IDragDropDelegate {
public:
    bool getFormat(const UIA::DragEventData&, UIA::ClipBoardFormat&) const override { return false; }
    bool containsFormat(const UIA::DragEventData&, const UIA::ClipBoardFormatHandle&) const override { return false; }
    UIA::DragDropData* getFormat(const UIA::DragEventData&, const UIA::DragDropFormat&) const override
    {
        return nullptr;
    }
    bool containsFormat(const UIA::DragEventData&, const UIA::DragDropFormat&) const override { return false; }
    std::optional<std::vector<boost::filesystem::path>> getExternalFileList(const UIA::DragEventData&) const override
    {
        return std::nullopt;
    }
    // With no value in text this returns nullopt, in agreement with isExternalText, which then
    // answers false.
    std::optional<std::string> getExternalText(const UIA::DragEventData&) const override { return *text; }
    UIA::DragDropData* getInternalDragDropData(const UIA::DragEventData&) const override { return nullptr; }
    bool isExternalText(const UIA::DragEventData&) const override { return text->has_value(); }
    bool isExternalFileList(const UIA::DragEventData&) const override { return false; }
    uint32_t registerDNDFormat(const char*) const override { return 0; }
    void DoAsyncDragText(const std::string& s, uint32_t, UIA::DragImagePtr, UIA::DragFinishedCallback) const override
    {
        // Only the text is noted: no drag runs and the finished callback is not called.
        dragged->push_back(s);
    }
    void DoAsyncDrag(std::shared_ptr<UIA::DragDropData>, uint32_t, UIA::WindowBase*, UIA::DragImagePtr,
                     UIA::DragFinishedCallback) const override
    {
    }
    void DoAsyncDragWithCallback(UIA::EventTarget*, std::shared_ptr<UIA::DragDropData>, uint32_t, UIA::WindowBase*,
                                 UIA::DragImagePtr, UIA::DragFinishedCallback) const override
    {
    }
    void* getOSHandle(const UIA::DragEventData&) const override { return nullptr; }

    // Held through a pointer so that the const overrides can reach and change the contents; a test
    // assigns *delegate->text before it drops.
    std::shared_ptr<std::optional<std::string>> text = std::make_shared<std::optional<std::string>>();
    std::shared_ptr<std::vector<std::string>> dragged = std::make_shared<std::vector<std::string>>();
};

class TextEditTest : public ResourceTest {
protected:
    void SetUp() override
    {
        ResourceTest::SetUp();
        // A fatal failure here leaves SetUp early and gtest skips the test body, but TearDown
        // still runs and must cope with a frame that was never made.
        ASSERT_TRUE(Lib::init());
        const std::pair<uint32_t, int> fonts[] = {{kFont10, 10}, {kFont20, 20}, {kFont5, 5}};
        for (const auto& [id, height] : fonts) {
            // Each glyph is a block whose last column is clear, so a background shows there.
            add("XTGA", 30 + id, tgaFile(256 * kGlyphWidth, height, [](int x, int) {
                    // The strip is 256 * 6 = 1536 pixels wide; columns 5, 11, 17 and so on are
                    // clear, the five before each are coloured.
                    return x % kGlyphWidth == kGlyphWidth - 1 ? 0u : kGlyphColour;
                }));
            FontRecord font;
            font.mode = 0;
            // Must match the id the picture was added under: fonts 1, 2 and 3 use pictures 31, 32
            // and 33.
            font.standardPicture = 30 + id;
            add("FNT ", id, font.bytes());
        }
        add("PM  ", 1, tableRecord(3, {}));
        add("FM  ", 1, tableRecord(3, {}));
        install();
        ASSERT_TRUE(rm.init(1, 1));
        manager = new FormManager();
        frame = std::make_unique<EditFrame>(manager);
        frame->setResourceManager(&rm);
        form = new Form();
        // The manager takes over the form, so the fixture keeps a plain pointer to it and must not
        // delete it.
        manager->setOwnsForms(true);
        manager->addForm(form, GP::Rect(0, 0, 200, 100), true);
        form->init();
    }
    void TearDown() override
    {
        // The frame goes first because it was given a pointer to rm; the rest is undone in the
        // reverse order of SetUp.
        frame.reset();
        rm.deInit();
        Lib::deInit();
        ResourceTest::TearDown();
    }
    // A field of the given size at (10, 10) with a 10-pixel font and no text borders.
    TextEditControl* addField(int width, int height, bool multiLine, const std::string& text = "",
                              uint32_t fontId = kFont10)
    {
        auto* field = new TextEditControl();
        // Every field gets the same id, so a test that adds fields in a loop removes each by its
        // id before adding the next.
        field->setID(7);
        // The rectangle takes edges, not sizes: a width of 180 and a height of 12 give (10, 10,
        // 190, 22).
        field->setPosition(GP::Rect(10, 10, 10 + width, 10 + height));
        field->getPanel().setTextBorders(0, 0, 0, 0);
        field->setMultiLine(multiLine);
        form->addControl(field);
        field->setFontID(fontId);
        field->setText(text);
        // Added last, so nothing the setup above may report ends up in the recorder.
        field->addEventListener(&recorder);
        return field;
    }
    static UIA::KeyDownEventData key(uint32_t code, uint32_t modifiers = 0, bool firstPress = true)
    {
        UIA::KeyDownEventData d;
        // Key and modifiers share one value, so Command+V is 'V' | kModCommand.
        d.key = code | modifiers;
        d.firstPress = firstPress;
        return d;
    }
    static bool sendKey(TextEditControl& field, uint32_t code, uint32_t modifiers = 0)
    {
        UIA::KeyDownEventData d = key(code, modifiers);
        return field.onEvent(UIA::kEventKeyDown, &d);
    }
    static void type(TextEditControl& field, const std::string& text)
    {
        UIA::TextEventData d;
        // The whole string arrives in one event, not one per character, so a length limit has to
        // cut within it.
        d.text = text;
        field.onEvent(UIA::kEventText, &d);
    }
    static void mark(TextEditControl& field, const std::string& text)
    {
        UIA::MarkedTextEventData d;
        d.text = text;
        field.onEvent(UIA::kEventMarkedText, &d);
    }
    static void mouse(TextEditControl& field, int x, int y, UIA::eMouseButtonState state)
    {
        UIA::MouseButtonEventData d;
        d.point = UIA::Point32{x, y};
        d.state = state;
        field.onEvent(UIA::kEventMouseButton, &d);
    }
    static void moveMouse(TextEditControl& field, int x, int y)
    {
        UIA::MouseMoveEventData d;
        d.point = UIA::Point32{x, y};
        field.onEvent(UIA::kEventMouseMove, &d);
    }
    // Puts the field into editing with the cursor at the text end.
    static void editAtEnd(TextEditControl& field)
    {
        // A failed assertion returns from this helper only; the calling test goes on.
        ASSERT_TRUE(field.startEditMode(GP::Point(field.getPosition().left, field.getPosition().top)));
        sendKey(field, UIA::kKeyEnd, UIA::kModCommand);
        // The cursor counts bytes, not characters: after "aü" it stands at 3.
        ASSERT_EQ(field.getCursor(), int32_t(field.getText().size()));
    }

    ResourceManager rm;
    FormManager* manager = nullptr;
    std::unique_ptr<EditFrame> frame;
    Form* form = nullptr;
    Recorder recorder;
};

// A field's fixture with a drag delegate whose text a drop brings.
class TextEditDragTest : public TextEditTest {
protected:
    void SetUp() override
    {
        TextEditTest::SetUp();
        auto owned = std::make_unique<TestDragDelegate>();
        // The raw pointer is taken before the move, which leaves owned empty.
        delegate = owned.get();
        UIA::setDragDropDelegate(std::move(owned));
    }
    void TearDown() override
    {
        // This gives up the delegate while the library is still up; the delegate pointer must not
        // be used afterwards.
        UIA::setDragDropDelegate(nullptr);
        TextEditTest::TearDown();
    }
    bool drop(TextEditControl& field, int x, int y)
    {
        UIA::DragDropReceiveEventData d;
        // The event carries only the point; the field gets the dropped text by asking the
        // delegate.
        d.point = UIA::Point32{x, y};
        return field.onEvent(UIA::kEventDrop, &d);
    }
    TestDragDelegate* delegate = nullptr;
};

}  // namespace ZT::TGK::TEST
