#pragma once
// The toolkit's text field: UTF-8 text on a background panel, edited in place. A single-line
// field scrolls sideways to keep the cursor visible; a multi-line field wraps words and scrolls
// vertically inside its pane. Read-only and password fields. Every text position (cursor,
// selection, marked range) is a byte offset and every step moves over one whole character; a
// malformed byte counts as one character, so no event handler or draw throws on bad text.
// Main thread only.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "DropSource_UIA.h"
#include "ScrollablePaneControl_TGK.h"
#include "TextInputBase_UIA.h"
#include "TextPanelItem_TGK.h"

namespace ZT::UIA {
struct MouseEventData;
struct KeyDownEventData;
}

namespace ZT::TGK {

class Frame;

// 100001 of a text field: the committed text follows the control event fields.
struct TextControlEventData : ControlEventData {
    const char* text = nullptr;
};

class TextEditControl : public ScrollablePaneControl, public UIA::TextInputBase, public UIA::DropSource {
public:
    enum eEditState : int32_t { eIdle = 0, eEditing = 1, eSelecting = 2 };
    static constexpr uint32_t kRecordVersion = 6;
    static constexpr uint32_t kBlinkTimerId = 0;
    static constexpr uint32_t kBlinkInterval = 10;  // form timer ticks
    static constexpr uint32_t kDragStartTimeout = 200;
    static constexpr int32_t kNoFontCharWidth = 8;
    static constexpr int32_t kNoFontLineHeight = 8;

    // The background, text and text borders; a text change keeps the cursor and the
    // composition inside the new text.
    class TextPanelItem : public DETAIL::TextPanelItem {
    public:
        explicit TextPanelItem(TextEditControl& owner) : m_owner(owner) {}
        // False when the text is already the current one.
        bool setText(const std::string& text);

    private:
        TextEditControl& m_owner;
    };

    TextEditControl();
    ~TextEditControl() override;

    // Control
    bool onEvent(uint32_t id, UIA::EventData* data) override;
    void setEnable(bool enable) override;
    void onInit(Form* form) override;
    void onDestroy() override;
    using ScrollablePaneControl::onDraw;
    void onDraw(UIA::Picture& picture) override;
    void onReleaseKeyFocus() override;
    bool read(GP::Stream& stream) override;
    bool write(GP::Stream& stream) override;
    // Pane
    int getLineHeight() const override;
    void getTotalSize(int& width, int& height) const override;

    virtual bool onMouseEvent(uint32_t id, UIA::MouseEventData* data);
    // Key downs (1100), committed text (1102) and marked text (1104).
    virtual bool onKeyEvent(uint32_t id, UIA::EventData* data);
    // The text changed: 100006. Derived fields hook text changes here.
    virtual void onEdit();
    void selectAll() override;
    // Inserts s into text (the field's text or a working copy of it) at pos (limited to the
    // text); text becomes the field's text before onEdit, so listeners read the new text. The
    // offset after s.
    virtual int32_t insertText(std::string& text, const std::string& s, int32_t pos);
    // The byte offset under a control point; atLineEnd tells a multi-line field that the
    // offset shows at the end of the upper line.
    virtual int32_t getCursorPosFromPixel(const GP::Point& point, bool& atLineEnd) const;
    bool canDragStart(const GP::Point& point) const override;
    tRange getSelectedRange() override;
    void setSelectedRange(const tRange& range) override;
    tRange getMarkedRange() override;
    void setMarkedRange(const tRange& range) override;
    GP::Rect screenRectForRange(const tRange& range) override;

    void setText(const char* text);
    void setText(const std::string& text);
    const std::string& getText() const { return m_panel.getText(); }
    void setFontID(uint32_t id);
    void setPictureID(uint32_t id);
    void setDrawMode(uint32_t mode);
    void setHorzAlignment(eAlignment alignment);
    void setVertAlignment(eAlignment alignment);
    void setMultiLine(bool multiLine);
    void setReadOnly(bool readOnly);
    void setPassword(bool password);
    GP::Point getOptimalSize(int32_t minWidth, int32_t minHeight, int32_t maxWidth, int32_t maxHeight) const;
    void scrollCursorIntoView();
    void adjustSize();
    // Measures the line that starts at text: length gets the bytes it consumes (a consumed line
    // feed or space included), width its pixel width. The start of the next line, or null when
    // the text ends with this line. available overrides the work-area width.
    const char* getNextLineInternal(const char* text, int32_t& length, int32_t* width, int32_t* available) const;

