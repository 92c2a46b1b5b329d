// Replays the fuzz corpus (tests/corpus): every kept input goes through the picture readers and
// the container scan under the sanitizers, with the fuzz program's invariants.
#include <gtest/gtest.h>

#include "CorpusReplayTestSupport.h"
#include "FuzzPictureInput_UIA.h"

namespace {

TEST(CorpusReplayTest, EveryKeptInputReadsWithoutBreakingInvariants)
{
    EXPECT_GT(ZT::TEST::replayCorpus(ZT_UIA_CORPUS_DIR, ZT::UIA::FUZZ::exercisePictureFiles), 10);
}

}  // namespace
