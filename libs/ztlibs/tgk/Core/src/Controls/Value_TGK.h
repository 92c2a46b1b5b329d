#pragma once
// The number a value field holds: a float, an integer, a MIDI value (note or controller number),
// a MIDI channel or a double, tagged with its kind.
#include <cstdint>

namespace ZT::TGK {

enum eValueMode : uint32_t {
    eValueFloat = 0,
    eValueInteger = 1,
    eValueMidi = 2,
    eValueMidiChannel = 3,
    eValueDouble = 4,
};

class Value {
public:
    Value() { m_number.d = 0.0; m_number.f = 0.0f; }
    explicit Value(float f) { m_number.d = 0.0; m_number.f = f; }
    // Integer kinds 1-3.
    static Value makeInt(uint32_t kind, int32_t i);
    static Value makeDouble(double d);
    // A zero of the given kind (0 as float, double or integer).
    static Value zero(uint32_t kind);

    uint32_t getKind() const { return m_iKind; }
    // Integer kinds exactly, a double narrowed (saturating at the float range); unknown kinds 0.
    float getFloat() const;
    // Floats and doubles rounded to the nearest integer, ties to even, saturating at the int
    // range (NaN gives 0); unknown kinds 0.
    int32_t getInt() const;
    double getDouble() const;

    // Keeps this value's kind and stores other's number converted into it.
    void setValue(const Value& other);

    // Same kind and same number in that kind.
    bool operator==(const Value& other) const;

    // The 8 bytes of the number as stored (float or s32 in the first bytes).
    union Number {
        float f;
        int32_t i;
        double d;
    };
    const Number& getNumber() const { return m_number; }

private:
    uint32_t m_iKind = eValueFloat;
    Number m_number;
};

// Conversions that never leave the target's range (NaN: 0 for integers, kept for floats).
int32_t roundToInt32(double v);
float narrowToFloat(double v);

}  // namespace ZT::TGK
