// A session on a user preset that remote automation loaded, reopened by a host.
#include <gtest/gtest.h>

#include "RemoteUserPresetState.h"

TEST(BusCompUserPresetSession, AChunkSavedAfterARemoteLoadSavesItsBytesAgainHoweverItIsReopened) {
    ZT::EFK::TEST::RemoteUserPresetState state;
    const std::vector<uint8_t> chunk = state.chunkAfterARemoteLoad();
    ASSERT_GT(chunk.size(), 1000u);
    ZT::EFK::TEST::RemoteUserPresetState::expectEveryReopeningSavesIt(chunk);
}
