/*
 * Checks set arithmetic on regions of pixels, which are held as a bounding box and, where one
 * rectangle is not enough, as a list of rectangle nodes in bands. Hand-worked cases pin down exact
 * rectangles, node counts and boxes, and a long random run then compares the operations pixel by
 * pixel with bitmaps. The nodes come from one heap shared by all regions, which has to be started
 * with init before a region can take nodes. Right and bottom edges are exclusive throughout.
 */
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "Region_GP.h"

using ZT::GP::Rect;
using ZT::GP::Region;

namespace {

// Regions declared in a test body are destroyed before TearDown runs, so their nodes go back while
// the heap still exists. If init fails, the fatal assertion in SetUp keeps the test body from
// running.
class RegionTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Region::init()); }
    void TearDown() override { Region::deInit(); }
};

std::vector<Rect> rectsOf(const Region& r)
{
    // A region of one rectangle may hold no nodes at all; iterating over it still yields its box,
    // so callers need not tell the two forms apart.
    std::vector<Rect> v;
    for (const Rect& x : r)
        v.push_back(x);
    return v;
}

// Builds a region from rectangles with unions, as drawing code collects them.
void fill(Region& r, std::initializer_list<Rect> rects)
{
    for (const Rect& x : rects) {
        // Wrapping the rectangle in a region sends it through the general union, with the target
        // also serving as first operand. The shortcuts of addFast are not used here.
        Region one(x);
        Region::add(r, r, one);
    }
}

// Band order: sorted by top; one band shares top and bottom; bands do not overlap vertically;
// inside a band sorted by left, neither overlapping nor touching; the box is tight.
void expectWellFormed(const Region& r)
{
    // An empty region has to leave through this branch too, because v.front() below needs at least
    // one rectangle. With no nodes the box alone is the region, so there is nothing to compare it
    // with.
    if (r.isSingleRect()) {
        if (r.getNodeCount() == 1) {
            EXPECT_EQ(*r.begin(), r.getBoundingBox());
        }
        return;
    }
    std::vector<Rect> v = rectsOf(r);
    ASSERT_EQ(v.size(), r.getNodeCount());
    // The top is already right, since the first rectangle belongs to the highest band. Left and
    // right have to be widened over all rectangles.
    Rect box = v.front();
    for (size_t i = 0; i < v.size(); ++i) {
        EXPECT_FALSE(v[i].isEmpty());
        box.left = std::min(box.left, v[i].left);
        box.right = std::max(box.right, v[i].right);
        if (i == 0)
            continue;
        const Rect& p = v[i - 1];
        if (p.top == v[i].top) {
            EXPECT_EQ(p.bottom, v[i].bottom);
            // Strictly greater, because neighbours that touch must have been joined: 0 to 10 and
            // 10 to 20 in one band have to appear as 0 to 20.
            EXPECT_GT(v[i].left, p.right);
        } else {
            // Equality is allowed here: a band may start right where the one above ends if their
            // columns differ.
            EXPECT_GE(v[i].top, p.bottom);
        }
    }
    // Bands are sorted downwards and share one bottom edge each, so the last rectangle has the
    // lowest one.
    box.bottom = v.back().bottom;
    EXPECT_EQ(box, r.getBoundingBox());
}

}  // namespace

TEST_F(RegionTest, UnionJoinsTouchingRectanglesAcrossAndDown)
{
    Region a(Rect(0, 0, 10, 10)), b(Rect(10, 0, 20, 10)), c(Rect(0, 10, 10, 20)), r;
    Region::add(r, a, b);
    EXPECT_EQ(rectsOf(r), std::vector<Rect>{Rect(0, 0, 20, 10)});
    // One rectangle may be kept as a single node or as the box alone; both forms are accepted.
    EXPECT_LE(r.getNodeCount(), 1u);
    Region::add(r, a, c);
    EXPECT_EQ(rectsOf(r), std::vector<Rect>{Rect(0, 0, 10, 20)});
    EXPECT_EQ(r.getBoundingBox(), Rect(0, 0, 10, 20));
}

