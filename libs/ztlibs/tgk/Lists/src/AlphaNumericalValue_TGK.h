#pragma once
// A list cell's value: a number of one of the toolkit's value kinds (0 float, 1 integer,
// 2 MIDI value, 3 MIDI channel, 4 double) or a text (kind 5).
#include <cstdint>
#include <string>

namespace ZT::TGK {

class AlphaNumericalValue {
public:
    enum eKind : uint32_t { kFloat = 0, kInt = 1, kMidiValue = 2, kMidiChannel = 3, kDouble = 4, kText = 5 };

    AlphaNumericalValue() = default;
    explicit AlphaNumericalValue(float v) { setFloat(v); }
    explicit AlphaNumericalValue(const std::string& text) { setText(text); }
    static AlphaNumericalValue makeInt(int32_t v, uint32_t kind = kInt);
    static AlphaNumericalValue makeDouble(double v);

    uint32_t getKind() const { return m_iKind; }
    // The number read in another kind: integers convert exactly, floating values round to the
    // nearest integer (ties to even, saturated); a kind above 4 reads as 0.
    float getFloat() const;
    int32_t getInt() const;
    double getDouble() const;
    const std::string& getText() const { return m_text; }

    void setFloat(float v);
    void setInt(int32_t v, uint32_t kind = kInt);
    void setDouble(double v);
    void setText(const std::string& text);
    // Kind and number only; the text member stays.
    void setKindAndNumber(const AlphaNumericalValue& other);

    // Keeps this kind and stores other's number converted into it: MIDI values above 126 become
    // 127, MIDI channels are limited to 0..16; a kind above 4 keeps its number, a source of a
    // kind above 4 gives 0.
    void setValue(const AlphaNumericalValue& other);

    // Integers in plain decimal, float and double in fixed notation with six decimals; stored in
    // the text member and returned. Texts and unknown kinds return the text member.
    const std::string& getString();
    // The same text into out, leaving the value as it is.
    void formatTo(std::string& out) const;

private:
    uint32_t m_iKind = kFloat;
    union {
        float f;
        int32_t i;
        double d;
    } m_number{};
    std::string m_text;
};

}  // namespace ZT::TGK
