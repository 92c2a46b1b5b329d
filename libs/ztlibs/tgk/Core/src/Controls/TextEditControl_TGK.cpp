/*
 * Implements a text field that shows one line or wrapped lines and can be edited, masked as a
 * password or read-only. Setters that alter the content pass through a common step that refits the
 * size, drops the selection and repaints. Wrapping, hit testing, cursor placement and multi-line
 * drawing all rest on one routine that splits off a line at a time, so they agree on where lines
 * break. Cursor, selection and scroll positions are byte offsets into the stored UTF-8 text;
 * single-line code converts them to offsets in the displayed text, which differ for passwords.
 * Fonts and pictures are acquired once a form is known and handed back before the control leaves
 * it. Without a font that can measure, sizes fall back to fixed values and no text is drawn.
 */
#include "TextEditControl_TGK.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "Assertion_GP.h"
#include "FontManager_TGK.h"
#include "Form_TGK.h"
#include "GetTextDomain_GP.h"
#include "StringEncoding_GP.h"
#include "FormContainer_TGK.h"
#include "FormManager_TGK.h"
#include "Frame_TGK.h"
#include "PictureManager_TGK.h"
#include "ResourceEntry_TGK.h"
#include "ClipScope_TGK.h"
#include "Utf8Step_TGK.h"

namespace ZT::TGK {

namespace {

// Sums are formed in 64 bits and saturated here, so extreme coordinates end at the 32-bit limits
// instead of overflowing.
int32_t clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
int32_t rectWidth(const GP::Rect& r) { return clamp32(int64_t(r.right) - r.left); }
int32_t rectHeight(const GP::Rect& r) { return clamp32(int64_t(r.bottom) - r.top); }

// Text of an old record as the text item reads its own: UTF-8 with bad bytes filtered out,
// translated, "\\n" turned into line feeds, so that a record reads back as it was written.
std::string resourceText(const std::string& bytes)
{
    const GP::StringEncoding utf8(bytes, GP::StringEncoding::eUTF8Filtered);
    std::string text = GP::GetResourceTextDomain().get(utf8);
    // Each search resumes one past the line feed just written, so a replacement is not scanned
    // again. Two bytes become one, and the text shrinks with every hit.
    for (size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 1))
        text.replace(at, 2, 1, '\n');
    return text;
}

// A font that can measure: one whose standard glyph source was built.
const Font* measuringFont(const Font* font) { return font != nullptr && font->getStandardFont() != nullptr ? font : nullptr; }

// The first character from `first` on that leaves the text up to the cursor narrower than
// areaWidth. The width of [first, cursor) is measured once and each step forward takes off
// what the first character added (its advance and its kerning with the next), so the cost is
// linear in the text's length; a line feed, where measuring stops, is measured afresh.
int32_t firstToShowCursor(const DETAIL::BasicFont& font, const std::string& text, int32_t first, int32_t cursor,
                          int32_t areaWidth)
{
    const char* p = text.data();
    const size_t n = text.size();
    size_t f = size_t(std::max(first, 0));
    const size_t c = std::min(size_t(std::max(cursor, 0)), n);
    int64_t width = font.getStringWidthU32(p + f, p + c);
    // The text must end up strictly narrower than the area. With advances of 8, no kerning, three
    // characters before the cursor and an area of 20, the width goes 24, then 16, and the first
    // character is dropped. If the area has no width, the loop still ends when f reaches the
    // cursor.
    while (f < c && width >= areaWidth) {
        char32_t cp = 0;
        const size_t next = f + DETAIL::BasicFont::decodeChar(p, n, f, cp);
        char32_t following = 0;
        if (next < c)
            DETAIL::BasicFont::decodeChar(p, n, next, following);
        // Nothing is left before the cursor, so the width is set to exactly 0 rather than reached
        // by subtraction.
        if (next >= c)
            width = 0;
        else if (cp == U'\n' || following == U'\n')
            width = font.getStringWidthU32(p + next, p + c);
        else
            width -= int64_t(font.getCharAdvance(cp)) + font.getKerningDelta(cp, following);
        f = std::min(next, c);
    }
    return int32_t(std::min<size_t>(f, INT32_MAX));
}

}  // namespace

// Keeps the owner's edit state valid when the text changes under it. The offsets are bounded by
// the new length: with the cursor at 9 and a new text of 5 bytes, the cursor moves to 5. A
// negative cursor stays negative, which drawing takes as no cursor to show. Outside edit mode the
// offsets are left alone.
bool TextEditControl::TextPanelItem::setText(const std::string& text)
{
    if (!DETAIL::TextItem::setText(text))
        return false;
    if (m_owner.m_iEditState != eIdle) {
        const int32_t length = int32_t(std::min<size_t>(text.size(), INT32_MAX));
        m_owner.m_iCursor = std::min(m_owner.m_iCursor, length);
        m_owner.m_iFirstVisible = std::clamp(m_owner.m_iFirstVisible, 0, length);
        // A marked range exists only while its start is below its end. One that starts at or past
        // the new end has lost its text, so it is emptied and the frame is told to forget it too.
        if (m_owner.m_iMarkedStart < m_owner.m_iMarkedEnd && m_owner.m_iMarkedStart >= length) {
            m_owner.m_iMarkedStart = m_owner.m_iMarkedEnd = 0;
            if (Frame* frame = m_owner.getFrame())
                frame->textInputResetMarkedRange();
        }
    }
    return true;
}

