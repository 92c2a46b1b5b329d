// Replays the fuzz corpus (tests/corpus) through the MessagePack decoder and the exchange-file
// reader under the sanitizers, with the fuzz program's invariants.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "FuzzExchangeInput_DLV.h"

namespace {

TEST(CorpusReplayTest, EveryKeptInputReadsWithoutBreakingInvariants) {
    const std::filesystem::path dir(ZT_PX_CORPUS_DIR);
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int count = 0;
    testing::internal::CaptureStderr();  // oversized magics are reported there
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(dlvf::FUZZ::exerciseReaders(bytes.data(), bytes.size())) << entry.path();
        ++count;
    }
    testing::internal::GetCapturedStderr();
    EXPECT_GT(count, 10);
}

}  // namespace
