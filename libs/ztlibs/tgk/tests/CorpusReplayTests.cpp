// Replays the fuzz corpus (tests/corpus): every kept input goes through the table and font
// record readers and the text walk under the sanitizers, with the fuzz program's invariants.
#include <gtest/gtest.h>

#include "CorpusReplayTestSupport.h"
#include "FuzzResourceInput_TGK.h"

namespace {

TEST(CorpusReplayTest, EveryKeptInputReadsWithoutBreakingInvariants)
{
    EXPECT_GT(ZT::TEST::replayCorpus(ZT_TGK_CORPUS_DIR, ZT::TGK::FUZZ::exerciseResourceRecords), 10);
}

}  // namespace
