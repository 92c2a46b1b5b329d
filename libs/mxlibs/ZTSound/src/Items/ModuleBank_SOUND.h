#pragma once
// A named group of modules. Class frame: head (item id 123), Item's frame, u32 1, the name as
// a wide string.
#include <string>

#include "Item_SOUND.h"

namespace ZT::SOUND {

class ModuleBank : public Item {
public:
    ModuleBank();
    ModuleBank(const ModuleBank& other);
    ~ModuleBank() override;

    uint32_t getItemID() const override;
    std::unique_ptr<Item> clone() const override;
    void exportProperties(Properties& props) const override;
    void importProperties(const Properties& props) override;
    // Only modules, under Item's rule (first free key from the number of children).
    bool appendChildItem(Item* child) override;

    ResultType writeItem(ZT::GP::Stream& stream, WriteContext& ctx) const override;
    ResultType readItem(ZT::GP::Stream& stream, ReadContext& ctx) override;

    const std::string& getName() const { return m_strName; }
    void setName(const std::string& name) { m_strName = name; }

private:
    std::string m_strName;
};

}  // namespace ZT::SOUND
