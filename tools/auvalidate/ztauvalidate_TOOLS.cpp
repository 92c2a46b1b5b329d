// ztauvalidate <Bundle.component>: loads an Audio Unit bundle as a host's validator does and
// checks it: the AudioComponents entry of Contents/Info.plist, the module and its factory, two
// instances, channel configurations, bus counts and layouts, formats (and the same formats set
// again while initialised), initialisation, render at 44.1, 48 and 96 kHz in blocks of 1 to 4096
// frames (with a pull callback on every input bus and the host's transport callbacks), the class
// information, reset and close. A unit with parameters is checked as a product too: its
// parameters, factory presets and their selection, its class information in a second instance
// and, given --set settings, a kick on its sidechain bus ducking a tone; then what a host relies
// on: parameters read back at once, and class information of another unit, truncated or altered,
// refused with nothing changed. With --x11-view the unit's view is opened in a window of the
// validator on $DISPLAY, read back from the X server and compared pixel for pixel with its
// headless render.
// One line per check ("ok ..." or "FAIL ..."), then "ztauvalidate: N passed, M failed"; the exit
// status is 0 only without failures. With --passthrough the main input must reach the output
// bit for bit.
//
// File mode: ztauvalidate --in IN.wav [--sidechain SC.wav] [--out OUT.wav] [--preset N|NAME]
//   [--set ID=VALUE]... <Bundle.component> processes the file through one instance and prints
//   the presets, the parameters and the levels.
// ztauvalidate --make-signals TONE.wav KICK.wav [SECONDS]: writes the test signal (44.1 kHz).
// Thread mode: ztauvalidate --threads SECONDS <Bundle.component> drives one instance from an
// audio thread, the main thread and a worker at once (ThreadMode_TOOLS.h).
// A bundle given by its name alone (MirelDynamics.component) that is not in the working folder
// is taken from the per-user component folder, ~/.component, where scripts/install puts it.
#include <dlfcn.h>
#include <plist/plist.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "AUComponent_COREAUDIO.h"
#include "AudioUnitProperties_COREAUDIO.h"
#include "CFDictionary_LINUX.h"
#include "CFNumber_LINUX.h"
#include "CFPropertyList_LINUX.h"
#include "CFString_LINUX.h"
#include "CFURL_LINUX.h"
#include "HostContract_TOOLS.h"
#include "HostUnit_TOOLS.h"
#include "ProductChecks_TOOLS.h"
#include "ThreadMode_TOOLS.h"
#include "ViewCheck_TOOLS.h"
#include "WavMode_TOOLS.h"

namespace {

using namespace ZT::TOOLS;

// Packs four characters into one code, the first in the top byte: "aufx" becomes 0x61756678. The
// casts through uint8_t keep a byte above 127 from sign-extending into the other three. A text of
// another length returns false and leaves out as it was.
bool codeFrom(const std::string& s, OSType& out) {
    if (s.size() != 4) return false;
    out = OSType(uint8_t(s[0])) << 24 | OSType(uint8_t(s[1])) << 16 | OSType(uint8_t(s[2])) << 8 | OSType(uint8_t(s[3]));
    return true;
}

// Reads a string value as a copy, so the result outlives the plist tree it came from. A null dict,
// a missing key and a value of another type all give an empty string, which readComponentEntry
// then refuses through codeFrom or its test for an empty factory. libplist allocates the text it
// returns, hence the free.
std::string stringOf(plist_t dict, const char* key) {
    plist_t node = dict ? plist_dict_get_item(dict, key) : nullptr;
    if (!node || plist_get_node_type(node) != PLIST_STRING) return {};
    char* s = nullptr;
    plist_get_string_val(node, &s);
    std::string out = s ? s : "";
    std::free(s);
    return out;
}

// What readComponentEntry takes from Info.plist. It fills in three codes of desc; the remaining
// fields keep the zeros of the initialiser. main passes desc to the factory and looks the factory
// name up in the module.
struct ComponentEntry {
    AudioComponentDescription desc{};
    std::string factory;
};

// ---- the host side of a render ----

// Each input bus plays its own deterministic signal; the host keeps what it handed out.
struct InputBus {
    // Has to equal the channel count of the format set on this bus, because proc refuses a list
    // with another number of buffers. main sets it before the first render.
    UInt32 channels = 2;
    // Absolute index of the next frame to deliver. The signal depends on this index and not on the
    // block size, so it runs on without a seam when the slice length changes between pulls.
    uint64_t position = 0;
    float seed = 1.f;
    std::vector<std::vector<float>> lastBlock;  // what the last pull delivered, per channel
    // Set when a pull arrives with a wrong list and not cleared afterwards, so later renders that
    // use this bus report it too.
    bool badList = false;

