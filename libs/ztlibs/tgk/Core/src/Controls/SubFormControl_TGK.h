/*
 * Declares one object with two faces that meet in the embedded form pointer: the Control overrides
 * carry work down to that form, and the FormContainer overrides carry its requests up to the owner
 * form. The form id has to be set before onInit, which decides by it whether the form is built
 * from a resource.
 */
#pragma once
// A control that embeds one form inside another form: a control towards its owner form and a
// form container towards the embedded form.
#include <string>

#include "Control_TGK.h"
#include "FormContainer_TGK.h"

namespace ZT::TGK {

// The container base is protected, so outside code reaches it through castToFormContainer or
// getContainer and not by conversion.
class SubFormControl : public Control, protected FormContainer {
public:
    static constexpr uint32_t kRecordVersion = 1;

    SubFormControl();
    ~SubFormControl() override;

    static Control* createControl() { return new SubFormControl(); }

    using Control::setCursor;
    using Control::setMouseCapture;
    using Control::setVisible;
    using FormContainer::onFormChanged;

    // Takes the same path as onEvent, so events sent this way get the same routing and coordinate
    // shift.
    bool sendEvent(uint32_t id, UIA::EventData* data) override { return onEvent(id, data); }
    bool onEvent(uint32_t id, UIA::EventData* data) override;
    void setPosition(const GP::Rect& rect) override;
    bool isTransparent() const override;
    bool getOpaqueRegion(GP::Region& region) const override;
    bool getInvalidRegion(GP::Region& region, uint32_t aspects) override;
    void resetInvalidAspects() override;
    void onInit(Form* form) override;
    void onDestroy() override;
    void onFormChanged() override;
    using Control::onDraw;
    bool onDraw(UIA::Picture& picture, const GP::Region& region) override;
    bool read(GP::Stream& stream) override;
    bool write(GP::Stream& stream) override;
    FormContainer* castToFormContainer() override { return this; }

    void setCursor(Form& form, void* cursor) override;
    void resetCursor() override;
    void onControlEnableChanged(const Control& control) override;
    void onControlVisibleChanged(const Control& control) override;
    void onControlSelected(const Control& control, const Form& form, bool selected) override;
    void onControlKeyFocusChanged(const Control& control, bool focus) override;
    void onFormKeyFocusChanged(const Form& form, bool focus) override;
    void onChildOptDataDirty() override;
    // Takes the embedded form as its argument; the overload without one is Control's, which this
    // declaration would hide but for the using-declaration above.
    bool setMouseCapture(Form& form) override;
    bool releaseMouseCapture() override;
    Control* getAutomationControlUnderPoint(GP::Point point, int& id) override;
    Control* getControlWithAutomationID(int id) override;
    bool translateRectFormToContainer(const Form& form, GP::Rect& rect) override;
    bool translatePointFormToContainer(const Form& form, GP::Point& point) override;
    bool translatePointContainerToForm(const Form& form, GP::Point& point) override;
    bool translateRectFormToScreen(const Form& form, GP::Rect& rect) override;
    bool translateRectFormToWindow(const Form& form, GP::Rect& rect) override;
    bool translatePointFormToScreen(const Form& form, GP::Point& point) override;
    bool translatePointFormToWindow(const Form& form, GP::Point& point) override;
    bool translatePointFormToOverlay(const Form& form, GP::Point& point) override;
    bool translateRectFormToOverlay(const Form& form, GP::Rect& rect) override;
    // Called by onInit when there is no embedded form yet. The control takes ownership of the
    // result; on null, onInit makes a plain Form.
    virtual Form* onCreateEmbeddedForm();

    // Null until onInit has created the form. The control keeps ownership, so callers must not
    // delete it.
    Form* getEmbeddedForm() const { return m_pEmbeddedForm; }
    uint32_t getEmbeddedFormID() const { return m_iEmbeddedFormID; }
    // Takes effect at the next onInit; 0 means no resource, and the form is simply sized to the
    // control.
    void setEmbeddedFormID(uint32_t id) { m_iEmbeddedFormID = id; }
    const std::string& getEmbeddedFormClassName() const { return m_embeddedFormClassName; }
    FormContainer& getContainer() { return *this; }

protected:
    ResourceManager* getResourceManager() const override;

private:
    uint32_t m_iEmbeddedFormID = 0;
    // Owned: it outlives onDestroy and is deleted in the destructor.
    Form* m_pEmbeddedForm = nullptr;
    // This class only tests whether it is empty, and otherwise carries it from read to write.
    std::string m_embeddedFormClassName;
    // True from the setTimer in onInit to the deleteTimer in onDestroy.
    bool m_bTimerSubscribed = false;
};

}  // namespace ZT::TGK
