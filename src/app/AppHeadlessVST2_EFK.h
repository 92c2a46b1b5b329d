#pragma once
// The instance-creating layer of a VST 2 bundle's application: answers the creation event with
// a new plug-in object that owns a new instrument.
#include <memory>

#include "AppEvents_EFK.h"
#include "AppTarget_UIA.h"
#include "AudioClass_EFK.h"
#include "ConfigVST2_AB.h"
#include "ProductConfig_EFK.h"

namespace ZT::VST2 {

template <class TAppBase, class TAudioClass, class TPlugIn>
class AppHeadless : public TAppBase {
public:
    AppHeadless() { this->setGPTarget(ZT::UIA::AppTarget::kVST); }

    // Main thread.
    bool onEvent(uint32_t id, ZT::UIA::EventData* data) override {
        if (id == ZT::EFK::APP::kEventCreatePlugIn)
            return createPlugIn(static_cast<ZT::EFK::APP::CreatePlugInEventData*>(data));
        return TAppBase::onEvent(id, data);
    }

private:
    // Nothing is left behind on failure; no exception leaves the event.
    bool createPlugIn(ZT::EFK::APP::CreatePlugInEventData* record) {
        if (!record) return false;
        try {
            const ZT::EFK::APP::ProductConfig& product = ZT::EFK::APP::getProductConfig();
            ZT::AB::ConfigVST2 config;
            config.m_hostCallback = record->hostCallback;
            config.m_iUniqueId = record->uniqueId;
            config.m_iNumPrograms = product.numPrograms;
            config.m_iNumParameters = product.numParameters;
            config.m_iNumInputs = record->numInputs;
            config.m_iNumOutputs = record->numOutputs;
            auto plugIn = std::make_unique<TPlugIn>(config);
            // The interface owns the instrument from here on and deletes it with itself.
            plugIn->setInstrument(new TAudioClass(plugIn.get()));
            if (!plugIn->init()) return false;
            record->plugIn = plugIn.release();
            return true;
        } catch (...) {
            return false;
        }
    }
};

}  // namespace ZT::VST2
