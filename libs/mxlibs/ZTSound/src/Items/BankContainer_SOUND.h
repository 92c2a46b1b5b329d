#pragma once
// A list of banks under keys counting from 100. Class frame: head (item id 102), Item's frame,
// u32 1, u32 container word (0xFFFFFFFF when new; carried, not interpreted).
#include <cstdint>

#include "Item_SOUND.h"

namespace ZT::SOUND {

class Bank;

class BankContainer : public Item {
public:
    BankContainer();
    BankContainer(const BankContainer& other);
    ~BankContainer() override;

    uint32_t getItemID() const override;
    std::unique_ptr<Item> clone() const override;
    void exportProperties(Properties& props) const override;
    void importProperties(const Properties& props) override;
    // Only banks, under the first free key from 100.
    bool appendChildItem(Item* child) override;

    ResultType writeItem(ZT::GP::Stream& stream, WriteContext& ctx) const override;
    ResultType readItem(ZT::GP::Stream& stream, ReadContext& ctx) override;

    // A new bank from the current factory, appended; null when none can be made or added.
    virtual Bank* createBank();

    uint32_t getContainerWord() const { return m_uContainerWord; }

private:
    uint32_t m_uContainerWord = 0xFFFFFFFF;
};

}  // namespace ZT::SOUND
