#include "PresetSoundInfoRecord_EFK.h"

#include "ReadContext_SOUND.h"
#include "SoundInfo2_SOUND.h"
#include "WriteContext_SOUND.h"

namespace ZT::EFK::DB::DETAIL {

void writeEmptySoundInfoRecord(ZT::GP::Stream& stream) {
    const ZT::SOUND::SoundInfo2 info;
    ZT::SOUND::WriteContext ctx;
    info.write(stream, ctx);
}

// The entry keeps no sound information of its own: the record is read to step over it. A
// damaged record leaves the storage where the reader stopped; the caller's later fields then
// show the damage.
void skipSoundInfoRecord(ZT::GP::Stream& stream) {
    ZT::SOUND::SoundInfo2 info;
    ZT::SOUND::ReadContext ctx;
    info.read(stream, ctx);
}

}  // namespace ZT::EFK::DB::DETAIL
