#include "PresetSoundInfoRecord_EFK.h"

namespace ZT::EFK::DB::DETAIL {

// TODO(sound metadata): write a default-constructed ZT::SOUND::SoundInfo2 with a fresh write
// context, and read one with a fresh read context into a temporary, once the sound metadata
// record exists. Until then the field is empty, so records written now lack it.
void writeEmptySoundInfoRecord(ZT::GP::Stream&) {}

void skipSoundInfoRecord(ZT::GP::Stream&) {}

}  // namespace ZT::EFK::DB::DETAIL
