#pragma once
// Pasteboards and drag sessions of the window system, as the platform UI layer sees them.
//
// A pasteboard holds items; an item holds bytes under one or more type names (the system's
// uniform type names for text and file URLs, or our own). The general pasteboard is the
// clipboard; a drag carries its own items. A drag session moves over the process's windows and
// reports to the destination under the pointer and, at the end, to its source. Main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Image_LINUX.h"

namespace ZT::WINSYS {

class NativeWindow;
class NativeWindowClient;

// Type names of the system's standard pasteboard types.
inline constexpr const char* kPasteboardTypeUTF16Text = "public.utf16-plain-text";
inline constexpr const char* kPasteboardTypeUTF8Text = "public.utf8-plain-text";
inline constexpr const char* kPasteboardTypePlainText = "public.plain-text";
inline constexpr const char* kPasteboardTypeFileURL = "public.file-url";

// One pasteboard item: bytes under each of its types, in the order they were added.
struct PasteboardItem {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> types;

    void set(const std::string& type, std::vector<uint8_t> bytes);
    // Null when the item has no data of the type.
    const std::vector<uint8_t>* data(const std::string& type) const;
};

class IPasteboard {
public:
    virtual ~IPasteboard() = default;
    // Replaces the contents with the items; false when the pasteboard cannot take them (the
    // contents are then empty).
    virtual bool writeItems(std::vector<PasteboardItem> items) = 0;
    // The current items (another program's data converted to items where it can be read).
    virtual std::vector<PasteboardItem> readItems() = 0;
    // True when some item can be read as one of the types.
    virtual bool hasType(const std::vector<std::string>& types) = 0;
};

// Drag operations, in the platform's bit values.
enum eDragOperation : uint32_t {
    kDragOperationNone = 0,
    kDragOperationCopy = 1,
    kDragOperationLink = 2,
    kDragOperationGeneric = 4,
    kDragOperationPrivate = 8,
    kDragOperationMove = 16,
    kDragOperationDelete = 32,
};

// What a destination is told while a drag passes over it.
struct DraggingInfo {
    double x = 0.0;  // content coordinates of the destination window, y down
    double y = 0.0;
    uint32_t modifierFlags = 0;        // ePlatformModifier bits held now
    uint32_t sourceOperationMask = 0;  // eDragOperation bits
    IPasteboard* pasteboard = nullptr; // the drag's items
};

// A window that takes drags. Answers are eDragOperation values.
class IDragDestination {
public:
    virtual ~IDragDestination() = default;
    // The pasteboard types the window takes; a drag with none of them passes it by. Any one text
    // type stands for all of them.
    virtual std::vector<std::string> registeredTypes() const = 0;
    virtual uint32_t draggingEntered(const DraggingInfo& info) = 0;
    virtual uint32_t draggingUpdated(const DraggingInfo& info) = 0;
    virtual void draggingExited(const DraggingInfo& info) = 0;
    virtual bool performDragOperation(const DraggingInfo& info) = 0;
};

// The side that started a drag.
class IDragSource {
public:
    virtual ~IDragSource() = default;
    virtual uint32_t sourceOperationMask() = 0;
    // True when held modifiers must not narrow the offered operations.
    virtual bool ignoreModifierKeys() = 0;
    // The drag ended (screen point) with the operation the destination took (None when
    // cancelled or refused).
    virtual void draggingEnded(int32_t x, int32_t y, uint32_t operation) = 0;
};

// The types a destination's registeredTypes name, with every text type for any one of them.
std::vector<std::string> acceptedTypes(const IDragDestination& destination);
// True when the drag's items hold a type the destination registered for.
bool acceptsDrag(const IDragDestination& destination, IPasteboard& drag);

// Finds the destination of a window from its client; null when it takes no drags.
using DragDestinationResolver = std::function<IDragDestination*(NativeWindowClient* client)>;

struct DragRequest {
    NativeWindow* sourceWindow = nullptr;  // the window the drag starts in
    double x = 0.0;                        // start point, content coordinates of that window
    double y = 0.0;
    std::vector<PasteboardItem> items;
    Image image;          // shown under the pointer
    int32_t imageX = 0;   // image's top-left corner relative to the pointer
    int32_t imageY = 0;
    IDragSource* source = nullptr;  // must outlive the drag
};

class IPasteboardSystem {
public:
    virtual ~IPasteboardSystem() = default;
    virtual IPasteboard& generalPasteboard() = 0;
    // Starts a drag that runs on the main loop; false when it cannot start (no callback then).
    virtual bool beginDrag(DragRequest request) = 0;
    virtual bool isDragging() const = 0;
    virtual void setDestinationResolver(DragDestinationResolver fn) = 0;
    virtual const DragDestinationResolver& destinationResolver() const = 0;
};

// The pasteboards of this process image: the one installed last, else a process-wide
// in-memory one whose drags never start.
IPasteboardSystem& pasteboardSystem();
// Installs (not owned) and returns the previous one; null returns to the default. One without a
// destination resolver takes over the resolver of the one it replaces: views register for drops
// when they are made, which may be before the display connects.
IPasteboardSystem* installPasteboardSystem(IPasteboardSystem* ps);

}  // namespace ZT::WINSYS
