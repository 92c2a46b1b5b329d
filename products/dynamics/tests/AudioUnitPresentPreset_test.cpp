// The Audio Unit's current and present preset after a load on each route a preset comes by (the
// host's selection, a restored state, a preset file the host hands over, remote automation), as a
// host that follows the property-changed notifications sees it: each load announces the current
// and the present preset, and the preset read at their last announcement is the one loaded.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "AUComponent_COREAUDIO.h"
#include "AudioUnitBundle.h"
#include "AudioUnitProperties_COREAUDIO.h"
#include "CFData_LINUX.h"
#include "CFDictionary_LINUX.h"
#include "CFPropertyList_LINUX.h"
#include "CFString_LINUX.h"
#include "FileName_GP.h"
#include "ItemUuid_SOUND.h"
#include "MemoryStream_GP.h"
#include "PresetFileCopies.h"
#include "RemoteUnit.h"

using namespace ZT::MACOS;
using ZT::MIRELDYNAMICS::TEST::Bundle;
using ZT::MIRELDYNAMICS::TEST::RemoteCall;
using ZT::MIRELDYNAMICS::TEST::Unit;
using ZT::MIRELDYNAMICS::TEST::withARemoteUnit;

namespace {

using Preset = std::pair<SInt32, std::string>;

constexpr AudioUnitPropertyID kVendorPropertyRange = 0x5A540000;

Preset presentPreset(const Unit& u) {
    AUPreset p{};
    u.get(kAudioUnitProperty_PresentPreset, p);
    Preset out{p.presetNumber, ""};
    if (p.presetName) {
        p.presetName->getBytes(eCFEncodingUTF8, '?', out.second);
        p.presetName->release();
    }
    return out;
}

// The current- and present-preset notifications of one unit, each with the present preset the
// unit held when it was sent (read without running the bundle's main loop).
class Heard {
public:
    struct Call {
        AudioUnitPropertyID id;
        Preset preset;
    };

    explicit Heard(const Unit& u) {
        m_read = reinterpret_cast<int32_t (*)(const void*, char*, uint32_t)>(
            dlsym(Bundle::get().lib, "ZTTestPresentPreset"));
        u.get(fourCC("ZTIO"), m_pInterface);
        auto listen = u.method<AudioUnitAddPropertyListenerProc>(kAudioUnitAddPropertyListenerSelect);
        for (AudioUnitPropertyID id : {kAudioUnitProperty_CurrentPreset, kAudioUnitProperty_PresentPreset})
            listen(u.pi, id, &Heard::proc, this);
    }
    bool ready() const { return m_read && m_pInterface; }
    void clear() { m_calls.clear(); }
    // The preset a host following the notifications shows, whichever of the two it listens to:
    // the one read at the last announcement of each, when both read the same; none when either
    // was not announced.
    std::optional<Preset> shown() const {
        std::optional<Preset> current, present;
        for (const Call& c : m_calls) (c.id == kAudioUnitProperty_CurrentPreset ? current : present) = c.preset;
        if (!current || !present || *current != *present) return std::nullopt;
        return present;
    }
    std::string describe() const {
        std::string out;
        for (const Call& c : m_calls)
            out += std::string(c.id == kAudioUnitProperty_PresentPreset ? " present " : " current ") +
                   std::to_string(c.preset.first) + " \"" + c.preset.second + "\"";
        return out.empty() ? " nothing" : out;
    }

private:
    static void proc(void* self, AudioUnit, AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement) {
        auto* h = static_cast<Heard*>(self);
        char name[256] = {};
        const int32_t number = h->m_read(h->m_pInterface, name, sizeof name);
        h->m_calls.push_back({id, {number, name}});
    }

    int32_t (*m_read)(const void*, char*, uint32_t) = nullptr;
    void* m_pInterface = nullptr;
    std::vector<Call> m_calls;
};

// A separate copy of a saved state, as a host keeps it, with keys changed: a null value removes one.
CFDictionaryObject* recordOf(CFPropertyListRef state, const std::vector<std::pair<const char*, CFTypeRef>>& changes) {
    std::string xml;
    if (!writeXmlPropertyList(state, xml)) return nullptr;
    CFDictionaryObject* record = cfCast<CFDictionaryObject>(createFromPropertyListBytes(xml));
    if (!record) return nullptr;
    for (const auto& [key, value] : changes) {
        record->setValue(key, value);
        if (value) value->release();
    }
    return record;
}

CFTypeRef programNumber(int32_t n) { return CFDataObject::create(&n, sizeof n); }

OSStatus restore(const Unit& u, CFDictionaryObject* record) {
    if (!record) return -1;
    const OSStatus s = u.set(kAudioUnitProperty_ClassInfo, CFPropertyListRef(record));
    record->release();
    return s;
}

// Vendor property 8: the host hands over a preset file by reference (chunk header, version 1,
// then the file's reference).
OSStatus loadPresetFile(const Unit& u, const std::filesystem::path& file) {
    ZT::GP::MemoryStream s;
    s.m_storage.init(ZT::GP::IStorage::eReadWrite, 0x1000, 0x1000);
    s.writeU32(1);
    s.writeU32(1);
    s.writeU32(1);
    ZT::GP::FileName(file).write(s);
    ZT::SOUND::ItemUuid(0).write(s);
    struct {
        void* data;
        int64_t size;
        uint32_t result;
    } record{s.getData(), s.getDataLength(), 0};
    const OSStatus status = u.set(kVendorPropertyRange | 8, record);
    return status == noErr && record.result == 1 ? noErr : OSStatus(record.result ? record.result : status);
}

}  // namespace

