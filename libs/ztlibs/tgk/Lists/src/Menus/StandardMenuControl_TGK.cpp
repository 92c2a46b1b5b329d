/*
 * Lays out and paints one menu level in the standard look. onInit loads the pictures, sizes the
 * separator rows and widens the text borders to make room for check marks, icons and arrows;
 * drawListCell later paints into those same margins. Loaded pictures are held until onDestroy, and
 * a missing arrow or check mark is replaced by a shape of inverted pixels. Fonts may be given
 * before the level is on a form, in which case the ids alone are kept.
 */
#include "StandardMenuControl_TGK.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "Form_TGK.h"
#include "PictureManager_TGK.h"
#include "ResourceManager_TGK.h"

namespace ZT::TGK::DETAIL {

namespace {

// "No font" comes as 0xFFFFFFFF from menus that were never given one.
unsigned int fontID(unsigned int id) { return id == 0xFFFFFFFF ? 0 : id; }

// The width of a single animation frame, not of the whole strip. onInit passes 20 as the fallback
// to leave room for the inverted shapes.
int frameWidth(const UIA::Picture* picture, int fallback)
{
    return picture != nullptr ? int(picture->getAnimationWidth()) : fallback;
}

}  // namespace

StandardMenuControl::StandardMenuControl(PopupMenuControlBase& popup, const Path& path, int firstIndex)
    : MenuControl<ListControlDefImpl>(popup, path, firstIndex)
{
    m_separator.setDrawMode(PanelItem::eColour);
    m_separator.setColour(0xFF000000);
    setPaneBordersAll(1);
    m_iColumnSpacing = 0;
    m_iLineSpacing = 0;
    m_background.setDrawMode(PanelItem::eColour);
    m_background.setColour(0xFFFFFFFF);
    m_listItem.setHorzAlignment(eAlignLeft);
    m_listItem.setVertAlignment(eAlignCentre);
    m_headerItem.setHorzAlignment(eAlignLeft);
    m_headerItem.setVertAlignment(eAlignCentre);
    m_listItem.setColour(0x00000000);
    m_listItem.setSelectionColour(0x7D7D7D7D);
    m_listItem.setHighlightColour(0x00000000);
    // The two spacings are written straight to their members, so the layout is worked out again
    // once everything is set.
    recalcLayout();
    invalidateScrollablePane();
}

StandardMenuControl::~StandardMenuControl() = default;

void StandardMenuControl::setMenuFonts(unsigned int standard, unsigned int disabled)
{
    FontManager* fonts = nullptr;
    if (getForm() != nullptr && getForm()->getResourceManager() != nullptr)
        fonts = getForm()->getResourceManager()->getFontManager();
    standard = fontID(standard);
    disabled = fontID(disabled);
    // Without a font manager there is nothing to load from yet, so the ids are stored and neither
    // row heights nor the display are touched.
    if (fonts == nullptr) {
        m_listItem.TextItem::getFontRef().assignID(standard);
        m_listItem.getHighlightedFontRef().assignID(disabled);
        m_listItem.getSelectedFontRef().assignID(standard);
        m_headerItem.TextItem::getFontRef().assignID(standard);
        return;
    }
    m_listItem.TextItem::getFontRef().setID(standard, fonts);
    // The item's highlighted font serves the disabled rows and its selected font the highlighted
    // row, so this pairing is intended and must match the branch above.
    m_listItem.getHighlightedFontRef().setID(disabled, fonts);
    m_listItem.getSelectedFontRef().setID(standard, fonts);
    m_headerItem.TextItem::getFontRef().setID(standard, fonts);
    // Rows without a height of their own depend on the font, so the default is renewed before the
    // repaint.
    updateDefaultRowHeight();
    invalidate(0);
}

void StandardMenuControl::onInit(Form* form)
{
    MenuControl<ListControlDefImpl>::onInit(form);
    PictureManager* pictures = nullptr;
    if (form != nullptr && form->getResourceManager() != nullptr)
        pictures = form->getResourceManager()->getPictureManager();
    if (pictures != nullptr) {
        if (m_iCheckMarkID != 0 && m_pCheckMark == nullptr)
            m_pCheckMark = pictures->allocResource(m_iCheckMarkID, false);
        // The null test matters because setSubMenuPictureID may have loaded the arrow already; a
        // second allocation would not be matched by the single release in onDestroy.
        if (m_iArrowID != 0 && m_pArrow == nullptr)
            m_pArrow = pictures->allocResource(m_iArrowID, false);
        m_separator.getPictureRef().acquire(pictures);
    }
    // Must follow the acquire above: the picture's height counts for separator rows only if the
    // draw mode shows a picture and one was really loaded. Otherwise the row is 1 pixel high.
    const bool separatorPicture = (m_separator.getDrawMode() == PanelItem::ePicture ||
                                   m_separator.getDrawMode() == PanelItem::eStretchedPicture) &&
                                  m_separator.getPictureRef().get() != nullptr;
    const int rows = getNumRows();
    for (int row = 0; row < rows; ++row) {
        switch (getEntryType(row)) {
        case MenuEntry::eSeparator:
            setRowHeight(row, separatorPicture ? int(m_separator.getPictureRef().get()->getAnimationHeight()) : 1);
            break;
        case MenuEntry::eCheckbox:
            m_bHasCheckBoxes = true;
            break;
        case MenuEntry::eSubMenu:
            m_bHasSubMenus = true;
            break;
        default:
            break;
        }
    }
    // One checkbox entry shifts the text of every row, which keeps the texts aligned. With no
    // picture and an offset of 0 the text moves 20 pixels to the right.
    if (m_bHasCheckBoxes)
        m_listItem.setTextBorderLeft(m_listItem.getTextBorderLeft() + m_checkMarkOffset.x +
                                     frameWidth(m_pCheckMark, kMarkWidthWithoutPicture));
    // The icon column: icon 1, then the gap and icon 2 (placed after strip 1's width as in any
    // list), then the gap again before the text.
    const int width1 = m_pIconStrip1 != nullptr ? int(m_pIconStrip1->getAnimationWidth()) : 0;
    // The widest need of any row decides. With both strips 16 wide and a gap of 4, a row with icon
    // 2 needs 4 + 16 + 16 = 36, and the text then starts 36 + 4 = 40 pixels after the column's
    // left edge. The sums are 64-bit so that a large gap cannot overflow before the clamp.
    int64_t iconColumn = 0;
    for (int row = 0; row < rows; ++row) {
        if (getIcon1Index(row) != -1 && m_pIconStrip1 != nullptr)
            iconColumn = std::max<int64_t>(iconColumn, width1);
        if (getIcon2Index(row) != -1 && m_pIconStrip2 != nullptr)
            iconColumn = std::max<int64_t>(iconColumn, int64_t(m_iIconGap) + width1 +
                                                           int64_t(m_pIconStrip2->getAnimationWidth()));
    }
    // Read after the check box margin was added and before the icons widen the border, so it marks
    // the end of the one and the start of the other.
    m_iIconColumnLeft = m_listItem.getTextBorderLeft();
    m_bHasIcons = iconColumn > 0;
    if (m_bHasIcons)
        m_listItem.setTextBorderLeft(
            int(std::clamp<int64_t>(m_iIconColumnLeft + iconColumn + m_iIconGap, m_iIconColumnLeft, INT32_MAX)));
    // The room for the arrow goes into the right text border, which drawListCell hands to
    // drawInvertedArrow as its margin.
    if (m_bHasSubMenus)
        m_listItem.setTextBorders(m_listItem.getTextBorderLeft(),
                                  m_listItem.getTextBorderRight() + m_arrowOffset.x +
                                      frameWidth(m_pArrow, kMarkWidthWithoutPicture),
                                  m_listItem.getTextBorderTop(), m_listItem.getTextBorderBottom());
    setMinColumnWidth(0, kMinColumnWidth);
}

void StandardMenuControl::onDestroy()
{
    // The manager is reached through the form, so the pictures are released before the base class
    // handles the destruction.
    PictureManager* pictures = nullptr;
    if (getForm() != nullptr && getForm()->getResourceManager() != nullptr)
        pictures = getForm()->getResourceManager()->getPictureManager();
    if (pictures != nullptr) {
        m_separator.getPictureRef().release(pictures);
        if (m_pArrow != nullptr)
            pictures->releaseResource(m_iArrowID);
        if (m_pCheckMark != nullptr)
            pictures->releaseResource(m_iCheckMarkID);
    }
    m_pArrow = m_pCheckMark = nullptr;
    MenuControl<ListControlDefImpl>::onDestroy();
}

bool StandardMenuControl::setSubMenuPictureID(unsigned int id, PictureManager* manager)
{
    // Releasing goes by id, so the old picture is given back before the id is overwritten.
    if (id != m_iArrowID) {
        if (m_pArrow != nullptr && manager != nullptr) {
            manager->releaseResource(m_iArrowID);
            m_pArrow = nullptr;
        }
        m_iArrowID = id;
    }
    // With no manager and no arrow loaded, the new id is merely remembered and onInit loads it. An
    // id of 0 with a manager returns true and leaves the level on the inverted arrow.
    if (manager == nullptr || m_pArrow != nullptr)
        return false;
    if (id != 0)
        m_pArrow = manager->allocResource(id, false);
    return true;
}

bool StandardMenuControl::onDraw(UIA::Picture& picture, const GP::Region& region)
{
    return MenuControl<ListControlDefImpl>::onDraw(picture, region);
}

void StandardMenuControl::invertPixels(UIA::Picture& picture, int x, int y, int width, int height)
{
    const GP::Point origin = picture.getOrigin();
    uint32_t* data = picture.getData();
    if (data == nullptr)
        return;
    // The clip is tested in drawing coordinates, the buffer bounds after adding the origin. With
    // an origin of (10, 5) and a picture 100 wide, the point (3, 2) becomes pixel (13, 7), index
    // 713. Inverting a pixel twice restores it, so overlapping areas cancel out.
    for (int j = y; j < y + height; ++j) {
        for (int i = x; i < x + width; ++i) {
            if (picture.isClipActive()) {
                const GP::Rect& c = picture.getClipRect();
                if (i < c.left || i >= c.right || j < c.top || j >= c.bottom)
                    continue;
            }
            const int64_t px = int64_t(i) + origin.x, py = int64_t(j) + origin.y;
            if (px < 0 || py < 0 || px >= picture.getWidth() || py >= picture.getHeight())
                continue;
            uint32_t& pixel = data[size_t(py) * size_t(picture.getWidth()) + size_t(px)];
            pixel = ~pixel;
        }
    }
}

void StandardMenuControl::drawInvertedArrow(UIA::Picture& picture, const GP::Rect& rect, int rightMargin)
{
    // The size leaves 4 pixels of the row height and of the margin free, and is made odd so that
    // the tip is a single pixel. A row 20 high with a margin of 20 gives s = 16 and n = 15.
    const int s = std::min(rect.bottom - rect.top - 4, rightMargin - 4);
    const int n = s % 2 != 0 ? s : s - 1;
    if (n < 0)
        return;
    const int cx = (rect.right - rightMargin + rect.right) / 2;
    const int cy = (rect.top + rect.bottom) / 2;
    const int x0 = cx - (n - 1) / 2, y0 = cy - (n - 1) / 2;
    // Each column is 2 pixels shorter than the one before and starts 1 lower: 15, 13, down to 1
    // for n = 15, a triangle pointing right.
    for (int i = 0; n - 2 * i > 0; ++i)
        invertPixels(picture, x0 + i, y0 + i, 1, n - 2 * i);
}

void StandardMenuControl::drawInvertedCheckBox(UIA::Picture& picture, const GP::Rect& rect, int leftMargin,
                                               bool checked)
{
    // A row 20 high with a margin of 20 gives a box of 16 by 16, starting 2 pixels from the row's
    // left and top.
    const int s = std::min(rect.bottom - rect.top - 4, leftMargin - 4);
    if (s <= 0)
        return;
    const int cx = (rect.left + rect.left + leftMargin) / 2;
    const int cy = (rect.top + rect.bottom) / 2;
    const int x0 = cx - s / 2, y0 = cy - s / 2;
    // The four sides share their corner pixels, which are inverted twice and so keep their colour
    // for a box larger than one pixel.
    invertPixels(picture, x0, y0, s, 1);
    invertPixels(picture, x0, y0 + s - 1, s, 1);
    invertPixels(picture, x0 + s - 1, y0, 1, s);
    invertPixels(picture, x0, y0, 1, s);
    // The filling keeps a 1-pixel gap to the outline. In boxes of 4 pixels or less its size is not
    // positive and nothing is filled.
    if (checked)
        invertPixels(picture, x0 + 2, y0 + 2, s - 4, s - 4);
}

void StandardMenuControl::drawIcons(UIA::Picture& picture, int row, const GP::Rect& rect)
{
    const int icon1 = getIcon1Index(row), icon2 = getIcon2Index(row);
    const int64_t left = int64_t(rect.left) + m_iIconColumnLeft;
    // Centred in the row like the text; a row is at least as high as the taller strip.
    auto put = [&](const UIA::Picture& strip, int64_t x, int frame) {
        const int64_t free = int64_t(rect.bottom) - rect.top - int64_t(strip.getAnimationHeight());
        const int64_t y = int64_t(rect.top) + free / 2;
        picture.putPicture(int(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)),
                           int(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX)), strip, unsigned(frame));
    };
    if (icon1 != -1 && m_pIconStrip1 != nullptr)
        put(*m_pIconStrip1, left, icon1);
    // Strip 1's width is skipped even in rows without icon 1, so the second icons stand in one
    // column, as onInit reserved it.
    if (icon2 != -1 && m_pIconStrip2 != nullptr)
        put(*m_pIconStrip2,
            left + m_iIconGap + (m_pIconStrip1 != nullptr ? int64_t(m_pIconStrip1->getAnimationWidth()) : 0), icon2);
}

