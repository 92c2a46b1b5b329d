#pragma once
// The entry of a picture table: the picture with the attributes the table gives it. Setters
// store the attribute and forward it to a loaded picture; reading the stored record (33 bytes)
// changes only the entry, so a loaded picture keeps its attributes until it is loaded again.
#include "Picture_UIA.h"
#include "PictureProperties_UIA.h"
#include "ResourceEntry_TGK.h"

namespace ZT::TGK::DETAIL {

class PictureEntry : public ResourceEntry<UIA::Picture>, public UIA::PictureProperties {
public:
    PictureEntry() = default;
    ~PictureEntry() override;

    // Stores the picture and gives it the entry's attributes (they override the file's).
    void setResource(std::unique_ptr<UIA::Picture> picture) override;
    bool read(GP::Stream& stream) override;
    bool write(GP::Stream& stream) const override;

    void setAlphaChannel(bool hasAlpha) override;
    void setVertResizable(bool resizable) override;
    void setHorzResizable(bool resizable) override;
    void setHorizontalAnimation(bool horizontal) override;
    void setAnimationOrientation(eOrientation orientation) override;
    void setFixedTop(int pixels) override;
    void setFixedBottom(int pixels) override;
    void setFixedLeft(int pixels) override;
    void setFixedRight(int pixels) override;
    void setNumAnimations(unsigned count) override;

    // While set, the first load takes the alpha flag from the picture file.
    bool getDetectAlpha() const { return m_bDetectAlpha; }
    void setDetectAlpha(bool detect) { m_bDetectAlpha = detect; }

private:
    bool m_bDetectAlpha = true;
};

}  // namespace ZT::TGK::DETAIL
