// The Audio Unit interface over the audio base, driven through the SDK's entries.
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "ABAUElement_AB.h"
#include "AUGenericFactory_AUSDK.h"
#include "AudioToolbox_COREAUDIO.h"
#include "AUTestUnit.h"
#include "CFData_LINUX.h"
#include "CFDictionary_LINUX.h"
#include "CFNumber_LINUX.h"
#include "ChannelLayout_AB.h"

using namespace ZT::AB;
using namespace ZT::AB::TEST;

namespace {

// Collects the tags channelLayoutTagsFor writes for one side of the configurations. The vector
// starts with eight slots, as the expected lists hold at most one tag for each count from 1 to 8,
// and the returned number of tags then cuts it to length. The call fills the buffer before resize
// runs, so the pointer from data() is still valid while it is written.
std::vector<AudioChannelLayoutTag> tagsOf(std::vector<AUChannelInfo> configs, bool input) {
    std::vector<AudioChannelLayoutTag> tags(8);
    tags.resize(channelLayoutTagsFor(configs.data(), configs.size(), input, tags.data()));
    return tags;
}

// A NaN compares unequal to zero and so counts as not silent, which lets the render tests notice
// host buffers that were never written. An empty set of channels counts as silent.
bool allZero(const std::vector<std::vector<float>>& channels) {
    for (const auto& ch : channels)
        for (float v : ch)
            if (v != 0.f) return false;
    return true;
}

}  // namespace

// ---- layouts ----

TEST(InterfaceAULayout, TagsFollowTheChannelConfigurations) {
    // Ordered by channel count, so the tag for c channels sits at index c - 1.
    const AudioChannelLayoutTag all[8] = {kAudioChannelLayoutTag_Mono,         kAudioChannelLayoutTag_Stereo,
                                          kAudioChannelLayoutTag_MPEG_3_0_A,   kAudioChannelLayoutTag_Quadraphonic,
                                          kAudioChannelLayoutTag_MPEG_5_0_A,   kAudioChannelLayoutTag_MPEG_5_1_A,
                                          kAudioChannelLayoutTag_MPEG_6_1_A,   kAudioChannelLayoutTag_MPEG_7_1_A};
    for (SInt16 c = 1; c <= 8; ++c) {
        // With the input side asked for, the 0 on the output side has no effect: {3, 0} gives just
        // the tag for three channels.
        EXPECT_EQ(tagsOf({{c, 0}}, true), std::vector<AudioChannelLayoutTag>{all[c - 1]}) << c;
        EXPECT_EQ(layoutTagForChannels(UInt32(c)), all[c - 1]);
    }
    // The configs use the Audio Unit convention in which a negative number allows a range: -2 on
    // the input side yields the tags for one and two channels, while the 2 beside it yields stereo
    // alone. Repeated counts must collapse to one tag, and the result is sorted by channel count
    // whatever the order of the pairs.
    struct Case {
        std::vector<AUChannelInfo> configs;
        bool input;
        std::vector<AudioChannelLayoutTag> tags;
    } cases[] = {
        {{{-2, 2}}, true, {kAudioChannelLayoutTag_Mono, kAudioChannelLayoutTag_Stereo}},
        {{{-2, 2}}, false, {kAudioChannelLayoutTag_Stereo}},
        {{{0, 2}}, true, {}},                                                // 0 is skipped
        {{{2, 2}, {1, 1}, {2, 2}}, true, {kAudioChannelLayoutTag_Mono, kAudioChannelLayoutTag_Stereo}},  // once, in order
        {{{-12, 9}}, true, {all, all + 8}},                                  // -N stops at 8
        {{{9, 9}}, false, {}},                                               // no tag above 8
        {{{1, 1}, {1, 2}, {2, 2}}, false, {kAudioChannelLayoutTag_Mono, kAudioChannelLayoutTag_Stereo}},
    };
    for (const Case& c : cases) EXPECT_EQ(tagsOf(c.configs, c.input), c.tags);
    // Counts outside 1 to 8 have no tag and give 0 instead of reading beyond the table.
    EXPECT_EQ(layoutTagForChannels(0), 0u);
    EXPECT_EQ(layoutTagForChannels(9), 0u);
}

// The 32 bytes are the fixed AudioChannelLayout with its one built-in description: three 4-byte
// fields and a 20-byte description. The description count is still 0, because the tag alone says
// what the layout is.
TEST(InterfaceAULayout, LayoutIs32BytesWithTheFormatsTagAndNoneWithoutChannels) {
    AUFixture f;
    UInt32 size = 0;
    Boolean writable = false;
    ASSERT_EQ(f.unit->DispatchGetPropertyInfo(kAudioUnitProperty_AudioChannelLayout, kAudioUnitScope_Input, 0, size, writable), 0);
    EXPECT_EQ(size, 32u);
    EXPECT_TRUE(writable);
    ASSERT_EQ(f.setFormat(kAudioUnitScope_Output, 0, 44100, 1), 0);
    AudioChannelLayout layout;
    // The pattern makes sure the zeros expected below were written by the getter and were not
    // there beforehand.
    std::memset(&layout, 0xAB, sizeof layout);
    ASSERT_EQ(f.unit->DispatchGetProperty(kAudioUnitProperty_AudioChannelLayout, kAudioUnitScope_Output, 0, &layout), 0);
    EXPECT_EQ(layout.mChannelLayoutTag, kAudioChannelLayoutTag_Mono);
    EXPECT_EQ(layout.mChannelBitmap, 0u);
    EXPECT_EQ(layout.mNumberChannelDescriptions, 0u);
    // Setting a layout is accepted and changes nothing.
    layout.mChannelLayoutTag = kAudioChannelLayoutTag_Stereo;
    EXPECT_EQ(f.unit->DispatchSetProperty(kAudioUnitProperty_AudioChannelLayout, kAudioUnitScope_Output, 0, &layout, 32), 0);
    ASSERT_EQ(f.unit->DispatchGetProperty(kAudioUnitProperty_AudioChannelLayout, kAudioUnitScope_Output, 0, &layout), 0);
    EXPECT_EQ(layout.mChannelLayoutTag, kAudioChannelLayoutTag_Mono);

    // A bus whose format has no channels has no layout.
    AUIOElement* bus = f.unit->GetOutput(0);
    // The format goes straight to the bus element here, not through the stream format property, to
    // bring the bus into a state with no channels.
    CAStreamBasicDescription none = bus->GetStreamFormat();
    none.mChannelsPerFrame = 0;
    bus->SetStreamFormat(none);
    // A null pointer asks for the size alone. A size of 0 means the bus has no layout, and the
    // property then answers as invalid for it.
    EXPECT_EQ(bus->GetAudioChannelLayout(nullptr, writable), 0u);
    EXPECT_EQ(f.unit->DispatchGetPropertyInfo(kAudioUnitProperty_AudioChannelLayout, kAudioUnitScope_Output, 0, size, writable),
              kAudioUnitErr_InvalidProperty);
}

