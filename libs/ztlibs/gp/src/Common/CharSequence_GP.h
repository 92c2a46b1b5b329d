/*
 * Lets one parameter type accept a literal, a std::string or a string_view without copying the
 * text. The source must outlive the view, so one built from a temporary string is good only within
 * that expression. No terminating zero is promised: use data() together with size().
 */
#pragma once
// A non-owning view of text: the first character and a length in characters (bytes for UTF-8).
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace ZT::GP {

template <typename T>
class CharSequence {
public:
    constexpr CharSequence() = default;
    constexpr CharSequence(const T* pData, size_t iLength) : m_pData(pData), m_iLength(iLength) {}
    // A null pointer gives an empty view.
    CharSequence(const T* pText) : m_pData(pText), m_iLength(pText ? std::char_traits<T>::length(pText) : 0) {}
    CharSequence(const std::basic_string<T>& s) : m_pData(s.data()), m_iLength(s.size()) {}
    constexpr CharSequence(std::basic_string_view<T> s) : m_pData(s.data()), m_iLength(s.size()) {}

    constexpr const T* data() const { return m_pData; }
    constexpr size_t size() const { return m_iLength; }
    constexpr size_t length() const { return m_iLength; }
    constexpr bool empty() const { return m_iLength == 0; }
    constexpr const T* begin() const { return m_pData; }
    constexpr const T* end() const { return m_pData + m_iLength; }
    // Not range-checked; i must be below size().
    constexpr T operator[](size_t i) const { return m_pData[i]; }
    constexpr std::basic_string_view<T> view() const {
        // A null pointer overrides the length: built from (nullptr, 5), size() says 5 but view()
        // and str() are empty.
        return m_pData ? std::basic_string_view<T>(m_pData, m_iLength) : std::basic_string_view<T>();
    }
    std::basic_string<T> str() const { return std::basic_string<T>(view()); }

private:
    const T* m_pData = nullptr;
    size_t m_iLength = 0;
};

}  // namespace ZT::GP
