#pragma once
// A text panel with the looks of the selected and the highlighted state, for list and menu
// cells: a font and a colour for each state. The owner brackets the drawing of one cell with
// startDraw and endDraw and draws the panel with getState() as the animation frame.
#include <cstdint>

#include "TextPanelItem_TGK.h"

namespace ZT::TGK {
class PictureManager;
}

namespace ZT::TGK::DETAIL {

class SelectableTextPanelItem : public TextPanelItem {
public:
    static constexpr uint32_t kSelectableVersion = 1;
    enum eState : int32_t { eNormal = 0, eSelected = 1, eHighlighted = 2 };

    // The TextPanel Item record, then the state fonts, colours and over-content flags.
    bool read(GP::Stream& stream) override;
    bool write(GP::Stream& stream) override;

    // While drawing a cell: the selected font when selected and held, else the highlighted font
    // when highlighted and held, else the text font.
    const FontRef& getFontRef() const override;
    FontRef& getFontRef() override;

    // Acquires what is named and not held yet: the panel picture, the text font, the selected
    // and the highlighted font. A picture without a picture manager makes the result false;
    // a font without a font manager ends with false at once.
    bool init(PictureManager* pictures, FontManager* fonts, bool flag);
    // Releases everything init acquired.
    void deInit(PictureManager* pictures, FontManager* fonts);

    void startDraw(UIA::Picture& target, const GP::Rect& rect, const GP::Rect& update, bool selected,
                   bool highlighted);
    void endDraw(UIA::Picture& target, const GP::Rect& rect, const GP::Rect& update);

    int32_t getState() const { return m_iState; }
    FontRef& getSelectedFontRef() { return m_selectedFont; }
    FontRef& getHighlightedFontRef() { return m_highlightedFont; }
    uint32_t getSelectionColour() const { return m_iSelectionColour; }
    void setSelectionColour(uint32_t colour) { m_iSelectionColour = colour; }
    uint32_t getHighlightColour() const { return m_iHighlightColour; }
    void setHighlightColour(uint32_t colour) { m_iHighlightColour = colour; }
    void setSelectionOverContent(bool on) { m_bSelectionOverContent = on; }
    void setHighlightOverContent(bool on) { m_bHighlightOverContent = on; }

private:
    // Frames of the panel picture; 0 without one.
    uint32_t frameCount() const;

    FontRef m_selectedFont;
    FontRef m_highlightedFont;
    uint32_t m_iSelectionColour = 0;
    uint32_t m_iHighlightColour = 0;
    bool m_bSelectionOverContent = false;
    bool m_bHighlightOverContent = false;
    bool m_bSelectedNow = false;
    bool m_bHighlightedNow = false;
    int32_t m_iState = eNormal;
    uint32_t m_iSavedDrawMode = eNone;
};

}  // namespace ZT::TGK::DETAIL
