#include "Repository_SOUND.h"

namespace ZT::SOUND {

// No preset item can be created in a repository yet, so every handle is invalid.
bool Repository::exportPresetChunk(HPreset preset, const ChunkReader&, bool) {
    (void)preset;
    return false;
}

bool Repository::setWriteDelegate(HPreset preset, const ChunkWriter&, bool) {
    (void)preset;
    return false;
}

SoundInfo2* Repository::getPresetSoundInfo(HPreset) {
    return nullptr;
}

void Repository::setPresetSoundInfo(HPreset, const SoundInfo2&) {}

}  // namespace ZT::SOUND
