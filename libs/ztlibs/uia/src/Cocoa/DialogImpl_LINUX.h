#pragma once
// A dialog window run in an application-modal loop, or open beside the caller's own loop
// (modeless). Its owner (Dialog) destroys it; closing the window only ends the loop, or hides a
// modeless dialog until its owner notices.
#include "Dialog_UIA.h"
#include "WindowImpl_LINUX.h"

namespace ZT::UIA::COCOA {

class DialogImpl : public WindowImpl {
public:
    explicit DialogImpl(WindowBase& owner) : WindowImpl(owner) { m_bExternallyOwned = true; }

    // Places the dialog when only its size is given, creates it and runs the modal loop.
    // False when the loop was aborted.
    bool runModal(const Dialog::CreateData& data, bool windowOnly);
    // Places, creates and shows the dialog with the keyboard and returns; false without a window.
    bool openModeless(const Dialog::CreateData& data);
    void stopModal();
    // A modeless dialog that ended (or never opened).
    bool hasEnded() const { return !m_bModelessOpen; }
    // Ends the loop on close requests, destruction and unhandled Escape keys.
    bool sendEvent(uint32_t id, EventData* data, bool toApplication) override;
    bool isModalRunning() const { return m_bModalRunning; }

private:
    // Places the dialog when only its size is given and creates it; false without a window.
    bool create(const Dialog::CreateData& data, bool windowOnly);

    bool m_bModalRunning = false;
    bool m_bModelessOpen = false;
};

}  // namespace ZT::UIA::COCOA
