/*
 * Clears the form id so that SubFormControl::onInit adds the stacked form without a resource.
 */
#include "StackedSubFormControl_TGK.h"

#include "StackedForm_TGK.h"

namespace ZT::TGK {

Form* StackedSubFormControl::onCreateEmbeddedForm()
{
    setEmbeddedFormID(0);
    return new StackedForm();
}

}  // namespace ZT::TGK
