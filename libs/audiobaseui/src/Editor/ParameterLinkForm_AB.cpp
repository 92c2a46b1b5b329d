/*
 * Keeps a form's parameter links current: init() connects them, and timer events or showing the
 * form refresh them.
 */
#include "ParameterLinkForm_AB.h"

namespace ZT::AB {

void ParameterLinkForm::update()
{
    for (ParameterLink* link : m_links)
        link->update();
}

void ParameterLinkForm::init()
{
    // Read before the base init() can change it, so that calling init() again does not link twice.
    const bool first = !isInitialized();
    ZT::TGK::Form::init();
    if (first)
        for (ParameterLink* link : m_links)
            link->link(*this, m_pInstrument);
}

void ParameterLinkForm::setVisible(bool visible)
{
    ZT::TGK::Form::setVisible(visible);
    if (visible && m_pInstrument != nullptr)
        update();
}

bool ParameterLinkForm::onEvent(uint32_t id, ZT::UIA::EventData* data)
{
    if (id == ZT::UIA::kEventTimer)
        update();
    return ZT::TGK::Form::onEvent(id, data);
}

}  // namespace ZT::AB
