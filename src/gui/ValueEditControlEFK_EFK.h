#pragma once
// The framework's number field: a toolkit value edit whose vertical drag runs with the cursor
// hidden, linearly or logarithmically by the edit's slider mode. Main thread only.
#include <cstdint>

#include "HiddenCursorDrag_EFK.h"
#include "ValueEditControl_TGK.h"

namespace ZT::EFK::GUI {

class ValueEditControlEFK : public ZT::TGK::ValueEditControl {
public:
    ValueEditControlEFK() = default;

    bool onEvent(uint32_t id, ZT::UIA::EventData* data) override;
    // The cursor comes back when the field goes away mid-drag.
    void onDestroy() override;

    bool isCursorHidden() const { return m_hiddenCursor.isActive(); }

    static Control* createControl() { return new ValueEditControlEFK(); }
    static const char* getClassID() { return "ValueEditControlEFK"; }

    // Process-wide; set together with the framework selector's.
    static inline bool s_bHideCursorOnDrag = true;

private:
    // One drag step of dy pixels (down is positive).
    void dragStep(int32_t dy, bool fine, ZT::UIA::EventData* data);

    HiddenCursorDrag m_hiddenCursor;
    int32_t m_iLastY = 0;
    float m_fPrevious = 0.0f;
};

}  // namespace ZT::EFK::GUI
