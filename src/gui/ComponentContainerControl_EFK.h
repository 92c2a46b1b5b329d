#pragma once
// A sub-form control that holds one given form (header, save-as entry or product view) and
// owns it from the moment the control is added to its form. Main thread only.
#include "SubFormControl_TGK.h"

namespace ZT::EFK::GUI {

class ComponentContainerControl : public ZT::TGK::SubFormControl {
public:
    explicit ComponentContainerControl(ZT::TGK::Form* form = nullptr) : m_pForm(form) {}
    ComponentContainerControl(const ComponentContainerControl&) = delete;
    ComponentContainerControl& operator=(const ComponentContainerControl&) = delete;
    ~ComponentContainerControl() override;

    ZT::TGK::Form* onCreateEmbeddedForm() override;

private:
    // Handed over to the sub-form control on its first init.
    ZT::TGK::Form* m_pForm;
};

}  // namespace ZT::EFK::GUI
