/*
 * Loads a table picture by decoding its resource stream, with the entry deciding whether alpha is
 * detected.
 */
#include "PictureManager_TGK.h"

#include "Init_TGK.h"

namespace ZT::TGK {

PictureManager::~PictureManager() { deInit(); }

std::unique_ptr<UIA::Picture> PictureManager::createAndInitResource(DETAIL::PictureEntry& entry, unsigned id,
                                                                    bool) const
{
    auto picture = std::make_unique<UIA::Picture>();
    std::unique_ptr<GP::Stream> stream = openResource(id, "XTGA");
    if (!stream)
        return nullptr;
    if (!picture->readDetect(*stream, UIA::PictureProperties::eOrientation(0), entry.getDetectAlpha()))
        return nullptr;
    if (entry.getDetectAlpha()) {
        // Stored in the entry because allocResource then calls setResource, which puts the entry's
        // flag on the picture.
        entry.setAlphaChannel(picture->hasAlphaChannel());
        entry.setDetectAlpha(false);
    }
    picture->setUseLegacyAlphaCompositing(Lib::isSetUseLegacyAlphaCompositing());
    return picture;
}

}  // namespace ZT::TGK