TEST(InterfaceAULayout, SupportedTagsPropertyListsMonoAndStereoForTheProductsBuses) {
    AUFixture f;
    for (AudioUnitScope scope : {kAudioUnitScope_Input, kAudioUnitScope_Output}) {
        UInt32 size = 0;
        // Starts as true so that the false expected below must come from the unit.
        Boolean writable = true;
        ASSERT_EQ(f.unit->DispatchGetPropertyInfo(kAudioUnitProperty_SupportedChannelLayoutTags, scope, 0, size, writable), 0);
        // Two tags of 4 bytes each, which is also what the array below has room for.
        ASSERT_EQ(size, 8u);
        AudioChannelLayoutTag tags[2] = {};
        ASSERT_EQ(f.unit->DispatchGetProperty(kAudioUnitProperty_SupportedChannelLayoutTags, scope, 0, tags), 0);
        EXPECT_EQ(tags[0], kAudioChannelLayoutTag_Mono);
        EXPECT_EQ(tags[1], kAudioChannelLayoutTag_Stereo);
        EXPECT_FALSE(writable);
    }
}

// ---- formats and initialisation ----

TEST(InterfaceAUFormats, OnlyARateChangeNotifiesTheAudioBaseInWholeHertz) {
    AUFixture f;
    // Setting up the fixture may already have notified the instrument, so the counts are compared
    // with this starting value.
    const uint32_t before = f.instrument->m_iRateChanges;
    ASSERT_EQ(f.setFormat(kAudioUnitScope_Input, 0, 44100.0, 1), 0);  // the current rate
    EXPECT_EQ(f.instrument->m_iRateChanges, before);
    // 44100.7 differs from 44100.0 and counts as a change, although the rate handed on is cut to
    // the same 44100. The comparison therefore has to use the full rate, before the cut to whole
    // hertz.
    ASSERT_EQ(f.setFormat(kAudioUnitScope_Input, 0, 44100.7, 1), 0);
    EXPECT_EQ(f.instrument->m_iRateChanges, before + 1);
    EXPECT_EQ(f.unit->getHostSampleRate(), 44100u);
    EXPECT_EQ(f.instrument->m_iRate, 44100u);
    // The sample rate property leads to the same notification as a full stream format, here from
    // the output side. Its value is a Float64, hence the size of 8.
    Float64 rate = 96000.0;
    ASSERT_EQ(f.unit->DispatchSetProperty(kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, 0, &rate, 8), 0);
    EXPECT_EQ(f.unit->getHostSampleRate(), 96000u);
    EXPECT_EQ(f.instrument->m_iRateChanges, before + 2);
}

TEST(InterfaceAUFormats, RefusesFormatsItCannotProcessAndChangesWhileInitialised) {
    AUFixture f;
    // 512 channels is the highest count accepted, so 513 and 512 test both sides of the limit.
    EXPECT_EQ(f.setFormat(kAudioUnitScope_Input, 0, 48000, 513), kAudioUnitErr_FormatNotSupported);
    EXPECT_EQ(f.setFormat(kAudioUnitScope_Input, 0, 48000, 512), 0);
    EXPECT_EQ(f.setFormat(kAudioUnitScope_Input, 0, 0.0, 2), kAudioUnitErr_FormatNotSupported);
    // The rate is kept as a 32-bit whole number, whose largest value is 4294967295, so 5.0e9 could
    // not be represented.
    EXPECT_EQ(f.setFormat(kAudioUnitScope_Input, 0, 5.0e9, 2), kAudioUnitErr_FormatNotSupported);
    // The last argument asks for interleaved samples. Audio is handled with one buffer for each
    // channel, so this is refused although the rate and the channel count are fine.
    CAStreamBasicDescription interleaved(48000, 2, CAStreamBasicDescription::kPCMFormatFloat32, true);
    EXPECT_EQ(f.unit->DispatchSetProperty(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &interleaved, 40),
              kAudioUnitErr_FormatNotSupported);
    // The unit has two input buses, 0 for the main signal and 1 for the sidechain, so element 2
    // does not exist.
    EXPECT_EQ(f.setFormat(kAudioUnitScope_Input, 2, 48000, 2), kAudioUnitErr_InvalidElement);
    ASSERT_EQ(f.start(48000), 0);
    // Start leaves bus 0 at 48000 Hz with two channels, so going to one channel is a real change
    // and is refused while the unit is initialised.
    EXPECT_EQ(f.setFormat(kAudioUnitScope_Input, 0, 48000, 1), kAudioUnitErr_PropertyNotWritable);
    // The format a bus already has, sent again while initialised, is no change: success, and
    // neither the rate nor the instrument hears of it.
    const uint32_t rateChanges = f.instrument->m_iRateChanges;
    EXPECT_EQ(f.setFormat(kAudioUnitScope_Input, 0, 48000, 2), 0);
    EXPECT_EQ(f.setFormat(kAudioUnitScope_Output, 0, 48000, 2), 0);
    Float64 sameRate = 48000.0;
    EXPECT_EQ(f.unit->DispatchSetProperty(kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, 0, &sameRate, 8), 0);
    EXPECT_EQ(f.instrument->m_iRateChanges, rateChanges);
    EXPECT_TRUE(f.unit->IsInitialized());
    // The number of buses is fixed while the unit is initialised, just like the formats.
    UInt32 buses = 3;
    EXPECT_EQ(f.unit->DispatchSetProperty(kAudioUnitProperty_ElementCount, kAudioUnitScope_Input, 0, &buses, 4),
              kAudioUnitErr_PropertyNotWritable);
}

// Initialisation compares the channel counts of the main input and output with the list and needs
// one pair that fits both sides. A positive number must match exactly, and -N accepts 1 to N: {-2,
// -2} takes 1/2 but not 3/2, and {-1, 2} refuses 2/2 because two inputs exceed one. An empty list
// fits nothing.
TEST(InterfaceAUInitialize, MatchesTheMainBusesAgainstTheConfigurations) {
    struct Case {
        std::vector<AUChannelInfo> configs;
        UInt32 in, out, sidechain;
        OSStatus status;
    } cases[] = {
        {{{1, 1}, {1, 2}, {2, 2}}, 2, 2, 2, 0},
        {{{1, 1}, {1, 2}, {2, 2}}, 1, 2, 2, 0},
        {{{1, 1}, {1, 2}, {2, 2}}, 2, 1, 2, kAudioUnitErr_FormatNotSupported},
        {{{1, 1}, {1, 2}, {2, 2}}, 2, 2, 5, 0},  // the sidechain is not matched
        {{}, 2, 2, 2, kAudioUnitErr_FormatNotSupported},
        {{{-2, -2}}, 1, 2, 2, 0},
        {{{-2, -2}}, 3, 2, 2, kAudioUnitErr_FormatNotSupported},
        {{{-1, 2}}, 2, 2, 2, kAudioUnitErr_FormatNotSupported},  // -N: up to N
    };
    for (const Case& c : cases) {
        // A new fixture for each case, because an initialised unit refuses new formats and would
        // carry one case into the next.
        AUFixture f;
        // Has to come before start, since the configurations are matched during initialisation.
        f.unit->setChannelConfigurations(c.configs);
        EXPECT_EQ(f.start(44100, c.in, c.out, c.sidechain), c.status) << c.in << "/" << c.out;
        if (c.status == 0) {
            // The input count covers both input buses: the case with 2 main and 5 sidechain
            // channels reports 7.
            EXPECT_EQ(f.unit->getNumInputChannels(), c.in + c.sidechain);
            EXPECT_EQ(f.unit->getNumOutputChannels(), c.out);
        }
        EXPECT_EQ(f.unit->IsInitialized(), c.status == 0);
    }
}

