#pragma once
// The application layer of an Audio Unit bundle: answers the events that create and destroy
// plug-in instances and editors, and tells the framework which host it runs in.
#include <new>
#include <string>

#include "AppEventsAU_EFK.h"
#include "AppTarget_UIA.h"
#include "ConfigAU_AB.h"
#include "HostInfo_EFK.h"
#include "InterfaceAU_AB.h"

namespace ZT::AU {

template <class TAppBase, class TAudioClass, class TPlugIn>
class App : public TAppBase {
public:
    // The component version the units report.
    static constexpr uint32_t kComponentVersion = 0x10401;

    App() {
        this->setGPTarget(ZT::UIA::AppTarget::kAU);
        s_uSizeOfPlugInClass = sizeof(TPlugIn);
    }

    // Main thread.
    bool onEvent(uint32_t id, ZT::UIA::EventData* data) override {
        switch (id) {
            case kEventCreateEditor: {
                auto* record = static_cast<EditorCreateData*>(data);
                if (!record) return false;
                record->editor = createEditorFor(record->instrument);
                return true;
            }
            case kEventDestroyInstance: {
                auto* record = static_cast<InstanceDestroyData*>(data);
                if (!record) return false;
                if (auto* plugIn = static_cast<TPlugIn*>(static_cast<ZT::AB::InterfaceAU*>(record->instance))) {
                    if (record->deleteInstance) delete plugIn;
                    else plugIn->~TPlugIn();
                }
                return true;
            }
            case kEventCreateInstance: return createInstance(static_cast<InstanceCreateData*>(data));
            default: return TAppBase::onEvent(id, data);
        }
    }

    // Main thread; null here, the effect application makes its editor.
    virtual ZT::AB::EditorUIA* createEditorFor(ZT::AB::IInstrument*) { return nullptr; }

    const char* getHostName() override {
        HostInfo info;
        info.init();
        m_sHostName = info.m_sName;
        return m_sHostName.c_str();
    }
    uint32_t getHostVersion() override {
        HostInfo info;
        info.init();
        return info.m_iVersion;
    }
    std::string getHostVersionString() override {
        HostInfo info;
        info.init();
        return info.m_sVersionString;
    }

private:
    // Nothing is left behind on failure; no exception leaves the event.
    bool createInstance(InstanceCreateData* record) {
        if (!record) return false;
        TPlugIn* plugIn = nullptr;
        try {
            const ZT::AB::ConfigAU config{record->componentInstance, record->type, record->subtype, 0, 0, 0};
            plugIn = record->constructInPlace ? new (record->storage) TPlugIn(config) : new TPlugIn(config);
            // The interface owns the instrument from here on and deletes it with itself.
            plugIn->setInstrument(new TAudioClass(plugIn));
            ZT::AB::InterfaceAU::s_uVersion = kComponentVersion;
            if (plugIn->init()) {
                record->instance = static_cast<ZT::AB::InterfaceAU*>(plugIn);
                return true;
            }
        } catch (...) {
        }
        if (plugIn) {
            try {
                plugIn->PreDestructor();
                if (record->constructInPlace) plugIn->~TPlugIn();
                else delete plugIn;
            } catch (...) {
            }
        }
        return false;
    }

    std::string m_sHostName;
};

}  // namespace ZT::AU
