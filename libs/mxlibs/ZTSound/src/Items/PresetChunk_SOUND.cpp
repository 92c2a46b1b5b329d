/*
 * Puts a marker before the binary chunk layout and a trailer word after it; when the marker or the
 * base read fails, m_uTrailer keeps its old value.
 */
#include "PresetChunk_SOUND.h"

#include "Stream_GP.h"

namespace ZT::SOUND {

PresetChunk::~PresetChunk() = default;

bool PresetChunk::write(ZT::GP::Stream& stream, WriteContext* ctx) const
{
    stream.writeU32(1);
    if (!BinaryChunk::write(stream, ctx))
        return false;
    stream.writeU32(m_uTrailer);
    return true;
}

bool PresetChunk::read(ZT::GP::Stream& stream, ReadContext* ctx)
{
    if (stream.readU32() != 1)
        return false;
    if (!BinaryChunk::read(stream, ctx))
        return false;
    m_uTrailer = stream.readU32();
    return true;
}

}  // namespace ZT::SOUND
