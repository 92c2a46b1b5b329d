#pragma once
// The row order of a sort over several columns, primary key first. A strict weak order
// whatever the cells hold: NaN comes after every number in both directions, and cells of
// different kinds in one column order by kind.
#include "ListControlBase_TGK.h"
#include "ListData_TGK.h"

namespace ZT::TGK::DETAIL {

class Sorter {
public:
    explicit Sorter(const ListControlBase::SortList& sortList) : m_sortList(sortList) {}

    // Whether a comes before b.
    bool operator()(const ListData::Row& a, const ListData::Row& b) const;

    // -1, 0 or 1 for two cells of one column in the given direction.
    static int compare(const ListData::CellData* a, const ListData::CellData* b, eSortDirection direction);

private:
    const ListControlBase::SortList& m_sortList;
};

}  // namespace ZT::TGK::DETAIL
