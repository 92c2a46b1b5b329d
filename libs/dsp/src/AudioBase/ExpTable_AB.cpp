#include "ExpTable_AB.h"

#include <array>

namespace ZT::AB {

namespace {

// 2^(r/60) for r = 0..59 from the series of e^(r ln2 / 60) in long double, exact well beyond
// the float rounding that follows.
constexpr long double exp2Fraction(int r) {
    constexpr long double ln2 = 0.693147180559945309417232121458176568L;
    const long double x = static_cast<long double>(r) / 60.0L * ln2;
    long double term = 1.0L;
    long double sum = 1.0L;
    for (int n = 1; n < 40; ++n) {
        term *= x / static_cast<long double>(n);
        sum += term;
    }
    return sum;
}

constexpr double exactValue(int k) {
    // k/60 - 20 = q + r/60 with 0 <= r < 60
    const int q = k / 60 - 20;
    const int r = k % 60;
    long double v = exp2Fraction(r);
    for (int i = 0; i < q; ++i) v *= 2.0L;
    for (int i = 0; i > q; --i) v /= 2.0L;
    return static_cast<double>(v);
}

constexpr ExpTable::tTable buildTable() {
    ExpTable::tTable t{};
    for (int k = 0; k < ExpTable::kEntries; ++k) {
        const double v = exactValue(k);
        t[k][0] = static_cast<float>(v);
        t[k][1] = k + 1 < ExpTable::kEntries ? static_cast<float>(exactValue(k + 1) - v) : 0.0f;
    }
    return t;
}

constexpr auto s_aTable = buildTable();
static_assert(s_aTable[ExpTable::kUnity][0] == 1.0f);
static_assert(s_aTable[0][0] == 1.0f / 1048576.0f);
static_assert(s_aTable[ExpTable::kEntries - 1][0] == 1048576.0f);

} // namespace

constinit const ExpTable::tTable ExpTable::m_fExpTable = s_aTable;

float ExpTable::dBToGain(float dB) {
    const float x = dB * kStepsPerDb + static_cast<float>(kUnity);
    // Range checks before the integer conversion: a large dB would overflow it.
    if (!(x > -1.0f)) return 0.0f; // truncation takes (-1, 0) to entry 0
    if (x >= static_cast<float>(kEntries - 1)) return m_fExpTable[kEntries - 1][0];
    const int i = static_cast<int>(x);
    return m_fExpTable[i][0] + (x - static_cast<float>(i)) * m_fExpTable[i][1];
}

} // namespace ZT::AB
