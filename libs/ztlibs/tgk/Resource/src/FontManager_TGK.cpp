#include "FontManager_TGK.h"

#include "Assertion_GP.h"

namespace ZT::TGK {

FontManager::FontManager(PictureManager* pictureManager, std::unique_ptr<DETAIL::FontDataManager> fontDataManager,
                         std::unique_ptr<DETAIL::SizedFontDataManager> sizedFontDataManager)
    : m_pPictureManager(pictureManager), m_pFontDataManager(std::move(fontDataManager)),
      m_pSizedFontDataManager(std::move(sizedFontDataManager))
{
    if (!m_pFontDataManager)
        m_pFontDataManager = std::make_unique<DETAIL::FontDataManager>();
    if (!m_pSizedFontDataManager)
        m_pSizedFontDataManager = std::make_unique<DETAIL::SizedFontDataManager>(m_pFontDataManager.get());
}

FontManager::~FontManager()
{
    // Fonts release their pictures and sized fonts while both tables still exist.
    m_entries.clear();
    m_bInitialized = false;
}

bool FontManager::init(unsigned tableId)
{
    if (!ResourceManagerBase::init(tableId))
        return false;
    m_pFontDataManager->init(0);
    m_pSizedFontDataManager->init(0);
    return true;
}

void FontManager::deInit()
{
    m_pSizedFontDataManager->deInit();
    m_pFontDataManager->deInit();
    ResourceManagerBase::deInit();
}

std::unique_ptr<Font> FontManager::createAndInitResource(DETAIL::ResourceEntry<Font>&, unsigned id, bool) const
{
    if (!m_pPictureManager)
        return nullptr;
    auto font = std::make_unique<Font>();
    std::unique_ptr<GP::Stream> stream = openResource(id, "FNT ");
    if (!stream)
        return nullptr;
    try {
        if (!font->read(*stream))
            return nullptr;
    } catch (const GP::Assertion::exception&) {
        return nullptr;  // a record of a later version: this font is unavailable
    }
    // A font that cannot build its sources is still handed out; it draws nothing.
    (void)font->init(m_pPictureManager, const_cast<FontManager*>(this));
    return font;
}

}  // namespace ZT::TGK
