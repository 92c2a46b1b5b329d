#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <cfenv>
#include <chrono>
#include <thread>

#include "TestInstrument.h"

using namespace ZT::AB;
using namespace ZT::AB::TEST;

TEST(SampleRateSearch, FindsTheFirstSupportedRatioInOrder) {
    Instance inst;
    struct Case {
        std::set<uint32_t> rates;
        uint32_t host, want, n, d;
    } cases[] = {
        {{44100}, 88200, 44100, 1, 2},  {{44100}, 176400, 44100, 1, 4}, {{48000}, 72000, 48000, 2, 3},
        {{96000}, 48000, 96000, 2, 1},  {{44100}, 44100, 44100, 1, 1},  {{44100}, 96000, 0, 0, 0},
    };
    for (const auto& c : cases) {
        inst.instrument->m_rates = c.rates;
        uint32_t n = 0, d = 0;
        EXPECT_EQ(inst.fx->findSampleRateFactor(c.host, n, d), c.want) << c.host;
        if (c.want) {
            EXPECT_EQ(n * 100 + d, c.n * 100 + c.d) << c.host;
        }
    }
}

TEST(SampleRateSearch, UnsupportedRateFallsBackTo44100AndTheGenericConverter) {
    Instance inst;
    inst.instrument->m_rates = {44100};
    inst.dispatch(effSetSampleRate, 0, 0, nullptr, 96000.f);
    EXPECT_EQ(inst.fx->getInternalSampleRate(), 44100u);
    EXPECT_TRUE(inst.fx->isResampling());
    EXPECT_EQ(inst.fx->getConverters().m_in.getKind(), SampleRateConverter::eGeneric);
    EXPECT_DOUBLE_EQ(inst.fx->getEventFrameRatio(), 44100.0 / 96000.0);
    inst.dispatch(effSetSampleRate, 0, 0, nullptr, 88200.f);
    EXPECT_EQ(inst.fx->getConverters().m_in.getKind(), SampleRateConverter::eHalf);
    EXPECT_EQ(inst.fx->getConverters().m_out.getKind(), SampleRateConverter::eDouble);
    inst.instrument->m_rates.clear();
    inst.dispatch(effSetSampleRate, 0, 0, nullptr, 96000.f);
    EXPECT_FALSE(inst.fx->isResampling());
    EXPECT_EQ(inst.fx->getInternalSampleRate(), 96000u);
}

TEST(SampleRateSearch, CrossChecksOnlyOneLevelDeep) {
    Instance inst;
    inst.instrument->m_rates = {48000};
    EXPECT_TRUE(inst.fx->doesSupportSampleRate(44100));  // through 48000
    inst.instrument->m_rates = {12345};
    EXPECT_FALSE(inst.fx->doesSupportSampleRate(44100));
    EXPECT_FALSE(inst.fx->doesSupportSampleRate(48000));
}

TEST(InterfaceBase, DeInitTwiceIsHarmless) {
    Instance inst;
    inst.fx->deInit();
    EXPECT_EQ(inst.fx->getInstrument(), nullptr);
    inst.fx->deInit();
    auto in = channels(2, 32, 1.f), out = channels(2, 32, 9.f);
    inst.process(in, out, 32);
    EXPECT_EQ(out[0][0], 0.f);
}

TEST(InterfaceBase, InitFailsWithoutAnInstrument) {
    FakeHost host;
    ConfigVST2 cfg;
    cfg.m_hostCallback = &FakeHost::callback;
    cfg.m_iNumInputs = cfg.m_iNumOutputs = 2;
    InterfaceVSTHeadless fx(cfg);
    EXPECT_FALSE(fx.init());
}

TEST(InterfaceBase, BuildsOneBlockPerBusAndMasksUnusedChannels) {
    Instance mono(1, 1), stereo(2, 2), wide(3, 4);
    EXPECT_EQ(mono.instrument->getInputs().size(), 1u);
    EXPECT_EQ(mono.instrument->getInputs()[0]->getNumChannels(), 1u);
    EXPECT_EQ(stereo.instrument->getOutputs()[0]->getBusType(), 2u);
    // Three inputs as stereo buses: one stereo block and one block cut to the last channel.
    ASSERT_EQ(wide.instrument->getInputs().size(), 2u);
    EXPECT_EQ(wide.instrument->getInputs()[1]->getNumChannels(), 1u);
    EXPECT_EQ(wide.instrument->getOutputs().size(), 2u);
    EXPECT_FALSE(wide.instrument->getInputs()[1]->isChannelDisconnected(0));
}

