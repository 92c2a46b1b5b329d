// Replays the fuzz corpus (tests/corpus): every kept input goes through the table and font
// record readers and the text walk under the sanitizers, with the fuzz program's invariants.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "FuzzResourceInput_TGK.h"

namespace {

TEST(CorpusReplayTest, EveryKeptInputReadsWithoutBreakingInvariants)
{
    const std::filesystem::path dir(ZT_TGK_CORPUS_DIR);
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(ZT::TGK::FUZZ::exerciseResourceRecords(bytes.data(), bytes.size())) << entry.path();
        ++count;
    }
    EXPECT_GT(count, 10);
}

}  // namespace
