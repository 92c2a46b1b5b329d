#pragma once
// One sound-container document holding presets. Only the preset chunk and sound-information
// operations are declared so far; until presets can be created in a repository every handle
// is invalid and these operations report failure.
#include <cstdint>
#include <functional>

#include "HPreset_SOUND.h"

namespace ZT::GP {
class Stream;
}

namespace ZT::SOUND {

class SoundInfo2;

class Repository {
public:
    // Reads a preset's component chunk: the stream stands at the chunk, size is its length.
    using ChunkReader = std::function<bool(ZT::GP::Stream&, uint64_t size)>;
    // Writes a preset's component chunk when the repository is written.
    using ChunkWriter = std::function<bool(ZT::GP::Stream&)>;

    Repository() = default;
    Repository(const Repository&) = delete;
    Repository& operator=(const Repository&) = delete;
    virtual ~Repository() = default;

    // True only when the reader ran and returned true; false for an invalid preset.
    bool exportPresetChunk(HPreset preset, const ChunkReader& reader, bool flag);
    // False for an invalid preset.
    bool setWriteDelegate(HPreset preset, const ChunkWriter& writer, bool flag);
    // Null when the preset has none (or the handle is invalid).
    SoundInfo2* getPresetSoundInfo(HPreset preset);
    void setPresetSoundInfo(HPreset preset, const SoundInfo2& info);
};

}  // namespace ZT::SOUND
