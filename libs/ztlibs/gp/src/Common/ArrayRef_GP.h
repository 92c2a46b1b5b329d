/*
 * Passes a pointer and a count, so copying a view copies no elements and the storage must outlive
 * it.
 */
#pragma once
// Non-owning view of a contiguous range of elements (pointer and count).
#include <cstddef>
#include <string>
#include <vector>

namespace zt {

template <typename T>
class array_ref {
public:
    constexpr array_ref() noexcept = default;
    constexpr array_ref(T* pData, std::size_t nSize) noexcept : m_pData(pData), m_nSize(nSize) {}
    // The const vector yields const U*, so T must be const, as in array_ref<const int>;
    // reallocation of the vector leaves the view dangling.
    template <typename U>
    array_ref(const std::vector<U>& v) noexcept : m_pData(v.data()), m_nSize(v.size()) {}

    constexpr T* data() const noexcept { return m_pData; }
    constexpr std::size_t size() const noexcept { return m_nSize; }
    constexpr bool empty() const noexcept { return m_nSize == 0; }
    constexpr T* begin() const noexcept { return m_pData; }
    constexpr T* end() const noexcept { return m_pData + m_nSize; }
    // Unchecked: i must be below size().
    constexpr T& operator[](std::size_t i) const noexcept { return m_pData[i]; }

private:
    T* m_pData = nullptr;
    std::size_t m_nSize = 0;
};

}  // namespace zt