// The panel item holds a reference back to this control, because its setText has to correct the
// cursor, the scroll position and the marked range kept here.
TextEditControl::TextEditControl() : m_panel(*this)
{
    m_panel.setDrawMode(DETAIL::PanelItem::eNone);
    m_panel.setTextBorders(1, 1, 1, 1);
    setHighlightable(true);
    setDragStartTimeout(kDragStartTimeout);
}

TextEditControl::~TextEditControl() = default;

// ---------------------------------------------------------------------------------------------
// Setters

void TextEditControl::changed()
{
    // Size and layout follow the new content before the repaint is requested. The selection is
    // dropped for every kind of change, a new font or alignment included, since its offsets may no
    // longer suit the text.
    adjustSize();
    clearSelection();
    invalidate(0);
}

// A null pointer counts as an empty text.
void TextEditControl::setText(const char* text) { setText(std::string(text != nullptr ? text : "")); }

void TextEditControl::setText(const std::string& text)
{
    if (m_panel.setText(text))
        changed();
}

// Works with or without a form. Without one only the id is stored, and onInit acquires the font
// later.
void TextEditControl::setFontID(uint32_t id)
{
    Form* form = getForm();
    FontManager* manager = form != nullptr ? form->getFontManager() : nullptr;
    auto& ref = m_panel.getFontRef();
    if (id == ref.getID())
        return;
    // The old font goes back before the new id is assigned, while the reference still carries the
    // id it was acquired under.
    ref.release(manager);
    ref.assignID(id);
    // Id 0 stands for no font, so nothing is acquired for it.
    if (form != nullptr && ref.get() == nullptr && id != 0)
        ref.acquire(manager);
    changed();
}

void TextEditControl::setPictureID(uint32_t id)
{
    if (setPanelItemPictureID(m_panel, id))
        changed();
}

void TextEditControl::setDrawMode(uint32_t mode)
{
    if (m_panel.getDrawMode() == mode)
        return;
    m_panel.setDrawMode(mode);
    changed();
}

void TextEditControl::setHorzAlignment(eAlignment alignment)
{
    if (m_panel.getHorzAlignment() == alignment)
        return;
    m_panel.setHorzAlignment(alignment);
    changed();
}

void TextEditControl::setVertAlignment(eAlignment alignment)
{
    if (m_panel.getVertAlignment() == alignment)
        return;
    m_panel.setVertAlignment(alignment);
    changed();
}

// Multi-line and password mode exclude each other. Here the password wins and the request is
// ignored without notice, while setPassword switches multi-line off by itself.
void TextEditControl::setMultiLine(bool multiLine)
{
    if (multiLine && m_bPassword)
        return;
    if (multiLine == m_bMultiLine)
        return;
    m_bMultiLine = multiLine;
    recalcLayout();
    invalidate(0);
}

void TextEditControl::setPassword(bool password)
{
    if (password == m_bPassword)
        return;
    m_bPassword = password;
    // Leaving multi-line mode changes how the text is laid out, so the layout is redone; masking
    // alone needs only a repaint.
    if (password && m_bMultiLine) {
        m_bMultiLine = false;
        recalcLayout();
    }
    invalidate(0);
}

void TextEditControl::setReadOnly(bool readOnly)
{
    // The flag is kept as an integer 0 or 1, hence the cast before comparing.
    if (uint32_t(readOnly) == m_bReadOnly)
        return;
    m_bReadOnly = readOnly ? 1 : 0;
    // A field that has become read-only may not stay in edit mode, so a running edit is ended at
    // once.
    if (readOnly && m_iEditState != eIdle)
        endEditMode(0, nullptr);
}

void TextEditControl::setEnable(bool enable)
{
    if (enable == isEnabled())
        return;
    Control::setEnable(enable);
    // Only with m_bDisabledFrame does the background depend on the enabled state (see onDraw);
    // otherwise this class has nothing to repaint.
    if (m_bDisabledFrame)
        invalidate(0);
}

// The panel item may alter a copy of the position, which is then set as the new one. The layout
// comes last because it depends on the final size.
void TextEditControl::adjustSize()
{
    GP::Rect rect = getPosition();
    m_panel.adjustSize(rect);
    setPosition(rect);
    recalcLayout();
}

// ---------------------------------------------------------------------------------------------
// Layout

int32_t TextEditControl::stringWidth(const char* text, int32_t length) const
{
    // A negative length means up to the terminating zero. Callers that compute a length by
    // subtraction must therefore keep it from going below 0, or they get the width of the whole
    // rest.
    if (length == 0 || text == nullptr)
        return 0;
    if (const Font* font = measuringFont(getFont()))
        return font->getStringWidth(text, length);
    // Without a font every byte up to the end or a line feed counts 8 pixels.
    int64_t n = 0;
    // The byte is looked at before the length is compared, so text[length] must be readable too;
    // pass a zero-terminated string, not a bare slice.
    while (text[n] != 0 && text[n] != '\n' && (length < 0 || n < length))
        ++n;
    return clamp32(n * kNoFontCharWidth);
}

int32_t TextEditControl::charPos(const char* text, int32_t x) const
{
    if (text == nullptr)
        return 0;
    if (const Font* font = measuringFont(getFont()))
        return font->getCharPos(text, x, false);
    if (x < 1)
        return 0;
    // The boundary nearest to x, stopping at a line feed or the end.
    int64_t chars = (int64_t(x) + kNoFontCharWidth / 2) / kNoFontCharWidth;
    // With 8 pixels per character, x = 11 gives (11 + 4) / 8 = 1 and x = 12 gives 2: the boundary
    // moves on from the middle of a character. The walk below goes by whole UTF-8 characters, so
    // the result does not fall inside one.
    const size_t n = std::strlen(text);
    size_t p = 0;
    for (; chars > 0 && p < n && text[p] != '\n'; --chars)
        p = DETAIL::utf8Next(text, n, p);
    return int32_t(std::min<size_t>(p, INT32_MAX));
}

