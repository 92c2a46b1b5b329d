#pragma once
// Where the main form's header menus come from: the popup shown when the preset menu (header
// control 1) or the plug-in menu (header control 13) is pressed. Main thread only.
#include <cstdint>

namespace ZT::TGK {
class Control;
}

namespace ZT::EFK::GUI {

class MainFormBase;

class HeaderMenuSource {
public:
    virtual ~HeaderMenuSource() = default;
    // The popup control for the menu, filled for this opening, or null for none. It stays owned
    // by the source and alive until closePopup is called for it.
    virtual ZT::TGK::Control* openPopup(uint32_t menuId, MainFormBase& form) = 0;
    virtual void closePopup(uint32_t menuId, ZT::TGK::Control& popup) = 0;
};

}  // namespace ZT::EFK::GUI
