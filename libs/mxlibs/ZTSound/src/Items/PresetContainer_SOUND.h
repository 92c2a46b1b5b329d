#pragma once
// The list of a bank's presets, under keys counting from 100. Class frame: head (item id
// 103), Item's frame, u32 1.
#include "Item_SOUND.h"

namespace ZT::SOUND {

class Preset;

class PresetContainer : public Item {
public:
    PresetContainer();
    PresetContainer(const PresetContainer& other);
    ~PresetContainer() override;

    uint32_t getItemID() const override;
    std::unique_ptr<Item> clone() const override;
    void exportProperties(Properties& props) const override;
    void importProperties(const Properties& props) override;
    // Only presets, under the first free key from 100.
    bool appendChildItem(Item* child) override;

    ResultType writeItem(ZT::GP::Stream& stream, WriteContext& ctx) const override;
    ResultType readItem(ZT::GP::Stream& stream, ReadContext& ctx) override;

    // Every child counts, whatever its class.
    virtual uint32_t getNumPresets() const;
    // A new preset from the current factory, appended; null when none can be made or added.
    virtual Preset* createPreset();
};

}  // namespace ZT::SOUND
