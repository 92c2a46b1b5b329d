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
    return a < b ? -1 : (b < a ? 1 : 0);
}

// NaN is placed after every number whatever the direction: the sign of the result is final.
template <class T>
int floating(T a, T b, bool descending)
{
    const bool na = std::isnan(a), nb = std::isnan(b);
    if (na || nb)
        return na == nb ? 0 : (na ? 1 : -1);
    return descending ? order(b, a) : order(a, b);
}

}  // namespace

int Sorter::compare(const ListData::CellData* a, const ListData::CellData* b, eSortDirection direction)
{
    const AlphaNumericalValue& va = (a != nullptr ? *a : emptyCell()).value;
    const AlphaNumericalValue& vb = (b != nullptr ? *b : emptyCell()).value;
    const uint32_t ka = va.getKind(), kb = vb.getKind();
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
        const int c = GP::wstrcmpc(va.getText().c_str(), vb.getText().c_str(), false);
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
        if (col >= 0 && a && size_t(col) < a->cells.size())
            ca = &a->cells[size_t(col)];
        if (col >= 0 && b && size_t(col) < b->cells.size())
            cb = &b->cells[size_t(col)];
        const int c = compare(ca, cb, direction);
        if (c != 0)
            return c < 0;
    }
    return false;
}

}  // namespace ZT::TGK::DETAIL
