#pragma once
// A background and a text inside it, inset by four text borders.
#include <cstdint>

#include "PanelItem_TGK.h"
#include "TextItem_TGK.h"

namespace ZT::TGK::DETAIL {

class TextPanelItem : public PanelItem, public TextItem {
public:
    static constexpr uint32_t kVersion = 2;

    // The TextPanel Item record, through either base: version 0 changes nothing, 1 leaves the
    // borders as they are.
    bool read(GP::Stream& stream) override;
    bool write(GP::Stream& stream) override;

    int32_t getTextBorderLeft() const { return m_iBorderLeft; }
    int32_t getTextBorderRight() const { return m_iBorderRight; }
    int32_t getTextBorderTop() const { return m_iBorderTop; }
    int32_t getTextBorderBottom() const { return m_iBorderBottom; }
    void setTextBorders(int32_t left, int32_t right, int32_t top, int32_t bottom)
    {
        m_iBorderLeft = left;
        m_iBorderRight = right;
        m_iBorderTop = top;
        m_iBorderBottom = bottom;
    }
    void setTextBorderLeft(int32_t v) { m_iBorderLeft = v; }
    // rect inset by the borders.
    GP::Rect textRect(const GP::Rect& rect) const
    {
        return GP::Rect(rect.left + m_iBorderLeft, rect.top + m_iBorderTop, rect.right - m_iBorderRight,
                        rect.bottom - m_iBorderBottom);
    }

private:
    int32_t m_iBorderLeft = 0;
    int32_t m_iBorderRight = 0;
    int32_t m_iBorderTop = 0;
    int32_t m_iBorderBottom = 0;
};

}  // namespace ZT::TGK::DETAIL
