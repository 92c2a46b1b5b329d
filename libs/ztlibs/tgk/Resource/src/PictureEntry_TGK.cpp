/*
 * Keeps a picture's attributes in the table entry and copies them onto the picture. They live in
 * the PictureProperties base, so they outlast the picture itself; setResource applies them to a
 * newly loaded picture, and the setters pass a single change on to one already loaded.
 */
#include "PictureEntry_TGK.h"

#include "Init_TGK.h"

namespace ZT::TGK::DETAIL {

PictureEntry::~PictureEntry() = default;

void PictureEntry::setResource(std::unique_ptr<UIA::Picture> picture)
{
    m_pResource = std::move(picture);
    UIA::Picture* p = m_pResource.get();
    // Null unloads: the old picture is already freed and the attributes stay for the next load.
    if (!p)
        return;
    p->setAlphaChannel(m_bHasAlpha);
    p->setUseLegacyAlphaCompositing(Lib::isSetUseLegacyAlphaCompositing());
    p->setAnimationOrientation(m_eOrientation);
    p->setNumAnimations(m_iNumAnimations);
    p->setVertResizable((m_iResizableFlags & kVertResizable) != 0);
    p->setHorzResizable((m_iResizableFlags & kHorzResizable) != 0);
    p->setFixedTop(m_iFixedTop);
    p->setFixedBottom(m_iFixedBottom);
    p->setFixedLeft(m_iFixedLeft);
    p->setFixedRight(m_iFixedRight);
}

bool PictureEntry::read(GP::Stream& stream)
{
    // Once a record has been read, loads no longer take the alpha flag from the picture file.
    m_bDetectAlpha = false;
    UIA::PictureProperties::read(stream);
    return isStreamGood(stream);
}

bool PictureEntry::write(GP::Stream& stream) const
{
    UIA::PictureProperties::write(stream);
    return isStreamGood(stream);
}

// The qualified call stores the value in the entry; an unqualified one would call the override
// itself without end.
#define ZT_PICTURE_ENTRY_SETTER(name, type)            \
    void PictureEntry::name(type value)                \
    {                                                  \
        UIA::PictureProperties::name(value);           \
        if (m_pResource)                               \
            m_pResource->name(value);                  \
    }

ZT_PICTURE_ENTRY_SETTER(setAlphaChannel, bool)
ZT_PICTURE_ENTRY_SETTER(setVertResizable, bool)
ZT_PICTURE_ENTRY_SETTER(setHorzResizable, bool)
ZT_PICTURE_ENTRY_SETTER(setHorizontalAnimation, bool)
ZT_PICTURE_ENTRY_SETTER(setAnimationOrientation, eOrientation)
ZT_PICTURE_ENTRY_SETTER(setFixedTop, int)
ZT_PICTURE_ENTRY_SETTER(setFixedBottom, int)
ZT_PICTURE_ENTRY_SETTER(setFixedLeft, int)
ZT_PICTURE_ENTRY_SETTER(setFixedRight, int)
ZT_PICTURE_ENTRY_SETTER(setNumAnimations, unsigned)

#undef ZT_PICTURE_ENTRY_SETTER

}  // namespace ZT::TGK::DETAIL