    // A sine plus a five-step staircase, within -0.75 to 0.75. Frame 0 of channel 0 gives 0 + 0 -
    // 0.25 = -0.25. The channel number enters both terms, so swapped channels show up in a
    // passthrough comparison. The modulo keeps the sine's argument small enough for float
    // precision however long the run gets.
    float sample(UInt32 c, uint64_t k) const {
        return 0.5f * std::sin(0.0123f * float(k % 100003) * (seed + float(c))) + 0.125f * float((k * 7 + c) % 5) - 0.25f;
    }
    // The pull callback, reached through the refCon that main registers for the bus. It generates
    // the block into lastBlock first and then delivers it, so Host::renderOnce can compare the
    // output with exactly what was handed out.
    static OSStatus proc(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                         AudioBufferList* abl) {
        auto* bus = static_cast<InputBus*>(refCon);
        // The flag is kept beside the error status because a unit may swallow the error of a pull
        // and still return noErr from its render; renderOnce looks at the flag for that case.
        if (!abl || abl->mNumberBuffers != bus->channels) {
            bus->badList = true;
            return kAudio_ParamError;
        }
        bus->lastBlock.resize(bus->channels);
        for (UInt32 c = 0; c < bus->channels; ++c) {
            auto& mine = bus->lastBlock[c];
            mine.resize(frames);
            for (UInt32 k = 0; k < frames; ++k) mine[k] = bus->sample(c, bus->position + k);
            // Buffers the unit hands out are written; a null list gets the host's own.
            if (abl->mBuffers[c].mData) {
                if (abl->mBuffers[c].mDataByteSize < frames * sizeof(float)) {
                    bus->badList = true;
                    return kAudio_ParamError;
                }
                std::memcpy(abl->mBuffers[c].mData, mine.data(), frames * sizeof(float));
            } else {
                // The unit gets a pointer into lastBlock, not a copy. It stays valid until the
                // next pull on this bus refills or resizes that vector.
                abl->mBuffers[c].mData = mine.data();
                abl->mBuffers[c].mDataByteSize = frames * sizeof(float);
            }
        }
        // Advances after a complete delivery; a refused pull leaves the position alone, so the
        // signal has no gap.
        bus->position += frames;
        return noErr;
    }
};

// The host's transport as the unit may ask for it: playing at 126 BPM in 3/4, cycling over beats 0
// to 16. Each callback skips the result pointers that are null, since a caller may want just some
// of the values. The calls counter lets main check that the unit asked at all.
struct HostTransport {
    int calls = 0;
    double beat = 0.0;
    static OSStatus beatAndTempo(void* u, Float64* beat, Float64* tempo) {
        auto* h = static_cast<HostTransport*>(u);
        ++h->calls;
        if (beat) *beat = h->beat;
        if (tempo) *tempo = 126.0;
        return noErr;
    }
    static OSStatus musicalTime(void* u, UInt32* next, Float32* num, UInt32* den, Float64* downBeat) {
        auto* h = static_cast<HostTransport*>(u);
        ++h->calls;
        if (next) *next = 0;
        if (num) *num = 3.f;
        if (den) *den = 4;
        // Start of the bar that holds the current beat, with three beats to a bar: beat 7.5 gives
        // floor(2.5) * 3 = 6.
        if (downBeat) *downBeat = std::floor(h->beat / 3.0) * 3.0;
        return noErr;
    }
    static OSStatus transport(void* u, Boolean* playing, Boolean* changed, Float64* sample, Boolean* cycling, Float64* cs,
                              Float64* ce) {
        auto* h = static_cast<HostTransport*>(u);
        ++h->calls;
        if (playing) *playing = 1;
        if (changed) *changed = 0;
        if (sample) *sample = 0;
        if (cycling) *cycling = 1;
        if (cs) *cs = 0.0;
        if (ce) *ce = 16.0;
        return noErr;
    }
};

// Drives one unit through consecutive renders and judges each result. It keeps references to the
// unit and its input buses, so both must outlive it. sampleTime runs on from call to call, and out
// holds the host buffers of the latest render, which checkRender reads again after a refusal.
struct Host {
    Host(const Unit& u, std::vector<InputBus>& in, bool pass) : unit(u), inputs(in), passthrough(pass) {}
    const Unit& unit;
    std::vector<InputBus>& inputs;
    bool passthrough;
    double sampleTime = 0;
    std::vector<std::vector<float>> out;
    std::vector<unsigned char> listStorage;

