#pragma once
// The part of a frame that is the same for every platform window: input state, standard cursors,
// text input, the text clipboard and window events; and the safety net that keeps whatever a
// form tree throws from reaching the host.
#include <set>
#include <string>

#include "Frame_TGK.h"
#include "Region_GP.h"

namespace ZT::UIA {
class Picture;
}

namespace ZT::TGK {

class WindowingFrame : public Frame {
public:
    // Registers the frame with its form manager.
    WindowingFrame(ManagerContainer* parent, FormManager* formManager, bool owns);
    // Unregisters the frame: whatever its form tree does while it is torn down no longer
    // reaches this half-destroyed frame.
    ~WindowingFrame() override;

    uint32_t getSyncMouseButtons() const override;
    bool getModalKeyInput() const override;
    void setModalKeyInput(bool on) override;
    void* getStdCursor(UIA::CursorSupport::StdCursor kind) const override;
    void textInputStart(UIA::TextInputBase* element) override;
    void textInputEnd() override;
    void textInputResetMarkedRange() override;
    std::optional<std::string> getTextFromClipboard() const override;
    void copyToClipboard(const std::string& text) override;
    std::optional<uint32_t> translateWindowEventToTGKEvent(uint32_t id) const override;
    WindowEventResult handleWindowEvent(uint32_t id, UIA::EventData* data) override;

    // The form manager's sendEvent; a throw from the tree reports the event unhandled.
    bool routeEvent(uint32_t id, UIA::EventData* data);
    // Collects the update region into region (empty when nothing is due or collection threw).
    void collectUpdateRegion(GP::Region& region);
    // Paints region into the picture; a throw keeps what was drawn so far.
    void drawRegion(UIA::Picture& picture, const GP::Region& region);
    // The kinds of escaped errors traced so far.
    const std::set<std::string>& getTracedErrorKinds() const { return m_tracedKinds; }

protected:
    // Takes the key focus away (a typing field ends while this frame can still answer), then
    // the form manager stops calling this frame. Subclasses call it first in their destructors.
    void detachFormManager();

private:
    void traceEscaped(const char* where);

    std::set<std::string> m_tracedKinds;
};

}  // namespace ZT::TGK
