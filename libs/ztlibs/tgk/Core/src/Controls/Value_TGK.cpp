/*
 * Converts a tagged number between its kinds so that every result stays within the target type.
 * The getters pick the active union member by kind and fall back to zero for a kind they don't
 * know. setValue reads the source through these getters, so rounding and saturation happen there
 * and only the MIDI limits are added on top.
 */
#include "Value_TGK.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace ZT::TGK {

int32_t roundToInt32(double v)
{
    // NaN must go first: it fails both range tests below and would reach the cast, which is
    // undefined for it.
    if (std::isnan(v))
        return 0;
    // Both limits are settled before the cast, since converting an out-of-range double to int32_t
    // is undefined.
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    // Ties to even, whatever the floating-point environment's rounding mode.
    const double lower = std::floor(v);
    const double diff = v - lower;
    double r = lower;
    // 2.5 has the even floor 2 and stays 2, 3.5 goes from 3 to 4, and -2.5 goes from its odd floor
    // -3 to -2.
    if (diff > 0.5 || (diff == 0.5 && std::fmod(lower, 2.0) != 0.0))
        r = lower + 1.0;
    return int32_t(r);
}

float narrowToFloat(double v)
{
    if (std::isnan(v))
        return float(v);
    // Infinities are clamped too, so they become plus or minus FLT_MAX.
    return float(std::clamp(v, double(-FLT_MAX), double(FLT_MAX)));
}

Value Value::makeInt(uint32_t kind, int32_t i)
{
    Value v;
    v.m_iKind = kind;
    v.m_number.i = i;
    return v;
}

Value Value::makeDouble(double d)
{
    Value v;
    v.m_iKind = eValueDouble;
    v.m_number.d = d;
    return v;
}

Value Value::zero(uint32_t kind)
{
    if (kind == eValueDouble)
        return makeDouble(0.0);
    if (kind >= eValueInteger && kind <= eValueMidiChannel)
        return makeInt(kind, 0);
    // Float needs no case of its own because the default constructor already stores a float zero.
    // An unknown kind is kept as given.
    Value v;
    v.m_iKind = kind;
    return v;
}

float Value::getFloat() const
{
    switch (m_iKind) {
    case eValueFloat:
        return m_number.f;
    case eValueInteger:
    case eValueMidi:
    case eValueMidiChannel:
        return float(m_number.i);
    case eValueDouble:
        return narrowToFloat(m_number.d);
    default:
        return 0.0f;
    }
}

int32_t Value::getInt() const
{
    switch (m_iKind) {
    case eValueFloat:
        return roundToInt32(m_number.f);
    case eValueInteger:
    case eValueMidi:
    case eValueMidiChannel:
        return m_number.i;
    case eValueDouble:
        return roundToInt32(m_number.d);
    default:
        return 0;
    }
}

double Value::getDouble() const
{
    switch (m_iKind) {
    case eValueFloat:
        return m_number.f;
    case eValueInteger:
    case eValueMidi:
    case eValueMidiChannel:
        return m_number.i;
    case eValueDouble:
        return m_number.d;
    default:
        return 0.0;
    }
}

void Value::setValue(const Value& other)
{
    switch (m_iKind) {
    case eValueFloat:
        m_number.f = other.getFloat();
        break;
    case eValueInteger:
        m_number.i = other.getInt();
        break;
    case eValueMidi:
        // No lower limit: negative values name custom strings.
        m_number.i = std::min(other.getInt(), 127);
        break;
    case eValueMidiChannel:
        // 20 is stored as 16 and -3 as 0.
        m_number.i = std::clamp(other.getInt(), 0, 16);
        break;
    case eValueDouble:
        m_number.d = other.getDouble();
        break;
    default:
        break;
    }
}

bool Value::operator==(const Value& other) const
{
    if (m_iKind != other.m_iKind)
        return false;
    switch (m_iKind) {
    case eValueFloat:
        return m_number.f == other.m_number.f;
    case eValueInteger:
    case eValueMidi:
    case eValueMidiChannel:
        return m_number.i == other.m_number.i;
    case eValueDouble:
        return m_number.d == other.m_number.d;
    default:
        return m_number.d == other.m_number.d;
    }
}

}  // namespace ZT::TGK
