#pragma once
// "ButtonMenu": the button with a self-drawn menu read from its form resource.
#include "ButtonMenuControlBase_TGK.h"

namespace ZT::TGK {

class ButtonMenuControl : public ButtonMenuControlBase<PopupMenu> {
public:
    static Control* createControl() { return new ButtonMenuControl(); }
    static const char* getClassID() { return "ButtonMenu"; }
};

}  // namespace ZT::TGK
