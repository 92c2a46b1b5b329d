/*
 * Shows a picture kept offscreen for a worker thread to render: onDraw copies it under the picture
 * mutex and wakes the worker, and a redraw request comes back through RedrawTarget, which
 * invalidates the control.
 */
#include "PictureControl_EFK.h"

#include <pthread.h>

#include <algorithm>

namespace ZT::EFK::GUI {

PictureControl::PictureControl(int red, int green, int blue)
    : m_iRed(std::clamp(red, 0, 255)), m_iGreen(std::clamp(green, 0, 255)), m_iBlue(std::clamp(blue, 0, 255))
{
}

PictureControl::~PictureControl()
{
    // Must happen here, as this class's members are destroyed before the ThreadWorker base.
    close();
}

void PictureControl::nameWorkerThread()
{
    // The kernel keeps 15 characters of a thread name.
    pthread_setname_np(pthread_self(), "PictureControlT");
}

bool PictureControl::doThreadWork()
{
    nameWorkerThread();
    return true;
}

void PictureControl::onInit(TGK::Form* form)
{
    TGK::Control::onInit(form);
    const GP::Rect& r = getPosition();
    std::lock_guard lock(m_pictureMutex);
    // Packs an opaque colour with red above green above blue: 16, 32, 48 gives 0xFF102030.
    if (m_offscreen.setSize(std::max(0, r.right - r.left), std::max(0, r.bottom - r.top), true))
        m_offscreen.clear(0xFF000000u + (static_cast<unsigned>(m_iRed) << 16) + (static_cast<unsigned>(m_iGreen) << 8) + static_cast<unsigned>(m_iBlue));
}

bool PictureControl::onDraw(UIA::Picture& picture, const GP::Region& region)
{
    {
        std::lock_guard lock(m_pictureMutex);
        const GP::Rect& r = getPosition();
        forEachClippedRect(picture, region, [&] {
            picture.copyArea(r.left, r.top, m_offscreen.getWidth(), m_offscreen.getHeight(), m_offscreen, 0, 0);
        });
    }
    // Called once the lock is released, so the woken worker need not wait for this draw's mutex.
    invokeThread();
    return true;
}

bool PictureControl::RedrawTarget::onEvent(uint32_t id, UIA::EventData* data)
{
    if (id != kEventRedraw)
        return UIA::EventTarget::onEvent(id, data);
    m_owner.invalidate(0);
    return true;
}

}  // namespace ZT::EFK::GUI
