// Replays the pane fuzz corpus (tests/corpus_pane) under the sanitizers with the fuzz
// program's invariants: every input as a pane record and as a tree record.
#include <gtest/gtest.h>

#include "CorpusReplayTestSupport.h"
#include "FuzzPaneInput_TGK.h"

namespace {

TEST(PaneCorpusReplayTest, EveryKeptInputReadsLaysOutDrawsAndScrolls)
{
    const int count = ZT::TEST::replayCorpus(ZT_TGK_PANE_CORPUS_DIR, [](const uint8_t* data, size_t size) {
        const bool pane = ZT::TGK::FUZZ::exercisePaneRecord(data, size);
        const bool tree = ZT::TGK::FUZZ::exerciseTreeRecord(data, size);
        return pane && tree;
    });
    EXPECT_GE(count, 6);
}

}  // namespace