    // One render into host buffers (NaN-filled) or into the unit's own (null data). Empty
    // result on success, else what was wrong.
    std::string renderOnce(UInt32 frames, UInt32 outChannels, bool hostBuffers) {
        // NaN marks what the unit has not written: a sample left alone fails the isfinite test
        // below, and it also fails the comparison with zero that checkRender makes for silence.
        out.assign(outChannels, std::vector<float>(frames, std::numeric_limits<float>::quiet_NaN()));
        // AudioBufferList ends in an array of variable length, so its storage is sized for
        // outChannels entries instead of the one the struct declares.
        listStorage.assign(audioBufferListSize(outChannels), 0);
        auto* abl = reinterpret_cast<AudioBufferList*>(listStorage.data());
        abl->mNumberBuffers = outChannels;
        // One single-channel buffer per output channel, as the non-interleaved format asks.
        // Without host buffers the entry has a null pointer and size 0, and the unit has to point
        // it at memory of its own.
        for (UInt32 c = 0; c < outChannels; ++c)
            abl->mBuffers[c] = {1, hostBuffers ? frames * UInt32(sizeof(float)) : 0, hostBuffers ? out[c].data() : nullptr};
        AudioTimeStamp ts{};
        ts.mSampleTime = sampleTime;
        ts.mFlags = kAudioTimeStampSampleTimeValid;
        AudioUnitRenderActionFlags flags = 0;
        const OSStatus s = unit.render(flags, ts, frames, *abl);
        // Time moves on before the status is looked at, so a refused slice counts as elapsed time
        // too.
        sampleTime += frames;
        if (s != noErr) return "status " + std::to_string(s);
        for (const InputBus& in : inputs)
            if (in.badList) return "the unit's pull list does not match its input format";
        for (UInt32 c = 0; c < outChannels; ++c) {
            // Read through the list and not from out, because with null data the unit has replaced
            // the pointers and out still holds NaN.
            const auto* data = static_cast<const float*>(abl->mBuffers[c].mData);
            if (!data) return "output channel " + std::to_string(c) + " has no data";
            if (abl->mBuffers[c].mDataByteSize < frames * sizeof(float))
                return "output channel " + std::to_string(c) + " is shorter than the slice";
            for (UInt32 k = 0; k < frames; ++k) {
                if (!std::isfinite(data[k]))
                    return "output channel " + std::to_string(c) + " not written (frame " + std::to_string(k) + ")";
                if (passthrough && !inputs.empty()) {
                    const InputBus& main = inputs[0];
                    // An output channel beyond the input's count is compared with the last input
                    // channel: with a mono input, output channel 1 is expected to equal input
                    // channel 0.
                    const float expected = main.lastBlock[c < main.channels ? c : main.channels - 1][k];
                    if (data[k] != expected)
                        return "output channel " + std::to_string(c) + " differs from the input at frame " + std::to_string(k);
                }
            }
        }
        return {};
    }
};

}  // namespace

namespace {

using namespace ZT::TOOLS;

// Reads the first entry of the AudioComponents array and reports each stage as a check of its own,
// stopping at the first that fails. A false result makes main leave the module unloaded.
bool readComponentEntry(const std::string& bundle, ComponentEntry& entry) {
    const std::string path = bundle + "/Contents/Info.plist";
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened yields no bytes, so the one check below covers a missing file
    // as well as an empty one.
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!check(!bytes.empty(), "Info.plist readable", path)) return false;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), uint32_t(bytes.size()), &root);
    if (!check(root && plist_get_node_type(root) == PLIST_DICT, "Info.plist is a property-list dictionary")) {
        if (root) plist_free(root);
        return false;
    }
    // list and first are borrowed from root and must not be freed on their own. stringOf copies
    // the texts out before root is released at the end.
    plist_t list = plist_dict_get_item(root, "AudioComponents");
    plist_t first = list && plist_get_node_type(list) == PLIST_ARRAY && plist_array_get_size(list) > 0
                        ? plist_array_get_item(list, 0) : nullptr;
    bool ok = check(first && plist_get_node_type(first) == PLIST_DICT, "Info.plist has an AudioComponents entry");
    if (ok) {
        const std::string type = stringOf(first, "type"), subtype = stringOf(first, "subtype"),
                          maker = stringOf(first, "manufacturer");
        entry.factory = stringOf(first, "factoryFunction");
        ok = check(codeFrom(type, entry.desc.componentType) && codeFrom(subtype, entry.desc.componentSubType) &&
                       codeFrom(maker, entry.desc.componentManufacturer) && !entry.factory.empty(),
                   "AudioComponents entry: type '" + type + "', subtype '" + subtype + "', manufacturer '" + maker +
                       "', factory " + entry.factory,
                   "type, subtype and manufacturer need four characters each, and a factoryFunction");
    }
    plist_free(root);
    return ok;
}

// Supplies names for the report line alone. A tag that ends up as "other" is not a failure by
// itself; checkLayouts judges tags by their channel count.
const char* tagName(AudioChannelLayoutTag tag) {
    switch (tag) {
        case kAudioChannelLayoutTag_Mono: return "Mono";
        case kAudioChannelLayoutTag_Stereo: return "Stereo";
        case kAudioChannelLayoutTag_MPEG_3_0_A: return "MPEG 3.0 A";
        case kAudioChannelLayoutTag_Quadraphonic: return "Quadraphonic";
        case kAudioChannelLayoutTag_MPEG_5_0_A: return "MPEG 5.0 A";
        case kAudioChannelLayoutTag_MPEG_5_1_A: return "MPEG 5.1 A";
        case kAudioChannelLayoutTag_MPEG_6_1_A: return "MPEG 6.1 A";
        case kAudioChannelLayoutTag_MPEG_7_1_A: return "MPEG 7.1 A";
        default: return "other";
    }
}

