#pragma once
// A control that can show a hint through the framework form manager. Main thread only.
#include <string>

namespace ZT::TGK {
class Control;
}

namespace ZT::EFK::GUI {

class HintOwner {
public:
    HintOwner() = default;
    HintOwner(const HintOwner&) = delete;
    HintOwner& operator=(const HintOwner&) = delete;
    virtual ~HintOwner() = default;

    virtual bool canShowHint() const { return false; }
    virtual bool getHintText(std::string&) const { return false; }
    virtual ZT::TGK::Control& getControl() = 0;
};

}  // namespace ZT::EFK::GUI
