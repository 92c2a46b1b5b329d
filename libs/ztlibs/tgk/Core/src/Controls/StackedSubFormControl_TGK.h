#pragma once
// A sub-form control whose embedded form is a stacked form: pages are added to it by size,
// never built from a form resource.
#include "SubFormControl_TGK.h"

namespace ZT::TGK {

class StackedSubFormControl : public SubFormControl {
public:
    static Control* createControl() { return new StackedSubFormControl(); }
    Form* onCreateEmbeddedForm() override;
};

}  // namespace ZT::TGK
