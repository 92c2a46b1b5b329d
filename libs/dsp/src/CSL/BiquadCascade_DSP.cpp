#include "BiquadCascade_DSP.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

namespace ZT::DSP::CSL {

namespace {

// Plain IEEE operations per lane; the file is built without contraction into fused multiply-adds,
// so that every path gives the same bits.
typedef double v2d __attribute__((vector_size(16)));
typedef double v4d __attribute__((vector_size(32)));
typedef double v8d __attribute__((vector_size(64)));

#if defined(__x86_64__) && defined(__GNUC__)
#define ZT_CASCADE_X86 1
#define ZT_CASCADE_AVX2 __attribute__((target("avx2")))
#define ZT_CASCADE_AVX512 __attribute__((target("avx512f")))
#else
#define ZT_CASCADE_X86 0
#define ZT_CASCADE_AVX2
#define ZT_CASCADE_AVX512
#endif

constexpr int kLanes = 2 * BiquadCascade::kMaxSections;

// Every section's fields side by side, lane 2k + c for section k of channel c, so that each path
// loads as many sections per vector as it holds.
struct Lanes {
    alignas(64) double b0[kLanes], b1[kLanes], b2[kLanes], a1[kLanes], a2[kLanes];
    alignas(64) double x1[kLanes], x2[kLanes], y1[kLanes], y2[kLanes];
};

// The sections of one run, padded with identity sections (output = input, exactly) to whole
// vectors.
struct Sections {
    Biquad* l[BiquadCascade::kMaxSections];
    Biquad* r[BiquadCascade::kMaxSections];
    int count = 0;
};

constexpr double Biquad::*kFields[] = {&Biquad::b0, &Biquad::b1, &Biquad::b2, &Biquad::a1, &Biquad::a2,
                                       &Biquad::x1, &Biquad::x2, &Biquad::y1, &Biquad::y2};

void load(Lanes& v, const Sections& s) {
    double* const into[] = {v.b0, v.b1, v.b2, v.a1, v.a2, v.x1, v.x2, v.y1, v.y2};
    for (int f = 0; f < 9; ++f)
        for (int k = 0; k < s.count; ++k) {
            into[f][2 * k] = s.l[k]->*kFields[f];
            into[f][2 * k + 1] = s.r[k]->*kFields[f];
        }
}

void store(const Lanes& v, const Sections& s) {
    for (int k = 0; k < s.count; ++k)
        for (int c = 0; c < 2; ++c) {
            Biquad& q = c ? *s.r[k] : *s.l[k];
            q.x1 = v.x1[2 * k + c], q.x2 = v.x2[2 * k + c], q.y1 = v.y1[2 * k + c], q.y2 = v.y2[2 * k + c];
        }
}

// The frames of one call. Iteration i of the staggered run has section k on frame i - k, for
// i = 0 .. frames + lead - 1: the last section's output of iteration i is frame i - lead.
struct Run {
    const float* inL;
    const float* inR;
    float* outL;
    float* outR;
    unsigned int frames, lead;
};

// Iterations begin .. end - 1 through the sections in vectors first .. first + N - 1 (W lanes
// each). The pass's first section takes the input (kFromInput) or hand[i - begin]: the output of
// the pass below as it stood before iteration i. The pass leaves its own last output as it stood
// before iteration i there, or (kToOutput) writes each iteration's output. The vectors stay in
// registers for the whole pass: a path runs as many per pass as its register file holds.
//
// Between the edges every section has a frame at every iteration (lead <= i < frames); at the
// edges (kEdge) only sections k with 0 <= i - k < frames step, the others keep their state.
template <class V, int N, bool kFromInput, bool kToOutput, bool kEdge>
[[gnu::always_inline]] inline void passBody(Lanes& s, int first, v2d* hand, const Run& r, unsigned int begin,
                                            unsigned int end) {
    constexpr int W = int(sizeof(V) / sizeof(double));
    using I = decltype(V{} < V{});
    // Four lanes hold sections a, b as (a left, b left, a right, b right) in the registers, so
    // that a section's input comes from the lane beside it, without crossing the vector's halves;
    // the hand-over lanes (the top section's channels) are then 1 and 3. Memory keeps lane
    // 2k + c.
    constexpr int kLeft = W == 4 ? 1 : W - 2, kRight = W - 1;
    V b0[N], b1[N], b2[N], a1[N], a2[N], x1[N], x2[N], y1[N], y2[N];
#pragma GCC unroll 8
    for (int k = 0; k < N; ++k) {
        const int at = (first + k) * W;
        std::memcpy(&b0[k], s.b0 + at, sizeof(V)), std::memcpy(&b1[k], s.b1 + at, sizeof(V));
        std::memcpy(&b2[k], s.b2 + at, sizeof(V)), std::memcpy(&a1[k], s.a1 + at, sizeof(V));
        std::memcpy(&a2[k], s.a2 + at, sizeof(V)), std::memcpy(&x1[k], s.x1 + at, sizeof(V));
        std::memcpy(&x2[k], s.x2 + at, sizeof(V)), std::memcpy(&y1[k], s.y1 + at, sizeof(V));
        std::memcpy(&y2[k], s.y2 + at, sizeof(V));
        if constexpr (W == 4) {
            for (V* v : {&b0[k], &b1[k], &b2[k], &a1[k], &a2[k], &x1[k], &x2[k], &y1[k], &y2[k]})
                *v = __builtin_shufflevector(*v, *v, 0, 2, 1, 3);
        }
    }
    // Each lane's section, for the edges' masks.
    V pair;
    if constexpr (W == 2)
        pair = V{0, 0};
    else if constexpr (W == 4)
        pair = V{0, 1, 0, 1};
    else
        pair = V{0, 0, 1, 1, 2, 2, 3, 3};
    V section[N];
#pragma GCC unroll 8
    for (int k = 0; k < N; ++k) section[k] = pair + static_cast<double>((first + k) * W / 2);
    // Between the edges, the older samples' terms of the next step are made at the end of each
    // step: a section holds t, x1 and y1 only (x2 and y2 again at the last step), so that more
    // sections fit in the registers.
    V t[N];
    if constexpr (!kEdge) {
#pragma GCC unroll 8
        for (int k = 0; k < N; ++k) t[k] = (b1[k] * x1[k] + b2[k] * x2[k]) - a2[k] * y2[k];
    }
    for (unsigned int i = begin; i < end; ++i) {
        V below = {};
        if constexpr (kFromInput) {
            if (!kEdge || i < r.frames) {
                below[kLeft] = static_cast<double>(r.inL[i]);
                below[kRight] = static_cast<double>(r.inR[i]);
            }
        } else {
            below[kLeft] = hand[i - begin][0];
            below[kRight] = hand[i - begin][1];
        }
        if constexpr (!kToOutput) hand[i - begin] = v2d{y1[N - 1][kLeft], y1[N - 1][kRight]};
        const bool last = i + 1 == end;
        const double newest = static_cast<double>(i), oldest = static_cast<double>(i) - r.frames + 1;
        // From the last vector down, so that each reads the previous iteration's outputs below
        // it: every section takes the last output of the one before it.
#pragma GCC unroll 8
        for (int k = N - 1; k >= 0; --k) {
            // At the edges a vector none of whose sections steps is left as it is.
            if constexpr (kEdge) {
                const long lowest = long(first + k) * (W / 2), highest = lowest + W / 2 - 1;
                if (lowest > long(i) || highest < long(i) - long(r.frames) + 1) continue;
            }
            const V prev = k > 0 ? y1[k - 1] : below;
            V x;
            if constexpr (W == 2)
                x = prev;
            else if constexpr (W == 4)
                x = __builtin_shufflevector(prev, y1[k], 1, 4, 3, 6);
            else
                x = __builtin_shufflevector(prev, y1[k], 6, 7, 8, 9, 10, 11, 12, 13);
            if constexpr (kEdge) {
                const V y = (((b1[k] * x1[k] + b2[k] * x2[k]) - a2[k] * y2[k]) - a1[k] * y1[k]) + b0[k] * x;
                const I on = (section[k] <= newest) & (section[k] >= oldest);
                x2[k] = on ? x1[k] : x2[k];
                x1[k] = on ? x : x1[k];
                y2[k] = on ? y1[k] : y2[k];
                y1[k] = on ? y : y1[k];
            } else {
                const V y = (t[k] - a1[k] * y1[k]) + b0[k] * x;
                if (!last) {
                    t[k] = (b1[k] * x + b2[k] * x1[k]) - a2[k] * y1[k];
                } else {
                    x2[k] = x1[k];
                    y2[k] = y1[k];
                }
                x1[k] = x;
                y1[k] = y;
            }
        }
        if constexpr (kToOutput) {
            if (!kEdge || i >= r.lead) {
                r.outL[i - r.lead] = static_cast<float>(y1[N - 1][kLeft]);
                r.outR[i - r.lead] = static_cast<float>(y1[N - 1][kRight]);
            }
        }
    }
#pragma GCC unroll 8
    for (int k = 0; k < N; ++k) {
        const int at = (first + k) * W;
        if constexpr (W == 4) {
            for (V* v : {&x1[k], &x2[k], &y1[k], &y2[k]}) *v = __builtin_shufflevector(*v, *v, 0, 2, 1, 3);
        }
        std::memcpy(s.x1 + at, &x1[k], sizeof(V)), std::memcpy(s.x2 + at, &x2[k], sizeof(V));
        std::memcpy(s.y1 + at, &y1[k], sizeof(V)), std::memcpy(s.y2 + at, &y2[k], sizeof(V));
    }
}

using PassFn = void (*)(Lanes&, int, v2d*, const Run&, unsigned int, unsigned int);

// Per path: the vectors of a pass between the edges and at them. A pass keeps each vector's t,
// x1 and y1 in registers (x1, x2, y1 and y2 at the edges); more than the register file holds
// were measured slower, in two passes or with state kept in memory, than two passes.
struct Baseline {
    static constexpr int kWidth = 2, kMaxPass = 4, kMaxEdgePass = 4;
    template <int N, bool I, bool O, bool E>
    static void pass(Lanes& s, int first, v2d* hand, const Run& r, unsigned int begin, unsigned int end) {
        passBody<v2d, N, I, O, E>(s, first, hand, r, begin, end);
    }
};

struct AVX2 {
    static constexpr int kWidth = 4, kMaxPass = 4, kMaxEdgePass = 4;
    template <int N, bool I, bool O, bool E>
    ZT_CASCADE_AVX2 static void pass(Lanes& s, int first, v2d* hand, const Run& r, unsigned int begin,
                                     unsigned int end) {
        passBody<v4d, N, I, O, E>(s, first, hand, r, begin, end);
    }
};

struct AVX512 {
    static constexpr int kWidth = 8, kMaxPass = 3, kMaxEdgePass = 3;
    template <int N, bool I, bool O, bool E>
    ZT_CASCADE_AVX512 static void pass(Lanes& s, int first, v2d* hand, const Run& r, unsigned int begin,
                                       unsigned int end) {
        passBody<v8d, N, I, O, E>(s, first, hand, r, begin, end);
    }
};

constexpr int kMaxPass = 4;

// A path's passes of one kind (between the edges, or at the edges) by vector count, and by
// whether they take the input and write the output.
struct Kernel {
    int width;
    int maxPass;
    PassFn fn[kMaxPass][2][2];
};

template <class P, bool E, int N>
constexpr void fill(Kernel& t) {
    if constexpr (N <= (E ? P::kMaxEdgePass : P::kMaxPass)) {
        t.fn[N - 1][0][0] = P::template pass<N, false, false, E>;
        t.fn[N - 1][0][1] = P::template pass<N, false, true, E>;
        t.fn[N - 1][1][0] = P::template pass<N, true, false, E>;
        t.fn[N - 1][1][1] = P::template pass<N, true, true, E>;
        fill<P, E, N + 1>(t);
    }
}

template <class P, bool E>
constexpr Kernel kernelOf() {
    static_assert(P::kMaxPass <= kMaxPass && P::kMaxEdgePass <= kMaxPass);
    Kernel t{P::kWidth, E ? P::kMaxEdgePass : P::kMaxPass, {}};
    fill<P, E, 1>(t);
    return t;
}

// The AVX-512 path masks its edges with the AVX2 passes (GCC lowers the eight-lane masks lane by
// lane before they reach the AVX-512 code), and runs up to four sections, one eight-lane vector
// whose recursion waits on a slower shuffle, on two AVX2 vectors. Every processor with the one
// has the other.
struct Passes {
    Kernel body, edge;
    Kernel few;
    int fewUpTo; // sections
};
constexpr Passes kPasses[] = {
    {kernelOf<Baseline, false>(), kernelOf<Baseline, true>(), kernelOf<Baseline, false>(), 0},
    {kernelOf<AVX2, false>(), kernelOf<AVX2, true>(), kernelOf<AVX2, false>(), 0},
    {kernelOf<AVX512, false>(), kernelOf<AVX2, true>(), kernelOf<AVX2, false>(), 4}};
static_assert(std::size(kPasses) == std::size(BiquadCascade::kPaths));

// Iterations per chunk when the vectors take more than one pass: the passes hand each other a
// chunk's outputs in double.
constexpr unsigned int kChunk = 64;

// Iterations begin .. end - 1 through the sections (a whole number of the kernel's vectors).
void iterate(const Kernel& kn, Lanes& lanes, const Run& r, int sections, unsigned int begin, unsigned int end) {
    if (begin >= end) return;
    const int vectors = sections / (kn.width / 2);
    if (vectors <= kn.maxPass) {
        kn.fn[vectors - 1][1][1](lanes, 0, nullptr, r, begin, end);
        return;
    }
    v2d hand[kChunk];
    const int passes = (vectors + kn.maxPass - 1) / kn.maxPass;
    for (unsigned int c = begin; c < end; c += kChunk) {
        const unsigned int n = std::min(kChunk, end - c);
        for (int p = 0, v = 0; p < passes; ++p) {
            const int N = (vectors - v + (passes - p) - 1) / (passes - p);
            kn.fn[N - 1][v == 0][v + N == vectors](lanes, v, hand, r, c, c + n);
            v += N;
        }
    }
}

void run(const Passes& pp, const float* inL, const float* inR, float* outL, float* outR, Biquad* const* left,
         Biquad* const* right, int count, unsigned int frames) {
    if (frames == 0 || count <= 0 || count > BiquadCascade::kMaxSections) return;
    const Kernel& body = count <= pp.fewUpTo ? pp.few : pp.body;
    const int perVector = body.width / 2;
    Sections s;
    Biquad identityL[BiquadCascade::kMaxSections], identityR[BiquadCascade::kMaxSections];
    for (int k = 0; k < count; ++k) s.l[k] = left[k], s.r[k] = right[k];
    s.count = count;
    for (int k = 0; s.count % perVector != 0; ++k, ++s.count) s.l[s.count] = &identityL[k], s.r[s.count] = &identityR[k];
    const unsigned int lead = static_cast<unsigned int>(s.count - 1);
    const Run r{inL, inR, outL, outR, frames, lead};

    Lanes lanes;
    load(lanes, s);
    // The edges, where the first sections have not started or the last ones still run, step
    // under masks; between them every section steps.
    if (frames > lead) {
        iterate(pp.edge, lanes, r, s.count, 0, lead);
        iterate(body, lanes, r, s.count, lead, frames);
        iterate(pp.edge, lanes, r, s.count, frames, frames + lead);
    } else {
        iterate(pp.edge, lanes, r, s.count, 0, frames + lead);
    }
    store(lanes, s);
}

bool processorRuns(BiquadCascade::Path p) {
#if ZT_CASCADE_X86
    __builtin_cpu_init();
    switch (p) {
    case BiquadCascade::Path::eAVX512: return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f");
    case BiquadCascade::Path::eAVX2: return __builtin_cpu_supports("avx2");
    case BiquadCascade::Path::eBaseline: return true;
    }
    return false;
#else
    return p == BiquadCascade::Path::eBaseline;
#endif
}

// The widest path the processor runs, or a narrower one that ZT_CASCADE_PATH names.
BiquadCascade::Path choose() {
    BiquadCascade::Path widest = BiquadCascade::Path::eBaseline;
    for (BiquadCascade::Path p : BiquadCascade::kPaths)
        if (processorRuns(p)) widest = p;
    if (const char* asked = std::getenv("ZT_CASCADE_PATH"))
        for (BiquadCascade::Path p : BiquadCascade::kPaths)
            if (std::string_view(asked) == BiquadCascade::nameOf(p) && p < widest) return p;
    return widest;
}

// Chosen once, when the library loads; zero (the baseline, correct everywhere) before that.
const BiquadCascade::Path g_chosen = choose();

} // namespace

const char* BiquadCascade::nameOf(Path p) {
    switch (p) {
    case Path::eAVX512: return "avx512";
    case Path::eAVX2: return "avx2";
    case Path::eBaseline: return "baseline";
    }
    return "baseline";
}

BiquadCascade::Path BiquadCascade::path() { return g_chosen; }

bool BiquadCascade::runs(Path p) { return processorRuns(p); }

void BiquadCascade::apply(const float* inL, const float* inR, float* outL, float* outR, Biquad* const* left,
                          Biquad* const* right, int count, unsigned int frames) {
    run(kPasses[static_cast<int>(g_chosen)], inL, inR, outL, outR, left, right, count, frames);
}

void BiquadCascade::applyOn(Path p, const float* inL, const float* inR, float* outL, float* outR,
                            Biquad* const* left, Biquad* const* right, int count, unsigned int frames) {
    run(kPasses[static_cast<int>(p)], inL, inR, outL, outR, left, right, count, frames);
}

} // namespace ZT::DSP::CSL
