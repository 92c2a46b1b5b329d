/*
 * Turns a font description into glyph sources and forwards measuring and drawing to them. The
 * description comes from read or the setters, init acquires pictures and sized fonts and builds
 * the sources, and resetResources gives all of it back. Setters that affect the sources go through
 * init again, so source pointers obtained earlier do not survive them. Without a standard source
 * the measuring calls return 0 and text drawing does nothing, which is why callers may use a font
 * whose init failed.
 */
#include "Font_TGK.h"

#include "Assertion_GP.h"
#include "FontManager_TGK.h"
#include "PictureFont_TGK.h"
#include "PictureManager_TGK.h"
#include "ResourceEntry_TGK.h"
#include "SizedFontDataManager_TGK.h"
#include "Stream_GP.h"
#include "TrueTypeFont_TGK.h"

namespace ZT::TGK {

namespace {
// The sized-font id keeps the pixel height in 8 bits and the data id in 24.
constexpr int kMaxPixelHeight = 255;
constexpr int kSystemFontDefaultHeight = 12;
}  // namespace

Font::Font() = default;

// Releasing here goes through both managers, so neither may be destroyed before the font.
Font::~Font() { resetResources(); }

bool Font::read(GP::Stream& stream)
{
    resetResources();
    // Unbinding comes after the reset, because resetResources can return pictures only while the
    // manager is still known.
    m_pPictureManager = nullptr;
    const uint32_t version = stream.readU32();
    ZT_ASSERT_MSG(version <= kRecordVersion, "Invalid Font resource version!");
    // The mode is stored unchecked; init refuses a value outside the enum.
    m_eMode = static_cast<eMode>(stream.readU32());
    (void)stream.readU32();
    // The word in front of each picture id is read only to move the stream on, and its value is
    // dropped.
    m_standardPicture.assignID(stream.readU32());
    (void)stream.readU32();
    m_selectionPicture.assignID(stream.readU32());
    (void)stream.readU32();
    m_cursorPicture.assignID(stream.readU32());
    m_iSelectionBGColor = stream.readU32();
    m_iCursorColor = stream.readU32();
    // These four fields are in the record only for TrueType fonts, so reading them in another mode
    // would shift everything after them. When they are absent the members keep their present
    // values.
    if (version >= 2 && m_eMode == eTrueType) {
        m_iStandardTrueTypeId = stream.readU32();
        m_iPixelHeight = stream.readS32();
        m_iTextColor = stream.readU32();
        m_iSelectedTextColor = stream.readU32();
    }
    if (version >= 3) {
        m_iWidthRoundingMode = stream.readU32();
        m_iHintingMode = stream.readU32();
    }
    return DETAIL::isStreamGood(stream);
}

bool Font::fail(bool pictureManagerWasBound)
{
    // The reset has to come first, since it needs the picture manager that may be unbound next.
    resetResources();
    if (!pictureManagerWasBound)
        m_pPictureManager = nullptr;
    return false;
}

bool Font::init(PictureManager* pictureManager, FontManager* fontManager)
{
    // Noted before the member is overwritten, so that fail can tell a first init from a rebuild. A
    // font that was bound stays bound after a failure, and a later setter can try again.
    const bool pictureManagerWasBound = m_pPictureManager != nullptr;
    // Runs while the old managers are still set, so that resources return to the managers they
    // came from.
    resetResources();
    m_pPictureManager = pictureManager;
    m_pFontManager = fontManager;

    // A system font takes precedence over the mode. The result is true even when the file gives no
    // source.
    if (m_systemFont.isSet()) {
        m_pStandardFont = createTrueTypeFont(m_systemFont);
        return true;
    }
    switch (m_eMode) {
    case eTrueType:
        // An id of 0 means that no standard source is wanted and is no failure; an id that cannot
        // be built is one.
        if (m_iStandardTrueTypeId != 0) {
            m_pStandardFont = createTrueTypeFont(m_iStandardTrueTypeId, m_iStandardSizedId);
            if (!m_pStandardFont)
                return fail(pictureManagerWasBound);
        }
        // A selection source that cannot be built is tolerated, because drawSelected falls back to
        // the standard one.
        if (m_iSelectionTrueTypeId != 0)
            m_pSelectionFont = createTrueTypeFont(m_iSelectionTrueTypeId, m_iSelectionSizedId);
        break;
    case ePictureFont:
        m_pStandardFont = createPictureFont(m_standardPicture);
        m_pSelectionFont = createPictureFont(m_selectionPicture);
        break;
    case eNoFont:
        break;
    default:
        return fail(pictureManagerWasBound);
    }
    // The check on get keeps a picture that is already held from being acquired twice. Whether
    // acquire delivered one is not checked, as drawCursor draws a line without it.
    if (m_cursorPicture.getID() != 0 && !m_cursorPicture.get()) {
        if (!m_pPictureManager)
            return fail(pictureManagerWasBound);
        m_cursorPicture.acquire(m_pPictureManager);
    }
    for (DETAIL::BasicFont* source : {m_pStandardFont.get(), m_pSelectionFont.get()})
        if (source)
            source->setWidthRoundingMode(m_iWidthRoundingMode);
    return true;
}

std::unique_ptr<DETAIL::BasicFont> Font::createTrueTypeFont(unsigned dataId, uint32_t& acquiredId)
{
    // Height and data id are range-checked because they share one id: height 12 with data id 5
    // packs to 0x0C000005, while a height of 256 would not fit its 8 bits.
    if (!m_pFontManager || m_iPixelHeight < 1 || m_iPixelHeight > kMaxPixelHeight ||
        dataId > DETAIL::SizedFontDataManager::kDataIdMask)
        return nullptr;
    DETAIL::SizedFontDataManager* sized = m_pFontManager->getSizedFontDataManager();
    if (!sized)
        return nullptr;
    const unsigned id = DETAIL::SizedFontDataManager::makeId(unsigned(m_iPixelHeight), dataId);
    DETAIL::SizedFontData* data = sized->allocResource(id, false);
    if (!data)
        return nullptr;
    // Recorded only once the sized font is held, so resetResources never releases an id that was
    // not acquired.
    acquiredId = id;
    return std::make_unique<DETAIL::TrueTypeFont>(data);
}

std::unique_ptr<DETAIL::BasicFont> Font::createTrueTypeFont(const DETAIL::SystemFontHandle& handle)
{
    if (!handle.isSet())
        return nullptr;
    // No packed id is involved here, so the 255 limit does not apply; a height below 1 becomes 12.
    // The font keeps the sized font, and the source gets only a raw pointer to it.
    m_pSystemSizedFont =
        DETAIL::SystemFontDataManager::create(handle, m_iPixelHeight < 1 ? kSystemFontDefaultHeight : m_iPixelHeight);
    if (!m_pSystemSizedFont)
        return nullptr;
    return std::make_unique<DETAIL::TrueTypeFont>(m_pSystemSizedFont.get());
}

std::unique_ptr<DETAIL::BasicFont> Font::createPictureFont(PictureRef& picture)
{
    if (picture.getID() != 0 && m_pPictureManager && !picture.get())
        picture.acquire(m_pPictureManager);
    // Having no picture gives a null source, which init accepts in picture mode.
    if (!picture.get())
        return nullptr;
    auto source = std::make_unique<DETAIL::PictureFont>();
    source->create(*picture.get());
    return source;
}

void Font::resetResources()
{
    if (m_pPictureManager) {
        m_standardPicture.release(m_pPictureManager);
        m_selectionPicture.release(m_pPictureManager);
        m_cursorPicture.release(m_pPictureManager);
    }
    DETAIL::SizedFontDataManager* sized = m_pFontManager ? m_pFontManager->getSizedFontDataManager() : nullptr;
    for (uint32_t* id : {&m_iStandardSizedId, &m_iSelectionSizedId}) {
        // Clearing the id makes a repeated call harmless, which matters because the setters reset
        // and init then resets again.
        if (*id != 0 && sized)
            sized->releaseResource(*id);
        *id = 0;
    }
    m_pStandardFont.reset();
    m_pSelectionFont.reset();
    // Goes after the standard source, which was built over a pointer to it.
    m_pSystemSizedFont.reset();
}

void Font::setMode(eMode mode)
{
    if (mode == m_eMode)
        return;
    // Resources of the old mode are released before the mode changes. The result of init is not
    // passed on; after a failure the font has no sources.
    resetResources();
    m_eMode = mode;
    init(m_pPictureManager, m_pFontManager);
}

void Font::setFontResourceID(unsigned standardId, unsigned selectionId)
{
    if (standardId == m_iStandardTrueTypeId && selectionId == m_iSelectionTrueTypeId)
        return;
    // Only a bound TrueType font is rebuilt at once; otherwise the ids wait for the next init.
    if (m_eMode == eTrueType && m_pPictureManager) {
        resetResources();
        m_iStandardTrueTypeId = standardId;
        m_iSelectionTrueTypeId = selectionId;
        init(m_pPictureManager, m_pFontManager);
        return;
    }
    m_iStandardTrueTypeId = standardId;
    m_iSelectionTrueTypeId = selectionId;
}

void Font::setFontHeight(int pixelHeight)
{
    if (pixelHeight == m_iPixelHeight)
        return;
    // The height is part of the sized font's id, so a TrueType font has to acquire another one.
    if (m_eMode == eTrueType) {
        resetResources();
        m_iPixelHeight = pixelHeight;
        init(m_pPictureManager, m_pFontManager);
        return;
    }
    m_iPixelHeight = pixelHeight;
}

void Font::setSelectionFontPictureID(unsigned id)
{
    m_selectionPicture.setID(id, m_pPictureManager);
    if (m_pPictureManager && m_eMode == ePictureFont)
        init(m_pPictureManager, m_pFontManager);
}

void Font::setCursorPictureID(unsigned id)
{
    m_cursorPicture.setID(id, m_pPictureManager);
    if (m_pPictureManager && m_eMode == ePictureFont)
        init(m_pPictureManager, m_pFontManager);
}

void Font::setDontTranslateStandardFont()
{
    // The flag lives in the current source, and init does not carry it over to a new one.
    if (m_pStandardFont)
        m_pStandardFont->setDontTranslate(true);
}

void Font::setDontTranslateSelectionFont()
{
    if (m_pSelectionFont)
        m_pSelectionFont->setDontTranslate(true);
}

void Font::setSystemFont(const DETAIL::SystemFontHandle& handle)
{
    resetResources();
    // A handle that is not set brings the font back to the sources of its mode.
    m_systemFont = handle;
    init(m_pPictureManager, m_pFontManager);
}

int Font::getCharHeight() const { return m_pStandardFont ? m_pStandardFont->getCharHeight() : 0; }

int Font::getStringWidth(const char* text, int length) const
{
    return m_pStandardFont ? m_pStandardFont->getStringWidth(text, length) : 0;
}

int Font::getCharPos(const char* text, int x, bool under) const
{
    return m_pStandardFont ? m_pStandardFont->getCharPos(text, x, under) : 0;
}

void Font::draw(UIA::Picture& target, int x, int y, int width, int height, const char* text)
{
    if (m_pStandardFont)
        m_pStandardFont->draw(target, x, y, width, height, m_iTextColor, text);
}

void Font::drawSelectionBG(UIA::Picture& target, int x, int y, int width, int height) const
{
    // A colour whose top byte is 0 paints nothing: 0x00FFFFFF is skipped, 0xFFFFFFFF fills the
    // area.
    if ((m_iSelectionBGColor >> 24) != 0)
        target.fillArea(x, y, width, height, m_iSelectionBGColor);
}

void Font::drawSelected(UIA::Picture& target, int x, int y, int width, int height, const char* text)
{
    // A selection source draws without the background fill, and its colour is passed on as it is.
    if (m_pSelectionFont) {
        m_pSelectionFont->draw(target, x, y, width, height, m_iSelectedTextColor, text);
        return;
    }
    if (!m_pStandardFont)
        return;
    drawSelectionBG(target, x, y, width, height);
    // The default selected colour 0x00000000 has a top byte of 0, so the normal text colour is
    // used.
    const uint32_t colour = (m_iSelectedTextColor >> 24) != 0 ? m_iSelectedTextColor : m_iTextColor;
    m_pStandardFont->draw(target, x, y, width, height, colour, text);
}

void Font::drawCursor(UIA::Picture& target, int x, int y)
{
    if (UIA::Picture* cursor = m_cursorPicture.get()) {
        target.putPicture(x, y, *cursor, 0);
        return;
    }
    // The line is as tall as the standard source's characters, so its height is 0 without that
    // source.
    target.drawLineV(x, y, getCharHeight(), m_iCursorColor);
}

}  // namespace ZT::TGK
