/*
 * Stores a reference to something outside as a marker, a kind and two texts, followed by all bytes
 * left before the caller's end. The block carries no length, so it must stay the last field in
 * both read and write.
 */
#include "FileReference_SOUND.h"

#include <fmt/format.h>

#include "StreamEnd_SOUND.h"
#include "Stream_GP.h"

namespace ZT::SOUND {

bool FileReference::get(std::string& text) const
{
    std::string hex;
    hex.reserve(m_aOpaque.size() * 2);
    for (uint8_t b : m_aOpaque)
        hex += fmt::format("{:02x}", b);
    text = fmt::format("{},{},{},{}", m_uKind, hex, m_strFirst, m_strSecond);
    return true;
}

bool FileReference::read(ZT::GP::Stream& stream, int64_t end)
{
    if (stream.readU32() != 1)
        return false;
    m_uKind = stream.readU32();
    m_strFirst = stream.readWString();
    m_strSecond = stream.readWString();
    m_aOpaque.clear();
    const int64_t pos = DETAIL::getStreamPos(stream);
    // With pos 40 and end 100 the block takes 60 bytes; pos equal to end gives an empty block,
    // which is valid. The kind and both texts are already replaced when this fails.
    if (!DETAIL::isStreamGood(stream) || pos > end || uint64_t(end - pos) > kMaxOpaqueSize)
        return false;
    m_aOpaque.resize(size_t(end - pos));
    if (!m_aOpaque.empty() && stream.getStorage()->read(m_aOpaque.data(), m_aOpaque.size()) != m_aOpaque.size()) {
        m_aOpaque.clear();
        return false;
    }
    return true;
}

bool FileReference::write(ZT::GP::Stream& stream) const
{
    stream.writeU32(1);
    stream.writeU32(m_uKind);
    stream.writeWString(m_strFirst);
    stream.writeWString(m_strSecond);
    if (!m_aOpaque.empty())
        stream.writeRaw(m_aOpaque.data(), m_aOpaque.size());
    return DETAIL::isStreamGood(stream);
}

}  // namespace ZT::SOUND
