/*
 * Turns two literal tables of sound category names, one for instruments and one for effects, into
 * sorted name sets and answers lookups on them. init fills one map per table through fillMap and
 * then points the type, sub type and mode lists into those maps, so it has to run before a list is
 * asked for. getListIndex chooses the list for a device type, and getTypeForSubType goes back from
 * a sub type to the type that owns it. The last function works without the tables: it reads a
 * sound type number out of attributes that start with a fixed word.
 */
#include "SoundInfoConversion_SOUND.h"

#include <algorithm>
#include <initializer_list>
#include <mutex>

#include "StringUtil_GP.h"

namespace ZT::SOUND {

std::array<SoundInfoConversion::SetMap, 3> SoundInfoConversion::s_aAttributeSetMap;
// The pointers in these three arrays are null until init has run, and the getters dereference them
// without a check.
std::array<const SoundInfoConversion::NameSet*, 3> SoundInfoConversion::s_aTypeLists;
std::array<const SoundInfoConversion::NameSet*, 3> SoundInfoConversion::s_aSubTypeLists;
std::array<const SoundInfoConversion::NameSet*, 3> SoundInfoConversion::s_aModeLists;
std::atomic<bool> SoundInfoConversion::s_bMapInited{false};

namespace {

// The initializer_list does not own its names. They live as long as the namespace-scope tables
// below, so an entry must not be built from a temporary list and kept.
struct TypeEntry {
    const char* pType;
    std::initializer_list<const char*> subTypes;
};

// The order of entries is free, because fillMap sorts them. The spelling is not: names are
// compared byte for byte with stored attributes, so a changed name no longer matches what was
// stored before. A sub type should stay under one type, since the reverse lookup returns just the
// first owner it meets.
const TypeEntry kInstrumentTypes[] = {
    {"Bass",
     {"Analog Bass", "Bass Line", "Digital Bass", "Distorted Bass", "Fingered Bass", "Fretless Bass", "Picked Bass",
      "Slapped Bass", "Sub Bass", "Upright Bass"}},
    {"Bowed Strings", {"Cello", "Double Bass", "String Ensemble", "Synth Strings", "Viola", "Violin"}},
    {"Brass", {"Brass Ensemble", "French Horn", "Synthetic Brass", "Trombone", "Trumpet", "Tuba"}},
    {"Drums",
     {"Acoustic Drum Kit", "Analog Drum Kit", "Closed Hihat", "Cymbal", "Digital Drum Kit", "Drum Pattern",
      "Kick Drum", "Open Hihat", "Ride", "Sliced Drum Loop", "Snare Drum", "Tom"}},
    {"Flute", {"Airy Flute", "Concert Flute", "Didgeridoo", "Pan Pipe", "Synthetic Flute", "Whistle"}},
    {"Guitar",
     {"Acoustic Guitar", "Classical Guitar", "Clean E-Guitar", "Digital Guitar", "Distorted E-Guitar",
      "Jazz Guitar"}},
    {"Mallet Instruments",
     {"Bell", "Celesta", "Chime", "Glockenspiel", "Gong", "Marimba", "Other Mallet", "Vibraphone", "Xylophone"}},
    {"Multitrack",
     {"Ambient/Electronica", "Avantgarde", "Dance/Trance", "Drum&Bass/Breaks", "Ethnic/World", "Film Music",
      "Folk/Country", "Funk/Soul", "HipHop/Downbeat", "House", "Industrial", "Jazz", "Latin/Afro-Cuban",
      "Orchestral/Classical", "Pop", "Reggae/Dub", "Rock", "Techno/Electro"}},
    {"Organ", {"Accordion", "Digital Organ", "Electric Organ", "Other Organ", "Pipe Organ", "Reed Organ"}},
    {"Percussion",
     {"Acoustic Perc Kit", "Bongo", "Clap", "Conga", "Cowbell", "Other Percussion", "Percussion Loop", "Shaker",
      "Small Metal", "Synthetic Perc Kit", "Timpani", "Wooden"}},
    {"Piano/Keys",
     {"Clavinet", "Digital Piano", "Electric Piano", "Grand Piano", "Harpsichord", "Other Piano/Keys",
      "Upright Piano"}},
    {"Plucked Strings", {"Banjo", "Harp", "Koto", "Mandolin", "Other Plucked Strings", "Sitar"}},
    {"Reed Instruments",
     {"Bag Pipe", "Bassoon", "Clarinet", "Harmonica", "Melodica", "Oboe", "Saxophone", "Wind Ensemble"}},
    {"Sound Effects",
     {"Big & Bad", "Machines", "Metal", "Nature", "Noise", "Other FX", "Shots", "Vinyl", "Water"}},
    {"Soundscapes",
     {"Ambivalent", "Destructive", "Gloomy", "Heavenly", "Hypnotizing", "Insanity", "Peaceful", "Wind & Noise"}},
    {"Synth Lead",
     {"Classic Mono Lead", "Classic Poly Lead", "Dirty Lead", "Huge Lead", "Other Lead", "Soft Lead", "Sync Lead",
      "Vox Lead"}},
    {"Synth Misc",
     {"Classic Synth", "FX Synth", "Melodic Sequences", "Other Sequences", "Percussive Synth", "Stabs & Hits",
      "Sweeps & Swells"}},
    {"Synth Pad",
     {"Airy Pad", "Basic Pad", "Bright Pad", "Chime Pad", "Chord Pad", "Deep Pad", "Dirty Pad", "Evolving Pad",
      "Layered Pad", "Other Pad"}},
    {"Vocal", {"Female Choir", "Male Choir", "Mixed Choir", "Solo Voice", "Synth Choir", "Vocoded"}},
};

const char* const kInstrumentModes[] = {
    "Additive",    "Arpeggiated",    "Chord",    "Dry",        "FM",         "Glide/Pitch Mod", "Granular",
    "Long Release", "Long/Evolving", "Monophonic", "Percussive", "Physical Model", "Processed", "Sample-based",
    "Sequence/Loop", "Slow Attack",  "Surround", "Synthetic",  "Tempo-synced",
};

// A type with an empty list is still a valid category. It ends up with an empty set of its own,
// which the reverse lookup skips.
const TypeEntry kEffectTypes[] = {
    {"Amp Simulator", {}},
    {"Chorus", {"Ensemble", "Multi Stage Chorus", "Rotary", "Single Stage Chorus"}},
    {"Combination", {"Channelstrip Parallel", "Channelstrip Serial"}},
    {"Delay",
     {"Modulated/FX Delay", "Mono Delay", "Multi Tap Delay", "Single Tap Delay", "Space Echo", "Spectral Delay"}},
    {"Distortion",
     {"Clipper", "Distorted", "Feedback", "Frequency Modulation", "Overdrive", "Tape Saturation", "Tube Saturation",
      "Waveshaper"}},
    {"Dynamics",
     {"Amplitude Modulation", "Expander", "Limiter", "Multi Band Compressor", "Single Band Compressor",
      "Transient Shaper", "Tremolo"}},
    {"Enhancer", {}},
    {"Filter/EQ",
     {"Auto Filter", "Bandpass Filter", "Comb Filter", "Filterbank", "Graphic EQ", "Highpass Filter",
      "Lowpass Filter", "Notch Filter", "Parametric EQ", "Spectral Filter", "Wah Wah"}},
    {"Gate/NR", {"Denoiser", "Gate", "Noise Gate"}},
    {"Lo-Fi", {"Bit Reduction", "Downsampling"}},
    {"Panning", {"Panning Rotator", "Stereo Enhancer", "Stereo Maker"}},
    {"Phaser/Flanger", {"Discreet Flanger", "Jet Flanger", "Multi Stage Phaser", "Single Stage Phaser"}},
    {"Pitch Shift",
     {"Autotuner", "Doubler", "Formant Shifter", "Frequency Shifter", "Granular Shifter", "Octaver",
      "Pitch Shifter", "Ring Modulator", "Vibrato"}},
    {"Re-Sampler", {}},
    {"Resonator", {}},
    {"Restoration", {"Click Remover", "Crackle Remover", "De-Esser"}},
    {"Reverb",
     {"Convolution Reverb", "Halls", "Modulated/FX Reverb", "Plates", "Post Production Reverb", "Rooms",
      "Spring Reverb"}},
    {"Speaker Simulator", {}},
    {"Vocoder", {}},
};

const char* const kEffectModes[] = {
    "Adaptive", "Chain",     "Channel strip", "Envelope Follower", "Gated",      "Granular", "Impulse Response",
    "LFO",      "Mono",      "Multi-band",    "Overdriven",        "Parallel",   "Random",   "Selective",
    "Side-chain", "Step",    "Stereo",        "Tempo-synced",      "Tuned/MIDI", "Vintage",
};

// These three keys share one map with the type names, so no type in the tables may be called
// "Type", "SubType" or "Mode".
const std::string kKeyType = "Type";
const std::string kKeySubType = "SubType";
const std::string kKeyMode = "Mode";

template <size_t NT, size_t NM>
void fillMap(SoundInfoConversion::SetMap& map, const TypeEntry (&types)[NT], const char* const (&modes)[NM])
{
    // The reference stays valid while further keys are added below, because a std::map does not
    // move its elements.
    SoundInfoConversion::NameSet& typeSet = map[kKeyType];
    for (const TypeEntry& t : types) {
        typeSet.insert(t.pType);
        if (t.subTypes.size() != 0) {
            SoundInfoConversion::NameSet& subs = map[t.pType];
            for (const char* s : t.subTypes)
                subs.insert(s);
        }
    }
    // The union of the sub types is gathered in a local set and stored under its key once
    // complete. "Bass" adds its ten names, "Bowed Strings" its six, and so on.
    SoundInfoConversion::NameSet allSubs;
    for (const std::string& type : typeSet.names())
        allSubs.merge(map[type]);  // a type without sub types gets an empty entry
    map[kKeySubType] = std::move(allSubs);
    SoundInfoConversion::NameSet& modeSet = map[kKeyMode];
    for (const char* m : modes)
        modeSet.insert(m);
}

// Stands in for all three lists of index 0, so lookups there find nothing and need no special
// case.
const SoundInfoConversion::NameSet s_emptySet;

}  // namespace

// An exact, case-sensitive match that relies on the names being sorted, which insert takes care
// of.
bool SoundInfoConversion::NameSet::contains(const std::string& name) const
{
    return std::binary_search(m_aNames.begin(), m_aNames.end(), name);
}

void SoundInfoConversion::NameSet::insert(const std::string& name)
{
    // lower_bound gives the first name not less than the new one. Inserting there keeps the order,
    // and an equal name at that place means a duplicate, which is ignored. "Cello" put into
    // "Bass", "Drums" lands between the two.
    const auto it = std::lower_bound(m_aNames.begin(), m_aNames.end(), name);
    if (it == m_aNames.end() || *it != name)
        m_aNames.insert(it, name);
}

void SoundInfoConversion::NameSet::merge(const NameSet& other)
{
    for (const std::string& n : other.m_aNames)
        insert(n);
}

void SoundInfoConversion::init()
{
    // Conversions may first run on several threads at once (preset scans): build exactly once.
    static std::once_flag s_once;
    // Callers that arrive during the build wait until it is finished. If the build throws, the
    // flag stays unset and a later call repeats it, which does no harm because insert ignores
    // names already present.
    std::call_once(s_once, [] {
        s_aTypeLists[0] = s_aSubTypeLists[0] = s_aModeLists[0] = &s_emptySet;
        fillMap(s_aAttributeSetMap[1], kInstrumentTypes, kInstrumentModes);
        fillMap(s_aAttributeSetMap[2], kEffectTypes, kEffectModes);
        for (size_t i = 1; i <= 2; ++i) {
            // These are addresses of map elements. They stay good as long as nobody erases the
            // keys or replaces the maps.
            s_aModeLists[i] = &s_aAttributeSetMap[i][kKeyMode];
            s_aTypeLists[i] = &s_aAttributeSetMap[i][kKeyType];
            s_aSubTypeLists[i] = &s_aAttributeSetMap[i][kKeySubType];
        }
        // Set last and with release order, so a thread that sees true through an acquire load also
        // sees the finished maps.
        s_bMapInited.store(true, std::memory_order_release);
    });
}

uint32_t SoundInfoConversion::getListIndex(int32_t primaryDeviceType)
{
    // The value is tested bit by bit and not compared with the enumerators: 1 and 3 give list 1, 2
    // gives list 2, 0 and 4 give list 0.
    const uint32_t p = uint32_t(primaryDeviceType);
    if (p & 1u)
        return 1;
    if (p & 2u)
        return 2;
    return 0;
}

bool SoundInfoConversion::getTypeForSubType(uint32_t flags, const std::string& subType, std::string& type)
{
    init();
    // The index serves both as list number and as bit mask. With flags 3 both lists are searched,
    // list 1 first.
    for (uint32_t index : {1u, 2u}) {
        if ((flags & index) == 0)  // bit 0 selects list 1, bit 1 list 2
            continue;
        for (const auto& [key, set] : s_aAttributeSetMap[index]) {
            // The "SubType" set holds the sub types of every type, so without this skip the answer
            // could be the key "SubType" and not the owner.
            if (set.empty() || key == kKeyType || key == kKeySubType || key == kKeyMode)
                continue;
            // Types are visited in alphabetical order and the first hit wins. Without a hit the
            // caller's string stays as it was.
            if (set.contains(subType)) {
                type = key;
                return true;
            }
        }
    }
    return false;
}

bool SoundInfoConversion::getHaldrenSpecificSoundTypeFromAttribute(const std::string& attribute,
                                                                    uint32_t& soundType)
{
    static const std::string kPrefix = "Haldren";
    if (attribute.size() < kPrefix.size())
        return false;
    // The whole prefix has to match, which means a count of 7.
    size_t matched = 0;
    try {
        matched = ZT::GP::StringUtil::countMatchingCharacters(attribute, kPrefix, 0, true);
    } catch (const std::exception&) {
        return false;  // invalid UTF-8 in a stored attribute: not a sampler attribute
    }
    if (matched != kPrefix.size())
        return false;
    // The order decides when an attribute contains several of the words: "HaldrenMultiBank" gives
    // 5 because "Multi" is tried first. "HaldrenGroup" fails the first three and gives 8.
    static const std::pair<const char*, uint32_t> kWords[] = {
        {"Multi", 5}, {"Bank", 6}, {"Instrument", 7}, {"Group", 8}, {"Preset", 9}};
    for (const auto& [word, value] : kWords) {
        // The search starts behind the prefix. If no word is found, soundType is left untouched.
        if (ZT::GP::StringUtil::findPosOfSubString(attribute, word, kPrefix.size()) != ZT::GP::StringUtil::npos) {
            soundType = value;
            return true;
        }
    }
    return false;
}

}  // namespace ZT::SOUND
