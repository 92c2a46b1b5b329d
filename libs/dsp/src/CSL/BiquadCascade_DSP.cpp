#include "BiquadCascade_DSP.h"

#include <iterator>

namespace ZT::DSP::CSL {

namespace {

// Eight double lanes: sections 4p .. 4p + 3 of group p, two lanes (left, right) each.
// Plain IEEE operations per lane, no contraction into fused multiply-adds in any clone.
typedef double v8d __attribute__((vector_size(64)));
typedef double v2d __attribute__((vector_size(16)));

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define ZT_CASCADE_LOOP \
    __attribute__((target_clones("arch=x86-64-v4", "avx2", "default"), optimize("fp-contract=off")))
#else
#define ZT_CASCADE_LOOP
#endif

constexpr int kPerGroup = 4;

struct Group {
    v8d b0, b1, b2, a1, a2;
    v8d x1, x2, y1, y2;
};

// The sections of one run, padded with identity sections (output = input, exactly) to whole
// groups.
struct Sections {
    Biquad* l[BiquadCascade::kMaxSections];
    Biquad* r[BiquadCascade::kMaxSections];
    int count = 0;
};

// A section of both channels in the two lanes, for the frames before and after the stagger.
struct Pair {
    v2d b0, b1, b2, a1, a2;
    v2d x1, x2, y1, y2;
    void from(const Biquad& l, const Biquad& r) {
        b0 = v2d{l.b0, r.b0}, b1 = v2d{l.b1, r.b1}, b2 = v2d{l.b2, r.b2}, a1 = v2d{l.a1, r.a1}, a2 = v2d{l.a2, r.a2};
        x1 = v2d{l.x1, r.x1}, x2 = v2d{l.x2, r.x2}, y1 = v2d{l.y1, r.y1}, y2 = v2d{l.y2, r.y2};
    }
    void to(Biquad& l, Biquad& r) const {
        l.x1 = x1[0], r.x1 = x1[1], l.x2 = x2[0], r.x2 = x2[1], l.y1 = y1[0], r.y1 = y1[1], l.y2 = y2[0], r.y2 = y2[1];
    }
    v2d step(v2d x) {
        const v2d t = (b1 * x1 + b2 * x2) - a2 * y2;
        const v2d y = (t - a1 * y1) + b0 * x;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

void load(Group& g, const Sections& s, int p) {
    static constexpr double Biquad::*kFields[] = {&Biquad::b0, &Biquad::b1, &Biquad::b2, &Biquad::a1, &Biquad::a2,
                                                  &Biquad::x1, &Biquad::x2, &Biquad::y1, &Biquad::y2};
    v8d* const into[] = {&g.b0, &g.b1, &g.b2, &g.a1, &g.a2, &g.x1, &g.x2, &g.y1, &g.y2};
    for (int f = 0; f < 9; ++f)
        for (int k = 0; k < kPerGroup; ++k) {
            (*into[f])[2 * k] = s.l[kPerGroup * p + k]->*kFields[f];
            (*into[f])[2 * k + 1] = s.r[kPerGroup * p + k]->*kFields[f];
        }
}

void store(const Group& g, const Sections& s, int p) {
    for (int k = 0; k < kPerGroup; ++k)
        for (int c = 0; c < 2; ++c) {
            Biquad& q = c ? *s.r[kPerGroup * p + k] : *s.l[kPerGroup * p + k];
            const int lane = 2 * k + c;
            q.x1 = g.x1[lane], q.x2 = g.x2[lane], q.y1 = g.y1[lane], q.y2 = g.y2[lane];
        }
}

// Frames lead .. frames - 1 of the input, section k on frame i - k. On entry every section k
// has run frames 0 .. lead - 1 - k; on return frames up to frames - 1 - k. The last section's
// outputs go to frames 0 .. frames - lead - 1. Reads of the input stay ahead of the writes.
template <int P>
ZT_CASCADE_LOOP void runGroups(const float* inL, const float* inR, float* outL, float* outR, Group* groups,
                               unsigned int lead, unsigned int frames) {
    Group g[P];
#pragma GCC unroll 4
    for (int p = 0; p < P; ++p) g[p] = groups[p];
    for (unsigned int i = lead; i < frames; ++i) {
        // From the last group down, so that each reads the previous frame's outputs below it:
        // every section takes the last output of the one before it (the lowest section of a
        // group the highest of the group below, the first group the input).
#pragma GCC unroll 4
        for (int p = P - 1; p >= 0; --p) {
            v8d below = {};
            if (p > 0) {
                below = g[p - 1].y1;
            } else {
                below[6] = static_cast<double>(inL[i]);
                below[7] = static_cast<double>(inR[i]);
            }
            const v8d x = __builtin_shufflevector(below, g[p].y1, 6, 7, 8, 9, 10, 11, 12, 13);
            const v8d t = (g[p].b1 * g[p].x1 + g[p].b2 * g[p].x2) - g[p].a2 * g[p].y2;
            const v8d y = (t - g[p].a1 * g[p].y1) + g[p].b0 * x;
            g[p].x2 = g[p].x1;
            g[p].x1 = x;
            g[p].y2 = g[p].y1;
            g[p].y1 = y;
        }
        outL[i - lead] = static_cast<float>(g[P - 1].y1[6]);
        outR[i - lead] = static_cast<float>(g[P - 1].y1[7]);
    }
#pragma GCC unroll 4
    for (int p = 0; p < P; ++p) groups[p] = g[p];
}

using GroupsFn = void (*)(const float*, const float*, float*, float*, Group*, unsigned int, unsigned int);
constexpr GroupsFn kGroups[] = {runGroups<1>, runGroups<2>, runGroups<3>};
static_assert(std::size(kGroups) * kPerGroup == BiquadCascade::kMaxSections);

} // namespace

void BiquadCascade::apply(const float* inL, const float* inR, float* outL, float* outR, Biquad* const* left,
                          Biquad* const* right, int count, unsigned int frames) {
    if (frames == 0 || count <= 0 || count > kMaxSections) return;
    Sections s;
    Biquad identityL[kPerGroup - 1], identityR[kPerGroup - 1];
    for (int k = 0; k < count; ++k) s.l[k] = left[k], s.r[k] = right[k];
    s.count = count;
    for (int k = 0; s.count % kPerGroup != 0; ++k, ++s.count) s.l[s.count] = &identityL[k], s.r[s.count] = &identityR[k];
    const unsigned int lead = static_cast<unsigned int>(s.count - 1);

    Pair pairs[kMaxSections];
    for (int k = 0; k < s.count; ++k) pairs[k].from(*s.l[k], *s.r[k]);

    // Too few frames to fill the stagger: frame by frame through every section.
    if (frames < 2 * lead + 2) {
        for (unsigned int i = 0; i < frames; ++i) {
            v2d x = {inL[i], inR[i]};
            for (int k = 0; k < count; ++k) x = pairs[k].step(x);
            outL[i] = static_cast<float>(x[0]);
            outR[i] = static_cast<float>(x[1]);
        }
        for (int k = 0; k < count; ++k) pairs[k].to(*left[k], *right[k]);
        return;
    }

    // Lead-in: section k runs frames 0 .. lead - 1 - k, one section after the other.
    v2d buf[kMaxSections];
    for (unsigned int j = 0; j < lead; ++j) buf[j] = v2d{inL[j], inR[j]};
    for (int k = 0; k < s.count - 1; ++k)
        for (unsigned int j = 0; j + k < lead; ++j) buf[j] = pairs[k].step(buf[j]);
    for (int k = 0; k < s.count; ++k) pairs[k].to(*s.l[k], *s.r[k]);

    Group groups[kMaxSections / kPerGroup];
    const int P = s.count / kPerGroup;
    for (int p = 0; p < P; ++p) load(groups[p], s, p);
    kGroups[P - 1](inL, inR, outL, outR, groups, lead, frames);
    for (int p = 0; p < P; ++p) store(groups[p], s, p);

    // Lead-out: section k runs frames frames - k .. frames - 1, fed by section k - 1's output
    // of frame frames - k (its last output in the staggered run) and its own lead-out.
    for (int k = 0; k < s.count; ++k) pairs[k].from(*s.l[k], *s.r[k]);
    v2d last[kMaxSections];
    for (int k = 0; k < s.count; ++k) last[k] = pairs[k].y1;
    // buf[j] holds frame frames - lead + j.
    for (int k = 1; k < s.count; ++k) {
        const unsigned int first = lead - static_cast<unsigned int>(k);
        buf[first] = last[k - 1];
        for (unsigned int j = first; j < lead; ++j) buf[j] = pairs[k].step(buf[j]);
    }
    for (int k = 0; k < count; ++k) pairs[k].to(*left[k], *right[k]);
    for (unsigned int j = 0; j < lead; ++j) {
        outL[frames - lead + j] = static_cast<float>(buf[j][0]);
        outR[frames - lead + j] = static_cast<float>(buf[j][1]);
    }
}

} // namespace ZT::DSP::CSL
