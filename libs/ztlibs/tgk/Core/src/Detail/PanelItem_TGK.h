#pragma once
// The background a control or form embeds: nothing, a colour, one picture frame, or one frame
// stretched by the picture's nine-slice rule. The owner acquires and releases the picture.
#include <cstdint>

#include "Picture_UIA.h"
#include "PictureManager_TGK.h"
#include "Rect_GP.h"
#include "ResourceEntry_TGK.h"
#include "ResourceRef_TGK.h"
#include "Stream_GP.h"

namespace ZT::TGK::DETAIL {

class PanelItem {
public:
    enum eDrawMode : uint32_t { eNone = 0, eColour = 1, ePicture = 2, eStretchedPicture = 3 };
    static constexpr uint32_t kVersion = 1;

    PanelItem() = default;
    virtual ~PanelItem() = default;

    // The Panel Item record; true while the storage is good. Reading stores the picture id only.
    virtual bool read(GP::Stream& stream);
    virtual bool write(GP::Stream& stream);

    // Draws the background of rect, limited to update.
    void draw(UIA::Picture& target, const GP::Rect& rect, uint32_t frame, const GP::Rect& update) const;
    // Sizes rect to one picture frame (mode 2), or in the directions the picture cannot stretch (mode 3).
    void adjustSize(GP::Rect& rect) const;
    // Whether what lies behind shows through: no background, a colour below full alpha, or a
    // picture that is missing or carries alpha.
    bool isTransparent() const;

    uint32_t getDrawMode() const { return m_iDrawMode; }
    void setDrawMode(uint32_t mode) { m_iDrawMode = mode; }
    uint32_t getColour() const { return m_iColour; }
    void setColour(uint32_t colour) { m_iColour = colour; }
    ResourceRef<UIA::Picture, PictureManager>& getPictureRef() { return m_picture; }
    const ResourceRef<UIA::Picture, PictureManager>& getPictureRef() const { return m_picture; }
    UIA::Picture* getPicture() const { return m_picture.get(); }

private:
    ResourceRef<UIA::Picture, PictureManager> m_picture;
    uint32_t m_iDrawMode = eNone;
    uint32_t m_iColour = 0xFFB0B0B0;
};

}  // namespace ZT::TGK::DETAIL
