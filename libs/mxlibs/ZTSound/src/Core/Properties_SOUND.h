#pragma once
// An item's fields as an ordered list of named texts. A key may occur more than once; look-ups
// find the first. Values become text with {fmt}'s "{}".
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace ZT::SOUND {

class Properties {
public:
    using Entry = std::pair<std::string, std::string>;

    // Unsigned numbers in decimal, texts as they are, float widened to double, bool as
    // "true"/"false", enumerations as their value in signed decimal.
    template <class T>
    void append(const char* key, const T& value)
    {
        m_aEntries.emplace_back(key, toText(value));
    }

    // Copies the value of the first pair whose key is exactly `key`; false (value untouched)
    // when there is none.
    bool getValue(const char* key, std::string& value) const;

    const std::vector<Entry>& getEntries() const { return m_aEntries; }
    size_t size() const { return m_aEntries.size(); }

private:
    template <class T>
    static std::string toText(const T& value)
    {
        if constexpr (std::is_same_v<T, bool>)
            return value ? "true" : "false";
        else if constexpr (std::is_same_v<T, std::string>)
            return value;
        else if constexpr (std::is_array_v<T>)
            return std::string(value);
        else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>)
            return value != nullptr ? std::string(value) : std::string();
        else if constexpr (std::is_same_v<T, float>)
            return fmt::format("{}", double(value));
        else if constexpr (std::is_enum_v<T>)
            return fmt::format("{}", static_cast<long long>(static_cast<std::underlying_type_t<T>>(value)));
        else {
            static_assert(std::is_integral_v<T> && std::is_unsigned_v<T>, "no text form for this value type");
            return fmt::format("{}", value);
        }
    }

    std::vector<Entry> m_aEntries;
};

}  // namespace ZT::SOUND
