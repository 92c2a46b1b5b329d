// The remote-automation keyword "Get Float Parameter Value" of a Mirel EQ instance three ways:
// run_keyword over loopback HTTP through xmlrpc-c's own C++ client (the server served on its own
// thread, as the instance's timer would), the same call text answered by the server without a
// transport, and the keyword's callable work called directly. Each reports calls per second;
// the ratios show what the protocol and the transport add.
//
// BM_OneMegabyteCallOnAFreshInstance: the serving thread's longest tick, in CPU time, while a
// fresh instance answers one call as large as a body may be.
//
// BM_IdleCostOfRemoteAutomation: what remote automation costs the host's main thread while no
// client is busy. A host's idle loop over one instance with the switch off, then over one with
// it on: the busy time per second of each and their ratio (on / off), on the wall clock (a wait
// for the network holds the thread without using its CPU) and on the thread's CPU clock.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <xmlrpc-c/client.hpp>
#include <xmlrpc-c/client_transport.hpp>
#include <xmlrpc-c/xml.hpp>

#include "Features_EFK.h"
#include "LoopbackKeyword.h"
#include "Features_GP.h"
#include "MirelEQInstance.h"
#include "ParameterBase_EFK.h"
#include "RobotParameter_EFK.h"
#include "Server_ROBOT.h"
#include "ThreadCpuClock.h"
#include "WindowSystem_LINUX.h"

