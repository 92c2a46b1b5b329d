#pragma once
// The toolkit's text style: up to two glyph sources (standard and selected text), four colours,
// an optional cursor picture, and where the glyphs come from (a picture strip, a TrueType "TTFd"
// resource at a pixel height, or a font file on disk). Described by "FNT " records and handed
// out by the font manager. Text is UTF-8 and never throws. Main thread only; a font is destroyed
// or reset while its managers still exist.
#include <cstdint>
#include <memory>
#include <string>

#include "BasicFont_TGK.h"
#include "Picture_UIA.h"
#include "ResourceRef_TGK.h"
#include "SystemFontDataManager_TGK.h"

namespace ZT::GP {
class Stream;
}

namespace ZT::TGK {

class PictureManager;
class FontManager;

class Font {
public:
    enum eMode : uint32_t {
        ePictureFont = 0,
        eNoFont = 1,
        eTrueType = 2,
    };
    static constexpr uint32_t kRecordVersion = 3;

    Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    virtual ~Font();

    // Releases everything, unbinds the picture manager and reads the "FNT " record (versions 1
    // to 3; a later version is a failed assertion, which throws). True while the storage is
    // good; the owner then calls init.
    bool read(GP::Stream& stream);
    // Binds the managers and builds the glyph sources. False for an unknown mode, a TrueType
    // font without its standard source, or a cursor picture without a picture manager; the
    // font then draws nothing.
    bool init(PictureManager* pictureManager, FontManager* fontManager);
    // Releases every acquired picture and sized font exactly once and deletes the sources.
    void resetResources();

    void setMode(eMode mode);
    // The TrueType data ids of the standard and the selection source.
    void setFontResourceID(unsigned standardId, unsigned selectionId);
    void setFontHeight(int pixelHeight);
    void setSelectionFontPictureID(unsigned id);
    // Colours need no rebuild: they are read when text is drawn.
    void setTextColor(uint32_t colour) { m_iTextColor = colour; }
    void setSelectedTextColor(uint32_t colour) { m_iSelectedTextColor = colour; }
    void setSelectionBGColor(uint32_t colour) { m_iSelectionBGColor = colour; }
    void setCursorColor(uint32_t colour) { m_iCursorColor = colour; }
    void setCursorPictureID(unsigned id);
    void setDontTranslateStandardFont();
    void setDontTranslateSelectionFont();
    // A font file on disk; replaces the other glyph sources from the next init on.
    void setSystemFont(const DETAIL::SystemFontHandle& handle);

    int getCharHeight() const;
    int getStringWidth(const char* text, int length) const;
    int getCharPos(const char* text, int x, bool under) const;
    void draw(UIA::Picture& target, int x, int y, int width, int height, const char* text);
    void drawSelectionBG(UIA::Picture& target, int x, int y, int width, int height) const;
    void drawSelected(UIA::Picture& target, int x, int y, int width, int height, const char* text);
    void drawCursor(UIA::Picture& target, int x, int y);

    eMode getMode() const { return m_eMode; }
    unsigned getStandardFontPictureID() const { return m_standardPicture.getID(); }
    unsigned getSelectionFontPictureID() const { return m_selectionPicture.getID(); }
    unsigned getCursorPictureID() const { return m_cursorPicture.getID(); }
    unsigned getStandardTrueTypeID() const { return m_iStandardTrueTypeId; }
    unsigned getSelectionTrueTypeID() const { return m_iSelectionTrueTypeId; }
    int getFontHeight() const { return m_iPixelHeight; }
    unsigned getWidthRoundingMode() const { return m_iWidthRoundingMode; }
    unsigned getHintingMode() const { return m_iHintingMode; }
    uint32_t getTextColor() const { return m_iTextColor; }
    uint32_t getSelectedTextColor() const { return m_iSelectedTextColor; }
    uint32_t getSelectionBGColor() const { return m_iSelectionBGColor; }
    uint32_t getCursorColor() const { return m_iCursorColor; }
    DETAIL::BasicFont* getStandardFont() const { return m_pStandardFont.get(); }
    DETAIL::BasicFont* getSelectionFont() const { return m_pSelectionFont.get(); }
    PictureManager* getPictureManager() const { return m_pPictureManager; }

private:
    using PictureRef = DETAIL::ResourceRef<UIA::Picture, PictureManager>;

    // A TrueType source over the sized font (pixel height << 24) | dataId, or null.
    std::unique_ptr<DETAIL::BasicFont> createTrueTypeFont(unsigned dataId, uint32_t& acquiredId);
    // A TrueType source over the system font file, or null.
    std::unique_ptr<DETAIL::BasicFont> createTrueTypeFont(const DETAIL::SystemFontHandle& handle);
    std::unique_ptr<DETAIL::BasicFont> createPictureFont(PictureRef& picture);
    // Failure of init: everything released; the picture manager stays bound only when one was
    // bound before.
    bool fail(bool pictureManagerWasBound);

    eMode m_eMode = ePictureFont;
    PictureManager* m_pPictureManager = nullptr;
    FontManager* m_pFontManager = nullptr;
    PictureRef m_standardPicture;
    PictureRef m_selectionPicture;
    uint32_t m_iStandardTrueTypeId = 1;
    uint32_t m_iSelectionTrueTypeId = 0;
    int32_t m_iPixelHeight = 10;
    uint32_t m_iWidthRoundingMode = 3;
    uint32_t m_iHintingMode = 3;
    uint32_t m_iTextColor = 0xFF000000u;
    uint32_t m_iSelectedTextColor = 0x00000000u;
    uint32_t m_iSelectionBGColor = 0xFFFFFFFFu;
    uint32_t m_iCursorColor = 0xFF000000u;
    PictureRef m_cursorPicture;
    std::unique_ptr<DETAIL::BasicFont> m_pStandardFont;
    std::unique_ptr<DETAIL::BasicFont> m_pSelectionFont;
    // Sized font ids acquired for the two sources (0: none), released by resetResources.
    uint32_t m_iStandardSizedId = 0;
    uint32_t m_iSelectionSizedId = 0;
    DETAIL::SystemFontHandle m_systemFont;
    // The sized font of a system font file, owned here: it lives outside the tables.
    std::unique_ptr<DETAIL::SizedFontData> m_pSystemSizedFont;
};

}  // namespace ZT::TGK
