// Replaying a kept fuzz corpus in the normal tests: every input of the folder goes through the
// fuzz program's own invariant check, under the sanitizers of the test build. Header only and
// included by tests alone, so it adds nothing to any library's build.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace ZT::TEST {

// Feeds every file in `dir` to `exercise` (true while the invariants hold) and returns how many
// were fed; a missing folder fails the test and feeds none.
template <typename Exercise>
int replayCorpus(const std::filesystem::path& dir, Exercise&& exercise)
{
    if (!std::filesystem::is_directory(dir)) {
        ADD_FAILURE() << "no corpus folder " << dir;
        return 0;
    }
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(exercise(bytes.data(), bytes.size())) << entry.path();
        ++count;
    }
    return count;
}

}  // namespace ZT::TEST
