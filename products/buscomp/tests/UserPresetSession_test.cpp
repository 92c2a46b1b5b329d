// A session on a user preset that remote automation loaded, reopened by a host.
#include <gtest/gtest.h>

#include "RemoteUserPresetState.h"

TEST(BusCompUserPresetSession, AChunkSavedAfterARemoteLoadSavesItsBytesAgainHoweverItIsReopened) {
    ZT::EFK::TEST::RemoteUserPresetState state;
    const std::vector<uint8_t> chunk = state.chunkAfterARemoteLoad();
    ASSERT_GT(chunk.size(), 1000u);
    ZT::EFK::TEST::RemoteUserPresetState::expectEveryReopeningSavesIt(chunk);
}

// Slot B selected as a copy of A and the preset changed there, then A selected again: the chunk
// carries B's record, and A's state came from its compare slot.
TEST(BusCompUserPresetSession, AChunkSavedAfterAnABSwitchSavesItsBytesAgainHoweverItIsReopened) {
    ZT::EFK::TEST::RemoteUserPresetState state;
    const std::vector<uint8_t> chunk = state.chunkAfterARemoteLoad({"Toggle AB", "Load First Factory Preset", "Toggle AB"});
    ASSERT_GT(chunk.size(), 1000u);
    ZT::EFK::TEST::RemoteUserPresetState::expectEveryReopeningSavesIt(chunk);
}
