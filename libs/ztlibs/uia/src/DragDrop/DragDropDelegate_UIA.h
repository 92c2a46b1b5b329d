#pragma once
// How data is read from a drag and how drags are started: an exchangeable, process-wide
// delegate. The no-operation delegate is in force from module load until the application
// installs the windowing delegate. Main thread.
#include <boost/filesystem/path.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ClipBoardFormat_UIA.h"
#include "DragDropSupport_UIA.h"

namespace ZT::UIA {

class WindowBase;

using DragFinishedCallback = std::function<void()>;
using DragImagePtr = std::shared_ptr<DragDropSupport::DragImage>;

class IDragDropDelegate {
public:
    virtual ~IDragDropDelegate() = default;
    virtual bool getFormat(const DragEventData& drag, ClipBoardFormat& format) const = 0;
    virtual bool containsFormat(const DragEventData& drag, const ClipBoardFormatHandle& handle) const = 0;
    virtual DragDropData* getFormat(const DragEventData& drag, const DragDropFormat& format) const = 0;
    virtual bool containsFormat(const DragEventData& drag, const DragDropFormat& format) const = 0;
    virtual std::optional<std::vector<boost::filesystem::path>> getExternalFileList(const DragEventData& drag) const = 0;
    virtual std::optional<std::string> getExternalText(const DragEventData& drag) const = 0;
    virtual DragDropData* getInternalDragDropData(const DragEventData& drag) const = 0;
    virtual bool isExternalText(const DragEventData& drag) const = 0;
    virtual bool isExternalFileList(const DragEventData& drag) const = 0;
    virtual uint32_t registerDNDFormat(const char* name) const = 0;
    virtual void DoAsyncDragText(const std::string& text, uint32_t effects, DragImagePtr image,
                                 DragFinishedCallback finished) const = 0;
    virtual void DoAsyncDrag(std::shared_ptr<DragDropData> data, uint32_t effects, WindowBase* window,
                             DragImagePtr image, DragFinishedCallback finished) const = 0;
    virtual void DoAsyncDragWithCallback(EventTarget* source, std::shared_ptr<DragDropData> data, uint32_t effects,
                                         WindowBase* window, DragImagePtr image,
                                         DragFinishedCallback finished) const = 0;
    // The platform exchange behind the drag (opaque).
    virtual void* getOSHandle(const DragEventData& drag) const = 0;
};

// Everything false, absent, null or 0; drags are not started and their callbacks never run.
std::unique_ptr<IDragDropDelegate> makeNoOpDragDropDelegate();
// Reads drags through their pasteboard and starts drags through the drag-and-drop manager.
std::unique_ptr<IDragDropDelegate> makeWindowingDragDropDelegate();
// Installs a delegate (null: a new no-operation one) and destroys the previous one.
void setDragDropDelegate(std::unique_ptr<IDragDropDelegate> delegate);
const IDragDropDelegate& getDragDropDelegate();

// Shortcuts to the installed delegate.
class DNDDelegate {
public:
    static std::optional<std::string> getExternalText(const DragEventData& drag);
    static bool isExternalText(const DragEventData& drag);
    static void doAsyncDragText(const std::string& text, uint32_t effects, DragImagePtr image,
                                DragFinishedCallback finished);
};

}  // namespace ZT::UIA