int32_t TextEditControl::workWidth(const GP::Rect& work) const { return rectWidth(work); }

// Finds the length of the remaining text on each call. Code that walks many lines does better to
// call nextLine with a length it already knows.
const char* TextEditControl::getNextLineInternal(const char* text, int32_t& length, int32_t* width,
                                                 int32_t* available) const
{
    return nextLine(text, text != nullptr ? std::strlen(text) : 0, length, width, available);
}

// Splits one line off the text and returns where the next begins, or null when this was the last.
// `length` receives the bytes consumed, including a line feed or the space at the break, while
// `width` covers only the part before them. A non-empty text gives up at least one byte in every
// branch, so a walk over the lines comes to an end. The last line also returns null, so callers
// must handle `length` before testing the pointer.
const char* TextEditControl::nextLine(const char* text, size_t n, int32_t& length, int32_t* width,
                                      int32_t* available) const
{
    int64_t avail = available != nullptr ? *available : workWidth(getWorkArea());
    // The text borders come off in both cases, so a width passed in by the caller must still
    // include them.
    avail -= int64_t(m_panel.getTextBorderLeft()) + m_panel.getTextBorderRight();
    length = 0;
    if (width != nullptr)
        *width = 0;
    if (text == nullptr || n == 0 || *text == 0)
        return nullptr;
    const Font* font = measuringFont(getFont());
    // Measured within the n bytes: a line costs its own length, not the rest of the text's.
    const DETAIL::BasicFont* glyphs = font != nullptr ? font->getStandardFont() : nullptr;

    // `fit` is the number of bytes that fit in the width, before any thought of word breaks.
    // Without a font, 30 pixels hold 30 / 8 = 3 characters.
    size_t fit = 0;
    if (glyphs != nullptr) {
        fit = size_t(glyphs->getCharPosU32(text, text + n, clamp32(avail), true) - text);
    } else if (avail >= kNoFontCharWidth) {
        for (int64_t chars = avail / kNoFontCharWidth; chars > 0 && fit < n && text[fit] != '\n'; --chars)
            fit = DETAIL::utf8Next(text, n, fit);
    }
    fit = std::min(fit, n);

    size_t lineLength = 0;
    size_t consumed = 0;
    if (fit == 0) {
        // No room: the line still takes one character.
        consumed = DETAIL::utf8Next(text, n, 0);
    } else {
        // Walks back from the first character that does not fit to a place where the line may
        // break. For "hello world" with fit = 8 it goes from 'r' back to the space at 5: the line
        // is 5 bytes long, 6 are consumed, and the next line starts at "world".
        size_t p = fit;
        for (;;) {
            // Can only happen on the first pass: the whole rest fits and becomes the last line.
            if (p >= n) {
                lineLength = consumed = n;
                break;
            }
            char32_t cp = 0;
            DETAIL::BasicFont::decodeChar(text, n, p, cp);
            if (cp == U'\n') {
                lineLength = p;
                consumed = p + 1;
                break;
            }
            if (cp == U' ') {
                lineLength = p;
                // A space that is itself the first character not to fit is not consumed. It opens
                // the next line, unless the skipping of spaces below removes it.
                consumed = p == fit ? p : p + 1;
                break;
            }
            // An ideograph at the very start would give an empty line: no break there.
            if (p > 0 && DETAIL::isIdeographOrKana(cp)) {
                lineLength = consumed = p;
                break;
            }
            // No break was found back to the start, so a word longer than the line is cut where
            // the room ends.
            if (p == 0) {
                lineLength = consumed = fit;
                break;
            }
            p = DETAIL::utf8Prev(text, n, p);
        }
        if (width != nullptr)
            *width = glyphs != nullptr ? glyphs->getStringWidthU32(text, text + lineLength)
                                       : stringWidth(text, int32_t(std::min<size_t>(lineLength, INT32_MAX)));
    }
    length = int32_t(std::min<size_t>(consumed, INT32_MAX));
    size_t next = consumed;
    // Spaces skipped here are not counted in `length`. The next line can thus start later than
    // start + length, and its position has to come from the returned pointer.
    if (m_bMultiLine && m_bReadOnly != 0 && m_bSkipSpacesAfterWrap) {
        while (next < n && text[next] == ' ')
            ++next;
    }
    return next >= n ? nullptr : text + next;
}

int TextEditControl::getLineHeight() const
{
    const Font* font = measuringFont(getFont());
    if (font == nullptr)
        return kNoFontLineHeight;
    const int h = font->getCharHeight();
    // A fifth more than the character height, but at least 2 pixels more: a height of 16 gives
    // max(19, 18) = 19, a height of 8 gives max(9, 10) = 10.
    return std::max(h * 12 / 10, h + 2);
}

// Reports 1 by 1 unless there are at least two wrapped lines; only then does the height count, for
// example 3 lines of 19 pixels give 57. The width stays 1 in both modes.
void TextEditControl::getTotalSize(int& width, int& height) const
{
    width = 1;
    height = 1;
    if (!m_bMultiLine)
        return;
    const int32_t lines = forEachLine(nullptr, [](int32_t, int32_t, int32_t) { return true; });
    if (lines >= 2)
        height = clamp32(int64_t(lines) * getLineHeight());
}