    // Editing
    bool startEditMode(const GP::Point& point);
    void endEditMode(uint32_t eventId, UIA::EventData* data);
    void cancelEditMode();
    void processInputString(const std::string& s, bool marked);
    void selectWord(int32_t pos);
    void onCopy();
    void onCut();
    void onPaste();
    bool startDrag(const GP::Point& point);
    // Text from the clipboard or a drop, without control characters: a single-line field keeps
    // what precedes the first line break; a multi-line field keeps line breaks as line feeds.
    // Other bytes below 0x20 and DEL are dropped. At most limit bytes are kept, cut before a
    // character that would not fit whole.
    static std::string filterPastedText(const std::string& text, bool multiLine, size_t limit = SIZE_MAX);

    // The most bytes the user may bring into the field by typing, composing, pasting or
    // dropping (0: no limit). Text beyond it is cut before it is inserted, so a field that holds
    // a name never lays out a whole document dropped on it. setText is not limited.
    void setMaxTextLength(int32_t bytes) { m_iMaxTextLength = std::max(bytes, 0); }
    int32_t getMaxTextLength() const { return m_iMaxTextLength; }

    Font* getFont() const { return m_panel.getFont(); }
    TextPanelItem& getPanel() { return m_panel; }
    const TextPanelItem& getPanel() const { return m_panel; }
    bool isReadOnly() const { return m_bReadOnly; }
    bool isMultiLine() const { return m_bMultiLine; }
    bool isPassword() const { return m_bPassword; }
    bool isDraggable() const { return m_bDraggable; }
    void setDraggable(bool on) { m_bDraggable = on; }
    bool getSkipSpacesAfterWrap() const { return m_bSkipSpacesAfterWrap; }
    void setSkipSpacesAfterWrap(bool on) { m_bSkipSpacesAfterWrap = on; }
    bool hasDisabledFrame() const { return m_bDisabledFrame; }
    void setDisabledFrame(bool on) { m_bDisabledFrame = on; }
    bool getReleaseFocusFirst() const { return m_bReleaseFocusFirst; }
    void setReleaseFocusFirst(bool on) { m_bReleaseFocusFirst = on; }
    int32_t getEditState() const { return m_iEditState; }
    int32_t getCursor() const { return m_iCursor; }
    int32_t getFirstVisible() const { return m_iFirstVisible; }
    bool isAtLineEnd() const { return m_bAtLineEnd; }
    bool isCursorShown() const { return m_bCursorShown; }
    bool hasSelection() const { return m_iSelAnchor >= 0 && m_iSelAnchor != m_iSelEnd; }
    // The line of the cursor (index), its start offset and the cursor's x in it.
    void getCursorLine(int32_t& line, int32_t& lineStart, int32_t& x) const;
    // Calls f(start offset, consumed length, width) for each line as the breaker cuts them
    // (available: as for getNextLineInternal) until f answers false; the number of lines seen.
    template <class F>
    int32_t forEachLine(const int32_t* available, F&& f) const;

    static Control* createControl() { return new TextEditControl(); }
    static const char* getClassID() { return "TextEdit"; }

    static inline bool s_bTextDragable = true;
    static inline bool s_bReleaseFocusBeforeDataEvent = true;

protected:
    void onDrawSingleLine(UIA::Picture& picture);
    void onDrawMultiLine(UIA::Picture& picture);
    void drawCursor(UIA::Picture& picture, int32_t x, int32_t y);
    Frame* getFrame() const;

private:
    friend class TextPanelItem;

