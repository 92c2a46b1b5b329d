#include "AlphaNumericalValue_TGK.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <limits>

namespace ZT::TGK {

namespace {

int32_t roundToInt(double v)
{
    if (std::isnan(v))
        return 0;
    const double r = std::nearbyint(v);  // the default rounding mode: ties to even
    if (r <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (r >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return int32_t(r);
}

// Fixed notation with six decimals, as printf's "%f" writes it.
void fixed(double v, std::string& out)
{
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), v, std::chars_format::fixed, 6);
    if (result.ec != std::errc()) {
        out.clear();
        return;
    }
    out.assign(buffer, result.ptr);
}

}  // namespace

AlphaNumericalValue AlphaNumericalValue::makeInt(int32_t v, uint32_t kind)
{
    AlphaNumericalValue value;
    value.setInt(v, kind);
    return value;
}

AlphaNumericalValue AlphaNumericalValue::makeDouble(double v)
{
    AlphaNumericalValue value;
    value.setDouble(v);
    return value;
}

float AlphaNumericalValue::getFloat() const
{
    switch (m_iKind) {
    case kFloat: return m_number.f;
    case kInt:
    case kMidiValue:
    case kMidiChannel: return float(m_number.i);
    case kDouble: return float(m_number.d);
    default: return 0.0f;
    }
}

int32_t AlphaNumericalValue::getInt() const
{
    switch (m_iKind) {
    case kFloat: return roundToInt(m_number.f);
    case kInt:
    case kMidiValue:
    case kMidiChannel: return m_number.i;
    case kDouble: return roundToInt(m_number.d);
    default: return 0;
    }
}

double AlphaNumericalValue::getDouble() const
{
    switch (m_iKind) {
    case kFloat: return m_number.f;
    case kInt:
    case kMidiValue:
    case kMidiChannel: return m_number.i;
    case kDouble: return m_number.d;
    default: return 0.0;
    }
}

void AlphaNumericalValue::setFloat(float v)
{
    m_iKind = kFloat;
    m_number.d = 0.0;
    m_number.f = v;
}

void AlphaNumericalValue::setInt(int32_t v, uint32_t kind)
{
    m_iKind = kind;
    m_number.d = 0.0;
    m_number.i = v;
}

void AlphaNumericalValue::setDouble(double v)
{
    m_iKind = kDouble;
    m_number.d = v;
}

void AlphaNumericalValue::setText(const std::string& text)
{
    m_iKind = kText;
    m_number.d = 0.0;
    m_text = text;
}

void AlphaNumericalValue::setKindAndNumber(const AlphaNumericalValue& other)
{
    m_iKind = other.m_iKind;
    m_number = other.m_number;
}

void AlphaNumericalValue::setValue(const AlphaNumericalValue& other)
{
    const bool known = other.m_iKind <= kDouble;
    switch (m_iKind) {
    case kFloat: m_number.f = known ? other.getFloat() : 0.0f; break;
    case kInt: m_number.i = known ? other.getInt() : 0; break;
    case kMidiValue: m_number.i = known ? std::min(other.getInt(), 127) : 0; break;
    case kMidiChannel: m_number.i = known ? std::clamp(other.getInt(), 0, 16) : 0; break;
    case kDouble: m_number.d = known ? other.getDouble() : 0.0; break;
    default: break;
    }
}

void AlphaNumericalValue::formatTo(std::string& out) const
{
    switch (m_iKind) {
    case kInt:
    case kMidiValue:
    case kMidiChannel: {
        char buffer[16];
        const auto result = std::to_chars(buffer, buffer + sizeof(buffer), m_number.i);
        out.assign(buffer, result.ptr);
        break;
    }
    case kFloat: fixed(m_number.f, out); break;
    case kDouble: fixed(m_number.d, out); break;
    default: out = m_text; break;
    }
}

const std::string& AlphaNumericalValue::getString()
{
    if (m_iKind <= kDouble)
        formatTo(m_text);
    return m_text;
}

}  // namespace ZT::TGK
