/*
 * Checks how an instrument behaves behind its VST2 host entries: calls go in through the
 * dispatcher, setParameter and the block call, and results are read from the output buffers and
 * from what the test instrument and the fake host recorded. An Instance ties effect, instrument
 * and host together; start() comes before the blocks, since parameter changes take another route
 * once the effect is resumed. Output buffers are often prefilled with 9, a value no expected
 * result has, so that zeroed samples can be told from untouched ones. The last test leaves the
 * effect out and runs the parameter change slots alone against several threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "ParameterChangeSlots_AB.h"
#include "TestInstrument.h"

using namespace ZT::AB;
using namespace ZT::AB::TEST;

namespace {
// Despite the name this gives a sine of peak 0.7 per channel, channel c advancing 0.01 * (c + 1)
// radians per frame. At frame 100 channel 0 holds about 0.589 and channel 1 about 0.637, so
// swapped channels would not compare equal.
std::vector<std::vector<float>> ramp(size_t n, size_t frames) {
    auto v = channels(n, frames);
    for (size_t c = 0; c < n; ++c)
        for (size_t i = 0; i < frames; ++i) v[c][i] = std::sin(float(i) * 0.01f * float(c + 1)) * 0.7f + 1e-30f * float(i);
    return v;
}
}  // namespace

TEST(InterfaceVST, PassThroughIsBitExact) {
    Instance inst;
    ASSERT_TRUE(inst.ok);
    inst.start();
    auto in = ramp(2, 512), out = channels(2, 512, 9.f);
    inst.process(in, out, 512);
    // Comparing bytes leaves no tolerance and also tells -0 from 0, which a float comparison would
    // not.
    EXPECT_EQ(std::memcmp(in[0].data(), out[0].data(), 512 * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(in[1].data(), out[1].data(), 512 * sizeof(float)), 0);
    // Irregular blocks, too.
    for (int frames : {1, 17, 300, 512}) {
        // The sizes run on the instance already started and used above, so a block length that
        // changes from call to call must leave nothing behind that disturbs the next block.
        auto i2 = ramp(2, size_t(frames)), o2 = channels(2, size_t(frames), 9.f);
        inst.process(i2, o2, frames);
        EXPECT_EQ(i2, o2) << frames;
    }
}

// The lock is recursive, so only another thread can make it busy; the test thread could simply
// take it again. The holder keeps it until the gate opens, which happens after the block, so a
// block that waited for the lock would hang here instead of failing.
TEST(InterfaceVST, BusyInstanceLockGivesSilence) {
    Instance inst;
    inst.start();
    auto in = ramp(2, 256), out = channels(2, 256, 9.f);
    std::thread holder;
    std::mutex m;
    // Must be locked before the holder thread starts. Otherwise the holder could pass the gate and
    // give up the instance lock before the block has run.
    std::unique_lock<std::mutex> gate(m);
    std::atomic<bool> locked{false};
    holder = std::thread([&] {
        // Guards are released in reverse order, so the instance lock is dropped only after the
        // wait on the gate has ended.
        std::lock_guard<std::recursive_mutex> g(inst.fx->getLock());
        locked = true;
        std::lock_guard<std::mutex> wait(m);  // held until the block has run
    });
    while (!locked) std::this_thread::yield();
    inst.process(in, out, 256);
    gate.unlock();
    holder.join();
    for (auto& ch : out)
        for (float v : ch) ASSERT_EQ(v, 0.f);
    // Silence alone could also come from an instrument that ran and wrote zeros; the block count
    // shows it was not called.
    EXPECT_EQ(inst.instrument->m_iBlocks, 0u);
}

TEST(InterfaceVST, NoUsableSampleRateGivesSilence) {
    Instance inst;
    inst.instrument->m_rates = {12345};  // no ratio of any host rate, no 44100 or 48000
    inst.start(44100.f);
    // The qualified name asks the base class itself, past any override in a derived class.
    EXPECT_FALSE(inst.fx->InterfaceBase::isAudioRunning());
    auto in = ramp(2, 128), out = channels(2, 128, 9.f);
    inst.process(in, out, 128);
    for (auto& ch : out)
        for (float v : ch) ASSERT_EQ(v, 0.f);
}

// An instrument that does not take values from any thread gets, after resume, one pending change
// per parameter (the last value wins) at frame 0 of the next block; the event pool is not used.
TEST(InterfaceVST, ParametersApplyDirectlyBeforeResumeAndAsPendingChangesAfter) {
    Instance inst;
    inst.dispatch(effSetSampleRate, 0, 0, nullptr, 48000.f);
    AEffect* e = inst.effect();
    e->setParameter(e, 0, 0.25f);
    EXPECT_EQ(inst.instrument->m_params[0], 0.25f);  // before resume: at once
    inst.dispatch(effMainsChanged, 0, 1);
    // Far more posts than there are parameters: with one pending change per index, the 10000
    // values of 0.5 and the final 1.0 take up a single slot, and only 1.0 reaches the instrument.
    for (int i = 0; i < 10000; ++i) e->setParameter(e, 0, 0.5f);
    e->setParameter(e, 0, 1.0f);
    e->setParameter(e, 1, std::nanf(""));  // not a number: ignored
    EXPECT_EQ(inst.instrument->m_params[0], 0.25f);  // pending
    EXPECT_EQ(inst.fx->getInputEventPool().getInUse(), 0);
    auto in = channels(2, 64, 0.5f), out = channels(2, 64);
    inst.process(in, out, 64);
    EXPECT_EQ(inst.instrument->m_params[0], 1.0f);
    // The parameter maps 0..1 to a gain of 0..2, so 1.0 gives gain 2 and the input 0.5 comes out
    // as 1.0. Checking the very first sample shows that the change is not applied late.
    EXPECT_EQ(out[0][0], 1.0f);  // gain 2 from frame 0 of the next block
    EXPECT_FALSE(std::isnan(inst.instrument->m_params[1]));
    EXPECT_FALSE(inst.fx->getParameterSlots().hasPending());
}

// A block whose instrument throws is silent; its events go back to the pool and are not
// applied again by the next block.
TEST(InterfaceVST, ABlockThatThrowsReturnsItsEventsToThePool) {
    Instance inst;
    inst.start();
    EventBuffer& events = inst.fx->getInputEventBuffer();
    // The events go straight into the input buffer, so they draw on the event pool, unlike changes
    // made through setParameter. insert() returns null on failure, and the assertion makes sure
    // that all twenty are waiting when the block throws.
    for (uint32_t k = 0; k < 20; ++k) ASSERT_NE(events.insert(Event::parameter(k, 1, 0.25f)), nullptr);
    inst.instrument->m_bThrowOnSet = true;
    auto in = channels(2, 64, 0.5f), out = channels(2, 64, 9.f);
    inst.process(in, out, 64);
    for (auto& ch : out)
        for (float v : ch) ASSERT_EQ(v, 0.f);
    EXPECT_EQ(inst.fx->getInputEventPool().getInUse(), 0);
    EXPECT_EQ(events.getCount(), 0u);
    inst.instrument->m_bThrowOnSet = false;
    // Clears the record of the first block, so the count below can only come from events delivered
    // again.
    inst.instrument->m_iSeen = 0;
    inst.process(in, out, 64);
    EXPECT_EQ(inst.instrument->m_iSeen, 0u);
    EXPECT_EQ(out[0][0], 0.5f);  // the gain stayed at 1
}

// There is no start() here, so a change goes to the instrument within the call itself and throws
// there, not later in a block. The exception must be caught inside the entry, because a host
// calling through a plain function pointer cannot be expected to handle it.
TEST(InterfaceVST, AThrowingParameterChangeDoesNotLeaveTheHostEntry) {
    Instance inst;
    inst.instrument->m_bThrowOnSet = true;
    AEffect* e = inst.effect();
    EXPECT_NO_THROW(e->setParameter(e, 0, 0.5f));
    EXPECT_NO_THROW(inst.fx->setParameter(0, 0.5f));
    char text[64] = "x";
    EXPECT_EQ(inst.dispatch(effString2Parameter, 0, 0, text), 0);
}

// Answers have three values: 1 for yes, -1 for a definite no and 0 for no statement. Unknown texts
// and a null pointer both get 0.
TEST(InterfaceVST, CanDoAnswers) {
    Instance inst;
    struct Case {
        const char* text;
        VstIntPtr answer;
    } cases[] = {{"sendVstEvents", 1},        {"sendVstMidiEvent", 1},   {"sendVstTimeInfo", 1},
                 {"receiveVstEvents", 1},     {"receiveVstMidiEvent", 1}, {"receiveVstTimeInfo", 1},
                 {"conformsToWindowRules", 1}, {"offline", -1},           {"noRealTime", -1},
                 {"DLVCallbacks", 1},         {"bypass", 0},             {"", 0}};
    for (const auto& c : cases) EXPECT_EQ(inst.dispatch(effCanDo, 0, 0, const_cast<char*>(c.text)), c.answer) << c.text;
    EXPECT_EQ(inst.dispatch(effCanDo, 0, 0, nullptr), 0);
}

TEST(InterfaceVST, DisconnectedOutputsAreZeroed) {
    Instance inst;
    inst.start();
    // Bit c of the mask marks channel c as disconnected, so 2 (binary 10) is the right channel
    // alone and 3 is both.
    inst.fx->setOutputMask(0, 2u);  // right channel not connected
    auto in = channels(2, 64, 0.5f), out = channels(2, 64, 9.f);
    inst.process(in, out, 64);
    EXPECT_EQ(out[0][10], 0.5f);
    for (float v : out[1]) ASSERT_EQ(v, 0.f);
    inst.fx->setOutputMask(0, 3u);  // the whole block
    // Refilled because the right channel is already zero from the first block, which would hide a
    // second block that wrote nothing.
    out = channels(2, 64, 9.f);
    inst.process(in, out, 64);
    for (auto& ch : out)
        for (float v : ch) ASSERT_EQ(v, 0.f);
}

TEST(InterfaceVST, PassesHostMidiChannelMessagesOnly) {
    Instance inst;
    inst.start();
    VstMidiEvent ev[4] = {};
    // 0x90 and 0xEF are the lowest note-on status and the highest channel status; 0xF0 and 0xF8
    // are system messages, which must not reach the instrument. The first two therefore arrive as
    // events 0 and 1, and the frame of the second stays at 10.
    const uint8_t status[4] = {0x90, 0xEF, 0xF0, 0xF8};
    for (int i = 0; i < 4; ++i) {
        ev[i].type = kVstMidiType;
        ev[i].byteSize = 24;
        ev[i].deltaFrames = 10 * i;
        ev[i].midiData[0] = char(status[i]);
        // 0xC5 has its top bit set; 0xC5 & 0x7F is 0x45, the value expected below.
        ev[i].midiData[1] = char(0xC5);  // data bytes are masked to 7 bits
        ev[i].midiData[2] = 0x40;
    }
    ev[0].detune = 32;
    // Same layout as the SDK's event list, whose pointer array is declared with only two entries
    // and meant to run on past them. A local type with four entries gives the list real storage.
    struct {
        VstInt32 numEvents;
        VstIntPtr reserved;
        VstEvent* events[4];
    } list{4, 0, {reinterpret_cast<VstEvent*>(&ev[0]), reinterpret_cast<VstEvent*>(&ev[1]),
                  reinterpret_cast<VstEvent*>(&ev[2]), reinterpret_cast<VstEvent*>(&ev[3])}};
    EXPECT_EQ(inst.dispatch(effProcessEvents, 0, 0, &list), 1);
    auto in = channels(2, 64), out = channels(2, 64);
    inst.process(in, out, 64);
    ASSERT_EQ(inst.instrument->m_iSeen, 2u);
    const auto& a = static_cast<const MidiEvent&>(inst.instrument->m_seen[0]);
    const auto& b = static_cast<const MidiEvent&>(inst.instrument->m_seen[1]);
    EXPECT_EQ(a.getStatus(), 0x90);
    EXPECT_EQ(a.getData1(), 0x45);
    EXPECT_EQ(a.getOrigin(), 0x20);
    EXPECT_EQ(a.m_midi.m_fTuning, 0.75f);
    EXPECT_EQ(a.m_midi.m_iPortMask, 0xFFFFFFFFu);
    EXPECT_EQ(b.getStatus(), 0xEF);
    EXPECT_EQ(b.m_iFrame, 10u);
    // The list is forgotten after the block.
    inst.instrument->m_iSeen = 0;
    inst.process(in, out, 64);
    EXPECT_EQ(inst.instrument->m_iSeen, 0u);
}

TEST(InterfaceVST, ChunkRoundTripsThroughTheDispatcher) {
    Instance a, b;
    a.instrument->m_params = {0.125f, 0.75f};
    void* data = nullptr;
    const VstIntPtr n = a.dispatch(effGetChunk, 0, 0, &data);
    // Twelve bytes are the four magic bytes followed by two parameters of four bytes each.
    ASSERT_EQ(n, 12);
    const uint8_t magic[4] = {0x38, 0x24, 0x74, 0x5A};
    EXPECT_EQ(std::memcmp(data, magic, 4), 0);
    std::vector<uint8_t> copy(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + n);
    // A second instance takes the chunk, so the values can only have travelled in the bytes. The
    // answer of a successful set is the number of bytes.
    EXPECT_EQ(b.dispatch(effSetChunk, 0, n, copy.data()), 12);
    EXPECT_EQ(b.instrument->m_params[0], 0.125f);
    EXPECT_EQ(b.instrument->m_params[1], 0.75f);
}

// A host may hand back the buffer it was lent, or keep reading it after setting another chunk:
// both stay valid until the next getChunk. A refused chunk answers 0.
TEST(InterfaceVST, LentChunkStaysValidThroughSetChunkAndRefusalAnswersZero) {
    Instance inst;
    inst.instrument->m_params = {0.125f, 0.75f};
    void* lent = nullptr;
    const VstIntPtr n = inst.dispatch(effGetChunk, 0, 0, &lent);
    ASSERT_EQ(n, 12);
    const std::vector<uint8_t> before(static_cast<uint8_t*>(lent), static_cast<uint8_t*>(lent) + n);
    // Changes the values after the chunk was taken, so finding the old ones again proves that the
    // set restored them.
    inst.instrument->m_params = {0.f, 0.f};
    EXPECT_EQ(inst.dispatch(effSetChunk, 0, n, lent), 12);
    EXPECT_EQ(inst.instrument->m_params[0], 0.125f);
    EXPECT_EQ(inst.instrument->m_params[1], 0.75f);

    Instance other;
    other.instrument->m_params = {0.25f, 1.f};
    void* second = nullptr;
    ASSERT_EQ(other.dispatch(effGetChunk, 0, 0, &second), 12);
    EXPECT_EQ(inst.dispatch(effSetChunk, 0, 12, second), 12);
    EXPECT_EQ(inst.instrument->m_params[0], 0.25f);
    EXPECT_EQ(std::memcmp(lent, before.data(), before.size()), 0);  // still the first chunk

    std::vector<uint8_t> wrongMagic(before);
    // Flips every bit of the first magic byte and leaves the length right, so the refusal can only
    // come from the magic. The values of the last accepted chunk must survive it.
    wrongMagic[0] ^= 0xFF;
    EXPECT_EQ(inst.dispatch(effSetChunk, 0, VstIntPtr(wrongMagic.size()), wrongMagic.data()), 0);
    EXPECT_EQ(inst.instrument->m_params[0], 0.25f);
}

TEST(InterfaceVST, NamesAreCutToTheHostsBuffers) {
    // This static pointer is shared by the whole process, so the test sets it again at its end to
    // keep the long name out of later tests.
    ZT::VST2::s_pProductName = "A forty character product name, too long";
    Instance inst;
    char name[64];
    std::memset(name, 'x', sizeof name);
    inst.dispatch(effGetEffectName, 0, 0, name);
    // The buffer was filled with 'x' first, so a length of 31 shows that a terminator was written
    // at index 31: the name takes 32 bytes in all.
    EXPECT_EQ(std::strlen(name), 31u);
    inst.dispatch(effGetVendorString, 0, 0, name);
    EXPECT_STREQ(name, "Velmora Audioworks GmbH");
    inst.dispatch(effGetParamName, 11, 0, name);
    EXPECT_STREQ(name, "Param 12");
    inst.dispatch(effGetParamLabel, 0, 0, name);
    EXPECT_STREQ(name, "x");
    inst.dispatch(effGetParamDisplay, 0, 0, name);
    EXPECT_STREQ(name, "1.000000");  // 0.5 of 0..2
    ZT::VST2::s_pProductName = "";
}

TEST(InterfaceVST, ParameterPropertiesFollowTheStepCount) {
    Instance inst;
    VstParameterProperties p{};
    // Two steps count as a switch with the maximum 1. Other counts report the step count itself as
    // the maximum, as 5 does below, and 0 means a continuous parameter.
    inst.instrument->m_iSteps = 2;
    ASSERT_EQ(inst.dispatch(effGetParameterProperties, 1, 0, &p), 1);
    EXPECT_EQ(p.flags, kVstParameterIsSwitch | kVstParameterUsesIntegerMinMax | kVstParameterUsesIntStep);
    EXPECT_EQ(p.maxInteger, 1);
    inst.instrument->m_iSteps = 5;
    inst.dispatch(effGetParameterProperties, 1, 0, &p);
    EXPECT_EQ(p.maxInteger, 5);
    inst.instrument->m_iSteps = 0;
    inst.dispatch(effGetParameterProperties, 1, 0, &p);
    // p still holds the answer for five steps, so equality here also shows that the flags are
    // written afresh and not added to the old ones.
    EXPECT_EQ(p.flags, kVstParameterUsesFloatStep);
    EXPECT_FLOAT_EQ(p.largeStepFloat, 0.01f);
    EXPECT_STREQ(p.shortLabel, "Param 2");
}

TEST(InterfaceVST, ResamplesWhenTheInstrumentRunsAtAnotherRate) {
    Instance inst;
    inst.instrument->m_rates = {44100};
    inst.start(88200.f, 512);
    EXPECT_TRUE(inst.fx->isResampling());
    uint32_t n = 0, d = 0;
    inst.fx->getSampleRateRatio(n, d);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(d, 2u);
    EXPECT_EQ(inst.instrument->m_iRate, 44100u);
    // A 1 kHz sine comes back at 1 kHz and full level after the filters settle.
    double peak = 0;
    // The phase is computed from b * 512 + i, so the sine runs on across block borders. Restarting
    // it in each block would add jumps and spoil the peak.
    for (int b = 0; b < 40; ++b) {
        auto in = channels(2, 512), out = channels(2, 512);
        for (int i = 0; i < 512; ++i) in[0][size_t(i)] = in[1][size_t(i)] = float(std::sin(2 * M_PI * 1000.0 * (b * 512 + i) / 88200.0));
        inst.process(in, out, 512);
        // Leaves out blocks 0 to 10, which is 5632 frames or about 64 ms, while the filters
        // settle.
        if (b > 10)
            for (float v : out[0]) peak = std::max(peak, double(std::fabs(v)));
    }
    // A 1 kHz sine has 88.2 samples per period here, so some sample always lies within 0.1 % of
    // the true peak and the tolerance is left for the converters.
    EXPECT_NEAR(peak, 1.0, 0.01);
}

TEST(InterfaceVST, VendorSelectorsReachTheBaseProperties) {
    Instance inst;
    // The answer is an eight-byte size followed by one more byte. The size 24 is that of the
    // record which the identity test passes for the same property number.
    uint8_t info[9] = {};
    EXPECT_EQ(inst.dispatch(effVendorSpecific, VstInt32(0x5A740001), 0, info), 1);
    uint64_t size = 0;
    std::memcpy(&size, info, 8);
    EXPECT_EQ(size, 24u);
    EXPECT_EQ(info[8], 0);
    EXPECT_EQ(inst.dispatch(effVendorSpecific, VstInt32(0x5A540000), 0, nullptr), 1);  // presence
    EXPECT_EQ(inst.dispatch(effVendorSpecific, VstInt32(0x5A540007), 0, info), 0);     // unknown
    // The upper half of the selector picks the operation and the lower half the property; an upper
    // half that is not known is refused.
    EXPECT_EQ(inst.dispatch(effVendorSpecific, 0x12340000, 0, info), 0);

    char text[8];
    struct {
        uint32_t index;
        float value;
        uint64_t capacity;
        char* text;
    } rec{0, 0.25f, 4, text};
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(inst.dispatch(effVendorSpecific, VstInt32(0x5A540005), 0, &rec), 1);
    EXPECT_EQ(std::memcmp(text, "0.50x", 5), 0);  // four bytes, no terminator
}

TEST(InterfaceVST, IdentityExchangeIsReversibleOnlyWithTheSameSourceAndChecksItsLengths) {
    Instance inst;
    uint8_t source[16], target[16], original[16];
    for (int i = 0; i < 16; ++i) source[i] = uint8_t(i * 7), target[i] = original[i] = uint8_t(200 - i);
    struct {
        uint32_t version, length;
        const uint8_t* source;
        // A length of 13 holds 13 / 8 = 1 whole group, so bytes 8 to 12 stay unchanged although
        // they lie within the length.
        uint8_t* target;
    } rec{1, 13, source, target};  // one whole group of eight
    ASSERT_EQ(inst.dispatch(effVendorSpecific, VstInt32(0x5A540001), 0, &rec), 1);
    EXPECT_NE(std::memcmp(target, original, 8), 0);
    EXPECT_EQ(std::memcmp(target + 8, original + 8, 8), 0);  // the partial group stays
    // Writes need the size of the record they pass.
    EXPECT_EQ(inst.dispatch(effVendorSpecific, VstInt32(0x7A740001), 0, &rec), 0);
    // For writes the value argument carries the record size: 4 + 4 + 8 + 8 = 24 bytes with 64-bit
    // pointers, so 23 is one too few.
    EXPECT_EQ(inst.dispatch(effVendorSpecific, VstInt32(0x7A740001), 23, &rec), 0);
    EXPECT_EQ(inst.dispatch(effVendorSpecific, VstInt32(0x7A740001), 24, &rec), 1);
    // Requests that do not fit fail.
    rec.length = InterfaceBase::kMaxIdentityLength + 8;
    EXPECT_EQ(inst.dispatch(effVendorSpecific, VstInt32(0x5A540001), 0, &rec), 0);
    // The length goes back to a valid value first, so that only the version can cause the refusal;
    // the next request does the same with the version before it clears the source.
    rec.length = 8, rec.version = 2;
    EXPECT_EQ(inst.dispatch(effVendorSpecific, VstInt32(0x5A540001), 0, &rec), 0);
    rec.version = 1, rec.source = nullptr;
    EXPECT_EQ(inst.dispatch(effVendorSpecific, VstInt32(0x5A540001), 0, &rec), 0);
}

TEST(InterfaceVST, AutomationGesturesFromTheUserInterfaceReachTheHost) {
    Instance inst;
    // Gestures made on the user interface thread reach the host within the call and in order, with
    // the value change between begin and end of the edit.
    inst.fx->touchAutomationParameter(3, eThreadGUI);
    inst.fx->changeAutomationParameter(3, 0.5f, eThreadGUI);
    inst.fx->releaseAutomationParameter(3, eThreadGUI);
    ASSERT_EQ(inst.host.m_calls.size(), 3u);
    EXPECT_EQ(inst.host.m_calls[0].opcode, audioMasterBeginEdit);
    EXPECT_EQ(inst.host.m_calls[1].opcode, audioMasterAutomate);
    EXPECT_EQ(inst.host.m_calls[1].value, 0.5f);
    EXPECT_EQ(inst.host.m_calls[2].opcode, audioMasterEndEdit);
    // Other threads: dropped while the queue is off, queued when it is on.
    inst.fx->changeAutomationParameter(3, 0.5f, eThreadOther);
    EXPECT_TRUE(inst.fx->getAutomationStack().empty());
    inst.fx->setAutomationQueueEnabled(true);
    inst.fx->changeAutomationParameter(3, 0.5f, eThreadOther);
    EXPECT_FALSE(inst.fx->getAutomationStack().empty());
}

TEST(InterfaceVST, SendsMidiWithTheMessagesLength) {
    Instance inst;
    inst.start(44100.f, 256);
    // The program change and the clock carry data bytes beyond their own length (0x55, and 1 and
    // 2), so a sender that copied all three bytes would show up below. The note lies at frame 300,
    // past the block of 256.
    MidiEvent noteOn(300, 0x91, 0x3C, 0x7F), program(5, 0xC2, 0x05, 0x55), clock(0, 0xF8, 1, 2);
    EXPECT_TRUE(inst.fx->sendMidiEvent(&noteOn));
    inst.fx->sendMidiEvent(&program);
    inst.fx->sendMidiEvent(&clock);
    ASSERT_EQ(inst.host.m_midiOut.size(), 3u);
    EXPECT_EQ(inst.host.m_midiOut[0].deltaFrames, 256);  // clamped to the block size
    EXPECT_EQ(inst.host.m_midiOut[0].byteSize, 24);
    EXPECT_EQ(uint8_t(inst.host.m_midiOut[0].midiData[2]), 0x7F);
    EXPECT_EQ(inst.host.m_midiOut[1].midiData[2], 0);  // two bytes only
    EXPECT_EQ(inst.host.m_midiOut[2].midiData[1], 0);  // status only
}

TEST(InterfaceVST, WithoutHostTransportTheClockSees120BpmStopped) {
    Instance inst;
    inst.start();
    auto in = channels(2, 64), out = channels(2, 64);
    inst.process(in, out, 64);
    const auto* clock = dynamic_cast<const SyncedClock*>(inst.fx->getTransport());
    // The cast gives null for another kind of transport, and the assertion ends the test before
    // the pointer is used.
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->getTempo(), 120.f);
    EXPECT_FALSE(clock->isPlaying());
    EXPECT_EQ(clock->getPosition().m_iBeats, 0);
}

TEST(InterfaceVST, HostCodeComesFromTheProductString) {
    EXPECT_EQ(ZT::VST2::HostInfo::hostCodeFor("ZTHOST", "", 0), 1u);
    EXPECT_EQ(ZT::VST2::HostInfo::hostCodeFor("Cubase VST", "", 8200), 14u);
    // The same product gives another code for an older version: 8200 maps to 14, 3700 to 10. The
    // vendor counts when the product is not recognised, and 99 stands for neither.
    EXPECT_EQ(ZT::VST2::HostInfo::hostCodeFor("Cubase VST", "", 3700), 10u);
    EXPECT_EQ(ZT::VST2::HostInfo::hostCodeFor("REAPER", "", 0), 51u);
    EXPECT_EQ(ZT::VST2::HostInfo::hostCodeFor("Tosk Pro", "", 0), 4u);
    EXPECT_EQ(ZT::VST2::HostInfo::hostCodeFor("x", "Audio Ease", 0), 40u);
    EXPECT_EQ(ZT::VST2::HostInfo::hostCodeFor("x", "y", 0), 99u);
    Instance inst;
    EXPECT_EQ(inst.fx->getHostInfo().m_iHostCode, 1u);
    EXPECT_EQ(inst.fx->getHostInfo().m_iEventCaps, 1u << 2);
}

// Producers on three threads post to the same slots while the consumer drains: every drain
// applies each index at most once, nothing is applied that was not posted, and once the
// producers stop the last value posted for each index is the last one applied.
TEST(ParameterChangeSlots, ConcurrentPostsKeepOnePendingChangePerIndexAndTheLastValueWins) {
    ZT::AB::ParameterChangeSlots slots;
    constexpr uint32_t kCount = 70;  // two words of marks
    slots.resize(kCount);
    // Valid indices run from 0 to kCount - 1, so the count itself is refused.
    EXPECT_FALSE(slots.post(kCount, 1.f));
    std::atomic<bool> stop{false};
    std::vector<std::thread> producers;
    for (int t = 0; t < 3; ++t)
        producers.emplace_back([&, t] {
            // As 7 divides 70, thread t goes round the ten indices t, t + 7 up to t + 63. Values
            // run from 0 to 0.999, which is the range that the drain checks.
            for (uint32_t n = 0; !stop.load(); ++n) slots.post((n * 7 + uint32_t(t)) % kCount, float(n % 1000) / 1000.f);
        });
    std::vector<float> last(kCount, -1.f);
    for (int d = 0; d < 2000; ++d) {
        std::vector<int> seen(kCount, 0);
        slots.drain([&](uint32_t i, float v) {
            // An ASSERT leaves only this lambda, not the test, but it still keeps a bad index away
            // from the vectors below.
            ASSERT_LT(i, kCount);
            EXPECT_EQ(++seen[i], 1);
            EXPECT_TRUE(v >= 0.f && v < 1.f);
            last[i] = v;
        });
    }
    stop.store(true);
    // Joining must come before the last posts; a producer still running could replace one of them
    // and break the exact comparison.
    for (auto& p : producers) p.join();
    for (uint32_t i = 0; i < kCount; ++i) slots.post(i, float(i) / 100.f);
    // Each index was just posted, and this replaces whatever the producers had left pending there,
    // so the drain applies exactly 70 changes. The one after it finds nothing, because draining
    // clears the marks.
    EXPECT_EQ(slots.drain([&](uint32_t i, float v) { last[i] = v; }), kCount);
    for (uint32_t i = 0; i < kCount; ++i) EXPECT_EQ(last[i], float(i) / 100.f);
    EXPECT_EQ(slots.drain([](uint32_t, float) {}), 0u);
}
