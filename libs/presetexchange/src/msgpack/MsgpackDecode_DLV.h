#pragma once
// The bounded MessagePack decoder behind every read of exchange data. Includes msgpack-cxx:
// include this only from .cpp files of this library (and its tests), never from a public
// header.
#include <cstddef>

#include <msgpack.hpp>

namespace msgpackStorage::DETAIL {

// Nesting deeper than this is refused: the value tree is converted and destroyed recursively.
constexpr std::size_t kMaxDepth = 64;
// Element counts and byte lengths above these are refused whatever the buffer holds.
constexpr std::size_t kMaxElements = 1u << 20;
constexpr std::size_t kMaxBytes = 64u << 20;

// Limits for one buffer: no container may announce more elements than the bytes that remain
// could hold (each element takes at least one byte, each map entry two), so the decoder never
// reserves memory from a count the data cannot back.
msgpack::unpack_limit limitsFor(std::size_t length);

// Walks the headers of the buffer's first object without building anything and answers whether
// the data backs every count: all the elements announced by the open containers together (at
// least one byte each) and every string, binary and extension length must fit in the bytes that
// remain, and containers nest at most kMaxDepth deep. The decoder reserves memory for a count as
// soon as it reads it, so nested counts the data cannot hold would add up to gigabytes.
bool countsBackedByData(const char* data, std::size_t length);

// Decodes the first object of the buffer with those limits, once its counts are backed by the
// data. Throws what msgpack-cxx throws (all derived from std::exception).
msgpack::object_handle unpackBounded(const char* data, std::size_t length);

}  // namespace msgpackStorage::DETAIL
