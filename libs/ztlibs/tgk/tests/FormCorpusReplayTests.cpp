// Replays the form fuzz corpus (tests/corpus_forms): every kept input goes through the form
// record reader with every registered control class, under the sanitizers, with the fuzz
// program's invariants.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "FuzzFormInput_TGK.h"
#include "Init_TGK.h"

namespace {

TEST(FormCorpusReplayTest, EveryKeptInputReadsWithoutBreakingInvariants)
{
    ASSERT_TRUE(ZT::TGK::Lib::init());
    const std::filesystem::path dir(ZT_TGK_FORM_CORPUS_DIR);
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(ZT::TGK::FUZZ::exerciseFormRecord(bytes.data(), bytes.size())) << entry.path();
        ++count;
    }
    ZT::TGK::Lib::deInit();
    EXPECT_GE(count, 6);
}

}  // namespace
