// Painting of the self-drawn menu: frame and shadow, scroll bar, entries, then the open
// submenus, all in the root menu's form coordinates.
#include <algorithm>

#include "Font_TGK.h"
#include "PopupMenu_TGK.h"

namespace ZT::TGK {

namespace {

// Narrows the picture's clip to rect (drawing coordinates) for the life of the guard.
class ClipGuard {
public:
    ClipGuard(UIA::Picture& picture, const GP::Rect& rect)
        : m_picture(picture), m_old(picture.getClipRect()), m_hadClip(picture.isClipActive())
    {
        // Intersects with a clip already set, so the guard can narrow it but not widen it: 0 to
        // 100 and 50 to 150 leave 50 to 100.
        GP::Rect clip = rect;
        if (m_hadClip) {
            clip.left = std::max(clip.left, m_old.left);
            clip.top = std::max(clip.top, m_old.top);
            clip.right = std::min(clip.right, m_old.right);
            clip.bottom = std::min(clip.bottom, m_old.bottom);
            // Rectangles that do not meet would leave an inverted result, so a default rectangle
            // replaces it.
            if (clip.isEmpty())
                clip = GP::Rect();
        }
        picture.setClipRect(clip);
    }
    ~ClipGuard()
    {
        // A picture that had no active clip goes back to having none, rather than being given the
        // stored rectangle as one.
        if (m_hadClip)
            m_picture.setClipRect(m_old);
        else
            m_picture.resetClipRect();
    }
    ClipGuard(const ClipGuard&) = delete;
    ClipGuard& operator=(const ClipGuard&) = delete;

private:
    UIA::Picture& m_picture;
    GP::Rect m_old;
    bool m_hadClip;
};

// The end x1 is exclusive, and an empty or reversed span draws nothing, as when the content
// touches the frame's edge.
void fillRow(UIA::Picture& picture, int x0, int x1, int y, uint32_t colour)
{
    if (x1 > x0)
        picture.fillArea(x0, y, x1 - x0, 1, colour);
}

}  // namespace

void PopupMenu::onDraw(UIA::Picture& picture)
{
    if (!m_bOpen)
        return;
    drawPopupTransparent(picture, m_popupRect, kShadow);
    if (m_bNeedsScrollBar)
        drawScrollBars(picture);
    // The content clip ends with this call, so the submenus drawn next are not cut off at this
    // menu's content area.
    drawTextContent(picture);
    for (Entry& entry : m_entries)
        if (entry.subMenu && entry.subMenu->m_bOpen)
            entry.subMenu->onDraw(picture);
}

// The rectangle r includes a shadow of s pixels on the right and at the bottom. For 100 by 50 with
// s = 3 the body is 97 by 47, in rows 0 to 46.
void PopupMenu::drawPopupTransparent(UIA::Picture& picture, const GP::Rect& r, int s)
{
    const int firstRow = r.top;
    const int lastRow = r.bottom - s - 1;
    for (int y = firstRow; y <= lastRow; ++y) {
        // The first and last body rows are one pixel shorter at each end, which rounds the
        // corners.
        const int e = y == firstRow || y == lastRow ? 1 : 0;
        // The content itself is left to the entries: only the frame around it is filled.
        if (y >= m_contentRect.top && y < m_contentRect.bottom) {
            fillRow(picture, r.left + e, m_contentRect.left, y, m_colorBackground);
            fillRow(picture, m_contentRect.right, r.right - s - e, y, m_colorBackground);
        } else {
            fillRow(picture, r.left + e, r.right - s - e, y, m_colorBackground);
        }
        // The right shadow starts s rows down. Its first row is 1 pixel narrower to round the
        // corner, and the last body row is 1 wider, starting further left to fill the pixel the
        // body's rounded corner left open.
        if (y >= r.top + s) {
            const int width = s + e - (y == r.top + s ? 1 : 0);
            if (width > 0)
                picture.fillArea(r.right - s - e, y, width, 1, m_colorShadow);
        }
    }
    for (int y = r.bottom - s; y < r.bottom; ++y) {
        const bool last = y == r.bottom - 1;
        const int x = r.left + s + (last ? 1 : 0);
        // For r 100 wide and s = 3, the rows run from 3 to 99 and the last one from 4 to 98,
        // rounding both lower corners.
        const int width = r.right - s - r.left - 2 + (last ? 0 : 2);
        if (width > 0)
            picture.fillArea(x, y, width, 1, m_colorShadow);
    }
}

void PopupMenu::drawScrollBars(UIA::Picture& picture)
{
    GP::Rect track(m_contentRect.right + kBorder, m_contentRect.top, m_contentRect.right + kBorder + kScrollBarWidth,
                   m_contentRect.bottom);
    // Keeps the outer rectangle, before track is shrunk below to the area the thumb moves in.
    m_trackRect = track;
    const int tw = track.right - track.left;
    const int th = track.bottom - track.top;
    // The four lines stop one pixel short of the corners, and each is left out when nothing would
    // remain of it.
    if (tw > 2)
        picture.drawLineH(track.left + 1, track.top, tw - 2, m_colorContent);
    if (tw > 2)
        picture.drawLineH(track.left + 1, track.bottom - 1, tw - 2, m_colorContent);
    if (th > 2) {
        picture.drawLineV(track.left, track.top + 1, th - 2, m_colorContent);
        picture.drawLineV(track.right - 1, track.top + 1, th - 2, m_colorContent);
    }
    track = GP::Rect(track.left + 2, track.top + 2, track.right - 2, track.bottom - 2);
    const int height = track.bottom - track.top;
    int cw = 0, ch = 0;
    getContentSize(cw, ch);
    // The thumb takes the share of the track that is visible. With a view 104 high the inner track
    // is 100, so content of 400 gives 100 * 100 / 400 = 25. The product is 64-bit to avoid
    // overflow.
    int thumb = ch < 1 ? height : int(int64_t(height) * height / ch);
    thumb = std::max(thumb, 4);
    // Applied after the minimum of 4, so in a very low view the cap wins and the thumb may reach 0
    // or less; it is then not drawn.
    thumb = std::min(thumb, (m_contentRect.bottom - m_contentRect.top) - 4);
    const int hidden = ch - (m_contentRect.bottom - m_contentRect.top);
    // The offset is negative once scrolled down. For 400 in a view of 104, 296 is hidden; an
    // offset of -148 gives 0.5 and puts the thumb int(0.5 * 75) = 37 below the track's top.
    const double position = hidden > 0 ? double(-m_scrollOffset.y) / double(hidden) : 0.0;
    const int top = track.top + int(position * double(height - thumb));
    m_thumbRect = GP::Rect(track.left, top, track.right, top + std::max(thumb, 0));
    if (thumb > 0 && track.right > track.left)
        picture.fillArea(track.left, top, track.right - track.left, thumb, m_colorContent);
}

void PopupMenu::drawTextContent(UIA::Picture& picture)
{
    // Cuts entries that are partly scrolled out, and the row fill below, which is wider than the
    // content.
    ClipGuard clip(picture, m_contentRect);
    // Taken from the root, so submenus are drawn in the same font.
    Font* font = getRoot()->m_fontRef.get();
    const int row = rowHeight();
    const int check = checkColumnWidth();
    const int contentWidth = m_contentRect.right - m_contentRect.left;
    const int left = m_contentRect.left;
    int y = m_contentRect.top + m_scrollOffset.y;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries[i];
        const int height = entryHeight(entry);
        if (y >= m_contentRect.bottom)
            break;
        // Entries wholly above the view are skipped but still advance y. With an offset of -30 and
        // rows of 20, the first spans -30 to -10 and is skipped; the second spans -10 to 10 and is
        // drawn in part.
        if (y + height > m_contentRect.top) {
            const bool highlighted = int(i) == m_iHighlightedIndex;
            picture.fillArea(left, y, contentWidth + 2 * kTextInset, height,
                             highlighted ? m_colorSelection : m_colorBackground);
            // A separator that has text is drawn like an ordinary entry.
            if (entry.separator && entry.text.empty()) {
                picture.drawLineH(left, y + 1, contentWidth, m_colorContent);
            } else {
                if (font != nullptr) {
                    const int x = left + check + kTextInset;
                    if (highlighted && m_bUseSelectionFont)
                        font->drawSelected(picture, x, y + kTextInset, contentWidth, font->getCharHeight(),
                                           entry.text.c_str());
                    else
                        font->draw(picture, x, y + kTextInset, contentWidth, font->getCharHeight(), entry.text.c_str());
                }
                if (entry.subMenu) {
                    // The arrow is four columns of 7, 5, 3 and 1 pixels, centred in the row: at y
                    // = 0 with a row of 20, t is int(6.5) = 6 and the tip lies at 9.
                    const int t = int(double(y) + double(row) / 2.0 - 3.5);
                    const int a = m_contentRect.right - 3;
                    picture.drawLineV(a - 4, t, 7, m_colorContent);
                    picture.drawLineV(a - 3, t + 1, 5, m_colorContent);
                    picture.drawLineV(a - 2, t + 2, 3, m_colorContent);
                    picture.drawLineV(a - 1, t + 3, 1, m_colorContent);
                }
                if (entry.checkState == eChecked) {
                    // The check mark is a diamond 5 pixels wide, with columns of 1, 3, 5, 3 and 1
                    // around the row's middle m.
                    const int m = int(double(y) + double(row) / 2.0);
                    picture.drawLineV(left, m, 1, m_colorContent);
                    picture.drawLineV(left + 1, m - 1, 3, m_colorContent);
                    picture.drawLineV(left + 2, m - 2, 5, m_colorContent);
                    picture.drawLineV(left + 3, m - 1, 3, m_colorContent);
                    picture.drawLineV(left + 4, m, 1, m_colorContent);
                }
            }
        }
        y += height;
    }
}

}  // namespace ZT::TGK
