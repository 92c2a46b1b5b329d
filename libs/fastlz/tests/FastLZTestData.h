#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fastlz_test
{
using Bytes = std::vector<std::uint8_t>;

inline Bytes readFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The shared vectors when present beside the checkout, otherwise the copy kept with the tests.
inline std::filesystem::path vectorsDir()
{
    const std::filesystem::path shared = std::filesystem::path(ZT_VECTORS_DIR) / "fastlz";
    if (std::filesystem::exists(shared / "README.md"))
        return shared;
    return std::filesystem::path(ZT_TEST_DATA_DIR) / "fastlz";
}

// Deterministic bytes for fixtures (xorshift32).
inline Bytes randomBytes(std::size_t count, std::uint32_t seed)
{
    Bytes out(count);
    std::uint32_t x = seed ? seed : 1;
    for (auto& b : out)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = std::uint8_t(x >> 24);
    }
    return out;
}
}  // namespace fastlz_test
