#include "HintDisplay_EFK.h"

#include <algorithm>
#include <cstring>

#include "Font_TGK.h"

namespace ZT::EFK::GUI {

HintDisplay::HintDisplay()
{
    setFormLayer(6);
}

void HintDisplay::onInit(ZT::TGK::Form* form)
{
    auto& panel = getPanel();
    panel.setTextBorders(4, 0, 1, 2);
    panel.getFontRef().assignID(kResourceID);
    panel.getPictureRef().assignID(kResourceID);
    panel.setDrawMode(ZT::TGK::DETAIL::PanelItem::eStretchedPicture);
    panel.setHorzAlignment(0);
    panel.setVertAlignment(1);
    ZT::TGK::LabelControl::onInit(form);
}

GP::Point HintDisplay::getOptimalSize(const GP::Point& minimum, const GP::Point& maximum) const
{
    int width = 0;
    int lines = 1;
    int height = 0;
    if (const ZT::TGK::Font* font = getFont()) {
        const std::string& text = getText();
        size_t start = 0;
        lines = 0;
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            width = std::max(width, font->getStringWidth(text.c_str() + start, int(end - start)));
            ++lines;
            start = end + 1;
        }
        height = lines * font->getCharHeight();
    }
    const auto& panel = const_cast<HintDisplay*>(this)->getPanel();
    width += panel.getTextBorderLeft() + panel.getTextBorderRight();
    height += panel.getTextBorderTop() + panel.getTextBorderBottom();
    return GP::Point(std::clamp(width, minimum.x, std::max(minimum.x, maximum.x)),
                     std::clamp(height, minimum.y, std::max(minimum.y, maximum.y)));
}

}  // namespace ZT::EFK::GUI
