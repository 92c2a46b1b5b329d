/*
 * Declares the container that links forms to a frame, adding selection, key focus, an overlay and
 * hints to the base class. A frame delivers events through sendEvent, ticks through onFrameTimer
 * and size changes through onFrameSizeChanged, and fetches its repaint area with getUpdateRegion
 * before calling onDraw. Selection and key focus are separate states, but clearing a selection
 * also ends the key focus. Overlay and hint display are virtual, and the hint methods do nothing
 * until a derived class fills them in.
 */
#pragma once
// The top-level form container of one frame: stacks its forms, collects their repaints into one
// update region and paints it, routes the frame's events (overlay first), keeps the selection and
// the key-focus element, shows one overlay control and times hints. Main thread only.
#include <optional>
#include <string>

#include "FormContainer_TGK.h"
#include "Form_TGK.h"

namespace ZT::TGK {

class Frame;

class FormManager : public FormContainer {
public:
    // Bits that can be combined: 1 | 2 gives 3, which draws the forms and then the overlay above
    // them.
    enum eDrawMode : uint32_t { eDrawForms = 1, eDrawOverlay = 2, eDrawAll = 3 };

    // Both timeouts count calls of onFrameTimer, not milliseconds, so their real length depends on
    // the tick rate.
    static inline int32_t s_iHintShowTimeoutReset = 12;
    static inline int32_t s_iHintUpdateTimeoutReset = 12;
    static inline GP::Point s_ptHintCtrlOfs{10, -10};
    static inline bool s_bHintHideOnMouseButton = true;

    FormManager();
    ~FormManager() override;

    bool sendEvent(uint32_t id, UIA::EventData* data) override;
    void resetForms() override;
    void doLayout(const Form* form) override;
    void onControlEnableChanged(const Control& control) override;
    void onControlVisibleChanged(const Control& control) override;
    void onControlSelected(const Control& control, const Form& form, bool selected) override;
    void onControlKeyFocusChanged(const Control& control, bool focus) override;
    void onFormKeyFocusChanged(const Form& form, bool focus) override;
    void setCursor(Form& form, void* cursor) override;
    void resetCursor() override;
    void resetKeyFocusElement() override;
    // The address is that of the UIA::EventTarget part, so a caller has to cast it back to that
    // type and not directly to Control or Form.
    void* getKeyFocusElement() const override { return m_pKeyFocusElement; }
    void onFormChanged(Form& form) override;
    void onLayout(const Form* form) override;
    void onFrameTimer(UIA::EventData* data) override;
    bool translateRectFormToContainer(const Form& form, GP::Rect& rect) override;
    bool translatePointFormToContainer(const Form& form, GP::Point& point) override;
    bool translatePointContainerToForm(const Form& form, GP::Point& point) override;
    bool translateRectFormToScreen(const Form& form, GP::Rect& rect) override;
    bool translateRectFormToWindow(const Form& form, GP::Rect& rect) override;
    bool translatePointFormToScreen(const Form& form, GP::Point& point) override;
    bool translatePointFormToWindow(const Form& form, GP::Point& point) override;
    bool translatePointFormToOverlay(const Form& form, GP::Point& point) override;
    bool translateRectFormToOverlay(const Form& form, GP::Rect& rect) override;
    // The top of the tree: forms ask this container; the frame is reached through getFrame.
    FormContainer* getManagerContainer() const override { return const_cast<FormManager*>(this); }
    ResourceManager* getResourceManager() const override;
    bool onEvent(uint32_t id, UIA::EventData* data) override;

    virtual bool showOverlayControl(Control& control);
    virtual bool hideOverlayControl();
    virtual void calcPopupSpace(GP::Point&, const GP::Point&, const GP::Point&) {}
    virtual void setHintsEnabled(bool enable);
    virtual std::string getHintText(const std::string& text) { return text; }
    virtual void onWindowSizeChanged(const GP::Point& size, bool);
    // With these defaults hints are timed and their text is asked for, but nothing appears; a
    // derived class supplies the display.
    virtual void showHint(const GP::Point&, const std::string&, bool) {}
    virtual void hideHint() {}
    virtual bool isHintVisible() const { return false; }

    // Stores the pointer only. Null is allowed and leaves the manager working without a window.
    void setManagerContainer(Frame* frame) { m_pFrame = frame; }
    Frame* getFrame() const { return m_pFrame; }
    void getUpdateRegion(GP::Region& region);
    void onDraw(UIA::Picture& picture, const GP::Region& region, eDrawMode mode);
    void setSelectedControl(const Control& control, const Form& form);
    void translateMouseMoveToHint(const UIA::MouseMoveEventData* move);
    std::optional<GP::Point> getMinSize() const;
    std::optional<GP::Point> getOptimalSize() const;
    void onFrameSizeChanged();

    // Held while a frame copies its picture: no update region is collected meanwhile.
    void setPaintGuard(bool on) { updateGuardCounter() += on ? 1 : -1; }
    bool getSizeSync() const { return m_bSizeSync; }
    void setSizeSync(bool on) { m_bSizeSync = on; }
    Form& getOverlayForm() { return m_overlayForm; }
    uint32_t getOverlayControlID() const { return m_iOverlayControlID; }
    const GP::Point& getOverlayOffset() const { return m_overlayOffset; }
    const Control* getSelectedControl() const { return m_pSelectedControl; }
    const GP::Point& getHintPosition() const { return m_hintPosition; }
    int32_t getHintShowCountdown() const { return m_iHintShowCountdown; }
    int32_t getHintUpdateCountdown() const { return m_iHintUpdateCountdown; }
    // The number of visible top-level forms; with exactly one, the form.
    Form* getSingleForm() const;

private:
    void clearSelection();
    void setKeyFocusElement(UIA::EventTarget* element, bool focus);
    void sizeOverlayForm(const GP::Point& size);
    // The hint text at the hint mouse point; empty when nobody answers.
    std::string askHintText();
    bool isOverlayForm(const Form& form) const { return &form == &m_overlayForm; }

    // Off while one side resizes the other, so that a size change does not bounce between frame
    // and forms.
    bool m_bSizeSync = true;
    Frame* m_pFrame = nullptr;
    bool m_bInLayout = false;
    // Starts set, so the first region collected covers the whole extent.
    bool m_bFullUpdatePending = true;
    // Kept with the selected control so that hiding its form during a layout can clear the
    // selection.
    const Form* m_pSelectedForm = nullptr;
    const Control* m_pSelectedControl = nullptr;
    // The control or form that gets key events first; null when none does.
    UIA::EventTarget* m_pKeyFocusElement = nullptr;
    Form m_overlayForm;
    // Names the control to detach on hiding and the one that is offered the mouse wheel.
    uint32_t m_iOverlayControlID = 0;
    // Top left of the overlay in container coordinates: subtracted on the way into the overlay,
    // added on the way out.
    GP::Point m_overlayOffset;
    bool m_bHintsEnabled = false;
    // While set, a visible overlay's answer to a hint request is final, even if it has no text.
    bool m_bOverlayAnswersHints = true;
    // Where the text is asked for; the hint itself is shown at m_hintPosition, shifted by
    // s_ptHintCtrlOfs.
    GP::Point m_hintMousePoint;
    GP::Point m_hintPosition;
    // Runs before the update countdown does; -1 means stopped in both.
    int32_t m_iHintShowCountdown = -1;
    int32_t m_iHintUpdateCountdown = -1;
};

}  // namespace ZT::TGK
