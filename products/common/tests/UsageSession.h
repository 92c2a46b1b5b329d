#pragma once
// Usage reporting as a product's bundle does it, against the loopback HTTPS server of the
// usage-reporting tests: a temporary home, the server as the reporting service, the user's
// opt-in for the product (or none), and the events the server received. The VST 2 session runs
// an instance made by the entry point in this process, as a host makes it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "AEffEditor_VST2.h"
#include "AEffectX_VST2.h"
#include "EndpointConfiguration_URET.h"
#include "Event_URET.h"
#include "HeadlessWindowSystem_LINUX.h"
#include "OpenGLVersionProbe_LINUX.h"
#include "Settings_URET.h"
#include "SuperProperties_URET.h"
#include "UretTestSupport.h"
#include "Uret_URET.h"

extern "C" AEffect* VSTPluginMain(audioMasterCallback host);

namespace ZT::EFK::TEST {

// The loopback service for a reporting library (this process's or a bundle's).
inline zt::uret::Settings loopbackUsageSettings(unsigned port) {
    zt::uret::Settings s = zt::uret::defaultSettings();
    s.configurationHost = "127.0.0.1";
    s.configurationPort = port;
    s.allowedTrackingHosts = {"127.0.0.1"};
    s.projectToken = "0000000000000000000000000000beef";
    s.transferTimeoutMs = 3000;
    s.backOffMs = 5000;
    return s;
}

class UsageSession {
public:
    UsageSession() { m_server.setConfig("TrackingServiceURL = " + m_server.url("/track") + "\nVersion = 1\n"); }
    bool ready() const { return uret_test::TestPki::instance().ok() && m_server.running(); }
    unsigned port() const { return m_server.port(); }
    const uret_test::TempHome& home() const { return m_home; }
    const uret_test::LoopbackServer& server() const { return m_server; }

    // Every event the service received, in order.
    std::vector<web::json::value> events() const {
        std::vector<web::json::value> out;
        for (const auto& r : m_server.posts()) {
            const web::json::value v = uret_test::decodeBody(r.body);
            if (v.is_array())
                for (const auto& e : v.as_array()) out.push_back(e);
        }
        return out;
    }
    // The events of these names, in order.
    std::vector<web::json::value> events(const std::vector<std::string>& names) const {
        return named(events(), names);
    }
    // Waits until the service has received `count` events of that name; false after the time-out.
    bool waitForEvents(const std::string& name, size_t count) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (events({name}).size() < count && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return events({name}).size() >= count;
    }
    // The events of these names in the product's offline cache, in order.
    std::vector<web::json::value> cached(const std::string& productName, const std::vector<std::string>& names) const {
        std::error_code ec;
        const web::json::value v = web::json::value::parse(
            uret_test::readText(m_home.dataDir() / productName / "UserData.json"), ec);
        if (ec || !v.is_array()) return {};
        return named(std::vector<web::json::value>(v.as_array().begin(), v.as_array().end()), names);
    }

private:
    static std::vector<web::json::value> named(const std::vector<web::json::value>& events,
                                               const std::vector<std::string>& names) {
        std::vector<web::json::value> out;
        for (const auto& e : events)
            for (const auto& n : names)
                if (e.at("event").as_string() == n) out.push_back(e);
        return out;
    }
    uret_test::TempHome m_home;  // first: the server's and the bundle's files go below it
    uret_test::LoopbackServer m_server;
};

// A marker event queued while the test looks at the editors-open count.
inline const char* const kCountProbe = "Count probe";

inline VstIntPtr usageHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float) {
    switch (opcode) {
        case audioMasterVersion: return 2400;
        case audioMasterGetProductString: std::strcpy(static_cast<char*>(ptr), "ZTHOST"); return 1;
        case audioMasterGetVendorString: std::strcpy(static_cast<char*>(ptr), "Test Vendor"); return 1;
        case audioMasterGetVendorVersion: return 1207;
        default: return 0;
    }
}

