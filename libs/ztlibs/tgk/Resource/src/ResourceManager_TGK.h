#pragma once
// The resources of one form tree: a picture table and a font table, opened together by their
// table ids (first: pictures, second: fonts) and de-initialised before destruction. Main
// thread only.
#include <map>
#include <memory>

#include "FontManager_TGK.h"
#include "PictureManager_TGK.h"
#include "Stream_GP.h"

namespace ZT::TGK {

class ResourceManager {
public:
    ResourceManager() = default;
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;
    virtual ~ResourceManager();

    // A little-endian stream over the current module's resource, or null. Owned by the caller.
    virtual std::unique_ptr<GP::Stream> getResource(unsigned id, const char* type) const;
    // True at once when initialised. Any failure leaves no manager behind (false).
    virtual bool init(unsigned pictureTableId, unsigned fontTableId);
    // Reads further tables (0: none) into the managers; true only when each requested table
    // was read.
    virtual bool addResources(unsigned pictureTableId, unsigned fontTableId);
    // Fonts go before the pictures they hold.
    virtual void deInit();
    virtual std::unique_ptr<PictureManager> createPictureManager();
    virtual std::unique_ptr<FontManager> createFontManager(PictureManager* pictureManager);

    static const char* getFormResourceType() { return "FRM "; }
    // No substitution maps have entries in this system: the control id itself.
    unsigned getGeneralControlId(unsigned formId, unsigned controlId) const;

    bool isInitialized() const { return m_bInitialized; }
    PictureManager* getPictureManager() const { return m_pPictureManager.get(); }
    FontManager* getFontManager() const { return m_pFontManager.get(); }

private:
    bool m_bInitialized = false;
    std::unique_ptr<PictureManager> m_pPictureManager;
    std::unique_ptr<FontManager> m_pFontManager;
    // Per-locale substitutions of form and control ids; empty in this system.
    std::map<unsigned, unsigned> m_formIdMap;
    std::map<unsigned, unsigned> m_controlIdMap;
};

}  // namespace ZT::TGK
