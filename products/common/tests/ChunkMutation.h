#pragma once
// Single-byte changes of a saved host chunk, loaded into an instance through its effect record
// as a host would: a refused chunk leaves the instance exactly as it was (parameters, program
// name and the chunk it saves), and after a taken one the instance's own earlier chunk loads and
// saves back byte for byte, so nothing of the changed chunk stays behind.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProductInstance.h"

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
    std::string program;
    std::vector<uint8_t> chunk;
    bool operator==(const InstanceState&) const = default;

    static InstanceState of(EffectDriver& d) {
        InstanceState s;
        for (int i = 0; i < d.e->numParams; ++i) s.parameters.push_back(d.getParameter(i));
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
            const InstanceState back = d.dispatch(effSetChunk, 0, VstIntPtr(ownChunk.size()), ownChunk.data())
                                           ? InstanceState::of(d) : InstanceState{};
            if (back.chunk != own.chunk)
                out.fault = where + ": taken, then the own chunk saves " + std::to_string(back.chunk.size()) +
                            " bytes, not the " + std::to_string(own.chunk.size()) + " it was";
            else if (!(back == own))
                out.fault = where + ": taken, then the own chunk gives other parameters or program name";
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

}  // namespace ZT::EFK::TEST
