/*
 * Stores a picture's attributes and moves them to and from a stream. Setters end in the virtual
 * propertiesChanged, so a derived class can react to a change; read fills the fields directly and
 * calls it once, when they are consistent. The stream carries no field tags, so read and write
 * must keep the same order and types.
 */
#include "PictureProperties_UIA.h"

#include "Stream_GP.h"

namespace ZT::UIA {

PictureProperties::~PictureProperties() = default;

void PictureProperties::setAlphaChannel(bool hasAlpha)
{
    m_bHasAlpha = hasAlpha;
    propertiesChanged();
}

void PictureProperties::setHorizontalAnimation(bool horizontal)
{
    m_eOrientation = horizontal ? eHorizontal : eVertical;
    propertiesChanged();
}

void PictureProperties::setAnimationOrientation(eOrientation orientation)
{
    m_eOrientation = orientation;
    propertiesChanged();
}

void PictureProperties::setNumAnimations(unsigned count)
{
    m_iNumAnimations = count;
    propertiesChanged();
}

void PictureProperties::setVertResizable(bool resizable)
{
    // Switching off masks with the other bit: flags 3 become 2. Bits outside these two, which read
    // may have stored, are dropped too.
    m_iResizableFlags = resizable ? (m_iResizableFlags | kVertResizable) : (m_iResizableFlags & kHorzResizable);
    propertiesChanged();
}

void PictureProperties::setHorzResizable(bool resizable)
{
    m_iResizableFlags = resizable ? (m_iResizableFlags | kHorzResizable) : (m_iResizableFlags & kVertResizable);
    propertiesChanged();
}

void PictureProperties::setFixedTop(int pixels)
{
    m_iFixedTop = pixels;
    propertiesChanged();
}

void PictureProperties::setFixedBottom(int pixels)
{
    m_iFixedBottom = pixels;
    propertiesChanged();
}

void PictureProperties::setFixedLeft(int pixels)
{
    m_iFixedLeft = pixels;
    propertiesChanged();
}

void PictureProperties::setFixedRight(int pixels)
{
    m_iFixedRight = pixels;
    propertiesChanged();
}

bool PictureProperties::read(GP::Stream& stream)
{
    (void)stream.readU32();  // record version: every version so far has this layout
    m_bHasAlpha = stream.readBoolean();
    // The enum has a fixed 32-bit type, so it can hold whatever value was stored.
    m_eOrientation = static_cast<eOrientation>(stream.readU32());
    m_iNumAnimations = stream.readU32();
    m_iResizableFlags = stream.readU32();
    m_iFixedTop = stream.readS32();
    m_iFixedBottom = stream.readS32();
    m_iFixedLeft = stream.readS32();
    m_iFixedRight = stream.readS32();
    propertiesChanged();
    return true;
}

// Eight 4-byte values and one boolean byte make up the 33 bytes of kRecordBytes.
bool PictureProperties::write(GP::Stream& stream) const
{
    stream.writeU32(kRecordVersion);
    stream.writeBoolean(m_bHasAlpha);
    stream.writeU32(m_eOrientation);
    stream.writeU32(m_iNumAnimations);
    stream.writeU32(m_iResizableFlags);
    stream.writeS32(m_iFixedTop);
    stream.writeS32(m_iFixedBottom);
    stream.writeS32(m_iFixedLeft);
    stream.writeS32(m_iFixedRight);
    return true;
}

// Empty, so a plain attribute object needs no override.
void PictureProperties::propertiesChanged() {}

}  // namespace ZT::UIA
