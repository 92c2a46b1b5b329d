/*
 * Gives a host a table of functions that make, measure, draw and release the view of an Audio Unit
 * instance. The host looks the table up by class name and calls uiViewForAudioUnit, which asks the
 * unit for its interface address, has the application create an editor and wraps that editor in a
 * controller. The controller's address is the view handed back, and the other functions cast it
 * back without a check, so they must be given nothing else. Creating, releasing and drawing hold
 * the instance's state lock.
 */
#include "ViewFactory_EFK.h"

#include <cstring>

#include "AppEventsAU_EFK.h"
#include "AppModule_UIA.h"
#include "Application_UIA.h"
#include "AudioUnitProperties_COREAUDIO.h"
#include "CFString_LINUX.h"
#include "EditorControllerUIA_EFK.h"
#include "EditorUIA_AB.h"
#include "EventTarget_UIA.h"
#include "InstanceRegistry_EFK.h"
#include "InterfaceAU_AB.h"

namespace ZT::AU {

namespace {

uint32_t interfaceVersion() { return 0; }
const char* description() { return "Mirel Dynamics View (Cocoa)"; }

void* uiViewForAudioUnit(AudioComponentPlugInInterface* unit, uint64_t hostView) {
    if (!unit || !unit->Lookup) return nullptr;
    auto get = reinterpret_cast<AudioUnitGetPropertyProc>(unit->Lookup(kAudioUnitGetPropertySelect));
    ZT::AB::InterfaceAU* iface = nullptr;
    UInt32 size = sizeof iface;
    // The size goes in as the room available and is checked again afterwards: an answer that is
    // not exactly one pointer long is refused, as is a null address.
    if (!get || get(unit, ZT::AB::InterfaceAU::kPropertyInterface, kAudioUnitScope_Global, 0, &iface, &size) != noErr ||
        size != sizeof iface || !iface)
        return nullptr;
    // Only an instance this module made and still holds is trusted behind the address.
    if (!isLiveInstance(iface)) return nullptr;
    // The host's view calls are host calls on the instance's state like its property calls.
    const ZT::AB::InterfaceBase::StateLock state(iface);
    EditorCreateData record;
    record.instrument = iface->getInstrument();
    ZT::UIA::AppModule* module = ZT::UIA::AppModule::getCurrentModule();
    auto* app = module ? dynamic_cast<ZT::UIA::EventTarget*>(module->getApplication()) : nullptr;
    // The application writes the editor into this stack record while sendEvent runs, so the result
    // can be read right after it. The tests run left to right: without an instrument or an
    // application no event is sent.
    if (!record.instrument || !app || !app->sendEvent(kEventCreateEditor, &record) || !record.editor) return nullptr;
    // Only an editor with backend 0 goes on to the controller. Any other has no owner yet, so it
    // is deleted here.
    if (record.editor->editorBackend() != 0) {
        delete record.editor;
        return nullptr;
    }
    auto* controller = new EditorControllerUIA(record.editor);
    if (!controller->openIn(hostView)) {
        delete controller;
        return nullptr;
    }
    return controller;
}

void releaseView(void* view) {
    if (!view) return;
    auto* controller = static_cast<EditorControllerUIA*>(view);
    // The interface is read from the controller before the teardown starts, and the lock is held
    // until the teardown has returned.
    const ZT::AB::InterfaceBase::StateLock state(controller->getInterface());
    controller->destroyEditorController();
}

bool viewSize(void* view, int32_t* width, int32_t* height) {
    if (!view || !width || !height) return false;
    const GP::Point size = static_cast<EditorControllerUIA*>(view)->getViewSize();
    *width = size.x;
    *height = size.y;
    return true;
}

bool cacheDisplay(void* view, uint32_t* pixels, int32_t width, int32_t height) {
    if (!view) return false;
    const auto* controller = static_cast<const EditorControllerUIA*>(view);
    const ZT::AB::InterfaceBase::StateLock state(controller->getInterface());
    return controller->drawOffscreen(pixels, width, height);
}

// The entries are matched by position, so their order must follow the order in which the class
// structure declares them.
constexpr CocoaViewFactoryClass kFactory{&interfaceVersion, &description, &uiViewForAudioUnit,
                                         &releaseView,      &viewSize,    &cacheDisplay};

}  // namespace

ZT::MACOS::CFStringObject* getCocoaViewFactoryName() {
    const char* name = ZT::AB::InterfaceAU::kViewFactoryClassName;
    return ZT::MACOS::CFStringObject::createWithBytes(name, std::strlen(name), ZT::MACOS::eCFEncodingUTF8);
}

// The match is exact and case-sensitive, against the same constant that getCocoaViewFactoryName
// hands out, so the two cannot drift apart. A null name finds nothing.
const CocoaViewFactoryClass* lookupViewFactoryClass(const char* name) {
    return name && std::strcmp(name, ZT::AB::InterfaceAU::kViewFactoryClassName) == 0 ? &kFactory : nullptr;
}

}  // namespace ZT::AU

// Exported as kAUCocoaViewFactoryLookupSymbol.
extern "C" __attribute__((visibility("default"))) const ZT::AU::CocoaViewFactoryClass* ZTAudioUnitViewFactoryClass(
    const char* name) {
    return ZT::AU::lookupViewFactoryClass(name);
}
