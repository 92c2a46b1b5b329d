#pragma once
// The text field a list shows over a cell while it is edited.
#include "TextEditControl_TGK.h"

namespace ZT::TGK {

class ListTextEditControl : public TextEditControl {};

}  // namespace ZT::TGK
