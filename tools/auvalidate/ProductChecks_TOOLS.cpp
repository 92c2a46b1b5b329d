/*
 * Drives two instances as a host would and prints a check line for each property tested. The first
 * is asked for its parameters, steps through its factory presets and renders a tone under each;
 * then its saved state goes into the second and their parameters are compared. With a second input
 * bus, both render the same tone, one with a kick and one with silence on the sidechain. The order
 * matters, since each part starts from the preset and parameters the one before left.
 */
#include "ProductChecks_TOOLS.h"

#include <cmath>
#include <cstdio>

#include "CFArray_LINUX.h"
#include "CFString_LINUX.h"
#include "CFType_LINUX.h"
#include "SignalRender_TOOLS.h"

namespace ZT::TOOLS {

// Null gives an empty string, so callers can pass on a name without testing it first.
std::string utf8(ZT::MACOS::CFStringRef s) {
    std::string out;
    if (s) s->getBytes(ZT::MACOS::eCFEncodingUTF8, '?', out);
    return out;
}

namespace {

using namespace ZT::MACOS;

std::string fmt(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

constexpr double kRate = 44100.0;
constexpr double kSeconds = 2.0;

}  // namespace

// Asks only for the size of the id list: 40 bytes mean 10 parameters. checkProduct then takes 0 to
// count - 1 as the ids.
UInt32 parameterCount(const Unit& unit) {
    UInt32 size = 0;
    Boolean writable = false;
    if (unit.info(kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, size, writable) != noErr) return 0;
    return size / UInt32(sizeof(AudioUnitParameterID));
}

// The element argument carries the parameter's id. The text is copied before the releases, and
// cfNameString is released only when the flag hands it over; otherwise it still belongs to the
// unit.
std::string parameterName(const Unit& unit, AudioUnitParameterID id) {
    AudioUnitParameterInfo info{};
    UInt32 size = sizeof info;
    if (unit.get(kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, id, &info, size) != noErr) return {};
    const std::string name = info.cfNameString ? utf8(info.cfNameString) : std::string(info.name);
    if (info.cfNameString && (info.flags & kAudioUnitParameterFlag_CFNameRelease)) info.cfNameString->release();
    if (info.unitName) info.unitName->release();
    return name;
}

// The null value pointer asks for the text of the parameter's current value. The string that comes
// back is the caller's, so it is released once copied.
std::string parameterText(const Unit& unit, AudioUnitParameterID id) {
    AudioUnitParameterStringFromValue r{id, nullptr, nullptr};
    UInt32 size = sizeof r;
    if (unit.get(kAudioUnitProperty_ParameterStringFromValue, kAudioUnitScope_Global, 0, &r, size) != noErr) return {};
    const std::string text = utf8(r.outString);
    if (r.outString) r.outString->release();
    return text;
}

// The array is the caller's to release, but the presets in it are not, so their names are copied
// out first. Entries without a name stay in the list with an empty string, which lets checkProduct
// count them.
std::vector<std::pair<SInt32, std::string>> factoryPresets(const Unit& unit) {
    std::vector<std::pair<SInt32, std::string>> out;
    CFArrayRef presets = nullptr;
    UInt32 size = sizeof presets;
    if (unit.get(kAudioUnitProperty_FactoryPresets, kAudioUnitScope_Global, 0, &presets, size) != noErr || !presets)
        return out;
    for (size_t i = 0; i < presets->count(); ++i)
        if (const auto* p = static_cast<const AUPreset*>(presets->valueAt(i))) out.push_back({p->presetNumber, utf8(p->presetName)});
    presets->release();
    return out;
}

// The number alone picks the preset, so the name goes as null. False means the unit refused it.
bool selectPreset(const Unit& unit, SInt32 number) {
    return unit.set(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, AUPreset{number, nullptr}) == noErr;
}

void checkProduct(const Unit& a, const Unit& b, const std::vector<Setting>& sidechainSettings) {
    // Parameters.
    const UInt32 count = parameterCount(a);
    bool paramsOk = count > 0;
    std::string why;
    // Ends at the first parameter that fails, so why names that one. A NaN value fails too, since
    // its comparisons with the range are false.
    for (AudioUnitParameterID id = 0; id < count && paramsOk; ++id) {
        AudioUnitParameterInfo info{};
        UInt32 size = sizeof info;
        AudioUnitParameterValue v = -1.f;
        paramsOk = a.get(kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, id, &info, size) == noErr &&
                   info.minValue < info.maxValue && info.defaultValue >= info.minValue &&
                   info.defaultValue <= info.maxValue && a.param(id, v) == noErr && v >= info.minValue &&
                   v <= info.maxValue;
        if (info.cfNameString && (info.flags & kAudioUnitParameterFlag_CFNameRelease)) info.cfNameString->release();
        if (info.unitName) info.unitName->release();
        const std::string name = parameterName(a, id), text = parameterText(a, id);
        paramsOk = paramsOk && !name.empty() && !text.empty();
        if (!paramsOk) why = "parameter " + std::to_string(id) + " (" + name + ")";
        else std::printf("  parameter %2u %-16s %s\n", unsigned(id), name.c_str(), text.c_str());
    }
    AudioUnitParameterValue none = 0.f;
    // Ids run from 0, so the count itself is the first id past the end: with 10 parameters, id 10
    // must be refused.
    check(paramsOk && a.param(count, none) == kAudioUnitErr_InvalidParameter,
          "parameters: " + std::to_string(count) + " with ranges, values, names and value texts", why);

    // Factory presets and their selection.
    const auto presets = factoryPresets(a);
    std::vector<std::pair<SInt32, std::string>> named;
    for (const auto& p : presets)
        if (!p.second.empty()) named.push_back(p);
    for (const auto& p : named) std::printf("  preset %3d %s\n", int(p.first), p.second.c_str());
    // Every listed preset is one a host can offer: it has a name and selecting it selects it.
    bool selectOk = !presets.empty() && named.size() == presets.size();
    if (!selectOk) why = std::to_string(presets.size() - named.size()) + " listed without a name";
    for (const auto& p : named) {
        if (!selectOk) break;
        AUPreset present{};
        UInt32 size = sizeof present;
        // The number and name are read back because a unit could accept the set and stay where it
        // was. The name arrives with a reference, which is released below.
        selectOk = selectOk && selectPreset(a, p.first) &&
                   a.get(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, &present, size) == noErr &&
                   present.presetNumber == p.first && utf8(present.presetName) == p.second;
        if (present.presetName) present.presetName->release();
        if (!selectOk) {
            why = "preset " + std::to_string(p.first) + " " + p.second;
            break;
        }
    }
    // With presets numbered from 0, their count is the first number out of range: 5 presets are 0
    // to 4, so 5 must be refused.
    const bool refused = !selectPreset(a, SInt32(presets.size()));
    check(selectOk && refused,
          "factory presets: " + std::to_string(presets.size()) + " listed, " + std::to_string(named.size()) +
              " named" + (named.empty() ? "" : ", first \"" + named.front().second + "\", last \"" + named.back().second + "\"") +
              ", each selected and read back, a number past them refused",
          refused ? why : "a preset number out of range is accepted");

    // Each preset on the tone, with the kick on the sidechain where there is one: it renders, it
    // sounds, and its level and its reaction to the kick are printed beside its name.
    {
        const Signal tone = makeTone(kRate, 1.0), kick = makeKick(kRate, 1.0);
        const bool withSidechain = a.busCount(kAudioUnitScope_Input) >= 2;
        bool allOk = !named.empty();
        std::string failed;
        std::vector<std::pair<std::string, double>> levels;
        for (const auto& p : named) {
            Signal out;
            selectPreset(a, p.first);
            std::vector<const Signal*> inputs{&tone};
            if (withSidechain) inputs.push_back(&kick);
            failed = renderSignals(a, kRate, inputs, 2, 512, out);
            a.uninitialize();
            // Measures the second quarter, frames 11025 to 22050 of 44100. That skips the first
            // 0.25 s, where the unit may still be settling, and ends before the kick starts, so
            // the presets' levels are compared without ducking.
            const double level = failed.empty() ? rmsDb(out[0], out[0].size() / 4, out[0].size() / 2) : -INFINITY;
            if (!failed.empty() || !(level > -90.0)) {
                allOk = false;
                if (failed.empty()) failed = "\"" + p.second + "\" is silent";
                break;
            }
            levels.push_back({p.second, level});
            std::printf("  preset %3d %-22s output %6.1f dBFS (tone %6.1f), with the kick %+5.1f dB\n", int(p.first),
                        p.second.c_str(), level, rmsDb(tone[0]), withSidechain ? duckingDb(out[0], kRate) : 0.0);
        }
        check(allOk, "every named preset renders the tone", failed);
        // What the names promise: a parallel preset keeps the dry tone under its compressed copy
        // (within 3 dB of the tone), and a "Cranked" one compresses hardest of the rest.
        const double toneDb = rmsDb(tone[0]);
        bool namesOk = allOk;
        // Infinity marks a kind of preset that was not found. Without a Cranked one the ranking
        // below is skipped, and with no other to compare it to, Cranked passes.
        double cranked = INFINITY, quietestOther = INFINITY;
        for (const auto& [name, level] : levels) {
            const bool parallel = name.find("Parallel") != std::string::npos;
            // With the tone at -12 dBFS, a parallel preset passes between -15 and -9.
            if (parallel && std::fabs(level - toneDb) > 3.0) namesOk = false, why = name;
            if (name.find("Cranked") != std::string::npos) cranked = level;
            else if (!parallel) quietestOther = std::min(quietestOther, level);
        }
        // A lower level counts as harder compression: Cranked at -20 dB passes against a quietest
        // other of -18 and fails against -22. Equal levels pass.
        if (cranked < INFINITY && cranked > quietestOther) namesOk = false, why = "Cranked is not the hardest";
        if (allOk) check(namesOk, "presets measured against their names (parallel keeps the dry tone, Cranked compresses hardest)", why);
    }

    // Class information into a second instance.
    if (named.size() > 1) selectPreset(a, named[named.size() / 2].first);
    CFPropertyListRef state = nullptr;
    UInt32 size = sizeof state;
    bool same = a.get(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state, size) == noErr && state &&
                b.set(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, state) == noErr;
    CFRelease(state);
    for (AudioUnitParameterID id = 0; id < count && same; ++id) {
        AudioUnitParameterValue va = 0.f, vb = 0.f;
        same = a.param(id, va) == noErr && b.param(id, vb) == noErr && std::fabs(va - vb) < 1e-6f;
        if (!same) why = "parameter " + std::to_string(id) + " differs";
    }
    check(same, "class info restored into a second instance gives the same parameters", why);

    // The sidechain bus: a kick on it ducks a tone under the given settings, and a silent
    // sidechain leaves the tone alone.
    if (a.busCount(kAudioUnitScope_Input) < 2 || sidechainSettings.empty()) return;
    const Signal tone = makeTone(kRate, kSeconds), kick = makeKick(kRate, kSeconds);
    // Bus 1 gets zeros rather than no signal, so both renders are wired alike and differ only in
    // what the sidechain carries.
    const Signal silent(2, std::vector<float>(tone[0].size(), 0.f));
    for (const Setting& s : sidechainSettings) a.setParam(s.first, s.second), b.setParam(s.first, s.second);
    Signal withKick, withoutKick;
    std::string failed = renderSignals(a, kRate, {&tone, &kick}, 2, 512, withKick);
    if (failed.empty()) failed = renderSignals(b, kRate, {&tone, &silent}, 2, 512, withoutKick);
    const double ducked = failed.empty() ? duckingDb(withKick[0], kRate) : 0.0;
    const double steady = failed.empty() ? duckingDb(withoutKick[0], kRate) : 0.0;
    // duckingDb is negative for quieter: -5.2 passes and is printed as 5.2. The 1 dB band on the
    // silent run shows that the drop comes from the kick and not from a level that drifts by
    // itself.
    check(failed.empty() && ducked <= -3.0 && std::fabs(steady) < 1.0,
          "sidechain: a kick on bus 1 ducks the tone by " + fmt("%.1f", -ducked) + " dB; a silent sidechain by " +
              fmt("%.1f", -steady) + " dB",
          failed.empty() ? "expected at least 3 dB of ducking and none without the kick" : failed);
    // renderSignals leaves an instance initialised, also when a block failed, while the caller is
    // promised both back uninitialised.
    a.uninitialize();
    b.uninitialize();
}

}  // namespace ZT::TOOLS
