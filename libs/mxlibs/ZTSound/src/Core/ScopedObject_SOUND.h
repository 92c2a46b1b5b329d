#pragma once
// Runs a first callable at once and a second when the scope ends: an item's initiated and
// completed hooks around a read or write, whatever way the operation returns.
#include "InplaceFunction_SOUND.h"

namespace ZT::SOUND {

class ScopedObject {
public:
    using Function = zt::inplace_function<void(), 48>;

    ScopedObject(const Function& first, const Function& second) : m_first(first), m_second(second)
    {
        if (m_first)
            m_first();
    }
    ScopedObject(const ScopedObject&) = delete;
    ScopedObject& operator=(const ScopedObject&) = delete;
    // A hook that throws here has nowhere to report to: the operation's own result stands.
    ~ScopedObject()
    {
        try {
            if (m_second)
                m_second();
        } catch (...) {
        }
    }

private:
    Function m_first;
    Function m_second;
};

}  // namespace ZT::SOUND