// Channel counts of a configuration entry a host would try: -N tries N.
UInt32 concrete(SInt16 c) { return UInt32(c < 0 ? -c : c); }

// Checks format, layout tags and layout record of each bus in one scope. The channel count of the
// format read first is what the layout's tag is compared with further down.
void checkLayouts(const Unit& unit, AudioUnitScope scope, UInt32 buses) {
    const char* side = scope == kAudioUnitScope_Input ? "input" : "output";
    for (UInt32 bus = 0; bus < buses; ++bus) {
        const std::string name = std::string(side) + " bus " + std::to_string(bus);
        AudioStreamBasicDescription f{};
        UInt32 size = sizeof f;
        check(unit.get(kAudioUnitProperty_StreamFormat, scope, bus, &f, size) == noErr && size == sizeof f &&
                  f.mFormatID == kAudioFormatLinearPCM && (f.mFormatFlags & kAudioFormatFlagIsFloat) &&
                  (f.mFormatFlags & kAudioFormatFlagIsNonInterleaved) && f.mBitsPerChannel == 32,
              "stream format of " + name + " is 32-bit float, non-interleaved");

        Boolean writable = false;
        UInt32 tagBytes = 0;
        std::string tagText;
        // The announced size is tested before anything is allocated from it: whole tags of four
        // bytes, at least one and at most 16 of them.
        bool tagsOk = unit.info(kAudioUnitProperty_SupportedChannelLayoutTags, scope, bus, tagBytes, writable) == noErr &&
                      tagBytes > 0 && tagBytes % 4 == 0 && tagBytes <= 64;
        if (tagsOk) {
            std::vector<AudioChannelLayoutTag> tags(tagBytes / 4);
            size = tagBytes;
            tagsOk = unit.get(kAudioUnitProperty_SupportedChannelLayoutTags, scope, bus, tags.data(), size) == noErr;
            for (size_t i = 0; tagsOk && i < tags.size(); ++i) {
                const UInt32 n = channelCountOfLayoutTag(tags[i]);
                // Channel counts must lie in 1 to 8 and rise strictly from tag to tag: Mono,
                // Stereo, MPEG 3.0 A (1, 2, 3) passes, while two four-channel tags in a row fail.
                // The loop ends at the first bad tag, so tagText stops with the offender.
                tagsOk = n >= 1 && n <= 8 && (i == 0 || n > channelCountOfLayoutTag(tags[i - 1]));
                tagText += std::string(i ? ", " : " ") + tagName(tags[i]);
            }
        }
        check(tagsOk, "channel layout tags of " + name + ":" + tagText, "tags missing, unknown or repeated");

        UInt32 announced = 0;
        const OSStatus s = unit.info(kAudioUnitProperty_AudioChannelLayout, scope, bus, announced, writable);
        // Without an announced size there is no record to read, so the rest of this bus is skipped
        // and the next bus is still checked.
        if (!check(s == noErr, "channel layout of " + name + " announced", "status " + std::to_string(s))) continue;
        // At least 512 bytes even when the unit announces fewer, so a record longer than announced
        // still fits and shows up as a size mismatch below. The zero fill gives the copy into
        // layout defined contents if the read fails.
        std::vector<unsigned char> record(std::max<size_t>(announced, 512), 0);
        size = UInt32(record.size());
        const OSStatus g = unit.get(kAudioUnitProperty_AudioChannelLayout, scope, bus, record.data(), size);
        AudioChannelLayout layout;
        std::memcpy(&layout, record.data(), sizeof layout);
        // A layout's length depends on its number of channel descriptions. The size announced, the
        // size returned and the size computed from the record itself must all agree.
        const size_t needed = audioChannelLayoutSize(layout.mNumberChannelDescriptions);
        // A layout that uses channel descriptions passes without a count comparison, because that
        // tag carries no channel count.
        const bool tagMatches = layout.mChannelLayoutTag == kAudioChannelLayoutTag_UseChannelDescriptions ||
                                channelCountOfLayoutTag(layout.mChannelLayoutTag) == f.mChannelsPerFrame;
        check(g == noErr && announced == needed && size == needed && tagMatches,
              "channel layout of " + name + ": " + std::to_string(announced) + " bytes, tag for " +
                  std::to_string(f.mChannelsPerFrame) + " channels",
              "the unit announces " + std::to_string(announced) + " bytes, the record needs " + std::to_string(needed) +
                  (tagMatches ? "" : "; the tag does not match the format"));
    }
}

