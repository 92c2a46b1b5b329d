/*
 * Supplies the selector's hint text and, after the base class has handled a wheel event, shows
 * that text.
 */
#include "HintSelector_EFK.h"

namespace ZT::EFK::GUI {

bool HintSelector::getHintText(std::string& text) const
{
    // The text is copied out even when empty; the result tells whether to show it.
    text = m_hintText;
    return canShowHint();
}

bool HintSelector::onEvent(uint32_t id, ZT::UIA::EventData* data)
{
    const bool result = HintBase::onEvent(id, data);
    if (id == ZT::UIA::kEventMouseWheel && isClickHintEnabled()) {
        if (FormManager* manager = findFormManager()) {
            setMouseCapture();
            takeOver(*manager);
            if (canShowHint())
                manager->displayHint();
            releaseMouseCapture();
        }
    }
    return result;
}

}  // namespace ZT::EFK::GUI
