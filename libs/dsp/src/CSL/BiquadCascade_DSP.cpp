#include "BiquadCascade_DSP.h"

#include <iterator>

namespace ZT::DSP::CSL {

namespace {

// Four double lanes: sections 2p (lanes 0, 1: left, right) and 2p + 1 (lanes 2, 3) of group p.
// Plain IEEE operations per lane, no contraction: the clone for AVX2 has no fused multiply-add.
typedef double v4d __attribute__((vector_size(32)));
typedef double v2d __attribute__((vector_size(16)));
typedef float v2f __attribute__((vector_size(8)));

// With AVX-512 the sixteen more vector registers hold every group's history; no contraction into
// fused multiply-adds in any clone (the outputs are pinned bit for bit).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define ZT_CASCADE_LOOP \
    __attribute__((target_clones("arch=x86-64-v4", "avx2", "default"), optimize("fp-contract=off")))
#else
#define ZT_CASCADE_LOOP
#endif

struct Group {
    v4d b0, b1, b2, a1, a2;
    v4d x1, x2, y1, y2;
};

// The sections of one run: a cascade of an odd count ends in an identity section (its output
// is its input, exactly), so that the groups are full.
struct Sections {
    Biquad* l[BiquadCascade::kMaxSections];
    Biquad* r[BiquadCascade::kMaxSections];
    int count = 0; // even
};

// What the pairwise runner feeds section k: the previous section's output, rounded to float
// where a pair of sections ends (before sections 2, 4, ...).
inline double feed(int k, double y) { return k % 2 == 0 && k > 0 ? static_cast<double>(static_cast<float>(y)) : y; }

void load(Group& g, const Sections& s, int p) {
    const Biquad& l0 = *s.l[2 * p];
    const Biquad& r0 = *s.r[2 * p];
    const Biquad& l1 = *s.l[2 * p + 1];
    const Biquad& r1 = *s.r[2 * p + 1];
    g.b0 = v4d{l0.b0, r0.b0, l1.b0, r1.b0};
    g.b1 = v4d{l0.b1, r0.b1, l1.b1, r1.b1};
    g.b2 = v4d{l0.b2, r0.b2, l1.b2, r1.b2};
    g.a1 = v4d{l0.a1, r0.a1, l1.a1, r1.a1};
    g.a2 = v4d{l0.a2, r0.a2, l1.a2, r1.a2};
    g.x1 = v4d{l0.x1, r0.x1, l1.x1, r1.x1};
    g.x2 = v4d{l0.x2, r0.x2, l1.x2, r1.x2};
    g.y1 = v4d{l0.y1, r0.y1, l1.y1, r1.y1};
    g.y2 = v4d{l0.y2, r0.y2, l1.y2, r1.y2};
}

void store(const Group& g, const Sections& s, int p) {
    Biquad* q[4] = {s.l[2 * p], s.r[2 * p], s.l[2 * p + 1], s.r[2 * p + 1]};
    for (int k = 0; k < 4; ++k) {
        q[k]->x1 = g.x1[k];
        q[k]->x2 = g.x2[k];
        q[k]->y1 = g.y1[k];
        q[k]->y2 = g.y2[k];
    }
}

// Frames lead .. frames - 1 of the input, section k on frame i - k. On entry every section k
// has run frames 0 .. lead - 1 - k; on return frames up to frames - 1 - k. The last section's
// outputs go to frames 0 .. frames - lead - 1. Reads of the input stay ahead of the writes.
template <int P>
ZT_CASCADE_LOOP void runGroups(const float* inL, const float* inR, float* outL, float* outR, Group* groups,
                               unsigned int lead, unsigned int frames) {
    Group g[P];
#pragma GCC unroll 8
    for (int p = 0; p < P; ++p) g[p] = groups[p];
    for (unsigned int i = lead; i < frames; ++i) {
        // From the last group down, so that each reads the previous frame's outputs below it.
#pragma GCC unroll 8
        for (int p = P - 1; p >= 0; --p) {
            // Section 2p takes the group below's upper section, rounded; 2p + 1 this group's lower.
            v2d low;
            if (p > 0) {
                const v2d up = {g[p - 1].y1[2], g[p - 1].y1[3]};
                low = __builtin_convertvector(__builtin_convertvector(up, v2f), v2d);
            } else {
                low = v2d{static_cast<double>(inL[i]), static_cast<double>(inR[i])};
            }
            const v4d x = {low[0], low[1], g[p].y1[0], g[p].y1[1]};
            const v4d y = ((g[p].b0 * x + g[p].b1 * g[p].x1) + g[p].b2 * g[p].x2) - g[p].a1 * g[p].y1 - g[p].a2 * g[p].y2;
            g[p].x2 = g[p].x1;
            g[p].x1 = x;
            g[p].y2 = g[p].y1;
            g[p].y1 = y;
        }
        outL[i - lead] = static_cast<float>(g[P - 1].y1[2]);
        outR[i - lead] = static_cast<float>(g[P - 1].y1[3]);
    }
#pragma GCC unroll 8
    for (int p = 0; p < P; ++p) groups[p] = g[p];
}

using GroupsFn = void (*)(const float*, const float*, float*, float*, Group*, unsigned int, unsigned int);
constexpr GroupsFn kGroups[] = {runGroups<1>, runGroups<2>, runGroups<3>, runGroups<4>, runGroups<5>, runGroups<6>};
static_assert(std::size(kGroups) * 2 == BiquadCascade::kMaxSections);

} // namespace

void BiquadCascade::apply(const float* inL, const float* inR, float* outL, float* outR, Biquad* const* left,
                          Biquad* const* right, int count, unsigned int frames) {
    if (frames == 0 || count <= 0 || count > kMaxSections) return;
    Sections s;
    Biquad identityL, identityR;
    for (int k = 0; k < count; ++k) s.l[k] = left[k], s.r[k] = right[k];
    s.count = count;
    if (count % 2 != 0) s.l[count] = &identityL, s.r[count] = &identityR, s.count = count + 1;
    const unsigned int lead = static_cast<unsigned int>(s.count - 1);

    // Too few frames to fill the stagger: the pairs one after the other.
    if (frames < 2 * lead + 2) {
        const float* srcL = inL;
        const float* srcR = inR;
        int k = 0;
        for (; k + 1 < count; k += 2) {
            Biquad::applyBiquads(srcL, srcR, outL, outR, *left[k], *right[k], *left[k + 1], *right[k + 1], frames);
            srcL = outL, srcR = outR;
        }
        if (k < count) Biquad::applyBiquads(srcL, srcR, outL, outR, *left[k], *right[k], frames);
        return;
    }

    // Lead-in: section k runs frames 0 .. lead - 1 - k, one section after the other.
    double bufL[kMaxSections], bufR[kMaxSections];
    for (unsigned int j = 0; j < lead; ++j) bufL[j] = inL[j], bufR[j] = inR[j];
    for (int k = 0; k < s.count - 1; ++k)
        for (unsigned int j = 0; j + k < lead; ++j) {
            bufL[j] = s.l[k]->tick(feed(k, bufL[j]));
            bufR[j] = s.r[k]->tick(feed(k, bufR[j]));
        }

    Group groups[kMaxSections / 2];
    const int P = s.count / 2;
    for (int p = 0; p < P; ++p) load(groups[p], s, p);
    kGroups[P - 1](inL, inR, outL, outR, groups, lead, frames);
    for (int p = 0; p < P; ++p) store(groups[p], s, p);

    // Lead-out: section k runs frames frames - k .. frames - 1, fed by section k - 1's output
    // of frame frames - k (its last output in the staggered run) and its own lead-out.
    double lastL[kMaxSections], lastR[kMaxSections];
    for (int k = 0; k < s.count; ++k) lastL[k] = s.l[k]->y1, lastR[k] = s.r[k]->y1;
    // bufL[j] holds frame frames - lead + j.
    for (int k = 1; k < s.count; ++k) {
        const unsigned int first = lead - static_cast<unsigned int>(k);
        bufL[first] = lastL[k - 1], bufR[first] = lastR[k - 1];
        for (unsigned int j = first; j < lead; ++j) {
            bufL[j] = s.l[k]->tick(feed(k, bufL[j]));
            bufR[j] = s.r[k]->tick(feed(k, bufR[j]));
        }
    }
    for (unsigned int j = 0; j < lead; ++j) {
        outL[frames - lead + j] = static_cast<float>(bufL[j]);
        outR[frames - lead + j] = static_cast<float>(bufR[j]);
    }
}

} // namespace ZT::DSP::CSL
