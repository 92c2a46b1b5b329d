#pragma once
// A dialog window run in an application-modal loop. Its owner (Dialog) destroys it; closing
// the window only ends the loop.
#include "Dialog_UIA.h"
#include "WindowImpl_LINUX.h"

namespace ZT::UIA::COCOA {

class DialogImpl : public WindowImpl {
public:
    explicit DialogImpl(WindowBase& owner) : WindowImpl(owner) { m_bExternallyOwned = true; }

    // Places the dialog when only its size is given, creates it and runs the modal loop.
    // False when the loop was aborted.
    bool runModal(const Dialog::CreateData& data, bool windowOnly);
    void stopModal();
    // Ends the loop on close requests, destruction and unhandled Escape keys.
    bool sendEvent(uint32_t id, EventData* data, bool toApplication) override;
    bool isModalRunning() const { return m_bModalRunning; }

private:
    bool m_bModalRunning = false;
};

}  // namespace ZT::UIA::COCOA
