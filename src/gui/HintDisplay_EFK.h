#pragma once
// The read-only text shown as the framework's hint overlay: font and stretched background
// 17402, left-aligned and vertically centred. It is a label until the toolkit's text field is
// available; only the display is asked of it. Main thread only.
#include "LabelControl_TGK.h"
#include "Point_GP.h"

namespace ZT::EFK::GUI {

class HintDisplay : public ZT::TGK::LabelControl {
public:
    static constexpr uint32_t kResourceID = 17402;

    HintDisplay();
    HintDisplay(const HintDisplay&) = delete;
    HintDisplay& operator=(const HintDisplay&) = delete;

    void onInit(ZT::TGK::Form* form) override;
    // The size that shows the text, held between the minimum and the maximum.
    GP::Point getOptimalSize(const GP::Point& minimum, const GP::Point& maximum) const;
};

}  // namespace ZT::EFK::GUI
