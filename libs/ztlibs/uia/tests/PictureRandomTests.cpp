// Random drawing checked pixel by pixel against a plain model of the rules: each operation
// is restated per pixel (which pixels it reaches under clip and origin, and which rule
// composites them), and nothing outside an active clip may change.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <sstream>
#include <vector>

#include "PictureTestSupport.h"

using namespace ZT::UIA;
using namespace ZT::UIA::TEST;
using ZT::GP::Point;
using ZT::GP::Rect;

namespace {

// Rectangles that don't meet give one with left >= right or top >= bottom, so callers have to test
// the result for emptiness.
Rect intersect(const Rect& a, const Rect& b)
{
    return Rect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom));
}

// The model: a copy of the target's pixels, changed by the per-pixel rules.
class Model {
public:
    // Pixels are copied here, but origin, clip and rule are read from the picture at each call.
    // Build the model once the drawing state is set, and run its operation before the real one.
    explicit Model(const Picture& p) : m_p(p), m_px(pixelsOf(p)) {}

    const std::vector<uint32_t>& pixels() const { return m_px; }

    // Whether drawing coordinates (x, y) may be touched under clip c (or only the buffer).
    bool reachable(int64_t x, int64_t y, const Rect* c) const
    {
        // Coordinates are 64-bit so that adding the origin can't overflow. Clip rectangles are in
        // drawing coordinates with right and bottom excluded, while the buffer test needs the
        // origin added: with origin x -3, drawing x 5 is buffer column 2.
        const int64_t px = x + m_p.getOrigin().x, py = y + m_p.getOrigin().y;
        if (px < 0 || py < 0 || px >= m_p.getWidth() || py >= m_p.getHeight())
            return false;
        return !c || (x >= c->left && x < c->right && y >= c->top && y < c->bottom);
    }
    // Does no bounds check, so call it only for coordinates that reachable() has accepted.
    uint32_t& at(int64_t x, int64_t y)
    {
        return m_px[size_t(y + m_p.getOrigin().y) * size_t(m_p.getWidth()) + size_t(x + m_p.getOrigin().x)];
    }
    // Null means no active clip, which leaves the buffer edges as the only limit in reachable().
    const Rect* clip() const { return m_p.isClipActive() ? &m_p.getClipRect() : nullptr; }

    // Plain colours use refLegacyColour under the legacy rule, whereas pixels copied from a
    // picture go through refLegacyCopy in tile().
    void paint(int64_t x, int64_t y, uint32_t colour, const Rect* c)
    {
        if (reachable(x, y, c))
            at(x, y) = m_p.getUseLegacyAlphaCompositing() ? refLegacyColour(colour, at(x, y)) : refExact(colour, at(x, y));
    }

    void fill(int x, int y, int w, int h, uint32_t colour, bool clipped)
    {
        // A colour with alpha 0 leaves the target untouched under both rules.
        if ((colour >> 24) == 0)
            return;
        // The 64-bit end keeps x + w from overflowing, and a zero or negative size runs no
        // iteration.
        for (int64_t yy = y; yy < int64_t(y) + h; ++yy)
            for (int64_t xx = x; xx < int64_t(x) + w; ++xx)
                paint(xx, yy, colour, clipped ? clip() : nullptr);
    }

    // Pixels of the one-pixel line, end point excluded, as the stepping rule gives them.
    static std::vector<std::pair<int, int>> linePixels(int x0, int y0, int x1, int y1)
    {
        std::vector<std::pair<int, int>> out;
        const int dx = x1 - x0, dy = y1 - y0;
        const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
        const int ax = std::abs(dx), ay = std::abs(dy);
        // The longer axis advances one pixel each time and e decides when the other one steps.
        // From (0,0) to (5,2), e starts at 2*2 - 5 = -1 and the pixels are (0,0), (1,0), (2,1),
        // (3,1), (4,2).
        if (ay < ax) {
            int y = y0, e = 2 * ay - ax;
            out.emplace_back(x0, y0);
            for (int x = x0 + sx; x != x1; x += sx) {
                if (e >= 0) {
                    y += sy;
                    e -= 2 * ax;
                }
                e += 2 * ay;
                out.emplace_back(x, y);
            }
        } else if (dy != 0) {
            // Exact diagonals come here too, stepping both axes each time. A line whose two ends
            // coincide matches neither branch and yields no pixels.
            int x = x0, e = 2 * ax - ay;
            out.emplace_back(x0, y0);
            for (int y = y0 + sy; y != y1; y += sy) {
                if (e >= 0) {
                    x += sx;
                    e -= 2 * ay;
                }
                e += 2 * ax;
                out.emplace_back(x, y);
            }
        }
        return out;
    }

