// A session saved right after remote automation loaded a user preset while the host played,
// reopened as hosts reopen it: the class information restored into a stopped unit that then
// plays, and into a playing unit that then stops. Every save gives the same record back, so a
// host that compares states sees an unchanged project.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AUComponent_COREAUDIO.h"
#include "AudioUnitBundle.h"
#include "AudioUnitProperties_COREAUDIO.h"
#include "CFPropertyList_LINUX.h"
#include "RemoteUnit.h"

using namespace ZT::MACOS;
using ZT::MIRELDYNAMICS::TEST::RemoteCall;
using ZT::MIRELDYNAMICS::TEST::Renderer;
using ZT::MIRELDYNAMICS::TEST::Unit;
using ZT::MIRELDYNAMICS::TEST::withARemoteUnit;

namespace {

OSStatus uninitialize(const Unit& u) { return u.method<AudioUnitUninitializeProc>(kAudioUnitUninitializeSelect)(u.pi); }

// Initialised and one block rendered, as a host starts playing.
bool play(const Unit& u) {
    return Renderer::prepare(u) && Renderer::initialize(u) == noErr && Renderer::render(u) == noErr;
}

// The unit's class information as property-list text; empty when it has none.
std::string recordOf(const Unit& u) {
    CFPropertyListRef state = nullptr;
    std::string xml;
    if (u.get(kAudioUnitProperty_ClassInfo, state) != noErr || !state) return xml;
    writeXmlPropertyList(state, xml);
    state->release();
    return xml;
}

OSStatus restore(const Unit& u, const std::string& xml) {
    CFTypeRef record = createFromPropertyListBytes(xml);
    if (!record) return -1;
    const OSStatus s = u.set(kAudioUnitProperty_ClassInfo, CFPropertyListRef(record));
    record->release();
    return s;
}

// In a process of its own. Exits 0 when all holds, else prints the fault.
int reopenASessionSavedAfterARemoteLoad() {
    const auto root =
        std::filesystem::temp_directory_path() / ("mireldynamics_session_" + std::to_string(::getpid()));
    std::string saved;
    const auto saveAfterARemoteLoad = [&saved](Unit& u, const RemoteCall& remote) -> std::string {
        if (u.openStatus != noErr || !play(u)) return "no unit playing";
        for (AudioUnitParameterID id = 0; id < 18; id += 3) u.setParam(id, 0.2f + 0.01f * float(id));
        for (const char* keyword : {"Save Preset As", "Load User Preset"})
            if (const auto a = remote(keyword, {"Mine"}); a.status != "PASS")
                return std::string(keyword) + ": " + a.status + " " + a.error;
        if (uninitialize(u) != noErr) return "not uninitialised";
        saved = recordOf(u);
        return saved.find("vstdata") == std::string::npos ? "no host chunk saved" : "";
    };
    const auto reopen = [&saved]() -> std::string {
        for (const bool playing : {false, true}) {
            const std::string route = playing ? "restored into a playing unit" : "restored, then played";
            Unit v;
            if (v.openStatus != noErr) return "no second unit";
            if (playing && !play(v)) return route + ": not playing";
            if (restore(v, saved) != noErr) return route + ": refused";
            if (recordOf(v) != saved) return route + ": saves another record";
            if (playing ? uninitialize(v) != noErr : !play(v)) return route + ": no change of state";
            if (recordOf(v) != saved) return route + ": saves another record once " + (playing ? "stopped" : "playing");
        }
        return "";
    };
    return withARemoteUnit(root, saveAfterARemoteLoad, reopen);
}

}  // namespace

TEST(AudioUnitUserPresetSession, ARecordSavedAfterARemoteLoadSavesItselfAgainHoweverItIsReopened) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(reopenASessionSavedAfterARemoteLoad()), testing::ExitedWithCode(0), "");
}
