#pragma once
// The editor of an instance when no editor factory is installed: a toolkit editor showing one
// empty form of a fixed size. Main thread only.
#include "EditorTGK_AB.h"

namespace ZT::EFK::APP {

class AudioClass;

class BlankEditor : public ZT::AB::EditorTGK {
public:
    static constexpr int32_t kWidth = 640;
    static constexpr int32_t kHeight = 400;
    static constexpr uint32_t kBackground = 0xFF2A2C30;  // opaque ARGB

    explicit BlankEditor(AudioClass* instrument);
};

}  // namespace ZT::EFK::APP
