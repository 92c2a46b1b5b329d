/*
 * Gives a selector two step sizes along one 0 to 1 position, divided at m_fSplit. Drag and wheel
 * moves first pick a section from position and direction, scale the step to that section's share
 * of the travel, then clamp the result to its side. getIndex and getValue read the position back
 * on each section's fine grid. With the split at 0 or 1 these methods defer to the base class.
 */
#include "SelectorControlEFKSplitRange_EFK.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "EventData_UIA.h"

namespace ZT::EFK::GUI {

void SelectorControlEFKSplitRange::setCustomStepping(uint32_t, float, uint32_t) {}

void SelectorControlEFKSplitRange::setCustomStepping(uint32_t a, uint32_t b, float shiftA, float shiftB,
                                                     int32_t pixelsA, int32_t pixelsB, float s)
{
    // Without steps, shift factors or pixels there is nothing to divide by.
    if (a == 0 || b == 0 || !(shiftA > 0.0f) || !(shiftB > 0.0f) || pixelsA <= 0 || pixelsB <= 0 ||
        !(s >= 0.0f && s <= 1.0f))
        return;
    m_bCustomStepping = true;
    m_fSplit = s;
    m_iPixelsPerStep = pixelsA;
    m_iUpperPixelsPerStep = pixelsB;
    setShiftFactor(shiftA);
    // The step count is that of the fine grid: a = 20 with shiftA = 0.25 gives 80 steps, while a
    // plain drag step stays 1/20 of the section.
    setSteps(uint32_t(float(a) / shiftA));
    setDragScale(1.0f / float(a));
    m_fUpperStepSize = 1.0f / float(b);
    m_iUpperFineSteps = uint32_t(float(b) / shiftB);
    m_fUpperShiftFactor = shiftB;
}

bool SelectorControlEFKSplitRange::inLowerSection(float p, bool increasing) const
{
    // Exactly on the split the direction decides; otherwise a move that stopped there could not go
    // on into the upper section.
    return p < m_fSplit || (p == m_fSplit && !increasing);
}

float SelectorControlEFKSplitRange::limitToSection(float q, bool lower) const
{
    // NaN counts as 0, which the next line raises to the split for the upper section.
    q = std::isnan(q) ? 0.0f : std::clamp(q, 0.0f, 1.0f);
    return lower ? std::min(q, m_fSplit) : std::max(q, m_fSplit);
}

float SelectorControlEFKSplitRange::dragMove(int32_t coordinate, float scale)
{
    if (!hasSplit())
        return SelectorControlEFK::dragMove(coordinate, scale);
    const int32_t d = coordinate - m_iLastCoordinate;
    // Vertical coordinates grow downwards, so moving up raises the value.
    const bool increasing = isVertical() ? d < 0 : d > 0;
    const bool lower = inLowerSection(m_fDragValue, increasing);
    // A scale other than the plain drag scale is taken as Shift being held.
    const bool shift = scale != getDragScale();
    const int32_t pixels = lower ? m_iPixelsPerStep : m_iUpperPixelsPerStep;
    float step = lower ? m_fSplit * getDragScale() : (1.0f - m_fSplit) * m_fUpperStepSize;
    if (shift)
        step *= lower ? getShiftFactor() : m_fUpperShiftFactor;
    if (pixels <= 0 || std::abs(d) < pixels)
        return m_fDragValue;  // small movements add up
    // Whole steps only: 11 pixels at 4 per step make 2.
    const float change = step * float(d / pixels);
    m_fDragValue = limitToSection(isVertical() ? m_fDragValue - change : m_fDragValue + change, lower);
    m_iLastCoordinate = coordinate;
    return m_fDragValue;
}

bool SelectorControlEFKSplitRange::onMouseWheel(ZT::UIA::MouseWheelEventData& data)
{
    if (!hasSplit())
        return SelectorControlEFK::onMouseWheel(data);
    beginWheelStep(data);
    const float p = getPositionValue();
    const bool lower = inLowerSection(p, data.delta > 0);
    float change = float(data.delta) / float(ZT::UIA::MouseWheelEventData::getDeltaUnit()) *
                   (lower ? m_fSplit * getDragScale() : (1.0f - m_fSplit) * m_fUpperStepSize);
    if (!m_bCustomStepping)
        change *= 0.1f;
    if ((data.modifiers & ZT::UIA::kModShift) != 0)
        change *= getShiftFactor();
    const float q = limitToSection(p + change, lower);
    // Tiny changes are not stored, but the notification and repaint below still happen.
    if (std::fabs(q - p) > 5e-5f)
        setPositionExact(q);
    notifyValue(ZT::UIA::kEventMouseWheel, &data);
    invalidate(0);
    return true;
}

uint32_t SelectorControlEFKSplitRange::getIndex() const
{
    if (!hasSplit())
        return SelectorControlEFK::getIndex();
    const float p = getPositionValue();
    // The index restarts at 0 above the split and is rounded to the nearest step. With the split
    // at 0.5, 80 lower and 20 upper steps, 0.25 gives 40 and 0.75 gives 10.
    if (p <= m_fSplit)
        return uint32_t(std::max(0.0f, float(getSteps()) * p / m_fSplit + 0.5f));
    return uint32_t(std::max(0.0f, float(m_iUpperFineSteps) * (p - m_fSplit) / (1.0f - m_fSplit) + 0.5f));
}

float SelectorControlEFKSplitRange::getValue() const
{
    if (!hasSplit() || getSteps() == 0 || m_iUpperFineSteps == 0)
        return SelectorControlEFK::getValue();
    const float r = getMaximum() - getMinimum();
    const float index = float(getIndex());
    // For a range of 0 to 100 and the same steps, index 40 gives 40 * 0.625 = 25, and upper index
    // 10 gives 10 * 2.5 + 50 = 75.
    const float v = getPositionValue() <= m_fSplit
                        ? index * (r * m_fSplit / float(getSteps()))
                        : index * ((1.0f - m_fSplit) * r / float(m_iUpperFineSteps)) + r * m_fSplit;
    // The bounds are sorted because std::clamp needs them in order and the minimum may exceed the
    // maximum.
    return std::clamp(getMinimum() + v, std::min(getMinimum(), getMaximum()), std::max(getMinimum(), getMaximum()));
}

}  // namespace ZT::EFK::GUI
