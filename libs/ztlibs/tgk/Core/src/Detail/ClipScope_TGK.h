#pragma once
// Narrows a picture's clip to a rectangle for one scope (to nothing when the two do not meet)
// and puts the clip back as it was, or removes it, when the scope ends.
#include <algorithm>

#include "Picture_UIA.h"
#include "Rect_GP.h"

namespace ZT::TGK::DETAIL {

class ClipScope {
public:
    ClipScope(UIA::Picture& picture, const GP::Rect& area)
        : m_picture(picture), m_hadClip(picture.isClipActive()), m_oldClip(picture.getClipRect())
    {
        GP::Rect clip = area;
        if (m_hadClip) {
            clip = GP::Rect(std::max(area.left, m_oldClip.left), std::max(area.top, m_oldClip.top),
                            std::min(area.right, m_oldClip.right), std::min(area.bottom, m_oldClip.bottom));
            if (clip.isEmpty())
                clip = GP::Rect();
        }
        picture.setClipRect(clip);
    }
    ~ClipScope()
    {
        if (m_hadClip)
            m_picture.setClipRect(m_oldClip);
        else
            m_picture.resetClipRect();
    }
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

private:
    UIA::Picture& m_picture;
    bool m_hadClip;
    GP::Rect m_oldClip;
};

}  // namespace ZT::TGK::DETAIL
