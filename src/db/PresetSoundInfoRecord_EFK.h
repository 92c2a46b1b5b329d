#pragma once
// The sound-information field of a preset entry's stream record: a default, empty sound-info
// record in its stored layout when written; read into a temporary and dropped when read.
namespace ZT::GP {
class Stream;
}

namespace ZT::EFK::DB::DETAIL {

void writeEmptySoundInfoRecord(ZT::GP::Stream& stream);
void skipSoundInfoRecord(ZT::GP::Stream& stream);

}  // namespace ZT::EFK::DB::DETAIL
