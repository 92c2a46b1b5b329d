#pragma once
// Stand-in for Core Foundation numbers: a reference-counted signed 64-bit integer or a double.
#include <cstdint>

#include "CFType_LINUX.h"

namespace ZT::MACOS {

class CFNumberObject : public CFTypeObject {
public:
    static constexpr eTypeID kTypeID = eNumber;

    static CFNumberObject* createInteger(int64_t value);
    static CFNumberObject* createFloat(double value);

    bool isFloat() const { return m_bFloat; }
    // The value as an integer (a double is cut toward zero; out-of-range and NaN give false).
    bool getInteger(int64_t& value) const;
    double getFloat() const { return m_bFloat ? m_dValue : double(m_iValue); }

private:
    CFNumberObject(bool isFloat, int64_t i, double d) : CFTypeObject(eNumber), m_bFloat(isFloat), m_iValue(i), m_dValue(d) {}
    ~CFNumberObject() override = default;

    bool m_bFloat;
    int64_t m_iValue;
    double m_dValue;
};

using CFNumberRef = CFNumberObject*;

}  // namespace ZT::MACOS
