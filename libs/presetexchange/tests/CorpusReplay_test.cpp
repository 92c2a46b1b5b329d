// Replays the fuzz corpus (tests/corpus) through the MessagePack decoder and the exchange-file
// reader under the sanitizers, with the fuzz program's invariants.
#include <gtest/gtest.h>

#include "CorpusReplayTestSupport.h"
#include "FuzzExchangeInput_DLV.h"

namespace {

TEST(CorpusReplayTest, EveryKeptInputReadsWithoutBreakingInvariants) {
    testing::internal::CaptureStderr();  // oversized magics are reported there
    const int count = ZT::TEST::replayCorpus(ZT_PX_CORPUS_DIR, dlvf::FUZZ::exerciseReaders);
    testing::internal::GetCapturedStderr();
    EXPECT_GT(count, 10);
}

}  // namespace
