// Replays the menu fuzz corpus (tests/corpus_menu) under the sanitizers with the fuzz
// program's invariants: every input as a self-drawn menu record, a "ButtonMenu" and a
// "ButtonMenuControl2" record.
#include <gtest/gtest.h>

#include "CorpusReplayTestSupport.h"
#include "FuzzMenuInput_TGK.h"
#include "Init_TGK.h"

namespace {

TEST(MenuCorpusReplayTest, EveryKeptInputReadsRoundTripsOpensAndIsDriven)
{
    ASSERT_TRUE(ZT::TGK::Lib::init());
    ZT::TGK::PopupMenu::closeCascade();
    const int count = ZT::TEST::replayCorpus(ZT_TGK_MENU_CORPUS_DIR, [](const uint8_t* data, size_t size) {
        const bool menu = ZT::TGK::FUZZ::exercisePopupMenuRecord(data, size);
        const bool button = ZT::TGK::FUZZ::exerciseButtonMenuRecord(data, size);
        const bool button2 = ZT::TGK::FUZZ::exerciseButtonMenu2Record(data, size);
        return menu && button && button2;
    });
    ZT::TGK::Lib::deInit();
    EXPECT_GE(count, 6);
}

}  // namespace
