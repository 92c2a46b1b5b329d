#pragma once
// A list cell's value: a toolkit value (0 float, 1 integer, 2 MIDI value, 3 MIDI channel,
// 4 double) extended by kind 5, a text.
#include <cstdint>
#include <string>

#include "Value_TGK.h"

namespace ZT::TGK {

class AlphaNumericalValue : public Value {
public:
    enum eKind : uint32_t { kFloat = 0, kInt = 1, kMidiValue = 2, kMidiChannel = 3, kDouble = 4, kText = 5 };

    AlphaNumericalValue() = default;
    explicit AlphaNumericalValue(float v) : Value(v) {}
    explicit AlphaNumericalValue(const Value& v) : Value(v) {}
    explicit AlphaNumericalValue(const std::string& text) : Value(Value::zero(kText)), m_text(text) {}
    static AlphaNumericalValue makeInt(int32_t v, uint32_t kind = kInt)
    {
        return AlphaNumericalValue(Value::makeInt(kind, v));
    }
    static AlphaNumericalValue makeDouble(double v) { return AlphaNumericalValue(Value::makeDouble(v)); }

    const std::string& getText() const { return m_text; }
    void setText(const std::string& text)
    {
        Value::operator=(Value::zero(kText));
        m_text = text;
    }

    // Integers in plain decimal, float and double in fixed notation with six decimals; stored in
    // the text member and returned. Texts and unknown kinds return the text member.
    const std::string& getString();
    // The same text into out, leaving the value as it is.
    void formatTo(std::string& out) const;

private:
    std::string m_text;
};

}  // namespace ZT::TGK
