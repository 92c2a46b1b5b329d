// Replays the text field fuzz corpus (tests/corpus_textedit): every kept editing session runs
// again under the sanitizers, with the fuzz program's invariants.
#include <gtest/gtest.h>

#include "CorpusReplayTestSupport.h"
#include "FuzzTextEditInput_TGK.h"
#include "Init_TGK.h"

namespace {

TEST(TextEditCorpusReplayTest, EveryKeptSessionRunsWithoutBreakingInvariants)
{
    ASSERT_TRUE(ZT::TGK::Lib::init());
    const int count = ZT::TEST::replayCorpus(ZT_TGK_TEXTEDIT_CORPUS_DIR, ZT::TGK::FUZZ::exerciseTextEdit);
    ZT::TGK::Lib::deInit();
    EXPECT_GE(count, 8);
}

}  // namespace