    void line(int x0, int y0, int x1, int y1, uint32_t colour)
    {
        if ((colour >> 24) == 0)
            return;
        // Without a clip the area is the buffer in drawing coordinates, but never starting below
        // 0. With origin x 4 it begins at drawing x 0, so buffer columns 0 to 3 stay untouched,
        // although fill() would reach them at x -4 to -1.
        const Rect area = clip() ? *clip()
                                 : Rect(std::max(-m_p.getOrigin().x, 0), std::max(-m_p.getOrigin().y, 0),
                                        m_p.getWidth() - m_p.getOrigin().x, m_p.getHeight() - m_p.getOrigin().y);
        for (auto [x, y] : linePixels(x0, y0, x1, y1))
            paint(x, y, colour, &area);
    }

    void lineAA(int x0, int y0, int x1, int y1, uint32_t colour)
    {
        const Rect& f = m_p.getClipRect();
        // Rejects the whole line when its bounding box misses the active clip.
        if (clip() && (std::max(x0, x1) < f.left || std::min(x0, x1) >= f.right || std::max(y0, y1) < f.top ||
                       std::min(y0, y1) >= f.bottom))
            return;
        const bool yMajor = std::abs(x1 - x0) < std::abs(y1 - y0);
        int a0 = yMajor ? y0 : x0, b0 = yMajor ? x0 : y0, a1 = yMajor ? y1 : x1, b1 = yMajor ? x1 : y1;
        // Ordering the ends along the longer axis makes the result independent of the direction
        // the line is given in. The slope h keeps its sign.
        if (a1 < a0) {
            std::swap(a0, a1);
            std::swap(b0, b1);
        }
        // m is the length along the longer axis, so it is 0 only when both ends coincide, and then
        // nothing is drawn.
        const int m = a1 - a0, h = b1 - b0, alpha = int(colour >> 24);
        if (m <= 0)
            return;
        // Tests against the clip rectangle even when no clip is active. Unlike fill(), a weight of
        // 0 isn't skipped but goes through the compositing rule.
        auto put = [&](int major, int minor, int a) {
            const int x = yMajor ? minor : major, y = yMajor ? major : minor;
            if (x >= f.left && x < f.right && y >= f.top && y < f.bottom)
                paint(x, y, uint32_t(a) << 24 | (colour & 0xFFFFFF), nullptr);
        };
        // End points get about half the alpha, rounded in their favour for odd m: alpha 200 gives
        // 100 for m 4 and 120 for m 5.
        put(a0, b0, alpha * (m - m / 2) / m);
        for (int i = a0 + 1; i < a1; ++i) {
            // w is the minor coordinate scaled by m, so the remainder fr splits the alpha between
            // two neighbours. From (0,0) to (4,1) with alpha 200, i = 1 gives w = 1 and fr = 1:
            // minor 0 gets 150 and minor 1 gets 50. Adding m before the second modulo keeps fr
            // within 0 to m - 1 for negative w.
            const int w = m * b0 + h * (i - a0);
            const int fr = ((w % m) + m) % m;
            put(i, w / m, alpha * (m - fr) / m);
            put(i, w / m + 1, alpha * fr / m);
        }
        put(a1, b1, alpha * (m - m / 2) / m);
    }

    void rectangle(int x, int y, int w, int h, uint32_t colour)
    {
        if (w <= 0 || h <= 0 || (colour >> 24) == 0)
            return;
        // The rows own the corners and the columns leave them out, so a translucent corner is
        // composited once. With w 1 both column loops run over the same pixels and composite them
        // twice, and drawRectangle is held to the same result.
        const Rect* c = clip();
        for (int xx = x; xx < x + w; ++xx)
            paint(xx, y, colour, c);
        // At height 1 the bottom row is the top row, and painting it again would composite it
        // twice.
        if (h >= 2)
            for (int xx = x; xx < x + w; ++xx)
                paint(xx, y + h - 1, colour, c);
        for (int yy = y + 1; yy < y + h - 1; ++yy)
            paint(x, yy, colour, c);
        for (int yy = y + 1; yy < y + h - 1; ++yy)
            paint(x + w - 1, yy, colour, c);
    }

