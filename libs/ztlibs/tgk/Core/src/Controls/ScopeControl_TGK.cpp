/*
 * Plots one height per pixel column over a background, as a line, as bars or as both, and reads
 * and writes the control's resource record. onInit sizes the samples to the rectangle; onDraw
 * paints the background first, then the bars with a local helper and the line with drawOsc. A
 * sample counts rows above the bottom row, and -1 marks a gap. The rectangle may change after
 * onInit, so drawing uses the smaller of the sample count and the current width.
 */
#include "ScopeControl_TGK.h"

#include <algorithm>
#include <climits>

#include "Assertion_GP.h"
#include "Form_TGK.h"
#include "ResourceEntry_TGK.h"

namespace ZT::TGK {

bool ScopeControl::isTransparent() const { return m_background.isTransparent(); }

void ScopeControl::onInit(Form* form)
{
    Control::onInit(form);
    m_background.getPictureRef().acquire(form != nullptr ? form->getPictureManager() : nullptr);
    const GP::Rect& r = getPosition();
    // The rectangle comes from a resource: a width past any screen gets samples only for the
    // first kMaxColumns columns (the rest are drawn as after a widening: not at all).
    const int64_t width = std::clamp<int64_t>(int64_t(r.right) - r.left, 0, kMaxColumns);
    const int64_t height = std::max<int64_t>(int64_t(r.bottom) - r.top, 0);
    // Starts as a flat line at half height: a rectangle 100 rows high gives samples of 50. A
    // repeated onInit overwrites whatever the samples held.
    m_samples.assign(size_t(width), int32_t(height / 2));
}

void ScopeControl::onDestroy()
{
    Form* form = getForm();
    m_background.getPictureRef().release(form != nullptr ? form->getPictureManager() : nullptr);
    Control::onDestroy();
}

void ScopeControl::drawOsc(UIA::Picture& picture, size_t columns, uint32_t colour) const
{
    const GP::Rect& r = getPosition();
    // Turns a height into a row: 0 is the bottom row, and a sample taller than the rectangle
    // sticks to the top row. std::clamp needs top <= bottom - 1, so onDraw returns on an empty
    // rectangle before it calls this.
    auto point = [&](int32_t s) {
        return int32_t(std::clamp<int64_t>(int64_t(r.bottom) - 1 - s, r.top, int64_t(r.bottom) - 1));
    };
    // Each step joins column k to k + 1, so the last column is only an end point.
    for (size_t k = 0; k + 1 < columns; ++k) {
        const int32_t x = int32_t(r.left + int64_t(k));
        if (m_samples[k] == -1)
            continue;
        // No segment can lead into a gap, so the sample before it becomes a single pixel. For 5,
        // -1, 7 the first column gets the pixel and the second nothing. The clip test comes before
        // setPixelUC.
        if (m_samples[k + 1] == -1) {
            const int32_t y = point(m_samples[k]);
            const GP::Rect& clip = picture.getClipRect();
            if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom)
                picture.setPixelUC(x, y, colour);
        } else {
            picture.drawLine(x, point(m_samples[k]), x + 1, point(m_samples[k + 1]), colour);
        }
    }
}

void ScopeControl::onDraw(UIA::Picture& picture)
{
    const GP::Rect& r = getPosition();
    m_background.draw(picture, r, 0, r);
    // Columns added by a later widening have no sample and are not drawn.
    const size_t columns =
        std::min<int64_t>(int64_t(m_samples.size()), std::max<int64_t>(int64_t(r.right) - r.left, 0));
    if (columns == 0 || r.isEmpty())
        return;
    // In 64 bits: the rectangle and the samples may come from a resource.
    const int64_t h = int64_t(r.bottom) - r.top;
    auto vline = [&](size_t k, int64_t y, int64_t length, uint32_t colour) {
        picture.drawLineV(int32_t(r.left + int64_t(k)), int32_t(y), int32_t(std::min<int64_t>(length, INT32_MAX)),
                          colour);
    };
    switch (m_iStyle) {
    case eLine:
        drawOsc(picture, columns, m_iColour1);
        break;
    case eBars:
    case eBarsAndLine:
        for (size_t k = 0; k < columns; ++k) {
            // Limited to h - 1 so that a bar stops at the top row. A sample of 4 with bottom 100
            // fills the 5 rows 95 to 99; 0 and the gap value -1 give no bar.
            const int64_t s = std::min<int64_t>(m_samples[k], h - 1);
            if (s > 0)
                vline(k, int64_t(r.bottom) - 1 - s, s + 1, m_iColour1);
        }
        if (m_iStyle == eBarsAndLine)
            drawOsc(picture, columns, m_iColour2);
        break;
    case eMiddleBarsAndLine: {
        // Bars grow from the middle row. With top 0 and bottom 100, m is 50: a sample of 70 fills
        // rows 29 to 49, one of 20 fills rows 50 to 79, and one of exactly 50 has no bar.
        const int64_t m = h / 2;
        for (size_t k = 0; k < columns; ++k) {
            const int64_t s = std::min<int64_t>(m_samples[k], h - 1);
            if (s < 0)
                continue;  // a gap
            if (s > m)
                vline(k, int64_t(r.bottom) - 1 - s, (r.top + m - 1) - (int64_t(r.bottom) - 1 - s) + 1, m_iColour1);
            else if (s < m)
                vline(k, r.top + m, m - s, m_iColour1);
        }
        drawOsc(picture, columns, m_iColour2);
        break;
    }
    default:
        break;
    }
}

bool ScopeControl::read(GP::Stream& stream)
{
    if (!Control::read(stream))
        return false;
    const uint32_t version = stream.readU32();
    ZT_ASSERT_MSG(version <= kRecordVersion, "Invalid Scope control resource version!");
    if (version == 0)
        return false;
    if (version >= 2)
        m_iColour1 = stream.readU32();
    // Records up to version 2 end here: they have no second colour and no background, and the
    // style stays as it was.
    if (version <= 2) {
        m_iColour2 = m_iColour1;
        m_background.setDrawMode(DETAIL::PanelItem::eNone);
        return DETAIL::isStreamGood(stream);
    }
    if (version == 3) {
        m_iStyle = stream.readBoolean() ? eBars : eLine;
    } else {
        m_iColour2 = stream.readU32();
        m_iStyle = stream.readU32();
    }
    Form* form = getForm();
    // The held picture is given back before the record replaces the reference; onInit acquires the
    // new one.
    m_background.getPictureRef().release(form != nullptr ? form->getPictureManager() : nullptr);
    m_background.read(stream);
    return DETAIL::isStreamGood(stream);
}

bool ScopeControl::write(GP::Stream& stream)
{
    if (!Control::write(stream))
        return false;
    // Field order must match the version 4 path of read.
    stream.writeU32(kRecordVersion);
    stream.writeU32(m_iColour1);
    stream.writeU32(m_iColour2);
    stream.writeU32(m_iStyle);
    m_background.write(stream);
    return DETAIL::isStreamGood(stream);
}

}  // namespace ZT::TGK
