#pragma once
// Attributes of a picture: alpha, animation strip and nine-slice borders. Also the stored
// record of a picture resource's attributes (33 bytes in the stream's byte order).
#include <cstdint>

namespace ZT::GP {
class Stream;
}

namespace ZT::UIA {

class PictureProperties {
public:
    // Layout of the animation strip. Only 1 counts as vertical; readers take the value as
    // stored, so any other value behaves as horizontal.
    enum eOrientation : uint32_t {
        eVertical = 1,    // frames stacked top to bottom
        eHorizontal = 2,  // frames side by side
    };
    // Bits of the resizable flags.
    static constexpr uint32_t kVertResizable = 1;
    static constexpr uint32_t kHorzResizable = 2;
    static constexpr uint32_t kRecordVersion = 1;
    static constexpr uint32_t kRecordBytes = 33;

    PictureProperties() = default;
    PictureProperties(const PictureProperties&) = default;
    PictureProperties& operator=(const PictureProperties&) = default;
    virtual ~PictureProperties();

    // Every setter stores its value and then calls propertiesChanged().
    virtual void setAlphaChannel(bool hasAlpha);
    virtual void setHorizontalAnimation(bool horizontal);
    virtual void setAnimationOrientation(eOrientation orientation);
    virtual void setNumAnimations(unsigned count);
    virtual void setVertResizable(bool resizable);
    virtual void setHorzResizable(bool resizable);
    virtual void setFixedTop(int pixels);
    virtual void setFixedBottom(int pixels);
    virtual void setFixedLeft(int pixels);
    virtual void setFixedRight(int pixels);
    // The record: version (written 1, not checked on reading), has alpha, orientation, frame
    // count, resizable flags, fixed top, bottom, left, right. Both report success; the caller
    // checks the storage's state. read calls propertiesChanged() once, after the record.
    virtual bool read(GP::Stream& stream);
    virtual bool write(GP::Stream& stream) const;
    // Hook for derived classes that forward the attributes to a loaded picture.
    virtual void propertiesChanged();

    bool hasAlphaChannel() const { return m_bHasAlpha; }
    eOrientation getAnimationOrientation() const { return m_eOrientation; }
    bool isHorizontalAnimation() const { return m_eOrientation != eVertical; }
    unsigned getNumAnimations() const { return m_iNumAnimations; }
    uint32_t getResizableFlags() const { return m_iResizableFlags; }
    bool isVertResizable() const { return (m_iResizableFlags & kVertResizable) != 0; }
    bool isHorzResizable() const { return (m_iResizableFlags & kHorzResizable) != 0; }
    int getFixedTop() const { return m_iFixedTop; }
    int getFixedBottom() const { return m_iFixedBottom; }
    int getFixedLeft() const { return m_iFixedLeft; }
    int getFixedRight() const { return m_iFixedRight; }

protected:
    bool m_bHasAlpha = false;
    eOrientation m_eOrientation = eVertical;
    uint32_t m_iNumAnimations = 0;  // 0 and 1 both mean one frame
    uint32_t m_iResizableFlags = 0;
    int32_t m_iFixedTop = 0;
    int32_t m_iFixedBottom = 0;
    int32_t m_iFixedLeft = 0;
    int32_t m_iFixedRight = 0;
};

}  // namespace ZT::UIA
