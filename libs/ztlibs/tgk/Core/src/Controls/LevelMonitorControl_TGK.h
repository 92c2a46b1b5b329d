#pragma once
// A meter drawn from a picture strip: the level frames first, then the peak frames drawn over
// them. Display only. Main thread only.
#include <cstdint>

#include "Control_TGK.h"
#include "PictureManager_TGK.h"
#include "ResourceRef_TGK.h"

namespace ZT::TGK {

class LevelMonitorControl : public Control {
public:
    static constexpr uint32_t kRecordVersion = 3;

    bool isTransparent() const override;
    void onInit(Form* form) override;
    void onDestroy() override;
    using Control::onDraw;
    void onDraw(UIA::Picture& picture) override;
    bool read(GP::Stream& stream) override;
    bool write(GP::Stream& stream) override;

    uint32_t getLevelFrames() const { return m_iLevelFrames; }
    uint32_t getPeakFrames() const { return m_iPeakFrames; }
    uint32_t getRange() const { return m_iRange; }
    uint32_t getLevelFrameIndex() const { return m_iLevelFrameIndex; }
    uint32_t getPeakFrameIndex() const { return m_iPeakFrameIndex; }
    UIA::Picture* getPicture() const { return m_picture.get(); }

    // value x frames / range in 64 bits, limited to the last frame; 0 for a range of 0.
    static uint32_t frameIndex(uint32_t value, uint32_t frames, uint32_t range);

    static Control* createControl() { return new LevelMonitorControl(); }

private:
    void recomputeIndices();

    DETAIL::ResourceRef<UIA::Picture, PictureManager> m_picture;
    uint32_t m_iLevelFrames = 0;
    uint32_t m_iPeakFrames = 0;
    uint32_t m_iRange = 255;
    uint32_t m_iLevel = 0;
    uint32_t m_iPeak = 0;
    uint32_t m_iLevelFrameIndex = 0;
    uint32_t m_iPeakFrameIndex = 0;
};

}  // namespace ZT::TGK
