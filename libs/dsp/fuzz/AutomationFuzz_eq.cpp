// Mirel EQ's core automated from the fuzzer's bytes: a rate, then calls, each a length and the
// parameter changes made before it. Every output finite and within the bound of settled peaks.
#include "EqAutomationCore.h"

#include <cstdint>
#include <cstdlib>

using namespace ZT::TEST::AUTOMATION;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr double kRates[] = {44100.0, 48000.0, 96000.0, 192000.0};
    static constexpr std::size_t kMaxFrames = 4096;
    if (size < 2) return 0;
    const double rate = kRates[data[0] % 4];
    Setting s(EqCore::kValues, 0.5f);
    for (std::size_t k : {2u, 11u, 12u, 13u, 14u, 15u, 16u}) s[k] = 0.0f;
    const auto calls = callsFromBytes(data, size, 2, s, {kMaxFrames}, [](unsigned int, float x) { return x; });
    const std::size_t at = calls.empty() ? 0 : calls.back().at + calls.back().frames;
    if (at == 0) return 0;
    const auto input = noise(2, at, 0.5f, data[1]);
    Options o;
    o.leadSeconds = 0.05;
    o.maxSettings = 0;
    const Verdict v = run(EqCore::maker(rate), input, calls, rate, o);
    if (!v.finite || v.worstRatio > kAllowed) std::abort();
    return 0;
}
