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
#include <vector>

#include "ChunkMutation.h"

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

}  // namespace ZT::EFK::TEST
