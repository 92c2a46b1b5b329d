#pragma once
// The standard look of a menu level: thin borders, no spacing, left-aligned text, 1-pixel
// separator rows, and check boxes and submenu arrows drawn from pictures or, without them, by
// inverting the pixels of the row. Rows with icons keep their text: the icons get a column of
// their own between the check boxes and the text.
#include <cstdint>

#include "MenuControl_TGK.h"
#include "PanelItem_TGK.h"

namespace ZT::TGK {
class PictureManager;
}

namespace ZT::TGK::DETAIL {

class StandardMenuControl : public MenuControl<ListControlDefImpl> {
public:
    static constexpr int kMarkWidthWithoutPicture = 20;
    static constexpr int kMinColumnWidth = 20;

    StandardMenuControl(PopupMenuControlBase& popup, const Path& path, int firstIndex);
    ~StandardMenuControl() override;

    void onInit(Form* form) override;
    void onDestroy() override;
    using MenuControl<ListControlDefImpl>::onDraw;
    bool onDraw(UIA::Picture& picture, const GP::Region& region) override;
    void drawListCell(UIA::Picture& picture, int row, int col, const GP::Rect& rect) override;
    bool isIconCell(int, int) const override { return false; }

    bool setSubMenuPictureID(unsigned int id, PictureManager* manager);
    void setCheckMarkPictureID(unsigned int id) { m_iCheckMarkID = id; }
    // Row text font, disabled-row font, highlighted-row font and header font; only ids are
    // stored before the level is on a form.
    void setMenuFonts(unsigned int standard, unsigned int disabled);

    bool hasCheckBoxes() const { return m_bHasCheckBoxes; }
    bool hasSubMenus() const { return m_bHasSubMenus; }
    bool hasIcons() const { return m_bHasIcons; }
    // Where the icon column starts in a row, from the row's left edge.
    int getIconColumnLeft() const { return m_iIconColumnLeft; }
    PanelItem& separatorPanel() { return m_separator; }
    GP::Point m_checkMarkOffset;
    GP::Point m_arrowOffset;

    // Complements all 32 bits of each pixel of the area that lies inside the clip.
    static void invertPixels(UIA::Picture& picture, int x, int y, int width, int height);
    static void drawInvertedArrow(UIA::Picture& picture, const GP::Rect& rect, int rightMargin);
    static void drawInvertedCheckBox(UIA::Picture& picture, const GP::Rect& rect, int leftMargin, bool checked);

private:
    void drawIcons(UIA::Picture& picture, int row, const GP::Rect& rect);

    unsigned int m_iCheckMarkID = 0;
    UIA::Picture* m_pCheckMark = nullptr;
    unsigned int m_iArrowID = 0;
    UIA::Picture* m_pArrow = nullptr;
    PanelItem m_separator;
    bool m_bHasCheckBoxes = false;
    bool m_bHasSubMenus = false;
    bool m_bHasIcons = false;
    int m_iIconColumnLeft = 0;
};

}  // namespace ZT::TGK::DETAIL
