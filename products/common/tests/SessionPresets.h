#pragma once
// Sessions saved on user presets, reopened as hosts reopen them: a restored chunk, then the
// program the instance reports selected again. The user presets are copies of factory preset
// files (a copy keeps its preset's identity), so a chunk saved on a factory preset is made to
// name one of them; the instance then saves a chunk of its own on that user preset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ChunkMutation.h"
#include "PresetFileCopies.h"
#include "ServedSession.h"

namespace ZT::EFK::TEST {

// The wide-string record of ASCII text: a u32 count of UTF-16 units, then the units.
inline std::vector<uint8_t> wideRecord(const std::string& ascii) {
    const uint32_t n = uint32_t(ascii.size());
    std::vector<uint8_t> out(4);
    std::memcpy(out.data(), &n, 4);
    const std::vector<uint8_t> units = utf16(ascii);
    out.insert(out.end(), units.begin(), units.end());
    return out;
}

// A chunk saved on the factory preset `name` made to name the user preset `file`, a copy of
// that preset's file: the current preset's record says user preset, with the file's stem as
// its name and the file as its path (its identity stays), and the display name at the chunk's
// end is the stem. Empty when the chunk does not end with that preset's record.
inline std::vector<uint8_t> chunkOnUserPreset(const std::vector<uint8_t>& chunk, const std::string& name,
                                              const std::filesystem::path& file) {
    const size_t index = presetNumberOffset(chunk, name);
    const std::vector<uint8_t> tail = utf16("/" + name + ".ztfx");
    const auto found = std::find_end(chunk.begin(), chunk.end(), tail.begin(), tail.end());
    if (index == std::string::npos || found == chunk.end()) return {};
    const size_t pathEnd = size_t(found - chunk.begin()) + tail.size();
    // The path's count: the u32 before its units.
    size_t count = std::string::npos;
    for (size_t units = tail.size() / 2; units <= 4096 && 2 * units + 4 <= pathEnd; ++units) {
        uint32_t n = 0;
        std::memcpy(&n, &chunk[pathEnd - 2 * units - 4], 4);
        if (n == units) {
            count = pathEnd - 2 * units - 4;
            break;
        }
    }
    const std::vector<uint8_t> nameRecord = wideRecord(name);
    if (count == std::string::npos || count < nameRecord.size() + 1 ||
        !std::equal(nameRecord.begin(), nameRecord.end(), chunk.begin() + long(count - nameRecord.size())))
        return {};
    const size_t factoryFlag = count - nameRecord.size() - 1;
    if (chunk[factoryFlag] != 1) return {};
    const std::string stem = file.stem().string();
    std::vector<uint8_t> out(chunk.begin(), chunk.begin() + long(factoryFlag));
    out.push_back(0);
    for (const std::vector<uint8_t>& part : {wideRecord(stem), wideRecord(file.string())})
        out.insert(out.end(), part.begin(), part.end());
    out.insert(out.end(), chunk.begin() + long(pathEnd), chunk.begin() + long(index + 4));
    const std::vector<uint8_t> display = wideRecord(stem);
    out.insert(out.end(), display.begin(), display.end());
    return out;
}

// A VST 2 bundle as these checks drive it: started instances from its entry point, closed again
// (the last one closed shuts the module down; the next one scans the presets afresh), and the
// folders its presets lie in.
struct VstBundleSessions {
    std::function<EffectDriver()> open;
    std::function<void(EffectDriver&)> close;
    std::filesystem::path factoryFolder;
    std::filesystem::path userFolder;