TEST(InterfaceAUInitialize, FailsWithoutAnOutputBus) {
    AUFixture f;
    // The bus is removed while the unit is still uninitialised, as the bus count cannot be changed
    // afterwards.
    ASSERT_EQ(f.unit->SetBusCount(kAudioUnitScope_Output, 0), 0);
    EXPECT_EQ(f.unit->DoInitialize(), kAudioUnitErr_FailedInitialization);
}

// ---- render ----

TEST(InterfaceAURender, PassesThroughBitExactInIrregularBlocksWithOrWithoutSidechain) {
    // Runs the same blocks with the sidechain connected and without it. The main signal must come
    // out identical, so a missing second bus may not disturb the first.
    for (bool sidechain : {true, false}) {
        AUFixture f;
        ASSERT_EQ(f.start(48000), 0);
        if (!sidechain) f.disconnect(1);
        // A fixed seed gives the same block sizes on each run, so a failure can be repeated.
        std::mt19937 rng(7);
        const UInt32 sizes[] = {1, 2, 3, 64, 511, 512, 4096};
        size_t position = 0;
        for (int i = 0; i < 40; ++i) {
            // The first seven blocks take the listed edge sizes, from a single frame to the
            // maximum of 4096. The other 33 have random lengths from 1 to 700.
            const UInt32 n = i < 7 ? sizes[i] : 1 + rng() % 700;
            ASSERT_EQ(f.render(n), 0);
            for (UInt32 c = 0; c < 2; ++c)
                for (UInt32 k = 0; k < n; ++k) {
                    // The source repeats its signal when it reaches the end, so the expected
                    // sample is found from the running position modulo the signal length. Frames
                    // lost or repeated at a block boundary would shift every later comparison.
                    const auto& src = f.sources[0].signal[c];
                    ASSERT_EQ(f.out[c][k], src[(position + k) % src.size()]) << "block " << i << " channel " << c;
                }
            position += n;
        }
        // One instrument block for each render call: without resampling, even the 4096 frames are
        // processed in one go.
        EXPECT_EQ(f.instrument->m_iBlocks, 40u);
        // The source advances as it is pulled, so a disconnected sidechain must stay at 0 and a
        // connected one must match the main position.
        EXPECT_EQ(f.sources[1].position, sidechain ? position : 0u);
    }
}

TEST(InterfaceAURender, HandsOutItsOwnBuffersWhenTheHostGivesNone) {
    AUFixture f;
    ASSERT_EQ(f.start(44100), 0);
    // AudioBufferList declares room for one buffer, so a list of two needs storage sized by hand.
    std::vector<unsigned char> storage(audioBufferListSize(2));
    auto* abl = reinterpret_cast<AudioBufferList*>(storage.data());
    abl->mNumberBuffers = 2;
    // A null data pointer asks the unit to supply its own memory. The byte size goes in as 0 and
    // comes back as 400, for 100 frames of 4-byte samples.
    abl->mBuffers[0] = {1, 0, nullptr};
    abl->mBuffers[1] = {1, 0, nullptr};
    AudioTimeStamp ts{};
    AudioUnitRenderActionFlags flags = 0;
    ASSERT_EQ(f.unit->DoRender(flags, ts, 0, 100, *abl), 0);
    ASSERT_NE(abl->mBuffers[0].mData, nullptr);
    EXPECT_EQ(abl->mBuffers[0].mDataByteSize, 400u);
    const auto* l = static_cast<const float*>(abl->mBuffers[0].mData);
    for (int k = 0; k < 100; ++k) ASSERT_EQ(l[k], f.sources[0].signal[0][size_t(k)]);
}

TEST(InterfaceAURender, ABusyAudioMutexGivesSilenceAndNoError) {
    AUFixture f;
    ASSERT_EQ(f.start(44100), 0);
    std::atomic<bool> held{false}, done{false};
    // The lock has to be held by a second thread. The mutex is recursive, so the rendering thread
    // could take its own lock again and would never find it busy.
    std::thread holder([&] {
        std::lock_guard<std::recursive_mutex> guard(f.unit->getLock());
        held = true;
        while (!done) std::this_thread::yield();
    });
    while (!held) std::this_thread::yield();
    // The holder gives the lock back when done is set, and that happens after this call returns. A
    // render that waited for the lock would hang here. EXPECT matters as well: an ASSERT would
    // leave the function with the thread still running, and destroying a joinable std::thread ends
    // the program.
    EXPECT_EQ(f.render(256), 0);
    done = true;
    holder.join();
    EXPECT_TRUE(allZero(f.out));
    // The block was skipped entirely, and the instrument was not called without the lock.
    EXPECT_EQ(f.instrument->m_iBlocks, 0u);
}

TEST(InterfaceAURender, AnInputWithoutDataReadsZerosWhileTheInstrumentRuns) {
    // eFill is the normal mode of a source, and here it stands for the case in which the bus loses
    // its callback altogether. The other three keep the callback and have it deliver nothing
    // usable.
    for (auto mode : {InputSource::eNoConnection, InputSource::eFail, InputSource::eNullData, InputSource::eFill}) {
        AUFixture f;
        ASSERT_EQ(f.start(44100), 0);
        if (mode == InputSource::eFill) f.disconnect(0);  // no callback at all
        else f.sources[0].mode = mode;
        ASSERT_EQ(f.render(300), 0) << mode;
        EXPECT_TRUE(allZero(f.out)) << mode;  // no NaN of the host's buffers left over
        EXPECT_EQ(f.instrument->m_iBlocks, 1u) << mode;
        // The main input is marked as disconnected channel by channel, so the instrument can tell
        // missing data from a signal that happens to be silent.
        const AudioBlock& in = *f.unit->getInstrument()->getInputs()[0];
        EXPECT_TRUE(in.isChannelDisconnected(0) && in.isChannelDisconnected(1)) << mode;
        // The sidechain still came through.
        EXPECT_EQ(f.sources[1].position, 300u);
    }
}

TEST(InterfaceAURender, OutputsTheInstrumentLeavesUnwrittenAreZeroed) {
    struct SilentInstrument : AUInstrument {
        using AUInstrument::AUInstrument;
        // Counts the block and leaves the outputs alone, so zeros in the result must come from the
        // unit.
        void processAudio() override { ++m_iBlocks; }
    };
    // The argument keeps the fixture from installing its usual instrument. The test then has to
    // set its own and call init before start.
    AUFixture f(false);
    auto* instrument = new SilentInstrument(f.unit);
    f.unit->setInstrument(instrument);
    ASSERT_TRUE(f.unit->init());
    ASSERT_EQ(f.start(44100), 0);
    ASSERT_EQ(f.render(128), 0);
    EXPECT_TRUE(allZero(f.out));
    EXPECT_EQ(instrument->m_iBlocks, 1u);
}

