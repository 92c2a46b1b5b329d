#pragma once
// A graph of one value per pixel column (a height above the bottom row, -1 for none), drawn as
// a line, as bars from the bottom or from the middle, over a background. Display only. Main
// thread only.
#include <cstdint>
#include <vector>

#include "Control_TGK.h"
#include "PanelItem_TGK.h"

namespace ZT::TGK {

class ScopeControl : public Control {
public:
    static constexpr uint32_t kRecordVersion = 4;
    static constexpr int64_t kMaxColumns = 16384;
    enum eStyle : uint32_t { eLine = 0, eBars = 1, eBarsAndLine = 2, eMiddleBarsAndLine = 3 };

    bool isTransparent() const override;
    void onInit(Form* form) override;
    void onDestroy() override;
    using Control::onDraw;
    void onDraw(UIA::Picture& picture) override;
    bool read(GP::Stream& stream) override;
    bool write(GP::Stream& stream) override;

    DETAIL::PanelItem& getBackground() { return m_background; }
    uint32_t getColour1() const { return m_iColour1; }
    uint32_t getColour2() const { return m_iColour2; }
    uint32_t getStyle() const { return m_iStyle; }
    void setStyle(uint32_t style) { m_iStyle = style; }
    std::vector<int32_t>& getSamples() { return m_samples; }

    static Control* createControl() { return new ScopeControl(); }

private:
    void drawOsc(UIA::Picture& picture, size_t columns, uint32_t colour) const;

    DETAIL::PanelItem m_background;
    uint32_t m_iColour1 = 0xFFFFFFFF;
    uint32_t m_iColour2 = 0xFFFFFFFF;
    // One per pixel column of the width at onInit; allocated there, on the main thread.
    std::vector<int32_t> m_samples;
    uint32_t m_iStyle = eLine;
};

}  // namespace ZT::TGK
