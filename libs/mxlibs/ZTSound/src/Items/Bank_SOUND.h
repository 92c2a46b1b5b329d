#pragma once
// A named bank: its presets live in the PresetContainer under key 0. Class frame: head (item
// id 100), Item's frame, u32 1, the name as a wide string.
#include <string>

#include "Item_SOUND.h"

namespace ZT::SOUND {

class Preset;

class Bank : public Item {
public:
    // Creates its preset container through the current factory under key 0.
    Bank();
    Bank(const Bank& other);
    ~Bank() override;

    uint32_t getItemID() const override;
    std::unique_ptr<Item> clone() const override;
    // "bankname", unless the frames have not been read.
    void exportProperties(Properties& props) const override;
    void importProperties(const Properties& props) override;
    // Only presets: appendPreset.
    bool appendChildItem(Item* child) override;

    ResultType writeItem(ZT::GP::Stream& stream, WriteContext& ctx) const override;
    ResultType readItem(ZT::GP::Stream& stream, ReadContext& ctx) override;

    // The preset container's createPreset; null without a container under key 0.
    virtual Preset* createPreset();
    // Into the container under key 0 (which becomes the preset's parent); false without one.
    bool appendPreset(Preset* preset);

    const std::string& getName() const { return m_strName; }
    void setName(const std::string& name) { m_strName = name; }

private:
    std::string m_strName;
};

}  // namespace ZT::SOUND
