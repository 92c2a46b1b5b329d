#pragma once
// The result of every sound-container operation. Codes below 2 are successes; the others name
// what went wrong and travel up the tree unchanged.
#include <cstdint>
#include <ostream>

namespace ZT::SOUND {

class ResultType {
public:
    enum eCode : uint32_t {
        eOk = 0,
        eOkDepthLimit = 1,         // children of an item skipped at the maximum depth
        eException = 2,            // a standard exception while reading a stored sound-info record
        eBadMagic = 4,             // the item header's magic is not "hstz"
        eBadFormatVersion = 6,     // a format or data version word that must be 1 is not
        eFailed = 8,               // stream, memory or payload failure, damaged sizes, unsupported
        eCannotOpen = 9,           // a file cannot be opened or not read in full
        eCannotCreateItem = 11,    // no class and no generic item for a child
        eNotLoaded = 12,           // an item to be written has not had its frames read
        eSizeMismatch = 13,        // an unpacked sub-tree does not have its stored size
        eNoStreamPosition = 14,    // deferred reading of an item that has no recorded frames
        eTrailerMismatch = 15,     // the trailing word of a chunk item does not match
    };

    constexpr ResultType(uint32_t code = eOk) noexcept : m_uCode(code) {}  // NOLINT: codes convert

    constexpr uint32_t getCode() const noexcept { return m_uCode; }
    constexpr bool isSuccess() const noexcept { return m_uCode < 2; }
    explicit constexpr operator bool() const noexcept { return isSuccess(); }
    friend constexpr bool operator==(ResultType a, ResultType b) noexcept { return a.m_uCode == b.m_uCode; }

private:
    uint32_t m_uCode;
};

inline std::ostream& operator<<(std::ostream& os, ResultType r)
{
    return os << "ResultType(" << r.getCode() << ")";
}

}  // namespace ZT::SOUND