TEST(InterfaceBase, InstrumentCountFollowsLiveInstances) {
    const uint64_t before = IInstrument::numberOfInstances();
    {
        Instance a;
        {
            Instance b;
            EXPECT_EQ(IInstrument::numberOfInstances(), before + 2);
        }
        EXPECT_EQ(IInstrument::numberOfInstances(), before + 1);
    }
    EXPECT_EQ(IInstrument::numberOfInstances(), before);
}

TEST(IInstrument, DefaultsDescribeBusesAndParameters) {
    Instance inst;
    IInstrument& i = *inst.instrument;
    BusProperties p;
    p.m_sName = "keep";
    i.getInputBusProperties(0, p);
    EXPECT_EQ(p.m_sName, "keep");
    const char* in[] = {"", "2", "I2", "In2", "In 2"};
    const char* out[] = {"", "2", "O2", "Out2", "Out 2"};
    for (int hint = 1; hint <= 4; ++hint) {
        BusProperties a, b;
        a.m_iNameLengthHint = b.m_iNameLengthHint = hint;
        i.getInputBusProperties(1, a);
        i.getOutputBusProperties(1, b);
        EXPECT_EQ(a.m_sName, in[hint]);
        EXPECT_EQ(b.m_sName, out[hint]);
    }
    std::string name;
    i.getParameterName(11, 0, name);
    EXPECT_EQ(name, "Param 12");
    float v = 0.77f;
    EXPECT_FALSE(i.getParameterFromString(1, "abc", v));
    EXPECT_EQ(v, 0.77f);
    EXPECT_TRUE(i.getParameterFromString(1, "0.25", v));
    EXPECT_EQ(v, 0.25f);
    EXPECT_TRUE(i.getParameterFromString(1, "1.5", v));
    EXPECT_EQ(v, 1.0f);
    std::string prog;
    i.getProgramName(0, prog);
    EXPECT_EQ(prog, "<empty>");
    EXPECT_EQ(i.getTailSamples(), 0xFFFFFFFFu);
}

TEST(InterfaceBase, SmoothedLoadNeverExceeds100) {
    Instance inst;
    inst.start();
    auto in = channels(2, 1), out = channels(2, 1);
    for (int k = 0; k < 50; ++k) inst.process(in, out, 1);
    EXPECT_LE(inst.fx->getSmoothedLoad(), 100.f);
    EXPECT_GE(inst.fx->getSmoothedLoad(), 0.f);
}

// A block runs with round to nearest and denormals flushed whatever the host thread set, and
// hands the host thread its own set-up back.
TEST(InterfaceBase, BlockRunsInTheAudioFloatingPointSetUpAndRestoresTheHosts) {
    Instance inst;
    inst.start();
    auto in = channels(2, 64), out = channels(2, 64);
    const int hostRounding = std::fegetround();
    ASSERT_EQ(std::fesetround(FE_TOWARDZERO), 0);
    inst.process(in, out, 64);
    const int after = std::fegetround();
    volatile float denormal = 1e-39f;
    const bool hostFlushes = denormal * 0.5f == 0.0f;
    std::fesetround(hostRounding);
    EXPECT_EQ(inst.instrument->m_iBlockRounding, FE_TONEAREST);
    EXPECT_TRUE(inst.instrument->m_bBlockFlushesDenormals);
    EXPECT_EQ(after, FE_TOWARDZERO);
    EXPECT_FALSE(hostFlushes);
}

TEST(InterfaceBase, LatencyIsReportedInHostFrames) {
    Instance inst;
    inst.instrument->m_iLatency = 100;
    inst.instrument->m_rates = {44100};
    inst.dispatch(effSetSampleRate, 0, 0, nullptr, 88200.f);
    EXPECT_EQ(inst.effect()->initialDelay, 200);
}

