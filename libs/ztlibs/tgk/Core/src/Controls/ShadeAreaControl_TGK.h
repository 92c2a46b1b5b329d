#pragma once
// A rectangle filled with one colour, usually translucent, laid over parts of a form to shade
// them. Takes no input and uses no resources. Main thread only.
#include <cstdint>

#include "Control_TGK.h"

namespace ZT::TGK {

class ShadeAreaControl : public Control {
public:
    static constexpr uint32_t kRecordVersion = 1;

    ShadeAreaControl() { setFormLayer(4); }

    bool isTransparent() const override { return (m_iColour >> 24) < 0xFF; }
    using Control::onDraw;
    void onDraw(UIA::Picture& picture) override;
    bool read(GP::Stream& stream) override;
    bool write(GP::Stream& stream) override;

    uint32_t getColour() const { return m_iColour; }
    void setColour(uint32_t colour) { m_iColour = colour; }

    static Control* createControl() { return new ShadeAreaControl(); }

private:
    uint32_t m_iColour = 0xFF800000;
};

}  // namespace ZT::TGK
