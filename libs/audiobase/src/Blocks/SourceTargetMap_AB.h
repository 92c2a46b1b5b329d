#pragma once
// Sample-accurate positions carried with a block: up to 16 pairs of a source frame and a
// target, and the accumulated rate ratio of the conversions the block went through.
#include <cstdint>

namespace ZT::AB {

class SourceTargetMap {
public:
    static constexpr int kNumEntries = 16;
    static constexpr int32_t kFree = 2147483647;
    struct tEntry {
        int32_t m_iSource = kFree;
        int32_t m_iTarget = kFree;
    };

    // Frees every used entry (the used ones come first).
    void reset();
    // Adds delta to the source frame of every used entry.
    void move(int delta);
    // False when all entries are used.
    bool add(int32_t source, int32_t target);
    int getCount() const;
    const tEntry& operator[](int i) const { return m_entries[i]; }

    double m_dRatio = 1.0;
    tEntry m_entries[kNumEntries];
};

}  // namespace ZT::AB
