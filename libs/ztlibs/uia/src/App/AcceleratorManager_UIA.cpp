#include "AcceleratorManager_UIA.h"

namespace ZT::UIA {

namespace {
// Bits 17 to 23 of a key: the keypad mark; code and modifiers stay.
constexpr uint32_t kWithoutKeypadMark = 0xFF01FFFF;
}

void AcceleratorManagerImplMap::add(uint32_t key, int32_t command) { m_map[key] = command; }

void AcceleratorManagerImplMap::removeAll() { m_map.clear(); }

int32_t AcceleratorManagerImplMap::getCommand(uint32_t key) {
    auto it = m_map.find(key);
    if (it != m_map.end()) return it->second;
    it = m_map.find(key & kWithoutKeypadMark);
    return it != m_map.end() ? it->second : 0;
}

AcceleratorManager::AcceleratorManager() : m_pImpl(std::make_unique<AcceleratorManagerImplMap>()) {}

}  // namespace ZT::UIA
