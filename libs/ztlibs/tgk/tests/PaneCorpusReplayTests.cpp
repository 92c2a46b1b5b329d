// Replays the pane fuzz corpus (tests/corpus_pane) under the sanitizers with the fuzz
// program's invariants.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "FuzzPaneInput_TGK.h"

namespace {

// Feeds the bytes of each regular file in the corpus directory to the pane and the tree check, and
// reports a failing input by its path while the others still run.
TEST(PaneCorpusReplayTest, EveryKeptInputReadsLaysOutDrawsAndScrolls)
{
    const std::filesystem::path dir(ZT_TGK_PANE_CORPUS_DIR);
    // Checked first because directory_iterator throws on a missing directory.
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(ZT::TGK::FUZZ::exercisePaneRecord(bytes.data(), bytes.size())) << entry.path();
        EXPECT_TRUE(ZT::TGK::FUZZ::exerciseTreeRecord(bytes.data(), bytes.size())) << entry.path();
        ++count;
    }
    // Without a minimum, an empty directory would pass with nothing tested.
    EXPECT_GE(count, 6);
}

}  // namespace