TEST_F(RegionTest, SubtractingAHoleGivesFourBandedRectangles)
{
    Region a(Rect(0, 0, 30, 30)), b(Rect(10, 10, 20, 20)), r;
    Region::sub(r, a, b);
    // The edges of the hole cut the square into three bands. Rows 0 to 10 and 20 to 30 keep the
    // full width, while rows 10 to 20 split into columns 0 to 10 and 20 to 30.
    EXPECT_EQ(rectsOf(r), (std::vector<Rect>{Rect(0, 0, 30, 10), Rect(0, 10, 10, 20), Rect(20, 10, 30, 20),
                                             Rect(0, 20, 30, 30)}));
    EXPECT_EQ(r.getNodeCount(), 4u);
    EXPECT_EQ(r.getBoundingBox(), Rect(0, 0, 30, 30));

    // In place, then the hole filled again.
    Region::sub(a, a, b);
    EXPECT_EQ(rectsOf(a), rectsOf(r));
    // The join has to work across and then down: the middle band becomes 0 to 30 again, after
    // which all three bands have equal columns and collapse into one.
    Region::add(a, a, b);
    EXPECT_EQ(rectsOf(a), std::vector<Rect>{Rect(0, 0, 30, 30)});
}

TEST_F(RegionTest, SubtractingARectangleFromItselfLeavesAnAllZeroBox)
{
    Region a(Rect(3, 4, 30, 40));
    // The result and both operands are the same object, so the operands must not be lost before
    // they have been read.
    Region::sub(a, a, a);
    EXPECT_TRUE(a.isEmpty());
    EXPECT_EQ(a.getBoundingBox(), Rect(0, 0, 0, 0));
    Region b;
    fill(b, {Rect(0, 0, 10, 10), Rect(20, 0, 30, 10)});
    b.sub(Rect(-5, -5, 50, 50));
    EXPECT_TRUE(b.isEmpty());
    EXPECT_EQ(b.getBoundingBox(), Rect(0, 0, 0, 0));
}

TEST_F(RegionTest, IntersectionOfSingleRectanglesIsBoxOnlyAndDisjointIsEmpty)
{
    Region a(Rect(0, 0, 10, 10)), b(Rect(5, 5, 15, 15)), r;
    Region::intersect(r, a, b);
    // Two boxes intersect without any node: left and top are the larger values, 5 and 5, right and
    // bottom the smaller ones, 10 and 10.
    EXPECT_EQ(r.getNodeCount(), 0u);
    EXPECT_EQ(r.getBoundingBox(), Rect(5, 5, 10, 10));

    Region c;
    fill(c, {Rect(100, 100, 110, 110), Rect(120, 100, 130, 110)});
    // Gives the result two nodes beforehand, so that an empty intersection has to throw away old
    // content.
    fill(r, {Rect(1, 1, 2, 2), Rect(3, 3, 4, 4)});
    Region::intersect(r, a, c);
    EXPECT_TRUE(r.isEmpty());
    EXPECT_EQ(r.getBoundingBox(), Rect(0, 0, 0, 0));
    EXPECT_EQ(r.getNodeCount(), 0u);

    // An empty rectangle acts as an empty region.
    c.intersect(Rect(5, 5, 5, 50));
    EXPECT_TRUE(c.isEmpty());
}

TEST_F(RegionTest, AddFastShortcutsAndNewBandInFront)
{
    Region r;
    r.addFast(Rect(0, 0, 10, 10));
    EXPECT_EQ(r.getNodeCount(), 0u);
    EXPECT_EQ(r.getBoundingBox(), Rect(0, 0, 10, 10));
    // Lies wholly inside the single rectangle, so the region stays a plain box and takes no node.
    r.addFast(Rect(2, 2, 5, 5));
    EXPECT_EQ(r.getNodeCount(), 0u);
    EXPECT_EQ(r.getBoundingBox(), Rect(0, 0, 10, 10));
    r.addFast(Rect(3, 3, 3, 9));  // empty: nothing
    EXPECT_EQ(r.getBoundingBox(), Rect(0, 0, 10, 10));

    Region s;
    fill(s, {Rect(0, 10, 10, 20), Rect(20, 10, 30, 20)});
    ASSERT_EQ(s.getNodeCount(), 2u);
    // It touches the band below but matches only one of its two rectangles, so the bands cannot be
    // joined and a new one goes in front.
    s.addFast(Rect(0, 0, 10, 10));
    EXPECT_EQ(rectsOf(s), (std::vector<Rect>{Rect(0, 0, 10, 10), Rect(0, 10, 10, 20), Rect(20, 10, 30, 20)}));
    EXPECT_EQ(s.getBoundingBox(), Rect(0, 0, 30, 20));
}

