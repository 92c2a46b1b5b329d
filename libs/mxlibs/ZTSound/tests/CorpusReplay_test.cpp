// Replays the fuzz corpus (tests/corpus): every kept input goes through the reader under the
// sanitizers, and what reads cleanly must write back and read again unchanged.
#include <gtest/gtest.h>

#include "CorpusReplayTestSupport.h"
#include "FuzzTreeInput_SOUND.h"

namespace {

TEST(CorpusReplayTest, EveryKeptInputReadsWithoutBreakingInvariants)
{
    EXPECT_GT(ZT::TEST::replayCorpus(ZT_SOUND_CORPUS_DIR, ZT::SOUND::FUZZ::exerciseTreeReader), 10);
}

}  // namespace
