#pragma once
// The plainest registered control: the base behaviour only.
#include "Control_TGK.h"

namespace ZT::TGK {

class GenericControl : public Control {
public:
    static Control* createControl() { return new GenericControl(); }
};

}  // namespace ZT::TGK