TEST_F(RegionTest, TestRectAnswersInsideOutsideAndPartly)
{
    Region r;
    fill(r, {Rect(0, 0, 10, 10), Rect(20, 0, 30, 10)});
    EXPECT_EQ(r.testRect(Rect(2, 2, 8, 8)), Region::eInside);
    // Columns 12 to 18 fall in the gap between 10 and 20. The bounding box covers them, so the
    // answer has to come from the nodes.
    EXPECT_EQ(r.testRect(Rect(12, 2, 18, 8)), Region::eOutside);
    EXPECT_EQ(r.testRect(Rect(5, 2, 25, 8)), Region::ePartly);
    EXPECT_EQ(r.testRect(Rect(5, 5, 5, 8)), Region::eOutside);  // empty rectangle
    Region single(Rect(0, 0, 10, 10));
    EXPECT_EQ(single.testRect(Rect(0, 0, 10, 10)), Region::eInside);
    EXPECT_EQ(single.testRect(Rect(5, 5, 15, 8)), Region::ePartly);
    EXPECT_EQ(Region().testRect(Rect(0, 0, 1, 1)), Region::eOutside);
}

TEST_F(RegionTest, MoveByShiftsNodesAndBoxButLeavesEmptyRegionAtZero)
{
    Region e;
    // An empty region keeps the all-zero box; shifting it would break comparisons with Rect().
    e.moveBy(5, 7);
    EXPECT_EQ(e.getBoundingBox(), Rect(0, 0, 0, 0));
    Region r;
    fill(r, {Rect(0, 0, 10, 10), Rect(20, 0, 30, 10)});
    r.moveBy(-3, 4);
    EXPECT_EQ(rectsOf(r), (std::vector<Rect>{Rect(-3, 4, 7, 14), Rect(17, 4, 27, 14)}));
    EXPECT_EQ(r.getBoundingBox(), Rect(-3, 4, 27, 14));
}

TEST_F(RegionTest, CopyReusesNodesAndExpropriateEmptiesTheSource)
{
    Region a, b;
    fill(a, {Rect(0, 0, 10, 10), Rect(20, 0, 30, 10), Rect(0, 20, 5, 25)});
    // The target starts with five nodes and the source has three, so the copy must also get rid of
    // the surplus.
    fill(b, {Rect(0, 0, 1, 1), Rect(2, 0, 3, 1), Rect(4, 0, 5, 1), Rect(6, 0, 7, 1), Rect(8, 0, 9, 1)});
    a.copyTo(b);
    EXPECT_EQ(rectsOf(b), rectsOf(a));
    EXPECT_EQ(b.getNodeCount(), 3u);
    EXPECT_EQ(b.getBoundingBox(), a.getBoundingBox());

    Region c;
    c.expropriate(b);
    EXPECT_EQ(rectsOf(c), rectsOf(a));
    EXPECT_TRUE(b.isEmpty());
    EXPECT_EQ(b.getBoundingBox(), Rect(0, 0, 0, 0));
    Region single(Rect(1, 2, 3, 4));
    // The target still holds three nodes, which have to go when it takes over a region that is
    // only a box.
    c.expropriate(single);
    EXPECT_EQ(c.getNodeCount(), 0u);
    EXPECT_EQ(c.getBoundingBox(), Rect(1, 2, 3, 4));
    EXPECT_TRUE(single.isEmpty());
}

TEST_F(RegionTest, NodesComeFromTheSharedHeapAndHeapCountsUsers)
{
    // SetUp has already counted one user.
    EXPECT_EQ(Region::getInitCount(), 1);
    ASSERT_TRUE(Region::init());
    EXPECT_EQ(Region::getInitCount(), 2);
    Region::deInit();
    EXPECT_TRUE(Region::s_heap.isInitialised());
    {
        // The inner scope ends the region, and returns its nodes, before the last deInit takes the
        // heap away.
        Region r;
        fill(r, {Rect(0, 0, 10, 10), Rect(20, 0, 30, 10)});
        EXPECT_EQ(r.getNodeCount(), 2u);
    }
    Region::deInit();
    EXPECT_FALSE(Region::s_heap.isInitialised());
    Region::deInit();  // below zero is ignored
    EXPECT_EQ(Region::getInitCount(), 0);
    // Without a heap a region cannot take nodes.
    Region r(Rect(0, 0, 10, 10));
    Region s(Rect(5, 5, 20, 20));
    // Constructing r and s needed no nodes, but their union is not one rectangle: rows 0 to 5 span
    // columns 0 to 10 and rows 5 to 10 span 0 to 20. The failed call must leave r unchanged
    // although r is also the result.
    EXPECT_THROW(Region::add(r, r, s), std::bad_alloc);
    EXPECT_EQ(r.getBoundingBox(), Rect(0, 0, 10, 10));
    ASSERT_TRUE(Region::init());
}