TEST(InterfaceAURender, RefusesSlicesAboveTheMaximumWithSilence) {
    AUFixture f;
    ASSERT_EQ(f.start(44100), 0);
    // One frame above the maximum. The error alone is not enough: the host's buffers must be
    // silent too, and the instrument must not have run.
    EXPECT_EQ(f.render(4097), kAudioUnitErr_TooManyFramesToProcess);
    EXPECT_TRUE(allZero(f.out));
    EXPECT_EQ(f.instrument->m_iBlocks, 0u);
    // The refused call leaves the unit usable, and the maximum itself is accepted.
    EXPECT_EQ(f.render(4096), 0);
}

// The two states differ in their status. An uninitialised unit reports an error, while an
// initialised one without an instrument renders successfully. Both leave silence in the host's
// buffers.
TEST(InterfaceAURender, UninitialisedOrWithoutInstrumentGivesSilence) {
    AUFixture f;
    EXPECT_EQ(f.render(64), kAudioUnitErr_Uninitialized);
    EXPECT_TRUE(allZero(f.out));
    AUFixture bare(false);
    ASSERT_EQ(bare.start(44100), 0);
    EXPECT_EQ(bare.render(64), 0);
    EXPECT_TRUE(allZero(bare.out));
}

// ---- transport ----

namespace {
// Plays the host's side of the transport callbacks. The three functions receive the object back
// through the user pointer, copy its fields out and return its status, so a test changes what the
// host reports by changing the fields.
struct HostTransport {
    Float64 beat = 1.5, tempo = 133.0, downBeat = 0.0, cycleStart = 4.0, cycleEnd = 8.0;
    // A fraction on purpose: the numerator arrives as a float and is cut to a whole number, so 7.9
    // must become 7 and not 8.
    Float32 numerator = 7.9f;
    UInt32 denominator = 8;
    Boolean playing = 1, cycling = 1;
    OSStatus status = 0;
    static OSStatus beatAndTempo(void* u, Float64* beat, Float64* tempo) {
        auto* h = static_cast<HostTransport*>(u);
        *beat = h->beat, *tempo = h->tempo;
        // The values are filled in even when the status is an error, so the unit passes the
        // failure test only if it goes by the status and ignores the numbers.
        return h->status;
    }
    static OSStatus musicalTime(void* u, UInt32* next, Float32* num, UInt32* den, Float64* downBeat) {
        auto* h = static_cast<HostTransport*>(u);
        *next = 0, *num = h->numerator, *den = h->denominator, *downBeat = h->downBeat;
        return h->status;
    }
    static OSStatus transport(void* u, Boolean* playing, Boolean* changed, Float64* sample, Boolean* cycling,
                              Float64* cs, Float64* ce) {
        auto* h = static_cast<HostTransport*>(u);
        *playing = h->playing, *changed = 0, *sample = 0, *cycling = h->cycling, *cs = h->cycleStart, *ce = h->cycleEnd;
        return h->status;
    }
    void installIn(InterfaceAU& unit) {
        // The unit's callbacks refer to this object, so it must stay alive for as long as the unit
        // may ask for the transport.
        HostCallbackInfo info{this, &beatAndTempo, &musicalTime, &transport, nullptr};
        unit.DispatchSetProperty(kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0, &info, sizeof info);
    }
};
}  // namespace

TEST(InterfaceAUTransport, DefaultsWithoutHostCallbacks) {
    AUFixture f;
    TimeInfo info;
    // Starts with bits set so that the flags must be cleared and not merely added to.
    info.m_iFlags = 0xFFFF;
    f.unit->getInterfaceTimeInfo(info);
    EXPECT_EQ(info.m_iFlags, 0u);
    EXPECT_EQ(info.m_fTempo, 120.f);
    EXPECT_EQ(info.m_iNumerator, 4u);
    EXPECT_EQ(info.m_iDenominator, 4u);
    EXPECT_EQ(info.m_position.m_iBeats, 0);
    EXPECT_EQ(info.m_iReserved2, 1u);
}

TEST(InterfaceAUTransport, FillsPositionMeterAndCycleFromTheHost) {
    AUFixture f;
    HostTransport host;
    host.downBeat = 5 + 3.0 / 256;  // 2812.5 ticks: halves go to even
    host.installIn(*f.unit);
    TimeInfo info;
    f.unit->getInterfaceTimeInfo(info);
    // Bar start and meter valid (8 | 0x20), cycle valid (0x10), playing (2), cycling (4).
    EXPECT_EQ(info.m_iFlags, uint32_t(TimeInfo::eBarStartValid | TimeInfo::eTimeSigValid | TimeInfo::eCycleValid |
                                      TimeInfo::ePlaying | TimeInfo::eCycleActive));
    // A beat has 240000 ticks, so position 1.5 splits into beat 1 and 0.5 * 240000 = 120000 ticks.
    // The unrounded position is kept next to it.
    EXPECT_EQ(info.m_position.m_iBeats, 1);
    EXPECT_EQ(info.m_position.m_iTicks, 120000u);
    EXPECT_EQ(info.m_position.m_dPosition, 1.5);
    EXPECT_EQ(info.m_fTempo, 133.f);
    EXPECT_EQ(info.m_iNumerator, 7u);  // cut
    EXPECT_EQ(info.m_iDenominator, 8u);
    EXPECT_EQ(info.m_barStart.m_iBeats, 5);
    // 3/256 of a beat is 2812.5 ticks, which rounds to the even 2812.
    EXPECT_EQ(info.m_barStart.m_iTicks, 2812u);
    EXPECT_EQ(info.m_cycleStart.m_iBeats, 4);
    EXPECT_EQ(info.m_cycleEnd.m_iBeats, 8);

    host.playing = host.cycling = 0;
    host.status = -1;  // a failing host leaves everything at its default
    // The assignment resets the record within the call, so values left from the first query cannot
    // pass for defaults.
    f.unit->getInterfaceTimeInfo(info = TimeInfo{});
    EXPECT_EQ(info.m_iFlags, 0u);
    EXPECT_EQ(info.m_fTempo, 120.f);
}

// The whole beats are rounded down and the rest becomes ticks from 0 to 239999. -0.25 is therefore
// beat -1 plus 0.75 * 240000 = 180000 ticks. For 2 - 1e-9 the rest rounds to 240000 ticks, a full
// beat, and becomes beat 2 with 0 ticks. Positions beyond the 32-bit range stop at 2147483647 with
// no ticks.
TEST(InterfaceAUTransport, BeatPositionsBecomeWholeBeatsAndTicks) {
    struct Case {
        double beats;
        int32_t whole;
        uint32_t ticks;
    } cases[] = {
        {1.5, 1, 120000},
        {1.0 / 256, 0, 938},           // 937.5 -> even
        {5 + 3.0 / 256, 5, 2812},      // 2812.5 -> even
        {2 - 1e-9, 2, 0},              // rounding carries into the next beat
        {-0.25, -1, 180000},
        {2147483647.0, 2147483647, 0},
        {1.0e12, 2147483647, 0},
    };
    for (const Case& c : cases) {
        const BeatTickTime t = beatTickTimeFromBeats(c.beats);
        EXPECT_EQ(t.m_iBeats, c.whole) << c.beats;
        EXPECT_EQ(t.m_iTicks, c.ticks) << c.beats;
    }
    // Ties go to the even neighbour, so 2.5 goes down and 3.5 goes up, and negative values follow
    // the same rule.
    EXPECT_EQ(roundHalfEven(2.5), 2.0);
    EXPECT_EQ(roundHalfEven(3.5), 4.0);
    EXPECT_EQ(roundHalfEven(-2.5), -2.0);
}

