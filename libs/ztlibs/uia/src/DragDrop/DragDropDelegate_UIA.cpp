/*
 * Routes each question about a drag, and each request to start one, through a single installed
 * delegate. The event data's read methods and the DNDDelegate shortcuts fetch that delegate on
 * every call, so replacing it changes their answers at once. The windowing delegate reads foreign
 * data from the drag's pasteboard and asks DragDropManager for objects dragged by this module. The
 * request event's methods stand apart: they record a target's answer, which the manager reads
 * after sending the event.
 */
#include "DragDropDelegate_UIA.h"

#include <algorithm>
#include <utility>

#include "DragDropManager_UIA.h"
#include "ExchangeData_UIA.h"
#include "FileListClipBoardFormat_UIA.h"
#include "TextClipBoardFormat_UIA.h"

namespace ZT::UIA {

namespace {

// Lets callers use the delegate without a null check before the windowing one is installed. A drag
// requested here is dropped silently, so a caller must not wait for its callback.
class NoOpDelegate : public IDragDropDelegate {
public:
    bool getFormat(const DragEventData&, ClipBoardFormat&) const override { return false; }
    bool containsFormat(const DragEventData&, const ClipBoardFormatHandle&) const override { return false; }
    DragDropData* getFormat(const DragEventData&, const DragDropFormat&) const override { return nullptr; }
    bool containsFormat(const DragEventData&, const DragDropFormat&) const override { return false; }
    std::optional<std::vector<boost::filesystem::path>> getExternalFileList(const DragEventData&) const override {
        return std::nullopt;
    }
    std::optional<std::string> getExternalText(const DragEventData&) const override { return std::nullopt; }
    DragDropData* getInternalDragDropData(const DragEventData&) const override { return nullptr; }
    bool isExternalText(const DragEventData&) const override { return false; }
    bool isExternalFileList(const DragEventData&) const override { return false; }
    uint32_t registerDNDFormat(const char*) const override { return 0; }
    void DoAsyncDragText(const std::string&, uint32_t, DragImagePtr, DragFinishedCallback) const override {}
    void DoAsyncDrag(std::shared_ptr<DragDropData>, uint32_t, WindowBase*, DragImagePtr,
                     DragFinishedCallback) const override {}
    void DoAsyncDragWithCallback(EventTarget*, std::shared_ptr<DragDropData>, uint32_t, WindowBase*, DragImagePtr,
                                 DragFinishedCallback) const override {}
    void* getOSHandle(const DragEventData&) const override { return nullptr; }
};

// Holds no state of its own: each answer comes from the pasteboard in the event or from the
// manager. An event without a pasteboard gives false, null or nullopt.
class WindowingDelegate : public IDragDropDelegate {
public:
    bool getFormat(const DragEventData& drag, ClipBoardFormat& format) const override {
        return drag.pasteboard && drag.pasteboard->getFormat(format);
    }
    bool containsFormat(const DragEventData& drag, const ClipBoardFormatHandle& handle) const override {
        return drag.pasteboard && drag.pasteboard->containsFormat(handle);
    }
    // The manager knows one dragged object at a time, so a lookup by format is a check of that
    // object's own format. The pointer stays owned by the manager and must not be kept past the
    // end of the drag.
    DragDropData* getFormat(const DragEventData& drag, const DragDropFormat& format) const override {
        DragDropData* data = getInternalDragDropData(drag);
        return data && data->getFormat() == format ? data : nullptr;
    }
    bool containsFormat(const DragEventData& drag, const DragDropFormat& format) const override {
        return getFormat(drag, format) != nullptr;
    }
    std::optional<std::vector<boost::filesystem::path>> getExternalFileList(const DragEventData& drag) const override {
        FileListClipBoardFormat files;
        // Overload resolution picks the clipboard version of getFormat here, since files is a
        // ClipBoardFormat. The call both tests for the format and fills the object.
        if (!getFormat(drag, files)) return std::nullopt;
        return files.getFiles();
    }
    std::optional<std::string> getExternalText(const DragEventData& drag) const override {
        TextClipBoardFormat text;
        if (!getFormat(drag, text)) return std::nullopt;
        return std::move(text).getValue();
    }
    DragDropData* getInternalDragDropData(const DragEventData& drag) const override {
        // Null also for a drag from elsewhere, because the manager compares the token on the
        // pasteboard with that of its running drag.
        return drag.pasteboard ? DragDropManager::findInternalData(*drag.pasteboard) : nullptr;
    }
    bool isExternalText(const DragEventData& drag) const override {
        return containsFormat(drag, TextClipBoardFormat::FormatHandle());
    }
    bool isExternalFileList(const DragEventData& drag) const override {
        return containsFormat(drag, FileListClipBoardFormat::FormatHandle());
    }
    uint32_t registerDNDFormat(const char* name) const override { return DragDropManager::registerFormat(name); }
    // The manager builds the drag's items from the format before it returns, so a local object is
    // enough. No source target is passed, so no target receives the finished event as the drag's
    // source.
    void DoAsyncDragText(const std::string& text, uint32_t effects, DragImagePtr image,
                         DragFinishedCallback finished) const override {
        TextClipBoardFormat format;
        format.setValue(text);
        DragDropManager::DoDragAsync(format, effects, std::move(image), std::move(finished));
    }
    void DoAsyncDrag(std::shared_ptr<DragDropData> data, uint32_t effects, WindowBase* window, DragImagePtr image,
                     DragFinishedCallback finished) const override {
        DragDropManager::DoDragAsync(std::move(data), effects, window, std::move(image), std::move(finished));
    }
    // Unlike DoAsyncDrag, this names a source target, which the manager tells about the drag's
    // result by event.
    void DoAsyncDragWithCallback(EventTarget* source, std::shared_ptr<DragDropData> data, uint32_t effects,
                                 WindowBase* window, DragImagePtr image, DragFinishedCallback finished) const override {
        DragDropManager::DoDragAsyncWithCallback(source, std::move(data), effects, window, std::move(image),
                                                 std::move(finished));
    }
    void* getOSHandle(const DragEventData& drag) const override {
        return drag.pasteboard ? drag.pasteboard->getPasteboard() : nullptr;
    }
};

// The function static is built on the first call, so code running during static initialisation
// already finds a working delegate.
std::unique_ptr<IDragDropDelegate>& installed() {
    static std::unique_ptr<IDragDropDelegate> s_delegate = makeNoOpDragDropDelegate();
    return s_delegate;
}

}  // namespace

std::unique_ptr<IDragDropDelegate> makeNoOpDragDropDelegate() { return std::make_unique<NoOpDelegate>(); }
std::unique_ptr<IDragDropDelegate> makeWindowingDragDropDelegate() { return std::make_unique<WindowingDelegate>(); }

void setDragDropDelegate(std::unique_ptr<IDragDropDelegate> delegate) {
    // The assignment destroys the previous delegate, so a reference obtained earlier from
    // getDragDropDelegate must not be used after this.
    installed() = delegate ? std::move(delegate) : makeNoOpDragDropDelegate();
}

const IDragDropDelegate& getDragDropDelegate() { return *installed(); }

std::optional<std::string> DNDDelegate::getExternalText(const DragEventData& drag) {
    return getDragDropDelegate().getExternalText(drag);
}
bool DNDDelegate::isExternalText(const DragEventData& drag) { return getDragDropDelegate().isExternalText(drag); }
void DNDDelegate::doAsyncDragText(const std::string& text, uint32_t effects, DragImagePtr image,
                                  DragFinishedCallback finished) {
    getDragDropDelegate().DoAsyncDragText(text, effects, std::move(image), std::move(finished));
}

bool DragEventData::getFormat(ClipBoardFormat& format) const { return getDragDropDelegate().getFormat(*this, format); }
bool DragEventData::containsFormat(const ClipBoardFormatHandle& handle) const {
    return getDragDropDelegate().containsFormat(*this, handle);
}

// Settles on one effect out of those that the target accepts and the drag offers. When several
// remain, the modifier keys decide: with copy and move both allowed, option gives copy and no key
// gives move. Link needs option and command together, unless it is the only effect left.
void DragDropRequestEventData::setDropEffect(EventTarget* target, uint32_t effects) {
    const uint32_t allowed = effects & offeredEffects & 7u;
    const bool option = (modifiers & 0x80000000u) != 0;
    const bool command = (modifiers & 0x20000000u) != 0;
    using S = DragDropSupport;
    // Nothing in common means a refusal: the effect is cleared and dropTarget stays as it was.
    if (allowed == 0) {
        effect = 0;
        return;
    }
    // Clearing the lowest set bit leaves zero only when a single effect remains: 4 & 3 is 0, while
    // 3 & 2 is 2. The keys have no say then.
    if ((allowed & (allowed - 1)) == 0)
        effect = allowed;
    else if ((allowed & S::kDropEffectLink) && option && command)
        effect = S::kDropEffectLink;
    else if ((allowed & S::kDropEffectCopy) && option)
        effect = S::kDropEffectCopy;
    else if (allowed & S::kDropEffectMove)
        effect = S::kDropEffectMove;
    else
        effect = S::kDropEffectCopy;
    dropTarget = target;
}

// A target is listed once however often it asks. The observed bit is added to the effect already
// chosen, and the manager strips it again before storing the effect.
void DragDropRequestEventData::addObserver(EventTarget* target) {
    if (std::find(observers.begin(), observers.end(), target) == observers.end()) observers.push_back(target);
    effect |= DragDropSupport::kDropEffectObserved;
}

}  // namespace ZT::UIA
