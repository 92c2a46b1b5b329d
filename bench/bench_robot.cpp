// The remote-automation keyword "Get Float Parameter Value" of a Mirel EQ instance three ways:
// run_keyword over loopback HTTP through xmlrpc-c's own C++ client (the server served on its own
// thread, as the instance's timer would), the same call text answered by the server without a
// transport, and the keyword's callable work called directly. Each reports calls per second;
// the ratios show what the protocol and the transport add.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <xmlrpc-c/client.hpp>
#include <xmlrpc-c/client_transport.hpp>
#include <xmlrpc-c/xml.hpp>

#include "MirelEQInstance.h"
#include "ParameterBase_EFK.h"
#include "RobotParameter_EFK.h"
#include "Server_ROBOT.h"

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
            while (!m_bStop) s.process(std::chrono::milliseconds(10));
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
    ZT::EFK::COMP::IComponentAudio* audio() const { return m_pAudioClass->getComponent()->getAudio(); }

private:
    ZT::EFK::APP::PlugIn* m_pPlugIn = nullptr;
    ZT::EFK::APP::AudioClass* m_pAudioClass = nullptr;
    bool m_bOk = false;
    std::thread m_serving;
    std::atomic<int> m_iPort{0};
    std::atomic<bool> m_bStop{false};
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

}  // namespace
