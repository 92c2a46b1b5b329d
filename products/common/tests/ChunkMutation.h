#pragma once
// Single-byte changes of a saved host chunk, loaded into an instance through its effect record
// as a host would: a refused chunk leaves the instance exactly as it was (parameters, program
// number and name, and the chunk it saves); a taken one leaves the host a program it has, and
// after it the instance's own earlier chunk loads and saves back byte for byte, so nothing of
// the changed chunk stays behind. Also the program a restored chunk names, and changed chunks
// that are taken saving the same bytes however they are loaded.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProductInstance.h"
#include "StateResave.h"

namespace ZT::EFK::TEST {

// The byte at `at` xor `mask`.
struct ByteChange {
    size_t at;
    uint8_t mask;
};

// Every byte changed by each mask.
inline std::vector<ByteChange> everyByte(size_t size, const std::vector<uint8_t>& masks) {
    std::vector<ByteChange> out;
    for (size_t at = 0; at < size; ++at)
        for (uint8_t m : masks) out.push_back({at, m});
    return out;
}

// Every other value of the bytes from `at` on.
inline std::vector<ByteChange> everyValue(size_t at, size_t count) {
    std::vector<ByteChange> out;
    for (size_t k = at; k < at + count; ++k)
        for (int m = 1; m < 256; ++m) out.push_back({k, uint8_t(m)});
    return out;
}

// Where the compare cache's three words (version 3, slot A selected, an empty other slot) start
// in a chunk: their last occurrence, which follows the sound container. npos when absent.
inline size_t emptyCompareCacheOffset(const std::vector<uint8_t>& chunk) {
    const uint8_t words[12] = {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const auto it = std::find_end(chunk.begin(), chunk.end(), std::begin(words), std::end(words));
    return it == chunk.end() ? std::string::npos : size_t(it - chunk.begin());
}

struct ChangedBytes {
    size_t refused = 0;
    size_t taken = 0;
    std::string fault;  // the first fault found; empty when there was none
};

// What a refused load must not change and a reload must give back.
struct InstanceState {
    std::vector<float> parameters;
    VstIntPtr programNumber = -1;
    std::string program;
    std::vector<uint8_t> chunk;
    bool operator==(const InstanceState&) const = default;

    static InstanceState of(EffectDriver& d) {
        InstanceState s;
        for (int i = 0; i < d.e->numParams; ++i) s.parameters.push_back(d.getParameter(i));
        s.programNumber = d.dispatch(effGetProgram);
        s.program = d.text(effGetProgramName, 0);
        s.chunk = d.chunk();
        return s;
    }
};

inline ChangedBytes loadChangedBytes(EffectDriver& d, const std::vector<uint8_t>& saved,
                                     const std::vector<ByteChange>& changes) {
    ChangedBytes out;
    const InstanceState own = InstanceState::of(d);
    std::vector<uint8_t> ownChunk = own.chunk;
    for (const ByteChange& c : changes) {
        if (c.at >= saved.size()) continue;
        std::vector<uint8_t> changed = saved;
        changed[c.at] ^= c.mask;
        const std::string where = "byte " + std::to_string(c.at) + " of " + std::to_string(saved.size()) +
                                  " changed to " + std::to_string(changed[c.at]);
        if (d.dispatch(effSetChunk, 0, VstIntPtr(changed.size()), changed.data()) == 0) {
            ++out.refused;
            if (!(InstanceState::of(d) == own)) out.fault = where + ": refused, but the instance changed";
        } else {
            ++out.taken;
            // Whatever number the changed chunk carries, the host reads one of its slots.
            const VstIntPtr program = d.dispatch(effGetProgram);
            const InstanceState back = d.dispatch(effSetChunk, 0, VstIntPtr(ownChunk.size()), ownChunk.data())
                                           ? InstanceState::of(d) : InstanceState{};
            if (program < 0 || program >= d.e->numPrograms)
                out.fault = where + ": taken, and the host reads program " + std::to_string(program);
            else if (back.chunk != own.chunk)
                out.fault = where + ": taken, then the own chunk saves " + std::to_string(back.chunk.size()) +
                            " bytes, not the " + std::to_string(own.chunk.size()) + " it was";
            else if (!(back == own))
                out.fault = where + ": taken, then the own chunk gives other parameters, program or program name";
        }
        if (!out.fault.empty()) break;
    }
    return out;
}

// Every byte flipped, and every value of the compare cache's selected slot and of the low bytes
// of its other slot's length (a length that swallows part of what follows may still read).
inline std::vector<ByteChange> savedChunkChanges(const std::vector<uint8_t>& saved) {
    std::vector<ByteChange> changes = everyByte(saved.size(), {0xFF});
    const size_t cache = emptyCompareCacheOffset(saved);
    if (cache == std::string::npos) return changes;
    for (const std::vector<ByteChange>& words : {everyValue(cache + 4, 1), everyValue(cache + 8, 2)})
        changes.insert(changes.end(), words.begin(), words.end());
    return changes;
}

// The whole check on d with another instance's saved chunk: some changes refused, some taken,
// and no fault.
inline void expectSavedChunkChangesRefusedWholeOrLeavingNothing(EffectDriver& d, const std::vector<uint8_t>& saved) {
    ASSERT_GT(saved.size(), 1000u);
    ASSERT_NE(saved, d.chunk());
    ASSERT_NE(emptyCompareCacheOffset(saved), std::string::npos);
    const ChangedBytes r = loadChangedBytes(d, saved, savedChunkChanges(saved));
    EXPECT_EQ(r.fault, "");
    EXPECT_GT(r.refused, 0u);
    EXPECT_GT(r.taken, 0u);
}

// ---- the program a restored chunk names ----

// ASCII text as a wide string's units (UTF-16, little-endian).
inline std::vector<uint8_t> utf16(const std::string& ascii) {
    std::vector<uint8_t> out;
    for (char c : ascii) out.insert(out.end(), {uint8_t(c), 0});
    return out;
}

// Where the number a saved chunk's current preset carries lies: the u32 just before the display
// name, the chunk's last field (a u32 count of units, then the units). npos when the chunk does
// not end with that name.
inline size_t presetNumberOffset(const std::vector<uint8_t>& chunk, const std::string& name) {
    const std::vector<uint8_t> units = utf16(name);
    if (chunk.size() < units.size() + 8) return std::string::npos;
    const size_t count = chunk.size() - units.size() - 4;
    const uint32_t n = name.size();
    if (std::memcmp(&chunk[count], &n, 4) != 0 || !std::equal(units.begin(), units.end(), chunk.begin() + count + 4))
        return std::string::npos;
    return count - 4;
}

inline std::vector<float> parametersOf(EffectDriver& d) {
    std::vector<float> v;
    for (int i = 0; i < d.e->numParams; ++i) v.push_back(d.getParameter(i));
    return v;
}

inline VstIntPtr loadChunk(EffectDriver& d, std::vector<uint8_t> bytes) {
    return d.dispatch(effSetChunk, 0, VstIntPtr(bytes.size()), bytes.data());
}

// Each byte of the chunk `near` saves changed in turn, loaded as a host loads a chunk: one that
// is taken saves the same bytes in `near` and in `far` (its values put away from every saved one
// before each load), and again once those bytes were loaded.
inline void expectChangedChunksTakenSaveTheSameBytes(EffectDriver& near, EffectDriver& far) {
    const auto route = [](EffectDriver& d) {
        return StateRoute{[&d](const std::vector<uint8_t>& bytes) { return loadChunk(d, bytes) > 0; },
                          [&d] { return d.chunk(); }};
    };
    const auto elsewhere = [&far] {
        for (int i = 0; i < far.e->numParams; ++i) far.setParameter(i, 0.3f + 0.01f * float(i));
    };
    const Resaves r =
        loadChangedStatesTwice(route(near), route(far), elsewhere, withEachByteChanged(near.chunk(), {0xFF}));
    EXPECT_EQ(r.fault, "");
    EXPECT_GT(r.refused, 0u);
    EXPECT_GT(r.taken, 0u);
}

// A chunk saved on factory program `program` restored into d, which is
// at another program. Whatever number the chunk carries, the host reads the program that holds
// its preset. When no program holds it (its file renamed in the chunk), the host reads the last
// slot, which holds no preset: it is named after the state, selecting it loads nothing over the
// state, and selecting `program` loads that program. The program that holds the state is not loaded over it
// when a host selects it again, as hosts do after restoring a chunk.
inline void expectTheRestoredProgramHoldsTheLoadedPreset(EffectDriver& saver, EffectDriver& d, int program) {
    ASSERT_EQ(saver.dispatch(effSetProgram, 0, program), 0);
    const std::string name = saver.text(effGetProgramName, 0);
    const std::vector<float> values = parametersOf(saver);
    const std::vector<uint8_t> saved = saver.chunk();
    const size_t at = presetNumberOffset(saved, name);
    ASSERT_NE(at, std::string::npos) << name;
    const VstInt32 last = d.e->numPrograms - 1;
    ASSERT_EQ(d.text(effGetProgramNameIndexed, last), "");

    for (uint32_t carried : {uint32_t(program), 0u, 3u, 1000u, 0xFFFFFFFFu, 0x80000000u}) {
        SCOPED_TRACE(carried);
        std::vector<uint8_t> bytes = saved;
        std::memcpy(&bytes[at], &carried, 4);
        ASSERT_EQ(d.dispatch(effSetProgram, 0, program == 1 ? 2 : 1), 0);
        ASSERT_GT(loadChunk(d, bytes), 0);
        EXPECT_EQ(d.dispatch(effGetProgram), program);
        EXPECT_EQ(d.text(effGetProgramName, 0), name);
        EXPECT_EQ(parametersOf(d), values);
    }
    // Selected again, the program that holds the state keeps it, changes included.
    d.setParameter(0, values[0] == 0.25f ? 0.75f : 0.25f);
    const std::vector<float> changed = parametersOf(d);
    d.dispatch(effSetProgram, 0, program);
    EXPECT_EQ(parametersOf(d), changed);
    EXPECT_EQ(d.dispatch(effGetProgram), program);

    // The preset left the list: its file in the chunk renamed (one letter of its name).
    std::vector<uint8_t> gone = saved;
    const std::vector<uint8_t> path = utf16("/" + name + ".ztfx");
    const auto it = std::find_end(gone.begin(), gone.end(), path.begin(), path.end());
    ASSERT_NE(it, gone.end()) << name;
    it[2] ^= 0x20;  // the first letter's case
    ASSERT_EQ(d.dispatch(effSetProgram, 0, program == 1 ? 2 : 1), 0);
    ASSERT_GT(loadChunk(d, gone), 0);
    EXPECT_EQ(d.dispatch(effGetProgram), last);
    EXPECT_EQ(d.text(effGetProgramName, 0), name);
    EXPECT_EQ(d.text(effGetProgramNameIndexed, last), name);
    EXPECT_EQ(parametersOf(d), values);
    d.dispatch(effSetProgram, 0, last);
    EXPECT_EQ(parametersOf(d), values);
    EXPECT_EQ(d.dispatch(effGetProgram), last);
    // Selecting its old number loads that program, whatever the state holds.
    d.setParameter(0, values[0] == 0.25f ? 0.75f : 0.25f);
    d.dispatch(effSetProgram, 0, program);
    EXPECT_EQ(parametersOf(d), values);
    EXPECT_EQ(d.dispatch(effGetProgram), program);
    EXPECT_EQ(d.text(effGetProgramName, 0), name);
}

}  // namespace ZT::EFK::TEST
