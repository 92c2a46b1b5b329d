#pragma once
// Interned text: equal texts share one entry of a process-wide table, so symbols compare by
// identity. Entries live until the module unloads. Any thread may create symbols.
#include <cstdint>
#include <functional>
#include <string>

namespace zt {

class symbol {
public:
    explicit symbol(const std::string& text);

    // 64-bit hash of the text (stable within one process only; never store it).
    std::uint64_t hash() const noexcept;
    const std::string& str() const noexcept;

    bool operator==(const symbol& other) const noexcept { return m_pEntry == other.m_pEntry; }
    bool operator!=(const symbol& other) const noexcept { return m_pEntry != other.m_pEntry; }

    struct Entry;

private:
    const Entry* m_pEntry;
};

}  // namespace zt

template <>
struct std::hash<zt::symbol> {
    std::size_t operator()(const zt::symbol& s) const noexcept { return static_cast<std::size_t>(s.hash()); }
};
