#pragma once
// A selector with a hint text of its own; with click hints the wheel shows the hint too.
// Main thread only.
#include <string>

#include "HintBase_EFK.h"
#include "SelectorControl_TGK.h"

namespace ZT::EFK::GUI {

class HintSelector : public HintBase<ZT::TGK::SelectorControl> {
public:
    HintSelector() = default;

    bool canShowHint() const override { return !m_hintText.empty(); }
    bool getHintText(std::string& text) const override;
    bool onEvent(uint32_t id, ZT::UIA::EventData* data) override;

    void setHint(const std::string& text) { m_hintText = text; }

private:
    std::string m_hintText;
};

}  // namespace ZT::EFK::GUI