// ---- MIDI ----

namespace {
// Events the instrument saw in the next block.
std::vector<Event> eventsOfNextBlock(AUFixture& f) {
    // The count restarts at 0, so the copy below holds this block's events and no older entries of
    // m_seen.
    f.instrument->m_iSeen = 0;
    // Events with a frame offset below 64 fall inside this block. EXPECT is needed because the
    // ASSERT macros return without a value and do not compile in a function that returns one.
    EXPECT_EQ(f.render(64), 0);
    return std::vector<Event>(f.instrument->m_seen.begin(), f.instrument->m_seen.begin() + long(f.instrument->m_iSeen));
}
}  // namespace

TEST(InterfaceAUMidi, NotesAndChannelMessagesBecomeAudioBaseEvents) {
    AUFixture f;
    ASSERT_EQ(f.start(44100), 0);
    // Two arguments count as present, the pitch and the velocity. The pitch carries a quarter of a
    // semitone, and the velocity lies above the MIDI range.
    MusicDeviceNoteParams note{2, 60.25f, 200.f, {}};
    NoteInstanceID id = 0;
    ASSERT_EQ(f.unit->StartNote(0, 0, &id, 5, note), 0);
    // The whole part of the pitch serves as the note's id, and that is the number StopNote takes
    // below to end it.
    EXPECT_EQ(id, 60u);
    ASSERT_EQ(f.unit->MIDIEvent(0xB3, 5, 0x89, 6), 0);
    ASSERT_EQ(f.unit->StopNote(0, 60, 7), 0);
    std::vector<Event> seen = eventsOfNextBlock(f);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].m_iType, Event::eMidi);
    EXPECT_EQ(seen[0].m_iFrame, 5u);
    // The low three bytes are status, note and velocity: 0x90, 0x3C for note 60, and 0x7F because
    // 200 is limited to 127. The remaining 0.25 of the pitch travels separately as tuning.
    EXPECT_EQ(seen[0].m_midi.m_iMessage, 0x20903C7Fu);  // note 60, velocity 127
    EXPECT_EQ(seen[0].m_midi.m_fTuning, 0.25f);
    // Notes started through StartNote carry no port, unlike messages from MIDIEvent, which carry
    // the unit's own port mask.
    EXPECT_EQ(seen[0].m_midi.m_iPortMask, 0u);
    EXPECT_EQ(seen[1].m_iFrame, 6u);
    // 0x89 loses its top bit and becomes 0x09. The channel stays in the status byte, 0xB3.
    EXPECT_EQ(seen[1].m_midi.m_iMessage, 0x20B30509u);  // data bytes cut to 7 bits
    EXPECT_EQ(seen[1].m_midi.m_iPortMask, f.unit->getMidiPortMask());
    // StopNote turns into a note-off for note 60 with velocity 0.
    EXPECT_EQ(seen[2].m_midi.m_iMessage, 0x20803C00u);

    // A clamped pitch keeps its distance plus one.
    note.mPitch = 130.5f;
    note.mVelocity = -3.f;
    ASSERT_EQ(f.unit->StartNote(0, 0, &id, 0, note), 0);
    seen = eventsOfNextBlock(f);
    ASSERT_EQ(seen.size(), 1u);
    // The pitch is limited to note 127 (0x7F) and the velocity of -3 to 0.
    EXPECT_EQ(seen[0].m_midi.m_iMessage, 0x20907F00u);
    EXPECT_EQ(seen[0].m_midi.m_fTuning, 1.5f);
}

// In both cases the host is told the call succeeded, so ignoring a message must not look like an
// error. What counts is that the next block brings no events.
TEST(InterfaceAUMidi, SystemMessagesAndMidiWhileRefusedAreIgnored) {
    AUFixture f;
    ASSERT_EQ(f.start(44100), 0);
    EXPECT_EQ(f.unit->MIDIEvent(0xF0, 1, 2, 0), 0);
    EXPECT_EQ(f.unit->MIDIEvent(0xF8, 0, 0, 0), 0);
    EXPECT_TRUE(eventsOfNextBlock(f).empty());
    // Clears the MIDI input bit and keeps the other features as they were.
    f.unit->setEventFeatureMask(f.unit->getEventFeatureMask() & ~uint32_t(InterfaceBase::eFeatureMidiIn));
    MusicDeviceNoteParams note{2, 60.f, 100.f, {}};
    NoteInstanceID id = 99;
    EXPECT_EQ(f.unit->MIDIEvent(0x90, 60, 100, 0), 0);
    EXPECT_EQ(f.unit->StartNote(0, 0, &id, 0, note), 0);
    EXPECT_EQ(f.unit->StopNote(0, 60, 0), 0);
    EXPECT_TRUE(eventsOfNextBlock(f).empty());
}

// ---- latency, tail, user interface, reset ----

TEST(InterfaceAUTiming, LatencyAndTailInSecondsOfTheInternalRate) {
    AUFixture f;
    // 441 frames at the 44100 Hz the unit starts with are 0.01 seconds.
    f.instrument->m_iLatency = 441;
    Float64 latency = 0;
    ASSERT_EQ(f.unit->DispatchGetProperty(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &latency), 0);
    EXPECT_DOUBLE_EQ(latency, 0.01);

    f.instrument->m_iTail = 0xFFFFFFFFu;  // no tail support
    EXPECT_FALSE(f.unit->SupportsTail());
    UInt32 size = 0;
    Boolean writable = false;
    // Without tail support the property does not exist at all, which differs from a tail of zero
    // seconds.
    EXPECT_EQ(f.unit->DispatchGetPropertyInfo(kAudioUnitProperty_TailTime, kAudioUnitScope_Global, 0, size, writable),
              kAudioUnitErr_InvalidProperty);
    // 22050 frames at 44100 Hz give half a second. The answer follows the instrument's current
    // value and is not fixed at init.
    f.instrument->m_iTail = 22050;
    EXPECT_TRUE(f.unit->SupportsTail());
    Float64 tail = 0;
    ASSERT_EQ(f.unit->DispatchGetProperty(kAudioUnitProperty_TailTime, kAudioUnitScope_Global, 0, &tail), 0);
    EXPECT_DOUBLE_EQ(tail, 0.5);

    AUFixture bare(false);
    // Both queries must cope with a unit that has no instrument yet.
    EXPECT_EQ(bare.unit->GetLatency(), 0.0);
    EXPECT_FALSE(bare.unit->SupportsTail());
}