// Each route from a unit at the first factory preset: the load is announced, and the preset read
// at the announcement is the one the unit reports afterwards.
TEST(AudioUnitPresentPreset, EveryHostRouteAnnouncesThePresetItLoaded) {
    Unit u;
    ASSERT_EQ(u.openStatus, noErr);
    Heard heard(u);
    ASSERT_TRUE(heard.ready());
    CFPropertyListRef cranked = nullptr;
    ASSERT_EQ(u.set(kAudioUnitProperty_PresentPreset, AUPreset{3, nullptr}), noErr);
    ASSERT_EQ(u.get(kAudioUnitProperty_ClassInfo, cranked), noErr);
    const std::filesystem::path factory =
        std::filesystem::path(ZT_SYSTEM_DATA_DIR_BUILD) / "Velmora Audioworks" / "Mirel Dynamics FX";

    const struct Route {
        const char* what;
        std::function<OSStatus()> load;
        Preset expected;
    } routes[] = {
        {"the host sets the present preset", [&] { return u.set(kAudioUnitProperty_PresentPreset, AUPreset{5, nullptr}); },
         {5, "Acoustic Guitar"}},
        {"the host sets the current preset", [&] { return u.set(kAudioUnitProperty_CurrentPreset, AUPreset{2, nullptr}); },
         {2, "Parallel Drums"}},
        {"a restored state", [&] { return restore(u, recordOf(cranked, {})); }, {3, "Cranked"}},
        {"a restored program number alone",
         [&] {
             return restore(u, recordOf(cranked, {{"vstdata", nullptr},
                                                  {"data", CFDataObject::create(nullptr, 0)},
                                                  {"program num", programNumber(7)}}));
         },
         {7, "Vocal"}},
        {"a restored program number beside a chunk under \"data\"",
         [&] {
             CFTypeRef chunk = nullptr;
             if (auto* d = cfCast<CFDictionaryObject>(cranked)) chunk = d->getValue("vstdata");
             if (chunk) chunk->retain();
             return restore(u, recordOf(cranked, {{"data", chunk}, {"vstdata", nullptr}, {"program num", programNumber(5)}}));
         },
         {5, "Acoustic Guitar"}},
        {"a preset file the host hands over", [&] { return loadPresetFile(u, factory / "Kick.ztfx"); }, {9, "Kick"}},
    };
    for (const Route& r : routes) {
        SCOPED_TRACE(r.what);
        ASSERT_EQ(u.set(kAudioUnitProperty_PresentPreset, AUPreset{0, nullptr}), noErr);
        heard.clear();
        ASSERT_EQ(r.load(), noErr);
        EXPECT_EQ(presentPreset(u), r.expected);
        EXPECT_EQ(heard.shown(), r.expected) << "heard:" << heard.describe();
    }
    cranked->release();
}

namespace {

// Presets loaded through the socket, each leaving the unit's present preset naming it, announced.
int loadPresetsThroughTheSocket() {
    const auto root = std::filesystem::temp_directory_path() / ("mireldynamics_remote_" + std::to_string(::getpid()));
    return withARemoteUnit(root, [](Unit& u, const RemoteCall& call) -> std::string {
        Heard heard(u);
        u.set(kAudioUnitProperty_PresentPreset, AUPreset{3, nullptr});
        if (u.openStatus != noErr || !heard.ready()) return "no unit";
        if (const auto a = call("Save Preset As", {"Mine"}); a.status != "PASS")
            return "saving a user preset: " + a.status + " " + a.error;
        // Toggle AB first selects slot B as a copy of A (nothing loads), which then holds Cranked.
        const struct {
            const char* keyword;
            std::vector<std::string> args;
            std::optional<Preset> expected;  // none: nothing loads
        } loads[] = {
            {"Load User Preset", {"Mine"}, Preset{0, "Mine"}},
            {"Load Factory Preset", {"Vocal"}, Preset{7, "Vocal"}},
            {"Next Preset", {}, Preset{8, "Vocal Parallel"}},
            {"Previous Preset", {}, Preset{7, "Vocal"}},
            {"Load User Preset", {"Mine"}, Preset{0, "Mine"}},
            {"Load First Factory Preset", {}, Preset{0, "INIT - Mirel Dynamics"}},
            {"Toggle AB", {}, std::nullopt},
            {"Load Factory Preset", {"Cranked"}, Preset{3, "Cranked"}},
            {"Toggle AB", {}, Preset{0, "INIT - Mirel Dynamics"}},
            {"Toggle AB", {}, Preset{3, "Cranked"}},
        };
        for (const auto& l : loads) {
            heard.clear();
            const auto a = call(l.keyword, l.args);
            const std::string what = std::string(l.keyword) + (l.args.empty() ? "" : " " + l.args[0]);
            if (a.status != "PASS") return what + ": " + a.status + " " + a.error;
            if (!l.expected) continue;
            if (presentPreset(u) != *l.expected)
                return what + ": the present preset is " + std::to_string(presentPreset(u).first) + " \"" +
                       presentPreset(u).second + "\"";
            if (heard.shown() != l.expected) return what + ": heard" + heard.describe();
        }
        return "";
    });
}

}  // namespace

