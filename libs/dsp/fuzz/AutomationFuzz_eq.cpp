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
    const auto input = noise(2, kMaxFrames, 0.5f, data[1]);
    Setting s(EqCore::kValues, 0.5f);
    for (std::size_t k : {2u, 11u, 12u, 13u, 14u, 15u, 16u}) s[k] = 0.0f;
    std::vector<Call> calls;
    std::size_t pos = 2, at = 0;
    while (at < kMaxFrames && pos + 3 <= size) {
        const std::size_t frames = std::min<std::size_t>(kMaxFrames - at, 1 + ((data[pos] | data[pos + 1] << 8) & 4095));
        std::size_t changes = data[pos + 2] % 4;
        pos += 3;
        for (; changes > 0 && pos + 2 <= size; --changes, pos += 2) {
            const std::size_t k = data[pos] % EqCore::kValues;
            s[k] = static_cast<float>(data[pos + 1]) / 255.0f;
        }
        calls.push_back({at, frames, s});
        at += frames;
    }
    if (calls.empty()) return 0;
    std::vector<std::vector<float>> used(2);
    for (std::size_t c = 0; c < 2; ++c) used[c].assign(input[c].begin(), input[c].begin() + static_cast<std::ptrdiff_t>(at));
    Options o;
    o.leadSeconds = 0.05;
    o.maxSettings = 0;
    const Verdict v = run(EqCore::maker(rate), used, calls, rate, o);
    if (!v.finite || v.worstRatio > kAllowed) std::abort();
    return 0;
}
