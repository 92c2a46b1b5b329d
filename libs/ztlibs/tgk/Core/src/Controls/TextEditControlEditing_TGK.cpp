// The text field's editing: edit states, mouse selection, keys, committed and marked text,
// clipboard, dragging text out and dropping text in, and the listener events.
#include <algorithm>
#include <memory>

#include "DragDropDelegate_UIA.h"
#include "DragDropSupport_UIA.h"
#include "Form_TGK.h"
#include "FormContainer_TGK.h"
#include "Frame_TGK.h"
#include "Keys_UIA.h"
#include "TextEditControl_TGK.h"
#include "Utf8Step_TGK.h"

namespace ZT::TGK {

namespace {

// Only space, CR and LF end a word, so tabs and punctuation count as part of it. The bytes of a
// multi-byte UTF-8 character all have the high bit set and cannot match, which is why callers may
// scan byte by byte.
bool isWordDelimiter(char c) { return c == ' ' || c == '\r' || c == '\n'; }

// Line feeds for carriage returns, as typed text and Return deliver them.
std::string crToLf(const std::string& s)
{
    std::string out = s;
    std::replace(out.begin(), out.end(), '\r', '\n');
    return out;
}

// The longest prefix of s of at most limit bytes that ends at a character boundary.
size_t wholeCharacters(const std::string& s, size_t limit)
{
    if (s.size() <= limit)
        return s.size();
    // s[cut] is the first byte left out, so a continuation byte there means the cut would split a
    // character. With "aé" (61 C3 A9) and a limit of 2, s[2] is A9, the loop steps back to C3 at
    // 1, and only "a" is kept.
    size_t cut = limit;
    // Back over the continuation bytes of the character the limit falls into.
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

}  // namespace

// The anchor may lie before or after the moving end, depending on the direction of the selection,
// so the smaller one is the start. Both can outlive a change of the text, hence the clamp: the
// result can be used as an offset into the current text.
int32_t TextEditControl::selectionStart() const
{
    return std::clamp(std::min(m_iSelAnchor, m_iSelEnd), 0, textLength());
}

int32_t TextEditControl::selectionEnd() const
{
    return std::clamp(std::max(m_iSelAnchor, m_iSelEnd), 0, textLength());
}

// Gives the bytes that may still be added once the given number of bytes is replaced. With a
// maximum of 10, a text of 8 bytes and 3 replaced, 5 are kept and 5 may come in. A maximum of zero
// or less means no limit, and a text already over the maximum gives 0 instead of wrapping around.
size_t TextEditControl::roomFor(int32_t replaced) const
{
    if (m_iMaxTextLength <= 0)
        return SIZE_MAX;
    const size_t kept = getText().size() - std::min(getText().size(), size_t(std::max(replaced, 0)));
    return size_t(m_iMaxTextLength) > kept ? size_t(m_iMaxTextLength) - kept : 0;
}

std::string TextEditControl::fitInput(const std::string& s, int32_t replaced) const
{
    return s.substr(0, wholeCharacters(s, roomFor(replaced)));
}

// Works on bytes: control characters, tab included, are skipped and the text after them is kept. A
// single-line field takes only what stands before the first line break, so "ab\ncd" gives "ab" and
// a text that starts with a break gives nothing.
std::string TextEditControl::filterPastedText(const std::string& text, bool multiLine, size_t limit)
{
    std::string out;
    out.reserve(std::min(text.size(), limit));
    // Filtering stops once the limit is passed: a huge text costs no more than what is kept.
    for (size_t i = 0; i < text.size() && out.size() <= limit; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r' || c == '\n') {
            if (!multiLine)
                break;
            // A CR LF pair is one line break.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out.push_back('\n');
        } else if (c >= 0x20 && c != 0x7F) {
            out.push_back(char(c));
        }
    }
    // The loop may collect one byte more than the limit. That extra byte shows whether the limit
    // falls inside a character: "aéb" with a limit of 2 is collected as three bytes and cut back
    // to "a".
    out.resize(wholeCharacters(out, limit));
    return out;
}

// ---------------------------------------------------------------------------------------------
// Routing

bool TextEditControl::onEvent(uint32_t id, UIA::EventData* data)
{
    if (id == kEventCaptureLost) {
        // A press taken away ends a drag that had not started.
        UIA::MouseEventData lost;
        // The made-up leave goes straight to the drag handler. Sent through onMouseEvent it could
        // be swallowed, since that method ignores a leave while a press is armed and the pointer
        // is captured.
        handleDropSourceMouseEvent(UIA::kEventMouseLeave, &lost);
        releaseMouseCapture();
        return true;
    }
    // Timer ticks go on to the blink.
    if (m_bMultiLine && handleScrollablePaneEvent(id, data) && id != UIA::kEventTimer)
        return true;
    if (Control::onEvent(id, data))
        return true;
    // The id range alone decides the cast, so every event sent with an id from 1000 to 1099 must
    // carry a MouseEventData or a type derived from it.
    if (id >= 1000 && id <= 1099)
        return data != nullptr && onMouseEvent(id, static_cast<UIA::MouseEventData*>(data));
    if (id >= 1100 && id <= 1199)
        return onKeyEvent(id, data);
    switch (id) {
    case UIA::kEventTimer:
        // The cursor blinks only during an edit, so an idle field is not repainted on every tick.
        if (m_iEditState != eIdle) {
            m_bCursorShown = !m_bCursorShown;
            invalidate(0);
        }
        return true;
    case UIA::kEventDragOver: return onDragOver(data);
    case UIA::kEventDrop: return onDrop(data);
    default: return false;
    }
}

// Ends the edit with event id 0 and no data, as no input event caused it. A field in eSelecting is
// left alone, because its button release still has to move it on to eEditing.
void TextEditControl::onReleaseKeyFocus()
{
    if (m_iEditState == eEditing)
        endEditMode(0, nullptr);
}

void TextEditControl::onEdit() { notifyListeners(kListenerTextChanged, nullptr, false); }

// ---------------------------------------------------------------------------------------------
// Mouse

bool TextEditControl::onMouseEvent(uint32_t id, UIA::MouseEventData* data)
{
    if (data == nullptr)
        return false;
    const GP::Point point(data->point.x, data->point.y);
    // Read before the drag handler runs, because that call can change the armed state. The default
    // case below needs the earlier value to know that a capture belonged to an armed press.
    const bool armed = isArmed();
    // While the field holds the pointer, the pointer leaving the field or the window is no end.
    if (id == UIA::kEventMouseLeave && armed && hasMouseCapture())
        return true;
    switch (handleDropSourceMouseEvent(id, data)) {
    case kHandled:
        // A press on the selection: the field holds the pointer until the drag starts or the
        // button goes up, so a first move out of the field does not end it as a leave would.
        if (id == UIA::kEventMouseButton)
            setMouseCapture();
        return true;
    case kStartDrag:
        // The capture is given back before the drag begins. When startDrag refuses, for example
        // because only line breaks are selected, the event goes on below as an ordinary mouse
        // event.
        if (hasMouseCapture())
            releaseMouseCapture();
        if (startDrag(point))
            return true;
        break;
    default:
        if (armed && hasMouseCapture())
            releaseMouseCapture();
        break;
    }
    if (id == UIA::kEventMouseMove) {
        if (m_bReadOnly != 0 || m_iEditState != eSelecting)
            return false;
        dropMarkedRange();
        // The anchor is set on the first move, not on the press, so a plain click selects nothing.
        // A press at 3 and a move to 7 give anchor 3 and end 7; moving on to 1 keeps anchor 3 and
        // selects 1 to 3.
        if (m_iSelAnchor < 0)
            m_iSelAnchor = m_iCursor;
        const int32_t old = m_iCursor;
        m_iCursor = m_iSelEnd = getCursorPosFromPixel(point, m_bAtLineEnd);
        if (m_iCursor != old) {
            if (m_bMultiLine)
                scrollCursorIntoView();
            invalidate(0);
        }
        return true;
    }
    if (id != UIA::kEventMouseButton || m_bReadOnly != 0)
        return false;
    auto* button = static_cast<UIA::MouseButtonEventData*>(data);
    if (button->button != UIA::kMouseLeft)
        return false;
    switch (button->state) {
    case UIA::kMouseDown:
        // The text is saved only when an edit begins. A later press inside the same edit must not
        // replace it, or Escape would bring back a half-edited text.
        if (m_iEditState == eIdle) {
            m_savedText = getText();
            m_bAtLineEnd = false;
        }
        m_iEditState = eSelecting;
        setMouseCapture();
        m_iCursor = getCursorPosFromPixel(point, m_bAtLineEnd);
        m_bCursorShown = true;
        m_bKeepSelection = false;
        dropMarkedRange();
        clearSelection();
        invalidate(0);
        return true;
    case UIA::kMouseDoubleClick: {
        if (m_iEditState == eIdle) {
            m_savedText = getText();
            m_bAtLineEnd = false;
        }
        // A copy is passed so that looking up the word leaves m_bAtLineEnd as it is.
        bool atLineEnd = m_bAtLineEnd;
        selectWord(getCursorPosFromPixel(point, atLineEnd));
        m_iEditState = eEditing;
        focusIn();
        invalidate(0);
        // The button release that follows arrives in eEditing, where it would place the cursor and
        // clear the selection. This flag makes that one release do nothing but reset the flag.
        m_bKeepSelection = true;
        return true;
    }
    case UIA::kMouseUp:
        switch (m_iEditState) {
        // The release ends the selecting phase and keeps whatever was dragged over. The state is
        // eEditing before focusIn runs, so the form and the frame meet a field that is already
        // being edited.
        case eSelecting:
            releaseMouseCapture();
            m_iEditState = eEditing;
            focusIn();
            startEdit(UIA::kEventMouseButton, data);
            return true;
        case eEditing:
            if (m_bKeepSelection) {
                m_bKeepSelection = false;
                return true;
            }
            m_iCursor = getCursorPosFromPixel(point, m_bAtLineEnd);
            m_bCursorShown = true;
            clearSelection();
            invalidate(0);
            return true;
        default:
            if (m_bKeepSelection) {
                m_bKeepSelection = false;
                return true;
            }
            return false;
        }
    default: return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Keys and text

void TextEditControl::keepCursorInText()
{
    // The text may have been shortened since the last key, so the offsets are brought back into
    // it. Only the upper end of the cursor is limited: a negative cursor, as left by the end of an
    // edit, stays negative and later code treats it as 0.
    m_iCursor = std::min(m_iCursor, textLength());
    m_iFirstVisible = std::clamp(m_iFirstVisible, 0, textLength());
}

// Keeps the cursor from lying left of the shown part of a single-line field after text is removed.
// With 12 as the first visible offset and the cursor now at 5, the text is shown from 5. A
// multi-line field uses scrollCursorIntoView instead.
void TextEditControl::limitFirstVisible()
{
    if (!m_bMultiLine)
        m_iFirstVisible = std::clamp(m_iFirstVisible, 0, std::max(m_iCursor, 0));
}

bool TextEditControl::onKeyEvent(uint32_t id, UIA::EventData* data)
{
    if (m_bReadOnly != 0 || data == nullptr)
        return false;
    if (m_iEditState == eIdle) {
        if (id != UIA::kEventKeyDown)
            return false;
        const auto& key = *static_cast<UIA::KeyDownEventData*>(data);
        // An idle field answers only the copy shortcut, and only when something is selected. The
        // mask drops the other modifiers, so holding Shift as well makes no difference, and
        // firstPress keeps a held key from copying again and again.
        const uint32_t bits = key.key & (UIA::kKeyCodeMask | UIA::kModCommand);
        if (hasSelection() && key.firstPress && bits == (uint32_t('C') | UIA::kModCommand)) {
            onCopy();
            return true;
        }
        return false;
    }
    keepCursorInText();
    switch (id) {
    case UIA::kEventMarkedText:
        processInputString(static_cast<UIA::MarkedTextEventData*>(data)->text, true);
        return true;
    case UIA::kEventText:
        processInputString(static_cast<UIA::TextEventData*>(data)->text, false);
        return true;
    case UIA::kEventKeyDown: return onKeyDown(*static_cast<UIA::KeyDownEventData*>(data));
    default: return false;
    }
}

bool TextEditControl::onKeyDown(UIA::KeyDownEventData& key)
{
    const uint32_t code = key.key & UIA::kKeyCodeMask;
    const bool command = (key.key & UIA::kModCommand) != 0;
    // The shortcuts need eEditing. While the mouse is still selecting, these letters fall through
    // to the switch below and are reported as not handled.
    if (m_iEditState == eEditing && command) {
        switch (code) {
        case 'A': selectAll(); return true;
        case 'C': onCopy(); return true;
        case 'V': onPaste(); return true;
        case 'X': onCut(); return true;
        default: break;
        }
    }
    switch (code) {
    case UIA::kKeyEscape:
        // endEdit comes first, while the edit is still open; cancelEditMode then restores the
        // saved text, which it does only for a field that is not idle. A repeated Escape is
        // consumed without effect.
        if (key.firstPress) {
            endEdit(UIA::kEventKeyDown, &key);
            cancelEditMode();
        }
        return true;
    case UIA::kKeyTab:
        if (key.firstPress)
            endEditMode(UIA::kEventKeyDown, &key);
        return true;
    case UIA::kKeyReturn:
        // In a multi-line field plain Return types a line break, so Command with Return is the way
        // to end the edit from there.
        if (m_bMultiLine && !command) {
            processInputString("\n", false);
            return true;
        }
        if (key.firstPress)
            endEditMode(UIA::kEventKeyDown, &key);
        return true;
    case UIA::kKeyBackspace:
    case UIA::kKeyDelete: {
        m_bAtLineEnd = false;
        if (hasSelection()) {
            eraseSelection();
            onEdit();
        } else if (code == UIA::kKeyBackspace) {
            dropMarkedRange();
            const int32_t cursor = std::max(m_iCursor, 0);
            if (cursor > 0) {
                // Offsets count bytes, so the step back must cover a whole character. In "aé" with
                // the cursor at 3, utf8Prev gives 1, bytes 1 and 2 go, and the cursor ends at 1.
                const int32_t previous = DETAIL::utf8Prev(getText(), cursor);
                eraseRange(previous, cursor);
                m_iCursor = previous;
                limitFirstVisible();
                onEdit();
            }
        } else {
            const int32_t cursor = std::max(m_iCursor, 0);
            if (cursor < textLength())
                eraseRange(cursor, DETAIL::utf8Next(getText(), cursor));
        }
        if (m_bMultiLine)
            scrollCursorIntoView();
        onEdit();
        invalidate(0);
        return true;
    }
    case UIA::kKeyHome:
    case UIA::kKeyEnd:
    case UIA::kKeyUp:
    case UIA::kKeyDown:
    case UIA::kKeyLeft:
    case UIA::kKeyRight: return moveCursor(code, key.key);
    default: return false;
    }
}

bool TextEditControl::moveCursor(uint32_t code, uint32_t modifiers)
{
    const std::string& text = getText();
    const int32_t length = textLength();
    const bool shift = (modifiers & UIA::kModShift) != 0;
    const bool command = (modifiers & UIA::kModCommand) != 0;
    const int32_t cursor = std::clamp(m_iCursor, 0, length);
    if (code == UIA::kKeyUp || code == UIA::kKeyDown) {
        if (!m_bMultiLine)
            return false;
    }
    if (((code == UIA::kKeyLeft || code == UIA::kKeyHome) && cursor == 0) ||
        (code == UIA::kKeyRight && cursor >= length)) {
        if (!shift) {
            clearSelection();
            invalidate(0);
        }
        return true;
    }
    if (code == UIA::kKeyEnd && cursor >= length) {
        if (!shift && hasSelection()) {
            clearSelection();
            invalidate(0);
            return true;
        }
        return false;
    }

    // Each pair holds the start offset and the length in bytes of a displayed line. The list stays
    // empty for a single-line field, which sends End to the whole-text branch below.
    const auto lines = m_bMultiLine ? getLines() : std::vector<std::pair<int32_t, int32_t>>{};
    int32_t line = 0;
    int32_t lineStart = 0;
    int32_t x = 0;
    getCursorLine(line, lineStart, x);
    // A soft wrap (no line feed before the next line) shows its break position at the end of
    // the upper line; after a line feed the position belongs to the lower line only.
    auto softBreakAt = [&](int32_t offset) { return offset > 0 && text[size_t(offset - 1)] != '\n'; };
    if (code == UIA::kKeyUp && line == 0)
        return true;
    if (code == UIA::kKeyDown && size_t(line) + 1 >= lines.size())
        return true;

    dropMarkedRange();
    // The first Shift move fixes the anchor at the old cursor; later ones find it set and move
    // only the other end.
    if (shift && m_iSelAnchor < 0)
        m_iSelAnchor = cursor;
    if (!shift)
        clearSelection();
    m_iCursor = cursor;
    switch (code) {
    case UIA::kKeyLeft:
        // At a soft wrap one offset has two places on screen. With "hello world" wrapped after the
        // space, offset 6 is both the end of the upper line and the start of the lower. Left from
        // the lower start changes only the flag; the next Left goes to 5.
        if (m_bMultiLine && !m_bAtLineEnd && line > 0 && cursor == lineStart && softBreakAt(cursor)) {
            m_bAtLineEnd = true;
        } else {
            m_iCursor = DETAIL::utf8Prev(text, cursor);
            m_bAtLineEnd = false;
        }
        break;
    case UIA::kKeyRight:
        if (m_bMultiLine && m_bAtLineEnd) {
            m_bAtLineEnd = false;
            break;
        }
        m_iCursor = DETAIL::utf8Next(text, cursor);
        m_bAtLineEnd = false;
        // The mirror of the Left case. In the same text, Right from 5 reaches 6, which is the
        // start of a later line, so the cursor is first shown at the end of the upper line. The
        // next Right only clears the flag, and the one after moves to 7.
        if (m_bMultiLine && softBreakAt(m_iCursor) && m_iCursor < length) {
            int32_t newLine = 0;
            int32_t newStart = 0;
            int32_t newX = 0;
            getCursorLine(newLine, newStart, newX);
            m_bAtLineEnd = newLine > line && m_iCursor == newStart;
        }
        break;
    case UIA::kKeyHome:
        m_bAtLineEnd = false;
        m_iCursor = (m_bMultiLine && !command) ? lineStart : 0;
        break;
    case UIA::kKeyEnd:
        if (m_bMultiLine && !command && size_t(line) < lines.size()) {
            // A line that ends in a line feed puts the cursor before it: in "ab\ncd" the first
            // line is 0 to 3 and End gives 2. At a soft wrap there is no such byte, so the cursor
            // takes the end offset and the flag keeps it on this line.
            const int32_t end = lines[size_t(line)].first + lines[size_t(line)].second;
            if (end > 0 && end <= length && text[size_t(end - 1)] == '\n') {
                m_iCursor = end - 1;
                m_bAtLineEnd = false;
            } else {
                m_iCursor = std::min(end, length);
                m_bAtLineEnd = true;
            }
        } else {
            m_iCursor = length;
            m_bAtLineEnd = false;
        }
        break;
    case UIA::kKeyUp:
    case UIA::kKeyDown: {
        const auto& target = lines[size_t(code == UIA::kKeyUp ? line - 1 : line + 1)];
        // charPos gets the text from the start of the target line to the end of the whole text, so
        // its result can pass the end of the line. Such a result is cut back to the line's end.
        // The x position is measured from the cursor anew for each key, not remembered.
        const int32_t offset = charPos(text.c_str() + target.first, x);
        if (offset >= target.second) {
            m_iCursor = target.first + target.second;
            m_bAtLineEnd = true;
        } else {
            m_iCursor = target.first + offset;
            m_bAtLineEnd = false;
        }
        break;
    }
    default: break;
    }
    m_iCursor = std::clamp(m_iCursor, 0, length);
    if (shift)
        m_iSelEnd = m_iCursor;
    if (m_bMultiLine)
        scrollCursorIntoView();
    invalidate(0);
    return true;
}

// Only the text changes here: the cursor, selection, scroll position and notices are left to the
// caller. Offsets outside the text are clamped, and an end before the beginning erases nothing.
void TextEditControl::eraseRange(int32_t begin, int32_t end)
{
    begin = std::clamp(begin, 0, textLength());
    end = std::clamp(end, begin, textLength());
    if (begin == end)
        return;
    std::string text = getText();
    text.erase(size_t(begin), size_t(end - begin));
    m_panel.setText(text);
}

void TextEditControl::eraseSelection()
{
    const int32_t start = selectionStart();
    eraseRange(start, selectionEnd());
    m_iCursor = start;
    limitFirstVisible();
    clearSelection();
}

// The caller passes its own copy of the text, often with the selection already cut out, so a
// replacement reaches the panel as one change. Putting "xy" into "abcd" at 2 gives "abxycd" and
// returns 4, the offset after the insertion. A negative position inserts at the start.
int32_t TextEditControl::insertText(std::string& text, const std::string& s, int32_t pos)
{
    pos = std::clamp(pos, 0, int32_t(std::min<size_t>(text.size(), INT32_MAX)));
    text.insert(size_t(pos), s);
    m_panel.setText(text);
    onEdit();
    return int32_t(std::min<size_t>(size_t(pos) + s.size(), INT32_MAX));
}

// Marked text is the input method's provisional text, which each update replaces; unmarked text is
// final and takes the place of any marked text.
void TextEditControl::processInputString(const std::string& s, bool marked)
{
    std::string input = crToLf(s);
    bool trailingBreak = false;
    if (!m_bMultiLine) {
        input = input.substr(0, input.find('\n'));
    } else if (input.find('\n') != std::string::npos) {
        const std::string& text = getText();
        const int32_t cursor = std::clamp(m_iCursor, 0, textLength());
        trailingBreak =
            cursor > 0 && text[size_t(cursor - 1)] == '\n' && (cursor == textLength() || m_bAtLineEnd);
    }
    // Everything from the first control character on is dropped, so "ab\tcd" gives "ab". Pasted
    // text differs: there only the control character itself is left out.
    const auto cut = std::find_if(input.begin(), input.end(), [this](char c) {
        return static_cast<unsigned char>(c) < 0x20 && !(m_bMultiLine && c == '\n');
    });
    input.erase(cut, input.end());

    if (marked) {
        // The bytes about to be replaced count as free room: the selection if there is one,
        // otherwise the previous marked text. With a maximum of 10 and a full text of which 4
        // bytes are marked, the update may hold 4 bytes.
        const int32_t replaced = hasSelection() ? selectionEnd() - selectionStart()
                                 : m_iMarkedStart < m_iMarkedEnd
                                     ? std::clamp(m_iMarkedEnd, 0, textLength()) - std::clamp(m_iMarkedStart, 0, textLength())
                                     : 0;
        input = fitInput(input, replaced);
    }
    const int32_t inputLength = int32_t(std::min<size_t>(input.size(), INT32_MAX));

    if (marked) {
        if (hasSelection()) {
            const int32_t start = selectionStart();
            std::string text = getText();
            text.erase(size_t(start), size_t(selectionEnd() - start));
            m_iCursor = insertText(text, input, start);
            limitFirstVisible();
            onEdit();
            clearSelection();
            // The marked range now covers what replaced the selection, so the next update finds no
            // selection and replaces this range. Typing "ka" over a selection from 2 to 5 marks 2
            // to 4.
            m_iMarkedStart = start;
            m_iMarkedEnd = m_iCursor;
            return;
        }
        if (m_iMarkedStart >= m_iMarkedEnd)
            m_iMarkedStart = m_iMarkedEnd = std::clamp(m_iCursor, 0, textLength());
        const int32_t start = std::clamp(m_iMarkedStart, 0, textLength());
        const int32_t end = std::clamp(m_iMarkedEnd, start, textLength());
        std::string text = getText();
        // An empty input removes the marked text and leaves an empty range, which the rest of the
        // code reads as nothing marked.
        text.replace(size_t(start), size_t(end - start), input);
        if (m_panel.setText(text))
            changed();
        m_iMarkedStart = start;
        m_iMarkedEnd = start + inputLength;
        m_iCursor = m_iMarkedEnd;
        return;
    }

    if (m_iMarkedStart < m_iMarkedEnd) {
        const int32_t start = std::clamp(m_iMarkedStart, 0, textLength());
        // The range must be erased before dropMarkedRange resets its offsets to 0. It must also be
        // gone before the final text is fitted, since roomFor measures the text as it stands and
        // would count the provisional bytes as taken.
        eraseRange(start, m_iMarkedEnd);
        m_iCursor = start;
        dropMarkedRange();
    }
    input = fitInput(input, hasSelection() ? selectionEnd() - selectionStart() : 0);
    if (!input.empty()) {
        std::string text = getText();
        if (hasSelection()) {
            const int32_t start = selectionStart();
            text.erase(size_t(start), size_t(selectionEnd() - start));
            m_iCursor = insertText(text, input, start);
            limitFirstVisible();
            onEdit();
            clearSelection();
        } else {
            m_iCursor = insertText(text, input, m_iCursor);
        }
        invalidate(0);
    }
    m_bAtLineEnd = false;
    if (m_bMultiLine) {
        // A break typed after a trailing line feed: the cursor stays on the new, empty line.
        if (trailingBreak)
            m_iCursor = DETAIL::utf8Prev(getText(), m_iCursor);
        scrollCursorIntoView();
    }
}

// Forgets the range but leaves its characters in the field as ordinary text. The offsets are reset
// before the frame is told, so a getMarkedRange call made from there already finds an empty range.
void TextEditControl::dropMarkedRange()
{
    if (m_iMarkedStart >= m_iMarkedEnd)
        return;
    m_iMarkedStart = m_iMarkedEnd = 0;
    if (Frame* frame = getFrame())
        frame->textInputResetMarkedRange();
}

// ---------------------------------------------------------------------------------------------
// Selection and input-method ranges

void TextEditControl::selectAll()
{
    const int32_t length = textLength();
    // A selection that already covers the whole text, in either direction, is left as it is,
    // cursor included.
    if (!(std::min(m_iSelAnchor, m_iSelEnd) == 0 && std::max(m_iSelAnchor, m_iSelEnd) == length)) {
        m_iSelAnchor = 0;
        m_iSelEnd = length;
        m_iCursor = 0;
        invalidate(0);
    }
    dropMarkedRange();
}

// Selects from after the delimiter before pos up to the next one. In "one two three", position 5
// gives 4 to 7. Position 3, the space itself, starts at 4 but finds its end at 3, so the end is
// searched again from the start and "two" is selected.
void TextEditControl::selectWord(int32_t pos)
{
    const std::string& text = getText();
    const int32_t n = textLength();
    int32_t start = 0;
    if (pos > 0 && n > 0) {
        int32_t i = std::min(pos, n - 1);
        while (i >= 0 && !isWordDelimiter(text[size_t(i)]))
            --i;
        if (i > 0)
            start = i == n - 1 ? n : i + 1;
    }
    auto firstDelimiterFrom = [&](int32_t from) {
        for (int32_t i = std::max(from, 0); i < n; ++i)
            if (isWordDelimiter(text[size_t(i)]))
                return i;
        return int32_t(-1);
    };
    int32_t end = firstDelimiterFrom(pos);
    if (end < 0 || end <= start) {
        end = firstDelimiterFrom(start);
        if (end < 0)
            end = n;
    }
    m_iSelAnchor = start;
    m_iSelEnd = m_iCursor = end;
    invalidate(0);
}

UIA::TextInputBase::tRange TextEditControl::getSelectedRange()
{
    if (!hasSelection())
        return tRange{-1, 0};
    return tRange{std::min(m_iSelAnchor, m_iSelEnd),
                  int64_t(std::max(m_iSelAnchor, m_iSelEnd)) - std::min(m_iSelAnchor, m_iSelEnd)};
}

// The sum is made in 64 bits and clamped, so a huge length cannot overflow. Offsets past the text
// are stored as given and cut when selectionStart and selectionEnd read them. The cursor does not
// move and nothing is repainted.
void TextEditControl::setSelectedRange(const tRange& range)
{
    m_iSelAnchor = range.start;
    m_iSelEnd = int32_t(std::clamp<int64_t>(int64_t(range.start) + range.length, INT32_MIN, INT32_MAX));
}

UIA::TextInputBase::tRange TextEditControl::getMarkedRange()
{
    return tRange{m_iMarkedStart, m_iMarkedStart < m_iMarkedEnd ? int64_t(m_iMarkedEnd) - m_iMarkedStart : 0};
}

void TextEditControl::setMarkedRange(const tRange& range)
{
    m_iMarkedStart = range.start;
    m_iMarkedEnd = int32_t(std::clamp<int64_t>(int64_t(range.start) + range.length, INT32_MIN, INT32_MAX));
}

// The range is ignored: the answer is an empty rectangle at the lower left corner of the field, in
// screen coordinates. Without a form or a container it is a default rectangle.
GP::Rect TextEditControl::screenRectForRange(const tRange&)
{
    Form* form = getForm();
    FormContainer* container = form != nullptr ? form->getFormContainer() : nullptr;
    if (container == nullptr)
        return GP::Rect();
    const GP::Rect& pos = getPosition();
    GP::Rect rect(pos.left, pos.bottom, pos.left, pos.bottom);
    container->translateRectFormToScreen(*form, rect);
    return rect;
}

// ---------------------------------------------------------------------------------------------
// Beginning and ending an edit

void TextEditControl::focusIn()
{
    if (Form* form = getForm()) {
        form->onControlSelected(*this, true);
        form->onControlKeyFocusChanged(*this, true);
    }
    if (Frame* frame = getFrame())
        frame->textInputStart(this);
}

// Gives up the key focus only. Text input in the frame goes on until the caller ends it with
// textInputEnd, as endEditMode and cancelEditMode do last.
void TextEditControl::focusOut()
{
    if (Form* form = getForm())
        form->onControlKeyFocusChanged(*this, false);
}

void TextEditControl::sendValue(uint32_t eventId, UIA::EventData* data)
{
    // A copy: a listener may change the text while it reads it.
    const std::string text = getText();
    TextControlEventData notice;
    notice.event = eventId;
    notice.data = data;
    // The pointer refers to the local copy, so a listener that needs the text after the call must
    // copy it.
    notice.text = text.c_str();
    notifyListeners(kListenerValue, &notice, false);
}

// The point serves only as a hit test, with the right and bottom edges outside; it does not place
// the cursor. A field not yet in eEditing gets its whole text selected, and the keep flag stops
// the release of the same click from clearing that.
bool TextEditControl::startEditMode(const GP::Point& point)
{
    const GP::Rect& rect = getPosition();
    if (m_bReadOnly != 0 || rect.isEmpty() || point.x < rect.left || point.x >= rect.right || point.y < rect.top || point.y >= rect.bottom)
        return false;
    if (m_iEditState == eIdle) {
        m_savedText = getText();
        m_bAtLineEnd = false;
        startEdit(0, nullptr);
    }
    if (m_iEditState != eEditing) {
        selectAll();
        m_iEditState = eEditing;
        focusIn();
        invalidate(0);
    }
    m_bKeepSelection = true;
    return true;
}

void TextEditControl::endEditMode(uint32_t eventId, UIA::EventData* data)
{
    // With this flag the field is idle before the focus goes, so onReleaseKeyFocus called from
    // there does nothing and a nested call only ends text input. Without it, listeners get the
    // value while the field still has its focus and cursor, and they get it even when the field is
    // idle.
    if (m_bReleaseFocusFirst) {
        if (m_iEditState == eIdle) {
            if (Frame* frame = getFrame())
                frame->textInputEnd();
            return;
        }
        m_iEditState = eIdle;
        focusOut();
        sendValue(eventId, data);
        m_bAtLineEnd = false;
        m_iCursor = -1;
        m_iFirstVisible = 0;
        clearSelection();
        dropMarkedRange();
        endEdit(eventId, data);
    } else {
        sendValue(eventId, data);
        m_iCursor = -1;
        m_iFirstVisible = 0;
        m_bAtLineEnd = false;
        focusOut();
        clearSelection();
        dropMarkedRange();
        // Asked again here, since the value notice or the focus change above may already have
        // ended the edit; endEdit then must not run a second time.
        if (m_iEditState != eIdle) {
            m_iEditState = eIdle;
            endEdit(eventId, data);
        }
    }
    invalidate(0);
    if (Frame* frame = getFrame())
        frame->textInputEnd();
}

void TextEditControl::cancelEditMode()
{
    // The saved text belongs to the current edit; an idle field keeps the text it has.
    if (m_iEditState != eIdle)
        m_panel.DETAIL::TextItem::setText(m_savedText);
    m_bAtLineEnd = false;
    m_iCursor = -1;
    m_iFirstVisible = 0;
    clearSelection();
    dropMarkedRange();
    focusOut();
    m_iEditState = eIdle;
    invalidate(0);
    if (Frame* frame = getFrame())
        frame->textInputEnd();
}

// ---------------------------------------------------------------------------------------------
// Clipboard

void TextEditControl::onCopy()
{
    if (m_bPassword || !hasSelection())
        return;
    const int32_t start = selectionStart();
    if (Frame* frame = getFrame())
        frame->copyToClipboard(getText().substr(size_t(start), size_t(selectionEnd() - start)));
}

// Repeats the conditions of onCopy, because onCopy returns silently for a password or an empty
// selection and the erase must not run in those cases. The copy comes first, as erasing clears the
// selection it reads.
void TextEditControl::onCut()
{
    if (m_iEditState != eEditing || m_bPassword || !hasSelection())
        return;
    onCopy();
    eraseSelection();
    onEdit();
    invalidate(0);
}

void TextEditControl::onPaste()
{
    if (m_iEditState != eEditing)
        return;
    Frame* frame = getFrame();
    const std::optional<std::string> clip = frame != nullptr ? frame->getTextFromClipboard() : std::nullopt;
    if (!clip)
        return;
    const std::string s =
        filterPastedText(*clip, m_bMultiLine, roomFor(hasSelection() ? selectionEnd() - selectionStart() : 0));
    std::string text = getText();
    // A selection is replaced even when filtering left nothing to insert, so the paste then just
    // deletes it. Without a selection an empty result changes nothing.
    if (hasSelection()) {
        const int32_t start = selectionStart();
        text.erase(size_t(start), size_t(selectionEnd() - start));
        m_iCursor = insertText(text, s, start);
        clearSelection();
        limitFirstVisible();
    } else if (!s.empty()) {
        m_iCursor = insertText(text, s, m_iCursor);
    }
    invalidate(0);
}

// ---------------------------------------------------------------------------------------------
// Drag and drop

bool TextEditControl::canDragStart(const GP::Point& point) const
{
    if (!m_bDraggable || m_bPassword || m_bReadOnly != 0 || m_iEditState != eEditing || !hasSelection())
        return false;
    // A copy, as the hit test must not change the cursor state of a const method. The end offset
    // is exclusive: a press that maps to selectionEnd starts no drag and is handled as a normal
    // click.
    bool atLineEnd = m_bAtLineEnd;
    const int32_t offset = getCursorPosFromPixel(point, atLineEnd);
    return offset >= selectionStart() && offset < selectionEnd();
}

bool TextEditControl::startDrag(const GP::Point&)
{
    const int32_t start = selectionStart();
    std::string text = getText().substr(size_t(start), size_t(selectionEnd() - start));
    // Line breaks are taken out because the text is measured and drawn as one line; the dropped
    // text lacks them too. A selection of nothing but breaks leaves no text, and the caller then
    // treats the event as a normal one.
    text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
    if (text.empty())
        return false;
    auto image = std::make_shared<UIA::DragDropSupport::DragImage>();
    const int32_t width = std::max(stringWidth(text.c_str(), -1), 1);
    const int32_t height = std::max(getLineHeight(), 1);
    if (!image->picture.setSize(width, height, false))
        return false;
    image->picture.setAlphaChannel(true);
    image->picture.clear(0);
    m_panel.DETAIL::TextItem::draw(image->picture, GP::Rect(0, 0, width, height), text.c_str(), false);
    image->hotSpot = GP::Point(width / 2, height / 2);
    // Only copying is offered, so the source text stays. The drag runs asynchronously, which is
    // why the image is held by a shared pointer and not by this function.
    UIA::DNDDelegate::doAsyncDragText(text, UIA::DragDropSupport::kDropEffectCopy, image, nullptr);
    return true;
}

bool TextEditControl::onDragOver(UIA::EventData* data)
{
    if (m_bReadOnly != 0 || data == nullptr)
        return false;
    auto& request = *static_cast<UIA::DragDropRequestEventData*>(data);
    if (!UIA::DNDDelegate::isExternalText(request))
        return false;
    request.setDropEffect(this, UIA::DragDropSupport::kDropEffectCopy);
    return true;
}

bool TextEditControl::onDrop(UIA::EventData* data)
{
    if (m_bReadOnly != 0 || data == nullptr)
        return false;
    auto& drop = *static_cast<UIA::DragDropReceiveEventData*>(data);
    const std::optional<std::string> dropped = UIA::DNDDelegate::getExternalText(drop);
    if (!dropped)
        return false;
    // A drop inserts and never replaces, so the selection is cleared first and the room below is
    // counted with nothing replaced.
    clearSelection();
    GP::Point point(drop.point.x, drop.point.y);
    GP::Point formOffset(0, 0);
    // Translating the origin gives the form's offset in the window. With an offset of (100, 50), a
    // drop at (130, 70) lands at (30, 20), the coordinates the cursor lookup expects.
    translatePointToWindow(formOffset);
    point.x -= formOffset.x;
    point.y -= formOffset.y;
    // A drop into an idle field is a whole edit of its own, so listeners get the new value.
    const bool idle = m_iEditState == eIdle;
    if (idle)
        startEdit(UIA::kEventDrop, data);
    m_iCursor = getCursorPosFromPixel(point, m_bAtLineEnd);
    std::string text = getText();
    m_iCursor = insertText(text, filterPastedText(*dropped, m_bMultiLine, roomFor(0)), m_iCursor);
    // The state stayed idle and no focus was taken, so the cursor is hidden again with -1. The
    // value goes out before endEdit, in the same order as in endEditMode.
    if (idle) {
        m_iCursor = -1;
        m_bAtLineEnd = false;
        sendValue(UIA::kEventDrop, data);
        endEdit(UIA::kEventDrop, data);
    }
    invalidate(0);
    return true;
}

}  // namespace ZT::TGK
