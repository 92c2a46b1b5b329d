/*
 * Builds container bytes in memory and moves them to and from disk for tests. The put helpers
 * write into strings that their callers have already sized and filled with zeros; they neither
 * grow the string nor check the offset. metaBlock and segment use them to fill fixed positions,
 * and writeFile stores the result, usually inside a TempDir.
 */
#pragma once
// Test-only writer of the multi-part file container layout, and a temporary folder.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ztest {

struct Item {
    std::string name;
    uint32_t index = 0;
    uint32_t version = 0;
    std::string data;
    uint64_t w1 = 0, w2 = 0;
};

struct Segment {
    std::vector<Item> items;
    bool mapping = false;
};

// Writes the lowest byte first whatever the host's order: 0x12345678 becomes 78 56 34 12.
inline void putU32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>(v >> (8 * i));
}
inline void putU64(std::string& s, size_t at, uint64_t v)
{
    putU32(s, at, static_cast<uint32_t>(v));
    putU32(s, at + 4, static_cast<uint32_t>(v >> 32));
}
// Each character takes two bytes, and the second is left as the zero already there. In metaBlock
// 33 characters reach offset 132, where the type is written afterwards.
inline void putName(std::string& s, size_t at, const std::string& ascii)
{
    for (size_t i = 0; i < ascii.size(); ++i)
        s[at + 2 * i] = ascii[i];
}

inline std::string metaBlock(uint32_t type, uint32_t partCount, uint32_t payload, const std::string& name = {})
{
    std::string b(256, '\0');
    std::memcpy(&b[0], "/\\ ZT FC MTD  /\\", 16);
    putName(b, 66, name);
    putU32(b, 132, type);
    // Only one of the two numbers is stored, and the type decides which; the other argument is
    // ignored.
    if (type == 2)
        putU32(b, 144, partCount);
    else
        putU32(b, 148, payload);
    return b;
}

// One table-of-contents segment; kind 1 makes 640-byte records.
inline std::string segment(const Segment& seg, uint32_t kind)
{
    const size_t R = kind == 1 ? 640 : 160;
    const uint32_t count = static_cast<uint32_t>(seg.items.size());
    std::string data;
    std::vector<uint64_t> offsets;
    for (const Item& it : seg.items) {
        // Offsets count from the start of the data, not of the segment: items of 5 and 3 bytes
        // start at 0 and 5.
        offsets.push_back(data.size());
        data += it.data;
    }
    std::string h(R, '\0');
    putU32(h, 0, kind);
    std::memset(&h[8], 0xF0, 8);
    putU32(h, 16, count);
    putU32(h, 20, seg.mapping ? 1 : 0);
    putU64(h, 24, data.size());
    std::memcpy(&h[32], "/\\ ZT FC TOC  /\\", 16);
    std::string out = h;
    if (seg.mapping) {
        std::vector<std::pair<uint32_t, uint32_t>> pairs;
        for (uint32_t k = 0; k < count; ++k)
            pairs.emplace_back(seg.items[k].index, k);
        // Sorted by item index, while each entry is written with the position first: indices 7 and
        // 3 give (1, 3), then (0, 7).
        std::sort(pairs.begin(), pairs.end());
        for (auto [index, k] : pairs) {
            std::string p(8, '\0');
            putU32(p, 0, k);
            putU32(p, 4, index);
            out += p;
        }
    }
    // Runs one step past the last item. The closing record holds the total data size, so an item's
    // length is the next offset minus its own, also for the last one.
    for (uint32_t k = 0; k <= count; ++k) {
        std::string e(R, '\0');
        if (k < count) {
            putU64(e, 0, offsets[k]);
            putU32(e, 8, seg.items[k].index);
            putU32(e, 12, seg.items[k].version);
            putU64(e, 16, seg.items[k].w1);
            putU64(e, 24, seg.items[k].w2);
            putName(e, 32, seg.items[k].name);
        } else {
            putU64(e, 0, data.size());
        }
        out += e;
    }
    return out + data;
}

inline void writeFile(const std::filesystem::path& p, const std::string& bytes)
{
    // The temporary stream is closed at the end of the statement, so the bytes can be read back
    // right away.
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readFileBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Owns its folder and deletes it with all contents. A copy would delete the same folder, so it
// should not be copied.
struct TempDir {
    TempDir()
    {
        // The process id separates test programs running side by side, the counter separates
        // folders within one.
        static int s_n = 0;
        path = std::filesystem::temp_directory_path() /
               ("zt_container_" + std::to_string(getpid()) + "_" + std::to_string(++s_n));
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

}  // namespace ztest