TEST(InterfaceAUTiming, LatencyChangeNotifiesItsListeners) {
    AUFixture f;
    struct Seen {
        std::vector<AudioUnitPropertyID> ids;
        // A static function, since the listener is a plain function pointer. The object comes back
        // through the user pointer given at registration.
        static void proc(void* u, AudioUnit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement e) {
            EXPECT_EQ(scope, kAudioUnitScope_Global);
            EXPECT_EQ(e, 0u);
            static_cast<Seen*>(u)->ids.push_back(id);
        }
    } seen;
    ASSERT_EQ(f.unit->AddPropertyListener(kAudioUnitProperty_Latency, &Seen::proc, &seen), 0);
    f.unit->onLatencyChanged();
    EXPECT_EQ(seen.ids, std::vector<AudioUnitPropertyID>{kAudioUnitProperty_Latency});
    // The last argument says that the user pointer must match too, so this removes the one
    // registration made above.
    f.unit->RemovePropertyListener(kAudioUnitProperty_Latency, &Seen::proc, &seen, true);
    f.unit->onLatencyChanged();
    EXPECT_EQ(seen.ids.size(), 1u);
}

TEST(InterfaceAUTiming, OneUserInterfaceComponentAndResetReachesTheInstrument) {
    AUFixture f;
    EXPECT_EQ(f.unit->GetNumCustomUIComponents(), 1u);
    // Each field starts out nonzero, so the zeros expected below must have been written by the
    // call.
    AudioComponentDescription d{1, 2, 3, 4, 5};
    f.unit->GetUIComponentDescs(&d);
    EXPECT_EQ(d.componentType, 0u);
    EXPECT_EQ(d.componentSubType, kTestSubtype);
    EXPECT_EQ(d.componentManufacturer, fourCC("-ZT-"));
    EXPECT_EQ(d.componentFlags, 0u);
    EXPECT_EQ(d.componentFlagsMask, 0u);
    ASSERT_EQ(f.unit->DoReset(kAudioUnitScope_Global, 0), 0);
    EXPECT_EQ(f.instrument->m_iResets, 1u);
}

TEST(InterfaceAUNotifications, GesturesAndValueChangesArePostedToTheToolbox) {
    AUFixture f;
    // The record is shared by the whole process, so notifications from earlier tests have to be
    // removed first.
    ZT::MACOS::AudioToolbox::clearRecordedNotifications();
    f.unit->touchAutomationParameter(3, eThreadGUI);
    f.unit->changeAutomationParameter(3, 0.5f, eThreadGUI);
    f.unit->releaseAutomationParameter(3, eThreadGUI);
    const auto events = ZT::MACOS::AudioToolbox::recordedNotifications();
    // The order matters to a host recording automation: the value change has to lie between the
    // begin and the end of the gesture.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].mEventType, kAudioUnitEvent_BeginParameterChangeGesture);
    EXPECT_EQ(events[1].mEventType, kAudioUnitEvent_ParameterValueChange);
    EXPECT_EQ(events[2].mEventType, kAudioUnitEvent_EndParameterChangeGesture);
    for (const auto& e : events) {
        EXPECT_EQ(e.mArgument.mParameter.mParameterID, 3u);
        EXPECT_EQ(e.mArgument.mParameter.mScope, kAudioUnitScope_Global);
    }
}

// ---- the factory path ----

namespace {
// The factory builds a unit from nothing but its instance handle, so the instrument is set and
// initialised in the constructor. The instrument comes first, since init works with it.
class FactoryUnit : public TestUnit {
public:
    explicit FactoryUnit(AudioComponentInstance instance) : TestUnit(instance) {
        setInstrument(new AUInstrument(this));
        init();
    }
};
using Factory = AUGenericFactory<FactoryUnit, AUMusicLookup>;
}  // namespace

TEST(InterfaceAUFactory, OpenCloseCyclesLeaveNoCoreFoundationObjectBehind) {
    const AudioComponentDescription desc{kAudioUnitType_Effect, kTestSubtype, fourCC("-ZT-"), 0, 0};
    // Objects may already be alive at this point, so the test compares with this count and does
    // not expect 0.
    const long start = ZT::MACOS::CFTypeObject::liveObjects();
    for (int i = 0; i < 100; ++i) {
        AudioComponentPlugInInterface* pi = Factory::Factory(&desc);
        ASSERT_NE(pi, nullptr);
        // The handle is an arbitrary value and points at nothing, so opening and closing must pass
        // it along without reading through it.
        ASSERT_EQ(pi->Open(pi, reinterpret_cast<AudioComponentInstance>(0x1234)), 0);
        // Lookup hands out the entry for a selector as a generic function pointer, which has to be
        // cast to the type belonging to that selector before it is called.
        auto getProperty = reinterpret_cast<AudioUnitGetPropertyProc>(pi->Lookup(kAudioUnitGetPropertySelect));
        auto setProperty = reinterpret_cast<AudioUnitSetPropertyProc>(pi->Lookup(kAudioUnitSetPropertySelect));
        ZT::MACOS::CFPropertyListRef state = nullptr;
        UInt32 size = sizeof state;
        ASSERT_EQ(getProperty(pi, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state, &size), 0);
        ASSERT_EQ(setProperty(pi, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state, sizeof state), 0);
        // Reading the class info gives the caller a reference of its own, and setting it back does
        // not use that reference up. The preset name below follows the same rule. Without either
        // release the final count would rise with each pass.
        state->release();
        AUPreset preset{};
        size = sizeof preset;
        ASSERT_EQ(getProperty(pi, kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, &preset, &size), 0);
        ZT::MACOS::CFRelease(preset.presetName);
        ASSERT_EQ(pi->Close(pi), 0);
    }
    EXPECT_EQ(ZT::MACOS::CFTypeObject::liveObjects(), start);
}

