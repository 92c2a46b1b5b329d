#pragma once
// A background and a text inside it, inset by four text borders.
#include <algorithm>
#include <climits>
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
    // rect inset by the borders; false when nothing is left (left beyond right or top beyond
    // bottom). Borders come from resources, so the sums are taken in 64 bits.
    bool textRect(const GP::Rect& rect, GP::Rect& text) const
    {
        const int64_t left = int64_t(rect.left) + m_iBorderLeft;
        const int64_t top = int64_t(rect.top) + m_iBorderTop;
        const int64_t right = int64_t(rect.right) - m_iBorderRight;
        const int64_t bottom = int64_t(rect.bottom) - m_iBorderBottom;
        if (left > right || top > bottom)
            return false;
        auto fit = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
        text = GP::Rect(fit(left), fit(top), fit(right), fit(bottom));
        return true;
    }

private:
    int32_t m_iBorderLeft = 0;
    int32_t m_iBorderRight = 0;
    int32_t m_iBorderTop = 0;
    int32_t m_iBorderBottom = 0;
};

}  // namespace ZT::TGK::DETAIL
