/*
 * Reads into locals first and tests the stream last, since data that end early may show as an
 * exception or only as a bad stream state; then both fields change together.
 */
#include "AbsolutePresetReference_SOUND.h"

#include <exception>

#include "StreamEnd_SOUND.h"
#include "Stream_GP.h"

namespace ZT::SOUND {

bool AbsolutePresetReference::read(ZT::GP::Stream& stream)
{
    if (stream.readU32() != 1)
        return false;
    ZT::GP::FileName name;
    ItemUuid uuid(0);
    try {
        name.read(stream);  // damaged text counts can fail an allocation
        uuid.read(stream);
    } catch (const std::exception&) {
        return false;
    }
    if (!DETAIL::isStreamGood(stream))
        return false;
    m_fileName = name;
    m_uuid = uuid;
    return true;
}

}  // namespace ZT::SOUND
