// Mirel Bus Comp's core automated from the fuzzer's bytes: a rate and the sidechain's signal,
// then calls, each a length and the control changes made before it. Every output finite and
// within the bound of settled peaks.
//   byte 0: rate (bits 0-1), a kick on the sidechain instead of noise (bit 2); byte 1: noise seed
//   per call: length (2 bytes, 1 + value % 4096), changes (1 byte, % 4), each (control, value)
#include "BusCompAutomationCore.h"
#include "FloatEnv_GP.h"
#include "G_BusComp_DSP.h"
#include "MirelBusComp_DSP.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace ZT::TEST::AUTOMATION;
using ZT::DSP::CSL::G_BusComp;

using namespace ZT::TEST::AUTOMATION::BUSCOMP;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr double kRates[] = {44100.0, 48000.0, 96000.0, 192000.0};
    // Each input stays cheap under the sanitizers: at most 4096 frames (93 ms at 44.1 kHz) in at
    // most 64 calls, at most 8 of them changing something, and at most 3 calls bounded.
    static constexpr std::size_t kMaxFrames = 4096, kMaxCalls = 64, kMaxChanging = 8, kBounded = 3;
    if (size < 2) return 0;
    ZT::GP::FloatEnvReset();
    const double rate = kRates[data[0] % 4];
    const bool kick = data[0] & 4;
    Setting s = {0.5f, 0.2f, 0.4f, 0.0f, 0.6f, 1.0f, 0.0f, 1.0f, 0.0f};  // the INIT preset
    const auto calls = callsFromBytes(data, size, 2, s, {kMaxFrames, kMaxCalls, kMaxChanging}, hostValue);
    const std::size_t at = calls.empty() ? 0 : calls.back().at + calls.back().frames;
    if (at == 0) return 0;
    const auto input = withSidechain(at, rate, data[1], kick);
    Options o;
    // As in the tests' jumps of several controls: a setting stays heard for 50 ms, over the
    // slowest attack, and the references start fresh at their peaks (with no reduction), so that
    // the attack's overshoot after a jump to harder compression with more gain is bounded.
    o.heardSeconds = 0.05;
    o.leadSeconds = 0.0;
    o.peakSeconds = 0.01;
    o.stride = (calls.size() + kBounded - 1) / kBounded;
    const auto maker = [rate](const Setting& st, bool) { return std::make_unique<BusCompCore>(st, rate); };
    const Verdict v = run(maker, input, calls, rate, o);
    if (!v.finite || v.worstRatio > kAllowed) std::abort();
    return 0;
}
