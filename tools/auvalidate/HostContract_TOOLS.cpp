/*
 * Checks how a plug-in keeps and restores its state when driven as a host would drive it, using
 * two instances. The first has its parameters changed and supplies the saved class info; the
 * second receives that state, first intact and then altered. Altered records are judged by
 * comparing snapshots of the second instance from before and after the restore, so a refusal
 * counts only if the values and the present preset are unchanged. Each stage keeps the first
 * problem it meets as text and hands it to check, where an empty text means success. The order
 * matters, because the intact restore leaves the second instance like the first and it has to be
 * moved away before the altered records are tried.
 */
#include "HostContract_TOOLS.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "CFData_LINUX.h"
#include "CFDictionary_LINUX.h"
#include "CFNumber_LINUX.h"
#include "CFPropertyList_LINUX.h"
#include "CFString_LINUX.h"
#include "ProductChecks_TOOLS.h"

namespace ZT::TOOLS {

namespace {

using namespace ZT::MACOS;

// What a refused record must leave alone.
struct Snapshot {
    // The defaulted comparison is exact, with no tolerance: a refused record may not shift a value
    // even slightly.
    std::vector<AudioUnitParameterValue> values;
    SInt32 preset = 0;
    std::string presetName;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const Unit& unit) {
    Snapshot s;
    const UInt32 count = parameterCount(unit);
    // Parameter IDs are taken to run from 0 to count - 1, here and in checkReadBack.
    for (AudioUnitParameterID id = 0; id < count; ++id) {
        // NaN is unequal even to itself, so a value that stays NaN makes two snapshots differ
        // instead of passing as unchanged.
        AudioUnitParameterValue v = NAN;
        unit.param(id, v);
        s.values.push_back(v);
    }
    AUPreset present{};
    UInt32 size = sizeof present;
    if (unit.get(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, &present, size) == noErr) {
        s.preset = present.presetNumber;
        if (present.presetName) present.presetName->getBytes(eCFEncodingUTF8, '?', s.presetName);
    }
    // The name comes with a reference that the caller owns. Its text has been copied into the
    // snapshot by now.
    if (present.presetName) present.presetName->release();
    return s;
}

// The caller owns the returned state and must release it; null means that the unit gave none.
CFPropertyListRef classInfo(const Unit& unit) {
    CFPropertyListRef state = nullptr;
    UInt32 size = sizeof state;
    if (unit.get(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state, size) != noErr) return nullptr;
    return state;
}

// A separate copy, as a host holds a saved state: through the property-list text.
CFDictionaryObject* copyOf(CFPropertyListRef state) {
    std::string xml;
    // Going through text gives a tree that shares no objects with the original, so a caller can
    // alter one entry and leave the source state whole. The caller releases the result.
    if (!state || !writeXmlPropertyList(state, xml)) return nullptr;
    CFTypeRef copy = createFromPropertyListBytes(xml);
    auto* d = cfCast<CFDictionaryObject>(copy);
    if (!d) CFRelease(copy);
    return d;
}

void setNumber(CFDictionaryObject& d, const char* key, int64_t value) {
    CFNumberRef n = CFNumberObject::createInteger(value);
    d.setValue(key, n);
    // Gives up the reference from the create call; the dictionary keeps the value alive from here
    // on.
    n->release();
}

void setData(CFDictionaryObject& d, const char* key, const std::vector<uint8_t>& bytes) {
    CFDataRef data = CFDataObject::create(bytes.data(), bytes.size());
    d.setValue(key, data);
    data->release();
}

// Restores the record into the unit: "" when it is refused and nothing changed, or when it is
// taken and `mayLoad`; otherwise what was wrong.
std::string restoreAllOrNothing(const Unit& unit, CFDictionaryObject* record, bool mayLoad) {
    // A null record is reported as a failure here, so callers pass on the result of copyOf
    // unchecked and guard only their own edits and the release.
    if (!record) return "the record could not be copied";
    // Taken anew for every restore. When an earlier altered record was accepted, the comparison
    // starts from the state it left and not from a stale one.
    const Snapshot before = snapshot(unit);
    const OSStatus s = unit.set(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, CFPropertyListRef(record));
    // With mayLoad false, acceptance is itself the error. With mayLoad true it ends the check,
    // since a loaded record is expected to change the unit.
    if (s == noErr) return mayLoad ? "" : "taken with status 0";
    if (!(snapshot(unit) == before)) return "refused with status " + std::to_string(s) + " but the unit changed";
    return "";
}

// A value of the parameter other than v that it can hold: the other end of a switch, else a
// quarter or three quarters of the range.
AudioUnitParameterValue otherValue(const AudioUnitParameterInfo& info, AudioUnitParameterValue v) {
    const float range = info.maxValue - info.minValue;
    if (info.unit == kAudioUnitParameterUnit_Boolean) return v - info.minValue < 0.5f * range ? info.maxValue : info.minValue;
    // For a range of 0 to 1, 0.2 gives 0.75 and 0.6 gives 0.25. The result lies at least a quarter
    // of the range from v, far beyond the tolerance used in checkReadBack, so a set that does
    // nothing cannot pass.
    return info.minValue + (v - info.minValue < 0.5f * range ? 0.75f : 0.25f) * range;
}

void checkReadBack(const Unit& a, const Unit& b) {
    const UInt32 count = parameterCount(a);
    UInt32 writable = 0;
    std::string why;
    // Holds only the parameters that read back correctly, so one that failed in the first half is
    // not reported again after the transfer.
    std::vector<std::pair<AudioUnitParameterID, AudioUnitParameterValue>> set;
    for (AudioUnitParameterID id = 0; id < count; ++id) {
        AudioUnitParameterInfo info{};
        UInt32 size = sizeof info;
        if (a.get(kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, id, &info, size) != noErr) continue;
        // The flag says whether the name string was handed over to the caller; without it the
        // string still belongs to the unit.
        if (info.cfNameString && (info.flags & kAudioUnitParameterFlag_CFNameRelease)) info.cfNameString->release();
        if (info.unitName) info.unitName->release();
        if (!(info.flags & kAudioUnitParameterFlag_IsWritable)) continue;
        ++writable;
        AudioUnitParameterValue v = NAN, got = NAN;
        a.param(id, v);
        const AudioUnitParameterValue target = otherValue(info, v);
        // Scales with the range: 0.0001 for a range of 0 to 1, but 2 for a range of 0 to 20000.
        const float tolerance = 1e-4f * (info.maxValue - info.minValue);
        // The comparison is written as a negated "within tolerance" because one with NaN is false:
        // a value that could not be read then counts as a failure.
        if (a.setParam(id, target) != noErr || a.param(id, got) != noErr || !(std::fabs(got - target) <= tolerance)) {
            if (why.empty())
                why = "parameter " + std::to_string(id) + " set to " + std::to_string(target) + " reads " + std::to_string(got);
            continue;
        }
        set.push_back({id, target});
    }
    // A unit without a single writable parameter fails, since the loop would otherwise have proved
    // nothing.
    check(writable > 0 && why.empty(),
          "read-back: " + std::to_string(writable) + " writable parameters read the value set, with no render between", why);

    // A host saves right after the change: the saved state carries it.
    why.clear();
    CFPropertyListRef state = classInfo(a);
    // The -1 stands for a missing state, so it takes the same failure path as a refused one.
    const OSStatus s = state ? b.set(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, state) : -1;
    if (state) CFRelease(state);
    if (s != noErr) why = "the second instance refuses it, status " + std::to_string(s);
    for (const auto& [id, target] : set) {
        AudioUnitParameterValue got = NAN;
        b.param(id, got);
        if (why.empty() && std::fabs(got - target) > 1e-4f)
            why = "parameter " + std::to_string(id) + " arrives as " + std::to_string(got) + ", was set to " + std::to_string(target);
    }
    check(why.empty(), "class info saved right after the sets carries them into a second instance", why);
}

void checkForeignClassInfo(const Unit& a, const Unit& b) {
    CFPropertyListRef state = classInfo(a);
    auto* own = cfCast<CFDictionaryObject>(state);
    std::string why;
    if (!own) why = "no class info";
    const struct {
        const char* key;
        // XOR with a nonzero mask changes whatever value the unit stores, so the altered code
        // always differs from its own. The version simply moves up by one.
        int64_t (*other)(int64_t);
    } foreign[] = {
        {"type", [](int64_t v) { return int64_t(SInt32(UInt32(v) ^ 0x20202020u)); }},
        {"subtype", [](int64_t v) { return int64_t(SInt32(UInt32(v) ^ 0x20202020u)); }},
        {"manufacturer", [](int64_t v) { return int64_t(SInt32(UInt32(v) ^ 0x20202020u)); }},
        {"version", [](int64_t v) { return v + 1; }},
    };
    for (const auto& f : foreign) {
        // Leaving at the first problem keeps its message, and also keeps a null dictionary from
        // being read below, because a missing one has already set the text.
        if (!why.empty()) break;
        int64_t value = 0;
        auto* n = cfCast<CFNumberObject>(own->getValue(f.key));
        // A key that is absent or not an integer is a failure of its own, as there would be
        // nothing to alter.
        if (!n || !n->getInteger(value)) {
            why = std::string("no ") + f.key;
            break;
        }
        CFDictionaryObject* other = copyOf(state);
        // Each round alters one key in a fresh copy, so a refusal can be put down to that key
        // alone.
        if (other) setNumber(*other, f.key, f.other(value));
        why = restoreAllOrNothing(b, other, false);
        if (!why.empty()) why = std::string("another ") + f.key + ": " + why;
        if (other) other->release();
    }
    if (state) CFRelease(state);
    check(why.empty(), "class info of another type, subtype, manufacturer or format version refused, nothing changed", why);
}

void checkCorruptClassInfo(const Unit& a, const Unit& b) {
    CFPropertyListRef state = classInfo(a);
    auto* own = cfCast<CFDictionaryObject>(state);
    const char* key = "vstdata";
    auto* chunk = own ? cfCast<CFDataObject>(own->getValue(key)) : nullptr;
    // The assignment inside the call is deliberate: key must name the entry that was found,
    // because setData later writes the damaged bytes back under it.
    if (own && (!chunk || chunk->length() == 0)) chunk = cfCast<CFDataObject>(own->getValue(key = "data"));
    // A single byte cannot be cut to a shorter record that still holds something, so such units
    // pass with a note.
    if (!chunk || chunk->length() < 2) {
        check(true, "class info carries no record of its own to corrupt");
        if (state) CFRelease(state);
        return;
    }
    const std::vector<uint8_t> bytes(chunk->bytes(), chunk->bytes() + chunk->length());
    const size_t n = bytes.size();
    std::string why;
    // Every cut record is refused.
    std::vector<size_t> cuts{1, 2, 4, 7, 8, 9, 12, 16, n / 4, n / 2, 3 * n / 4, n - 2, n - 1};
    for (size_t cut : cuts) {
        // The fixed lengths suit long records and are filtered for short ones. With 10 bytes, 12
        // and 16 drop out and n / 4 repeats the cut at 2, which does no harm; with 2 bytes, n - 2
        // is 0 and is skipped.
        if (cut == 0 || cut >= n || !why.empty()) continue;
        CFDictionaryObject* record = copyOf(state);
        if (record) setData(*record, key, std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut)));
        why = restoreAllOrNothing(b, record, false);
        if (!why.empty()) why = "cut to " + std::to_string(cut) + " of " + std::to_string(n) + " bytes: " + why;
        if (record) record->release();
    }
    // Every byte changed in turn: a changed byte may still make a valid record; taken or
    // refused, never half.
    for (size_t at = 0; at < n && why.empty(); ++at) {
        std::vector<uint8_t> changed = bytes;
        // Inverts all eight bits, so the byte differs whatever it was; 0x00 becomes 0xFF. Starting
        // from the intact bytes each time keeps it to one changed byte per record.
        changed[at] ^= 0xFF;
        CFDictionaryObject* record = copyOf(state);
        if (record) setData(*record, key, changed);
        // Acceptance is allowed here, unlike for the cut records, because the altered byte may be
        // plain data such as part of a value.
        why = restoreAllOrNothing(b, record, true);
        if (!why.empty()) why = "byte " + std::to_string(at) + " changed: " + why;
        if (record) record->release();
    }
    CFRelease(state);
    check(why.empty(), "truncated class info refused and class info with any byte altered taken whole or refused, nothing changed half", why);
}

}  // namespace

// The first instance is changed and saved, and the second takes the restores. Both are left in a
// different state than they came in, so a caller must not rely on their earlier values.
void checkHostContract(const Unit& a, const Unit& b) {
    // Read-back on a running unit, where a change has to wait for the render thread's next block.
    const bool running = a.initialize() == noErr;
    checkReadBack(a, b);
    // Undone only if the call above succeeded, and before the restore checks, which need just the
    // saved state of the first instance.
    if (running) a.uninitialize();
    // The second instance starts from its own state, far from the first's.
    const auto presets = factoryPresets(b);
    // The read-back check has just loaded the first instance's state into this one. If the two
    // still matched, a refused record that was applied in part could write equal values and go
    // unseen.
    if (!presets.empty()) selectPreset(b, presets.front().first);
    checkForeignClassInfo(a, b);
    checkCorruptClassInfo(a, b);
}

}  // namespace ZT::TOOLS