// Computes the size the text would like within the given limits. A limit of 0 or less means no
// limit. Without a measuring font the present size is returned unchanged.
GP::Point TextEditControl::getOptimalSize(int32_t minWidth, int32_t minHeight, int32_t maxWidth,
                                          int32_t maxHeight) const
{
    const GP::Rect& pos = getPosition();
    const Font* font = measuringFont(getFont());
    if (font == nullptr)
        return GP::Point(rectWidth(pos), rectHeight(pos));
    // extraX and extraY are what the pane and the work area take around the text; the borders of
    // the text item are added separately.
    const int64_t extraX = int64_t(getEffPaneBorderLeft()) + getEffPaneBorderRight() + m_workAreaBorder.left +
                           m_workAreaBorder.right;
    const int64_t extraY = int64_t(getEffPaneBorderTop()) + getEffPaneBorderBottom() + m_workAreaBorder.top +
                           m_workAreaBorder.bottom;
    const int64_t bordersX = int64_t(m_panel.getTextBorderLeft()) + m_panel.getTextBorderRight();
    const int64_t bordersY = int64_t(m_panel.getTextBorderTop()) + m_panel.getTextBorderBottom();
    const int64_t charHeight = font->getCharHeight();
    int64_t w = 0;
    int64_t h = 0;
    if (!m_bMultiLine) {
        w = stringWidth(getText().c_str(), -1) + extraX + bordersX;
        if (maxWidth > 0)
            w = std::min<int64_t>(w, maxWidth);
        h = charHeight + extraY + bordersY;
        if (maxHeight > 0)
            h = std::min<int64_t>(h, maxHeight);
    } else {
        const int64_t available = maxWidth > 0 ? maxWidth : INT32_MAX;
        // Counts the lines that a given width would produce. A single line needs only the
        // character height, while two or more take a full line height each.
        auto heightFor = [&](int64_t availableForLines) {
            const int32_t avail = clamp32(availableForLines);
            const int32_t lines = forEachLine(&avail, [](int32_t, int32_t, int32_t) { return true; });
            return (lines >= 2 ? int64_t(lines) * getLineHeight() : charHeight) + extraY + bordersY;
        };
        h = heightFor(available - extraX);
        // Both limits are reached, so the widest line need not be looked for.
        if (maxWidth > 0 && maxHeight > 0 && h > maxHeight) {
            w = maxWidth;
            h = maxHeight;
        } else {
            int32_t widest = 0;
            const int32_t avail = clamp32(available);
            forEachLine(&avail, [&](int32_t, int32_t, int32_t lineWidth) {
                widest = std::max(widest, lineWidth);
                return true;
            });
            w = int64_t(widest) + bordersX + extraX;
            // The lines were measured against the full limit, without the room that the borders
            // take. If adding the borders passes maxWidth, the width is held there and the height
            // is that of the narrower wrapping.
            if (maxWidth > 0 && w > maxWidth) {
                h = heightFor(int64_t(maxWidth) - extraX);
                w = maxWidth;
            }
            if (maxHeight > 0)
                h = std::min<int64_t>(h, maxHeight);
        }
    }
    // The minimum is applied after the maximum, so it wins when the two contradict each other.
    if (minWidth > 0)
        w = std::max<int64_t>(w, minWidth);
    if (minHeight > 0)
        h = std::max<int64_t>(h, minHeight);
    return GP::Point(clamp32(w), clamp32(h));
}

// In password mode each character, not each byte, becomes one star, so offsets into this string
// count characters.
std::string TextEditControl::displayText() const
{
    const std::string& text = getText();
    if (!m_bPassword)
        return text;
    return std::string(size_t(DETAIL::utf8CountChars(text, 0, int32_t(std::min<size_t>(text.size(), INT32_MAX)))),
                       '*');
}

// Turns a byte offset of the stored text into an offset of displayText. For a password of one
// two-byte character followed by "a", byte offset 2 becomes 1 and 3 becomes 2. Offsets outside the
// text are clamped first, so a negative cursor gives 0.
int32_t TextEditControl::toDisplay(int32_t offset) const
{
    const int32_t length = int32_t(std::min<size_t>(getText().size(), INT32_MAX));
    offset = std::clamp(offset, 0, length);
    return m_bPassword ? DETAIL::utf8CountChars(getText(), 0, offset) : offset;
}

// The way back from toDisplay. Single-line code must use it before storing a display offset in a
// member or returning it, since those are byte offsets.
int32_t TextEditControl::fromDisplay(int32_t offset) const
{
    const int32_t length = int32_t(std::min<size_t>(getText().size(), INT32_MAX));
    if (!m_bPassword)
        return std::clamp(offset, 0, length);
    return DETAIL::utf8Advance(getText(), 0, std::max(offset, 0));
}

GP::Rect TextEditControl::textArea() const
{
    GP::Rect area;
    // If the borders leave no rectangle, an empty one at the work area's corner is used, so
    // callers see zero width and height at a defined place.
    if (!m_panel.textRect(getWorkArea(), area))
        area = GP::Rect(getWorkArea().left, getWorkArea().top, getWorkArea().left, getWorkArea().top);
    return area;
}

