#pragma once
// 16-byte identifier in the byte order of its text form (RFC 4122). A new UUID is nil.
#include <array>
#include <cstdint>
#include <string>

namespace ZT::GP {

class UUID {
public:
    UUID() = default;

    // Replaces the value with a random version-4 identifier (variant 10xx).
    void generateRandom();
    // Lower-case 8-4-4-4-12 hexadecimal text, 36 characters.
    std::string toString() const;

    const std::array<std::uint8_t, 16>& bytes() const noexcept { return m_bytes; }
    bool operator==(const UUID& other) const noexcept = default;

private:
    std::array<std::uint8_t, 16> m_bytes{};
};

}  // namespace ZT::GP
