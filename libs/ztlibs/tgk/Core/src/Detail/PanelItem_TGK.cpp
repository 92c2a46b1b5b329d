/*
 * Stores, draws and sizes the background of a control or form. Reading replaces the mode, the
 * colour and the picture id but loads no picture; until the owner acquires one, the two picture
 * modes draw nothing and adjustSize leaves the rectangle alone. Drawing is confined to the update
 * rectangle, and the draw mode decides which of the other fields matter.
 */
#include "PanelItem_TGK.h"

#include <algorithm>
#include <climits>

#include "Assertion_GP.h"

namespace ZT::TGK::DETAIL {

namespace {

// Rectangles may come from resources: differences are taken in 64 bits and limited.
int32_t clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

bool PanelItem::read(GP::Stream& stream)
{
    // A newer version only trips the assertion; the fields are then read in the layout below,
    // which must match the order in write().
    const uint32_t version = stream.readU32();
    ZT_ASSERT_MSG(version <= kVersion, "Invalid Panel Item resource version!");
    m_iDrawMode = stream.readU32();
    m_iColour = stream.readU32();
    stream.readU32();  // reference marker
    const uint32_t id = stream.readU32();
    // With an unchanged id the reference is left alone, including a picture it may already hold.
    if (id != m_picture.getID()) {
        // The owner released what it held before reading; only the id is new.
        m_picture.release(nullptr);
        m_picture.assignID(id);
    }
    return isStreamGood(stream);
}

bool PanelItem::write(GP::Stream& stream)
{
    stream.writeU32(kVersion);
    stream.writeU32(m_iDrawMode);
    stream.writeU32(m_iColour);
    stream.writeU32(1);
    stream.writeU32(m_picture.getID());
    return isStreamGood(stream);
}

void PanelItem::draw(UIA::Picture& target, const GP::Rect& rect, uint32_t frame, const GP::Rect& update) const
{
    const UIA::Picture* picture = m_picture.get();
    switch (m_iDrawMode) {
    case eColour:
        // Only the update area is filled; rect plays no part in this mode.
        target.fillArea(update.left, update.top, clamp32(int64_t(update.right) - update.left),
                        clamp32(int64_t(update.bottom) - update.top), m_iColour);
        break;
    case ePicture:
        if (picture == nullptr)
            break;
        if (update == rect) {
            target.putPicture(rect.left, rect.top, *picture, frame);
        } else {
            // The update area is moved into frame coordinates so that a partial redraw lines up
            // with a full one. With rect.left 10 and an update from 15 to 40, columns 5 to 30 of
            // the frame are drawn at x 15.
            const GP::Rect part(clamp32(int64_t(update.left) - rect.left), clamp32(int64_t(update.top) - rect.top),
                                clamp32(int64_t(update.right) - rect.left), clamp32(int64_t(update.bottom) - rect.top));
            target.putPicture(update.left, update.top, *picture, frame, &part);
        }
        break;
    case eStretchedPicture: {
        if (picture == nullptr)
            break;
        // A picture reporting no animations counts as one frame, and a frame number past the end
        // falls back to frame 0. The unstretched mode passes the number on unchanged.
        const uint32_t frames = picture->getNumAnimations() == 0 ? 1 : picture->getNumAnimations();
        target.putStretched(rect, *picture, frame < frames ? frame : 0, &update);
        break;
    }
    default:
        break;
    }
}

bool PanelItem::isTransparent() const
{
    switch (m_iDrawMode) {
    case ePicture:
    case eStretchedPicture:
        return getPicture() == nullptr || getPicture()->hasAlphaChannel();
    case eColour:
        // The top byte is the alpha: 0xFFB0B0B0 is opaque, 0x80B0B0B0 is not.
        return (m_iColour >> 24) < 0xFF;
    default:
        return true;
    }
}

void PanelItem::adjustSize(GP::Rect& rect) const
{
    const UIA::Picture* picture = m_picture.get();
    if (picture == nullptr)
        return;
    const int32_t w = int32_t(picture->getAnimationWidth());
    const int32_t h = int32_t(picture->getAnimationHeight());
    if (m_iDrawMode == ePicture) {
        // The top left corner stays put and only the far edges move: left 10 with a frame 32 wide
        // gives right 42.
        rect.right = clamp32(int64_t(rect.left) + w);
        rect.bottom = clamp32(int64_t(rect.top) + h);
    } else if (m_iDrawMode == eStretchedPicture) {
        if (!picture->isHorzResizable())
            rect.right = clamp32(int64_t(rect.left) + w);
        if (!picture->isVertResizable())
            rect.bottom = clamp32(int64_t(rect.top) + h);
    }
}

}  // namespace ZT::TGK::DETAIL