namespace {

// Per-pixel oracle on a small grid.
constexpr int kW = 48, kH = 48;
using Bitmap = std::array<bool, kW * kH>;

// Flattens a region into one flag per pixel at y * kW + i. A pixel met twice is a failure, because
// the bitmap alone would hide overlapping rectangles; pixels off the grid are skipped.
Bitmap bitmapOf(const Region& r)
{
    Bitmap b{};
    for (const Rect& x : r)
        for (int y = x.top; y < x.bottom; ++y)
            for (int i = x.left; i < x.right; ++i)
                if (y >= 0 && y < kH && i >= 0 && i < kW) {
                    EXPECT_FALSE(b[y * kW + i]) << "rectangles overlap at " << i << "," << y;
                    b[y * kW + i] = true;
                }
    return b;
}

// The result is never empty and never leaves the grid: a left edge of 47 with width 16 is cut to
// 48, which leaves one column.
Rect randomRect(std::mt19937& rng)
{
    std::uniform_int_distribution<int> c(0, kW - 1), s(1, 16);
    const int l = c(rng), t = c(rng);
    return Rect(l, t, std::min(kW, l + s(rng)), std::min(kH, t + s(rng)));
}

// Mixes both ways of building: the band sweep and the in-place merge.
void randomRegion(std::mt19937& rng, Region& r, Bitmap& bits)
{
    bits = Bitmap{};
    // Zero rectangles is a possible draw, so empty regions take part in the comparison too.
    const int n = std::uniform_int_distribution<int>(0, 7)(rng);
    for (int k = 0; k < n; ++k) {
        const Rect x = randomRect(rng);
        if (rng() & 1) {
            r.addFast(x);
        } else {
            Region one(x);
            Region::add(r, r, one);
        }
        for (int y = x.top; y < x.bottom; ++y)
            for (int i = x.left; i < x.right; ++i)
                bits[y * kW + i] = true;
        expectWellFormed(r);
    }
}

// Expects a rectangle inside the grid, since the index is not checked. With no pixel covered the
// answer is outside, which would also hold for an empty rectangle.
int oracleTest(const Bitmap& bits, const Rect& x)
{
    bool in = false, out = false;
    for (int y = x.top; y < x.bottom; ++y)
        for (int i = x.left; i < x.right; ++i)
            (bits[y * kW + i] ? in : out) = true;
    return !in ? Region::eOutside : (out ? Region::ePartly : Region::eInside);
}

}  // namespace

TEST_F(RegionTest, RandomOperationsMatchAPerPixelOracle)
{
    // The fixed seed makes a failing round repeatable on the same toolchain, and the trace adds
    // the round number to its message.
    std::mt19937 rng(20240611);
    for (int iter = 0; iter < 1500; ++iter) {
        SCOPED_TRACE(iter);
        Region a, b;
        Bitmap ba, bb;
        randomRegion(rng, a, ba);
        randomRegion(rng, b, bb);
        // The inputs are checked first, so that a badly built region is not blamed on the
        // operations below.
        ASSERT_EQ(bitmapOf(a), ba);
        ASSERT_EQ(bitmapOf(b), bb);

        Bitmap u, s, n;
        for (size_t i = 0; i < u.size(); ++i) {
            u[i] = ba[i] || bb[i];
            s[i] = ba[i] && !bb[i];
            n[i] = ba[i] && bb[i];
        }
        // The same result object serves all three operations without being cleared, so each has to
        // replace what the one before left.
        Region r;
        Region::add(r, a, b);
        expectWellFormed(r);
        EXPECT_EQ(bitmapOf(r), u);
        Region::sub(r, a, b);
        expectWellFormed(r);
        EXPECT_EQ(bitmapOf(r), s);
        Region::intersect(r, a, b);
        expectWellFormed(r);
        EXPECT_EQ(bitmapOf(r), n);
        if (r.isEmpty()) {
            EXPECT_EQ(r.getBoundingBox(), Rect());
        }

        // Aliased results.
        Region c;
        a.copyTo(c);
        // Here the result is also the first operand; in the union below it is the second.
        Region::sub(c, c, b);
        EXPECT_EQ(bitmapOf(c), s);
        b.copyTo(c);
        Region::add(c, a, c);
        EXPECT_EQ(bitmapOf(c), u);

        for (int k = 0; k < 4; ++k) {
            const Rect x = randomRect(rng);
            EXPECT_EQ(a.testRect(x), oracleTest(ba, x)) << x.left << "," << x.top << "," << x.right << "," << x.bottom;
        }
    }
}
