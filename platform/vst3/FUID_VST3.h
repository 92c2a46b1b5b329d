#pragma once
// The 16-byte class id of a VST 3 class, made from and printed as 32 hexadecimal digits. The
// bytes keep the order of the text (the first two digits are byte 0).
#include <cstdint>
#include <string>

namespace Steinberg {

class FUID {
public:
    static constexpr int kTextLength = 32;

    // An invalid (all-zero) id.
    FUID() = default;

    // True when the text is exactly 32 hexadecimal digits (either case) and names a valid id;
    // the id is left unchanged otherwise.
    bool fromString(const char* text);
    // 32 upper-case hexadecimal digits.
    std::string toString() const;
    // An id of all zeros is the invalid id.
    bool isValid() const;
    const uint8_t* data() const { return m_data; }
    // Copies the 16 bytes to out.
    void toBytes(uint8_t out[16]) const;

    bool operator==(const FUID& other) const;

private:
    uint8_t m_data[16] = {};
};

}  // namespace Steinberg