// Text wider than its area gets offset 0 and starts at the left edge whatever the alignment. In an
// area of 100, a text of 60 starts at 20 when centred and at 40 when right-aligned.
int32_t TextEditControl::alignOffset(int32_t areaWidth, int32_t textWidth) const
{
    const int64_t room = int64_t(areaWidth) - textWidth;
    if (m_panel.getHorzAlignment() == eAlignCentre)
        return room > 0 ? clamp32(room / 2) : 0;
    if (m_panel.getHorzAlignment() == eAlignRight)
        return room > 0 ? clamp32(room) : 0;
    return 0;
}

// Turns a point into a byte offset. atLineEnd is written only in multi-line mode and only when a
// line is hit, so the caller has to initialise it.
int32_t TextEditControl::getCursorPosFromPixel(const GP::Point& point, bool& atLineEnd) const
{
    const GP::Rect area = textArea();
    int64_t x = int64_t(point.x) - area.left;
    int64_t y = int64_t(point.y) - area.top;
    const std::string& text = getText();
    const int32_t length = int32_t(std::min<size_t>(text.size(), INT32_MAX));
    if (m_bMultiLine) {
        y -= getOrigin().y;
        const int64_t lineHeight = getLineHeight();
        int64_t top = 0;
        int32_t result = -1;
        forEachLine(nullptr, [&](int32_t start, int32_t consumed, int32_t) {
            // Only the lower edge is tested: a point above the text hits the first line, and one
            // below the last line leaves result at -1, which becomes the end of the text.
            if (y < top + lineHeight) {
                // charPos does not know about the wrapping and may run on into later lines, so its
                // answer is capped at this line's bytes.
                const int32_t offset = std::min(charPos(text.c_str() + start, clamp32(x)), consumed);
                // The offset at a wrap belongs both to the end of this line and to the start of
                // the next; the flag records which one was meant.
                atLineEnd = offset >= consumed;
                result = start + offset;
                return false;
            }
            top += lineHeight;
            return true;
        });
        return result < 0 ? length : std::min(result, length);
    }
    const std::string shown = displayText();
    const int32_t shownLength = int32_t(std::min<size_t>(shown.size(), INT32_MAX));
    const int32_t first = std::min(toDisplay(m_iFirstVisible), shownLength);
    // The alignment offset applies only while the text is not scrolled, just as in
    // onDrawSingleLine. The two must match, or clicks would miss the characters shown.
    if (m_iFirstVisible == 0)
        x -= alignOffset(rectWidth(area), stringWidth(shown.c_str(), -1));
    const int32_t shownResult = std::min(first + charPos(shown.c_str() + first, clamp32(x)), shownLength);
    int32_t result = fromDisplay(shownResult);
    // A click left of a scrolled field scrolls it by one character.
    if (result > 0 && x < 0 && m_iFirstVisible > 0)
        result = DETAIL::utf8Prev(text, result);
    return result;
}

// Yields the start and the consumed length of each line. A consumed line feed or space is part of
// the length, but spaces skipped after a wrap are not.
std::vector<std::pair<int32_t, int32_t>> TextEditControl::getLines() const
{
    std::vector<std::pair<int32_t, int32_t>> lines;
    forEachLine(nullptr, [&](int32_t start, int32_t consumed, int32_t) {
        lines.emplace_back(start, consumed);
        return true;
    });
    return lines;
}

// Finds the line that holds the cursor and the cursor's x within it, without alignment or
// scrolling.
void TextEditControl::getCursorLine(int32_t& line, int32_t& lineStart, int32_t& x) const
{
    const std::string& text = getText();
    const int32_t length = int32_t(std::min<size_t>(text.size(), INT32_MAX));
    const int32_t cursor = std::clamp(m_iCursor, 0, length);
    line = 0;
    lineStart = 0;
    if (m_bMultiLine) {
        int32_t index = 0;
        forEachLine(nullptr, [&](int32_t start, int32_t consumed, int32_t) {
            line = index++;
            lineStart = start;
            const int32_t end = start + consumed;
            // If a line ends at byte 6 and the cursor is at 6, m_bAtLineEnd keeps it at the end of
            // that line; otherwise the walk goes on and it lands at the start of the next. When no
            // line stops the walk, the last one visited stands.
            return !(end > cursor || (end == cursor && m_bAtLineEnd));
        });
    }
    x = cursor > lineStart ? stringWidth(text.c_str() + lineStart, cursor - lineStart) : 0;
}

void TextEditControl::scrollCursorIntoView()
{
    if (!m_bMultiLine)
        return;
    int32_t line = 0;
    int32_t start = 0;
    int32_t x = 0;
    getCursorLine(line, start, x);
    const int64_t h = getLineHeight();
    const int64_t visible =
        int64_t(rectHeight(getPosition())) - m_panel.getTextBorderTop() - m_panel.getTextBorderBottom();
    const GP::Point origin = getOrigin();
    const int64_t y = int64_t(origin.y) + line * h;
    if (y < 0)
        setOrigin(GP::Point(origin.x, clamp32(-line * h)), false);
    else if (y + h > visible)
        setOrigin(GP::Point(origin.x, clamp32(visible - h - line * h)), false);
}

// ---------------------------------------------------------------------------------------------
// Drawing