    // Instances made by a bundle's entry point with this host callback, started when made and
    // closed with effClose; the folders are left to the caller.
    static VstBundleSessions through(AEffect* (*entry)(audioMasterCallback), audioMasterCallback host) {
        VstBundleSessions b;
        b.open = [entry, host] {
            EffectDriver d;
            d.e = entry(host);
            if (d.e) d.start();
            return d;
        };
        b.close = [](EffectDriver& d) {
            if (d.e) d.dispatch(effClose);
            d.e = nullptr;
        };
        return b;
    }
};

struct SavedProgram {
    std::string name;
    std::vector<float> values;
    std::vector<uint8_t> chunk;
};

// Factory program `program` of a fresh instance: its name, values and chunk.
inline SavedProgram savedOnProgram(VstBundleSessions& bundle, int program) {
    EffectDriver d = bundle.open();
    d.dispatch(effSetProgram, 0, program);
    SavedProgram out{d.text(effGetProgramName, 0), parametersOf(d), d.chunk()};
    bundle.close(d);
    return out;
}

// The chunk an instance saves on the user preset `file` (listed when the instance starts), a
// copy of the factory preset `on`'s file.
inline std::vector<uint8_t> chunkSavedOnUserPreset(VstBundleSessions& bundle, const SavedProgram& on,
                                                   const std::filesystem::path& file) {
    const std::vector<uint8_t> pointed = chunkOnUserPreset(on.chunk, on.name, file);
    EXPECT_FALSE(pointed.empty()) << on.name;
    if (pointed.empty()) return {};
    EffectDriver d = bundle.open();
    EXPECT_GT(loadChunk(d, pointed), 0);
    EXPECT_EQ(d.text(effGetProgramName, 0), file.stem().string());
    EXPECT_EQ(parametersOf(d), on.values);
    std::vector<uint8_t> saved = d.chunk();
    bundle.close(d);
    return saved;
}

// The host's program names of a fresh instance (at the first factory preset): the factory presets.
inline std::vector<std::string> factoryProgramNames(VstBundleSessions& bundle) {
    EffectDriver d = bundle.open();
    std::vector<std::string> names;
    for (int i = 0; i < d.e->numPrograms - 1; ++i) {
        std::string name = d.text(effGetProgramNameIndexed, i);
        if (name.empty()) break;
        names.push_back(std::move(name));
    }
    bundle.close(d);
    return names;
}

inline void copyPreset(const std::filesystem::path& factoryFolder, const std::string& name,
                       const std::filesystem::path& to) {
    std::filesystem::copy_file(factoryFolder / (name + ".ztfx"), to, std::filesystem::copy_options::overwrite_existing);
}

// 129 user presets, K-001 to K-129, and a session saved on the last: past the 127 slots that
// hold presets, the instance reports the last slot, named after the session's preset, and a
// host that selects it after restoring the chunk changes nothing. K-128, the 128th preset, is
// another preset than the session's and cannot be reached through that slot.
inline void expectTheProgramReportedPastTheSlotsKeepsTheSession(VstBundleSessions& bundle, int sessionProgram,
                                                                int otherProgram) {
    namespace fs = std::filesystem;
    const SavedProgram session = savedOnProgram(bundle, sessionProgram);
    const SavedProgram other = savedOnProgram(bundle, otherProgram);
    ASSERT_NE(session.values, other.values);
    fs::create_directories(bundle.userFolder);
    char name[8];
    for (int i = 1; i <= 129; ++i) {
        std::snprintf(name, sizeof name, "K-%03d", i);
        copyPreset(bundle.factoryFolder, i == 129 ? session.name : other.name, bundle.userFolder / (std::string(name) + ".ztfx"));
    }
    const std::vector<uint8_t> chunk = chunkSavedOnUserPreset(bundle, session, bundle.userFolder / "K-129.ztfx");
    ASSERT_FALSE(chunk.empty());

    EffectDriver d = bundle.open();
    ASSERT_GT(loadChunk(d, chunk), 0);
    const VstIntPtr reported = d.dispatch(effGetProgram);
    EXPECT_EQ(reported, d.e->numPrograms - 1);
    EXPECT_EQ(d.text(effGetProgramName, 0), "K-129");
    EXPECT_EQ(d.text(effGetProgramNameIndexed, int(reported)), "K-129");
    EXPECT_EQ(d.text(effGetProgramNameIndexed, int(reported) - 1), "K-127");
    EXPECT_EQ(parametersOf(d), session.values);
    // As hosts do: the program just read is selected again.
    d.dispatch(effSetProgram, 0, reported);
    EXPECT_EQ(parametersOf(d), session.values);
    EXPECT_EQ(d.dispatch(effGetProgram), reported);
    EXPECT_EQ(d.text(effGetProgramName, 0), "K-129");
    // The other slots still load their presets.
    d.dispatch(effSetProgram, 0, 126);
    EXPECT_EQ(d.text(effGetProgramName, 0), "K-127");
    EXPECT_EQ(parametersOf(d), other.values);
    EXPECT_EQ(d.dispatch(effGetProgram), 126);
    bundle.close(d);
    fs::remove_all(bundle.userFolder);
}

// A session saved on a user preset that is not there when it is reopened (no user presets left,
// or others but not its own): the host's list names the factory presets, the instance reports
// the last slot, named after the session's preset as its editor shows it, selecting that slot
// changes nothing, and selecting program 1 loads factory preset 1.
inline void expectASessionOnAUserPresetThatIsGoneOffersTheFactoryPresets(VstBundleSessions& bundle,
                                                                         int sessionProgram) {
    namespace fs = std::filesystem;
    const std::vector<std::string> factory = factoryProgramNames(bundle);
    ASSERT_GT(factory.size(), size_t(sessionProgram));
    const SavedProgram session = savedOnProgram(bundle, sessionProgram);
    const SavedProgram one = savedOnProgram(bundle, 1);
    ASSERT_NE(session.values, one.values);
    for (const bool othersLeft : {false, true}) {
        SCOPED_TRACE(othersLeft ? "another user preset left" : "no user preset left");
        fs::create_directories(bundle.userFolder);
        copyPreset(bundle.factoryFolder, session.name, bundle.userFolder / "Mine.ztfx");
        if (othersLeft) copyPreset(bundle.factoryFolder, one.name, bundle.userFolder / "Theirs.ztfx");
        const std::vector<uint8_t> chunk = chunkSavedOnUserPreset(bundle, session, bundle.userFolder / "Mine.ztfx");
        ASSERT_FALSE(chunk.empty());
        fs::remove(bundle.userFolder / "Mine.ztfx");

        EffectDriver d = bundle.open();
        ASSERT_GT(loadChunk(d, chunk), 0);
        EXPECT_EQ(parametersOf(d), session.values);
        for (size_t i = 0; i < factory.size(); ++i) EXPECT_EQ(d.text(effGetProgramNameIndexed, int(i)), factory[i]) << i;
        const VstIntPtr reported = d.dispatch(effGetProgram);
        EXPECT_EQ(reported, d.e->numPrograms - 1);
        EXPECT_EQ(d.text(effGetProgramName, 0), "Mine");
        EXPECT_EQ(d.text(effGetProgramNameIndexed, int(reported)), "Mine");
        d.dispatch(effSetProgram, 0, reported);
        EXPECT_EQ(parametersOf(d), session.values);
        EXPECT_EQ(d.text(effGetProgramName, 0), "Mine");
        d.dispatch(effSetProgram, 0, 1);
        EXPECT_EQ(d.dispatch(effGetProgram), 1);
        EXPECT_EQ(d.text(effGetProgramName, 0), factory[1]);
        EXPECT_EQ(parametersOf(d), one.values);
        bundle.close(d);
        fs::remove_all(bundle.userFolder);
    }
}

// A VST 2 bundle as ztvsthost loads it: the host, the bundle's folder and the product's name
// (its preference domain), and a folder for the hosts' homes and copies of the presets.
struct HostedBundle {
    std::string hostExe;
    std::string bundle;
    std::string product;
    std::filesystem::path scratch;
};

// Next and Previous through remote automation, each in a host process of its own that restored
// the chunk, with the factory presets in `systemData` and the user presets `prepareHome` puts in
// the host's home: the name of the preset each step loaded.
inline std::pair<std::string, std::string> remoteStepsFrom(const HostedBundle& hosted, const std::vector<uint8_t>& chunk,
                                                           const std::filesystem::path& systemData,
                                                           const std::string& sessionName,
                                                           const std::function<void(const std::filesystem::path&)>& prepareHome) {
    std::string names[2];
    int n = 0;
    for (const char* keyword : {"Next Preset", "Previous Preset"}) {
        const std::filesystem::path home = hosted.scratch / ("host-" + std::to_string(n));
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home);
        if (prepareHome) prepareHome(home);
        ServedSession host(hosted.hostExe, hosted.bundle, hosted.product, home, systemData, chunk);
        EXPECT_EQ(host.call("Get Current Preset Name"), sessionName) << host.log();
        EXPECT_EQ(host.call(keyword), "true") << keyword << host.log();
        names[n++] = host.call("Get Current Preset Name");
        EXPECT_EQ(host.stop(), 0) << host.log();
        std::filesystem::remove_all(home);
    }
    return {names[0], names[1]};
}

