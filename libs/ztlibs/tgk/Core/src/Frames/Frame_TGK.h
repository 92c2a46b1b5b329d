#pragma once
// What a form manager asks of its host: the window's size, keyboard, cursor, coordinates and
// repaints, plus input state, text input, the text clipboard and window events.
#include <cstdint>
#include <optional>
#include <string>

#include "CursorManager_UIA.h"
#include "EventData_UIA.h"
#include "ManagerContainer_TGK.h"
#include "Point_GP.h"
#include "Rect_GP.h"

namespace ZT::UIA {
class TextInputBase;
}

namespace ZT::TGK {

class Frame : public ManagerContainer {
public:
    struct WindowEventResult {
        bool handled = false;
        bool result = false;
    };

    using ManagerContainer::ManagerContainer;

    virtual bool isFrameNull() const = 0;
    virtual void setFrameKeyFocus() = 0;
    virtual bool releaseFrameKeyFocus() = 0;
    virtual GP::Point getFrameSize() const = 0;
    virtual void setFrameSize(const GP::Point& size) = 0;
    virtual void frameToWindow(GP::Point& point) const = 0;
    virtual void frameToScreen(GP::Point& point) const = 0;
    virtual void invalidateFrame() = 0;
    virtual void invalidateFrameRect(const GP::Rect& rect) = 0;
    virtual void setFrameCursor(void* cursor) = 0;
    virtual void resetFrameCursor() = 0;
    // Told before an overlay control is shown; may change its area (container coordinates).
    virtual void onShowOverlayControl(GP::Rect& area) = 0;
    virtual void onHideOverlayControl() = 0;
    virtual uint32_t getSyncMouseButtons() const = 0;
    virtual bool getModalKeyInput() const = 0;
    virtual void setModalKeyInput(bool on) = 0;
    virtual void* getStdCursor(UIA::CursorSupport::StdCursor kind) const = 0;
    virtual void textInputStart(UIA::TextInputBase* element) = 0;
    virtual void textInputEnd() = 0;
    virtual void textInputResetMarkedRange() = 0;
    virtual std::optional<std::string> getTextFromClipboard() const = 0;
    virtual void copyToClipboard(const std::string& text) = 0;
    virtual std::optional<uint32_t> translateWindowEventToTGKEvent(uint32_t id) const = 0;
    virtual WindowEventResult handleWindowEvent(uint32_t id, UIA::EventData* data) = 0;
};

}  // namespace ZT::TGK
