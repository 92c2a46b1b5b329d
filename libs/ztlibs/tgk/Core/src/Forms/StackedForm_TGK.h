/*
 * Acts as a single form in its parent while holding a set of pages, so it derives from both sides
 * of the form and container relation. Both bases have functions of the same names, and the using
 * lines keep the inherited overloads visible beside the overrides here. Input comes in through
 * onEvent, while calls that take a Form& come from the pages. The shared state is the current page
 * and the id of the previous one.
 */
#pragma once
// A form that shows one of several pages at a time: a form towards its container, a form
// container towards its pages. Pages sit at its origin; its parent answers for them.
#include "FormContainer_TGK.h"
#include "Form_TGK.h"

namespace ZT::TGK {

class StackedForm : public Form, public FormContainer {
public:
    StackedForm() = default;
    ~StackedForm() override;

    using FormContainer::addForm;
    using FormContainer::setVisible;
    using Form::setVisible;
    using FormContainer::onFormChanged;
    using Form::onFormChanged;
    using Form::setCursor;
    using FormContainer::setCursor;
    using Form::onControlSelected;

    // Forwards to the virtual onEvent, as onMouseEvent does, so a derived stack that overrides
    // onEvent sees these events as well.
    bool sendEvent(uint32_t id, UIA::EventData* data) override { return onEvent(id, data); }
    bool onEvent(uint32_t id, UIA::EventData* data) override;
    bool onMouseEvent(uint32_t id, UIA::MouseEventData* data) override { return onEvent(id, data); }
    // The stack is not built from a resource id or a stream: create, read and write refuse with
    // false.
    bool create(uint32_t) override { return false; }
    void resize(const GP::Point& size) override;
    void setVisible(bool visible) override;
    bool isTransparent() const override;
    void setFormContainer(FormContainer* container) override;
    void deInit() override;
    bool getInvalidRegion(GP::Region& region, uint32_t aspects) override;
    void resetInvalidRegion() override;
    // Ignored, since a stack holds pages and not controls of its own.
    void addControl(Control*) override {}
    void onControlEnableChanged(const Control& control) override;
    void onControlVisibleChanged(const Control& control) override;
    void onControlKeyFocusChanged(const Control& control, bool focus) override;
    void onFormKeyFocusChanged(const Form& form, bool focus) override;
    // Does nothing for a single control; a page sets its cursor through the overload that takes a
    // Form&.
    void setCursor(Control&, void*) override {}
    void resetCursor() override;
    void onFormChanged() override;
    bool onDraw(UIA::Picture& picture, const GP::Region& region) override;
    bool read(GP::Stream&) override { return false; }
    bool write(GP::Stream&) override { return false; }
    Control* getAutomationControlUnderPoint(GP::Point point, int& id) override;
    Control* getControlWithAutomationID(int id) override;

    void setCursor(Form& page, void* cursor) override;
    void setParent(FormContainer* parent) override;
    uint32_t addForm(Form* page, bool visible) override;
    void removeForm(Form* page) override;
    void resetForms() override;
    void setVisible(Form& page, bool visible) override;
    // A page's wish for another size is ignored and the call has no effect on the stack.
    void resizeForm(Form&, int, int) override {}
    virtual void selectForm(uint32_t formId);
    void onControlSelected(const Control& control, const Form& page, bool selected) override;
    bool setMouseCapture(Form& page) override;
    bool releaseMouseCapture() override;
    void onFormChanged(Form& page) override;
    bool translateRectFormToScreen(const Form& page, GP::Rect& rect) override;
    bool translateRectFormToWindow(const Form& page, GP::Rect& rect) override;
    bool translatePointFormToScreen(const Form& page, GP::Point& point) override;
    bool translatePointFormToWindow(const Form& page, GP::Point& point) override;
    bool translatePointFormToOverlay(const Form& page, GP::Point& point) override;
    bool translateRectFormToOverlay(const Form& page, GP::Rect& rect) override;
    // Answers with the form side's manager, so that a page asking its container gets the one the
    // stack itself uses.
    ResourceManager* getResourceManager() const override { return Form::getResourceManager(); }

    // Null as long as no page has become current, so callers must check it.
    Form* getCurrentPage() const { return m_pCurrentPage; }
    int32_t getPreviousPageID() const { return m_iPreviousPageID; }

private:
    void showPage(Form& page, bool visible);
    FormContainer* parent() const { return getParent(); }

    Form* m_pCurrentPage = nullptr;
    // Starts at -1, which stands for no previous page; hence signed, although selectForm takes an
    // unsigned id.
    int32_t m_iPreviousPageID = -1;
};

}  // namespace ZT::TGK
