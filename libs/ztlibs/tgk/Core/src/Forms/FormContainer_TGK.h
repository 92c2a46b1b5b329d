/*
 * Keeps forms in a fixed slot array and serves as the base that derived containers adapt. The
 * entry points sendEvent and doLayout forward to the hooks onEvent and onLayout, so a derived
 * class can wrap the entry or replace the hook. Work that depends on a real window, such as screen
 * coordinates, and the reactions to selection and key focus stay pure virtual. Two counters, one
 * for updates and one for frame ticks, are shared with derived classes to hold off work that would
 * re-enter.
 */
#pragma once
// Holder of up to 128 forms with their rectangles: places and sizes them, routes events,
// capture and hover between them, passes the frame tick on and translates coordinates upwards.
#include <array>
#include <cstdint>

#include "Control_TGK.h"

namespace ZT::TGK {

class Form;
class ResourceManager;

class FormContainer {
public:
    static constexpr uint32_t kMaxForms = 128;
    // A held form and its place in the container's coordinates; rect.left and rect.top are the
    // offset of the form's own origin.
    struct Slot {
        Form* form = nullptr;
        GP::Rect rect;
    };

    FormContainer() = default;
    // Slots hold raw form pointers, so a copy would refer to the same forms as the original.
    FormContainer(const FormContainer&) = delete;
    FormContainer& operator=(const FormContainer&) = delete;
    virtual ~FormContainer();

    virtual void setParent(FormContainer* parent) { m_pParent = parent; }
    virtual bool sendEvent(uint32_t id, UIA::EventData* data) { return onEvent(id, data); }
    // The new count; 0 when the container is full (the form is left untouched).
    virtual uint32_t addForm(Form* form, bool visible);
    virtual uint32_t addForm(Form* form, GP::Rect rect, bool visible);
    virtual uint32_t createAndAddForm(Form* form, uint32_t formId, bool visible);
    virtual uint32_t createAndAddForm(Form* form, uint32_t formId, GP::Rect rect, bool visible);
    virtual void removeForm(Form* form);
    virtual void resetForms();
    // FormManager takes a null form as a request to place all visible forms, and another value as
    // the first form to move.
    virtual void doLayout(const Form* form) { onLayout(form); }
    virtual void setVisible(Form& form, bool visible);
    virtual void swapVisibility(Form& hide, Form& show);
    virtual void resizeForm(Form& form, int width, int height);
    virtual void onControlEnableChanged(const Control& control) = 0;
    virtual void onControlVisibleChanged(const Control& control) = 0;
    virtual void onControlSelected(const Control& control, const Form& form, bool selected) = 0;
    virtual void onControlKeyFocusChanged(const Control& control, bool focus) = 0;
    virtual void onFormKeyFocusChanged(const Form& form, bool focus) = 0;
    virtual void onChildOptDataDirty() {}
    virtual bool setMouseCapture(Form& form);
    virtual bool releaseMouseCapture();
    // Only remembers the cursor as an opaque pointer; FormManager's override also hands it to the
    // frame.
    virtual void setCursor(Form&, void* cursor) { m_pCursor = cursor; }
    virtual void resetCursor() { m_pCursor = nullptr; }
    virtual void resetKeyFocusElement();
    virtual void* getKeyFocusElement() const;
    virtual void onFormChanged(Form& form);
    virtual void onLayout(const Form* form);
    virtual void onFrameTimer(UIA::EventData* data);
    virtual bool translateRectFormToContainer(const Form& form, GP::Rect& rect);
    virtual bool translatePointFormToContainer(const Form& form, GP::Point& point);
    virtual bool translatePointContainerToForm(const Form& form, GP::Point& point);
    virtual bool translateRectFormToScreen(const Form& form, GP::Rect& rect) = 0;
    virtual bool translateRectFormToWindow(const Form& form, GP::Rect& rect) = 0;
    virtual bool translatePointFormToScreen(const Form& form, GP::Point& point) = 0;
    virtual bool translatePointFormToWindow(const Form& form, GP::Point& point) = 0;
    virtual bool translatePointFormToOverlay(const Form& form, GP::Point& point) = 0;
    virtual bool translateRectFormToOverlay(const Form& form, GP::Rect& rect) = 0;
    virtual FormContainer* getManagerContainer() const;
    virtual Control* getAutomationControlUnderPoint(GP::Point point, int& id);
    virtual Control* getControlWithAutomationID(int id);
    virtual bool onEvent(uint32_t id, UIA::EventData* data);
    virtual bool onMouseEvent(uint32_t id, UIA::MouseEventData* data);
    // The resource manager handed to forms without one; the manager container's by default.
    virtual ResourceManager* getResourceManager() const;

    GP::Point getSize() const;
    uint32_t getFormCount() const { return m_iCount; }
    // An index at or past the count gives null although the array is longer: with 3 forms, index 3
    // gives null.
    Form* getFormAtIndex(uint32_t index) const {
        return index < m_iCount && index < m_slots.size() ? m_slots[index].form : nullptr;
    }
    const GP::Rect* getFormRect(const Form& form) const;
    Form* getFormFromPoint(const GP::Point& point) const;
    void initResourceManagerForForm(Form* form);
    void setFormPosition(const Form& form, const GP::Point& point);
    void setOwnsForms(bool owns) { m_bOwnsForms = owns; }
    FormContainer* getParent() const { return m_pParent; }
    Form* getCaptureForm() const { return m_pCaptureForm; }
    Form* getHoverForm() const { return m_pHoverForm; }
    void* getCursor() const { return m_pCursor; }
    int32_t getUpdateGuard() const { return m_iUpdateGuard; }

protected:
    // For the top-level container, which guards updates and ticks itself.
    int32_t& updateGuardCounter() { return m_iUpdateGuard; }
    int32_t& frameTickDepth() { return m_iFrameTickDepth; }

private:
    // Counts up for the length of a scope and down again on every way out of it. A counter rather
    // than a flag lets scopes nest: leaving the inner one takes it from 2 to 1 and the hold stays.
    struct UpdateGuard {
        explicit UpdateGuard(int32_t& g) : guard(g) { ++guard; }
        ~UpdateGuard() { --guard; }
        int32_t& guard;
    };
    FormContainer* m_pParent = nullptr;
    // Only the first m_iCount entries are in use.
    std::array<Slot, kMaxForms> m_slots{};
    uint32_t m_iCount = 0;
    bool m_bOwnsForms = false;
    // Above zero while a tick is being passed to the forms; FormManager drops a tick that arrives
    // then.
    int32_t m_iFrameTickDepth = 0;
    // Above zero while updates are held; FormManager collects no update region then.
    int32_t m_iUpdateGuard = 0;
    Form* m_pCaptureForm = nullptr;
    Form* m_pHoverForm = nullptr;
    void* m_pCursor = nullptr;
};

}  // namespace ZT::TGK