// Class information of another component, or of another format version, is refused before
// anything changes: the chunk under it is not read and the present preset stays.
TEST(InterfaceAUFactory, ClassInfoOfAnotherComponentIsRefusedAndChangesNothing) {
    const AudioComponentDescription desc{kAudioUnitType_Effect, kTestSubtype, fourCC("-ZT-"), 0, 0};
    AudioComponentPlugInInterface* pi = Factory::Factory(&desc);
    ASSERT_EQ(pi->Open(pi, nullptr), 0);
    auto* unit = static_cast<FactoryUnit*>(ComponentBase::FromPlugInInstance(pi));
    auto* instrument = static_cast<AUInstrument*>(unit->getInstrument());
    // These values go into the saved state. They are replaced by 1 after saving, so a restore that
    // goes through shows up as 0.25 and 0.75.
    instrument->m_params = {0.25f, 0.75f};
    ZT::MACOS::CFPropertyListRef state = nullptr;
    ASSERT_EQ(unit->SaveState(&state), 0);
    // The cast gives another view of the same object and no new reference, so dict is usable until
    // state is released at the end.
    auto* dict = ZT::MACOS::cfCast<ZT::MACOS::CFDictionaryObject>(state);
    ASSERT_NE(dict, nullptr);
    instrument->m_params = {1.f, 1.f};
    // Puts a known preset in place, so the test can tell if a refused restore replaced it.
    ASSERT_EQ(unit->SetAFactoryPresetAsCurrent({0, nullptr}), 0);
    const struct {
        const char* key;
        int64_t value;
    } foreign[] = {{"type", int64_t(fourCC("aumu"))}, {"subtype", int64_t(fourCC("Zt$7"))},
                   {"manufacturer", int64_t(fourCC("appl"))}, {"version", 1}};
    // Each round makes one identifying entry wrong and puts the right one back, so each of the
    // four must be able to cause the refusal alone.
    for (const auto& f : foreign) {
        SCOPED_TRACE(f.key);
        ZT::MACOS::CFTypeRef kept = dict->getValue(f.key);
        // Replacing the entry drops the dictionary's reference to the old value, so the test needs
        // its own until the value is put back.
        kept->retain();
        ZT::MACOS::CFNumberRef n = ZT::MACOS::CFNumberObject::createInteger(f.value);
        dict->setValue(f.key, n);
        // The dictionary holds its own reference now, so the one from creation is given up.
        n->release();
        EXPECT_EQ(unit->RestoreState(state), kAudioUnitErr_InvalidPropertyValue);
        EXPECT_EQ(instrument->m_params, (std::array<float, 2>{1.f, 1.f}));
        EXPECT_EQ(unit->GetCurrentPreset().presetNumber, 0);
        dict->setValue(f.key, kept);
        kept->release();
    }
    // A chunk the instrument refuses keeps the present preset too.
    const uint8_t wrongMagic[12] = {1, 2, 3, 4};
    ZT::MACOS::CFDataRef bad = ZT::MACOS::CFDataObject::create(wrongMagic, sizeof wrongMagic);
    ZT::MACOS::CFTypeRef good = dict->getValue("vstdata");
    good->retain();
    dict->setValue("vstdata", bad);
    bad->release();
    EXPECT_EQ(unit->RestoreState(state), kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(unit->GetCurrentPreset().presetNumber, 0);
    EXPECT_EQ(instrument->m_params, (std::array<float, 2>{1.f, 1.f}));
    // The record as this unit wrote it is taken.
    dict->setValue("vstdata", good);
    good->release();
    EXPECT_EQ(unit->RestoreState(state), 0);
    // The same dictionary now restores the saved values, so the refusals above came from the
    // altered entries and not from the record as a whole.
    EXPECT_EQ(instrument->m_params, (std::array<float, 2>{0.25f, 0.75f}));
    EXPECT_EQ(unit->RestoreState(nullptr), kAudioUnitErr_InvalidPropertyValue);
    state->release();
    ASSERT_EQ(pi->Close(pi), 0);
}

TEST(InterfaceAUFactory, LegacyEntryDispatchesMidiToTheUnit) {
    AUFixture f;
    ASSERT_EQ(f.start(44100), 0);
    // ComponentParameters ends in a single parameter slot, and rest reserves the other three
    // directly behind it for the four arguments of a MIDI event.
    struct {
        ComponentParameters head;
        long rest[3];
    } call{};
    call.head.what = kMusicDeviceMIDIEventSelect;
    // The size is in bytes and covers the arguments alone, without the header.
    call.head.paramSize = 4 * sizeof(long);
    // Last argument first: offset, data 2, data 1, status.
    long* p = call.head.params;
    // Read from the end, this is status 0x91, note 64, velocity 100 and offset 9, which gives the
    // message 0x20914064 at frame 9 below. In the opposite order the offset would be taken for the
    // status.
    p[0] = 9, p[1] = 100, p[2] = 64, p[3] = 0x91;
    EXPECT_EQ(MusicDeviceBase::ComponentEntryDispatch(&call.head, f.unit), 0);
    const std::vector<Event> seen = eventsOfNextBlock(f);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].m_midi.m_iMessage, 0x20914064u);
    EXPECT_EQ(seen[0].m_iFrame, 9u);
    call.head.what = 8;  // retired
    EXPECT_EQ(MusicDeviceBase::ComponentEntryDispatch(&call.head, f.unit), badComponentSelector);
}

TEST(InterfaceAUFactory, LegacyEntryAnswersWhichSelectorsItHandles) {
    AUFixture f;
    ComponentParameters call{};
    // This selector takes another selector as its argument and answers 1 if the entry handles it
    // and 0 if not. The result is thus an answer and not an error code.
    call.what = kComponentCanDoSelect;
    call.paramSize = sizeof(long);
    // kComponentVersionSelect is negative, so the selector must keep its sign on its way through
    // the long parameter slot.
    for (SInt16 s : {kAudioUnitRenderSelect, kMusicDeviceStartNoteSelect, kComponentVersionSelect}) {
        call.params[0] = s;
        EXPECT_EQ(MusicDeviceBase::ComponentEntryDispatch(&call, f.unit), 1) << s;
    }
    for (SInt16 s : {SInt16(8), SInt16(12), SInt16(0x0200)}) {
        call.params[0] = s;
        EXPECT_EQ(MusicDeviceBase::ComponentEntryDispatch(&call, f.unit), 0) << s;
    }
    // The declared size is checked before the argument is read, so the value still in params[0]
    // does not count.
    call.paramSize = 0;  // a record too short for its selector
    EXPECT_EQ(MusicDeviceBase::ComponentEntryDispatch(&call, f.unit), kAudio_ParamError);
}

// ---- blocks and teardown ----

TEST(InterfaceAUBlocks, OneBlockPerBusWithTheLayoutCodeOfItsChannelCount) {
    // Up to three channels the code equals the channel count, from four to eight it is the count
    // plus one, and above eight it is 255. The case {4, 5, 6} therefore expects 5, 6 and 7, and
    // both 9 and 12 channels give 255.
    struct Case {
        UInt32 in, sidechain, out;
        uint32_t inCode, sidechainCode, outCode;
    } cases[] = {{1, 2, 1, 1, 2, 1}, {4, 5, 6, 5, 6, 7}, {8, 3, 9, 9, 3, 255}, {12, 7, 2, 255, 8, 2}};
    for (const Case& c : cases) {
        AUFixture f;
        // Accepts 1 to 12 channels on either side, so that pairs such as 4 in and 6 out get
        // through initialisation.
        f.unit->setChannelConfigurations({{-12, -12}});
        ASSERT_EQ(f.start(44100, c.in, c.out, c.sidechain), 0);
        const AudioBlockArray& ins = f.instrument->getInputs();
        const AudioBlockArray& outs = f.instrument->getOutputs();
        ASSERT_EQ(ins.size(), 2u);
        ASSERT_EQ(outs.size(), 1u);
        EXPECT_EQ(ins[0]->getNumChannels(), c.in);
        EXPECT_EQ(ins[0]->getBusType(), c.inCode);
        EXPECT_EQ(ins[1]->getBusType(), c.sidechainCode);
        EXPECT_EQ(outs[0]->getNumChannels(), c.out);
        EXPECT_EQ(outs[0]->getBusType(), c.outCode);
        EXPECT_EQ(f.render(100), 0);
    }
}