void TextEditControl::onDraw(UIA::Picture& picture)
{
    const GP::Rect& rect = getPosition();
    uint32_t frame = 0;
    if (m_bDisabledFrame && !isEnabled()) {
        const UIA::Picture* background = m_panel.getPicture();
        // The last animation frame serves as the disabled look: with 3 frames, number 2. The lower
        // bound of 1 keeps the unsigned subtraction from wrapping when a picture has none.
        frame = background != nullptr ? std::max(background->getNumAnimations(), 1u) - 1 : 0;
    }
    // The qualified call draws the panel's background only; the text follows below, with
    // scrolling, selection and cursor.
    m_panel.PanelItem::draw(picture, rect, frame, rect);
    if (m_bMultiLine)
        ScrollablePaneControl::onDraw(picture);
    else
        recalcLayout();
    // The drawing methods below use getFont() and its standard font without testing them, so this
    // return is their precondition.
    if (measuringFont(getFont()) == nullptr)
        return;
    if (m_bMultiLine)
        onDrawMultiLine(picture);
    else
        onDrawSingleLine(picture);
}

void TextEditControl::drawCursor(UIA::Picture& picture, int32_t x, int32_t y)
{
    if (m_iEditState != eIdle && m_iCursor >= 0 && m_bCursorShown)
        getFont()->drawCursor(picture, x, y);
}

void TextEditControl::onDrawSingleLine(UIA::Picture& picture)
{
    Font* font = getFont();
    // An idle, unscrolled field with a crop marker is left to the text item's own drawing. In edit
    // mode this path is not taken, because the view has to follow the cursor.
    if (m_iEditState == eIdle && m_iFirstVisible == 0 && !m_panel.getCropMarker().empty()) {
        GP::Rect r;
        if (m_panel.textRect(getPosition(), r) && !r.isEmpty()) {
            const std::string stars = displayText();
            m_panel.DETAIL::TextItem::draw(picture, r, m_bPassword ? stars.c_str() : nullptr, false);
        }
        return;
    }
    const GP::Rect area = textArea();
    const int32_t areaWidth = rectWidth(area);
    const std::string shown = displayText();
    const int32_t shownLength = int32_t(std::min<size_t>(shown.size(), INT32_MAX));
    int32_t first = std::min(toDisplay(m_iFirstVisible), shownLength);
    const int32_t cursor = toDisplay(m_iCursor);
    if (m_iEditState != eIdle && m_iCursor >= 0) {
        // Keep the cursor inside: scroll back to it, then forward while it is past the right edge.
        first = std::min(first, cursor);
        first = firstToShowCursor(*font->getStandardFont(), shown, first, cursor, areaWidth);
        // Drawing updates the scroll position, which getCursorPosFromPixel then reads. It is
        // stored as a byte offset, hence the conversion back.
        m_iFirstVisible = fromDisplay(first);
    }
    const char* visible = shown.c_str() + first;
    const int32_t charHeight = font->getCharHeight();
    int64_t x = area.left;
    if (first == 0)
        x += alignOffset(areaWidth, stringWidth(shown.c_str(), -1));
    int64_t y = area.top;
    // Alignment 2 puts the text at the bottom, 1 in the middle, and other values leave it at the
    // top.
    if (m_panel.getVertAlignment() == 2)
        y = int64_t(area.bottom) - charHeight;
    else if (m_panel.getVertAlignment() == 1)
        y = area.top + (int64_t(rectHeight(area)) - charHeight) / 2;
    const int32_t width = clamp32(int64_t(area.right) - x);
    const int32_t height = std::max(charHeight, rectHeight(area));

    const DETAIL::ClipScope clip(picture, area);
    if (!hasSelection()) {
        font->draw(picture, clamp32(x), clamp32(y), width, height, visible);
    } else {
        // The selection is cut to the visible part: with first = 4 and a selection from 2 to 7, a
        // is 4 and b is 7. A selection scrolled out completely gives a == b == first, so the
        // selected piece is empty.
        const int32_t a = std::max(toDisplay(selectionStart()), first);
        const int32_t b = std::max(toDisplay(selectionEnd()), a);
        const std::string before(shown, size_t(first), size_t(a - first));
        const std::string selected(shown, size_t(a), size_t(b - a));
        // Both edges are measured from the start of the visible text rather than by adding up the
        // widths of the pieces.
        const int64_t xa = x + stringWidth(visible, a - first);
        const int64_t xb = x + stringWidth(visible, b - first);
        font->draw(picture, clamp32(x), clamp32(y), clamp32(xa - x), height, before.c_str());
        font->drawSelected(picture, clamp32(xa), clamp32(y), clamp32(xb - xa), charHeight, selected.c_str());
        font->draw(picture, clamp32(xb), clamp32(y), clamp32(int64_t(area.right) - xb), height, shown.c_str() + b);
    }
    // The difference is kept at 0 or more, because stringWidth reads a negative length as the
    // whole text.
    drawCursor(picture, clamp32(x + stringWidth(visible, std::max(cursor - first, 0))), clamp32(y));
}

