#include "PopupMenu_TGK.h"

namespace ZT::TGK {

void PopupMenu::init(uint32_t fontResourceId, uint32_t background, uint32_t selection, uint32_t shadow,
                     uint32_t content, bool useSelectionFont) {
    s_look = Look{fontResourceId, background, selection, shadow, content, useSelectionFont};
}

}  // namespace ZT::TGK
