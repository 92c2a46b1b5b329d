#pragma once
// A text with its font, alignment, line count and cropping rule, drawn into a rectangle the
// owner passes. The owner acquires and releases the font. Cropping and drawing never throw:
// text that is not valid UTF-8 (file names need not be) is measured by the fonts' rule, each
// bad byte one '?'. Main thread only.
#include <cstdint>
#include <map>
#include <string>

#include "CharSequence_GP.h"
#include "FontManager_TGK.h"
#include "Font_TGK.h"
#include "Picture_UIA.h"
#include "Rect_GP.h"
#include "ResourceRef_TGK.h"
#include "Stream_GP.h"

namespace ZT::TGK {
enum eAlignment : uint32_t { eAlignLeft = 0, eAlignCentre = 1, eAlignRight = 2 };
}

namespace ZT::TGK::DETAIL {

class TextItem {
public:
    using FontRef = ResourceRef<Font, FontManager>;
    enum eCropType : int32_t {
        eCropAppend = 0,
        eCropPrepend = 1,
        eCropFileName = 2,
        eCropFileNameAliases = 3,
        eCropFileNameNoSlash = 4,
        eCropFileNameAliasesNoSlash = 5,
        eCropMiddle = 6,
    };
    static constexpr uint32_t kVersion = 2;

    TextItem() = default;
    virtual ~TextItem() = default;

    // The Text Item record: versions 0 and 1 hold Windows-1252 text, 2 UTF-8. Reading translates
    // through the "resources" domain and turns each backslash-n into a line feed.
    virtual bool read(GP::Stream& stream);
    virtual bool write(GP::Stream& stream);
    virtual const FontRef& getFontRef() const { return m_font; }
    virtual FontRef& getFontRef() { return m_font; }

    // False when the text is already the current one.
    bool setText(const char* text);
    bool setText(const std::string& text);
    const std::string& getText() const { return m_text; }
    int32_t getLineCount() const { return m_iLineCount; }

    // Draws the item's text (text null) or the given text as one line.
    void draw(UIA::Picture& target, const GP::Rect& rect, const char* text, bool selected);
    void drawOneLine(UIA::Picture& target, const GP::Rect& rect, const char* line, bool selected, int32_t y);

    std::string cropString(const GP::CharSequence<char>& text, int32_t width) const;
    std::string cropStringAppend(const GP::CharSequence<char>& text, int32_t width) const;
    std::string cropStringPrepend(const GP::CharSequence<char>& text, int32_t width) const;
    std::string cropStringMiddle(const GP::CharSequence<char>& text, int32_t width) const;
    std::string cropStringFileName(const char* text, int32_t width) const;

    uint32_t getHorzAlignment() const { return m_iHorzAlignment; }
    void setHorzAlignment(uint32_t a) { m_iHorzAlignment = a; }
    uint32_t getVertAlignment() const { return m_iVertAlignment; }
    void setVertAlignment(uint32_t a) { m_iVertAlignment = a; }
    const std::string& getCropMarker() const { return m_cropMarker; }
    void setCropMarker(const std::string& marker) { m_cropMarker = marker; }
    bool getCrop() const { return m_bCrop; }
    void setCrop(bool crop) { m_bCrop = crop; }
    int32_t getCropType() const { return m_iCropType; }
    void setCropType(int32_t type) { m_iCropType = type; }
    Font* getFont() const { return getFontRef().get(); }

    // The folder path -> "[name]" map the alias rules use, built once per process. A folder the
    // system cannot tell (no home folder) only leaves its alias out.
    static const std::map<std::string, std::string>& symbolicFolders();
    // Adds the alias of one folder to map (a path without "/" adds nothing).
    static void addAlias(std::map<std::string, std::string>& map, std::string path);
    // The text with the longest folder it lies in replaced by that folder's alias; the text
    // unchanged when none. A folder matches the text only up to a "/" or the text's end.
    static bool substituteAlias(const std::map<std::string, std::string>& map, const std::string& text,
                                std::string& result);

private:
    void countLines();

    FontRef m_font;
    uint32_t m_iHorzAlignment = eAlignLeft;
    uint32_t m_iVertAlignment = 0;
    std::string m_text;
    int32_t m_iLineCount = 0;
    std::string m_cropMarker;
    bool m_bCrop = false;
    int32_t m_iCropType = eCropAppend;
};

}  // namespace ZT::TGK::DETAIL
