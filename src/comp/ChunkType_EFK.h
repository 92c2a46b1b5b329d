#pragma once
// What a chunk or map load/save is for; decides which parameters a load applies.
namespace ZT::EFK {

enum ChunkType : int {
    eChunkHost = 0,        // the host's project state
    eChunkPresetFile = 1,  // a preset file
    eChunkPresetCache = 2, // the preset manager's A/B compare cache
};

}  // namespace ZT::EFK
