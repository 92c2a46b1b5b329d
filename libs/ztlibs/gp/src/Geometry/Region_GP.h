#pragma once
// A set of pixels kept as y-x banded rectangles with its bounding box. Nodes come from one
// process-wide packet heap (Region::init/deInit); a single rectangle is kept as the box alone.
// A region is not synchronised; different regions may be used on different threads.
#include <cstdint>

#include "List_GP.h"
#include "Rect_GP.h"
#include "RegularAllocator_GP.h"

namespace ZT::GP {

class Region {
public:
    using Item = DETAIL::ListItem<Rect>;
    using List = DETAIL::CountedListImpl<DETAIL::OwnerListImpl<DETAIL::ListBase<Item>, Region>>;

    // Counts a user of the node heap; the first one sets it up. Called by the toolkit start-up.
    static bool init();
    // The last user releases the heap; no region may hold nodes after that.
    static void deInit();
    static int32_t getInitCount() { return s_iInitCnt; }

    Region() = default;
    explicit Region(const Rect& r);  // box only; an empty rectangle gives an empty region
    ~Region();
    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;

    void copyTo(Region& dst) const;
    // Takes other's content; other becomes empty.
    void expropriate(Region& other);

    // result may be the same object as either operand. Throws std::bad_alloc when the node heap
    // cannot grow; the operands are then unchanged.
    static void add(Region& result, const Region& a, const Region& b);
    static void sub(Region& result, const Region& a, const Region& b);
    static void intersect(Region& result, const Region& a, const Region& b);
    void sub(const Rect& r);
    void intersect(const Rect& r);
    void addFast(const Rect& r);
    void moveBy(int32_t dx, int32_t dy);

    enum eRectTest : int32_t { eInside = 0, eOutside = 1, ePartly = 2 };
    int32_t testRect(const Rect& r) const;

    bool isEmpty() const { return m_list.first() == nullptr && m_box.isEmpty(); }
    // At most one node: the region is its box.
    bool isSingleRect() const { return m_list.first() == m_list.last(); }
    const Rect& getBoundingBox() const { return m_box; }
    uint32_t getNodeCount() const { return m_list.count(); }

    // Walks the rectangles: the box of a single-rectangle region, else the nodes in band order.
    class ConstIterator {
    public:
        const Rect& operator*() const { return m_pNode != nullptr ? m_pNode->value : *m_pBox; }
        ConstIterator& operator++()
        {
            if (m_pNode != nullptr)
                m_pNode = m_pNode->next;
            m_pBox = nullptr;
            return *this;
        }
        bool operator==(const ConstIterator& o) const { return m_pNode == o.m_pNode && m_pBox == o.m_pBox; }

    private:
        friend class Region;
        const Item* m_pNode = nullptr;
        const Rect* m_pBox = nullptr;
    };
    ConstIterator begin() const;
    ConstIterator end() const { return ConstIterator(); }

    // Frees one node into the heap (the list's owner hook).
    static void implDeleteItem(Item* item);

    static DA::RegularAllocator s_heap;
    static int32_t s_iInitCnt;

private:
    using OverlapFn = void (*)(List& result, const Item* a, const Item* aEnd, const Item* b, const Item* bEnd,
                               int32_t ytop, int32_t ybot);

    static Item* newItem(const Rect& r);
    static void appendRect(List& list, int32_t l, int32_t t, int32_t r, int32_t b);
    static void operation(List& result, const Region& a, const Region& b, OverlapFn fn, bool appendA, bool appendB);
    static void sweepInto(Region& result, const Region& a, const Region& b, OverlapFn fn, bool appendA,
                          bool appendB);
    static void unionOverlapped(List& result, const Item* a, const Item* aEnd, const Item* b, const Item* bEnd,
                                int32_t ytop, int32_t ybot);
    static void subtractOverlapped(List& result, const Item* a, const Item* aEnd, const Item* b,
                                   const Item* bEnd, int32_t ytop, int32_t ybot);
    static void intersectOverlapped(List& result, const Item* a, const Item* aEnd, const Item* b,
                                    const Item* bEnd, int32_t ytop, int32_t ybot);
    static void coalesce(List& result, Item*& prevBand, Item* newBand);

    void setEmpty();
    void setBox(const Rect& r);
    void recomputeBox();
    bool checkTrivials(const Rect& r);
    void mergeInBands(const Rect& r);
    void mergeRectInBand(Item*& band, int32_t left, int32_t right);
    void insertRectBeforeCurrentBand(Item* band, Item* prevBand, const Rect& piece);
    void setSingleBandItemTop(Item* item, Item* prevBand, int32_t newTop);
    void mergePreviousBand(Item* band, Item* prevBand);
    Item* splitBand(Item* band, int32_t y);

    List m_list;
    Rect m_box;
};

}  // namespace ZT::GP
