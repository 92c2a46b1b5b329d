#pragma once
// The "PLID" payload: a MessagePack map {"VST.magic": the plug-in's four-character code as an
// unsigned integer}, e.g. 'Zt$8' = 0x5A742438.
#include <cstddef>
#include <cstdint>
#include <ostream>

namespace dlvf {

// False when the data is not a map holding "VST.magic" as a positive integer. A magic of 2^32
// or more throws msgpack::type_error (a std::exception): the chunk walk reports it.
bool readVSTMagic(const char* data, std::size_t length, uint32_t& out);
// 0x81, fixstr "VST.magic", then the magic in its shortest unsigned form.
void writeVSTMagic(std::ostream& out, const uint32_t& magic);

}  // namespace dlvf
