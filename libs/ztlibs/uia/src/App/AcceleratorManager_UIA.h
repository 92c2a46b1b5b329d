#pragma once
// Keyboard accelerators: key code with modifier bits -> command.
#include <cstdint>
#include <map>
#include <memory>

namespace ZT::UIA {

class AcceleratorManagerImpl {
public:
    virtual ~AcceleratorManagerImpl() = default;
    virtual void add(uint32_t key, int32_t command) = 0;  // inserts or overwrites
    virtual void removeAll() = 0;
    virtual int32_t getCommand(uint32_t key) = 0;
};

class AcceleratorManagerImplMap : public AcceleratorManagerImpl {
public:
    void add(uint32_t key, int32_t command) override;
    void removeAll() override;
    // The exact key; else the key without its keypad mark (bits 17 to 23); else 0.
    int32_t getCommand(uint32_t key) override;

private:
    std::map<uint32_t, int32_t> m_map;
};

class AcceleratorManager {
public:
    AcceleratorManager();
    void add(uint32_t key, int32_t command) { m_pImpl->add(key, command); }
    void removeAll() { m_pImpl->removeAll(); }
    int32_t getCommand(uint32_t key) { return m_pImpl->getCommand(key); }

private:
    std::unique_ptr<AcceleratorManagerImpl> m_pImpl;
};

}  // namespace ZT::UIA