namespace {

constexpr const char* kKeyword = "Get Float Parameter Value";
constexpr const char* kParameter = "h12";

// One Mirel EQ instance and its parameter keywords on a server that a thread of its own makes,
// starts and serves (everything of the server on that one thread).
class RobotInstance {
public:
    RobotInstance() {
        m_pPlugIn = ZT::BENCH::newMirelEQ(&m_pAudioClass);
        m_bOk = m_pPlugIn->init();
        if (!m_bOk) return;
        m_serving = std::thread([this] {
            zt::robot::server s;
            ZT::EFK::ROBOT::RobotParameter keywords(s, *audio());
            keywords.addKeywords();
            s.start(0);
            m_iPort = s.port();
            while (!m_bStop) {
                const auto cpu = ThreadCpuClock::now();
                s.process(std::chrono::milliseconds(10));
                const int64_t took = (ThreadCpuClock::now() - cpu).count();
                if (took > m_iLongestTickNs) m_iLongestTickNs = took;
            }
        });
        while (m_iPort == 0) std::this_thread::yield();
    }
    ~RobotInstance() {
        m_bStop = true;
        if (m_serving.joinable()) m_serving.join();
        AEffect* e = m_pPlugIn->getAeffect();
        e->dispatcher(e, effClose, 0, 0, nullptr, 0.f);
    }
    bool ok() const { return m_bOk; }
    int port() const { return m_iPort; }
    // The most CPU time one process() call of the serving thread took.
    double longestTickMs() const { return double(m_iLongestTickNs) / 1e6; }
    ZT::EFK::COMP::IComponentAudio* audio() const { return m_pAudioClass->getComponent()->getAudio(); }

private:
    ZT::EFK::APP::PlugIn* m_pPlugIn = nullptr;
    ZT::EFK::APP::AudioClass* m_pAudioClass = nullptr;
    bool m_bOk = false;
    std::thread m_serving;
    std::atomic<int> m_iPort{0};
    std::atomic<bool> m_bStop{false};
    std::atomic<int64_t> m_iLongestTickNs{0};
};

xmlrpc_c::paramList keywordCall() {
    std::vector<xmlrpc_c::value> args{xmlrpc_c::value_string(kParameter)};
    return xmlrpc_c::paramList().add(xmlrpc_c::value_string(kKeyword)).add(xmlrpc_c::value_array(args));
}

void BM_RunKeywordOverLoopback(benchmark::State& state) {
    RobotInstance inst;
    if (!inst.ok()) return state.SkipWithError("instance did not start");
    xmlrpc_c::clientXmlTransport_curl transport;
    xmlrpc_c::client_xml client(&transport);
    xmlrpc_c::carriageParm_curl0 carriage("http://127.0.0.1:" + std::to_string(inst.port()) + "/RPC2");
    const xmlrpc_c::paramList params = keywordCall();
    for (auto _ : state) {
        xmlrpc_c::rpcPtr rpc("run_keyword", params);
        rpc->call(&client, &carriage);
        benchmark::DoNotOptimize(rpc->getResult());
    }
    state.counters["calls_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RunKeywordOverLoopback)->UseRealTime()->MinTime(1.0);

void BM_RunKeywordWithoutTransport(benchmark::State& state) {
    RobotInstance inst;  // for its parameters only; this server is the benchmark's own
    if (!inst.ok()) return state.SkipWithError("instance did not start");
    zt::robot::server s;
    ZT::EFK::ROBOT::RobotParameter keywords(s, *inst.audio());
    keywords.addKeywords();
    std::string xml;
    xmlrpc_c::xml::generateCall("run_keyword", keywordCall(), &xml);
    for (auto _ : state) benchmark::DoNotOptimize(s.answer(xml));
    state.counters["calls_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RunKeywordWithoutTransport)->UseRealTime();

// What refusing a hostile call costs the owner's thread, beside a whole keyword call: 980 kB of
// elements hidden in attribute values (arg 0), and nested entity declarations in UTF-16 (arg 1).
void BM_RefuseHostileCall(benchmark::State& state) {
    zt::robot::server s;
    std::string xml = "<?xml version=\"1.0\"?><methodCall><methodName>run_keyword</methodName><params>";
    if (state.range(0) == 0) {
        while (xml.size() < 980000) xml += "<param a=\"/>\"><value>x</value></param>";
        xml += "</params></methodCall>";
    } else {
        std::string bomb = "<!DOCTYPE m [<!ENTITY e0 \"aaaaaaaaaa\">";
        for (int i = 1; i < 9; ++i)
            bomb += "<!ENTITY e" + std::to_string(i) + " \"" + [i] {
                std::string refs;
                for (int k = 0; k < 10; ++k) refs += "&e" + std::to_string(i - 1) + ";";
                return refs;
            }() + "\">";
        bomb += "]><methodCall><methodName>&e8;</methodName></methodCall>";
        xml.clear();
        for (const char c : bomb) xml += std::string{c, '\0'};
    }
    for (auto _ : state) benchmark::DoNotOptimize(s.answer(xml));
}
BENCHMARK(BM_RefuseHostileCall)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_KeywordCallableDirect(benchmark::State& state) {
    RobotInstance inst;
    if (!inst.ok()) return state.SkipWithError("instance did not start");
    zt::robot::server s;
    ZT::EFK::ROBOT::RobotParameter keywords(s, *inst.audio());
    for (auto _ : state) {
        float v = 0.f;
        keywords.findParameterByID<float>(kParameter).getValue(v);
        benchmark::DoNotOptimize(v);
    }
    state.counters["calls_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_KeywordCallableDirect)->UseRealTime();

// One call as large as a body may be, answered by a fresh instance: a parameter name longer than
// any keyword takes, which is refused (arg 0), or a parameter name followed by many texts of the
// most a keyword takes, which is answered (arg 1). Reported: the longest tick of the serving
// thread in CPU time, over the iterations.
void BM_OneMegabyteCallOnAFreshInstance(benchmark::State& state) {
    std::vector<std::string> arguments;
    std::string expected;
    if (state.range(0) == 0) {
        arguments.push_back(std::string(size_t(1000) << 10, 'a'));
        expected = "<i4>-509</i4>";
    } else {
        arguments.push_back(kParameter);
        for (size_t size = 0; size < (size_t(1000) << 10); size += 4000) arguments.push_back(std::string(4000, 'm'));
        expected = "PASS";
    }
    double longest = 0;
    for (auto _ : state) {
        RobotInstance inst;
        if (!inst.ok()) return state.SkipWithError("instance did not start");
        const std::string response = ZT::TEST::runKeywordOnLoopback(inst.port(), kKeyword, arguments, 10);
        if (response.find(expected) == std::string::npos) return state.SkipWithError("unexpected answer");
        longest = std::max(longest, inst.longestTickMs());
    }
    state.counters["longest_tick_cpu_ms"] = longest;
}
BENCHMARK(BM_OneMegabyteCallOnAFreshInstance)->Arg(0)->Arg(1)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

bool listensOn(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(uint16_t(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    ::close(fd);
    return ok;
}

// The main thread's busy time, in microseconds per second of host loop, of one Mirel EQ instance
// with remote automation switched on or off: a host's idle pass (the idle opcode, then the
// plug-in's loop, which runs the instance's 20 ms timer when due) every millisecond. On the wall
// clock (what the host's thread is held, waits included) and on the thread's CPU clock (the
// same without the time the busy machine preempts it).
struct HostLoopCost {
    double wallUsPerS = -1;
    double cpuUsPerS = -1;
    bool serves = false;
};

HostLoopCost hostLoopCost(bool robotOn, int passes) {
    const int port = ZT::TEST::freeLoopbackPort();
    ::setenv("ZT_ROBOT_PORT", std::to_string(port).c_str(), 1);
    ZT::GP::Features::s_additionalLookup = [robotOn](int n) { return robotOn && n == 1; };
    ZT::EFK::APP::PlugIn* fx = ZT::BENCH::newMirelEQ();
    const bool ok = fx->init();
    ZT::GP::Features::s_additionalLookup = nullptr;
    ::unsetenv("ZT_ROBOT_PORT");
    AEffect* e = fx->getAeffect();
    HostLoopCost cost;
    cost.serves = ok && listensOn(port);
    using clock = std::chrono::steady_clock;
    clock::duration wall{};
    ThreadCpuClock::duration cpu{};
    const auto start = clock::now();
    for (int i = 0; ok && i < passes; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto t0 = clock::now();
        const auto c0 = ThreadCpuClock::now();
        e->dispatcher(e, effEditIdle, 0, 0, nullptr, 0.f);
        ZT::WINSYS::windowSystem().runReady();
        cpu += ThreadCpuClock::now() - c0;
        wall += clock::now() - t0;
    }
    const double seconds = std::chrono::duration<double>(clock::now() - start).count();
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.f);
    if (ok) {
        cost.wallUsPerS = std::chrono::duration<double, std::micro>(wall).count() / seconds;
        cost.cpuUsPerS = std::chrono::duration<double, std::micro>(cpu).count() / seconds;
    }
    return cost;
}

// The host loop's cost with the server off and on (no client), in turn four times, a second
// each: the machine's drift falls on both alike.
void BM_IdleCostOfRemoteAutomation(benchmark::State& state) {
    ZT::EFK::APP::Features::initFeatures();  // as the module's start-up does; the switch is set below
    for (auto _ : state) {
        HostLoopCost off{0, 0, false}, on{0, 0, true};
        for (int round = 0; round < 4; ++round) {
            for (const bool robotOn : {false, true}) {
                const HostLoopCost c = hostLoopCost(robotOn, 1000);
                if (c.wallUsPerS < 0 || c.serves != robotOn) return state.SkipWithError("instances did not start as asked");
                HostLoopCost& sum = robotOn ? on : off;
                sum.wallUsPerS += c.wallUsPerS / 4;
                sum.cpuUsPerS += c.cpuUsPerS / 4;
            }
        }
        state.counters["off_wall_us_per_s"] = off.wallUsPerS;
        state.counters["on_wall_us_per_s"] = on.wallUsPerS;
        state.counters["on_per_off_wall"] = on.wallUsPerS / off.wallUsPerS;
        state.counters["off_cpu_us_per_s"] = off.cpuUsPerS;
        state.counters["on_cpu_us_per_s"] = on.cpuUsPerS;
        state.counters["on_per_off_cpu"] = on.cpuUsPerS / off.cpuUsPerS;
    }
}
BENCHMARK(BM_IdleCostOfRemoteAutomation)->Iterations(1)->Repetitions(3)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
