#pragma once
// One unit driven through remote automation, as a test process of its own runs it: its home
// below a root folder, remote automation on and served on a free port, the host's main thread
// running the bundle's timers through its property calls while a keyword waits for its answer.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AudioUnitBundle.h"
#include "RemoteKeywords.h"

namespace ZT::MIRELDYNAMICS::TEST {

using RemoteCall = std::function<ZT::EFK::TEST::KeywordAnswer(const std::string&, const std::vector<std::string>&)>;

// `work` drives one unit through the socket and says what failed, if anything; `afterwards` runs
// once that unit has closed and remote automation is off, before the root goes, and likewise
// says what failed. 0 when nothing did, else 1 with the fault printed.
inline int withARemoteUnit(const std::filesystem::path& root,
                           const std::function<std::string(Unit&, const RemoteCall&)>& work,
                           const std::function<std::string()>& afterwards = {}) {
    namespace fs = std::filesystem;
    fs::remove_all(root);
    Bundle::s_sHome = (root / "home").string();
    Bundle& b = Bundle::get();
    auto remote = b.lib ? reinterpret_cast<void (*)(bool)>(dlsym(b.lib, "ZTTestRemoteAutomation")) : nullptr;
    if (!remote) {
        std::fprintf(stderr, "FAULT no bundle\n");
        return 1;
    }
    remote(true);
    const int port = ZT::TEST::freeLoopbackPort();
    setenv("ZT_ROBOT_PORT", std::to_string(port).c_str(), 1);
    std::string fault;
    {
        Unit u;
        const auto drive = [&u] {
            ::usleep(2000);
            UInt32 frames = 0;
            u.get(kAudioUnitProperty_MaximumFramesPerSlice, frames);
        };
        fault = work(u, [&](const std::string& name, const std::vector<std::string>& args) {
            return ZT::EFK::TEST::runKeyword(port, name, args, drive);
        });
    }
    remote(false);
    unsetenv("ZT_ROBOT_PORT");
    if (fault.empty() && afterwards) fault = afterwards();
    fs::remove_all(root);
    if (!fault.empty()) std::fprintf(stderr, "FAULT %s\n", fault.c_str());
    return fault.empty() ? 0 : 1;
}

}  // namespace ZT::MIRELDYNAMICS::TEST
