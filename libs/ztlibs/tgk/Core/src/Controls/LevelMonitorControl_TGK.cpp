/*
 * Shows a level and a peak as frames of one picture whose first frames belong to the level and
 * whose last ones belong to the peak. onInit acquires the picture, splits its frames and sizes the
 * control to one frame. Whenever counts or range change, recomputeIndices must run, since onDraw
 * uses only the stored indices.
 */
#include "LevelMonitorControl_TGK.h"

#include <algorithm>
#include <climits>

#include "Assertion_GP.h"
#include "Form_TGK.h"
#include "ResourceEntry_TGK.h"

namespace ZT::TGK {

uint32_t LevelMonitorControl::frameIndex(uint32_t value, uint32_t frames, uint32_t range)
{
    // Guards the division, and also frames - 1, which would wrap around at 0.
    if (range == 0 || frames == 0)
        return 0;
    // With 10 frames and range 100, value 50 gives frame 5; value 100 gives 10 and is capped at 9.
    // The 64-bit product keeps large values from overflowing.
    const uint64_t index = uint64_t(value) * frames / range;
    return uint32_t(std::min<uint64_t>(index, frames - 1));
}

void LevelMonitorControl::recomputeIndices()
{
    m_iLevelFrameIndex = frameIndex(m_iLevel, m_iLevelFrames, m_iRange);
    m_iPeakFrameIndex = frameIndex(m_iPeak, m_iPeakFrames, m_iRange);
}

bool LevelMonitorControl::isTransparent() const
{
    const UIA::Picture* picture = m_picture.get();
    // Without a picture nothing is drawn, so the control must not claim an opaque area.
    return picture == nullptr || picture->hasAlphaChannel();
}

void LevelMonitorControl::onInit(Form* form)
{
    Control::onInit(form);
    const UIA::Picture* picture = m_picture.acquire(form != nullptr ? form->getPictureManager() : nullptr);
    if (picture != nullptr) {
        const uint32_t n = std::max(picture->getNumAnimations(), 1u);
        // The peak takes its frames from the end: 12 frames with 4 for the peak leave 8 for the
        // level. A peak count of 20 is cut to 12 and leaves none.
        m_iPeakFrames = std::min(m_iPeakFrames, n);
        m_iLevelFrames = n - m_iPeakFrames;
    } else {
        m_iLevelFrames = 0;
        m_iPeakFrames = 0;
    }
    recomputeIndices();
    if (picture != nullptr) {
        const GP::Rect& r = getPosition();
        auto end = [](int32_t from, unsigned size) {
            // Adds in 64 bits and stops at INT32_MAX, so a far-off position cannot overflow.
            return int32_t(std::min<int64_t>(int64_t(from) + size, INT32_MAX));
        };
        const GP::Rect sized(r.left, r.top, end(r.left, picture->getAnimationWidth()),
                             end(r.top, picture->getAnimationHeight()));
        if (sized != r)
            setPosition(sized);
    }
}

void LevelMonitorControl::onDestroy()
{
    Form* form = getForm();
    // Must precede the base call, after which the form's picture manager can no longer be reached.
    m_picture.release(form != nullptr ? form->getPictureManager() : nullptr);
    Control::onDestroy();
}

void LevelMonitorControl::onDraw(UIA::Picture& target)
{
    const UIA::Picture* picture = m_picture.get();
    if (picture == nullptr)
        return;
    const GP::Rect& r = getPosition();
    if (m_iLevelFrames > 0)
        target.putPicture(r.left, r.top, *picture, m_iLevelFrameIndex);
    // Peak frames follow the level frames: with 8 level frames, peak index 2 draws frame 10 over
    // the level.
    if (m_iPeakFrames > 0)
        target.putPicture(r.left, r.top, *picture, m_iLevelFrames + m_iPeakFrameIndex);
}

bool LevelMonitorControl::read(GP::Stream& stream)
{
    if (!Control::read(stream))
        return false;
    const uint32_t version = stream.readU32();
    ZT_ASSERT_MSG(version <= kRecordVersion, "Invalid LevelMonitor control resource version!");
    Form* form = getForm();
    PictureManager* manager = form != nullptr ? form->getPictureManager() : nullptr;
    if (version == 3) {
        stream.readU32();  // reference marker
        const uint32_t id = stream.readU32();
        if (id != m_picture.getID()) {
            // The picture goes back under its old id before the new one is assigned.
            m_picture.release(manager);
            m_picture.assignID(id);
        }
        m_iRange = stream.readU32();
        m_iPeakFrames = stream.readU32();
    } else if (version == 2) {
        stream.readU32();
        const uint32_t id = stream.readU32();
        if (id != m_picture.getID()) {
            m_picture.release(manager);
            m_picture.assignID(id);
        }
        if (manager != nullptr && m_picture.get() == nullptr && m_picture.acquire(manager) != nullptr)
            invalidate(0);
        stream.readU32();
        stream.readU32();
        stream.readU32();
        // Version 2 stores the peak count before the range, the reverse of version 3.
        m_iPeakFrames = stream.readU32();
        m_iRange = stream.readU32();
        stream.readU32();
    } else {
        return false;
    }
    recomputeIndices();
    return DETAIL::isStreamGood(stream);
}

bool LevelMonitorControl::write(GP::Stream& stream)
{
    Control::write(stream);
    stream.writeU32(kRecordVersion);
    stream.writeU32(1);
    // The order from here on matches the version 3 branch of read.
    stream.writeU32(m_picture.getID());
    stream.writeU32(m_iRange);
    stream.writeU32(m_iPeakFrames);
    return DETAIL::isStreamGood(stream);
}

}  // namespace ZT::TGK
