#pragma once
// Looks a value up inside a decoded MessagePack map without converting the whole map.
// Includes msgpack-cxx: include this only from .cpp files of this library and its tests.
#include <cstdint>
#include <string>
#include <utility>

#include <msgpack.hpp>

namespace dlvf::KeyValueHelper::Getter {

// Finds the first entry whose key is a string equal to `entry.first` and whose value is a
// positive integer; false when there is none. A value of 2^32 or more throws
// msgpack::type_error; otherwise `entry.second` is set and true returned.
bool read(std::pair<std::string, uint32_t>& entry, const msgpack::object& object);

}  // namespace dlvf::KeyValueHelper::Getter