    void invert(int x, int y, int w, int h)
    {
        for (int yy = y; yy < y + h; ++yy)
            for (int xx = x; xx < x + w; ++xx)
                if (reachable(xx, yy, clip()))
                    at(xx, yy) ^= 0x00FFFFFF;
    }

    // Tile (sx, sy, tw, th) of the source over the area, phase anchored at (x, y), under c.
    // A plain copy is one tile of the copy's size.
    void tile(int x, int y, int w, int h, const Picture& src, const std::vector<uint32_t>& srcPixels, int sx, int sy,
              int tw, int th, const Rect* c)
    {
        if (tw <= 0 || th <= 0)
            return;
        for (int64_t yy = y; yy < int64_t(y) + h; ++yy)
            for (int64_t xx = x; xx < int64_t(x) + w; ++xx) {
                if (!reachable(xx, yy, c))
                    continue;
                // The offset from the area's own corner, not from the clip, picks the source
                // pixel, so clipping never shifts the pattern. With x 5, tile width 6 and sx 3,
                // target x 12 reads source column 3 + 7 % 6 = 4, plus the source's origin.
                const int64_t qx = sx + (xx - x) % tw + src.getOrigin().x;
                const int64_t qy = sy + (yy - y) % th + src.getOrigin().y;
                // Where the tile reaches past the source's edge, the target pixel keeps its value.
                if (qx < 0 || qy < 0 || qx >= src.getWidth() || qy >= src.getHeight())
                    continue;
                // Reads a snapshot passed in by the caller, so when a picture is copied onto
                // itself, overlapping areas still see the pixels from before the copy.
                const uint32_t s = srcPixels[size_t(qy) * size_t(src.getWidth()) + size_t(qx)];
                uint32_t& d = at(xx, yy);
                // Without an alpha channel the whole word is copied, alpha byte included.
                // Otherwise the legacy rule applies as soon as either picture asks for it.
                if (!src.hasAlphaChannel())
                    d = s;
                else if (m_p.getUseLegacyAlphaCompositing() || src.getUseLegacyAlphaCompositing())
                    d = refLegacyCopy(s, d);
                else
                    d = refExact(s, d);
            }
    }

    // The picture's clip after setClipRect(r) (active afterwards).
    Rect clipFor(const Rect& r) const
    {
        // Gives the buffer in drawing coordinates, with left and top at least 0. A 20x10 buffer
        // with origin (4, -3) yields 0 to 16 across and 3 to 13 down.
        const Rect area(std::max(-m_p.getOrigin().x, 0), std::max(-m_p.getOrigin().y, 0),
                        m_p.getWidth() - m_p.getOrigin().x, m_p.getHeight() - m_p.getOrigin().y);
        const Rect i = intersect(r, area);
        // An empty result is still handed on as a clip, which is different from the null that
        // means no clip.
        return (area.isEmpty() || i.isEmpty()) ? Rect() : i;
    }

