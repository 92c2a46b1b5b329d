#pragma once
// The VST 2 layer for hosts of the same maker: the controller-view mode of the editor
// (properties 12 and 13), the host's support for the plug-in's notifications, and the VST 3
// class id that stands for this VST 2 plug-in. Ids it does not know go to the layer below.
// Main thread.
#include <cstdint>
#include <cstring>

#include "AEffect_VST2.h"
#include "ConvertUID_VST3.h"

namespace ZT::AB {

template <class Base>
class HVXAwareInterface : public Base {
public:
    // A notification's selector: 'QH' in the high 16 bits, the id in the low ones.
    static constexpr uint32_t kNotifySelector = 0x5148;
    static constexpr VstInt32 kClassIdSelector = 0x73744361;  // 'stCa'; 'stCA' matches as well
    static constexpr VstIntPtr kClassIdValue = 0x46554944;    // 'FUID'

    using Base::Base;

    bool init() override {
        getHostSupportsDLV1();  // asked here, never later from under the instance's state lock
        return Base::init();
    }

    VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) override {
        if ((index | 0x20) == kClassIdSelector && value == kClassIdValue && ptr) {
            Steinberg::FUID id;
            if (getClassId(id)) {
                id.toBytes(static_cast<uint8_t*>(ptr));
                return 1;
            }
        }
        return Base::vendorSpecific(index, value, ptr, opt);
    }

    // The processor class id of this plug-in; false without an effect name.
    bool getClassId(Steinberg::FUID& out) {
        char name[kVstMaxEffectNameLen + 1] = {};
        if (!this->getEffectName(name) || !name[0]) return false;
        return ZT::VST3::convertVST2UID_To_FUID(out, this->getUniqueID(), name, false);
    }

    bool getVendorSpecificProperty(uint32_t id, void* data) override {
        switch (id) {
            case Base::ePropViewModeMask:
                if (!data) return false;
                std::memcpy(data, &m_iViewModeMask, 4);
                return true;
            case Base::ePropViewMode: {
                uint32_t mode = 0;
                if (!data || !getCurrentHVXEditorViewMode(mode)) return false;
                std::memcpy(data, &mode, 4);
                return true;
            }
            default: return Base::getVendorSpecificProperty(id, data);
        }
    }

    bool setVendorSpecificProperty(uint32_t id, const void* data, uint64_t size) override {
        switch (id) {
            case Base::ePropViewModeMask: return false;
            case Base::ePropViewMode: {
                if (!data || size != 4) return false;
                uint32_t mode;
                std::memcpy(&mode, data, 4);
                if (mode & ~m_iViewModeMask) return false;
                if (!setCurrentHVXEditorViewMode(mode)) return false;
                uint32_t now = 0;
                return getCurrentHVXEditorViewMode(now) && now == mode;
            }
            default: return Base::setVendorSpecificProperty(id, data, size);
        }
    }

    bool getHostSupportsDLV1() const override {
        if (m_iHostSupport < 0)
            m_iHostSupport = const_cast<HVXAwareInterface*>(this)->canHostDo("ZTMHVXVendorSpecificCallbacks") > 0;
        return m_iHostSupport > 0;
    }

    bool notifyDLV1Host(uint32_t id, void* data, uint64_t size) override {
        if (!getHostSupportsDLV1()) return false;
        const VstInt32 selector = VstInt32(kNotifySelector << 16 | (id & 0xFFFF));
        return this->notifyHost(audioMasterVendorSpecific, selector, VstIntPtr(size), data, size_t(size));
    }

    uint32_t getViewModeMask() const { return m_iViewModeMask; }
    void setViewModeMask(uint32_t mask) { m_iViewModeMask = mask; }

protected:
    // The editor's controller-view mode; false while there is no editor.
    virtual bool getCurrentHVXEditorViewMode(uint32_t&) const { return false; }
    virtual bool setCurrentHVXEditorViewMode(uint32_t) { return false; }

private:
    uint32_t m_iViewModeMask = 0;
    mutable int m_iHostSupport = -1;  // the host's cached answer
};

}  // namespace ZT::AB
