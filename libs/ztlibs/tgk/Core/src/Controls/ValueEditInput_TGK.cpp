// The value field's input and drawing: dragging, the double-click reset, stepping keys, typing
// with its cursor and selection, the clipboard, and the drawing of both the shown value and
// the text being typed.
#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

#include "ClipScope_TGK.h"
#include "EventData_UIA.h"
#include "FormManager_TGK.h"
#include "Form_TGK.h"
#include "Frame_TGK.h"
#include "Keys_UIA.h"
#include "Utf8Step_TGK.h"
#include "ValueEditControl_TGK.h"

namespace ZT::TGK {

namespace {

// Typed and pasted text: only the part before the first control or non-ASCII byte.
std::string valueTypingRule(const std::string& text)
{
    size_t n = 0;
    while (n < text.size()) {
        // A tab, a line feed or a byte of a multi-byte UTF-8 character ends the accepted part, so
        // "12\n3" gives "12". Text that starts with such a byte gives an empty string.
        const auto c = static_cast<unsigned char>(text[n]);
        if (c < 0x20 || c > 0x7F)
            break;
        ++n;
    }
    return text.substr(0, n);
}

// Width of the text's first line, or 8 pixels per byte without a font.
int32_t valueTextWidth(const Font* font, const char* text, int32_t length)
{
    if (length <= 0)
        return 0;
    return font != nullptr ? font->getStringWidth(text, length) : 8 * length;
}

// Counts the bytes from the offset up to the next line feed or the end of the text. For "12\n34"
// it gives 2 from offset 0 and 2 from offset 3. The offset must not lie beyond the end, or the
// unsigned subtraction would wrap.
int32_t firstLineLength(const std::string& text, int32_t from)
{
    const size_t lf = text.find('\n', size_t(from));
    return int32_t((lf == std::string::npos ? text.size() : lf) - size_t(from));
}

}  // namespace

// Capture loss and the timer are answered here and do not reach Control::onEvent. Other events go
// to the base first, and then mouse ids 1000 to 1099 and key ids 1100 to 1199 go on to the two
// virtual handlers, if they carry data.
bool ValueEditControl::onEvent(uint32_t id, UIA::EventData* data)
{
    if (id == kEventCaptureLost) {
        releaseCapture();
        // A drag whose capture was taken away ends here: nothing else would end its gesture.
        if (m_iEditState == eDragging)
            endDrag(id, nullptr);
        return true;
    }
    if (id == UIA::kEventTimer) {
        // The timer blinks the cursor by flipping the flag that drawValueTextLine reads. An idle
        // field shows no cursor and needs no redraw.
        if (m_iEditState != eIdle) {
            m_bCursorShown = !m_bCursorShown;
            invalidate(0);
        }
        return true;
    }
    bool handled = Control::onEvent(id, data);
    // The handler stands before "|| handled" so that it still runs when the base has already
    // reported the event as handled.
    if (id >= 1000 && id <= 1099 && data != nullptr)
        handled = onMouseEvent(id, static_cast<UIA::MouseEventData*>(data)) || handled;
    else if (id >= 1100 && id <= 1199 && data != nullptr)
        handled = onKeyEvent(id, data) || handled;
    return handled;
}

bool ValueEditControl::onMouseEvent(uint32_t id, UIA::MouseEventData* data)
{
    if (id == UIA::kEventMouseButton)
        return onMouseButton(static_cast<UIA::MouseButtonEventData*>(data));
    if (id == UIA::kEventMouseMove)
        return onMouseMove(static_cast<UIA::MouseMoveEventData*>(data));
    return false;
}

// Climbs from the form to its top container, which must be a FormManager to lead to the frame. A
// missing step gives null, and the clipboard methods then do nothing.
Frame* ValueEditControl::frame() const
{
    Form* form = getForm();
    FormContainer* container = form != nullptr ? form->getFormContainer() : nullptr;
    FormContainer* top = container != nullptr ? container->getManagerContainer() : nullptr;
    auto* manager = dynamic_cast<FormManager*>(top);
    return manager != nullptr ? manager->getFrame() : nullptr;
}

void ValueEditControl::captureMouse()
{
    setMouseCapture();
}

// Asks first whether the capture is held, because endDrag also comes here after the capture has
// already been taken away.
void ValueEditControl::releaseCapture()
{
    if (hasMouseCapture())
        releaseMouseCapture();
}

// Opens a gesture only when none is open, so listeners get no second begin inside a running one.
void ValueEditControl::beginGesture(uint32_t eventId, UIA::EventData* data)
{
    if (getEditDepth() == 0)
        startEdit(eventId, data);
}

void ValueEditControl::endGesture(uint32_t eventId, UIA::EventData* data)
{
    const uint32_t depth = getEditDepth();
    // Without an open gesture there is nothing to close, and listeners must not get an end that
    // had no begin.
    if (depth == 0)
        return;
    if (depth > 1)
        setEditDepth(depth - 1);
    else
        endEdit(eventId, data);
}

// The anchor is 0 and the end is the text's size, while the cursor goes to the front. With the
// cursor at 0, drawing scrolls a long text back to its beginning.
void ValueEditControl::selectAllText()
{
    m_iSelAnchor = 0;
    m_iSelEnd = int32_t(std::min<size_t>(getText().size(), INT32_MAX));
    m_iCursor = 0;
}

// Enters typing and opens its gesture. The caller sets the cursor and the selection beforehand, as
// selectAllText or a mouse selection does.
void ValueEditControl::beginTyping(uint32_t eventId, UIA::EventData* data)
{
    // Escape restores this text, so it has to be taken before the first typed change reaches the
    // panel.
    m_savedText = getText();
    m_iEditState = eTyping;
    if (Form* form = getForm()) {
        form->onControlSelected(*this, true);
        form->onControlKeyFocusChanged(*this, true);
    }
    beginGesture(eventId, data);
}

bool ValueEditControl::startEditMode(const GP::Point& point)
{
    const GP::Rect& r = getPosition();
    // The right and bottom edges are outside: a control from 10 to 50 accepts x from 10 to 49. An
    // empty rectangle accepts no point.
    if (r.isEmpty() || point.x < r.left || point.x >= r.right || point.y < r.top || point.y >= r.bottom)
        return false;
    // A field that is already typing keeps its text, cursor and selection, and the call still
    // returns true.
    if (m_iEditState != eTyping) {
        selectAllText();
        beginTyping(0, nullptr);
        invalidate(0);
    }
    return true;
}

void ValueEditControl::endDrag(uint32_t eventId, UIA::EventData* data)
{
    // The final notice goes out while the gesture is still open, so listeners receive it before
    // the edit end.
    notifyValue(eventId, data, true);
    releaseCapture();
    m_iEditState = eIdle;
    endGesture(eventId, data);
}

// A state machine over the edit state. With a slider mode, a press starts a drag. Without one, and
// with click-to-edit on, a press starts a selection whose release leads into typing. With neither,
// a left double click may reset the value to zero.
bool ValueEditControl::onMouseButton(UIA::MouseButtonEventData* mouse)
{
    const bool left = mouse->button == UIA::kMouseLeft;
    const bool doubleClick = mouse->state == UIA::kMouseDoubleClick;
    const bool press = mouse->state == UIA::kMouseDown;
    const bool release = mouse->state == UIA::kMouseUp;
    switch (m_iEditState) {
    case eIdle:
        if (m_iSliderMode != eNoDrag) {
            if (left && doubleClick) {
                if (m_bClickToEdit) {
                    selectAllText();
                    beginTyping(UIA::kEventMouseButton, mouse);
                    invalidate(0);
                }
            } else if (press) {
                m_iEditState = eDragging;
                captureMouse();
                // The start point and the start value form the anchor from which dragStep computes
                // each new value.
                m_dragStartPoint = GP::Point(mouse->point.x, mouse->point.y);
                m_dragStartValue = m_value;
                m_bFineDrag = false;
                beginGesture(UIA::kEventMouseButton, mouse);
            }
        } else if (m_bClickToEdit) {
            if (press) {
                // No gesture is opened yet. The release moves on to typing, and beginTyping opens
                // the gesture then.
                m_iEditState = eSelecting;
                setCursorPosFromPixel(mouse->point.x);
                clearSelection();
                captureMouse();
                invalidate(0);
            }
        } else if (left && doubleClick) {
            // The reset needs a range with zero strictly inside it and a value other than zero. In
            // a range of -12 to 12 the value 3 becomes 0, while a range of 0 to 1 is left alone
            // because its minimum is not below zero. Modes other than float, integer and double
            // have no reset.
            bool reset = false;
            if (m_eMode == eValueFloat)
                reset = m_minimum.getFloat() < 0.0f && m_maximum.getFloat() > 0.0f && m_value.getFloat() != 0.0f;
            else if (m_eMode == eValueInteger)
                reset = m_minimum.getInt() < 0 && m_maximum.getInt() > 0 && m_value.getInt() != 0;
            else if (m_eMode == eValueDouble)
                reset = m_minimum.getDouble() < 0.0 && m_maximum.getDouble() > 0.0 && m_value.getDouble() != 0.0;
            if (reset)
                setValue(Value::zero(m_eMode), true, UIA::kEventMouseButton, mouse, true);
        }
        break;
    case eTyping:
        if (!left)
            break;
        if (doubleClick) {
            selectAllText();
            invalidate(0);
        } else if (press) {
            // A press while typing starts a new selection inside the running gesture. The typed
            // text and the saved text both stay.
            m_iEditState = eSelecting;
            setCursorPosFromPixel(mouse->point.x);
            clearSelection();
            captureMouse();
            invalidate(0);
        }
        break;
    case eSelecting:
        if ((left && doubleClick) || release) {
            if (release) {
                m_iSelEnd = m_iCursor;
                releaseCapture();
            } else {
                selectAllText();
            }
            // An open gesture means the selection began during typing. Calling beginTyping again
            // would overwrite the saved text with the half-typed one, and Escape could no longer
            // bring back the original.
            if (getEditDepth() != 0)
                m_iEditState = eTyping;
            else
                beginTyping(UIA::kEventMouseButton, mouse);
            invalidate(0);
        }
        break;
    case eDragging:
        if (release)
            endDrag(UIA::kEventMouseButton, mouse);
        break;
    default:
        break;
    }
    return true;
}

bool ValueEditControl::onMouseMove(UIA::MouseMoveEventData* mouse)
{
    if (m_iEditState == eDragging) {
        dragStep(mouse);
        return true;
    }
    if (m_iEditState == eSelecting) {
        // The press cleared the selection and set the cursor, so the first move takes that cursor
        // as the anchor. Later moves change only the selection's end.
        if (m_iSelAnchor < 0)
            m_iSelAnchor = m_iCursor;
        const int32_t before = m_iCursor;
        setCursorPosFromPixel(mouse->point.x);
        m_iSelEnd = m_iCursor;
        if (m_iCursor != before)
            invalidate(0);
        return true;
    }
    return false;
}

// Computes the value from the drag's anchor, not from the previous step. A mode that holds whole
// numbers can thus still be moved by small steps, whose fractions would be lost if each one were
// converted and then added to.
void ValueEditControl::dragStep(UIA::MouseMoveEventData* mouse)
{
    const bool shift = (mouse->modifiers & UIA::kModShift) != 0;
    if (shift != m_bFineDrag) {
        // Re-anchored so that the change of speed does not make the value jump.
        m_dragStartPoint = GP::Point(mouse->point.x, mouse->point.y);
        m_dragStartValue = m_value;
        m_bFineDrag = shift;
    }
    // With the default factors a pixel counts 0.2, or 0.04 with Shift held.
    const float s = m_bFineDrag ? m_fDragSpeed * m_fFineSpeedFactor : m_fDragSpeed;
    // Screen y grows downwards, so an upward move gives a negative distance and raises the value.
    // From 5 at speed 0.2, moving 10 pixels up gives 5 + 2 = 7. The subtraction is done in 64 bits
    // so that it cannot overflow.
    const float dy = float(int64_t(mouse->point.y) - int64_t(m_dragStartPoint.y));
    const float a = m_dragStartValue.getFloat();
    float v = a;
    if (m_iSliderMode == eLinear) {
        const float step = s * dy;
        v = step == 0.0f ? a : a - step;
    } else if (m_iSliderMode == eLogarithmic) {
        // The step is taken on the exponent, so equal distances multiply the value by equal
        // factors. From 100 at speed 0.2, moving 5 pixels up turns the exponent 2 into 3 and the
        // value into 1000.
        float w = std::log10(a) - s * dy;
        const float lo = std::log10(m_minimum.getFloat());
        const float hi = std::log10(m_maximum.getFloat());
        // A negative limit has no logarithm and is skipped here. A minimum of 0 gives minus
        // infinity, which does not hold the exponent back.
        if (!std::isnan(lo))
            w = std::max(w, lo);
        if (!std::isnan(hi))
            w = std::min(w, hi);
        v = std::pow(10.0f, w);
    }
    // A logarithm of a value at or below 0 gives no number: such a step leaves the value.
    if (std::isnan(v))
        return;
    setValue(Value(v), true, UIA::kEventMouseMove, mouse, false);
}

// A field that is idle or being dragged takes stepping keys. During typing or selecting the keys
// edit the text.
bool ValueEditControl::onKeyEvent(uint32_t id, UIA::EventData* data)
{
    if (m_iEditState == eIdle || m_iEditState == eDragging)
        return onStepKey(id, data);
    return onTypingEvent(id, data);
}

bool ValueEditControl::onStepKey(uint32_t id, UIA::EventData* data)
{
    // Returning false leaves the key unhandled when stepping is off or the field is not
    // highlighted.
    if (id != UIA::kEventKeyDown || !m_bKeyboardSteps || !isHighlighted())
        return false;
    const uint32_t key = static_cast<UIA::KeyEventData*>(data)->key & UIA::kKeyCodeMask;
    const float f = m_value.getFloat();
    float small = 1.0f;
    float big = 10.0f;
    // In MIDI mode the page keys move by 12. In float mode the steps follow the drag speed: the
    // default 0.2 gives 1 for the arrows and 10 for the page keys. Other modes use 1 and 10.
    if (m_eMode == eValueMidi) {
        big = 12.0f;
    } else if (m_eMode == eValueFloat) {
        small = m_fDragSpeed * 5.0f;
        big = small * 10.0f;
    }
    float next = f;
    switch (key) {
    case UIA::kKeyHome:
        next = m_maximum.getFloat();
        break;
    case UIA::kKeyEnd:
        next = m_minimum.getFloat();
        break;
    case UIA::kKeyPageUp:
        next = f + big;
        break;
    case UIA::kKeyPageDown:
        next = f - big;
        break;
    case UIA::kKeyUp:
        next = f + small;
        break;
    case UIA::kKeyDown:
        next = f - small;
        break;
    default:
        return false;
    }
    // The minimum is applied last and so wins if the two limits are given in the wrong order.
    next = std::max(std::min(next, m_maximum.getFloat()), m_minimum.getFloat());
    // At a limit the value does not change, so no notice is sent, but the key still counts as
    // handled.
    if (next != f)
        setValue(Value(next), true, UIA::kEventKeyDown, data, true);
    return true;
}

// Keeps the first visible byte from lying behind the cursor after text was removed. A cursor of -1
// counts as 0.
void ValueEditControl::limitFirstVisible()
{
    m_iFirstVisible = std::min(m_iFirstVisible, std::max(m_iCursor, 0));
}

// The anchor may lie on either side of the end, so the two are sorted first and clamped to the
// text. In "12345" with anchor 4 and end 1, "234" goes, "15" stays and the cursor stands at 1.
// Call it only with a selection set, since without one the cursor would jump to 0.
void ValueEditControl::eraseValueTextSelection()
{
    const int32_t from = std::min(m_iSelAnchor, m_iSelEnd);
    const int32_t to = std::max(m_iSelAnchor, m_iSelEnd);
    std::string text = getText();
    const int32_t size = int32_t(text.size());
    const int32_t a = std::clamp(from, 0, size);
    const int32_t b = std::clamp(to, 0, size);
    text.erase(size_t(a), size_t(b - a));
    m_panel.setText(text);
    m_iCursor = a;
    limitFirstVisible();
    clearSelection();
}

// Replaces the selection if there is one, otherwise inserts at the cursor, and leaves the cursor
// behind the new text. Callers filter the text with valueTypingRule beforehand.
void ValueEditControl::insertValueText(const std::string& insert)
{
    if (hasSelection())
        eraseValueTextSelection();
    std::string text = getText();
    const int32_t at = std::clamp(m_iCursor, 0, int32_t(text.size()));
    // The cursor and selection are 32-bit offsets, so the text must not grow beyond what they can
    // address.
    if (text.size() + insert.size() > size_t(INT32_MAX))
        return;
    text.insert(size_t(at), insert);
    m_panel.setText(text);
    m_iCursor = at + int32_t(insert.size());
}

bool ValueEditControl::onTypingEvent(uint32_t id, UIA::EventData* data)
{
    if (id == UIA::kEventText) {
        if (m_iEditState != eTyping)
            return false;
        const std::string typed = valueTypingRule(static_cast<UIA::TextEventData*>(data)->text);
        if (!typed.empty()) {
            insertValueText(typed);
            invalidate(0);
        }
        return true;
    }
    if (id != UIA::kEventKeyDown)
        return false;
    const uint32_t raw = static_cast<UIA::KeyEventData*>(data)->key;
    const uint32_t key = raw & UIA::kKeyCodeMask;
    // Clipboard commands work only in the typing state, not while the mouse is still selecting. A
    // command key without a case here goes on to onTypingKey.
    if (m_iEditState == eTyping && (raw & UIA::kModCommand) != 0) {
        switch (key) {
        case 67:
            onCopy();
            return true;
        case 86:
            onPaste();
            return true;
        case 88:
            // Cutting is a copy followed by an erase. The copy has to come first because it reads
            // the selection from the text.
            if (hasSelection()) {
                onCopy();
                eraseValueTextSelection();
                invalidate(0);
            }
            return true;
        default:
            break;
        }
    }
    // The key is passed on with its modifier bits, because the cursor keys need Shift.
    return onTypingKey(raw, data);
}

bool ValueEditControl::onTypingKey(uint32_t raw, UIA::EventData* data)
{
    const uint32_t key = raw & UIA::kKeyCodeMask;
    const bool shift = (raw & UIA::kModShift) != 0;
    const std::string& text = getText();
    const int32_t size = int32_t(std::min<size_t>(text.size(), INT32_MAX));
    const int32_t cursor = std::clamp(m_iCursor, 0, size);
    switch (key) {
    case UIA::kKeyEscape:
        cancelTyping(UIA::kEventKeyDown, data);
        return true;
    case UIA::kKeyTab:
    case UIA::kKeyReturn:
        commitTyping(UIA::kEventKeyDown, data);
        return true;
    case UIA::kKeyBackspace:
    case UIA::kKeyDelete:
        if (hasSelection()) {
            eraseValueTextSelection();
        } else if (key == UIA::kKeyBackspace && cursor > 0) {
            m_iSelAnchor = DETAIL::utf8Prev(text, cursor);
            m_iSelEnd = cursor;
            eraseValueTextSelection();
        } else if (key == UIA::kKeyDelete && cursor < size) {
            m_iSelAnchor = cursor;
            m_iSelEnd = DETAIL::utf8Next(text, cursor);
            eraseValueTextSelection();
        }
        invalidate(0);
        return true;
    case UIA::kKeyHome:
    case UIA::kKeyEnd:
    case UIA::kKeyLeft:
    case UIA::kKeyRight: {
        int32_t target = cursor;
        if (key == UIA::kKeyHome)
            target = 0;
        else if (key == UIA::kKeyEnd)
            target = size;
        else if (key == UIA::kKeyLeft)
            target = DETAIL::utf8Prev(text, cursor);
        else
            target = DETAIL::utf8Next(text, cursor);
        // The cursor cannot move further. Without Shift the key still drops a selection. End with
        // nothing to drop is the one case reported as unhandled.
        if (target == cursor) {
            const bool clears = !shift && hasSelection();
            if (key == UIA::kKeyEnd && !clears)
                return false;
            if (!shift)
                clearSelection();
            invalidate(0);
            return true;
        }
        // Shift keeps the anchor and moves the end. In plain ASCII text, Shift+Left from 3 sets
        // anchor 3 and end 2, and a second one sets end 1. Without Shift the cursor moves and the
        // selection goes.
        if (shift) {
            if (m_iSelAnchor < 0)
                m_iSelAnchor = cursor;
            m_iCursor = target;
            m_iSelEnd = target;
        } else {
            m_iCursor = target;
            clearSelection();
        }
        invalidate(0);
        return true;
    }
    default:
        return false;
    }
}

// Typing ends whatever trySetValue returns. The gesture is closed last, so that value notices sent
// on the way fall inside it.
void ValueEditControl::commitTyping(uint32_t eventId, UIA::EventData* data)
{
    trySetValue(getText(), eventId, data);
    // The state becomes idle before the form hears of the focus change. If the form then calls
    // onReleaseKeyFocus, that finds nothing to commit.
    m_iEditState = eIdle;
    m_iCursor = 0;
    m_iFirstVisible = 0;
    if (Form* form = getForm())
        form->onControlKeyFocusChanged(*this, false);
    clearSelection();
    invalidate(0);
    endGesture(eventId, data);
}

// Typing changes only the panel's text and not the value, so putting the saved text back is enough
// to undo it. No value notice is sent from here.
void ValueEditControl::cancelTyping(uint32_t eventId, UIA::EventData* data)
{
    m_panel.setText(m_savedText);
    m_iEditState = eIdle;
    m_iCursor = -1;
    m_iFirstVisible = 0;
    clearSelection();
    if (Form* form = getForm())
        form->onControlKeyFocusChanged(*this, false);
    invalidate(0);
    endGesture(eventId, data);
}

// Losing the focus keeps the typed text by committing it, as Return does. There is no causing
// event to pass on, hence 0 and null.
void ValueEditControl::onReleaseKeyFocus()
{
    if (m_iEditState != eIdle)
        commitTyping(0, nullptr);
}

void ValueEditControl::onCopy()
{
    if (!hasSelection())
        return;
    const std::string& text = getText();
    // Sorts the two ends, since a selection made leftwards has its end before its anchor, and
    // clamps them to the current text.
    const size_t from = size_t(std::clamp(std::min(m_iSelAnchor, m_iSelEnd), 0, int32_t(text.size())));
    const size_t to = size_t(std::clamp(std::max(m_iSelAnchor, m_iSelEnd), 0, int32_t(text.size())));
    if (Frame* f = frame())
        f->copyToClipboard(text.substr(from, to - from));
}

void ValueEditControl::onPaste()
{
    if (m_iEditState != eTyping)
        return;
    Frame* f = frame();
    if (f == nullptr)
        return;
    // An empty optional means that there is no text to paste, and the selection then stays as it
    // is.
    const std::optional<std::string> pasted = f->getTextFromClipboard();
    if (!pasted)
        return;
    // Pasted text follows the typing rule: no control characters reach the value's text.
    insertValueText(valueTypingRule(*pasted));
    invalidate(0);
}

// Turns a pixel into a byte offset and must place the text just as drawValueTextLine does, or
// clicks would miss the characters shown.
void ValueEditControl::setCursorPosFromPixel(int32_t x)
{
    const std::string& text = getText();
    const GP::Rect& r = getPosition();
    int64_t rel = int64_t(x) - (int64_t(r.left) + m_panel.getTextBorderLeft());
    const Font* font = m_panel.getFont();
    const int32_t fv = std::clamp(m_iFirstVisible, 0, int32_t(text.size()));
    // Alignment counts only while the text is not scrolled; scrolled text starts at the left
    // border. Centred text 40 pixels wide in a field of 100 starts at 30, so a click 50 pixels
    // from the border falls 20 pixels into the text.
    if (fv == 0) {
        const int64_t w = int64_t(r.right) - r.left - m_panel.getTextBorderLeft() - m_panel.getTextBorderRight();
        const int64_t t = valueTextWidth(font, text.c_str(), firstLineLength(text, 0));
        if (m_panel.getHorzAlignment() == eAlignCentre)
            rel -= (w - t) / 2;
        else if (m_panel.getHorzAlignment() == eAlignRight)
            rel -= w - t;
    }
    const int32_t px = int32_t(std::clamp<int64_t>(rel, INT32_MIN, INT32_MAX));
    // Without a font no character can be found from a pixel, so the cursor goes to the end.
    int32_t cursor = int32_t(text.size());
    if (font != nullptr)
        cursor = fv + std::clamp(font->getCharPos(text.c_str() + fv, px, false), 0, int32_t(text.size()) - fv);
    // Left of a scrolled text the cursor steps back one code point. The next drawing scrolls back
    // to it, so dragging leftwards uncovers the hidden part bit by bit.
    if (px < 0 && cursor > 0 && fv > 0)
        cursor = DETAIL::utf8Prev(text, cursor);
    m_iCursor = cursor;
}

void ValueEditControl::onDraw(UIA::Picture& picture)
{
    const GP::Rect& rect = getPosition();
    GP::Rect area;
    const bool hasArea = m_panel.textRect(rect, area) && !area.isEmpty();
    if (m_iEditState == eIdle || m_iEditState == eDragging) {
        uint32_t frame = 0;
        const UIA::Picture* panel = m_panel.getPicture();
        // A disabled field can show the picture's last frame, for example frame 3 of 4. The count
        // is checked because subtracting 1 from 0 would wrap in the unsigned frame number.
        if (m_bDisabledFrame && !isEnabled() && panel != nullptr && panel->getNumAnimations() > 0)
            frame = panel->getNumAnimations() - 1;
        m_panel.PanelItem::draw(picture, rect, frame, rect);
        if (hasArea)
            m_panel.TextItem::draw(picture, area, nullptr, false);
        return;
    }
    // While typing or selecting, the text is drawn by drawValueTextLine, which adds the selection
    // and the cursor.
    m_panel.PanelItem::draw(picture, rect, 0, rect);
    if (hasArea && m_panel.getFont() != nullptr)
        drawValueTextLine(picture, area);
}

// Draws the text being typed and also settles the scroll position, which setCursorPosFromPixel
// uses for the next click.
void ValueEditControl::drawValueTextLine(UIA::Picture& picture, const GP::Rect& area)
{
    Font* font = m_panel.getFont();
    const std::string& text = getText();
    const int32_t size = int32_t(std::min<size_t>(text.size(), INT32_MAX));
    const int32_t width = area.right - area.left;
    const int32_t height = area.bottom - area.top;
    const int32_t cursor = std::clamp(m_iCursor, 0, size);
    // The cursor stays inside: scroll back to it, then forward until the text before it fits.
    m_iFirstVisible = std::clamp(m_iFirstVisible, 0, cursor);
    while (m_iFirstVisible < cursor) {
        const int32_t upto = std::min(cursor - m_iFirstVisible, firstLineLength(text, m_iFirstVisible));
        // The text before the cursor must be narrower than the area, not just as wide. With 8
        // pixels per character, a width of 50 and the cursor at 10, the start moves to 4, where 48
        // pixels remain.
        if (font->getStringWidth(text.c_str() + m_iFirstVisible, upto) < width)
            break;
        m_iFirstVisible = DETAIL::utf8Next(text, m_iFirstVisible);
    }
    const int32_t fv = m_iFirstVisible;
    int64_t x = area.left;
    if (fv == 0) {
        const int32_t t = font->getStringWidth(text.c_str(), firstLineLength(text, 0));
        if (m_panel.getHorzAlignment() == eAlignCentre)
            x += (int64_t(width) - t) / 2;
        else if (m_panel.getHorzAlignment() == eAlignRight)
            x += int64_t(width) - t;
    }
    const int32_t h = font->getCharHeight();
    int64_t y = area.top;
    if (m_panel.getVertAlignment() == 2)
        y = int64_t(area.bottom) - h;
    else if (m_panel.getVertAlignment() == 1)
        y = area.top + (int64_t(height) - h) / 2;

    const DETAIL::ClipScope clip(picture, area);

    // Positions are summed in 64 bits and then limited to half the 32-bit range, which leaves room
    // for adding a width or height to them.
    auto fit = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); };
    // Without a selection both bounds stay at the first visible byte, so the first two pieces are
    // empty and the third draws the whole text.
    int32_t selFrom = fv;
    int32_t selTo = fv;
    if (hasSelection()) {
        selFrom = std::clamp(std::min(m_iSelAnchor, m_iSelEnd), fv, size);
        selTo = std::clamp(std::max(m_iSelAnchor, m_iSelEnd), fv, size);
    }
    // Before the selection, the selection, the rest; each piece where its predecessors end.
    const int32_t bounds[4] = {fv, selFrom, selTo, size};
    int64_t px = x;
    for (int piece = 0; piece < 3; ++piece) {
        const int32_t from = bounds[piece];
        const int32_t to = bounds[piece + 1];
        if (to <= from)
            continue;
        const std::string part = text.substr(size_t(from), size_t(to - from));
        const int32_t w = font->getStringWidth(part.c_str(), int32_t(part.size()));
        if (piece == 1)
            font->drawSelected(picture, fit(px), fit(y), std::max(w, 0), h, part.c_str());
        else
            font->draw(picture, fit(px), fit(y), piece == 2 ? width : std::max(w, 0), h, part.c_str());
        px += w;
    }
    // A cursor of -1 means that none is shown. The length measured below cannot be negative,
    // because the scrolling above kept the first visible byte at or before the cursor.
    if (m_iCursor >= 0 && m_bCursorShown) {
        const int32_t cx = font->getStringWidth(text.c_str() + fv, cursor - fv);
        font->drawCursor(picture, fit(x + cx), fit(y));
    }
}

}  // namespace ZT::TGK
