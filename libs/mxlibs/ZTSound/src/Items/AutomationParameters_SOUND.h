#pragma once
// A stored list of parameter descriptors, carried through reading and writing. Class frame:
// head (item id 120), Item's frame, u32 1, u32 count, then per descriptor u32 1, wide-string
// name, wide-string label, f32 min, f32 max, f32 default.
#include <cstdint>
#include <deque>
#include <string>

#include "Item_SOUND.h"

namespace ZT::SOUND {

struct ParameterDescriptor {
    // False for a marker other than 1 (nothing more read) or a stream that ran out.
    bool read(ZT::GP::Stream& stream);
    void write(ZT::GP::Stream& stream) const;

    std::string m_strName;
    std::string m_strLabel;
    // Values before reading: the smallest positive normal float and the largest float.
    float m_fMinValue = 1.17549435e-38f;
    float m_fMaxValue = 3.40282347e+38f;
    float m_fDefaultValue = 1.17549435e-38f;
};

class AutomationParameters : public Item {
public:
    AutomationParameters() = default;
    AutomationParameters(const AutomationParameters& other) = default;
    ~AutomationParameters() override;

    uint32_t getItemID() const override;
    std::unique_ptr<Item> clone() const override;

    void exportProperties(Properties& props) const override;
    void importProperties(const Properties& props) override;

    ResultType writeItem(ZT::GP::Stream& stream, WriteContext& ctx) const override;
    // 8 for Item's data version other than 1 and for a descriptor that fails (those before it
    // stay); 6 for this class's data version other than 1.
    ResultType readItem(ZT::GP::Stream& stream, ReadContext& ctx) override;

    std::deque<ParameterDescriptor> m_aDescriptors;
};

}  // namespace ZT::SOUND
