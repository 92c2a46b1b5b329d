/*
 * Holds the process-wide application stamp and converts version numbers to and from a marked,
 * dotted string in a stream. The two stream functions are static and do not touch the stamp.
 */
#include "AuthoringApplicationInfo_SOUND.h"

#include "IStorage_GP.h"
#include "Stream_GP.h"
#include "VersionNumber_COMMONS.h"

namespace ZT::SOUND {

AuthoringApplicationInfo& AuthoringApplicationInfo::getInstance()
{
    static AuthoringApplicationInfo s_instance;
    return s_instance;
}

bool AuthoringApplicationInfo::writeVersion(ZT::GP::Stream& stream, const ZT::GP::VersionNumber& version)
{
    stream.writeU32(1);
    stream.writeWString(zt::commons::toString(version, 4));
    const ZT::GP::IStorage* storage = stream.getStorage();
    // The writes above report nothing here, so success is judged by the storage's state after
    // them.
    return storage != nullptr &&
           (storage->getState() == ZT::GP::IStorage::eOpen || storage->getState() == ZT::GP::IStorage::eAtEnd);
}

bool AuthoringApplicationInfo::readVersion(ZT::GP::Stream& stream, ZT::GP::VersionNumber& version)
{
    if (stream.readU32() != 1)
        return false;
    version = zt::commons::toVersionNumber(stream.readWString());
    return true;
}

}  // namespace ZT::SOUND