// One process's reporting through the VST 2 entry point: two instances (the first starts the
// session), one editor opened and closed between count probes, then both closed once the service
// has the probes (the last close ends the session without waiting for the service).
inline void runVst2UsageSession(const std::string& productName, bool optIn, UsageSession& session) {
    zt::uret::setSettings(loopbackUsageSettings(session.port()));
    if (optIn) {
        zt::uret::reg::setRegistryFlag(productName, "uret-allow-transfer", true);
        // The OpenGL version from the helper program the bundles carry (this program is no
        // bundle), gathered once per process before the first send: here, so that the end
        // event's limited wait at the last close does not go to the helper on a slow machine.
        if (ZT::MACOS::OpenGLVersionProbe::s_helperPathOverride != ZT_OPENGL_HELPER_EXE) {
            ZT::MACOS::OpenGLVersionProbe::s_helperPathOverride = ZT_OPENGL_HELPER_EXE;
            ZT::MACOS::OpenGLVersionProbe::s_timeoutMsOverride = 60000;  // a sanitizer build on a busy machine
            ZT::MACOS::OpenGLVersionProbe::forget();
        }
        zt::uret::displaySuperProperties();
    }
    ZT::WINSYS::HeadlessWindowSystem ws{ZT::WINSYS::HeadlessWindowSystem::eClock::Virtual};
    ZT::WINSYS::ScopedWindowSystem scope{ws};
    auto probe = [] { zt::uret::enqueue(zt::uret::Event(zt::uret::makeRootValue(kCountProbe), false), nullptr); };
    AEffect* first = VSTPluginMain(&usageHost);
    AEffect* second = VSTPluginMain(&usageHost);
    ASSERT_TRUE(first && second);
    probe();
    ERect* rect = nullptr;
    ASSERT_EQ(second->dispatcher(second, effEditGetRect, 0, 0, &rect, 0.f), 1);
    ASSERT_NE(rect, nullptr);
    const uint64_t hostView = ws.createHostView({0, 0, rect->right - rect->left, rect->bottom - rect->top});
    ASSERT_EQ(second->dispatcher(second, effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(hostView)), 0.f), 1);
    second->dispatcher(second, effEditIdle, 0, 0, nullptr, 0.f);
    probe();
    second->dispatcher(second, effEditClose, 0, 0, nullptr, 0.f);
    probe();
    if (optIn) {
        EXPECT_TRUE(session.waitForEvents(kCountProbe, 3));
    }
    second->dispatcher(second, effClose, 0, 0, nullptr, 0.f);
    first->dispatcher(first, effClose, 0, 0, nullptr, 0.f);
    zt::uret::setSettings(zt::uret::defaultSettings());
}

// The end event of an opted-in session: sent within the last close's short stop, or else kept in
// the offline cache for the next start. A batch the service took whose answer the stop cut off is
// kept too: the service may see it twice, but never loses it.
inline std::vector<web::json::value> endEvents(const UsageSession& session, const std::string& productName) {
    std::vector<web::json::value> ends = session.events({"Application end"});
    const auto cached = session.cached(productName, {"Application end"});
    EXPECT_LE(ends.size(), 1u);
    EXPECT_LE(cached.size(), 1u);
    ends.insert(ends.end(), cached.begin(), cached.end());
    return ends;
}

// What an opted-in session reports: the start event before the count probes (no editor, 1, none)
// and the end event, sent last or cached, both with the product's name, the default view size
// and the host.
inline void expectVst2UsageSession(const UsageSession& session, const std::string& productName) {
    const auto events = session.events({"Application start", kCountProbe});
    ASSERT_EQ(events.size(), 4u) << session.events().size();
    EXPECT_EQ(events.front().at("event").as_string(), "Application start");
    const uint64_t counts[] = {0, 1, 0};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(events[i + 1].at("event").as_string(), kCountProbe);
        EXPECT_EQ(events[i + 1].at("properties").at("Editors open count").as_number().to_uint64(), counts[i]) << i;
    }
    const auto ends = endEvents(session, productName);
    ASSERT_GE(ends.size(), 1u);
    for (const auto& e : {events.front(), ends.front()}) {
        const web::json::value& p = e.at("properties");
        EXPECT_EQ(p.at("App name").as_string(), productName);
        EXPECT_EQ(p.at("Default view size").as_integer(), 100);
        EXPECT_EQ(p.at("Host name").as_string(), "ZTHOST");
        EXPECT_EQ(p.at("Host version").as_string(), "1207");
    }
    // The graphics facts join an event when it is sent (a cached end event gets them at the next
    // start). A 3.2 core-profile context: Mesa's software renderer where there is no graphics device.
    for (const auto& e : session.events({"Application start", "Application end"})) {
        const web::json::value& p = e.at("properties");
        ASSERT_TRUE(p.has_field("OpenGL version major") && p.has_field("OpenGL version minor"));
        EXPECT_GE(p.at("OpenGL version major").as_integer() * 100 + p.at("OpenGL version minor").as_integer(), 302);
    }
}

}  // namespace ZT::EFK::TEST