    void stretch(const Rect& t, const Picture& src, unsigned frame, const Rect* clipArg)
    {
        const std::vector<uint32_t> sp = pixelsOf(src);
        const unsigned n = src.getNumAnimations();
        int fx = 0, fy = 0, fw = src.getWidth(), fh = src.getHeight();
        // Frame counts 0 and 1 both mean the whole picture. A frame number past the end takes the
        // last one: width 10 with 3 frames gives fw 3, so frame 4 becomes 2 and starts at column
        // 6.
        if (n > 1) {
            frame = std::min(frame, n - 1);
            if (src.isHorizontalAnimation()) {
                fw /= int(n);
                fx = fw * int(frame);
            } else {
                fh /= int(n);
                fy = fh * int(frame);
            }
        }
        const uint32_t flags = src.getResizableFlags();
        // A picture that can't be resized is put once at its own size. Only the target's top left
        // corner counts, so the frame may extend past its right and bottom edges.
        if (flags == 0) {
            Rect c;
            const Rect* cp = clip();
            if (clipArg) {
                c = clipFor(cp ? intersect(*clipArg, *cp) : *clipArg);
                cp = &c;
            }
            if (n > 1 && (fx >= src.getWidth() || fy >= src.getHeight()))
                return;
            tile(t.left, t.top, fw, fh, src, sp, fx, fy, fw, fh, cp);
            return;
        }
        // Bit 2 enables the left and right borders, bit 1 the top and bottom ones. In a direction
        // without its bit the borders count as 0, so the frame's full extent there is what gets
        // tiled.
        const int L = (flags & 2) ? src.getFixedLeft() : 0, R = (flags & 2) ? src.getFixedRight() : 0;
        const int T = (flags & 1) ? src.getFixedTop() : 0, B = (flags & 1) ? src.getFixedBottom() : 0;
        const int cw = fw - L - R, ch = fh - T - B;
        // If the borders leave no middle in either direction, nothing is drawn, not even the
        // corners.
        if (cw <= 0 || ch <= 0)
            return;
        // The target serves as the clip only when no clip argument is given. An argument replaces
        // it, and the active clip narrows either one.
        const Rect a = clipArg ? *clipArg : t;
        const Rect c = clipFor(clip() ? intersect(a, *clip()) : a);
        // The right and bottom pieces are placed from the target's far edges. If the target is
        // narrower than its borders they overlap the left and top ones: width 5 with borders of 3
        // starts the right piece at offset 2. Translucent pixels then make the order of the pieces
        // count, so keep it row by row, left to right.
        const int xr = t.right - R, yb = t.bottom - B, X0 = t.left, Y0 = t.top;
        auto piece = [&](int x, int y, int w, int h, int sx, int sy, int tw, int th) {
            tile(x, y, w, h, src, sp, sx, sy, tw, th, &c);
        };
        if (T > 0) {
            if (L > 0)
                piece(X0, Y0, L, T, fx, fy, L, T);
            piece(X0 + L, Y0, xr - X0 - L, T, fx + L, fy, cw, T);
            if (R > 0)
                piece(xr, Y0, R, T, fx + L + cw, fy, R, T);
        }
        if (L > 0)
            piece(X0, Y0 + T, L, yb - Y0 - T, fx, fy + T, L, ch);
        // The middle piece repeats its cw by ch tile over whatever space the borders leave, and a
        // negative width or height draws nothing.
        piece(X0 + L, Y0 + T, xr - X0 - L, yb - Y0 - T, fx + L, fy + T, cw, ch);
        if (R > 0)
            piece(xr, Y0 + T, R, yb - Y0 - T, fx + L + cw, fy + T, R, ch);
        if (B > 0) {
            if (L > 0)
                piece(X0, yb, L, B, fx, fy + T + ch, L, B);
            piece(X0 + L, yb, xr - X0 - L, B, fx + L, fy + T + ch, cw, B);
            if (R > 0)
                piece(xr, yb, R, B, fx + L + cw, fy + T + ch, R, B);
        }
    }

private:
    // Held by reference, so the picture must outlive the model.
    const Picture& m_p;
    std::vector<uint32_t> m_px;
};

// Repeats its sequence for a given seed, but the standard leaves the algorithm of
// uniform_int_distribution open, so another standard library may draw different cases from the
// same seed.
class Random {
public:
    explicit Random(uint32_t seed) : m_gen(seed) {}
    // Both ends are included.
    int range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_gen); }
    bool chance(int percent) { return range(0, 99) < percent; }
    uint32_t word() { return std::uniform_int_distribution<uint32_t>()(m_gen); }
    // Alpha 0 and 255 often, as they take their own paths.
    uint32_t colour()
    {
        // Alpha 0 and 255 come up about a quarter of the time each, and the remaining half is
        // spread over 1 to 254.
        const int k = range(0, 3);
        const uint32_t a = k == 0 ? 0 : k == 1 ? 255 : uint32_t(range(1, 254));
        return a << 24 | (word() & 0xFFFFFF);
    }

private:
    std::mt19937 m_gen;
};