// Gives all input buses the same rate and channel count, then sets output bus 0. An input that
// refuses does not stop the remaining inputs from being set, but the output is then left alone and
// the result is false.
bool setFormats(const Unit& unit, double rate, UInt32 inChannels, UInt32 outChannels, UInt32 inputs) {
    bool ok = true;
    for (UInt32 bus = 0; bus < inputs; ++bus) ok &= setFormat(unit, kAudioUnitScope_Input, bus, rate, inChannels) == noErr;
    return ok && setFormat(unit, kAudioUnitScope_Output, 0, rate, outChannels) == noErr;
}

// Reads the unit's state, compares its component codes with Info.plist, and sends the state
// through XML text and back into the unit, as a host does when it saves and reopens a session.
void checkClassInfo(const Unit& unit, const ComponentEntry& entry) {
    using namespace ZT::MACOS;
    CFPropertyListRef state = nullptr;
    UInt32 size = sizeof state;
    if (!check(unit.get(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state, size) == noErr && state,
               "class info read"))
        return;
    std::string xml;
    // The text has to be written before state is released below; the restored object is then built
    // from the text alone and shares nothing with the original.
    const bool written = writeXmlPropertyList(state, xml);
    auto* dict = cfCast<CFDictionaryObject>(state);
    // A missing key or a value that is not an integer gives 0. The value is read as 64-bit and
    // then narrowed, so a code with its top bit set compares correctly with the unsigned OSType.
    auto number = [&](const char* key) {
        int64_t v = -1;
        auto* n = dict ? cfCast<CFNumberObject>(dict->getValue(key)) : nullptr;
        return n && n->getInteger(v) ? uint32_t(v) : 0u;
    };
    check(dict && number("type") == entry.desc.componentType && number("subtype") == entry.desc.componentSubType &&
              number("manufacturer") == entry.desc.componentManufacturer,
          "class info names the component of Info.plist");
    // dict is a view of state and not a reference of its own, so the codes are compared before
    // this release.
    CFRelease(state);
    CFTypeRef restored = written ? createFromPropertyListBytes(xml) : nullptr;
    const OSStatus s = restored ? unit.set(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, restored) : -1;
    CFRelease(restored);
    check(written && s == noErr, "class info round trip through a property list", "status " + std::to_string(s));
}

// Renders at one rate through a new Host, so sample time starts at 0 again while the input signals
// continue from their last position. The unit must already be initialised with this rate and these
// channel counts, and with a maximum of 4096 frames.
void checkRender(const Unit& unit, std::vector<InputBus>& inputs, bool passthrough, double rate, UInt32 outChannels) {
    const std::string at = std::to_string(int(rate)) + " Hz";
    Host host{unit, inputs, passthrough};
    std::vector<UInt32> sizes = {1, 2, 3, 64, 511, 512, 4096};
    for (UInt32 n : sizes) {
        std::string why;
        // Eight consecutive blocks per size, ending at the first failure, so that one line reports
        // the first reason and carry-over from block to block is exercised.
        for (int i = 0; i < 8 && why.empty(); ++i) why = host.renderOnce(n, outChannels, true);
        check(why.empty(), "render " + at + " in blocks of " + std::to_string(n), why);
    }
    // The fixed seed makes the sequence of block sizes the same in each run, so a failure can be
    // repeated. The sizes drawn below lie between 1 and 4096.
    std::mt19937 rng(20261213u);
    std::string why;
    for (int i = 0; i < 40 && why.empty(); ++i) why = host.renderOnce(1 + rng() % 4096, outChannels, true);
    // The display test searches the output for this text at 96000 Hz, so a change of wording has
    // to be made there as well.
    check(why.empty(), "render " + at + " in random blocks", why);
    why.clear();
    // Slices of 300 frames with null buffers, for which the unit must supply memory and fill in
    // pointer and size.
    for (int i = 0; i < 4 && why.empty(); ++i) why = host.renderOnce(300, outChannels, false);
    check(why.empty(), "render " + at + " into the unit's own buffers", why);

    // One frame more than the maximum main has set. If that maximum changes, this number and the
    // block sizes above must change with it.
    const std::string refused = host.renderOnce(4097, outChannels, true);
    bool silent = true;
    for (const auto& ch : host.out)
        for (float v : ch) silent &= v == 0.f;
    // The exact status text is compared, so a render that succeeds (an empty string) or fails for
    // another reason does not pass. Silence is demanded too: buffers left untouched still hold
    // NaN, which is not equal to 0.
    check(refused == "status " + std::to_string(kAudioUnitErr_TooManyFramesToProcess) && silent,
          "render " + at + " of more than the maximum frames refused with silence", refused);
}

}  // namespace

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: ztauvalidate [--passthrough] [--x11-view] [--set ID=VALUE]... <Bundle.component>\n"
                 "       ztauvalidate --in IN.wav [--sidechain SC.wav] [--out OUT.wav] [--preset N|NAME] "
                 "[--set ID=VALUE]... <Bundle.component>\n"
                 "       ztauvalidate --make-signals TONE.wav KICK.wav [SECONDS]\n"
                 "       ztauvalidate --threads SECONDS <Bundle.component>\n"
                 "A bundle named without a folder is looked up in ~/.component when it is not here.\n");
    // Callers return this value directly as the exit status; 2 tells a wrong command line from a
    // validation with failures, which ends with 1.
    return 2;
}

