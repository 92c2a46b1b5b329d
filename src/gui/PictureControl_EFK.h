#pragma once
// A control that shows an offscreen picture rendered by its own worker thread: drawing only
// copies the finished picture and then wakes the worker for the next frame.
#include <mutex>

#include "AsyncEventTarget_UIA.h"
#include "Control_TGK.h"
#include "Picture_UIA.h"
#include "ThreadWorker_EFK.h"

namespace ZT::EFK::GUI {

class PictureControl : public TGK::Control, public COMP::ThreadWorker {
public:
    // Event posted from the worker to the main thread to ask for a redraw.
    static constexpr uint32_t kEventRedraw = 120801;

    // Background colour components 0-255. The worker starts and waits for its first wake.
    PictureControl(int red, int green, int blue);
    // Joins the worker before anything it uses goes.
    ~PictureControl() override;

    // Sizes the offscreen picture to the control and fills it with the background.
    void onInit(TGK::Form* form) override;
    // Copies the offscreen picture into each rectangle of region, then wakes the worker.
    bool onDraw(UIA::Picture& picture, const GP::Region& region) override;
    using TGK::Control::onDraw;

    int getBackgroundRed() const { return m_iRed; }
    int getBackgroundGreen() const { return m_iGreen; }
    int getBackgroundBlue() const { return m_iBlue; }
    // Main thread. The offscreen picture, e.g. to read it back; lock getPictureMutex around it
    // while the worker may run.
    const UIA::Picture& getOffscreenPicture() const { return m_offscreen; }
    std::recursive_mutex& getPictureMutex() { return m_pictureMutex; }

protected:
    // Worker thread: names the thread.
    bool doThreadWork() override;
    // Any thread: asks the main thread to redraw the control.
    void requestRedraw() { m_redraw.postEvent(kEventRedraw); }
    static void nameWorkerThread();

    UIA::Picture m_offscreen;
    std::recursive_mutex m_pictureMutex;

private:
    // Delivers redraw requests of the worker on the main thread.
    class RedrawTarget : public UIA::EventTarget {
    public:
        explicit RedrawTarget(PictureControl& owner) : m_owner(owner) {}
        bool onEvent(uint32_t id, UIA::EventData* data) override;

    private:
        PictureControl& m_owner;
    };

    int m_iRed;
    int m_iGreen;
    int m_iBlue;
    UIA::AsyncEventTarget<RedrawTarget> m_redraw{*this};
};

}  // namespace ZT::EFK::GUI