void StandardMenuControl::drawListCell(UIA::Picture& picture, int row, int col, const GP::Rect& rect)
{
    // The cell goes first because the inverted shapes work on the pixels already there.
    drawListCellTextLen(picture, row, col, rect, rect.right - rect.left, 0);
    if (m_bHasIcons && col == 0)
        drawIcons(picture, row, rect);
    const MenuEntry* entry = getMenuEntry(row);
    if (entry == nullptr)
        return;
    switch (entry->getMenuEntryType()) {
    case MenuEntry::eSubMenu:
        if (m_pArrow != nullptr)
            picture.putPicture(rect.right - m_arrowOffset.x - frameWidth(m_pArrow, 0), rect.top + m_arrowOffset.y,
                               *m_pArrow, entry->m_bEnabled ? 0 : 1);
        else
            drawInvertedArrow(picture, rect, m_listItem.getTextBorderRight());
        break;
    case MenuEntry::eCheckbox: {
        const bool checked = static_cast<const CheckboxMenuEntry*>(entry)->m_bChecked;
        // Frame 0 is unchecked, 1 checked and enabled, 2 checked but disabled.
        if (m_pCheckMark != nullptr) {
            // Pictures with fewer frames show frame 0.
            unsigned frame = checked ? (entry->m_bEnabled ? 1 : 2) : 0;
            // At least 1, as both values are divisors below.
            const unsigned aw = std::max(m_pCheckMark->getAnimationWidth(), 1u);
            const unsigned ah = std::max(m_pCheckMark->getAnimationHeight(), 1u);
            // Frames may run across or down the sheet, so the larger count is taken: 48 by 16
            // pixels with 16 by 16 frames gives max(3, 1) = 3.
            const unsigned frames =
                std::max(unsigned(m_pCheckMark->getWidth()) / aw, unsigned(m_pCheckMark->getHeight()) / ah);
            if (frame >= frames)
                frame = 0;
            picture.putPicture(rect.left + m_checkMarkOffset.x, rect.top + m_checkMarkOffset.y, *m_pCheckMark,
                               frame);
        } else {
            // With icons the text border also spans the icon column, so the box is sized by the
            // column's left edge to stay clear of the icons.
            drawInvertedCheckBox(picture, rect, m_bHasIcons ? m_iIconColumnLeft : m_listItem.getTextBorderLeft(),
                                 checked);
        }
        break;
    }
    case MenuEntry::eSeparator:
        m_separator.draw(picture, rect, 0, rect);
        break;
    default:
        break;
    }
}

}  // namespace ZT::TGK::DETAIL