void TextEditControl::onDrawMultiLine(UIA::Picture& picture)
{
    Font* font = getFont();
    const std::string& text = getText();
    const GP::Rect area = textArea();
    const int32_t areaWidth = rectWidth(area);
    const GP::Point paneOrigin = getOrigin();

    struct Line {
        int32_t start, length, width;
    };
    std::vector<Line> lines;
    forEachLine(nullptr, [&](int32_t start, int32_t consumed, int32_t width) {
        // A consumed line feed is not drawn nor selected.
        const bool lineFeed = consumed > 0 && text[size_t(start + consumed - 1)] == '\n';
        lines.push_back(Line{start, consumed - (lineFeed ? 1 : 0), width});
        return true;
    });
    const int64_t lineHeight = getLineHeight();
    const int64_t charHeight = font->getCharHeight();
    int64_t top = area.top;
    // The y of the first line that lets the last one end at the area's bottom. With bottom 100,
    // three lines, line height 20 and character height 16 it is 100 - 40 - 16 = 44. Middle
    // alignment takes the mean of this and the area's top.
    const int64_t bottomAligned = int64_t(area.bottom) - int64_t(lines.size() - 1) * lineHeight - charHeight;
    if (m_panel.getVertAlignment() == 2)
        top = bottomAligned;
    else if (m_panel.getVertAlignment() == 1)
        top = (top + bottomAligned) / 2;
    // Each line is aligned by its own width. Centring rounds an odd remainder up: an area of 100
    // and a line of 41 give (101 - 41) / 2 = 30.
    auto lineX = [&](const Line& line) -> int64_t {
        if (m_panel.getHorzAlignment() == eAlignCentre)
            return area.left + (int64_t(areaWidth) + 1 - line.width) / 2;
        if (m_panel.getHorzAlignment() == eAlignRight)
            return area.left + int64_t(areaWidth) - line.width;
        return area.left;
    };

    const GP::Point oldOrigin = picture.getOrigin();
    // The clip is set before the origin moves, so it stays on the visible area while the lines
    // scroll beneath it.
    const DETAIL::ClipScope clip(picture, area);
    picture.setOrigin(GP::Point(clamp32(int64_t(oldOrigin.x) + paneOrigin.x), clamp32(int64_t(oldOrigin.y) + paneOrigin.y)));

    const bool selection = hasSelection();
    const int32_t selA = selectionStart();
    const int32_t selB = selectionEnd();
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        const int64_t y = top + int64_t(i) * lineHeight;
        // y is relative to the shifted origin, whereas area is not; adding the scroll offset makes
        // them comparable. Lines run downwards, so the first one below the area ends the loop,
        // while those above it are merely skipped.
        const int64_t onScreen = y + paneOrigin.y;
        if (onScreen >= area.bottom)
            break;
        if (onScreen + lineHeight <= area.top)
            continue;
        const int32_t height = clamp32(std::min<int64_t>(lineHeight, int64_t(area.bottom) - onScreen));
        const int64_t x = lineX(line);
        const std::string content(text, size_t(line.start), size_t(line.length));
        const int32_t end = line.start + line.length;
        if (!selection || selB <= line.start || selA >= end) {
            font->draw(picture, clamp32(x), clamp32(y), line.width, height, content.c_str());
            continue;
        }
        // The selection relative to this line: for a line starting at 10 with 8 bytes and a
        // selection from 12 to 30, a is 2 and b is 8.
        const int32_t a = std::max(selA, line.start) - line.start;
        const int32_t b = std::min(selB, end) - line.start;
        const int64_t xa = x + stringWidth(content.c_str(), a);
        const int64_t xb = x + stringWidth(content.c_str(), b);
        font->draw(picture, clamp32(x), clamp32(y), clamp32(xa - x), height, content.substr(0, size_t(a)).c_str());
        font->drawSelected(picture, clamp32(xa), clamp32(y), clamp32(xb - xa), height,
                           content.substr(size_t(a), size_t(b - a)).c_str());
        font->draw(picture, clamp32(xb), clamp32(y), clamp32(x + line.width - xb), height, content.c_str() + b);
    }
    // The cursor is drawn while the origin is still shifted, so it scrolls along with its line.
    if (m_iEditState != eIdle && m_iCursor >= 0 && m_bCursorShown && !lines.empty()) {
        int32_t line = 0;
        int32_t start = 0;
        int32_t x = 0;
        getCursorLine(line, start, x);
        const Line& l = lines[size_t(std::clamp<int32_t>(line, 0, int32_t(lines.size()) - 1))];
        drawCursor(picture, clamp32(lineX(l) + x), clamp32(top + int64_t(line) * lineHeight));
    }
    picture.setOrigin(oldOrigin);
}

// ---------------------------------------------------------------------------------------------
// Life cycle and record

void TextEditControl::onInit(Form* form)
{
    ScrollablePaneControl::onInit(form);
    if (form != nullptr) {
        m_panel.getPictureRef().acquire(form->getPictureManager());
        m_panel.getFontRef().acquire(form->getFontManager());
    }
    // Font settings from a version 2 record had to wait until the font was acquired above. They
    // are applied once; the flag is cleared even if there is no font.
    if (m_bLegacyFontSetup) {
        if (Font* font = getFont()) {
            font->setSelectionFontPictureID(m_iLegacySelectionFontPicture);
            // The top byte is forced to 0xFF whatever the record holds. The same colour serves for
            // the selection background and the cursor.
            font->setSelectionBGColor(m_iLegacySelectionColour | 0xFF000000u);
            font->setCursorColor(m_iLegacySelectionColour | 0xFF000000u);
            font->setCursorPictureID(m_iLegacyCursorPicture);
        }
        m_bLegacyFontSetup = false;
    }
    // The flag keeps a repeated onInit from starting a second timer; onDestroy clears it so that a
    // later onInit can start one again.
    if (form != nullptr && !m_bTimerRunning) {
        setTimer(kBlinkTimerId, kBlinkInterval);
        m_bTimerRunning = true;
    }
}

void TextEditControl::releaseResources()
{
    Form* form = getForm();
    m_panel.getPictureRef().release(form != nullptr ? form->getPictureManager() : nullptr);
    m_panel.getFontRef().release(form != nullptr ? form->getFontManager() : nullptr);
}

