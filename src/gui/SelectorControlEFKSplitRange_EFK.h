#pragma once
// A framework selector whose travel is split in two sections, each with its own step size and
// pixels per step: below the split point the selector's own steps, above it a second set.
// A drag or wheel step that reaches the split stops there; the next one continues in the other
// section. Main thread only.
#include <cstdint>

#include "SelectorControlEFK_EFK.h"

namespace ZT::EFK::GUI {

class SelectorControlEFKSplitRange : public SelectorControlEFK {
public:
    SelectorControlEFKSplitRange() = default;

    // The plain form has no meaning here and does nothing.
    void setCustomStepping(uint32_t steps, float shiftFactor, uint32_t unused) override;
    // a steps below the split (Shift: shiftA finer), b steps above it (Shift: shiftB finer),
    // pixelsA and pixelsB of travel per step, the split at s in [0, 1].
    virtual void setCustomStepping(uint32_t a, uint32_t b, float shiftA, float shiftB, int32_t pixelsA,
                                   int32_t pixelsB, float s);
    bool onMouseWheel(ZT::UIA::MouseWheelEventData& data) override;
    float getValue() const override;
    uint32_t getIndex() const override;
    void setIndex(uint32_t) override {}

    static Control* createControl() { return new SelectorControlEFKSplitRange(); }
    static const char* getClassID() { return "SelectorControlEFKSplitRange"; }

    float getSplit() const { return m_fSplit; }

protected:
    float dragMove(int32_t coordinate, float scale) override;

private:
    // Whether position p moving up (increasing) or down belongs to the lower section.
    bool inLowerSection(float p, bool increasing) const;
    // p + change, clamped to [0, 1] and kept on the section's side of the split.
    float limitToSection(float p, bool lower) const;
    bool hasSplit() const { return m_fSplit > 0.0f && m_fSplit < 1.0f; }

    float m_fSplit = 0.0f;
    int32_t m_iUpperPixelsPerStep = 0;
    float m_fUpperStepSize = 0.0f;
    uint32_t m_iUpperFineSteps = 0;
    float m_fUpperShiftFactor = 0.0f;
};

}  // namespace ZT::EFK::GUI