void randomPixels(Picture& p, Random& r)
{
    fillPixels(p, [&](int, int) { return r.chance(30) ? 0xFF000000u | r.word() : r.word(); });
}

}  // namespace

// Each round makes one target and three sources, whose pixels and attributes carry over from step
// to step. Every step changes the drawing state at random, runs one operation on the model and
// then on the picture, and compares all pixels.
TEST(PictureRandom, DrawingMatchesThePerPixelModelAndStaysInsideTheClip)
{
    Random r(20261213);
    int operations = 0;
    for (int round = 0; round < 150; ++round) {
        Picture p;
        ASSERT_TRUE(p.setSize(r.range(1, 24), r.range(1, 20), false));
        randomPixels(p, r);
        Picture sources[3];
        for (Picture& s : sources) {
            ASSERT_TRUE(s.setSize(r.range(1, 16), r.range(1, 16), false));
            randomPixels(s, r);
        }
        for (int step = 0; step < 60; ++step, ++operations) {
            // Drawing state: origin, clip, rule.
            if (r.chance(20))
                p.setOrigin(Point(r.range(-6, 6), r.range(-6, 6)));
            // The edges are drawn independently, so the rectangle can be inverted or lie outside
            // the buffer.
            if (r.chance(25))
                p.setClipRect(Rect(r.range(-8, 20), r.range(-8, 20), r.range(-4, 30), r.range(-4, 30)));
            else if (r.chance(10))
                p.resetClipRect();
            p.setUseLegacyAlphaCompositing(r.chance(50));

            const Rect clipBefore = p.getClipRect();
            const bool clipActive = p.isClipActive();
            // Kept apart from the model for the clip check at the end of the step.
            const std::vector<uint32_t> before = pixelsOf(p);
            Model model(p);
            std::ostringstream what;
            // Sizes start at -2 so that zero and negative ones are covered, and positions reach
            // beyond the buffer on all sides.
            const int x = r.range(-10, 26), y = r.range(-10, 22), w = r.range(-2, 30), h = r.range(-2, 26);
            const uint32_t colour = r.colour();
            Picture& src = sources[r.range(0, 2)];
            switch (r.range(0, 8)) {
            case 0:
                what << "fillArea " << x << "," << y << " " << w << "x" << h;
                model.fill(x, y, w, h, colour, true);
                p.fillArea(x, y, w, h, colour);
                break;
            case 1:
                what << "drawLineH/V " << x << "," << y << " " << w;
                if (r.chance(50)) {
                    model.fill(x, y, w, 1, colour, true);
                    p.drawLineH(x, y, w, colour);
                } else {
                    model.fill(x, y, 1, w, colour, true);
                    p.drawLineV(x, y, w, colour);
                }
                break;
            case 2: {
                const int x1 = r.range(-10, 30), y1 = r.range(-10, 26);
                what << "drawLine " << x << "," << y << " " << x1 << "," << y1;
                model.line(x, y, x1, y1, colour);
                p.drawLine(x, y, x1, y1, colour);
                break;
            }
            case 3: {
                const int x1 = r.range(-10, 30), y1 = r.range(-10, 26);
                what << "drawLineAA " << x << "," << y << " " << x1 << "," << y1;
                model.lineAA(x, y, x1, y1, colour);
                p.drawLineAA(x, y, x1, y1, colour);
                break;
            }
            case 4:
                what << "drawRectangle " << x << "," << y << " " << w << "x" << h;
                model.rectangle(x, y, w, h, colour);
                p.drawRectangle(x, y, w, h, colour);
                break;
            case 5:
                what << "invertArea " << x << "," << y << " " << w << "x" << h;
                model.invert(x, y, w, h);
                p.invertArea(x, y, w, h);
                break;
            case 6: {
                const bool self = r.chance(15);
                // When the picture is its own source its attributes are left alone, as changing
                // them would also change the target's drawing state.
                const Picture& s = self ? p : src;
                if (!self) {
                    src.setAlphaChannel(r.chance(70));
                    src.setUseLegacyAlphaCompositing(r.chance(30));
                    src.setOrigin(Point(r.range(-3, 3), r.range(-3, 3)));
                }
                const int sx = r.range(-5, 14), sy = r.range(-5, 14);
                what << "copyArea " << x << "," << y << " " << w << "x" << h << " from " << sx << "," << sy
                     << (self ? " (self)" : "");
                // Has to be taken before copyArea runs, since s may be p itself.
                const std::vector<uint32_t> sp = pixelsOf(s);
                if (w > 0 && h > 0)
                    model.tile(x, y, w, h, s, sp, sx, sy, w, h, model.clip());
                p.copyArea(x, y, w, h, s, sx, sy);
                break;
            }
            default: {
                // An earlier copyArea step may have left an origin on this source, which would
                // shift the frame coordinates.
                src.setOrigin(Point());
                src.setAlphaChannel(r.chance(60));
                src.setUseLegacyAlphaCompositing(r.chance(30));
                src.setNumAnimations(unsigned(r.range(0, 3)));
                src.setHorizontalAnimation(r.chance(50));
                src.setVertResizable(r.chance(70));
                src.setHorzResizable(r.chance(70));
                src.setFixedLeft(r.range(0, 4));
                src.setFixedRight(r.range(0, 4));
                src.setFixedTop(r.range(0, 4));
                src.setFixedBottom(r.range(0, 4));
                const Rect target(x, y, x + r.range(-2, 30), y + r.range(-2, 26));
                const Rect clipArg(r.range(-8, 20), r.range(-8, 20), r.range(-4, 30), r.range(-4, 30));
                const bool withClip = r.chance(40);
                // Goes up to 4 while there are at most 3 frames, so frame numbers past the end are
                // covered.
                const unsigned frame = unsigned(r.range(0, 4));
                what << "putStretched " << target.left << "," << target.top << "-" << target.right << ","
                     << target.bottom << " frame " << frame << (withClip ? " clipped" : "");
                model.stretch(target, src, frame, withClip ? &clipArg : nullptr);
                p.putStretched(target, src, frame, withClip ? &clipArg : nullptr);
                // The clip argument applies to this one call, so the picture's own clip must be
                // back as it was afterwards.
                EXPECT_EQ(p.isClipActive(), clipActive);
                EXPECT_EQ(p.getClipRect(), clipBefore);
                break;
            }
            }
            const std::vector<uint32_t> after = pixelsOf(p);
            if (after != model.pixels()) {
                // Reports only the first differing pixel, then the test ends. The index turns into
                // a position by modulo and division with the width.
                for (size_t i = 0; i < after.size(); ++i)
                    if (after[i] != model.pixels()[i]) {
                        ADD_FAILURE() << "operation " << operations << ": " << what.str() << " origin "
                                      << p.getOrigin().x << "," << p.getOrigin().y << " clip "
                                      << (clipActive ? "on " : "off ") << clipBefore.left << "," << clipBefore.top
                                      << "-" << clipBefore.right << "," << clipBefore.bottom << " legacy "
                                      << p.getUseLegacyAlphaCompositing() << ": pixel " << i % size_t(p.getWidth())
                                      << "," << i / size_t(p.getWidth()) << std::hex << " is " << after[i]
                                      << ", model " << model.pixels()[i];
                        break;
                    }
                return;
            }
            // Compares with the pixels from before the step, not with the model, so a clipping
            // mistake shared by model and picture would still show.
            if (clipActive) {
                for (int py = 0; py < p.getHeight(); ++py)
                    for (int px = 0; px < p.getWidth(); ++px) {
                        // Buffer positions become drawing coordinates by subtracting the origin,
                        // because the clip is given in those.
                        const int dx = px - p.getOrigin().x, dy = py - p.getOrigin().y;
                        const bool inside = dx >= clipBefore.left && dx < clipBefore.right && dy >= clipBefore.top &&
                                            dy < clipBefore.bottom;
                        const size_t i = size_t(py) * size_t(p.getWidth()) + size_t(px);
                        if (!inside && after[i] != before[i]) {
                            ADD_FAILURE() << "operation " << operations << ": " << what.str()
                                          << " changed a pixel outside the clip at " << px << "," << py;
                            return;
                        }
                    }
            }
        }
    }
    // Confirms that all 9000 operations ran.
    EXPECT_EQ(operations, 150 * 60);
}