// The per-user component folder, as scripts/install and the README name it.
std::string userComponentFolder() {
    // A HOME that is unset or not an absolute path gives an empty folder, which makes locateBundle
    // keep the name it was given.
    const char* home = std::getenv("HOME");
    return home && home[0] == '/' ? std::string(home) + "/.component" : std::string();
}

// A name containing a slash, or one that exists in the working folder, is used as it is. When the
// per-user folder does not have the bundle either, the given name comes back, so the failing
// Info.plist check shows the path the caller typed.
std::string locateBundle(const std::string& given) {
    if (given.find('/') != std::string::npos || access(given.c_str(), F_OK) == 0) return given;
    const std::string folder = userComponentFolder();
    if (folder.empty()) return given;
    const std::string installed = folder + "/" + given;
    return access(installed.c_str(), F_OK) == 0 ? installed : given;
}

// Splits ID=VALUE: "16=1" gives id 16 and value 1. The id must end exactly at the equals sign and
// the value at the end of the text, so "1x=2", "16=" and "=1" are refused. The finite test turns
// away "nan", "inf" and numbers too large for a float. out is written on success alone.
bool parseSetting(const std::string& text, Setting& out) {
    const size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    char* end = nullptr;
    const unsigned long id = std::strtoul(text.c_str(), &end, 10);
    if (end != text.c_str() + eq) return false;
    const char* v = text.c_str() + eq + 1;
    const float value = std::strtof(v, &end);
    if (end == v || *end || !std::isfinite(value)) return false;
    out = {AudioUnitParameterID(id), value};
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bool passthrough = false;
    bool x11View = false;
    double threadSeconds = 0;
    std::string bundle;
    WavOptions wav;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that lacks its value matches none of the branches that need one and falls
        // through to the branch for unknown options, which prints the usage.
        const bool hasValue = i + 1 < argc;
        if (a == "--passthrough") {
            passthrough = true;
        } else if (a == "--x11-view") {
            x11View = true;
        } else if (a == "--make-signals" && i + 2 < argc) {
            const double seconds = i + 3 < argc ? std::atof(argv[i + 3]) : 4.0;
            // Written as a negated range so that NaN is refused as well. atof gives 0 for text
            // that is not a number, which is refused too. This mode returns at once and needs no
            // bundle.
            if (!(seconds > 0.0 && seconds <= 600.0)) return usage();
            return writeTestSignals(argv[i + 1], argv[i + 2], seconds, 44100.0);
        } else if (a == "--threads" && hasValue) {
            threadSeconds = std::atof(argv[++i]);
            if (!(threadSeconds > 0.0 && threadSeconds <= 600.0)) return usage();
        } else if (a == "--in" && hasValue) {
            wav.in = argv[++i];
        } else if (a == "--sidechain" && hasValue) {
            wav.sidechain = argv[++i];
        } else if (a == "--out" && hasValue) {
            wav.out = argv[++i];
        } else if (a == "--preset" && hasValue) {
            wav.preset = argv[++i];
        } else if (a == "--set" && hasValue) {
            Setting s;
            if (!parseSetting(argv[++i], s)) return usage();
            wav.settings.push_back(s);
        } else if (!a.empty() && a[0] == '-') {
            return usage();
        } else {
            // With several bare arguments the last one counts.
            bundle = a;
        }
    }
    if (bundle.empty()) return usage();
    while (bundle.size() > 1 && bundle.back() == '/') bundle.pop_back();
    // Comes after the trailing slashes are stripped, because a slash left in the name would make
    // locateBundle take it for a path and skip the per-user folder.
    bundle = locateBundle(bundle);
    const bool fileMode = !wav.in.empty();
    // These three options have a meaning in file mode alone. --set is left out of the test because
    // a validation uses it too, for the product check.
    if (!fileMode && (!wav.sidechain.empty() || !wav.out.empty() || !wav.preset.empty())) return usage();
    if (fileMode && x11View) return usage();
    // Thread mode takes no other options; it replaces the validation instead of adding to it.
    if (threadSeconds > 0 && (fileMode || x11View || passthrough || !wav.settings.empty())) return usage();

    ComponentEntry entry;
    void* module = nullptr;
    // Stays null when the plist, the module or the symbol fails. Those failures are already
    // counted, so the code below skips its part and the exit status still becomes 1.
    AudioComponentFactoryFunction factory = nullptr;
    if (readComponentEntry(bundle, entry)) {
        // The module is named after the bundle: "/x/MirelDynamics.component" leads to
        // "/x/MirelDynamics.component/Contents/x86_64-linux/MirelDynamics.so". The result contains
        // a slash even for a bundle in the working folder, so dlopen opens that path instead of
        // searching the library folders.
        std::string name = bundle.substr(bundle.find_last_of('/') + 1);
        name = name.substr(0, name.rfind(".component"));
        const std::string so = bundle + "/Contents/x86_64-linux/" + name + ".so";
        // Hosts keep an Audio Unit module loaded for the rest of the process once they used it:
        // its statics are torn down at exit, not at the validator's last close.
        module = dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (check(module != nullptr, "module loads: " + so, module ? "" : dlerror())) {
            factory = reinterpret_cast<AudioComponentFactoryFunction>(dlsym(module, entry.factory.c_str()));
            check(factory != nullptr, "factory function " + entry.factory + " exported");
        }
    }

    if (fileMode) {
        // File mode has its own result as exit status and does not print the summary line.
        if (!factory) return 1;
        return runWavMode(factory, entry.desc, wav);
    }
    if (factory && threadSeconds > 0) {
        runThreadMode(factory, entry.desc, threadSeconds);
    } else if (factory) {
        // Host handles the unit only hands back.
        static int handles[2];
        Unit units[2];
        for (int i = 0; i < 2; ++i) {
            units[i].pi = factory(&entry.desc);
            // The interface comes from foreign code, so its function pointers are tested before
            // Open is called through them. open records the outcome, and the closing loop at the
            // end depends on it.
            units[i].open = units[i].pi && units[i].pi->Open && units[i].pi->Close && units[i].pi->Lookup &&
                            units[i].pi->Open(units[i].pi, reinterpret_cast<AudioComponentInstance>(&handles[i])) == noErr;
            check(units[i].open, "instance " + std::to_string(i + 1) + " opens");
        }
        const Unit& unit = units[0];
        // Everything from here on needs both instances. If one did not open, the other is still
        // closed after this block.
        if (units[0].open && units[1].open) {
            bool all = true;
            for (SInt16 s : {kAudioUnitInitializeSelect, kAudioUnitUninitializeSelect, kAudioUnitGetPropertyInfoSelect,
                             kAudioUnitGetPropertySelect, kAudioUnitSetPropertySelect, kAudioUnitGetParameterSelect,
                             kAudioUnitSetParameterSelect, kAudioUnitResetSelect, kAudioUnitAddPropertyListenerSelect,
                             kAudioUnitRemovePropertyListenerSelect, kAudioUnitRenderSelect,
                             kAudioUnitAddRenderNotifySelect, kAudioUnitRemoveRenderNotifySelect,
                             kAudioUnitScheduleParametersSelect})
                all &= unit.pi->Lookup(s) != nullptr;
            check(all, "lookup answers every Audio Unit selector");

            // Configurations and buses.
            UInt32 size = 0;
            Boolean writable = false;
            std::vector<AUChannelInfo> configs;
            // Size and alignment to whole entries are tested before the vector is sized from them,
            // and a failed read empties it again. An empty list is reported as a failure, and the
            // code further down falls back to two channels.
            if (unit.info(kAudioUnitProperty_SupportedNumChannels, kAudioUnitScope_Global, 0, size, writable) == noErr &&
                size % sizeof(AUChannelInfo) == 0 && size > 0 && size <= 1024) {
                configs.resize(size / sizeof(AUChannelInfo));
                if (unit.get(kAudioUnitProperty_SupportedNumChannels, kAudioUnitScope_Global, 0, configs.data(), size) != noErr)
                    configs.clear();
            }
            std::string text;
            for (const AUChannelInfo& c : configs) text += " {" + std::to_string(c.inChannels) + ", " + std::to_string(c.outChannels) + "}";
            check(!configs.empty(), "channel configurations:" + text);
            const UInt32 ins = unit.busCount(kAudioUnitScope_Input), outs = unit.busCount(kAudioUnitScope_Output);
            // No input bus at all is accepted, as for a unit that generates sound; at least one
            // output bus is required.
            check(outs >= 1 && ins <= 16, "bus counts: " + std::to_string(ins) + " in, " + std::to_string(outs) + " out");
            checkLayouts(unit, kAudioUnitScope_Input, ins);
            checkLayouts(unit, kAudioUnitScope_Output, outs);

            for (const AUChannelInfo& c : configs) {
                // An input count of 0 is raised to 1 when the unit has input buses, because each
                // bus still needs a format. {-1, -1} is tried as one in and one out, {0, 2} on a
                // unit with inputs as one in and two out.
                const UInt32 in = ins ? std::max<UInt32>(1, concrete(c.inChannels)) : 0, out = concrete(c.outChannels);
                const std::string cfg = "{" + std::to_string(c.inChannels) + ", " + std::to_string(c.outChannels) + "}";
                if (out == 0) continue;
                const bool set = setFormats(unit, 44100, in, out, ins);
                const OSStatus s = set ? unit.initialize() : -1;
                check(set && s == noErr, "configuration " + cfg + " initialises", "status " + std::to_string(s));
                // Also runs after a failed attempt, so that the next configuration starts from an
                // uninitialised unit, as does the setting of the maximum frames after the loop.
                unit.uninitialize();
            }

            const UInt32 maxFrames = 4096;
            check(unit.set(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, maxFrames) == noErr,
                  "maximum frames per slice 4096");
            // The callbacks carry this object's address as their user pointer, so it has to stay
            // alive through all renders of unit.
            HostTransport transport;
            const HostCallbackInfo callbacks{&transport, &HostTransport::beatAndTempo, &HostTransport::musicalTime,
                                             &HostTransport::transport, nullptr};
            check(unit.set(kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0, callbacks) == noErr,
                  "host callbacks accepted");

            // Sized once and not resized later: the render callbacks hold the addresses of these
            // elements, and a reallocation would leave them dangling.
            std::vector<InputBus> inputs(ins);
            for (UInt32 b = 0; b < ins; ++b) {
                // Bus 0 gets 1, bus 1 gets 4, bus 2 gets 7. As sample adds the channel number, the
                // sines of neighbouring buses differ in frequency for up to three channels, so a
                // mix-up of buses is audible in the data.
                inputs[b].seed = 1.f + 3.f * float(b);
                const AURenderCallbackStruct cb{&InputBus::proc, &inputs[b]};
                check(unit.set(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, b, cb) == noErr,
                      "render callback on input bus " + std::to_string(b));
            }
            // The widest configuration with a stereo output, else the first.
            UInt32 inCh = configs.empty() ? 2 : std::max<UInt32>(1, concrete(configs.back().inChannels));
            // Both counts come from the last entry of configs, with a minimum of 1, or are 2 when
            // there is none. The three rates and the second instance all use them.
            UInt32 outCh = configs.empty() ? 2 : std::max<UInt32>(1, concrete(configs.back().outChannels));
            for (auto& in : inputs) in.channels = inCh;
            for (double rate : {44100.0, 48000.0, 96000.0}) {
                // A new rate is set on an uninitialised unit. The last pass that succeeds leaves
                // the unit initialised, and the checks after the loop start from that state.
                unit.uninitialize();
                const bool set = setFormats(unit, rate, inCh, outCh, ins);
                const OSStatus s = set ? unit.initialize() : -1;
                if (!check(set && s == noErr, "initialise at " + std::to_string(int(rate)) + " Hz", "status " + std::to_string(s)))
                    continue;
                // Hosts re-send the formats they set: on an initialised unit that is no change.
                check(setFormats(unit, rate, inCh, outCh, ins), "the same formats set again while initialised");
                checkRender(unit, inputs, passthrough, rate, outCh);
            }
            // Counts over all three rates together, so a single query at one of them is enough.
            check(transport.calls > 0, "host transport callbacks consulted during render");

            // The second instance renders on its own.
            std::vector<InputBus> otherInputs(units[1].busCount(kAudioUnitScope_Input));
            for (UInt32 b = 0; b < otherInputs.size(); ++b) {
                otherInputs[b].channels = inCh;
                units[1].set(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, b,
                             AURenderCallbackStruct{&InputBus::proc, &otherInputs[b]});
            }
            // Runs at 48000 Hz while the first instance normally stays initialised at 96000 Hz
            // from the loop, so state shared between the instances has a chance to disturb this
            // render.
            const bool second = setFormats(units[1], 48000, inCh, outCh, UInt32(otherInputs.size())) &&
                                units[1].initialize() == noErr;
            Host otherHost{units[1], otherInputs, passthrough};
            const std::string why = second ? otherHost.renderOnce(512, outCh, true) : "does not initialise";
            check(second && why.empty(), "instance 2 renders beside instance 1", why);

            checkClassInfo(unit, entry);
            if (parameterCount(unit) > 0) {
                // Both instances are handed to the product checks uninitialised, which frees those
                // checks to set formats and state of their own.
                unit.uninitialize();
                units[1].uninitialize();
                checkProduct(unit, units[1], wav.settings);
                checkHostContract(unit, units[1]);
            }
            const AUCocoaViewFactoryClass* view = checkViewClass(unit, module);
            // Once the option is given, a unit without a view counts as a failure and is not
            // skipped; the display test relies on exactly one failure in that case.
            if (x11View) {
                if (view) checkViewOnX11(unit, *view, 300);
                else check(false, "view in an X11 window", "the unit has no view of its own");
            }
            check(unit.reset() == noErr, "reset");
            check(unit.uninitialize() == noErr && units[1].uninitialize() == noErr, "uninitialise");
        }
        for (int i = 0; i < 2; ++i)
            if (units[i].open) check(units[i].pi->Close(units[i].pi) == noErr, "instance " + std::to_string(i + 1) + " closes");
    }
    if (module) dlclose(module);
    // The display test matches this line at the very end of the output, so nothing may be printed
    // after it.
    std::printf("ztauvalidate: %d passed, %d failed\n", s_iPassed, s_iFailed);
    return s_iFailed == 0 ? 0 : 1;
}
