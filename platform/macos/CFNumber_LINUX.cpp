/*
 * Stores a number as integer or double and converts on reading.
 */
#include "CFNumber_LINUX.h"

namespace ZT::MACOS {

CFNumberObject* CFNumberObject::createInteger(int64_t value) { return new CFNumberObject(false, value, 0.0); }

CFNumberObject* CFNumberObject::createFloat(double value) { return new CFNumberObject(true, 0, value); }

bool CFNumberObject::getInteger(int64_t& value) const {
    if (!m_bFloat) {
        value = m_iValue;
        return true;
    }
    // Both bounds are 2^63 in size, and the negated test also refuses NaN, since its comparisons
    // are false. 2.9 becomes 2, -2.9 becomes -2.
    if (!(m_dValue > -9.2233720368547758e18 && m_dValue < 9.2233720368547758e18)) return false;
    value = int64_t(m_dValue);
    return true;
}

}  // namespace ZT::MACOS
