/*
 * Creates the window-system implementation for a modal or modeless run and answers its questions
 * about closing and Escape from the flag bits.
 */
#include "Dialog_UIA.h"

#include "DialogImpl_LINUX.h"
#include "EventData_UIA.h"

namespace ZT::UIA {

Dialog::~Dialog() {
    if (m_pImpl) m_pImpl->destroy();
    // The member is read again here because destroy() may have cleared it through onImplDestroyed.
    delete m_pImpl;
    m_pImpl = nullptr;
}

bool Dialog::onEvent(uint32_t id, EventData* data) {
    if (id == kEventMayClose) {
        static_cast<BoolEventData*>(data)->answer = (m_iFlags & kMayClose) != 0;
        return true;
    }
    if (id == kEventMayEscapeCancel) {
        static_cast<BoolEventData*>(data)->answer = (m_iFlags & kEscapeCancels) != 0;
        return true;
    }
    return EventTarget::onEvent(id, data);
}

bool Dialog::doDialog(const CreateData& data) {
    auto* impl = new COCOA::DialogImpl(*this);
    m_pImpl = impl;
    const bool result = impl->runModal(data, false);
    // The implementation may have reported its end during the run, which clears the member.
    if (m_pImpl) m_pImpl->destroy();
    return result;
}

bool Dialog::open(const CreateData& data) {
    // A dialog that has ended but still holds its implementation is refused too.
    if (m_pImpl) return false;
    auto* impl = new COCOA::DialogImpl(*this);
    m_pImpl = impl;
    return impl->openModeless(data);
}

bool Dialog::isOpen() const {
    const auto* impl = dynamic_cast<const COCOA::DialogImpl*>(m_pImpl);
    return impl && !impl->hasEnded();
}

void Dialog::endDialog() {
    if (auto* impl = dynamic_cast<COCOA::DialogImpl*>(m_pImpl)) impl->stopModal();
}

}  // namespace ZT::UIA
