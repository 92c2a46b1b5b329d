/*
 * Sets the look of the hint overlay after the base class has initialised the control. One resource
 * id names both the font and the background picture, which are separate resources.
 */
#include "HintDisplay_EFK.h"

namespace ZT::EFK::GUI {

void HintDisplay::onInit(ZT::TGK::Form* form)
{
    ZT::TGK::TextEditControl::onInit(form);
    setWorkAreaBorderLeft(4);
    setWorkAreaBorderRight(0);
    setWorkAreaBorderTop(1);
    setWorkAreaBorderBottom(2);
    setFontID(kResourceID);
    setPictureID(kResourceID);
    setDrawMode(ZT::TGK::DETAIL::PanelItem::eStretchedPicture);
    setMultiLine(true);
    setReadOnly(true);
    setVertScrollbarVisibility(eNever);
    setHorzAlignment(ZT::TGK::eAlignLeft);
    setVertAlignment(ZT::TGK::eAlignCentre);
}

}  // namespace ZT::EFK::GUI
