/*
 * Measures, draws and hit-tests a single line of UTF-8 text on top of the virtual width, kerning
 * and glyph calls of a concrete source. Three loops do the walking: lineWidth, drawU32 and
 * getCharPosU32. They share decodeChar and add kerning before the advance, so a change to that
 * order in one has to be made in the others, or drawn text and measured positions drift apart.
 */
#include "BasicFont_TGK.h"

#include <algorithm>
#include <cstring>

#include "Picture_UIA.h"
#include "Utf_GP.h"

namespace ZT::TGK::DETAIL {

namespace {
constexpr char32_t kLineFeed = 10;

// Width of the characters that start in the first limit of n bytes, up to a line feed, with
// kerning between neighbours; a character that starts before limit is decoded whole.
int lineWidth(const BasicFont& font, const char* text, size_t n, size_t limit)
{
    // Kerning belongs to a pair, so the first character adds none. Advances of 10 and 8 with a
    // delta of -1 give 10 - 1 + 8 = 17.
    int width = 0;
    bool havePrevious = false;
    char32_t previous = 0;
    for (size_t i = 0; i < limit;) {
        char32_t cp;
        i += BasicFont::decodeChar(text, n, i, cp);
        if (cp == kLineFeed)
            break;
        if (havePrevious)
            width += font.getKerningDelta(previous, cp);
        width += font.getCharAdvance(cp);
        previous = cp;
        havePrevious = true;
    }
    return width;
}
}  // namespace

BasicFont::~BasicFont() = default;

int BasicFont::getKerningDelta(char32_t, char32_t) const { return 0; }

size_t BasicFont::decodeChar(const char* text, size_t n, size_t i, char32_t& cp)
{
    const size_t len = GP::DETAIL::decodeUtf8(reinterpret_cast<const unsigned char*>(text), n, i, cp);
    // Reporting one byte keeps the callers' loops moving past a byte that cannot be decoded.
    if (len == 0) {
        cp = U'?';
        return 1;
    }
    return len;
}

void BasicFont::draw(UIA::Picture& target, int x, int y, int width, int height, unsigned colour, const char* text)
{
    if (!text || *text == 0)
        return;
    drawU32(target, x, y, width, height, colour, text, text + std::strlen(text));
}

void BasicFont::drawU32(UIA::Picture& target, int x, int y, int width, int height, unsigned colour,
                        const char* begin, const char* end)
{
    if (!begin || end <= begin || width <= 0 || height <= 0)
        return;
    const GP::Point origin = target.getOrigin();
    const bool clipWasActive = target.isClipActive();
    const GP::Rect clip = target.getClipRect();
    // The caller's clip is only narrowed: a text box from 0 to 100 under a clip from 50 to 200
    // leaves 50 to 100.
    GP::Rect area(x, y, x + width, y + height);
    if (clipWasActive)
        area = GP::Rect(std::max(area.left, clip.left), std::max(area.top, clip.top),
                        std::min(area.right, clip.right), std::min(area.bottom, clip.bottom));
    target.setClipRect(area);

    const size_t n = size_t(end - begin);
    int advance = 0;
    bool havePrevious = false;
    char32_t previous = 0;
    // With width 25 and unkerned advances of 10, characters start at 0, 10 and 20; the clip cuts
    // the third at 25 and the fourth is not drawn.
    for (size_t i = 0; i < n && advance < width;) {
        char32_t cp;
        i += decodeChar(begin, n, i, cp);
        if (cp == kLineFeed)
            break;
        if (havePrevious)
            advance += getKerningDelta(previous, cp);
        drawChar(cp, target, x + advance, y, colour);
        advance += getCharAdvance(cp);
        previous = cp;
        havePrevious = true;
    }

    target.setOrigin(origin);
    if (clipWasActive)
        target.setClipRect(clip);
    else
        target.resetClipRect();
}

int BasicFont::getStringWidth(const char* text, int length) const
{
    if (!text || length == 0)
        return 0;
    const size_t n = std::strlen(text);
    // A length beyond the NUL is cut to the text.
    const size_t limit = length < 0 ? n : std::min(n, size_t(length));
    return lineWidth(*this, text, n, limit);
}

int BasicFont::getStringWidthU32(const char* begin, const char* end) const
{
    if (!begin || end <= begin)
        return 0;
    const size_t n = size_t(end - begin);
    return lineWidth(*this, begin, n, n);
}

int BasicFont::getCharPos(const char* text, int x, bool under) const
{
    if (!text)
        return 0;
    return int(getCharPosU32(text, text + std::strlen(text), x, under) - text);
}

const char* BasicFont::getCharPosU32(const char* begin, const char* end, int x, bool under) const
{
    if (!begin || end <= begin || x < 1)
        return begin;
    const size_t n = size_t(end - begin);
    int right = 0;
    bool havePrevious = false;
    char32_t previous = 0;
    for (size_t i = 0; i < n;) {
        char32_t cp;
        const size_t len = decodeChar(begin, n, i, cp);
        if (cp == kLineFeed)
            return begin + i;
        const int left = right + (havePrevious ? getKerningDelta(previous, cp) : 0);
        const int charRight = left + getCharAdvance(cp);
        // With an advance of 10 and no kerning, x = 7 is 3 from the right edge and 7 from the
        // left, so under false gives the next character; x = 5 is a tie and stays on this one.
        if (x < charRight)
            return (!under && (charRight - x) < (x - right)) ? begin + i + len : begin + i;
        right = charRight;
        previous = cp;
        havePrevious = true;
        i += len;
    }
    return end;
}

}  // namespace ZT::TGK::DETAIL
