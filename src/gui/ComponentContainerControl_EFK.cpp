#include "ComponentContainerControl_EFK.h"

#include "Form_TGK.h"

namespace ZT::EFK::GUI {

ComponentContainerControl::~ComponentContainerControl()
{
    // A form never handed over (the control was never initialised) is still ours.
    delete m_pForm;
}

ZT::TGK::Form* ComponentContainerControl::onCreateEmbeddedForm()
{
    ZT::TGK::Form* form = m_pForm;
    m_pForm = nullptr;
    return form;
}

}  // namespace ZT::EFK::GUI
