// Counts every heap allocation of this test binary (operator new and the C allocation
// functions) while a block runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "AUTestUnit.h"
#include "TestInstrument.h"
#include "support/AllocationCounting.h"

using namespace ZT::AB;
using namespace ZT::AB::TEST;

using zt_alloc_test::Counting;

namespace {
void* volatile g_sink = nullptr;  // keeps the probes below from being optimised away
}  // namespace

// Proves the counter before it is relied on: if one of these routes went uncounted, the zero
// expected by the two tests below would prove nothing. Each probe passes its pointer through
// g_sink and releases the memory itself.
TEST(Allocation, TheCounterSeesEveryWayOfTakingHeapMemory) {
    const struct {
        const char* what;
        void (*take)();
    } cases[] = {
        {"new", [] { int* p = new int(3); g_sink = p; delete p; }},
        {"new[]", [] { auto* p = new float[7]; g_sink = p; delete[] p; }},
        {"malloc", [] { g_sink = std::malloc(24); std::free(g_sink); }},
        {"calloc", [] { g_sink = std::calloc(3, 8); std::free(g_sink); }},
        {"realloc", [] { g_sink = std::realloc(nullptr, 40); std::free(g_sink); }},
        {"posix_memalign", [] { void* p = nullptr; if (posix_memalign(&p, 64, 100) == 0) g_sink = p; std::free(p); }},
        {"aligned_alloc", [] { g_sink = std::aligned_alloc(32, 64); std::free(g_sink); }},
    };
    for (const auto& c : cases) {
        // A fresh Counting per case, so that each count starts over. The probe's delete or free
        // runs inside the same scope and the total must still be 1, so releasing memory does not
        // count.
        Counting counting;
        c.take();
        EXPECT_EQ(counting.count(), 1u) << c.what;
    }
}

TEST(Allocation, AudioUnitRenderAllocatesNothingAfterInitialisation) {
    for (double rate : {44100.0, 96000.0})
        for (bool sidechain : {true, false}) {
            AUFixture f;
            ASSERT_EQ(f.start(rate), 0);
            if (!sidechain) f.disconnect(1);
            // The test brings its own buffers because AUFixture::render builds its output vectors
            // and list storage on every call, which would be counted.
            std::vector<std::vector<float>> out(2, std::vector<float>(512));
            std::vector<unsigned char> storage(audioBufferListSize(2));
            auto* abl = reinterpret_cast<AudioBufferList*>(storage.data());
            abl->mNumberBuffers = 2;
            AudioTimeStamp ts{};
            MusicDeviceNoteParams note{2, 64.f, 90.f, {}};
            auto render = [&](UInt32 frames) {
                // Refilled before each render, since the byte size follows the frame count: 77
                // frames are 308 bytes, 512 are 2048.
                for (UInt32 c = 0; c < 2; ++c) abl->mBuffers[c] = {1, frames * 4, out[c].data()};
                AudioUnitRenderActionFlags flags = 0;
                return f.unit->DoRender(flags, ts, 0, frames, *abl);
            };
            ASSERT_EQ(render(512), 0);  // the first block after initialisation
            uint64_t allocations = 0;
            OSStatus status = 0;
            {
                // Only the loop lies inside the counted scope. Statuses are OR-ed together and
                // checked afterwards, so no gtest assertion runs while allocations are counted.
                Counting counting;
                for (int b = 0; b < 50; ++b) {
                    NoteInstanceID id = 0;
                    status |= f.unit->MIDIEvent(0x90, 60, 100, 3);
                    status |= f.unit->StartNote(0, 0, &id, 5, note);
                    f.unit->queueParameterEvent(0, 0.5f);
                    status |= render(b % 2 ? 512 : 77);
                }
                allocations = counting.count();
            }
            EXPECT_EQ(status, 0);
            EXPECT_EQ(allocations, 0u) << rate << (sidechain ? " with sidechain" : " without sidechain");
            // One block before the loop and 50 in it make at least 51, so a render that did not
            // reach the instrument cannot pass as free of allocations.
            EXPECT_GT(f.instrument->m_iBlocks, 50u);
            EXPECT_GT(f.instrument->m_iSeen, 100u);
        }
}

TEST(Allocation, ProcessReplacingAllocatesNothingAfterResume) {
    // The last two cases give the instrument a rate set holding only 44100 under a faster host, at
    // ratios of 2 and of 320 to 147, a whole and a fractional one.
    struct Case {
        float hostRate;
        std::set<uint32_t> rates;
    } cases[] = {{44100.f, {}}, {88200.f, {44100}}, {96000.f, {44100}}};
    for (const auto& c : cases) {
        Instance inst;
        inst.instrument->m_rates = c.rates;
        inst.start(c.hostRate, 512);
        auto in = channels(2, 512, 0.25f), out = channels(2, 512);
        std::vector<float*> ip{in[0].data(), in[1].data()}, op{out[0].data(), out[1].data()};
        VstMidiEvent note{};
        note.type = kVstMidiType;
        note.byteSize = 24;
        note.midiData[0] = char(0x90);
        note.midiData[1] = 60;
        VstEvents list{1, 0, {reinterpret_cast<VstEvent*>(&note), nullptr}};
        AEffect* e = inst.effect();
        e->processReplacing(e, ip.data(), op.data(), 512);  // first block after resume
        // Time info is switched on after the first block, so the first block with transport, tempo
        // and position data falls inside the counted loop.
        inst.host.m_bTimeInfo = true;
        inst.host.m_time.flags = kVstTransportPlaying | kVstTempoValid | kVstPpqPosValid;
        inst.host.m_time.tempo = 133.0;
        uint64_t allocations = 0;
        {
            Counting counting;
            for (int b = 0; b < 50; ++b) {
                e->setParameter(e, 0, 0.5f);  // after resume: queued through the pool
                e->dispatcher(e, effProcessEvents, 0, 0, &list, 0.f);
                e->processReplacing(e, ip.data(), op.data(), b % 2 ? 512 : 200);
                inst.host.m_time.ppqPos += 0.1;
            }
            // Read before the scope closes and before the expectations below run.
            allocations = counting.count();
        }
        EXPECT_EQ(allocations, 0u) << c.hostRate;
        EXPECT_GT(inst.instrument->m_iBlocks, 50u);
    }
}