void TextEditControl::onDestroy()
{
    // The frame must not keep a text-input client that leaves its form.
    if (m_iEditState != eIdle) {
        // The state becomes idle before the frame is told, so anything that runs during
        // textInputEnd already finds the edit finished.
        m_iEditState = eIdle;
        if (Frame* frame = getFrame())
            frame->textInputEnd();
    }
    if (m_bTimerRunning) {
        deleteTimer(kBlinkTimerId);
        m_bTimerRunning = false;
    }
    // Done before the base class tears down, since the managers are reached through the form.
    releaseResources();
    ScrollablePaneControl::onDestroy();
}

// Accepts versions 1 to kRecordVersion, each with its own fields, and brings them into the present
// layout. On failure the control may already be partly changed, as there is no rollback.
bool TextEditControl::read(GP::Stream& stream)
{
    if (!Control::read(stream))
        return false;
    m_bLegacyFontSetup = false;
    const uint32_t version = stream.readU32();
    if (version == 0)
        return false;
    if (version > kRecordVersion) {
        ZT_FAIL("Invalid TextEdit control resource version!");
        return false;
    }
    if (version <= 3) {
        // Version 3 has one more number here. It is read and dropped so that the fields after it
        // are taken from the right place.
        if (version == 3)
            stream.readU32();
        const uint32_t fontId = stream.readU32();
        if (version == 2) {
            m_iLegacySelectionFontPicture = stream.readU32();
            m_iLegacySelectionColour = stream.readU32();
            m_iLegacyCursorPicture = stream.readU32();
            m_bLegacyFontSetup = true;
        }
        // The qualified call goes past this control's own setText override, so no edit state is
        // corrected and no size adjusted here.
        m_panel.DETAIL::TextItem::setText(resourceText(stream.readString()));
        // Old records hold only a yes or no for each alignment, so the value 2 cannot come from
        // them.
        m_panel.setHorzAlignment(stream.readBoolean() ? 1 : 0);
        m_panel.setVertAlignment(stream.readBoolean() ? 1 : 0);
        // Comes last because a changed id triggers changed(), which then works with the text and
        // alignments already read.
        setFontID(fontId);
    } else {
        // Reading replaces the ids; what was acquired under the old ones goes back first.
        releaseResources();
        m_panel.DETAIL::TextPanelItem::read(stream);
        // Flags that a record is too old to contain keep the values they had before the read.
        if (version >= 5) {
            m_bMultiLine = stream.readS8() != 0;
            m_bReadOnly = stream.readS8() != 0 ? 1 : 0;
            m_bPassword = stream.readS8() != 0;
            m_bSkipSpacesAfterWrap = stream.readS8() != 0;
        }
        if (version >= 6)
            m_bDisabledFrame = stream.readS8() != 0;
    }
    if (m_bMultiLine && m_bPassword)
        m_bMultiLine = false;
    // The record's text borders are the pane's borders; the text itself sits on the work area.
    setWorkAreaBorderLeft(0);
    setWorkAreaBorderTop(0);
    setWorkAreaBorderRight(0);
    setWorkAreaBorderBottom(0);
    const int32_t borders[4] = {m_panel.getTextBorderLeft(), m_panel.getTextBorderTop(), m_panel.getTextBorderRight(),
                                m_panel.getTextBorderBottom()};
    int32_t* sides[4] = {&m_paneBorder.left, &m_paneBorder.top, &m_paneBorder.right, &m_paneBorder.bottom};
    for (int i = 0; i < 4; ++i) {
        // A negative border in the record leaves the pane's border as it was, and layout is redone
        // only for a side that really changes.
        if (borders[i] >= 0 && *sides[i] != borders[i]) {
            *sides[i] = borders[i];
            recalcLayout();
            invalidateScrollablePane();
        }
    }
    // The borders now belong to the pane. Left on the text item as well, they would be taken off
    // the text's room twice.
    m_panel.setTextBorders(0, 0, 0, 0);
    return DETAIL::isStreamGood(stream);
}

bool TextEditControl::write(GP::Stream& stream)
{
    if (!Control::write(stream))
        return false;
    stream.writeU32(kRecordVersion);
    // The pane's borders are lent to the text item for the write, as the record stores them there,
    // and are zeroed again right after. Note the argument order of left, right, top, bottom,
    // unlike the arrays in read.
    m_panel.setTextBorders(m_paneBorder.left, m_paneBorder.right, m_paneBorder.top, m_paneBorder.bottom);
    m_panel.DETAIL::TextPanelItem::write(stream);
    m_panel.setTextBorders(0, 0, 0, 0);
    // The flags must keep the order in which read takes them; the last belongs to version 6, the
    // four before it to version 5.
    stream.writeS8(m_bMultiLine ? 1 : 0);
    stream.writeS8(m_bReadOnly != 0 ? 1 : 0);
    stream.writeS8(m_bPassword ? 1 : 0);
    stream.writeS8(m_bSkipSpacesAfterWrap ? 1 : 0);
    stream.writeS8(m_bDisabledFrame ? 1 : 0);
    return DETAIL::isStreamGood(stream);
}

// Yields null if any link is absent: no form, no container, or a top container that is not a
// FormManager. dynamic_cast passes a null pointer through, and callers must test the result.
Frame* TextEditControl::getFrame() const
{
    Form* form = getForm();
    FormContainer* container = form != nullptr ? form->getFormContainer() : nullptr;
    FormContainer* top = container != nullptr ? container->getManagerContainer() : nullptr;
    auto* manager = dynamic_cast<FormManager*>(top);
    return manager != nullptr ? manager->getFrame() : nullptr;
}

}  // namespace ZT::TGK
