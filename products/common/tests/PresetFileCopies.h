#pragma once
// Preset files as another build or machine left them: their bytes, the identities of their
// items, and copies of a folder of them whose items carry other identities.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace ZT::EFK::TEST {

inline std::vector<uint8_t> fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The identities of a container file's items: the 16 bytes closing each 40-byte item header
// (u64 size, u32 1, "hstz", u32 1, u32 0, identity).
inline std::vector<size_t> identityOffsets(const std::vector<uint8_t>& bytes) {
    static const uint8_t kTag[16] = {1, 0, 0, 0, 'h', 's', 't', 'z', 1, 0, 0, 0, 0, 0, 0, 0};
    std::vector<size_t> offsets;
    for (size_t at = 8; at + 32 <= bytes.size(); ++at)
        if (std::equal(std::begin(kTag), std::end(kTag), bytes.begin() + long(at))) offsets.push_back(at + 16);
    return offsets;
}

// A copy of a folder of presets as another build wrote it: every item of every preset file
// carries another identity.
inline void copyWithOtherIdentities(const std::filesystem::path& from, const std::filesystem::path& to) {
    namespace fs = std::filesystem;
    fs::remove_all(to);
    fs::copy(from, to, fs::copy_options::recursive);
    for (const auto& entry : fs::recursive_directory_iterator(to)) {
        if (entry.path().extension() != ".ztfx") continue;
        std::vector<uint8_t> bytes = fileBytes(entry.path());
        const std::vector<size_t> offsets = identityOffsets(bytes);
        ASSERT_FALSE(offsets.empty()) << entry.path();
        for (size_t at : offsets)
            for (size_t i = 0; i < 16; ++i) bytes[at + i] ^= 0xA5;
        std::ofstream(entry.path(), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    }
}

}  // namespace ZT::EFK::TEST
