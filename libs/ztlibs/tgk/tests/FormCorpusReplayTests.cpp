// Replays the form fuzz corpus (tests/corpus_forms): every kept input goes through the form
// record reader with every registered control class, under the sanitizers, with the fuzz
// program's invariants.
#include <gtest/gtest.h>

#include "CorpusReplayTestSupport.h"
#include "FuzzFormInput_TGK.h"
#include "Init_TGK.h"

namespace {

TEST(FormCorpusReplayTest, EveryKeptInputReadsWithoutBreakingInvariants)
{
    ASSERT_TRUE(ZT::TGK::Lib::init());
    const int count = ZT::TEST::replayCorpus(ZT_TGK_FORM_CORPUS_DIR, ZT::TGK::FUZZ::exerciseFormRecord);
    ZT::TGK::Lib::deInit();
    EXPECT_GE(count, 6);
}

}  // namespace
