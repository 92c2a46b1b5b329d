/*
 * Adds hint ownership to the toolkit control class given as the template argument. Events go to
 * that class first; then, when the form hangs under an EFK FormManager, mouse events update the
 * hint owner registered there. A press or a move registers this control, and onDestroy() takes it
 * out again so that the manager keeps no pointer to a dead control.
 */
#pragma once
// A toolkit control that owns a hint: with click hints enabled a press shows the hint and the
// release hides it; leaving the control hides it always. The click-hint flag starts false.
// Main thread only.
#include <string>

#include "FormContainer_TGK.h"
#include "FormManager_EFK.h"
#include "Form_TGK.h"
#include "HintOwner_EFK.h"

namespace ZT::EFK::GUI {

template <class ControlBase>
class HintBase : public HintOwner, public ControlBase {
public:
    HintBase() = default;

    ZT::TGK::Control& getControl() override { return *this; }

    bool onEvent(uint32_t id, ZT::UIA::EventData* data) override
    {
        bool result = false;
        if (sendEventsToControlBaseClass())
            result = ControlBase::onEvent(id, data);
        FormManager* manager = findFormManager();
        if (manager == nullptr)
            return result;
        if (isClickHintEnabled()) {
            if (id == ZT::UIA::kEventMouseButton && data != nullptr) {
                const auto* button = static_cast<const ZT::UIA::MouseButtonEventData*>(data);
                if (button->button == ZT::UIA::kMouseLeft && button->state == ZT::UIA::kMouseDown) {
                    // Capture brings the release to this control even when the pointer has left
                    // it, so the hint shown here is hidden again.
                    this->setMouseCapture();
                    if (canShowHint()) {
                        takeOver(*manager);
                        manager->displayHint();
                    }
                } else if (button->button == ZT::UIA::kMouseLeft && button->state == ZT::UIA::kMouseUp &&
                           manager->getHintOwner() == this) {
                    manager->hideHint();
                    manager->setHintOwner(nullptr);
                }
            } else if (id == ZT::UIA::kEventMouseMove || id == ZT::UIA::kEventMouseEnter) {
                // Another owner's hint is hidden only when this control has one to show, but the
                // registration moves here in either case.
                if (canShowHint() && manager->getHintOwner() != nullptr && manager->getHintOwner() != this)
                    manager->hideHint();
                manager->setHintOwner(this);
            }
        }
        // Runs with click hints switched off too. The control stays registered as owner; just its
        // hint goes.
        if (id == ZT::UIA::kEventMouseLeave && manager->getHintOwner() == this)
            manager->hideHint();
        return result;
    }

    void onDestroy() override
    {
        // The manager is looked up through the form, so this comes before the base class lets the
        // control go.
        if (FormManager* manager = findFormManager(); manager != nullptr && manager->getHintOwner() == this) {
            manager->hideHint();
            manager->setHintOwner(nullptr);
        }
        ControlBase::onDestroy();
    }

    virtual bool isClickHintEnabled() const { return m_bClickHint; }
    virtual bool sendEventsToControlBaseClass() const { return true; }

protected:
    // Another registered owner gives way: its hint is hidden and this one is registered.
    void takeOver(FormManager& manager)
    {
        if (HintOwner* other = manager.getHintOwner(); other != nullptr && other != this)
            manager.hideHint();
        manager.setHintOwner(this);
    }

    FormManager* findFormManager() const
    {
        // A control may have no form yet, or a form no container; each null is passed on, and
        // dynamic_cast turns a null into null.
        ZT::TGK::Form* form = this->getForm();
        ZT::TGK::FormContainer* container = form != nullptr ? form->getFormContainer() : nullptr;
        ZT::TGK::FormContainer* top = container != nullptr ? container->getManagerContainer() : nullptr;
        return dynamic_cast<FormManager*>(top);
    }

    bool m_bClickHint = false;
};

}  // namespace ZT::EFK::GUI
