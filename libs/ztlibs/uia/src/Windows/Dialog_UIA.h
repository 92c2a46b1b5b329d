#pragma once
// A modal dialog. Its flags answer the implementation's questions: bit 0 the dialog may
// close (1000012), bit 1 Escape cancels it (1000014).
#include "WindowBase_UIA.h"

namespace ZT::UIA {

class Dialog : public WindowBase {
public:
    using CreateData = WindowBase::CreateData;
    enum eFlags : uint32_t { kMayClose = 0x1, kEscapeCancels = 0x2 };

    // Destroys a remaining implementation first.
    ~Dialog() override;

    bool onEvent(uint32_t id, EventData* data) override;

    // Runs the dialog modally until it ends; false when the modal run was aborted.
    bool doDialog(const CreateData& data);
    // Opens the dialog without a loop of its own: its input arrives from whatever runs the
    // window system's loop (a host's idle calls). It ends as the modal run does (endDialog, the
    // close button, Escape) and then hides; its owner sees !isOpen() and destroys it. False
    // when no window could be made.
    bool open(const CreateData& data);
    bool isOpen() const;
    void endDialog();

    void setDialogFlags(uint32_t flags) { m_iFlags = flags; }
    uint32_t getDialogFlags() const { return m_iFlags; }

private:
    uint32_t m_iFlags = kMayClose | kEscapeCancels;
};

}  // namespace ZT::UIA
