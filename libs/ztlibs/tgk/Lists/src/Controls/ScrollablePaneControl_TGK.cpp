/*
 * Joins a scrollable pane to a control's life in a form. Events go to the pane first and then, if
 * it leaves them or they are timer ticks, to the control. Layout is recomputed on a changed
 * position and before each draw, while pane setup and teardown use the form's resource manager
 * when there is a form.
 */
#include "ScrollablePaneControl_TGK.h"

#include <algorithm>

#include "Form_TGK.h"
#include "ResourceManager_TGK.h"

namespace ZT::TGK {

ScrollablePaneControl::ScrollablePaneControl() : ScrollablePane(getPosition()) {}

bool ScrollablePaneControl::onEvent(uint32_t id, UIA::EventData* data)
{
    // Timer ticks reach the control's own handling as well.
    if (handleScrollablePaneEvent(id, data) && id != UIA::kEventTimer)
        return true;
    return Control::onEvent(id, data);
}

void ScrollablePaneControl::setPosition(const GP::Rect& rect)
{
    if (rect == getPosition())
        return;
    Control::setPosition(rect);
    recalcLayout();
}

void ScrollablePaneControl::onInit(Form* form)
{
    Control::onInit(form);
    initScrollablePane(form != nullptr ? form->getResourceManager() : nullptr);
}

void ScrollablePaneControl::onDestroy()
{
    // No capture or repeat timer outlives the control's time in its form.
    endWorkMode();
    Form* form = getForm();
    // The pane is torn down before the base class, the reverse of the order in onInit.
    deInitScrollablePane(form != nullptr ? form->getResourceManager() : nullptr);
    Control::onDestroy();
}

void ScrollablePaneControl::onDraw(UIA::Picture& picture)
{
    recalcLayout();
    const bool hadClip = picture.isClipActive();
    const GP::Rect oldClip = picture.getClipRect();
    const GP::Point oldOrigin = picture.getOrigin();
    const GP::Rect& pos = getPosition();
    GP::Rect clip = pos;
    if (hadClip) {
        // Intersects the control with the clip already active: a control from 10 to 110 under a
        // clip from 50 to 200 draws only from 50 to 110.
        clip = GP::Rect(std::max(pos.left, oldClip.left), std::max(pos.top, oldClip.top),
                        std::min(pos.right, oldClip.right), std::min(pos.bottom, oldClip.bottom));
        if (clip.isEmpty())
            clip = GP::Rect();
    }
    picture.setClipRect(clip);
    drawScrollablePane(picture, GP::Region(pos));
    picture.setOrigin(oldOrigin);
    if (hadClip)
        picture.setClipRect(oldClip);
    else
        picture.resetClipRect();
}

// True means an acquire was attempted in this call, not that a picture arrived. Without a form
// only the ID is stored, and a later call with the same ID can still acquire.
bool ScrollablePaneControl::setPanelItemPictureID(DETAIL::PanelItem& item, unsigned int id)
{
    Form* form = getForm();
    ResourceManager* rm = form != nullptr ? form->getResourceManager() : nullptr;
    PictureManager* pm = rm != nullptr ? rm->getPictureManager() : nullptr;
    auto& ref = item.getPictureRef();
    if (id != ref.getID()) {
        ref.release(pm);
        ref.assignID(id);
    }
    if (pm != nullptr && ref.get() == nullptr) {
        ref.acquire(pm);
        return true;
    }
    return false;
}

}  // namespace ZT::TGK
