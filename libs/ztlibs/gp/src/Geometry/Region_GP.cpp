/*
 * Does set arithmetic on areas made of integer rectangles. A region is held either as its box
 * alone or as a node list sorted into bands: rectangles of one band share top and bottom and run
 * left to right with gaps between them, and bands run downwards without overlapping. Union,
 * difference and intersection try shortcuts on the boxes first, then sweep both lists into a
 * temporary that replaces the result. addFast instead edits the bands in place. The box has to
 * match the nodes after a change, and nodes come from one shared, locked heap that init must set
 * up first.
 */
#include "Region_GP.h"

#include <algorithm>
#include <mutex>
#include <new>

namespace ZT::GP {

// Two 8-byte links and four 4-byte coordinates: 8 + 8 + 16 = 32.
static_assert(sizeof(Region::Item) == 32, "the node heap's item size");

DA::RegularAllocator Region::s_heap;
int32_t Region::s_iInitCnt = 0;

namespace {

// Node heap: 32-byte items in 40-byte slots behind a 56-byte packet header; packets start at
// 8192 items and double up to 0x666666 items.
constexpr uint64_t kItemSize = 32;
constexpr uint64_t kSlotSize = 40;
constexpr uint64_t kFirstPacketCount = 8192;
constexpr uint64_t kPacketCountLimit = 0x666666;
constexpr uint64_t kPacketHeaderSize = 56;
constexpr uint64_t kItemOffset = 8;

// Finds the first node behind n's band, or null at the list's end. n must not be null. A band is
// recognised by its equal tops alone, so the end has to be taken before any top in the band is
// changed.
template <class Node>
Node* bandEnd(Node* n)
{
    const int32_t top = n->value.top;
    do
        n = n->next;
    while (n != nullptr && n->value.top == top);
    return n;
}

// Whether the bands [a, aEnd) and [b, bEnd) hold the same x-spans in the same order.
bool sameSpans(const Region::Item* a, const Region::Item* aEnd, const Region::Item* b, const Region::Item* bEnd)
{
    for (; a != aEnd && b != bEnd; a = a->next, b = b->next)
        if (a->value.left != b->value.left || a->value.right != b->value.right)
            return false;
    return a == aEnd && b == bEnd;
}

}  // namespace

// Calls are counted and the heap is built only if it is not there yet; each init needs its own
// deInit.
bool Region::init()
{
    std::lock_guard<std::recursive_mutex> lock(s_heap.mutex());
    ++s_iInitCnt;
    if (!s_heap.isInitialised())
        s_heap.init(kItemSize, kSlotSize, kFirstPacketCount, kPacketCountLimit, kPacketHeaderSize, kItemOffset, 0);
    return true;
}

void Region::deInit()
{
    std::lock_guard<std::recursive_mutex> lock(s_heap.mutex());
    if (s_iInitCnt <= 0)
        return;
    // Regions that still hold nodes must be emptied before the last call, as their destructors
    // return the nodes to this heap.
    if (--s_iInitCnt == 0)
        s_heap.deInit();
}

Region::Item* Region::newItem(const Rect& r)
{
    void* p;
    {
        std::lock_guard<std::recursive_mutex> lock(s_heap.mutex());
        // Outside init/deInit there is no heap to take nodes from.
        if (!s_heap.isInitialised())
            throw std::bad_alloc();
        p = s_heap.allocate(sizeof(Item));
    }
    return new (p) Item{nullptr, nullptr, r};
}

void Region::implDeleteItem(Item* item)
{
    std::lock_guard<std::recursive_mutex> lock(s_heap.mutex());
    s_heap.deallocate(item);
}

Region::Region(const Rect& r)
{
    // An empty or inverted rectangle leaves the box at its default, so such coordinates are not
    // stored.
    if (!r.isEmpty())
        m_box = r;
}

Region::~Region()
{
    m_list.clear();
}

Region::ConstIterator Region::begin() const
{
    ConstIterator it;
    if (isSingleRect()) {
        if (!m_box.isEmpty())
            it.m_pBox = &m_box;
    } else {
        it.m_pNode = m_list.first();
    }
    return it;
}

void Region::setEmpty()
{
    m_list.clear();
    m_box = Rect();
}

void Region::setBox(const Rect& r)
{
    m_list.clear();
    m_box = r;
}

void Region::recomputeBox()
{
    const Item* n = m_list.first();
    if (n == nullptr) {
        m_box = Rect();
        return;
    }
    // Bands are sorted downwards, so the first node has the smallest top and the last node the
    // greatest bottom; only left and right need the scan.
    Rect box = n->value;
    for (; n != nullptr; n = n->next) {
        box.left = std::min(box.left, n->value.left);
        box.right = std::max(box.right, n->value.right);
    }
    box.bottom = m_list.last()->value.bottom;
    m_box = box;
}

void Region::copyTo(Region& dst) const
{
    if (&dst == this)
        return;
    if (isSingleRect()) {
        dst.setBox(m_box);
        return;
    }
    try {
        // dst's existing nodes are overwritten first; new ones are allocated only when they run
        // out, and a surplus is freed afterwards.
        Item* d = dst.m_list.first();
        for (const Item* s = m_list.first(); s != nullptr; s = s->next) {
            if (d != nullptr) {
                d->value = s->value;
                d = d->next;
            } else {
                dst.m_list.linkAtEnd(newItem(s->value));
            }
        }
        while (d != nullptr) {
            Item* next = d->next;
            dst.m_list.remove(d);
            d = next;
        }
    } catch (...) {
        // A partial copy would not match its box.
        dst.setEmpty();
        throw;
    }
    dst.m_box = m_box;
}

void Region::expropriate(Region& other)
{
    if (&other == this)
        return;
    m_list.clear();
    // Nodes change owner without copying. When other counts as a single rectangle its box says
    // everything, and any nodes it has are freed below.
    if (!other.isSingleRect())
        m_list.takeFrom(other.m_list);
    other.m_list.clear();
    m_box = other.m_box;
    other.m_box = Rect();
}

void Region::appendRect(List& list, int32_t l, int32_t t, int32_t r, int32_t b)
{
    list.linkAtEnd(newItem(Rect(l, t, r, b)));
}

// After a band was appended at newBand (null: nothing appended): joins it to the previous
// band when they touch vertically and have the same spans.
void Region::coalesce(List& result, Item*& prevBand, Item* newBand)
{
    if (prevBand == nullptr)
        prevBand = result.first();
    if (newBand == nullptr)
        return;
    // newBand is the tail of result, hence null as its end. Bands 0-5 and 5-9 that both hold
    // [0,10) become one band 0-9; prevBand then stays, so the next band can join it too.
    if (prevBand == newBand || prevBand->value.bottom != newBand->value.top ||
        !sameSpans(prevBand, newBand, newBand, nullptr)) {
        prevBand = newBand;
        return;
    }
    const int32_t bottom = newBand->value.bottom;
    for (Item* q = prevBand; q != newBand; q = q->next)
        q->value.bottom = bottom;
    while (newBand != nullptr) {
        Item* next = newBand->next;
        result.remove(newBand);
        newBand = next;
    }
}

// Walks both band lists downwards. Stretches covered by one operand are copied if its append flag
// is set; stretches covered by both go to fn. Both operands must be non-empty, because their first
// nodes are read at once. Union of (0,0,10,10) and (5,5,15,15), as left, top, right, bottom: A
// alone gives [0,10) for y 0-5, fn gives [0,15) for 5-10, and the rest of B gives [5,15) for
// 10-15.
void Region::operation(List& result, const Region& A, const Region& B, OverlapFn fn, bool appendA, bool appendB)
{
    // A region kept as its box takes part as that one rectangle.
    const Item boxA{nullptr, nullptr, A.m_box};
    const Item boxB{nullptr, nullptr, B.m_box};
    const Item* a = A.isSingleRect() ? &boxA : A.m_list.first();
    const Item* b = B.isSingleRect() ? &boxB : B.m_list.first();

    auto appendBand = [&result](const Item* from, const Item* to, int32_t top, int32_t bottom) -> Item* {
        Item* before = result.last();
        for (; from != to; from = from->next)
            appendRect(result, from->value.left, top, from->value.right, bottom);
        return before != nullptr ? before->next : result.first();
    };

    Item* prevBand = nullptr;
    int32_t ybot = std::min(a->value.top, b->value.top);
    while (a != nullptr && b != nullptr) {
        const Item* aEnd = bandEnd(a);
        const Item* bEnd = bandEnd(b);
        const Rect ra = a->value;
        const Rect rb = b->value;
        int32_t ytop;
        if (ra.top < rb.top) {
            if (appendA) {
                // ybot is where the last stretch ended, so a band already used in part contributes
                // only what lies below it.
                const int32_t top = std::max(ra.top, ybot);
                const int32_t bot = std::min(ra.bottom, rb.top);
                if (top != bot)
                    coalesce(result, prevBand, appendBand(a, aEnd, top, bot));
            }
            ytop = rb.top;
        } else if (rb.top < ra.top) {
            if (appendB) {
                const int32_t top = std::max(rb.top, ybot);
                const int32_t bot = std::min(rb.bottom, ra.top);
                if (top != bot)
                    coalesce(result, prevBand, appendBand(b, bEnd, top, bot));
            }
            ytop = ra.top;
        } else {
            ytop = ra.top;
        }
        ybot = std::min(ra.bottom, rb.bottom);
        if (ybot > ytop) {
            Item* before = result.last();
            fn(result, a, aEnd, b, bEnd, ytop, ybot);
            coalesce(result, prevBand, before != nullptr ? before->next : result.first());
        }
        // A band is left only when the sweep has reached its bottom; a longer one stays and meets
        // the other list's next band.
        if (ra.bottom == ybot)
            a = aEnd;
        if (rb.bottom == ybot)
            b = bEnd;
    }

    const Item* rest = nullptr;
    if (a != nullptr && appendA)
        rest = a;
    else if (b != nullptr && appendB)
        rest = b;
    if (rest != nullptr) {
        // Only the first remaining band may be partly used or match the last result band; the
        // later ones are copied as they stand in the operand.
        const Item* restEnd = bandEnd(rest);
        coalesce(result, prevBand,
                 appendBand(rest, restEnd, std::max(rest->value.top, ybot), rest->value.bottom));
        for (const Item* n = restEnd; n != nullptr; n = n->next)
            appendRect(result, n->value.left, n->value.top, n->value.right, n->value.bottom);
    }
}

void Region::sweepInto(Region& result, const Region& a, const Region& b, OverlapFn fn, bool appendA, bool appendB)
{
    // Built aside and then moved in: the result may be an operand, and a failed allocation
    // leaves the result as it was.
    Region tmp;
    operation(tmp.m_list, a, b, fn, appendA, appendB);
    tmp.recomputeBox();
    result.expropriate(tmp);
}

// Takes spans from both bands in order of left edge and grows [x1,x2) while the next one overlaps
// or touches it: [0,10) and [10,20) come out as [0,20).
void Region::unionOverlapped(List& result, const Item* a, const Item* aEnd, const Item* b, const Item* bEnd,
                             int32_t ytop, int32_t ybot)
{
    bool started = false;
    int32_t x1 = 0, x2 = 0;
    while (a != aEnd || b != bEnd) {
        const Rect* r;
        if (b != bEnd && (a == aEnd || b->value.left <= a->value.left)) {
            r = &b->value;
            b = b->next;
        } else {
            r = &a->value;
            a = a->next;
        }
        if (!started) {
            x1 = r->left;
            x2 = r->right;
            started = true;
        } else if (r->left <= x2) {
            x2 = std::max(x2, r->right);
        } else {
            appendRect(result, x1, ytop, x2, ybot);
            x1 = r->left;
            x2 = r->right;
        }
    }
    if (started)
        appendRect(result, x1, ytop, x2, ybot);
}

// x1 is the left edge of what remains of the current r1 span. [0,20) minus [5,8) and [15,30) emits
// [0,5), moves x1 to 8, emits [8,15), then x1 becomes 30 and the span is done. r2 is kept in that
// case because it may reach into the next r1 span.
void Region::subtractOverlapped(List& result, const Item* r1, const Item* r1End, const Item* r2,
                                const Item* r2End, int32_t ytop, int32_t ybot)
{
    int32_t x1 = r1->value.left;
    auto nextR1 = [&] {
        r1 = r1->next;
        if (r1 != r1End)
            x1 = r1->value.left;
    };
    while (r1 != r1End && r2 != r2End) {
        const Rect& a = r1->value;
        const Rect& b = r2->value;
        if (b.right <= x1) {
            r2 = r2->next;
        } else if (b.left <= x1) {
            x1 = b.right;
            if (x1 >= a.right)
                nextR1();
            else
                r2 = r2->next;
        } else if (b.left < a.right) {
            appendRect(result, x1, ytop, b.left, ybot);
            x1 = b.right;
            if (x1 >= a.right)
                nextR1();
            else
                r2 = r2->next;
        } else {
            if (a.right > x1)
                appendRect(result, x1, ytop, a.right, ybot);
            nextR1();
        }
    }
    while (r1 != r1End) {
        appendRect(result, x1, ytop, r1->value.right, ybot);
        nextR1();
    }
}

// [0,10) and [20,30) against [5,25) give [5,10) and [20,25). The span that ends first is left,
// since nothing further right can meet it; with equal right edges both are left.
void Region::intersectOverlapped(List& result, const Item* a, const Item* aEnd, const Item* b, const Item* bEnd,
                                 int32_t ytop, int32_t ybot)
{
    while (a != aEnd && b != bEnd) {
        const int32_t x1 = std::max(a->value.left, b->value.left);
        const int32_t x2 = std::min(a->value.right, b->value.right);
        if (x1 < x2)
            appendRect(result, x1, ytop, x2, ybot);
        const bool stepA = a->value.right == x2;
        const bool stepB = b->value.right == x2;
        if (stepA)
            a = a->next;
        if (stepB)
            b = b->next;
    }
}

// The shortcuts avoid a sweep and also keep empty operands away from it. Only a single rectangle
// may swallow the other operand by its box, as the box of a node list can contain gaps.
void Region::add(Region& result, const Region& a, const Region& b)
{
    if (&a == &b) {
        a.copyTo(result);
    } else if (a.isEmpty()) {
        b.copyTo(result);
    } else if (b.isEmpty()) {
        a.copyTo(result);
    } else if (a.isSingleRect() && a.m_box.contains(b.m_box)) {
        a.copyTo(result);
    } else if (b.isSingleRect() && b.m_box.contains(a.m_box)) {
        b.copyTo(result);
    } else {
        sweepInto(result, a, b, unionOverlapped, true, true);
    }
}

void Region::sub(Region& result, const Region& a, const Region& b)
{
    if (!a.isEmpty() && !b.isEmpty() && a.m_box.overlaps(b.m_box))
        sweepInto(result, a, b, subtractOverlapped, true, false);
    else
        a.copyTo(result);
}

void Region::intersect(Region& result, const Region& a, const Region& b)
{
    if (a.isEmpty() || b.isEmpty() || !a.m_box.overlaps(b.m_box)) {
        result.setEmpty();
    } else if (&a == &b) {
        a.copyTo(result);
    } else if (a.isSingleRect() && b.isSingleRect()) {
        // The boxes overlap here, so this rectangle is not empty. It is computed in full before
        // setBox runs, so result may be a or b.
        result.setBox(Rect(std::max(a.m_box.left, b.m_box.left), std::max(a.m_box.top, b.m_box.top),
                           std::min(a.m_box.right, b.m_box.right), std::min(a.m_box.bottom, b.m_box.bottom)));
    } else if (a.isSingleRect() && a.m_box.contains(b.m_box)) {
        b.copyTo(result);
    } else if (b.isSingleRect() && b.m_box.contains(a.m_box)) {
        a.copyTo(result);
    } else {
        sweepInto(result, a, b, intersectOverlapped, false, false);
    }
}

// Uses this region as operand and result at once, which sweepInto allows; an empty r removes
// nothing.
void Region::sub(const Rect& r)
{
    const Region other(r);
    sub(*this, *this, other);
}

void Region::intersect(const Rect& r)
{
    const Region other(r);
    intersect(*this, *this, other);
}

void Region::moveBy(int32_t dx, int32_t dy)
{
    if (isEmpty())
        return;
    // Wrapping arithmetic: coordinates far out of range must not be undefined behaviour.
    auto mv = [dx, dy](Rect& r) {
        r.left = static_cast<int32_t>(static_cast<uint32_t>(r.left) + static_cast<uint32_t>(dx));
        r.right = static_cast<int32_t>(static_cast<uint32_t>(r.right) + static_cast<uint32_t>(dx));
        r.top = static_cast<int32_t>(static_cast<uint32_t>(r.top) + static_cast<uint32_t>(dy));
        r.bottom = static_cast<int32_t>(static_cast<uint32_t>(r.bottom) + static_cast<uint32_t>(dy));
    };
    mv(m_box);
    for (Item* n = m_list.first(); n != nullptr; n = n->next)
        mv(n->value);
}

// Follows r downwards: y is the first row not yet shown to be covered. For r = (2,5,8,15) and
// nodes (0,0,10,10) and (0,10,20,20), the first moves y to 10 and the second to 20, past r's
// bottom, giving eInside. Counts on touching spans of a band having been joined, as one node must
// cover r's full width.
int32_t Region::testRect(const Rect& r) const
{
    if (m_box.isEmpty() || r.isEmpty() || !r.overlaps(m_box))
        return eOutside;
    if (isSingleRect())
        return m_box.contains(r) ? eInside : ePartly;
    bool partIn = false, partOut = false;
    const int32_t x = r.left;
    int32_t y = r.top;
    for (const Item* n = m_list.first(); n != nullptr; n = n->next) {
        const Rect& p = n->value;
        if (p.bottom <= y)
            continue;
        if (p.top > y) {
            // Rows between y and this node are uncovered; if part of r was covered before, the
            // answer is settled as ePartly.
            partOut = true;
            if (partIn || p.top >= r.bottom)
                break;
            y = p.top;
        }
        if (p.right <= x)
            continue;
        if (p.left > x) {
            partOut = true;
            if (partIn)
                break;
        }
        if (p.left < r.right) {
            partIn = true;
            if (partOut)
                break;
        }
        if (p.right >= r.right) {
            y = p.bottom;
            if (y >= r.bottom)
                break;
        } else {
            partOut = true;
            break;
        }
    }
    if (!partIn)
        return eOutside;
    // The breaks taken on a partial cover leave y above r's bottom, so y alone tells the two
    // results apart.
    return y < r.bottom ? ePartly : eInside;
}

bool Region::checkTrivials(const Rect& r)
{
    if (r.isEmpty())
        return true;
    if (isEmpty()) {
        setBox(r);
        return true;
    }
    if (isSingleRect()) {
        if (m_box.contains(r))
            return true;
        if (r.contains(m_box)) {
            setBox(r);
            return true;
        }
    }
    return false;
}

void Region::addFast(const Rect& r)
{
    if (checkTrivials(r))
        return;
    // The single rectangle becomes a node before the box grows; afterwards its old extent would be
    // lost.
    if (m_list.first() == nullptr)
        m_list.linkAtEnd(newItem(m_box));
    if (m_box.isEmpty()) {
        m_box = r;
    } else {
        m_box.left = std::min(m_box.left, r.left);
        m_box.top = std::min(m_box.top, r.top);
        m_box.right = std::max(m_box.right, r.right);
        m_box.bottom = std::max(m_box.bottom, r.bottom);
    }
    mergeInBands(r);
}

// Cuts the band at y: copies of its rectangles ending at y go in front of it, its own
// rectangles then start at y. Returns the first copy.
Region::Item* Region::splitBand(Item* band, int32_t y)
{
    Item* const end = bandEnd(band);
    Item* firstCopy = nullptr;
    for (Item* n = band; n != end; n = n->next) {
        Item* c = newItem(Rect(n->value.left, n->value.top, n->value.right, y));
        m_list.linkBefore(band, c);
        if (firstCopy == nullptr)
            firstCopy = c;
        n->value.top = y;
    }
    return firstCopy;
}

// curTop is the first row of R not yet placed. Adding (5,5,15,15) to (0,0,10,10): the band is cut
// at 5, its lower part widens to [0,15), curTop becomes 10, and the rest (5,10,15,15) goes behind
// the last band.
void Region::mergeInBands(const Rect& R)
{
    int32_t curTop = R.top;
    Item* prevBand = nullptr;
    Item* band = m_list.first();
    while (band != nullptr) {
        const int32_t t = band->value.top;
        const int32_t u = band->value.bottom;
        if (u <= curTop) {
            prevBand = band;
            band = bandEnd(band);
            continue;
        }
        // R reaches into the gap above this band, so that slice is placed first and the band
        // itself is handled from t on.
        if (t > curTop) {
            insertRectBeforeCurrentBand(band, prevBand, Rect(R.left, curTop, R.right, std::min(R.bottom, t)));
            curTop = t;
            if (curTop >= R.bottom)
                return;
        }
        Item* end = bandEnd(band);
        bool covered = false;
        for (const Item* n = band; n != end && !covered; n = n->next)
            covered = n->value.left <= R.left && n->value.right >= R.right;
        if (covered) {
            curTop = u;
            if (curTop >= R.bottom)
                return;
            prevBand = band;
            band = end;
            continue;
        }
        if (band->value.top < curTop) {
            splitBand(band, curTop);
            // The copies above the cut lack R's span, so the lower part cannot equal them once R
            // is merged and no join is tried.
            prevBand = nullptr;
        }
        // The part below R.bottom keeps its spans; band becomes the upper copies, which alone take
        // in R.
        if (u > R.bottom)
            band = splitBand(band, R.bottom);
        mergeRectInBand(band, R.left, R.right);
        mergePreviousBand(band, prevBand);
        curTop = band->value.bottom;
        if (curTop >= R.bottom)
            return;
        prevBand = band;
        band = bandEnd(band);
    }
    if (curTop < R.bottom)
        m_list.linkAtEnd(newItem(Rect(R.left, curTop, R.right, R.bottom)));
}

// Adds [L,Rr) to one band, joining spans it overlaps or touches: [10,20) into [0,10) and [20,30)
// leaves [0,30). band is a reference because a new node may go in front of the first one.
void Region::mergeRectInBand(Item*& band, int32_t L, int32_t Rr)
{
    Item* const end = bandEnd(band);
    const int32_t t = band->value.top;
    const int32_t b = band->value.bottom;
    for (Item* n = band; n != end; n = n->next) {
        if (n->value.left > Rr) {
            Item* x = newItem(Rect(L, t, Rr, b));
            m_list.linkBefore(n, x);
            if (n == band)
                band = x;
            return;
        }
        if (n->value.right < L)
            continue;
        n->value.left = std::min(n->value.left, L);
        n->value.right = std::max(n->value.right, Rr);
        Item* m = n->next;
        while (m != end && m->value.left <= n->value.right) {
            n->value.right = std::max(n->value.right, m->value.right);
            Item* next = m->next;
            m_list.remove(m);
            m = next;
        }
        return;
    }
    m_list.linkBefore(end, newItem(Rect(L, t, Rr, b)));
}

// The upper band's nodes are freed and band's own are extended upwards, so the caller's band
// pointer stays valid.
void Region::mergePreviousBand(Item* band, Item* prevBand)
{
    if (prevBand == nullptr || bandEnd(prevBand) != band || prevBand->value.bottom != band->value.top)
        return;
    Item* const end = bandEnd(band);
    if (!sameSpans(prevBand, band, band, end))
        return;
    const int32_t top = prevBand->value.top;
    for (Item* q = band; q != end; q = q->next)
        q->value.top = top;
    while (prevBand != band) {
        Item* next = prevBand->next;
        m_list.remove(prevBand);
        prevBand = next;
    }
}

// A slice as wide as a one-node band directly beneath it raises that node's top instead of costing
// a new node: (0,15,10,20) above (0,20,10,30) gives (0,15,10,30).
void Region::insertRectBeforeCurrentBand(Item* band, Item* prevBand, const Rect& piece)
{
    const bool single = bandEnd(band) == band->next;
    if (single && band->value.left == piece.left && band->value.right == piece.right &&
        band->value.top == piece.bottom)
        setSingleBandItemTop(band, prevBand, piece.top);
    else
        m_list.linkBefore(band, newItem(piece));
}

// Joins the node above too when it has the same sides and reaches newTop: with (0,0,10,15) above,
// the result is (0,0,10,30). prevBand is then freed; mergeInBands does not use it again, because
// the node now spans R's width and the covered branch sets prevBand anew.
void Region::setSingleBandItemTop(Item* item, Item* prevBand, int32_t newTop)
{
    if (prevBand != nullptr && prevBand->next == item && prevBand->value.bottom >= newTop &&
        prevBand->value.left == item->value.left && prevBand->value.right == item->value.right) {
        item->value.top = prevBand->value.top;
        m_list.remove(prevBand);
    } else {
        item->value.top = newTop;
    }
}

}  // namespace ZT::GP
