#pragma once
// A session saved right after remote automation loaded a user preset, reopened as hosts reopen
// it: the chunk loaded into a stopped instance and into one whose audio runs, then the audio
// started or stopped. Every save gives the chunk's bytes back, so a host that compares states
// sees an unchanged project. Instances are made by this program's own entry point, each on a
// headless window system whose clock serves the remote-automation socket.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "EditorOnX11.h"

namespace ZT::EFK::TEST {

class RemoteUserPresetState {
public:
    RemoteUserPresetState() {
        m_home = std::filesystem::temp_directory_path() / ("zt-remote-state-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_home);
        m_port = ZT::TEST::freeLoopbackPort();
        for (const auto& [name, value] : {std::pair<const char*, std::string>{"HOME", m_home.string()},
                                          {"XDG_CONFIG_HOME", (m_home / "config").string()},
                                          {"XDG_DATA_HOME", (m_home / "data").string()},
                                          {"XDG_DOCUMENTS_DIR", (m_home / "Documents").string()},
#ifdef ZT_SYSTEM_DATA_DIR_BUILD
                                          // The factory presets the build made.
                                          {"ZT_SYSTEM_DATA_DIR", ZT_SYSTEM_DATA_DIR_BUILD},
#else
                                          {"ZT_SYSTEM_DATA_DIR", (m_home / "system").string()},
#endif
                                          {"ZT_ROBOT_PORT", std::to_string(m_port)}}) {
            const char* old = std::getenv(name);
            m_saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
            setenv(name, value.c_str(), 1);
        }
    }
    ~RemoteUserPresetState() {
        ZT::GP::Features::s_additionalLookup = nullptr;
        for (const auto& [name, value] : m_saved) {
            if (value) setenv(name, value->c_str(), 1);
            else unsetenv(name);
        }
        std::error_code ec;
        std::filesystem::remove_all(m_home, ec);
    }

    // The chunk an instance saves once a client saved its state as user preset "Mine" and loaded
    // it again, then called the further keywords, all while the host played; the host stopped
    // before it saved the chunk.
    std::vector<uint8_t> chunkAfterARemoteLoad(const std::vector<std::string>& then = {}) {
        ZT::GP::Features::s_additionalLookup = [](int n) { return n == 1; };
        HeadlessSession s;
        if (!s.e) return {};
        Player player(s.e);
        player.start();
        for (int i = 0; i < s.e->numParams; i += 3) s.e->setParameter(s.e, i, 0.2f + 0.05f * float(i));
        const auto served = [&] {
            s.ws.advance(20);
            player.block();
        };
        const KeywordAnswer saved = runKeyword(m_port, "Save Preset As", {"Mine"}, served);
        EXPECT_EQ(saved.status, "PASS") << saved.error;
        const KeywordAnswer loaded = runKeyword(m_port, "Load User Preset", {"Mine"}, served);
        EXPECT_EQ(loaded.status, "PASS") << loaded.error;
        for (const std::string& keyword : then) {
            const KeywordAnswer answer = runKeyword(m_port, keyword, {}, served);
            EXPECT_EQ(answer.status, "PASS") << keyword << ": " << answer.error;
        }
        player.stop();
        ZT::GP::Features::s_additionalLookup = nullptr;
        return chunkOf(s.e);
    }

    // The chunk loaded into fresh instances, stopped and playing, and saved before and after
    // the host started or stopped them: the same bytes each time.
    static void expectEveryReopeningSavesIt(const std::vector<uint8_t>& chunk) {
        for (const bool playing : {false, true}) {
            SCOPED_TRACE(playing ? "loaded while playing" : "loaded while stopped");
            HeadlessSession t;
            ASSERT_NE(t.e, nullptr);
            Player player(t.e);
            if (playing) player.start();
            std::vector<uint8_t> bytes = chunk;
            ASSERT_GT(t.e->dispatcher(t.e, effSetChunk, 0, VstIntPtr(bytes.size()), bytes.data(), 0.f), 0);
            EXPECT_EQ(chunkOf(t.e), chunk);
            if (playing) player.stop();
            else player.start();
            EXPECT_EQ(chunkOf(t.e), chunk) << (playing ? "stopped" : "started") << " after the load";
            if (!playing) player.stop();
        }
    }

private:
    // The host's transport: resumed and processing, or suspended.
    struct Player {
        explicit Player(AEffect* e) : e(e), in(512), outL(512), outR(512) {}
        void start() {
            e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.f);
            e->dispatcher(e, effStartProcess, 0, 0, nullptr, 0.f);
            block();
        }
        void block() {
            float* ins[4] = {in.data(), in.data(), in.data(), in.data()};
            float* outs[2] = {outL.data(), outR.data()};
            e->processReplacing(e, ins, outs, 512);
        }
        void stop() {
            e->dispatcher(e, effStopProcess, 0, 0, nullptr, 0.f);
            e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0.f);
        }
        AEffect* e;
        std::vector<float> in, outL, outR;
    };

    static std::vector<uint8_t> chunkOf(AEffect* e) {
        void* data = nullptr;
        const VstIntPtr n = e->dispatcher(e, effGetChunk, 0, 0, &data, 0.f);
        const auto* p = static_cast<const uint8_t*>(data);
        return n > 0 && p ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>();
    }

    std::filesystem::path m_home;
    int m_port = 0;
    std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
};

}  // namespace ZT::EFK::TEST
