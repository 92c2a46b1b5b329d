#pragma once
// State carried through every item of one write of a tree. One thread at a time.
#include <cstdint>

namespace ZT::SOUND {

class WriteContextListener;
class WriteItemListener;

class WriteContext {
public:
    WriteContext() = default;
    WriteContext(const WriteContext&) = delete;
    WriteContext& operator=(const WriteContext&) = delete;

    uint32_t m_uDepth = 0;  // the top item is written at depth 1
    WriteContextListener* m_pContextListener = nullptr;  // not owned
    WriteItemListener* m_pItemListener = nullptr;        // not owned
};

}  // namespace ZT::SOUND
