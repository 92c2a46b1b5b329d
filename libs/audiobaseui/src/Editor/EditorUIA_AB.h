#pragma once
// An editor drawn by the platform UI layer: its controller ticks it, asks it for the invalid
// region and has it paint into the controller's back buffer. Main thread only.
#include "Editor_AB.h"

namespace ZT::GP {
class Region;
}
namespace ZT::UIA {
class Picture;
struct EventData;
}  // namespace ZT::UIA

namespace ZT::AB {

class EditorUIA : public Editor {
public:
    // The toolkit's draw modes; 3 paints the forms and the overlay.
    enum ePaintMode : uint32_t { ePaintForms = 1, ePaintOverlay = 2, ePaintAll = 3 };

    using Editor::Editor;

    int editorBackend() const override { return 0; }

    virtual void onGUITimer() {}
    // Adds the content's invalid region to region (and consumes the invalid marks).
    virtual void update(GP::Region& region) = 0;
    virtual void paint(UIA::Picture& picture, const GP::Region& region, ePaintMode mode) = 0;
    virtual bool onViewEvent(uint32_t id, UIA::EventData* data) = 0;
    virtual void cancelOverlays() = 0;
    virtual void setBackingScaleFactor(float scale) = 0;
};

}  // namespace ZT::AB