// A reopened session steps from the preset it shows wherever its preset files lie now: factory
// program `program` steps to `next` and `previous` in the build's own folder, in a moved copy of
// it and in a copy with another build's identities; a session on user preset Beta (of Alpha,
// Beta, Gamma, copies of factory programs 1 to 3) reopened in another home with its own copies
// steps to Gamma and Alpha.
inline void expectStepsFromTheReopenedSessionsPreset(VstBundleSessions& bundle, const HostedBundle& hosted, int program,
                                                     const std::string& next, const std::string& previous) {
    namespace fs = std::filesystem;
    const fs::path built = bundle.factoryFolder.parent_path().parent_path();
    const SavedProgram session = savedOnProgram(bundle, program);
    const fs::path moved = hosted.scratch / "moved", other = hosted.scratch / "other build";
    fs::create_directories(hosted.scratch);
    fs::remove_all(moved);
    fs::copy(built, moved, fs::copy_options::recursive);
    ASSERT_NO_FATAL_FAILURE(copyWithOtherIdentities(built, other));
    for (const fs::path& data : {built, moved, other}) {
        SCOPED_TRACE("factory presets in " + data.string());
        EXPECT_EQ(remoteStepsFrom(hosted, session.chunk, data, session.name, nullptr), std::make_pair(next, previous));
    }

    const std::vector<std::string> factory = factoryProgramNames(bundle);
    ASSERT_GT(factory.size(), 3u);
    fs::create_directories(bundle.userFolder);
    const char* users[] = {"Alpha", "Beta", "Gamma"};
    for (int i = 0; i < 3; ++i) copyPreset(bundle.factoryFolder, factory[size_t(i) + 1], bundle.userFolder / (std::string(users[i]) + ".ztfx"));
    const std::vector<uint8_t> onBeta = chunkSavedOnUserPreset(bundle, savedOnProgram(bundle, 2), bundle.userFolder / "Beta.ztfx");
    ASSERT_FALSE(onBeta.empty());
    const fs::path mine = bundle.userFolder;
    const auto sameUserPresets = [&](const fs::path& home) {
        const fs::path folder = home / "Documents" / mine.parent_path().filename() / mine.filename();
        fs::create_directories(folder);
        for (const char* name : users) fs::copy_file(mine / (std::string(name) + ".ztfx"), folder / (std::string(name) + ".ztfx"));
    };
    {
        SCOPED_TRACE("a user preset session in another home");
        EXPECT_EQ(remoteStepsFrom(hosted, onBeta, built, "Beta", sameUserPresets), std::make_pair(std::string("Gamma"), std::string("Alpha")));
    }
    fs::remove_all(bundle.userFolder);
    fs::remove_all(moved);
    fs::remove_all(other);
}

}  // namespace ZT::EFK::TEST
