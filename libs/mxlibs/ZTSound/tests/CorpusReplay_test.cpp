// Replays the fuzz corpus (tests/corpus): every kept input goes through the reader under the
// sanitizers, and what reads cleanly must write back and read again unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "FuzzTreeInput_SOUND.h"

namespace {

TEST(CorpusReplayTest, EveryKeptInputReadsWithoutBreakingInvariants)
{
    const std::filesystem::path dir(ZT_SOUND_CORPUS_DIR);
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(ZT::SOUND::FUZZ::exerciseTreeReader(bytes.data(), bytes.size())) << entry.path();
        ++count;
    }
    EXPECT_GT(count, 10);
}

}  // namespace
