#pragma once
// The standard cursors that controls ask for by number, and the cursor shown now.
#include <cstdint>
#include <memory>
#include <vector>

namespace ZT::UIA {

namespace CursorSupport {
enum StdCursor : uint32_t {
    kArrow = 0,
    kCross = 1,
    kHand = 2,
    kIBeam = 3,
    kNotAllowed = 4,
    kSizeUpDown = 7,
    kSizeLeftRight = 9,
    kSizeUp = 10,
    kInvisible = 12,
    kPointingHand = 13,
    kClosedHand = 14,
    kDragCopy = 15,
    kDragLink = 16,
    kCount = 17,
};
}

class CursorManager {
public:
    // Start-up: a registration of the standard cursors at the end of the collection.
    static bool init();
    static void deInit();
    static void registerDefaultCursors();
    static void destroyDefaultCursors();
    // Makes the cursor current; the arrow for null.
    static void setSystemCursor(void* cursor);
    static void resetSystemCursor();
    // The handle of a standard cursor (null before init or out of range).
    static void* getStdCursor(uint32_t index);
    static bool isInitialized() { return s_bInit; }

    struct CursorObject {
        virtual ~CursorObject() = default;
    };

    static inline void* s_hStdCursors[CursorSupport::kCount] = {};
    static inline std::vector<std::unique_ptr<CursorObject>> s_collCursors;
    static inline int64_t s_hStdRegistration = -1;  // position << 32 | sequence
    static inline int32_t s_nRegistrationCount = 0;
    static inline int32_t s_nCurrentRegistrationPos = -1;
    static inline bool s_bInit = false;

private:
    static inline uint64_t s_iInvisible = 0;  // owned
};

class Cursor {
public:
    // Warps the pointer to a screen point; no event follows.
    static void setCursorPos(int32_t x, int32_t y);
    // Detached (false), the pointer stays where it is, hidden, and motions only add up to a
    // delta; attached again, it shows where it was held.
    static void associateMouseAndCursor(bool associated);
    // The motion while detached since the last call (0, 0 when attached).
    static void getLastMouseDelta(int32_t& dx, int32_t& dy);
};

}  // namespace ZT::UIA
