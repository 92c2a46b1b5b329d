/*
 * Orders table rows by walking the sort columns and letting the first column whose cells differ
 * decide. Each pair of cells goes to compare, which settles a difference of kind first and then
 * compares values with the helper for that kind. Missing cells are replaced by one shared empty
 * cell, so rows of different length still compare. The sort list is held by reference and must
 * outlive the sorter.
 */
#include "Sorter_TGK.h"

#include <cmath>

#include "StringCompare_GP.h"

namespace ZT::TGK::DETAIL {

namespace {

const ListData::CellData& emptyCell()
{
    static const ListData::CellData s_empty;
    return s_empty;
}

template <class T>
int order(T a, T b)
{
    // Compares instead of subtracting, so values far apart cannot overflow: order(3, 7) is -1 and
    // order(7, 7) is 0.
    return a < b ? -1 : (b < a ? 1 : 0);
}

// NaN is placed after every number whatever the direction: the sign of the result is final.
template <class T>
int floating(T a, T b, bool descending)
{
    const bool na = std::isnan(a), nb = std::isnan(b);
    // Through order() a NaN would equal every number, making 1 and 2 both equal to NaN yet
    // different from each other, which breaks the sort. With this test 2, NaN, 1 sorts to 2, 1,
    // NaN when descending.
    if (na || nb)
        return na == nb ? 0 : (na ? 1 : -1);
    return descending ? order(b, a) : order(a, b);
}

// wstrcmpc without regard to case. Texts of ASCII letters compare here without decoding; the
// first byte above 0x7F hands both texts to wstrcmpc, which gives the same answer for ASCII.
int compareText(const std::string& a, const std::string& b)
{
    const auto* pa = reinterpret_cast<const unsigned char*>(a.c_str());
    const auto* pb = reinterpret_cast<const unsigned char*>(b.c_str());
    for (size_t i = 0;; ++i) {
        unsigned char ca = pa[i], cb = pb[i];
        if (ca >= 0x80 || cb >= 0x80)
            return GP::wstrcmpc(a.c_str(), b.c_str(), false);
        if (ca >= 'a' && ca <= 'z')
            ca = static_cast<unsigned char>(ca - 'a' + 'A');
        if (cb >= 'a' && cb <= 'z')
            cb = static_cast<unsigned char>(cb - 'a' + 'A');
        // The terminating zero takes part, so a shorter text comes first and the loop cannot run
        // past either end: "Ab" against "abc" stops at index 2 with 0 against 'C'.
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

}  // namespace

int Sorter::compare(const ListData::CellData* a, const ListData::CellData* b, eSortDirection direction)
{
    const AlphaNumericalValue& va = (a != nullptr ? *a : emptyCell()).value;
    const AlphaNumericalValue& vb = (b != nullptr ? *b : emptyCell()).value;
    const uint32_t ka = va.getKind(), kb = vb.getKind();
    // The direction is not consulted here, so groups of different kinds keep their order when a
    // column is reversed.
    if (ka != kb)
        return ka < kb ? -1 : 1;
    const bool descending = direction == eSortDescending;
    switch (ka) {
    case AlphaNumericalValue::kFloat: return floating(va.getFloat(), vb.getFloat(), descending);
    case AlphaNumericalValue::kDouble: return floating(va.getDouble(), vb.getDouble(), descending);
    case AlphaNumericalValue::kInt:
    case AlphaNumericalValue::kMidiValue:
    case AlphaNumericalValue::kMidiChannel:
        return descending ? order(vb.getInt(), va.getInt()) : order(va.getInt(), vb.getInt());
    case AlphaNumericalValue::kText: {
        const int c = compareText(va.getText(), vb.getText());
        return descending ? -c : c;
    }
    default: return 0;
    }
}

bool Sorter::operator()(const ListData::Row& a, const ListData::Row& b) const
{
    for (const auto& [col, direction] : m_sortList) {
        const ListData::CellData* ca = nullptr;
        const ListData::CellData* cb = nullptr;
        // A null row, a negative column or a row too short leaves the pointer null, and compare
        // then uses the empty cell.
        if (col >= 0 && a && size_t(col) < a->cells.size())
            ca = &a->cells[size_t(col)];
        if (col >= 0 && b && size_t(col) < b->cells.size())
            cb = &b->cells[size_t(col)];
        const int c = compare(ca, cb, direction);
        if (c != 0)
            return c < 0;
    }
    // Rows equal in every column must give false both ways, as a strict order demands. An empty
    // sort list makes all rows equal.
    return false;
}

}  // namespace ZT::TGK::DETAIL