TEST(InterfaceAUBlocks, RendersThroughTheSampleRateConverter) {
    AUFixture f;
    // The instrument offers 48000 Hz alone while the host runs at 96000 Hz, which forces the
    // converter in. This has to be set before start, where the rates are settled.
    f.instrument->m_rates = {48000};
    ASSERT_EQ(f.start(96000), 0);
    ASSERT_TRUE(f.unit->isResampling());
    // The converted signal is not a bit-exact copy of the source, so the test sums the squared
    // samples to show that something finite and audible came through.
    double energy = 0;
    for (int b = 0; b < 20; ++b) {
        // Blocks 0, 3, 6 and so on have 301 frames and the others 512. At half the rate, 301
        // frames are 150.5 internal ones, so the converter has to carry a remainder between
        // blocks.
        ASSERT_EQ(f.render(b % 3 ? 512 : 301), 0);
        for (const auto& ch : f.out)
            for (float v : ch) {
                ASSERT_TRUE(std::isfinite(v));
                energy += double(v) * v;
            }
    }
    EXPECT_GT(energy, 1.0);
    EXPECT_EQ(f.instrument->m_iRate, 48000u);
}

TEST(InterfaceAUTeardown, PreDestructorClosesEveryEditorAndStopsTheAudioBase) {
    // Stands for an open editor. It removes itself from the unit while being destroyed, so the
    // unit's list changes while PreDestructor is working through it, and each editor must still be
    // reached exactly once.
    struct Controller : ZT::AU::AbstractEditorController {
        InterfaceAU* unit = nullptr;
        int* destroyed = nullptr;
        void destroyEditorController() override {
            ++*destroyed;
            unit->removeEditorController(this);
        }
    };
    int destroyed = 0;
    auto* unit = new TestUnit();
    unit->setInstrument(new AUInstrument(unit));
    ASSERT_TRUE(unit->init());
    Controller a, b;
    for (Controller* c : {&a, &b}) {
        // The pointers are set before the controller is added, because destroyEditorController
        // uses both.
        c->unit = unit;
        c->destroyed = &destroyed;
        unit->addEditorController(c);
    }
    // Called by hand because this unit was made with new and not through the factory. It has to
    // run before delete, while the unit is still complete.
    unit->PreDestructor();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(unit->getInstrument(), nullptr);
    delete unit;
}

TEST(InterfaceAUProperties, SdkDefaultsAnswerWhatTheUnitDoesNotOverride) {
    AUFixture f;
    // Starts at 99 so that the 0 for the empty parameter list must have been written.
    UInt32 size = 99;
    Boolean writable = true;
    // No parameters yet, no factory presets.
    ASSERT_EQ(f.unit->DispatchGetPropertyInfo(kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, size, writable), 0);
    EXPECT_EQ(size, 0u);
    AudioUnitParameterInfo info{};
    EXPECT_EQ(f.unit->DispatchGetProperty(kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, 0, &info),
              kAudioUnitErr_InvalidParameter);
    EXPECT_EQ(f.unit->DispatchGetPropertyInfo(kAudioUnitProperty_FactoryPresets, kAudioUnitScope_Global, 0, size, writable),
              kAudioUnitErr_InvalidProperty);
    // The present preset is the instrument's current program after init; the legacy current
    // preset hands out the same name without a reference for the caller.
    AUPreset preset{};
    ASSERT_EQ(f.unit->DispatchGetProperty(kAudioUnitProperty_CurrentPreset, kAudioUnitScope_Global, 0, &preset), 0);
    EXPECT_EQ(preset.presetNumber, 0);
    ASSERT_NE(preset.presetName, nullptr);
    // Taken after the legacy query, which adds no reference. The present preset query then has to
    // raise the count by exactly one, and the release below gives that one back. Releasing after
    // the legacy query too would take away a reference the unit still needs.
    const long refs = preset.presetName->retainCount();
    ASSERT_EQ(f.unit->DispatchGetProperty(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, &preset), 0);
    EXPECT_EQ(preset.presetName->retainCount(), refs + 1);
    preset.presetName->release();
    std::string name;
    preset.presetName->getBytes(ZT::MACOS::eCFEncodingUTF8, 0, name);
    EXPECT_EQ(name, "<empty>");
    // Global-only properties refuse other scopes; unknown ones are invalid.
    EXPECT_EQ(f.unit->DispatchGetPropertyInfo(kAudioUnitProperty_Latency, kAudioUnitScope_Input, 0, size, writable),
              kAudioUnitErr_InvalidScope);
    EXPECT_EQ(f.unit->DispatchGetPropertyInfo(7777, kAudioUnitScope_Global, 0, size, writable), kAudioUnitErr_InvalidProperty);
    // A format change is announced to its listeners.
    struct Seen {
        int count = 0;
        static void proc(void* u, AudioUnit, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement) { ++static_cast<Seen*>(u)->count; }
    } seen;
    f.unit->AddPropertyListener(kAudioUnitProperty_StreamFormat, &Seen::proc, &seen);
    ASSERT_EQ(f.setFormat(kAudioUnitScope_Output, 0, 44100, 1), 0);
    ASSERT_EQ(f.setFormat(kAudioUnitScope_Output, 0, 44100, 1), 0);  // unchanged: no announcement
    EXPECT_EQ(seen.count, 1);
    // A maximum of zero frames would leave no block the unit could render, so it is refused as a
    // bad parameter.
    UInt32 frames = 0;
    EXPECT_EQ(f.unit->DispatchSetProperty(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &frames, 4),
              kAudio_ParamError);
}

TEST(InterfaceAURender, RefusesHostListsThatDoNotMatchTheOutputBus) {
    AUFixture f;
    ASSERT_EQ(f.start(44100), 0);
    std::vector<float> a(256, 1.f), b(256, 1.f);
    // Room for three buffers, since one case passes one more than the stereo output has.
    std::vector<unsigned char> storage(audioBufferListSize(3));
    auto* abl = reinterpret_cast<AudioBufferList*>(storage.data());
    AudioTimeStamp ts{};
    AudioUnitRenderActionFlags flags = 0;
    // 256 frames of 4-byte samples need 1024 bytes. The rows have too few buffers, too many
    // buffers, a second buffer of 1000 bytes, and one null pointer beside a valid one. Null is
    // accepted for the whole list, as a request for the unit's own memory, but not for part of it.
    struct Case {
        UInt32 buffers, bytesA, bytesB;
        bool nullB;
    } cases[] = {{1, 1024, 1024, false}, {3, 1024, 1024, false}, {2, 1024, 1000, false}, {2, 1024, 1024, true}};
    for (const Case& c : cases) {
        // The previous case silenced this buffer, so it is filled again. Otherwise the zero
        // expected below could be left over from before.
        std::fill(a.begin(), a.end(), 1.f);
        abl->mNumberBuffers = c.buffers;
        abl->mBuffers[0] = {1, c.bytesA, a.data()};
        abl->mBuffers[1] = {1, c.bytesB, c.nullB ? nullptr : b.data()};
        abl->mBuffers[2] = {1, 1024, b.data()};
        EXPECT_EQ(f.unit->DoRender(flags, ts, 0, 256, *abl), kAudio_ParamError) << c.buffers;
        EXPECT_EQ(a[0], 0.f);  // what the host gave is silent
    }
    abl->mNumberBuffers = 2;
    // There is one output bus, so bus 1 is refused as an element and not as a bad buffer list.
    EXPECT_EQ(f.unit->DoRender(flags, ts, 1, 256, *abl), kAudioUnitErr_InvalidElement);
    EXPECT_EQ(f.instrument->m_iBlocks, 0u);
}
