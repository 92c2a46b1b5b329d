/*
 * Ties the lifetime of a picture manager to that of the font manager built on its raw pointer.
 * Creation therefore runs pictures first and teardown runs fonts first. The initialised flag gates
 * addResources and deInit, so both managers exist whenever tables are added.
 */
#include "ResourceManager_TGK.h"

namespace ZT::TGK {

ResourceManager::~ResourceManager()
{
    // Owners de-initialise first; whatever is left goes in the safe order.
    m_pFontManager.reset();
    m_pPictureManager.reset();
}

std::unique_ptr<GP::Stream> ResourceManager::getResource(unsigned id, const char* type) const
{
    return DETAIL::ResourceManagerStatic::openResource(id, type);
}

bool ResourceManager::init(unsigned pictureTableId, unsigned fontTableId)
{
    // A repeated call ignores its ids; further tables go through addResources.
    if (m_bInitialized)
        return true;
    m_pPictureManager = createPictureManager();
    if (m_pPictureManager && m_pPictureManager->init(pictureTableId)) {
        m_pFontManager = createFontManager(m_pPictureManager.get());
        if (m_pFontManager && m_pFontManager->init(fontTableId)) {
            m_bInitialized = true;
            return true;
        }
    }
    m_bInitialized = true;  // so that deInit removes what was made
    // A manager whose own init returned false still gets deInit here, so an overriding create
    // method must supply one that tolerates this.
    deInit();
    return false;
}

bool ResourceManager::addResources(unsigned pictureTableId, unsigned fontTableId)
{
    if (!m_bInitialized || (pictureTableId == 0 && fontTableId == 0))
        return false;
    bool ok = true;
    if (pictureTableId != 0)
        ok = m_pPictureManager->addResources(pictureTableId) && ok;
    // The call stands before ok, so a failed picture table does not skip the fonts.
    if (fontTableId != 0)
        ok = m_pFontManager->addResources(fontTableId) && ok;
    return ok;
}

void ResourceManager::deInit()
{
    if (!m_bInitialized)
        return;
    // Null when init failed before the fonts were created.
    if (m_pFontManager) {
        m_pFontManager->deInit();
        m_pFontManager.reset();
    }
    if (m_pPictureManager) {
        m_pPictureManager->deInit();
        m_pPictureManager.reset();
    }
    m_bInitialized = false;
}

std::unique_ptr<PictureManager> ResourceManager::createPictureManager() { return std::make_unique<PictureManager>(); }

std::unique_ptr<FontManager> ResourceManager::createFontManager(PictureManager* pictureManager)
{
    return std::make_unique<FontManager>(pictureManager);
}

unsigned ResourceManager::getGeneralControlId(unsigned, unsigned controlId) const { return controlId; }

}  // namespace ZT::TGK
