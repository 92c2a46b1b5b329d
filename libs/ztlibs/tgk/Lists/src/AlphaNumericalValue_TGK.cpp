/*
 * Turns a list cell's value into text by its kind; getString also keeps that text in the value
 * itself.
 */
#include "AlphaNumericalValue_TGK.h"

#include <charconv>

namespace ZT::TGK {

namespace {

// Fixed notation with six decimals, as printf's "%f" writes it.
void fixed(double v, std::string& out)
{
    // The largest double needs 309 digits, a sign, a point and six decimals, 317 characters in
    // all.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), v, std::chars_format::fixed, 6);
    if (result.ec != std::errc()) {
        out.clear();
        return;
    }
    out.assign(buffer, result.ptr);
}

}  // namespace

void AlphaNumericalValue::formatTo(std::string& out) const
{
    switch (getKind()) {
    case kInt:
    case kMidiValue:
    case kMidiChannel: {
        char buffer[16];
        const auto result = std::to_chars(buffer, buffer + sizeof(buffer), getNumber().i);
        out.assign(buffer, result.ptr);
        break;
    }
    case kFloat: fixed(getNumber().f, out); break;
    case kDouble: fixed(getNumber().d, out); break;
    default: out = m_text; break;
    }
}

const std::string& AlphaNumericalValue::getString()
{
    // Kinds 0 to 4 are numbers, whose text is made anew on each call; a text is returned as it
    // stands.
    if (getKind() <= kDouble)
        formatTo(m_text);
    return m_text;
}

}  // namespace ZT::TGK
