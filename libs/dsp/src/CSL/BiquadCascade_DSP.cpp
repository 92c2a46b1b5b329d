#include "BiquadCascade_DSP.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <string_view>
#include <utility>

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

// Iterations begin .. end - 1 between the edges (lead <= i < frames, where every section has a
// frame at every iteration) through the sections in vectors first .. first + N - 1 (W lanes
// each). The pass's first section takes the input (kFromInput) or hand[i - begin]: the output of
// the pass below as it stood before iteration i. The pass leaves its own last output as it stood
// before iteration i there, or (kToOutput) writes each iteration's output. The vectors stay in
// registers for the whole pass: a path runs as many per pass as its register file holds.
template <class V, int N, bool kFromInput, bool kToOutput>
[[gnu::always_inline]] inline void passBody(Lanes& s, int first, v2d* hand, const Run& r, unsigned int begin,
                                            unsigned int end) {
    constexpr int W = int(sizeof(V) / sizeof(double));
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
    // The older samples' terms of the next step are made at the end of each step: a section
    // holds t, x1 and y1 only (x2 and y2 again at the last step), so that more sections fit in
    // the registers.
    V t[N];
#pragma GCC unroll 8
    for (int k = 0; k < N; ++k) t[k] = (b1[k] * x1[k] + b2[k] * x2[k]) - a2[k] * y2[k];
    for (unsigned int i = begin; i < end; ++i) {
        V below = {};
        if constexpr (kFromInput) {
            below[kLeft] = static_cast<double>(r.inL[i]);
            below[kRight] = static_cast<double>(r.inR[i]);
        } else {
            below[kLeft] = hand[i - begin][0];
            below[kRight] = hand[i - begin][1];
        }
        if constexpr (!kToOutput) hand[i - begin] = v2d{y1[N - 1][kLeft], y1[N - 1][kRight]};
        const bool last = i + 1 == end;
        // From the last vector down, so that each reads the previous iteration's outputs below
        // it: every section takes the last output of the one before it.
#pragma GCC unroll 8
        for (int k = N - 1; k >= 0; --k) {
            const V prev = k > 0 ? y1[k - 1] : below;
            V x;
            if constexpr (W == 2)
                x = prev;
            else if constexpr (W == 4)
                x = __builtin_shufflevector(prev, y1[k], 1, 4, 3, 6);
            else
                x = __builtin_shufflevector(prev, y1[k], 6, 7, 8, 9, 10, 11, 12, 13);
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
        if constexpr (kToOutput) {
            r.outL[i - r.lead] = static_cast<float>(y1[N - 1][kLeft]);
            r.outR[i - r.lead] = static_cast<float>(y1[N - 1][kRight]);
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

#if ZT_CASCADE_X86
// Nine to twelve sections on five or six AVX2 vectors in one pass between the edges. GCC spills
// such a loop's recursion to the stack, where each step waits on a store and a load. Here every
// vector's y1 and t stay in the sixteen registers (ymm0-5, ymm6-11); b2 x, made a step early,
// goes through memory with the coefficients (the top vector's stays in ymm14); ymm12 and ymm13
// hold a product and the step's x, ymm15 the frame's input. Vector k holds sections 2k and 2k + 1
// in passBody's register order (2k left, 2k + 1 left, 2k right, 2k + 1 right). The operations are
// those of passBody, one for one, so the bits are the same. Memory reads (five coefficients and b2
// x1 per vector, at most two a cycle on the processors measured) bound the loop more than its
// arithmetic does.
struct alignas(32) WideVector {
    v4d b0, b1, b2, a1, a2, p, y1, t; // p: b2 x1
};
static_assert(sizeof(WideVector) == 256);

// One vector's step: Y, T its registers, PREV the register below it (its lanes 1 and 3 are the
// input of section 2k), IMM the shuffle that makes x of them and Y, K its block, P where b2 x1 is
// and goes (memory, or ymm14 for the top vector).
#define ZT_WIDE_STEP(K, Y, T, PREV, IMM, P)                                                        \
    "vshufpd $" #IMM ", %%ymm" #Y ", %%ymm" #PREV ", %%ymm13\n\t" /* x */                         \
    "vmulpd " #K "*256+96(%[v]), %%ymm" #Y ", %%ymm12\n\t"         /* a1 y1 */                    \
    "vsubpd %%ymm12, %%ymm" #T ", %%ymm" #T "\n\t"                 /* t - a1 y1 */                \
    "vmulpd " #K "*256+128(%[v]), %%ymm" #Y ", %%ymm12\n\t"        /* a2 y1 */                    \
    "vmulpd " #K "*256(%[v]), %%ymm13, %%ymm" #Y "\n\t"            /* b0 x */                     \
    "vaddpd %%ymm" #Y ", %%ymm" #T ", %%ymm" #Y "\n\t"             /* y */                        \
    "vmulpd " #K "*256+32(%[v]), %%ymm13, %%ymm" #T "\n\t"         /* b1 x */                     \
    "vaddpd " P ", %%ymm" #T ", %%ymm" #T "\n\t"                   /* b1 x + b2 x1 */             \
    "vsubpd %%ymm12, %%ymm" #T ", %%ymm" #T "\n\t"                 /* the next t */
#define ZT_WIDE_KEEP(K) /* b2 x, the next b2 x1 */                                                 \
    "vmulpd " #K "*256+64(%[v]), %%ymm13, %%ymm13\n\t"                                            \
    "vmovapd %%ymm13, " #K "*256+160(%[v])\n\t"
#define ZT_WIDE_KEEP_TOP(K) "vmulpd " #K "*256+64(%[v]), %%ymm13, %%ymm14\n\t"
#define ZT_WIDE_P(K) #K "*256+160(%[v])"

#define ZT_WIDE_LOAD(K, Y, T)                                                                      \
    "vmovapd " #K "*256+192(%[v]), %%ymm" #Y "\n\t"                                                \
    "vmovapd " #K "*256+224(%[v]), %%ymm" #T "\n\t"
#define ZT_WIDE_SAVE(K, Y, T)                                                                      \
    "vmovapd %%ymm" #Y ", " #K "*256+192(%[v])\n\t"                                                \
    "vmovapd %%ymm" #T ", " #K "*256+224(%[v])\n\t"

// The frame's input in double as (left, 0, right, 0); vector 0's shuffle takes lanes 0 and 2.
#define ZT_WIDE_INPUT                                                                              \
    "vmovss (%[il],%[i],4), %%xmm15\n\t"                                                          \
    "vinsertps $0x20, (%[ir],%[i],4), %%xmm15, %%xmm15\n\t"                                      \
    "vcvtps2pd %%xmm15, %%ymm15\n\t"
// The top section's output (the top vector's lanes 1 and 3), rounded to float.
#define ZT_WIDE_OUTPUT(Y)                                                                          \
    "vcvtpd2ps %%ymm" #Y ", %%xmm12\n\t"                                                          \
    "vextractps $1, %%xmm12, (%[ol],%[i],4)\n\t"                                                  \
    "vextractps $3, %%xmm12, (%[orr],%[i],4)\n\t"

#define ZT_WIDE_CLOBBERS                                                                           \
    "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11",  \
        "xmm12", "xmm13", "xmm14", "xmm15", "memory", "cc"

// Iterations i = -n .. -1 of the ends the pointers mark (n > 0).
template <int N>
ZT_CASCADE_AVX2 void wideSteps(WideVector* v, const float* il, const float* ir, float* ol, float* orr, long n) {
    static_assert(N == 5 || N == 6);
    long i = -n;
    if constexpr (N == 6) {
        asm volatile(ZT_WIDE_LOAD(0, 0, 6) ZT_WIDE_LOAD(1, 1, 7) ZT_WIDE_LOAD(2, 2, 8) ZT_WIDE_LOAD(3, 3, 9)
                         ZT_WIDE_LOAD(4, 4, 10) ZT_WIDE_LOAD(5, 5, 11) "vmovapd 5*256+160(%[v]), %%ymm14\n\t"
                     "1:\n\t" ZT_WIDE_INPUT ZT_WIDE_STEP(5, 5, 11, 4, 5, "%%ymm14") ZT_WIDE_KEEP_TOP(5)
                         ZT_WIDE_STEP(4, 4, 10, 3, 5, ZT_WIDE_P(4)) ZT_WIDE_KEEP(4)
                         ZT_WIDE_STEP(3, 3, 9, 2, 5, ZT_WIDE_P(3)) ZT_WIDE_KEEP(3)
                         ZT_WIDE_STEP(2, 2, 8, 1, 5, ZT_WIDE_P(2)) ZT_WIDE_KEEP(2)
                         ZT_WIDE_STEP(1, 1, 7, 0, 5, ZT_WIDE_P(1)) ZT_WIDE_KEEP(1)
                         ZT_WIDE_STEP(0, 0, 6, 15, 0, ZT_WIDE_P(0)) ZT_WIDE_KEEP(0) ZT_WIDE_OUTPUT(5)
                     "add $1, %[i]\n\t"
                     "jnz 1b\n\t" ZT_WIDE_SAVE(0, 0, 6) ZT_WIDE_SAVE(1, 1, 7) ZT_WIDE_SAVE(2, 2, 8)
                         ZT_WIDE_SAVE(3, 3, 9) ZT_WIDE_SAVE(4, 4, 10) ZT_WIDE_SAVE(5, 5, 11)
                             "vmovapd %%ymm14, 5*256+160(%[v])\n\t"
                     : [i] "+r"(i)
                     : [v] "r"(v), [il] "r"(il), [ir] "r"(ir), [ol] "r"(ol), [orr] "r"(orr)
                     : ZT_WIDE_CLOBBERS);
    } else {
        asm volatile(ZT_WIDE_LOAD(0, 0, 6) ZT_WIDE_LOAD(1, 1, 7) ZT_WIDE_LOAD(2, 2, 8) ZT_WIDE_LOAD(3, 3, 9)
                         ZT_WIDE_LOAD(4, 4, 10) "vmovapd 4*256+160(%[v]), %%ymm14\n\t"
                     "1:\n\t" ZT_WIDE_INPUT ZT_WIDE_STEP(4, 4, 10, 3, 5, "%%ymm14") ZT_WIDE_KEEP_TOP(4)
                         ZT_WIDE_STEP(3, 3, 9, 2, 5, ZT_WIDE_P(3)) ZT_WIDE_KEEP(3)
                         ZT_WIDE_STEP(2, 2, 8, 1, 5, ZT_WIDE_P(2)) ZT_WIDE_KEEP(2)
                         ZT_WIDE_STEP(1, 1, 7, 0, 5, ZT_WIDE_P(1)) ZT_WIDE_KEEP(1)
                         ZT_WIDE_STEP(0, 0, 6, 15, 0, ZT_WIDE_P(0)) ZT_WIDE_KEEP(0) ZT_WIDE_OUTPUT(4)
                     "add $1, %[i]\n\t"
                     "jnz 1b\n\t" ZT_WIDE_SAVE(0, 0, 6) ZT_WIDE_SAVE(1, 1, 7) ZT_WIDE_SAVE(2, 2, 8)
                         ZT_WIDE_SAVE(3, 3, 9) ZT_WIDE_SAVE(4, 4, 10) "vmovapd %%ymm14, 4*256+160(%[v])\n\t"
                     : [i] "+r"(i)
                     : [v] "r"(v), [il] "r"(il), [ir] "r"(ir), [ol] "r"(ol), [orr] "r"(orr)
                     : ZT_WIDE_CLOBBERS);
    }
}

// One field of four sections as the lanes of a vector (the field fixed at compile time, so that
// each lane is one load).
template <double Biquad::*F>
[[gnu::always_inline]] inline void lanesOf(v4d& v, const Biquad* const (&q)[4]) {
    v = v4d{q[0]->*F, q[1]->*F, q[2]->*F, q[3]->*F};
}

// The state of a whole run in the registers' lane order, the history as the difference equation
// keeps it.
template <int N>
struct WideState {
    v4d b0[N], b1[N], b2[N], a1[N], a2[N], x1[N], x2[N], y1[N], y2[N];
};

// The lanes of one of a vector's two sections take their stepped values: lanes 0 and 2 (section
// 2k, kLower) or 1 and 3.
template <bool kLower>
[[gnu::always_inline]] inline void stepLanes(v4d& v, const v4d& stepped) {
    v = kLower ? __builtin_shufflevector(stepped, v, 0, 5, 2, 7) : __builtin_shufflevector(v, stepped, 0, 5, 2, 7);
}

// At an edge iteration D (the D-th from the start, or from the end), vector K steps the sections
// that have a frame: at the start those up to D, at the end those after D. Which ones is known at
// compile time, so the edges run without a branch. The difference equation as passBody takes it.
template <int N, bool kStart, int D, int K>
[[gnu::always_inline]] inline void wideEdgeStep(WideState<N>& w, const v4d& below) {
    constexpr bool low = kStart ? 2 * K <= D : 2 * K > D, high = kStart ? 2 * K + 1 <= D : 2 * K + 1 > D;
    if constexpr (low || high) {
        v4d prev;
        if constexpr (K > 0)
            prev = w.y1[K - 1];
        else
            prev = below;
        const v4d x = __builtin_shufflevector(prev, w.y1[K], 1, 4, 3, 6);
        const v4d y = (((w.b1[K] * w.x1[K] + w.b2[K] * w.x2[K]) - w.a2[K] * w.y2[K]) - w.a1[K] * w.y1[K]) + w.b0[K] * x;
        if constexpr (low && high) {
            w.x2[K] = w.x1[K], w.x1[K] = x, w.y2[K] = w.y1[K], w.y1[K] = y;
        } else { // each shift reads the older field before that is stepped
            stepLanes<low>(w.x2[K], w.x1[K]), stepLanes<low>(w.x1[K], x);
            stepLanes<low>(w.y2[K], w.y1[K]), stepLanes<low>(w.y1[K], y);
        }
    }
}

template <int N, bool kStart, int D, int... Ks>
[[gnu::always_inline]] inline void wideEdgeIteration(WideState<N>& w, const Run& r, unsigned int i,
                                                     std::integer_sequence<int, Ks...>) {
    // Section 0 has a frame only at the start.
    const v4d below = {0.0, kStart ? static_cast<double>(r.inL[i]) : 0.0, 0.0,
                       kStart ? static_cast<double>(r.inR[i]) : 0.0};
    // From the top down, so that each vector reads the previous iteration's outputs below it.
    (wideEdgeStep<N, kStart, D, N - 1 - Ks>(w, below), ...);
    // The start's iterations come before the first output, the end's each give one.
    if constexpr (!kStart) {
        r.outL[i - r.lead] = static_cast<float>(w.y1[N - 1][1]);
        r.outR[i - r.lead] = static_cast<float>(w.y1[N - 1][3]);
    }
}

template <int N, bool kStart, int... Ds>
[[gnu::always_inline]] inline void wideEdge(WideState<N>& w, const Run& r, unsigned int first,
                                            std::integer_sequence<int, Ds...>) {
    (wideEdgeIteration<N, kStart, Ds>(w, r, first + Ds, std::make_integer_sequence<int, N>{}), ...);
}

// Iterations lead .. frames - 1 of 2N sections (five or six vectors): all but the last two in
// wideSteps, those as passBody takes them.
template <int N>
ZT_CASCADE_AVX2 void wideBodyAVX2(WideState<N>& w, const Run& r) {
    WideVector v[N];
    for (int k = 0; k < N; ++k) {
        WideVector& q = v[k];
        q.b0 = w.b0[k], q.b1 = w.b1[k], q.b2 = w.b2[k], q.a1 = w.a1[k], q.a2 = w.a2[k], q.y1 = w.y1[k];
        q.t = (q.b1 * w.x1[k] + q.b2 * w.x2[k]) - q.a2 * w.y2[k];
        q.p = q.b2 * w.x1[k];
    }
    unsigned int i = r.lead;
    if (r.frames - r.lead > 2) {
        const unsigned int stop = r.frames - 2;
        wideSteps<N>(v, r.inL + stop, r.inR + stop, r.outL + stop - r.lead, r.outR + stop - r.lead,
                     long(stop - r.lead));
        i = stop;
    }
    for (; i < r.frames; ++i) {
        const bool last = i + 1 == r.frames;
        const v4d below = {0.0, static_cast<double>(r.inL[i]), 0.0, static_cast<double>(r.inR[i])};
        for (int k = N - 1; k >= 0; --k) {
            WideVector& q = v[k];
            const v4d x = __builtin_shufflevector(k > 0 ? v[k - 1].y1 : below, q.y1, 1, 4, 3, 6);
            const v4d y = (q.t - q.a1 * q.y1) + q.b0 * x;
            if (!last) {
                q.t = (q.b1 * x + q.p) - q.a2 * q.y1;
                q.p = q.b2 * x;
            } else {
                w.x2[k] = w.x1[k];
                w.y2[k] = q.y1;
            }
            w.x1[k] = x;
            q.y1 = y;
        }
        r.outL[i - r.lead] = static_cast<float>(v[N - 1].y1[1]);
        r.outR[i - r.lead] = static_cast<float>(v[N - 1].y1[3]);
    }
    for (int k = 0; k < N; ++k) w.y1[k] = v[k].y1;
}

// The same on AVX-512 vectors (N even), through passBody in memory's lane order.
template <int N>
ZT_CASCADE_AVX512 void wideBodyAVX512(WideState<N>& w, const Run& r) {
    static_assert(N % 2 == 0);
    Lanes lanes;
    double* const fields[] = {lanes.b0, lanes.b1, lanes.b2, lanes.a1, lanes.a2, lanes.x1, lanes.x2, lanes.y1, lanes.y2};
    v4d* const from[] = {w.b0, w.b1, w.b2, w.a1, w.a2, w.x1, w.x2, w.y1, w.y2};
    for (int f = 0; f < 9; ++f)
        for (int k = 0; k < N; ++k) {
            const v4d q = __builtin_shufflevector(from[f][k], from[f][k], 0, 2, 1, 3);
            std::memcpy(fields[f] + 4 * k, &q, sizeof q);
        }
    passBody<v8d, N / 2, true, true>(lanes, 0, nullptr, r, r.lead, r.frames);
    for (int f = 5; f < 9; ++f)
        for (int k = 0; k < N; ++k) {
            v4d q;
            std::memcpy(&q, fields[f] + 4 * k, sizeof q);
            from[f][k] = __builtin_shufflevector(q, q, 0, 2, 1, 3);
        }
}

// A whole call of 2N sections (five or six AVX2 vectors) longer than its lead: the state gathered
// from the sections into the registers' lane order, the edges, the iterations between them on the
// path's body, the state put back.
template <int N, void (*kBody)(WideState<N>&, const Run&)>
ZT_CASCADE_AVX2 void wideRun(const Sections& s, const Run& r) {
    WideState<N> w;
    for (int k = 0; k < N; ++k) {
        const Biquad* const q[4] = {s.l[2 * k], s.l[2 * k + 1], s.r[2 * k], s.r[2 * k + 1]};
        lanesOf<&Biquad::b0>(w.b0[k], q), lanesOf<&Biquad::b1>(w.b1[k], q), lanesOf<&Biquad::b2>(w.b2[k], q);
        lanesOf<&Biquad::a1>(w.a1[k], q), lanesOf<&Biquad::a2>(w.a2[k], q);
        lanesOf<&Biquad::x1>(w.x1[k], q), lanesOf<&Biquad::x2>(w.x2[k], q);
        lanesOf<&Biquad::y1>(w.y1[k], q), lanesOf<&Biquad::y2>(w.y2[k], q);
    }
    constexpr auto kLead = std::make_integer_sequence<int, 2 * N - 1>{};
    wideEdge<N, true>(w, r, 0, kLead);
    kBody(w, r);
    wideEdge<N, false>(w, r, r.frames, kLead);
    for (int k = 0; k < N; ++k)
        for (int j = 0; j < 2; ++j) {
            Biquad* const to[] = {s.l[2 * k + j], s.r[2 * k + j]};
            for (int c = 0; c < 2; ++c) {
                to[c]->x1 = w.x1[k][2 * c + j], to[c]->x2 = w.x2[k][2 * c + j];
                to[c]->y1 = w.y1[k][2 * c + j], to[c]->y2 = w.y2[k][2 * c + j];
            }
        }
}
#endif

using PassFn = void (*)(Lanes&, int, v2d*, const Run&, unsigned int, unsigned int);

// Vector k of a field, in memory's lane order (by reference: no vector crosses a call boundary
// outside the paths' target code).
template <class V>
[[gnu::always_inline]] inline const V& get(V& v, const double* field, int k) {
    std::memcpy(&v, field + k * int(sizeof(V) / sizeof(double)), sizeof v);
    return v;
}

template <class V>
[[gnu::always_inline]] inline void put(double* field, int k, const V& v) {
    std::memcpy(field + k * int(sizeof(V) / sizeof(double)), &v, sizeof v);
}

// The edges: iterations where the first sections have not started (i < lead) or the last ones
// still run (i >= frames). Only sections k with 0 <= i - k < frames step; a vector none of whose
// sections steps is skipped, and one that steps in part keeps the other sections' lanes as they
// were. The edges are few iterations, most of them of few vectors: the state stays in memory, in
// its own lane order (section k's channels side by side), and each step is the difference
// equation as the passes take it.
template <class V>
[[gnu::always_inline]] inline void edgeBody(Lanes& s, int sections, const Run& r, unsigned int begin,
                                            unsigned int end) {
    constexpr int W = int(sizeof(V) / sizeof(double)), kPer = W / 2;
    using I = decltype(V{} < V{});
    V pair; // each lane's section within its vector
    for (int l = 0; l < W; ++l) pair[l] = l / 2;
    for (unsigned int i = begin; i < end; ++i) {
        const long newest = std::min<long>(i, sections - 1), oldest = std::max<long>(0, long(i) - long(r.frames) + 1);
        V below = {};
        if (i < r.frames) below[W - 2] = static_cast<double>(r.inL[i]), below[W - 1] = static_cast<double>(r.inR[i]);
        // From the top down, so that each vector reads the previous iteration's outputs below it.
        for (int k = int(newest / kPer); k >= int(oldest / kPer); --k) {
            V y1, x1, y2, x2, prev = below, b0, b1, b2, a1, a2;
            get(y1, s.y1, k), get(x1, s.x1, k), get(y2, s.y2, k), get(x2, s.x2, k);
            if (k > 0) get(prev, s.y1, k - 1);
            get(b0, s.b0, k), get(b1, s.b1, k), get(b2, s.b2, k), get(a1, s.a1, k), get(a2, s.a2, k);
            V x;
            if constexpr (W == 2)
                x = prev;
            else
                x = __builtin_shufflevector(prev, y1, 2, 3, 4, 5);
            const V y = (((b1 * x1 + b2 * x2) - a2 * y2) - a1 * y1) + b0 * x;
            if (long(k) * kPer >= oldest && long(k) * kPer + kPer - 1 <= newest) {
                put(s.x2, k, x1), put(s.x1, k, x), put(s.y2, k, y1), put(s.y1, k, y);
            } else {
                const V section = pair + static_cast<double>(k * kPer);
                const I on = (section >= static_cast<double>(oldest)) & (section <= static_cast<double>(newest));
                put(s.x2, k, on ? x1 : x2), put(s.x1, k, on ? x : x1);
                put(s.y2, k, on ? y1 : y2), put(s.y1, k, on ? y : y1);
            }
        }
        if (i >= r.lead) {
            const int top = 2 * (sections - 1);
            r.outL[i - r.lead] = static_cast<float>(s.y1[top]);
            r.outR[i - r.lead] = static_cast<float>(s.y1[top + 1]);
        }
    }
}

using EdgeFn = void (*)(Lanes&, int, const Run&, unsigned int, unsigned int);

void edgesBaseline(Lanes& s, int sections, const Run& r, unsigned int begin, unsigned int end) {
    edgeBody<v2d>(s, sections, r, begin, end);
}

ZT_CASCADE_AVX2 void edgesAVX2(Lanes& s, int sections, const Run& r, unsigned int begin, unsigned int end) {
    edgeBody<v4d>(s, sections, r, begin, end);
}

struct Baseline {
    static constexpr int kWidth = 2, kMaxPass = 4;
    template <int N, bool I, bool O>
    static void pass(Lanes& s, int first, v2d* hand, const Run& r, unsigned int begin, unsigned int end) {
        passBody<v2d, N, I, O>(s, first, hand, r, begin, end);
    }
};

struct AVX2 {
    static constexpr int kWidth = 4, kMaxPass = 4;
    template <int N, bool I, bool O>
    ZT_CASCADE_AVX2 static void pass(Lanes& s, int first, v2d* hand, const Run& r, unsigned int begin,
                                     unsigned int end) {
        passBody<v4d, N, I, O>(s, first, hand, r, begin, end);
    }
};

struct AVX512 {
    static constexpr int kWidth = 8, kMaxPass = 3;
    template <int N, bool I, bool O>
    ZT_CASCADE_AVX512 static void pass(Lanes& s, int first, v2d* hand, const Run& r, unsigned int begin,
                                       unsigned int end) {
        passBody<v8d, N, I, O>(s, first, hand, r, begin, end);
    }
};

constexpr int kMaxPass = 4;

// A path's passes between the edges by vector count, and by whether they take the input and
// write the output.
struct Kernel {
    int width;
    int maxPass;
    PassFn fn[kMaxPass][2][2];
};

template <class P, int N>
constexpr void fill(Kernel& t) {
    if constexpr (N <= P::kMaxPass) {
        t.fn[N - 1][0][0] = P::template pass<N, false, false>;
        t.fn[N - 1][0][1] = P::template pass<N, false, true>;
        t.fn[N - 1][1][0] = P::template pass<N, true, false>;
        t.fn[N - 1][1][1] = P::template pass<N, true, true>;
        fill<P, N + 1>(t);
    }
}

template <class P>
constexpr Kernel kernelOf() {
    static_assert(P::kMaxPass <= kMaxPass);
    Kernel t{P::kWidth, P::kMaxPass, {}};
    fill<P, 1>(t);
    return t;
}

// The AVX-512 path steps its edges with the AVX2 code (GCC lowers eight-lane masks lane by lane),
// and runs up to four sections, one eight-lane vector whose recursion waits on a slower shuffle,
// on two AVX2 vectors. Every processor with the one has the other. wide: the whole run of ten or
// twelve sections (with the pads) longer than their lead, when the path has one.
using WideFn = void (*)(const Sections&, const Run&);
struct Passes {
    Kernel body;
    EdgeFn edges;
    Kernel few;
    int fewUpTo; // sections
    WideFn wide[2];
};
#if ZT_CASCADE_X86
constexpr WideFn kWideAVX2[2] = {wideRun<5, wideBodyAVX2<5>>, wideRun<6, wideBodyAVX2<6>>};
constexpr WideFn kWideAVX512[2] = {nullptr, wideRun<6, wideBodyAVX512<6>>};
#else
constexpr WideFn kWideAVX2[2] = {nullptr, nullptr}, kWideAVX512[2] = {nullptr, nullptr};
#endif
constexpr Passes kPasses[] = {{kernelOf<Baseline>(), edgesBaseline, kernelOf<Baseline>(), 0, {nullptr, nullptr}},
                              {kernelOf<AVX2>(), edgesAVX2, kernelOf<AVX2>(), 0, {kWideAVX2[0], kWideAVX2[1]}},
                              {kernelOf<AVX512>(), edgesAVX2, kernelOf<AVX2>(), 4, {kWideAVX512[0], kWideAVX512[1]}}};
static_assert(std::size(kPasses) == std::size(BiquadCascade::kPaths));

// Iterations per chunk when the vectors take more than one pass: the passes hand each other a
// chunk's outputs in double.
constexpr unsigned int kChunk = 64;

// Iterations begin .. end - 1 between the edges through the sections (a whole number of the
// kernel's vectors).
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
    // At most three pads (four sections per vector), each built only when needed: clearing
    // unused ones costs a short call more than its cascade.
    alignas(Biquad) unsigned char pads[3][2][sizeof(Biquad)];
    for (int k = 0; k < count; ++k) s.l[k] = left[k], s.r[k] = right[k];
    s.count = count;
    for (int k = 0; s.count % perVector != 0; ++k, ++s.count)
        s.l[s.count] = new (pads[k][0]) Biquad, s.r[s.count] = new (pads[k][1]) Biquad;
    const unsigned int lead = static_cast<unsigned int>(s.count - 1);
    const Run r{inL, inR, outL, outR, frames, lead};
    if (frames > lead && (s.count == 10 || s.count == 12))
        if (const WideFn wide = pp.wide[s.count / 2 - 5]) return wide(s, r);

    Lanes lanes;
    load(lanes, s);
    // The edges, where the first sections have not started or the last ones still run, step
    // only the sections that have a frame; between them every section steps.
    if (frames > lead) {
        pp.edges(lanes, s.count, r, 0, lead);
        iterate(body, lanes, r, s.count, lead, frames);
        pp.edges(lanes, s.count, r, frames, frames + lead);
    } else {
        pp.edges(lanes, s.count, r, 0, frames + lead);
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

// Calls shorter than this are dispatched by their length, longer ones as one of this length.
constexpr unsigned int kShortCalls = 64;
constexpr unsigned char kNever = 0xff;

// By count of sections (padded differently on each path): the shortest call from which the AVX2
// path is faster than the baseline, and the AVX-512 path faster than both, at every longer call.
// Short calls are mostly edges, where wider vectors do no more work at once and the pads lengthen
// the lead (odd counts most). AVX-512 runs up to four sections on the AVX2 code; it pads five or
// six to eight (never faster), nine or ten to twelve (two more edge iterations at each end: faster
// from 48 frames). Measured at every length up to 64 frames, each path's own code in turn as in
// bench/bench_dsp_cascade, on an AVX-512 processor (Zen 5), where the crossings within a few per
// cent are taken as they fell; AVX2-only processors take the same baseline-AVX2 crossings.
struct FasterFrom {
    unsigned char avx2, avx512;
};
constexpr FasterFrom kFasterFrom[BiquadCascade::kMaxSections + 1] = {
    {kNever, kNever}, // no sections
    {kNever, kNever}, {17, kNever}, {25, kNever}, {3, kNever}, {8, kNever}, {3, kNever},
    {7, 8}, {3, 7}, {6, 48}, {3, 48}, {4, 5}, {3, 13},
};
static_assert(std::size(kFasterFrom) == BiquadCascade::kMaxSections + 1);

// What apply() runs: the chosen path, and by count of sections and length of call (frames, up
// to kShortCalls) the fastest path no wider than it, one compare and one load per call.
struct Dispatch {
    BiquadCascade::Path chosen;
    unsigned char pick[BiquadCascade::kMaxSections + 1][kShortCalls + 1];
};

Dispatch dispatchFor(BiquadCascade::Path chosen) {
    using P = BiquadCascade::Path;
    Dispatch d{chosen, {}};
    for (int count = 1; count <= BiquadCascade::kMaxSections; ++count)
        for (unsigned int n = 1; n <= kShortCalls; ++n) {
            P p = P::eBaseline;
            if (chosen >= P::eAVX2 && n >= kFasterFrom[count].avx2) p = P::eAVX2;
            if (chosen >= P::eAVX512 && n >= kFasterFrom[count].avx512) p = P::eAVX512;
            d.pick[count][n] = static_cast<unsigned char>(p);
        }
    return d;
}

// Made once, when the library loads; zero (the baseline, correct everywhere) before that.
const Dispatch g_dispatch = dispatchFor(choose());

} // namespace

const char* BiquadCascade::nameOf(Path p) {
    switch (p) {
    case Path::eAVX512: return "avx512";
    case Path::eAVX2: return "avx2";
    case Path::eBaseline: return "baseline";
    }
    return "baseline";
}

BiquadCascade::Path BiquadCascade::path() { return g_dispatch.chosen; }

namespace {
// The table's pick for a call of count sections (1 to kMaxSections) and frames.
int pickFor(int count, unsigned int frames) { return g_dispatch.pick[count][std::min(frames, kShortCalls)]; }
} // namespace

BiquadCascade::Path BiquadCascade::pathFor(int count, unsigned int frames) {
    if (count <= 0 || count > kMaxSections || frames == 0) return g_dispatch.chosen;
    return static_cast<Path>(pickFor(count, frames));
}

bool BiquadCascade::runs(Path p) { return processorRuns(p); }

void BiquadCascade::apply(const float* inL, const float* inR, float* outL, float* outR, Biquad* const* left,
                          Biquad* const* right, int count, unsigned int frames) {
    if (count <= 0 || count > kMaxSections) return;
    run(kPasses[pickFor(count, frames)], inL, inR, outL, outR, left, right, count, frames);
}

void BiquadCascade::applyOn(Path p, const float* inL, const float* inR, float* outL, float* outR,
                            Biquad* const* left, Biquad* const* right, int count, unsigned int frames) {
    run(kPasses[static_cast<int>(p)], inL, inR, outL, outR, left, right, count, frames);
}

} // namespace ZT::DSP::CSL
