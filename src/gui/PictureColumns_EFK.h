#pragma once
// A scrolling store of picture columns: column 0 is the newest; each step drops the oldest and
// puts a new zeroed column first. Worker thread only.
#include <algorithm>
#include <deque>
#include <memory>

namespace ZT::EFK::GUI {

template <class T>
class PictureColumns {
public:
    // count columns of height values, all zero.
    void resize(int count, int height)
    {
        m_columns.clear();
        m_iHeight = height > 0 ? height : 0;
        for (int i = 0; i < count; ++i)
            m_columns.push_back(std::make_unique<T[]>(static_cast<size_t>(m_iHeight)));
    }
    void clear()
    {
        m_columns.clear();
        m_iHeight = 0;
    }

    // Scrolls by one column and returns the new, zeroed column (null when there are none).
    // The oldest column's buffer is reused for it.
    T* proceed()
    {
        if (m_columns.empty())
            return nullptr;
        std::unique_ptr<T[]> oldest = std::move(m_columns.back());
        m_columns.pop_back();
        std::fill(oldest.get(), oldest.get() + m_iHeight, T());
        m_columns.push_front(std::move(oldest));
        return m_columns.front().get();
    }

    T* column(int index) { return m_columns[static_cast<size_t>(index)].get(); }
    const T* column(int index) const { return m_columns[static_cast<size_t>(index)].get(); }
    int getCount() const { return static_cast<int>(m_columns.size()); }
    int getHeight() const { return m_iHeight; }

    // image[row * count + x] = column x [row]. In blocks of rows, so that each column is read
    // a cache line at a time while the image is written row by row.
    void transposeInto(T* image) const
    {
        constexpr int kBlock = 16;
        const int count = getCount();
        const size_t stride = static_cast<size_t>(count);
        for (int row0 = 0; row0 < m_iHeight; row0 += kBlock) {
            const int rows = std::min(kBlock, m_iHeight - row0);
            T* out = image + static_cast<size_t>(row0) * stride;
            for (int x = 0; x < count; ++x) {
                const T* c = m_columns[static_cast<size_t>(x)].get() + row0;
                for (int r = 0; r < rows; ++r)
                    out[static_cast<size_t>(r) * stride + static_cast<size_t>(x)] = c[r];
            }
        }
    }

private:
    std::deque<std::unique_ptr<T[]>> m_columns;
    int m_iHeight = 0;
};

}  // namespace ZT::EFK::GUI