TEST(AudioUnitPresentPreset, EveryLoadThroughTheSocketLeavesThePresentPresetNamingIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(loadPresetsThroughTheSocket()), testing::ExitedWithCode(0), "");
}

namespace {

// A state saved on "Cranked", and one saved on user preset Beta (of Alpha, Beta, Gamma),
// restored after the presets moved, took other identities or, for the user presets, were copied
// to another home: Next and Previous through the socket load the neighbours of the preset the
// state holds.
int stepFromRestoredStatesThroughTheSocket() {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("mireldynamics_steps_" + std::to_string(::getpid()));
    return withARemoteUnit(root, [&root](Unit& u, const RemoteCall& remote) -> std::string {
        const fs::path built = ZT_SYSTEM_DATA_DIR_BUILD, moved = root / "moved", other = root / "other build";
        fs::copy(built, moved, fs::copy_options::recursive);
        ZT::EFK::TEST::copyWithOtherIdentities(built, other);
        std::string fault;
        const auto call = [&](const std::string& name, const std::vector<std::string>& args) {
            const auto a = remote(name, args);
            if (a.status != "PASS" && fault.empty()) fault = name + ": " + a.status + " " + a.error;
        };
        const auto stateOn = [&](SInt32 program, const char* userPreset) {
            CFPropertyListRef state = nullptr;
            u.set(kAudioUnitProperty_PresentPreset, AUPreset{program, nullptr});
            // Saving keeps the current preset; the load makes the new one current.
            if (userPreset) call("Save Preset As", {userPreset});
            if (userPreset) call("Load User Preset", {userPreset});
            u.get(kAudioUnitProperty_ClassInfo, state);
            return state;
        };
        const auto steps = [&](CFPropertyListRef state, const char* where, const std::string& next,
                               const std::string& previous) {
            call("Rescan Presets", {});
            for (const auto& [keyword, expected] : {std::pair{"Next Preset", next}, std::pair{"Previous Preset", previous}}) {
                if (!fault.empty()) return;
                if (restore(u, recordOf(state, {})) != noErr) fault = std::string(where) + ": the state was refused";
                call(keyword, {});
                if (fault.empty() && presentPreset(u).second != expected)
                    fault = std::string(where) + ", " + keyword + ": \"" + presentPreset(u).second + "\" instead of \"" +
                            expected + "\"";
            }
        };
        CFPropertyListRef cranked = stateOn(3, nullptr);
        CFPropertyListRef alpha = stateOn(1, "Alpha");
        CFPropertyListRef beta = stateOn(2, "Beta");
        CFPropertyListRef gamma = stateOn(3, "Gamma");
        for (CFPropertyListRef unused : {alpha, gamma})
            if (unused) unused->release();
        if (!cranked || !beta) fault = "no state";
        for (const fs::path& data : {built, moved, other}) {
            setenv("ZT_SYSTEM_DATA_DIR", data.c_str(), 1);
            steps(cranked, data.c_str(), "Electric Guitar", "Parallel Drums");
        }
        setenv("ZT_SYSTEM_DATA_DIR", built.c_str(), 1);
        const fs::path mine = root / "home/Documents/Velmora Audioworks/Mirel Dynamics";
        const fs::path theirs = root / "other home/Documents/Velmora Audioworks/Mirel Dynamics";
        fs::create_directories(theirs.parent_path());
        fs::copy(mine, theirs, fs::copy_options::recursive);
        setenv("XDG_DOCUMENTS_DIR", (root / "other home/Documents").c_str(), 1);
        steps(beta, "a user preset in another home", "Gamma", "Alpha");
        if (cranked) cranked->release();
        if (beta) beta->release();
        return fault;
    });
}

}  // namespace

TEST(AudioUnitPresentPreset, NextAndPreviousStepFromTheRestoredStatesPresetWhereverItsFilesLie) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(stepFromRestoredStatesThroughTheSocket()), testing::ExitedWithCode(0), "");
}