    // What a single-line field shows: the text, or one '*' per character of a password.
    std::string displayText() const;
    int32_t toDisplay(int32_t offset) const;
    int32_t fromDisplay(int32_t offset) const;
    int32_t stringWidth(const char* text, int32_t length) const;
    int32_t charPos(const char* text, int32_t x) const;
    int32_t workWidth(const GP::Rect& work) const;
    // The work area inside the text borders: where the text is laid out and drawn.
    GP::Rect textArea() const;
    // The shift of a single line of textWidth by the horizontal alignment (never negative).
    int32_t alignOffset(int32_t areaWidth, int32_t textWidth) const;
    // (start offset, consumed length) of every line.
    std::vector<std::pair<int32_t, int32_t>> getLines() const;
    void changed();
    void clearSelection() { m_iSelAnchor = m_iSelEnd = -1; }
    // The selection's ends, inside the text (ranges may come from input methods).
    int32_t selectionStart() const;
    int32_t selectionEnd() const;
    int32_t textLength() const { return int32_t(std::min<size_t>(getText().size(), INT32_MAX)); }
    // The bytes the user may still add when `replaced` bytes of the text give way.
    size_t roomFor(int32_t replaced) const;
    // s cut to roomFor(replaced), at a character boundary.
    std::string fitInput(const std::string& s, int32_t replaced) const;
    // The line of nextLine's text, which holds n bytes before its end: no line reads past it.
    const char* nextLine(const char* text, size_t n, int32_t& length, int32_t* width, int32_t* available) const;
    void keepCursorInText();
    void limitFirstVisible();
    void dropMarkedRange();
    void focusIn();
    void focusOut();
    void sendValue(uint32_t eventId, UIA::EventData* data);
    // Erases the selection; the cursor goes to its start.
    void eraseSelection();
    // Removes [begin, end) from the text, without 100006.
    void eraseRange(int32_t begin, int32_t end);
    bool onKeyDown(UIA::KeyDownEventData& key);
    bool moveCursor(uint32_t code, uint32_t modifiers);
    bool onDragOver(UIA::EventData* data);
    bool onDrop(UIA::EventData* data);
    void releaseResources();

    TextPanelItem m_panel;
    uint32_t m_bReadOnly = 0;
    bool m_bMultiLine = false;
    bool m_bPassword = false;
    bool m_bDraggable = s_bTextDragable;
    bool m_bDisabledFrame = false;
    std::string m_savedText;
    int32_t m_iEditState = eIdle;
    int32_t m_iCursor = -1;
    int32_t m_iFirstVisible = 0;
    int32_t m_iSelAnchor = -1;
    int32_t m_iSelEnd = -1;
    int32_t m_iMarkedStart = 0;
    int32_t m_iMarkedEnd = 0;
    bool m_bCursorShown = false;
    bool m_bAtLineEnd = false;
    bool m_bTimerRunning = false;
    bool m_bKeepSelection = false;
    bool m_bSkipSpacesAfterWrap = false;
    bool m_bReleaseFocusFirst = s_bReleaseFocusBeforeDataEvent;
    int32_t m_iMaxTextLength = 0;
    bool m_bLegacyFontSetup = false;
    uint32_t m_iLegacySelectionFontPicture = 0;
    uint32_t m_iLegacySelectionColour = 0;
    uint32_t m_iLegacyCursorPicture = 0;
};

template <class F>
int32_t TextEditControl::forEachLine(const int32_t* available, F&& f) const
{
    const std::string& text = getText();
    const char* start = text.c_str();
    // The text ends at its first NUL, as the line breaker reads it.
    const size_t end = std::char_traits<char>::length(start);
    int32_t count = 0;
    for (const char* p = start; p != nullptr;) {
        int32_t length = 0;
        int32_t width = 0;
        int32_t avail = available != nullptr ? *available : 0;
        const char* next =
            nextLine(p, end - size_t(p - start), length, &width, available != nullptr ? &avail : nullptr);
        ++count;
        if (!f(int32_t(p - start), length, width))
            break;
        p = next;
    }
    return count;
}

}  // namespace ZT::TGK