// A host thread whose calls on the state follow one another, and the event loop's work of another
// host call trying the state lock: plain tries find it busy, patient ones in the same run get it
// every time, the host thread waiting for each. Both threads share one processor, as on a loaded
// machine, where the host thread would otherwise take the lock back before the trier runs.
TEST(InterfaceBase, APatientTryGetsTheStateFromAThreadTakingItAgainAndAgain) {
    Instance inst;
    ASSERT_TRUE(inst.ok);
    cpu_set_t all, one;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    std::atomic<bool> stop{false};
    std::atomic<int> holds{0};
    std::thread host([&] {  // on the same processor: a thread inherits the mask
        while (!stop) {
            InterfaceBase::StateLock lock(inst.fx);
            ++holds;
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
            while (std::chrono::steady_clock::now() < until) {
            }
        }
    });
    while (holds == 0) std::this_thread::yield();
    constexpr int kTries = 40;
    int plain = 0, patient = 0;
    for (int i = 0; i < kTries; ++i) {
        std::this_thread::yield();
        plain += InterfaceBase::StateLock(inst.fx, std::try_to_lock).isHeld();
    }
    {
        const InterfaceBase::PatientTries patience(true);
        for (int i = 0; i < kTries; ++i) patient += InterfaceBase::StateLock(inst.fx, std::try_to_lock).isHeld();
    }
    stop = true;
    host.join();
    sched_setaffinity(0, sizeof all, &all);
    EXPECT_LT(plain, kTries / 2);
    EXPECT_EQ(patient, kTries);
}

// A host thread holding the state 30 ms again and again, patient tries following one another on
// a second thread, and a third thread that arrives to wait for the state: it yields to the try
// under way when it arrives and no later one, then queues for the lock as it does with waiters
// yielding to no try (the control, rounds taking turns in the same run). Its worst wait is that
// of the control, plus the one try and, on a busy machine, a hold or two it lost to the holder by
// coming later into the queue; it never waits as long as the tries go on.
TEST(InterfaceBase, AWaiterForTheStateYieldsOnlyToTheTriesUnderWayWhenItArrives) {
    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;
    Instance inst;
    ASSERT_TRUE(inst.ok);
    constexpr auto kGiveUp = 3s;  // the tries and the holds end then, whatever the waiter did
    constexpr auto kHold = 30ms;
    const auto worstWait = [&](bool yield) {
        InterfaceBase::PatientTryTurns::setWaitersYield(yield);
        std::atomic<bool> holding{false}, got{false};
        const auto end = Clock::now() + kGiveUp;
        std::thread holder([&] {
            while (!got && Clock::now() < end) {
                {
                    InterfaceBase::StateLock lock(inst.fx);
                    holding = true;
                    std::this_thread::sleep_for(kHold);
                }
                std::this_thread::sleep_for(2ms);
            }
        });
        std::thread trier([&] {
            const InterfaceBase::PatientTries patience(true);
            while (!got && Clock::now() < end)
                if (InterfaceBase::StateLock(inst.fx, std::try_to_lock).isHeld()) std::this_thread::sleep_for(1ms);
        });
        while (!holding) std::this_thread::yield();
        std::this_thread::sleep_for(5ms);  // a try is under way
        const auto t0 = Clock::now();
        { InterfaceBase::StateLock lock(inst.fx); }
        const auto waited = Clock::now() - t0;
        got = true;
        holder.join();
        trier.join();
        return waited;
    };
    auto withYield = Clock::duration::zero(), withoutYield = Clock::duration::zero();
    for (int round = 0; round < 8; ++round) {
        withYield = std::max(withYield, worstWait(true));
        withoutYield = std::max(withoutYield, worstWait(false));
    }
    InterfaceBase::PatientTryTurns::setWaitersYield(true);
    EXPECT_LE(withYield, withoutYield + InterfaceBase::PatientTries::kPatientTry + 2 * kHold)
        << std::chrono::duration_cast<std::chrono::milliseconds>(withYield).count() << " ms against "
        << std::chrono::duration_cast<std::chrono::milliseconds>(withoutYield).count() << " ms without the yield";
    EXPECT_LT(withYield, kGiveUp / 2) << "the waiter yielded to tries that began after it arrived";
}

// The turns themselves: a thread arriving while one try is under way waits for that try's end,
// and not for a try that began after it arrived, however long that one lasts.
TEST(InterfaceBase, AnArrivalWaitsForTheTriesUnderWayThenAndNoLaterOne) {
    InterfaceBase::PatientTryTurns turns;
    turns.letTriesUnderWayGoFirst();  // none under way: returns at once
    turns.begin();
    const uint64_t arrival = turns.arrive();
    turns.begin();  // begins after the arrival, and stays under way
    std::atomic<bool> through{false};
    std::thread waiter([&] {
        turns.letGoFirst(arrival);
        through = true;
    });
    EXPECT_FALSE(through);
    turns.end();  // the try under way at the arrival ends
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!through && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    EXPECT_TRUE(through) << "the arrival waited for a try that began after it";
    turns.end();
    waiter.join();
}
