#pragma once
// One untrusted input as a session with a text field, shared by the fuzz program and by the
// test that replays its corpus. The first byte sets the field up (multi-line, password,
// read-only, skipping spaces, the commit order, alignment), the second and third its size;
// then each operation byte picks what happens next with the bytes after it as arguments:
// typed and composed text, keys with modifiers, presses, moves, releases and double clicks,
// pastes, blink ticks, drawing, text set from outside, ranges an input method sets, and edit
// starts, commits and cancels. Nothing may throw, and after every step the cursor and the
// first visible character stay inside the text. Returns false when an invariant breaks;
// memory faults are left to the sanitizers. The toolkit must be started (Lib::init).
#include <cstdint>
#include <optional>
#include <string>

#include "FormManager_TGK.h"
#include "Form_TGK.h"
#include "Keys_UIA.h"
#include "Picture_UIA.h"
#include "TextEditControl_TGK.h"
#include "WindowingFrame_TGK.h"

namespace ZT::TGK::FUZZ {

// A frame without a window that keeps its own clipboard.
class TextEditFuzzFrame : public WindowingFrame {
public:
    explicit TextEditFuzzFrame(FormManager* manager) : WindowingFrame(nullptr, manager, true) {}
    const UIA::WindowBase* getWindowBase() const override { return nullptr; }
    UIA::WindowBase* getWindowBase() override { return nullptr; }
    bool isFrameNull() const override { return false; }
    void setFrameKeyFocus() override {}
    bool releaseFrameKeyFocus() override { return true; }
    GP::Point getFrameSize() const override { return GP::Point(160, 120); }
    void setFrameSize(const GP::Point&) override {}
    void frameToWindow(GP::Point&) const override {}
    void frameToScreen(GP::Point&) const override {}
    void invalidateFrame() override {}
    void invalidateFrameRect(const GP::Rect&) override {}
    void setFrameCursor(void*) override {}
    void resetFrameCursor() override {}
    void onShowOverlayControl(GP::Rect&) override {}
    void onHideOverlayControl() override {}
    void textInputStart(UIA::TextInputBase*) override {}
    void textInputEnd() override {}
    void textInputResetMarkedRange() override {}
    std::optional<std::string> getTextFromClipboard() const override { return clipboard; }
    void copyToClipboard(const std::string& text) override { clipboard = text; }

    std::optional<std::string> clipboard;
};

class TextEditFuzzInput {
public:
    TextEditFuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool empty() const { return m_at >= m_size; }
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    std::string text()
    {
        const size_t length = byte() % 24;
        std::string s;
        for (size_t i = 0; i < length && !empty(); ++i)
            s.push_back(char(byte()));
        return s;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

inline bool exerciseTextEdit(const uint8_t* data, size_t size)
{
    static constexpr uint32_t kKeys[16] = {
        UIA::kKeyEscape, UIA::kKeyBackspace, UIA::kKeyTab,   UIA::kKeyReturn, UIA::kKeyDelete, UIA::kKeyHome,
        UIA::kKeyEnd,    UIA::kKeyUp,        UIA::kKeyDown,  UIA::kKeyLeft,   UIA::kKeyRight,  'A',
        'C',             'V',                'X',            'Q',
    };
    TextEditFuzzInput in(data, size);
    auto* manager = new FormManager();
    TextEditFuzzFrame frame(manager);
    auto* form = new Form();
    manager->setOwnsForms(true);
    manager->addForm(form, GP::Rect(0, 0, 160, 120), true);
    form->init();

    const uint8_t setup = in.byte();
    auto* field = new TextEditControl();
    field->setID(1);
    field->setPosition(GP::Rect(4, 4, 4 + 8 + in.byte() % 150, 4 + 8 + in.byte() % 110));
    field->setPassword((setup & 2) != 0);
    field->setMultiLine((setup & 1) != 0);
    field->setSkipSpacesAfterWrap((setup & 8) != 0);
    field->setReleaseFocusFirst((setup & 16) == 0);
    field->setHorzAlignment(eAlignment((setup >> 5) % 3));
    form->addControl(field);
    field->setReadOnly((setup & 4) != 0);

    bool ok = true;
    UIA::Picture picture;
    picture.setSize(160, 120, false);
    while (ok && !in.empty()) {
        const uint8_t op = in.byte();
        switch (op % 14) {
        case 0: {
            UIA::TextEventData d;
            d.text = in.text();
            field->onEvent(UIA::kEventText, &d);
            break;
        }
        case 1: {
            UIA::MarkedTextEventData d;
            d.text = in.text();
            field->onEvent(UIA::kEventMarkedText, &d);
            break;
        }
        case 2: {
            const uint8_t k = in.byte();
            UIA::KeyDownEventData d;
            d.key = kKeys[k % 16] | (k & 0x10 ? uint32_t(UIA::kModShift) : 0u) |
                    (k & 0x20 ? uint32_t(UIA::kModCommand) : 0u);
            d.firstPress = (k & 0x40) == 0;
            field->onEvent(UIA::kEventKeyDown, &d);
            break;
        }
        case 3:
        case 4:
        case 5:
        case 6: {
            const int x = int(in.byte()) - 40;
            const int y = int(in.byte()) - 40;
            if (op % 14 == 4) {
                UIA::MouseMoveEventData d;
                d.point = UIA::Point32{x, y};
                field->onEvent(UIA::kEventMouseMove, &d);
            } else {
                UIA::MouseButtonEventData d;
                d.point = UIA::Point32{x, y};
                d.state = op % 14 == 3 ? UIA::kMouseDown : op % 14 == 5 ? UIA::kMouseUp : UIA::kMouseDoubleClick;
                field->onEvent(UIA::kEventMouseButton, &d);
            }
            break;
        }
        case 7: {
            frame.clipboard = in.text();
            UIA::KeyDownEventData d;
            d.key = 'V' | UIA::kModCommand;
            field->onEvent(UIA::kEventKeyDown, &d);
            break;
        }
        case 8: field->onEvent(UIA::kEventTimer, nullptr); break;
        case 9:
            picture.clear(0);
            field->onDraw(picture);
            break;
        case 10: field->setText(in.text()); break;
        case 11: {
            const int32_t start = int32_t(in.byte()) - 8;
            const int32_t length = int32_t(in.byte()) - 8;
            if (op & 0x80)
                field->setMarkedRange({start, length});
            else
                field->setSelectedRange({start, length});
            break;
        }
        case 12:
            field->startEditMode(GP::Point(int(in.byte()), int(in.byte())));
            break;
        default:
            if (op & 0x80)
                field->cancelEditMode();
            else
                field->endEditMode(0, nullptr);
            break;
        }
        const int32_t length = int32_t(field->getText().size());
        ok = field->getCursor() >= -1 && field->getCursor() <= length && field->getFirstVisible() >= 0 &&
             field->getFirstVisible() <= length && field->getEditState() >= 0 && field->getEditState() <= 2;
    }
    // The forms go while the frame is whole.
    manager->resetForms();
    return ok;
}

}  // namespace ZT::TGK::FUZZ
