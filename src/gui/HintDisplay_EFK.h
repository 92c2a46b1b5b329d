#pragma once
// The read-only text field shown as the framework's hint overlay: font and stretched background
// 17402, multi-line without a scroll bar, left-aligned and vertically centred. Main thread only.
#include "TextEditControl_TGK.h"

namespace ZT::EFK::GUI {

class HintDisplay : public ZT::TGK::TextEditControl {
public:
    static constexpr uint32_t kResourceID = 17402;

    HintDisplay() = default;
    HintDisplay(const HintDisplay&) = delete;
    HintDisplay& operator=(const HintDisplay&) = delete;

    void onInit(ZT::TGK::Form* form) override;
};

}  // namespace ZT::EFK::GUI
