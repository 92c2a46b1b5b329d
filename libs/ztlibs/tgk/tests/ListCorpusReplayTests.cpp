// Replays the list fuzz corpus (tests/corpus_list) under the sanitizers with the fuzz program's
// invariants: every input as a list record, then data, drawing, input and sorting.
#include <gtest/gtest.h>

#include "CorpusReplayTestSupport.h"
#include "FuzzListInput_TGK.h"
#include "Init_TGK.h"

namespace {

TEST(ListCorpusReplayTest, EveryKeptInputReadsDrawsTakesInputAndSorts)
{
    ASSERT_TRUE(ZT::TGK::Lib::init());
    const int count = ZT::TEST::replayCorpus(ZT_TGK_LIST_CORPUS_DIR, [](const uint8_t* data, size_t size) {
        return ZT::TGK::FUZZ::exerciseListRecord(data, size);
    });
    EXPECT_GE(count, 6);
    ZT::TGK::Lib::deInit();
}

}  // namespace
