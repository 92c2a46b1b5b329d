/*
 * Keeps a table of window system cursor ids, stored as opaque pointers, that controls fetch by
 * number and hand back to be shown. Start-up fills the table and records a registration; shut-down
 * undoes both. The Cursor functions forward pointer control to the window system.
 */
#include "CursorManager_UIA.h"

#include "CGImageProvider_UIA.h"
#include "Picture_UIA.h"
#include "WindowSystem_LINUX.h"

namespace ZT::UIA {

namespace {
using WINSYS::eSystemCursor;
// Indexed by the standard cursor number, so order matters; numbers without a name, such as 5 and
// 11, need an entry too.
constexpr eSystemCursor kTable[CursorSupport::kCount] = {
    eSystemCursor::Arrow, eSystemCursor::Crosshair, eSystemCursor::OpenHand, eSystemCursor::IBeam,
    eSystemCursor::NotAllowed, eSystemCursor::Crosshair, eSystemCursor::Crosshair, eSystemCursor::ResizeUpDown,
    eSystemCursor::Crosshair, eSystemCursor::ResizeLeftRight, eSystemCursor::ResizeUp, eSystemCursor::Arrow,
    eSystemCursor::Arrow /* invisible, made below */, eSystemCursor::PointingHand, eSystemCursor::ClosedHand,
    eSystemCursor::DragCopy, eSystemCursor::DragLink,
};
// The pointer only carries the id and must not be dereferenced; id 0 becomes null.
void* handle(uint64_t id) { return reinterpret_cast<void*>(uintptr_t(id)); }
}  // namespace

bool CursorManager::init() {
    if (s_bInit) return true;
    s_nCurrentRegistrationPos = int32_t(s_collCursors.size());
    registerDefaultCursors();
    // Position in the high half, sequence number in the low half: position 3 with sequence 1 gives
    // 0x300000001.
    s_hStdRegistration = int64_t(s_nCurrentRegistrationPos) << 32 | s_nRegistrationCount;
    ++s_nRegistrationCount;
    s_nCurrentRegistrationPos = -1;
    s_bInit = true;
    return true;
}

void CursorManager::registerDefaultCursors() {
    WINSYS::IWindowSystem& ws = WINSYS::windowSystem();
    for (uint32_t i = 0; i < CursorSupport::kCount; ++i) s_hStdCursors[i] = handle(ws.systemCursor(kTable[i]));
    // A cursor that shows nothing: a picture with every alpha byte 0.
    Picture p;
    if (p.setSize(16, 16, false)) {
        p.setAlphaChannel(true);
        p.clear(0x00000000);
        s_iInvisible = ws.createCursor(DETAIL::createNSImageFromPicture(p, false), 0, 0);
    }
    // Replaces the arrow that the loop put here as a placeholder. If the picture could not be
    // sized, the id is still 0 and the entry is null, which setSystemCursor shows as the arrow.
    s_hStdCursors[CursorSupport::kInvisible] = handle(s_iInvisible);
}

void CursorManager::destroyDefaultCursors() {
    // Only the cursor created here is released; the other entries came from systemCursor.
    if (s_iInvisible != 0) WINSYS::windowSystem().releaseCursor(s_iInvisible);
    s_iInvisible = 0;
    s_hStdCursors[CursorSupport::kInvisible] = nullptr;
}

void CursorManager::deInit() {
    if (!s_bInit) return;
    destroyDefaultCursors();
    // Rolls back only if this registration is the newest and none is open. With sequence 0 the
    // count must be 1; after a further registration it would be 2, and cutting the collection
    // would drop that one's cursors as well.
    if (s_hStdRegistration >= 0 && s_nCurrentRegistrationPos < 0 &&
        s_nRegistrationCount == int32_t(s_hStdRegistration & 0xFFFFFFFF) + 1) {
        const size_t pos = size_t(s_hStdRegistration >> 32);
        // The test keeps resize from growing the collection with null entries.
        if (pos <= s_collCursors.size()) s_collCursors.resize(pos);
        --s_nRegistrationCount;
    }
    s_hStdRegistration = -1;
    for (auto& c : s_hStdCursors) c = nullptr;
    s_bInit = false;
}

void CursorManager::setSystemCursor(void* cursor) {
    WINSYS::IWindowSystem& ws = WINSYS::windowSystem();
    ws.setCurrentCursor(cursor ? uint64_t(uintptr_t(cursor)) : ws.systemCursor(eSystemCursor::Arrow));
}

void CursorManager::resetSystemCursor() { setSystemCursor(nullptr); }

void* CursorManager::getStdCursor(uint32_t index) {
    return index < CursorSupport::kCount ? s_hStdCursors[index] : nullptr;
}

void Cursor::setCursorPos(int32_t x, int32_t y) { WINSYS::windowSystem().warpPointer(x, y); }

// Relative mode is the opposite of associated, hence the negation.
void Cursor::associateMouseAndCursor(bool associated) { WINSYS::windowSystem().setRelativePointer(!associated); }

void Cursor::getLastMouseDelta(int32_t& dx, int32_t& dy) { WINSYS::windowSystem().takeMouseDelta(dx, dy); }

}  // namespace ZT::UIA
