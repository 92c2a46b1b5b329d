#pragma once
// Random bytes from the kernel, for seeds, session identifiers and the names of files. Never
// blocks and leaves no descriptor open.
#include <cstddef>

namespace ZT::MACOS {

// Fills `size` bytes; false (the buffer partly filled or not at all) when the kernel gave none.
bool randomBytes(void* buffer, std::size_t size) noexcept;

}  // namespace ZT::MACOS
