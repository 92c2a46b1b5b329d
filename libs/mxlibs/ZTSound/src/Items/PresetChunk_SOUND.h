#pragma once
// The chunk of a preset's component state: u32 1, the binary chunk layout, then a u32 trailer
// value carried through unchanged.
#include "BinaryChunk_SOUND.h"

namespace ZT::SOUND {

class PresetChunk : public BinaryChunk {
public:
    PresetChunk() = default;
    PresetChunk(const PresetChunk& other) = default;
    ~PresetChunk() override;

    bool write(ZT::GP::Stream& stream, WriteContext* ctx) const override;
    bool read(ZT::GP::Stream& stream, ReadContext* ctx) override;

    uint32_t getTrailer() const { return m_uTrailer; }
    void setTrailer(uint32_t v) { m_uTrailer = v; }

private:
    uint32_t m_uTrailer = 0;
};

}  // namespace ZT::SOUND
